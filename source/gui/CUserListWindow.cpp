// The notification list window.
#include "CUserListWindow.h"

#include "CDeviceList.h"
#include "CDeviceUserList.h"
#include "CNotifySettingsDialog.h"
#include "CNotifyUserList.h"
#include "CResponsibilityWindow.h"
#include "CRouter.h"
#include "CScrollPane.h"
#include "CTQWindow.h"
#include "CUser.h"
#include "CUserListTable.h"
#include "CWindow.h"
#include "UStandardAlert.h"
#include "UWindowPlace.h"
#include "XPlatform.h"
#include "XPrefsReader.h"

// Keeps the window that lists the notification recipients and turns its buttons, keys and double
// clicks into changes of that list. The initializer builds the table, then restores place and
// visibility. Commands end in DoCommand, which runs one handler and then sets the buttons again; a
// selection change in the table reaches UpdateButtons through ProviderChanged. Edit, Duplicate and
// Remove act on the table's current selection. At quit, Close(TRUE) must come before
// SavePrefSettings, because it records the visibility that is saved.
CUserListWindow* gUserListWindow = nullptr;

namespace {

constexpr SInt16 kUserListTextFont = 3, kUserListTextSize = 9;
constexpr char kBackspaceChar = 8;

}  // namespace

void CUserListWindow::InitUserListWindow(CDirectorOwner* owner) {
    // A second call, or one made while there is no notification list, does nothing. The global is
    // assigned only after New has run the initializer, so code reached from IUserListWindow still
    // finds it null.
    if (gUserListWindow || !GetNotifyUserList()) return;
    gUserListWindow = New<CUserListWindow>(&CUserListWindow::IUserListWindow, owner);
}

void CUserListWindow::DisposeUserListWindow() { CObject::ForgetCObject(&gUserListWindow); }

CUser* CUserListWindow::AddNewUser() {
    CNotifyUserList* users = GetNotifyUserList();
    XAssertText(users, "gUserList");
    // NewUser makes the user without listing it; AddUser below does that. Until then this method
    // must dispose it, whether the dialog throws or is cancelled.
    CUser* user = users->NewUser("New User"_p);
    Boolean confirmed = FALSE;
    try {
        confirmed = CNotifySettingsDialog::ChooseNotifySettings(user, TRUE);
    } catch (...) {
        user->Dispose();
        throw;
    }
    if (!confirmed) {
        user->Dispose();
        return nullptr;
    }
    // The dialog's OK wrote the list before the new recipient was in it.
    users->AddUser(user);
    users->SaveImmediately();
    return user;
}

Boolean CUserListWindow::EditUser(UInt32 id) {
    CNotifyUserList* users = GetNotifyUserList();
    if (!users) return FALSE;
    CUser* user = users->FindUserByID(id);
    if (!user || !CNotifySettingsDialog::ChooseNotifySettings(user, FALSE)) return FALSE;
    users->UpdateUser(user);
    return TRUE;
}

