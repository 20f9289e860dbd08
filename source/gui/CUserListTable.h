// The table of the notification list window: one row per recipient of
// gUserList, in the list's order, following the list's own broadcasts
// (recipients added, removed, moved by a rename, changed). One row at a
// time is selected.
//
// A row, relative to its cell: the recipient's icon (its method's, dimmed
// while its schedule is off) in the 16 x 16 square 3 pixels in and 1
// down; the name from 21 pixels plus the text indent, cut with an ellipsis
// to end 3 pixels before the check box, and drawn as it is (an "&" is a
// character like any other); the "Enabled" check box, 10 x 10, from 22 to
// 12 pixels before the right edge and 4 to 14 pixels below the top.
//
// A click in a row's check box is tracked like a check box and counts only
// when released inside: the recipient's enabled state flips
// (CNotifyUserList::SetUserAlive, which marks the list changed) and the
// selection stays as it was. Return and Enter send the double-click
// command to the window. Other clicks and keys are the table's own.
//
// Assertion (source/gui/CUserListTable): "gUserList" when the table is
// made without the notification layer's list.
#pragma once

#include "CArrayPane.h"

class CNotifyUserList;
class CUser;

class CUserListTable : public CArrayPane {
public:
    enum : SInt16 { kRowHeight = 18, kTextSize = 9 };

    void IUserListTable(CView* enclosure, CBureaucrat* supervisor);
    void Dispose() override;

    // The recipient of the first selected row; NULL without one.
    CUser* GetSelectedUser();
    // Selects that recipient's row alone (nothing for one not listed).
    void SetSelectedUser(CUser* user);
    // The recipient of row (0-based); NULL past the list.
    CUser* GetRowUser(SInt32 row);

    // In the coordinates of the cell's rectangle.
    static void GetCheckboxRect(const Rect* cell, Rect* box);
    static void GetIconRect(const Rect* cell, Rect* icon);

    void DrawCell(const LongPt* cell, const Rect* rect) override;
    void DoClick(Point hitPt, SInt16 modifiers, UInt32 when) override;
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;

protected:
    ~CUserListTable() override = default;
    void CreateTextEnvironment() override;

private:
    CNotifyUserList* itsUsers = nullptr;
};
