// The responsibility window (see CResponsibilityWindow.h).
#include "CResponsibilityWindow.h"

#include <vector>

#include "CApplication.h"
#include "CDeviceList.h"
#include "CGenericApp.h"
#include "CNotifyUserList.h"
#include "CPopUpControl.h"
#include "CResponsibilityTable.h"
#include "CScrollPane.h"
#include "CTQDoc.h"
#include "CUser.h"
#include "CWindow.h"
#include "UWindowPlace.h"
#include "XPlatform.h"

// Runs a modal dialog that edits one user's notifications in a table, with one pop-up to switch
// the user and another to limit the rows to a map. Building goes from the table to the pop-ups to
// the title, because UpdateUserName asks the table for its user and selects that user in a filled
// pop-up. A chosen map is found again by its menu position, a chosen user by name. The static
// rectangle here outlives the windows: "Done" records it, the next window applies it, and the
// preference methods load and save it.
Rect CResponsibilityWindow::cPreferredPos = {0, 0, 0, 0};

namespace {

constexpr SInt16 kResponsibilityTextFont = 3, kResponsibilityTextSize = 9;
// The map pop-up's items before the maps: "All Maps" and a separator.
constexpr SInt16 kMapPopupFixedItems = 2;

// The open maps, in the application's order of its documents.
std::vector<CTQDoc*> ResponsibilityMaps() {
    std::vector<CTQDoc*> maps;
    auto* app = dynamic_cast<CGenericApp*>(gApplication);
    // Documents that are not a CTQDoc are skipped, so positions in the result can differ from the
    // application's document numbers. Without a CGenericApp the result is empty.
    for (SInt32 n = 1; app && n <= app->GetNumDocuments(); ++n)
        if (auto* doc = dynamic_cast<CTQDoc*>(app->NthDocument(n))) maps.push_back(doc);
    return maps;
}

CPopUpControl* ResponsibilityPopup(CPane* item) {
    auto* popup = dynamic_cast<CPopUpControl*>(item);
    // The cast gives NULL for a missing item as well as for one of another class, so this one test
    // covers both.
    XAssertText(popup, "(popup) && INSTANCEOF(popup, CPopUpControl)");
    return popup;
}

}  // namespace

// ---------------------------------------------------------------------------
// Running

Boolean CResponsibilityWindow::IsAvailable() { return gDeviceList != nullptr && GetNotifyUserList() != nullptr; }

void CResponsibilityWindow::ShowResponsibilityWindow(CUser* user) {
    XAssertText(user, "user");
    auto* owner = dynamic_cast<CDirectorOwner*>(gApplication);
    auto* window = New<CResponsibilityWindow>(&CResponsibilityWindow::IResponsibilityWindow, owner, user);
    try {
        // Returns when the dialog ends. The window is disposed on both ways out, in the catch when
        // something throws and after it otherwise.
        window->DoModalDialog(cmdDone);
    } catch (...) {
        window->Dispose();
        throw;
    }
    window->Dispose();
}

void CResponsibilityWindow::LoadPrefSettings() { UWindowPlace::Load(kPrefWindowRect, &cPreferredPos); }

void CResponsibilityWindow::SavePrefSettings() {
    // A rectangle without height or width means no place is known; skipping it keeps such a value
    // out of the preferences.
    if (cPreferredPos.bottom > cPreferredPos.top && cPreferredPos.right > cPreferredPos.left)
        UWindowPlace::Save(kPrefWindowRect, cPreferredPos);
}

// ---------------------------------------------------------------------------
// Building

