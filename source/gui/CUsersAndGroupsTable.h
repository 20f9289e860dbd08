// The users-and-groups table of the server settings: one row per row of a
// CUsersAndGroupsList (not owned: the list lives as long as the program),
// following the list's broadcasts. One row at a time is selected. The
// hosting dialog binds its buttons to DoNewUser, DoNewGroup, DoEdit and
// DoRemove and enables them from IsAnythingSelected and
// IsEditableSelection.
//
// A row, relative to its cell (name and right column on the text
// baseline):
//   group       the disclosure triangle 3 pixels in (open or closed),
//               icon 7002 16 pixels in, the name in bold from 37, "Group"
//   member      icon 7004 21 pixels in, the name from 42, "-"
//   user in "Administrators"  icon 7011 16 in, the name from 37, "Admin"
//   other user  icon 7003 16 in, the name from 37, "User"
// Icons are 16 x 16, 1 pixel below the top; the right column starts 40
// pixels before the right edge. A user with automatic-login addresses
// shows them after the name as " (addresses)". Names are drawn as they
// are ("&" is a character like any other) and cut with an ellipsis to end
// 47 pixels before the right edge. A gray line runs down the whole table
// 45 pixels before its right edge. An empty list shows "Click a button at
// the right to add a new user or group." instead of rows.
//
// New users and groups are named "Unnamed" made unique; when no unique
// name is left (998 taken) the error -50 is shown as an alert and nothing
// is added. Remove asks first (caution alerts 7130 user, 7131 group, 7132
// a member row: the user only leaves that group). The built-in groups
// "Administrators" and "FullTelnetAccess" are neither removed nor renamed:
// the stop alert 7140 says so.
//
// The mouse (an active table only): a press in a group's triangle opens or
// closes the group when released inside it, and never starts a double
// click; a user row pressed and dragged shows a gray outline of the row
// following the mouse, highlights the group row under it, and released on
// a group row makes the user a member (nothing on any other row).
//
// Assertion (source/gui/CUsersAndGroupsTable): "list".
#pragma once

#include "CArrayPane.h"

class CScrollPane;
class CUsersAndGroupsList;

class CUsersAndGroupsTable : public CArrayPane {
public:
    enum : SInt16 {
        kGroupIcon = 7002,
        kUserIcon = 7003,
        kMemberIcon = 7004,
        kAdminIcon = 7011,
        kRowHeight = 18,
        kTextFont = 3,
        kTextSize = 9
    };
    enum : SInt16 { kRemoveUserAlert = 7130, kRemoveGroupAlert = 7131, kRemoveMemberAlert = 7132, kBuiltInAlert = 7140 };

    void IUsersAndGroupsTable(CScrollPane* scrollPane, CBureaucrat* supervisor, CUsersAndGroupsList* list);
    void Dispose() override;
    CUsersAndGroupsList* GetList() const { return itsList; }

    void DoNewUser();
    void DoNewGroup();
    void DoEdit();
    void DoRemove();
    // A row is selected and it is no member row.
    Boolean IsEditableSelection();
    // The cell is a user's row (not a member row).
    Boolean IsUserCell(const LongPt* cell);
    // The cell is a group's row.
    Boolean IsGroupCell(const LongPt* cell);
    // The user of userCell joins the group of groupCell; nothing unless
    // groupCell is a group row.
    void AssignUserToGroup(const LongPt* userCell, const LongPt* groupCell);
    // Draws the group row's icon selected (or normal again).
    void HiliteGroup(const LongPt* cell, Boolean hilite);
    // The frame point lies in a group row's triangle; with track, the
    // triangle is drawn pressed or not.
    Boolean InDisclosureTriangle(const LongPt* point, Boolean track, Boolean pressed);
    // Opens or closes the group of the row under the point.
    void ClickDisclosureTriangle(const LongPt* point);
    Boolean ConfirmRemoveUser(const unsigned char* user);
    Boolean ConfirmRemoveGroup(const unsigned char* group);
    Boolean ConfirmRemoveGroupMember(const unsigned char* user, const unsigned char* group);

    // The triangle's square, relative to the cell's rectangle.
    static void GetTriangleRect(const Rect* cell, Rect* triangle);

    void Draw(Rect* area) override;
    void DrawCell(const LongPt* cell, const Rect* rect) override;
    CMouseTask* MakeMouseTask(SInt16 modifiers) override;

protected:
    ~CUsersAndGroupsTable() override = default;
    void CreateTextEnvironment() override;
    // The row's cell rectangle in drawing coordinates.
    void GetRowRect(SInt32 row, Rect* rect);
    void DrawTriangle(SInt32 row, Boolean pressed);
    // The first selected row; -1 without one.
    SInt32 SelectedRow();
    // A first row replaces the empty notice: everything is drawn again.
    void RefreshIfFirstRow();
    void ShowBuiltInGroupAlert(const unsigned char* group);
    // "Unnamed" made unique; FALSE (after the error alert) when none is
    // left.
    Boolean MakeNewName(unsigned char* name);

    CUsersAndGroupsList* itsList = nullptr;
};
