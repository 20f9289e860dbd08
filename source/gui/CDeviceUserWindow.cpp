// The device notification window (see CDeviceUserWindow.h).
#include "CDeviceUserWindow.h"

#include <cstring>

#include "CDesktop.h"
#include "CDeviceUserList.h"
#include "CDeviceUserTable.h"
#include "CGenericApp.h"
#include "CRouter.h"
#include "CScrollPane.h"
#include "CUserListWindow.h"
#include "CWindow.h"
#include "UCollabDestroyer.h"
#include "UString.h"
#include "XPlatform.h"

namespace {

// Runs the modeless window that edits who is notified about one device, or about new devices when
// it has none. Both entry methods set itsRouter and itsUserList and then share BuildWindow; a null
// itsRouter marks the defaults window. BuildWindow fills the list up to one item per recipient and
// Dispose trims it again, unless the device went first and both pointers were cleared. Broadcasts
// from the device change the names shown or the device followed, and those from the table set the
// Edit button.
constexpr SInt16 kDeviceUserTextFont = 3, kDeviceUserTextSize = 9;

void AppendDeviceUserText(unsigned char* text, const char* more) {
    UString::ConcatPStrings(text, more, SInt32(std::strlen(more)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Opening and closing

void CDeviceUserWindow::IDeviceUserWindow(CDirectorOwner* owner, CRouter* router) {
    XAssertText(router, "router");
    IDLOGDirector(kDialogID, owner);
    itsRouter = router;
    // The device's own list, made now when it has none yet.
    itsUserList = router->GetUserList();
    XAssertText(itsUserList, "list");
    DependUpon(router);
    BuildWindow();
}

void CDeviceUserWindow::IDeviceUserWindow_Default(CDirectorOwner* owner, CDeviceUserList* list) {
    XAssertText(list, "list");
    IDLOGDirector(kDialogID, owner);
    // With no device there is nothing to depend upon, and ProviderChanged drops the broadcasts of
    // a CRouter while this is null.
    itsRouter = nullptr;
    itsUserList = list;
    BuildWindow();
}

// The list is synchronized before the table is made, because IDeviceUserTable creates its rows
// from the items it finds. The names and buttons are set before BeginDialog.
void CDeviceUserWindow::BuildWindow() {
    // One row per recipient while the window is open.
    itsUserList->SynchronizeUserList();

    auto* scroll = dynamic_cast<CScrollPane*>(Item(kTableItem));
    XAssertText(scroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    scroll->SetSizing(sizingElastic, sizingElastic);
    itsTable = New<CDeviceUserTable>(&CDeviceUserTable::IDeviceUserTable, static_cast<CView*>(scroll),
                                     static_cast<CBureaucrat*>(this), itsUserList);
    itsTable->SetDblClickCmd(cmdNotifierDoubleClick);
    scroll->InstallPanorama(itsTable);
    // Its selection (code 3) sets the Edit button.
    DependUpon(itsTable);
    itsGopher = itsTable;

    itsWindow->SetMinWindowSize(kMinWidth, kMinHeight);
    itsWindow->SetMaxWindowSize(kMaxWidth, kMaxHeight);
    for (SInt16 item : {kAddItem, kEditItem}) SetItemSizing(item, sizingFollowLeft, sizingFollowBottom);
    SetItemSizing(kForItem, sizingElastic, sizingFollowTop);
    SetItemSizing(kLineItem, sizingElastic, sizingFollowTop);
    itsTable->PositionColumnLabels(this, kNameLabelItem);
    UpdateNames();
    UpdateButtons();

    if (gDecorator) gDecorator->StaggerWindow(itsWindow, kTopWindowScreen);
    BeginDialog(0);
    if (auto* app = dynamic_cast<CGenericApp*>(gApplication)) app->AddWindowToMenu(itsWindow);
}

void CDeviceUserWindow::InitTextParams() {
    itsStatTextFont = itsEditTextFont = kDeviceUserTextFont;
    itsStatTextSize = itsEditTextSize = kDeviceUserTextSize;
}

void CDeviceUserWindow::Dispose() {
    if (auto* app = dynamic_cast<CGenericApp*>(gApplication))
        if (itsWindow) app->RemoveWindowFromMenu(itsWindow);
    // A disposal still pending from DisposeSoon is withdrawn, so the destroyer does not come back
    // to a window that is already gone.
    UCollabDestroyer::Remove(this);
    // The table lets go before the trim below, so it does not follow removals from the list while
    // it is about to be disposed of itself.
    if (itsTable) itsTable->ForgetUserList();
    if (itsUserList) {
        // With a device, the list must still be that device's own; the defaults window has no
        // device and passes without the comparison.
        XAssertText(!itsRouter || itsRouter->FindUserList() == itsUserList,
                    "itsRouter->FindUserList() == itsUserList");
        // Rows nobody was given events for go, and the list stops
        // following the recipients.
        itsUserList->RemoveUnnecessaryUsers();
    }
    itsUserList = nullptr;
    itsRouter = nullptr;
    itsTable = nullptr;
    CGenericDLOGDirector::Dispose();
}

// ---------------------------------------------------------------------------
// Items

void CDeviceUserWindow::UpdateNames() {
    if (!itsRouter) {
        SetItemText(kForItem, "Notification settings for new devices."_p);
        return;
    }
    Str255 name, text;
    itsRouter->GetNickName(name);
    // A zero length byte makes this an empty Pascal string, which the appends below extend.
    text[0] = 0;
    AppendDeviceUserText(text, "Notification settings for \xD2");
    UString::ConcatPStrings(text, name);
    AppendDeviceUserText(text, "\xD3");
    SetItemText(kForItem, text);
    // The name buffer is reused for the title only after item 13 has taken the plain name: a
    // device named Hub gets the title Hub Settings.
    AppendDeviceUserText(name, " Settings");
    itsWindow->SetTitle(name);
}

void CDeviceUserWindow::UpdateButtons() {
    UInt32 id = 0;
    // Only the answer counts here and the ID is dropped; without a table the command is disabled.
    SetCmdEnable(cmdEditNotifier, itsTable && itsTable->GetSelectedUserID(&id));
}

// ---------------------------------------------------------------------------
// Commands and changes

void CDeviceUserWindow::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdAddNotifier: CUserListWindow::AddNewUser(); break;
        case cmdEditNotifier: DoEditUserDialog(); break;
        // A double click goes through the Edit button instead of calling DoEditUserDialog
        // directly, so both ways in share one path.
        case cmdNotifierDoubleClick: SimulateClick(cmdEditNotifier); break;
        // Returns at once, so the window's members are not touched after the base class has
        // handled the command.
        default: CGenericDLOGDirector::DoCommand(theCommand); return;
    }
    UpdateButtons();
}

void CDeviceUserWindow::DoEditUserDialog() {
    UInt32 id = 0;
    if (itsTable && itsTable->GetSelectedUserID(&id)) CUserListWindow::EditUser(id);
}

void CDeviceUserWindow::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider == itsTable && itsTable) {
        if (reason == CTable::kTableSelectionChanged) UpdateButtons();
        return;
    }
    // A device that is not (or no longer) the window's: the one replaced.
    if (dynamic_cast<CRouter*>(provider) && (provider != itsRouter || !itsRouter)) return;
    if (provider != itsRouter) {
        CGenericDLOGDirector::ProviderChanged(provider, reason, info);
        return;
    }
    switch (reason) {
        case CRouter::kRouterGoing:
            // The device disposes its list: the window lets go of both and
            // closes at the next poll.
            if (itsTable) itsTable->ForgetUserList();
            // The null pointers also make the later Dispose skip the ownership check and the trim,
            // which would otherwise work on a list the device has disposed of.
            itsUserList = nullptr;
            itsRouter = nullptr;
            UCollabDestroyer::DisposeSoon(this);
            break;
        case CRouter::kRouterNameChanged:
            UpdateNames();
            // The Windows menu's entry takes the new title.
            if (auto* app = dynamic_cast<CGenericApp*>(gApplication)) {
                app->RemoveWindowFromMenu(itsWindow);
                app->AddWindowToMenu(itsWindow);
            }
            break;
        case CRouter::kRouterReplaced:
            // The new device took the list over, and takes this window's
            // dependency over once the broadcast is done.
            itsRouter = static_cast<CRouter*>(info);
            // itsUserList stays as it is, since the new device now owns that same list; Dispose
            // checks this through the new itsRouter.
            XAssertText(itsRouter, "router");
            break;
        default: break;
    }
}
