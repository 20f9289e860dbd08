// The "Notification List" window (dialog 519): every notification
// recipient of gUserList with its icon, its name and an "Enabled" check
// box (CUserListTable), and the buttons Add..., Edit..., Duplicate,
// Remove... and Show Responsibilities... under the list. One instance,
// gUserListWindow, made hidden at start-up and kept until the end;
// closing it only hides it, the application's Notification List command
// (4301) shows it again.
//
// Commands:
//   19105 Add       a new recipient "New User" through the notification
//                   settings dialog; added and selected when confirmed,
//                   disposed when cancelled.
//   19106 Edit      the selected recipient through the dialog; re-sorted
//                   and selected again when confirmed.
//   19107 Duplicate a copy of the selected recipient (" copy" and a
//                   number while the name is taken) with the same
//                   subscriptions on every device of every open map, then
//                   the dialog; cancelled, the copy goes again together
//                   with the subscriptions it was given, so that no
//                   device keeps an id that no longer exists.
//   19108 Remove    after the caution alert of list 7110, the recipient
//                   leaves the list and is disposed.
//   19109 Show Responsibilities  the responsibility window.
//   19110           the table's double click (and Return, Enter): Show
//                   Responsibilities with Option (or Ctrl+Shift) held,
//                   else Edit.
// Edit, Duplicate, Remove and Show Responsibilities are enabled only while
// a recipient is selected; Show Responsibilities only while the program
// has the responsibility window. Backspace
// or Delete clicks Remove.
//
// Preferences: 1021 the window's content rectangle, 1022 whether it was
// open when the program quit; read at creation (a missing or unsafe place
// leaves the window where it is made), written by SavePrefSettings at the
// program's exit.
//
// Assertions (source/gui/CUserListWindow): "gUserList" without the
// notification layer's list, "(scp) && INSTANCEOF(scp, CScrollPane)",
// "copy" when a duplicate was not made, "user".
#pragma once

#include "CGenericDLOGDirector.h"

class CUser;
class CUserListTable;

class CUserListWindow : public CGenericDLOGDirector {
public:
    enum : SInt16 {
        kDialogID = 519,
        kListItem = 1,
        kAddItem = 2,
        kEditItem = 3,
        kDuplicateItem = 4,
        kRemoveItem = 5,
        kResponsibilitiesItem = 6,
        kNameLabelItem = 7,
        kEnabledLabelItem = 8
    };
    enum : SInt32 {
        cmdAddUser = 19105,
        cmdEditUser = 19106,
        cmdDuplicateUser = 19107,
        cmdRemoveUser = 19108,
        cmdShowResponsibilities = 19109,
        cmdUserDoubleClick = 19110,
        // The application's command that shows the window.
        kCmdNotificationList = 4301
    };
    enum : SInt16 { kPrefWindowRect = 1021, kPrefWasOpen = 1022, kRemoveUserAlert = 7110 };
    enum : SInt16 { kMinHeight = 175, kMaxHeight = 1000 };

    // Makes gUserListWindow (hidden, or shown at its stored place when it
    // was open at the last quit); nothing when it exists or there is no
    // notification list.
    static void InitUserListWindow(CDirectorOwner* owner);
    static void DisposeUserListWindow();
    // A new recipient "New User" through the settings dialog, added when
    // confirmed (the device notification window's Add): the recipient, or
    // NULL when cancelled.
    static CUser* AddNewUser();
    // The recipient with that id through the settings dialog; FALSE when
    // there is none or the dialog was cancelled.
    static Boolean EditUser(UInt32 id);

    virtual void IUserListWindow(CDirectorOwner* owner);
    void Dispose() override;

    virtual void LoadPrefSettings();
    virtual void SavePrefSettings();
    // Shown and brought to the front.
    void ShowUserListWindow();

    Boolean Close(Boolean quitting) override;
    void CloseWind(CWindow* window) override;
    void DoCommand(SInt32 theCommand) override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    void InitTextParams() override;

    void DoAddUser();
    void DoEditUser();
    void DoDuplicateUser();
    void DoRemoveUser();
    void DoShowResponsibilities();
    Boolean ConfirmRemoveUser(CUser* user);
    // Every device of every open map gives `to` the subscription `from`
    // has there; a device whose list changed marks its map changed.
    static void CopyResponsibilities(CUser* from, CUser* to);
    // Every device of every open map drops the recipient's subscription.
    static void RemoveResponsibilities(CUser* user);
    void UpdateButtons();

    CUserListTable* GetUserTable() const { return itsUserTable; }
    Boolean WasOpen() const { return itsWasOpen; }

protected:
    ~CUserListWindow() override = default;
    void SetButtonSizingOptions();

    CUserListTable* itsUserTable = nullptr;
    Boolean itsWasOpen = FALSE;
};

extern CUserListWindow* gUserListWindow;
