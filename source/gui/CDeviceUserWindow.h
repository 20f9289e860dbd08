// The device notification window (dialog 520, modeless): who is notified
// about one device, for which events, after what delay, how often and how
// many times; one row per recipient of gUserList (CDeviceUserTable). The
// same window without a device ("Default Notification") edits the map's
// default list that the map's new devices copy. The map document opens
// them (CTQDoc::DoEditUsers, DoEditDefaultUsers) and brings an open one to
// the front instead of opening a second.
//
// Changes go into the list at once; there is no OK or Cancel. While the
// window is open its list holds one item per recipient
// (CDeviceUserList::SynchronizeUserList, following gUserList); when it
// goes, items without events and items of recipients that are gone are
// dropped (RemoveUnnecessaryUsers).
//
// Items: 1 the table's scroll pane, 2 to 11 the column labels, 12 "Add
// Notifier..." (4302: CUserListWindow::AddNewUser), 13 what the window is
// for, 14 a line, 15 "Edit Notifier..." (4303: the selected row's
// recipient through CUserListWindow::EditUser, enabled only with a row
// selected); 4304, the table's double click, clicks 15. The title is the
// device's name and " Settings"; the defaults window keeps "Default
// Notification". The window is 420 to 550 pixels wide, 130 to 1000 high;
// the table grows both ways, the buttons keep to the bottom.
//
// The device's changes: 0x3005 (going away) forgets device and list and
// hands the window to deferred disposal (it closes at the next poll);
// 0x3006 (renamed) retitles the window, item 13 and its Windows menu
// entry; 0x300A (replaced, the new device as info) follows the new device,
// which took the list over.
//
// Assertions (source/gui/CDeviceUserWindow): "router", "list", "(scp) &&
// INSTANCEOF(scp, CScrollPane)", and at disposal "itsRouter->FindUserList()
// == itsUserList" (the device still owns the list).
#pragma once

#include "CGenericDLOGDirector.h"

class CDeviceUserList;
class CDeviceUserTable;
class CRouter;

class CDeviceUserWindow : public CGenericDLOGDirector {
public:
    enum : SInt16 {
        kDialogID = 520,
        kTableItem = 1,
        kNameLabelItem = 2,
        kFirstBoxLabelItem = 3,
        kDelayLabelItem = 9,
        kCountLabelItem = 11,
        kAddItem = 12,
        kForItem = 13,
        kLineItem = 14,
        kEditItem = 15
    };
    enum : SInt32 { cmdAddNotifier = 4302, cmdEditNotifier = 4303, cmdNotifierDoubleClick = 4304 };
    enum : SInt16 { kMinWidth = 420, kMaxWidth = 550, kMinHeight = 130, kMaxHeight = 1000 };

    void IDeviceUserWindow(CDirectorOwner* owner, CRouter* router);
    void IDeviceUserWindow_Default(CDirectorOwner* owner, CDeviceUserList* list);
    void Dispose() override;

    // TRUE for the window of that device; NULL asks for the defaults
    // window.
    Boolean IsRouter(const CRouter* router) const { return itsRouter == router; }
    CRouter* GetRouter() const { return itsRouter; }
    CDeviceUserList* GetUserList() const { return itsUserList; }
    CDeviceUserTable* GetTable() const { return itsTable; }

    void DoCommand(SInt32 theCommand) override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void InitTextParams() override;

    void DoEditUserDialog();
    void UpdateButtons();

protected:
    ~CDeviceUserWindow() override = default;

private:
    void BuildWindow();
    // The title and item 13.
    void UpdateNames();

    CDeviceUserTable* itsTable = nullptr;
    CDeviceUserList* itsUserList = nullptr;
    CRouter* itsRouter = nullptr;
};