// The order matters: the scroll pane is needed to make the table, and the size limits and item
// sizing are set before LoadPrefSettings may resize and show the window. UpdateButtons comes last,
// when there is a table to ask.
void CUserListWindow::IUserListWindow(CDirectorOwner* owner) {
    XAssertText(GetNotifyUserList(), "gUserList");
    IDLOGDirector(kDialogID, owner);
    itsWasOpen = FALSE;
    auto* scroll = dynamic_cast<CScrollPane*>(Item(kListItem));
    XAssertText(scroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    scroll->SetSizing(sizingElastic, sizingElastic);
    itsUserTable = New<CUserListTable>(&CUserListTable::IUserListTable, static_cast<CView*>(scroll),
                                       static_cast<CBureaucrat*>(this));
    itsUserTable->SetDblClickCmd(cmdUserDoubleClick);
    scroll->InstallPanorama(itsUserTable);
    // Its selection (code 3) sets the buttons.
    DependUpon(itsUserTable);
    itsGopher = itsUserTable;

    Rect content;
    itsWindow->GetContentRect(&content);
    // Minimum and maximum share this width, so the user can change only the height: a content 400
    // wide gets the limits 400 by 175 and 400 by 1000.
    const SInt16 width = SInt16(content.right - content.left);
    itsWindow->SetMinWindowSize(width, kMinHeight);
    itsWindow->SetMaxWindowSize(width, kMaxHeight);
    SetButtonSizingOptions();
    LoadPrefSettings();
    UpdateButtons();
}

void CUserListWindow::Dispose() {
    if (gUserListWindow == this) gUserListWindow = nullptr;
    // Cleared before the base class tears the window down, so that UpdateButtons, if reached then,
    // counts nothing as selected instead of asking a table that may be gone.
    itsUserTable = nullptr;
    CGenericDLOGDirector::Dispose();
}

void CUserListWindow::InitTextParams() {
    itsStatTextFont = itsEditTextFont = kUserListTextFont;
    itsStatTextSize = itsEditTextSize = kUserListTextSize;
}

void CUserListWindow::SetButtonSizingOptions() {
    // Runs over items 2 to 6, so the button numbers must stay consecutive; the labels, 7 and 8,
    // lie outside the range.
    for (SInt16 item = kAddItem; item <= kResponsibilitiesItem; ++item)
        SetItemSizing(item, sizingFollowLeft, sizingFollowBottom);
}

// ---------------------------------------------------------------------------
// Preferences and showing

void CUserListWindow::LoadPrefSettings() {
    if (!gPrefsReader) return;
    Rect place;
    // The place is applied before the window is shown, so it does not appear in one spot and jump
    // to another.
    if (UWindowPlace::Load(kPrefWindowRect, &place)) itsWindow->SetContentRect(&place);
    if (gPrefsReader->GetPrefBoolean(kPrefWasOpen)) ShowWindow();
}

void CUserListWindow::SavePrefSettings() {
    if (!gPrefsReader) return;
    Rect place;
    itsWindow->GetContentRect(&place);
    UWindowPlace::Save(kPrefWindowRect, place);
    // Stores the field and not the present visibility, since Close(TRUE) has hidden the window by
    // now.
    gPrefsReader->SetPrefBoolean(kPrefWasOpen, itsWasOpen);
}

void CUserListWindow::ShowUserListWindow() {
    ShowWindow();
    itsWindow->Select();
}

Boolean CUserListWindow::Close(Boolean quitting) {
    // Read before HideWindow, which would make the answer FALSE. An ordinary close leaves the
    // field alone.
    if (quitting) itsWasOpen = IsVisible();
    HideWindow();
    return TRUE;
}

void CUserListWindow::CloseWind(CWindow*) { Close(FALSE); }

// ---------------------------------------------------------------------------
// Commands

void CUserListWindow::UpdateButtons() {
    const Boolean selected = itsUserTable && itsUserTable->GetSelectedUser() != nullptr;
    SetCmdEnable(cmdAddUser, TRUE);
    SetCmdEnable(cmdEditUser, selected);
    SetCmdEnable(cmdDuplicateUser, selected);
    SetCmdEnable(cmdRemoveUser, selected);
    SetCmdEnable(cmdShowResponsibilities, selected && CResponsibilityWindow::IsAvailable());
}

void CUserListWindow::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdAddUser: DoAddUser(); break;
        case cmdEditUser: DoEditUser(); break;
        case cmdDuplicateUser: DoDuplicateUser(); break;
        case cmdRemoveUser: DoRemoveUser(); break;
        case cmdShowResponsibilities: DoShowResponsibilities(); break;
        case cmdUserDoubleClick:
            if (!itsUserTable || !itsUserTable->GetSelectedUser()) break;
            // Passed on as a click on a button instead of a direct call of the handler, so a
            // double click takes the same path as the button.
            SimulateClick(CTQWindow::OptionHeld() ? cmdShowResponsibilities : cmdEditUser);
            break;
        default: CGenericDLOGDirector::DoCommand(theCommand); return;
    }
    UpdateButtons();
}

void CUserListWindow::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    if (theChar == kBackspaceChar) {
        // No selection is tested here: DoRemoveUser does nothing without a selected user and asks
        // before it removes one.
        SimulateClick(cmdRemoveUser);
        return;
    }
    CGenericDLOGDirector::DoKeyDown(theChar, keyCode, macEvent);
}

void CUserListWindow::DoAddUser() {
    if (!GetNotifyUserList()) return;
    if (CUser* user = AddNewUser()) itsUserTable->SetSelectedUser(user);
}

