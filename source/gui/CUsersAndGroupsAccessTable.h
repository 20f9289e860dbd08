// The per-map user access table of the server settings' Maps page: one
// row per row of a CUsersAndGroupsAccessList, which the table owns (the
// table disposes it with itself), following the list's broadcasts. One
// row at a time is selected.
//
// A row, relative to its cell (the name on the text baseline):
//   the kind's icon 16 x 16 at 3 pixels from the left, 1 below the top:
//     user 7003, group 7002 (name in bold), member of "Administrators"
//     7011 dimmed, the group "Administrators" 7002 bold and dimmed;
//   the name from 22 pixels, cut with an ellipsis to the cell's width less
//     102, grey in a dimmed row;
//   the web permission's icon 78 pixels and the remote permission's 38
//     pixels before the right edge: no access 7000, read-only 7008,
//     read-write 7009; an administrator row always shows 7009 dimmed (its
//     access is not changed here); any other row has the pop-up arrow
//     (9003) right of each icon;
//   a grey line along the bottom of the cell.
//
// Clicks: on an administrator row nothing but the selection. Otherwise a
// press from 78 to 46 pixels before the right edge (the web zone) or from
// 38 to 6 (the remote zone) pops up menu 10101 ("No Access",
// "-", "Read-Only Access", "Read-Write Access") with the current
// permission's item marked; a choice sets the row's permission and sends
// the supervisor command 19201 (web) or 19202 (remote), a choice of the
// same permission included; no choice changes nothing. Any other press
// selects the row.
//
// Assertions (source/gui/CUsersAndGroupsAccessTable): "list", "iconID != 0".
#pragma once

#include "CArrayPane.h"

class CScrollPane;
class CUsersAndGroupsAccessList;

class CUsersAndGroupsAccessTable : public CArrayPane {
public:
    enum : SInt16 {
        kMenuID = 10101,
        kNoAccessItem = 1,
        kReadOnlyItem = 3,
        kReadWriteItem = 4,
        kUserIcon = 7003,
        kGroupIcon = 7002,
        kAdminIcon = 7011,
        kNoAccessIcon = 7000,
        kReadOnlyIcon = 7008,
        kReadWriteIcon = 7009,
        kPopupArrowIcon = 9003,
        kTextFont = 3,
        kTextSize = 9
    };
    enum : SInt32 { cmdWebPermChanged = 19201, cmdTarnPermChanged = 19202 };

    void IUsersAndGroupsAccessTable(CScrollPane* scrollPane, CBureaucrat* supervisor, CUsersAndGroupsAccessList* list);
    void Dispose() override;
    CUsersAndGroupsAccessList* GetAccessList() const { return itsList; }

    void DoClick(Point hitPt, SInt16 modifiers, UInt32 when) override;
    // TRUE when the press (drawing coordinates) was in a permission zone
    // of a row that takes clicks, whatever was chosen.
    Boolean TrackClickInCell(Point hitPt, const LongPt* cell, const Rect* cellRect);
    // Pops menu 10101 up at the zone (drawing coordinates) with the
    // permission's item marked; TRUE with the chosen permission.
    Boolean TrackPopup(const Rect* zone, UInt16 current, UInt16* chosen);

    // The zones in the cell rectangle's coordinates.
    static void GetWebPermRect(const Rect* cell, Rect* zone);
    static void GetTarnPermRect(const Rect* cell, Rect* zone);
    // Item 3 is read-only (1), 4 read-write (2), any other no access.
    static UInt16 MenuToPerm(SInt16 item);
    // 1 is item 3, 2 item 4, anything else item 1.
    static SInt16 PermToMenu(UInt16 perm);
    // The row kind's icon, with its name's face and whether it is dimmed.
    static SInt16 GetUserGroupIconID(SInt8 kind, SInt16* face, Boolean* dimmed);
    // The icon of a permission (0 for a value that is none).
    static SInt16 GetPermIconID(UInt16 perm);

    void DrawCell(const LongPt* cell, const Rect* rect) override;

protected:
    ~CUsersAndGroupsAccessTable() override = default;
    void CreateTextEnvironment() override;
    void DrawUserGroupIcon(const Rect* cell, SInt16 iconID, Boolean dimmed);
    // The permission's icon with its left edge at left, and the pop-up
    // arrow beside it unless the row is an administrator's.
    void DrawUserGroupPerm(const Rect* cell, SInt16 left, UInt16 perm, Boolean administrator);

    CUsersAndGroupsAccessList* itsList = nullptr;
};