void CResponsibilityWindow::IResponsibilityWindow(CDirectorOwner* owner, CUser* user) {
    XAssertText(user, "user");
    // The dialog has to be built from its template before Item can find panes in it.
    IDLOGDirector(kDialogID, owner);
    auto* scroll = dynamic_cast<CScrollPane*>(Item(kTableItem));
    XAssertText(scroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    scroll->SetSizing(sizingElastic, sizingElastic);
    // The scroll pane encloses the table, while the dialog itself is its supervisor.
    itsTable = New<CResponsibilityTable>(&CResponsibilityTable::IResponsibilityTable, static_cast<CView*>(scroll),
                                         static_cast<CBureaucrat*>(this), user);
    scroll->InstallPanorama(itsTable);
    itsTable->PositionColumnLabels(this, kFirstLabelItem);
    SetItemSizing(kDoneItem, sizingFollowRight, sizingFollowBottom);
    SetItemSizing(kLineItem, sizingElastic, sizingFollowTop);
    SetItemSizing(kIconItem, sizingFollowLeft, sizingFollowBottom);
    SetItemSizing(kTipItem, sizingElastic, sizingFollowBottom);
    InitUserPopup();
    InitDocumentPopup();
    UpdateUserName();
    // Comes after the sizing rules, so that the items stretch or move along when the window takes
    // its remembered size.
    if (cPreferredPos.bottom > cPreferredPos.top && cPreferredPos.right > cPreferredPos.left)
        itsWindow->SetContentRect(&cPreferredPos);
}

void CResponsibilityWindow::InitTextParams() {
    itsStatTextFont = itsEditTextFont = kResponsibilityTextFont;
    itsStatTextSize = itsEditTextSize = kResponsibilityTextSize;
}

void CResponsibilityWindow::Dispose() {
    // The table sits in the window's scroll pane, so the pointer is dropped here, not disposed,
    // before the inherited Dispose runs.
    itsTable = nullptr;
    CGenericDLOGDirector::Dispose();
}

void CResponsibilityWindow::InitUserPopup() {
    CPopUpControl* popup = ResponsibilityPopup(Item(kUserPopupItem));
    popup->RemoveItems(0);
    if (CNotifyUserList* users = GetNotifyUserList())
        for (SInt32 n = 1; n <= users->GetNumItems(); ++n) {
            Str255 name;
            users->GetUser(n)->GetName(name);
            popup->AddItem(name, 0);
        }
}

void CResponsibilityWindow::InitDocumentPopup() {
    CPopUpControl* popup = ResponsibilityPopup(Item(kMapPopupItem));
    // The argument is the number of leading items kept: "All Maps" and the separator stay, and
    // earlier map names go.
    popup->RemoveItems(kMapPopupFixedItems);
    for (CTQDoc* doc : ResponsibilityMaps()) {
        Str255 name;
        doc->GetName(name);
        popup->AddItem(name, 0);
    }
    // Matches the table, which starts out with every device.
    popup->SetSelection(1);
}

void CResponsibilityWindow::UpdateUserName() {
    CUser* user = itsTable->GetUser();
    Str255 name;
    user->GetName(name);
    itsWindow->SetTitle(name);
    CNotifyUserList* users = GetNotifyUserList();
    const SInt32 index = users ? users->FindIndex(user) : 0;
    // An index of 0 means the user was not found or there is no list; the pop-up then keeps its
    // selection, though the title has already changed.
    if (index > 0) ResponsibilityPopup(Item(kUserPopupItem))->SetSelection(SInt16(index));
}

// ---------------------------------------------------------------------------
// Commands

void CResponsibilityWindow::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdDone:
            // Read while the window still stands, before the inherited handling of the command can
            // end the dialog.
            itsWindow->GetContentRect(&cPreferredPos);
            CGenericDLOGDirector::DoCommand(theCommand);
            break;
        case cmdViewMap: HandleDocumentPopup(); break;
        case cmdChangeUser: HandleUserPopup(); break;
        default: CGenericDLOGDirector::DoCommand(theCommand); break;
    }
}

void CResponsibilityWindow::HandleDocumentPopup() {
    const SInt16 item = ResponsibilityPopup(Item(kMapPopupItem))->GetSelection();
    if (item <= kMapPopupFixedItems) {
        itsTable->ViewAllDevices();
        return;
    }
    // Gathered anew instead of kept, so the menu positions hold as long as the open maps and their
    // order are those InitDocumentPopup saw.
    const std::vector<CTQDoc*> maps = ResponsibilityMaps();
    // Item 3 gives n = 1 and so maps[0]; item 5 gives n = 3 and maps[2]. The fixed items have
    // returned above, so n is at least 1 and just the upper bound needs the assertion.
    const size_t n = size_t(item - kMapPopupFixedItems);
    XAssertText(n <= maps.size(), "doc");
    itsTable->ViewDevicesByDoc(maps[n - 1]);
}

void CResponsibilityWindow::HandleUserPopup() {
    CNotifyUserList* users = GetNotifyUserList();
    CPopUpControl* popup = ResponsibilityPopup(Item(kUserPopupItem));
    Str255 name;
    popup->GetPopupItem(popup->GetSelection(), name);
    CUser* user = users ? users->FindUserByName(name) : nullptr;
    // A name that matches no user leaves table, title and recipient as they were.
    if (!user) return;
    itsTable->ChangeUser(user);
    UpdateUserName();
}