void CUserListWindow::DoEditUser() {
    CNotifyUserList* users = GetNotifyUserList();
    CUser* user = itsUserTable ? itsUserTable->GetSelectedUser() : nullptr;
    if (!users || !user || !CNotifySettingsDialog::ChooseNotifySettings(user, FALSE)) return;
    users->UpdateUser(user);
    // Selected by object and not by row number, because UpdateUser may have moved the row after a
    // change of name.
    itsUserTable->SetSelectedUser(user);
}

void CUserListWindow::DoDuplicateUser() {
    CNotifyUserList* users = GetNotifyUserList();
    CUser* user = itsUserTable ? itsUserTable->GetSelectedUser() : nullptr;
    if (!users || !user) return;
    // Unlike NewUser in AddNewUser, this has already put the copy into the list, so backing out
    // needs RemoveUser as well as Dispose.
    CUser* copy = users->DuplicateUser(user);
    XAssertText(copy, "copy");
    // Cancelled (or failed), the copy goes with every subscription it was
    // given: no device may keep the id of a recipient that is gone.
    auto takeBack = [&] {
        // The subscriptions go first, while the copy can still give its id. It then leaves the
        // list before it is disposed, so the list keeps no pointer to a dead object.
        RemoveResponsibilities(copy);
        users->RemoveUser(copy);
        copy->Dispose();
    };
    Boolean confirmed = FALSE;
    try {
        // Copied inside the try, so that a failure halfway through the devices is undone by
        // takeBack too.
        CopyResponsibilities(user, copy);
        confirmed = CNotifySettingsDialog::ChooseNotifySettings(copy, FALSE);
    } catch (...) {
        takeBack();
        throw;
    }
    if (!confirmed) {
        takeBack();
        return;
    }
    users->UpdateUser(copy);
    itsUserTable->SetSelectedUser(copy);
}

void CUserListWindow::DoRemoveUser() {
    CNotifyUserList* users = GetNotifyUserList();
    CUser* user = itsUserTable ? itsUserTable->GetSelectedUser() : nullptr;
    if (!users || !user || !ConfirmRemoveUser(user)) return;
    users->RemoveUser(user);
    user->Dispose();
}

void CUserListWindow::DoShowResponsibilities() {
    CUser* user = itsUserTable ? itsUserTable->GetSelectedUser() : nullptr;
    if (user) CResponsibilityWindow::ShowResponsibilityWindow(user);
}

Boolean CUserListWindow::ConfirmRemoveUser(CUser* user) {
    XAssertText(user, "user");
    Str255 name;
    user->GetName(name);
    // The alert takes the user's name from these strings, so they must be set before it is shown.
    UStandardAlert::SetAlertStrings(name);
    return UStandardAlert::ConfirmAlert(2, kRemoveUserAlert);
}

void CUserListWindow::CopyResponsibilities(CUser* from, CUser* to) {
    XAssertText(from && to, "user");
    if (!gDeviceList) return;
    // Subscriptions are kept by id: with 7 and 12, a device that holds a filter under 7 gets the
    // same one under 12.
    const UInt32 fromID = from->GetID(), toID = to->GetID();
    for (SInt32 n = 1; n <= gDeviceList->GetNumItems(); ++n) {
        CRouter* device = gDeviceList->NthRouter(n);
        // A device without a list has no subscriptions to copy.
        CDeviceUserList* list = device ? device->FindUserList() : nullptr;
        if (list && list->DupUserFilter(fromID, toID)) device->SetDirtyBit();
    }
}

void CUserListWindow::RemoveResponsibilities(CUser* user) {
    XAssertText(user, "user");
    if (!gDeviceList) return;
    const UInt32 id = user->GetID();
    for (SInt32 n = 1; n <= gDeviceList->GetNumItems(); ++n) {
        CRouter* device = gDeviceList->NthRouter(n);
        CDeviceUserList* list = device ? device->FindUserList() : nullptr;
        // A device without an entry for the user is skipped, so its map is not marked changed for
        // nothing.
        if (!list || list->FindUser(id) == 0) continue;
        // An empty subscription is dropped; a list an editor keeps one
        // row per recipient drops it once the recipient leaves gUserList.
        list->SetUserFilter(id, RUserFilter{});
        device->SetDirtyBit();
    }
}

// ---------------------------------------------------------------------------
// Changes

void CUserListWindow::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider == itsUserTable && reason == CTable::kTableSelectionChanged) {
        UpdateButtons();
        return;
    }
    CGenericDLOGDirector::ProviderChanged(provider, reason, info);
}
