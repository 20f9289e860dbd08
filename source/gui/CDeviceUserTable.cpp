// The table of the device notification window (see CDeviceUserTable.h).
#include "CDeviceUserTable.h"

#include "CArray.h"
#include "CDeviceUserList.h"
#include "CUserListWindow.h"
#include "UCheckbox.h"
#include "UStringGUI.h"
#include "XGraphics.h"
#include "XPlatform.h"
#include "XPointRect.h"

// Shows a user list as table rows and writes edits straight back to it. Rows count from 0 and list
// items from 1; ItemOf translates between them and answers 0 for a row without an item, which
// callers test before they touch the list. Changes travel both ways: the setters write to the list
// and then notify, while the list's broadcasts reach ProviderChanged, which brings the rows into
// line. The list can go away before the table does; itsList is then null and the table has no
// rows.
void CDeviceUserTable::IDeviceUserTable(CView* enclosure, CBureaucrat* supervisor, CDeviceUserList* list) {
    ICheckboxTable(enclosure, supervisor);
    XAssertText(list, "list");
    itsList = list;
    DependUpon(list);
    SyncRows();
}

// Cancels the dependency itself instead of calling ForgetUserList, which would also delete and
// redraw the rows of a table that is going away.
void CDeviceUserTable::Dispose() {
    if (itsList) CancelDependency(itsList);
    itsList = nullptr;
    CCheckboxTable::Dispose();
}

void CDeviceUserTable::ForgetUserList() {
    if (!itsList) return;
    CancelDependency(itsList);
    itsList = nullptr;
    SyncRows();
}

// The ID is 0 whenever the answer is FALSE, also when the selected row has no item in the list.
Boolean CDeviceUserTable::GetSelectedUserID(UInt32* userID) {
    *userID = 0;
    LongPt cell = {0, 0};
    if (!GetSelect(TRUE, &cell)) return FALSE;
    const SInt32 item = ItemOf(cell.v);
    if (item == 0) return FALSE;
    *userID = itsList->NthUserID(item);
    return TRUE;
}

// With 3 users, rows 0 to 2 give items 1 to 3; row 3, a negative row or a missing list gives 0.
SInt32 CDeviceUserTable::ItemOf(SInt32 row) const {
    if (!itsList || row < 0 || row >= itsList->GetNumUsers()) return 0;
    return row + 1;
}

void CDeviceUserTable::SyncRows() {
    const SInt32 items = itsList ? itsList->GetNumUsers() : 0;
    const SInt32 rows = GetRowCount();
    // Growing from 2 rows to 5 calls AddRow(3, 1), from none to 5 AddRow(5, -1). Shrinking from 5
    // to 3 calls DeleteRow(2, 3), so the surplus goes from the end.
    if (items > rows) AddRow(items - rows, rows - 1);
    if (items < rows) DeleteRow(rows - items, items);
    Refresh();
}

void CDeviceUserTable::DataChanged() { Notify(nullptr); }

template <class Write>
void CDeviceUserTable::WriteItem(SInt32 row, Write write) {
    const SInt32 item = ItemOf(row);
    if (item == 0) return;
    write(item);
    DataChanged();
}

void CDeviceUserTable::RefreshRow(SInt32 row) {
    // The bottom and right bounds are exclusive: row 4 is {4, 0, 5, columns}.
    const LongRect cells = {row, 0, row + 1, GetColCount()};
    RefreshCellRect(&cells);
}

// ---------------------------------------------------------------------------
// Values: the list's items

Boolean CDeviceUserTable::GetCheckbox(SInt32 row, SInt16 column) {
    const SInt32 item = ItemOf(row);
    return item != 0 && (itsList->NthUserFilter(item).itsEventFilter & ColumnBit(column)) != 0;
}

void CDeviceUserTable::SetCheckbox(SInt32 row, SInt16 column, Boolean checked) {
    const SInt32 item = ItemOf(row);
    if (item == 0) return;
    const UInt16 bit = ColumnBit(column);
    const UInt16 before = itsList->NthUserFilter(item).itsEventFilter;
    // Only this column's bit changes: with bit 0x0004, a filter of 0x0003 becomes 0x0007 when
    // checked and goes back to 0x0003 when cleared.
    const UInt16 filter = checked ? UInt16(before | bit) : UInt16(before & ~bit);
    // The click drew the box already: the list's broadcast must not draw
    // the row again. A dependent of the list may throw; the flag must not
    // stay set then, or the table would stop following the list.
    itsUpdating = TRUE;
    try {
        itsList->SetNthUserFilter(item, filter);
    } catch (...) {
        itsUpdating = FALSE;
        throw;
    }
    itsUpdating = FALSE;
    DataChanged();
}

UInt32 CDeviceUserTable::GetDelaySeconds(SInt32 row) {
    const SInt32 item = ItemOf(row);
    return item ? itsList->NthUserDelay(item) : 0;
}

void CDeviceUserTable::SetDelaySeconds(SInt32 row, UInt32 seconds) {
    WriteItem(row, [&](SInt32 item) { itsList->SetNthUserDelay(item, seconds); });
}

UInt16 CDeviceUserTable::GetRetrySeconds(SInt32 row) {
    const SInt32 item = ItemOf(row);
    return item ? itsList->NthUserRetry(item) : 0;
}

void CDeviceUserTable::SetRetrySeconds(SInt32 row, UInt16 seconds) {
    // WriteItem guards only its own write, so the row is tested here first to keep the base class
    // from being called for a row without an item.
    if (ItemOf(row) == 0) return;
    CCheckboxTable::SetRetrySeconds(row, seconds);
    WriteItem(row, [&](SInt32 item) { itsList->SetNthUserRetry(item, seconds); });
}

UInt16 CDeviceUserTable::GetRetryCount(SInt32 row) {
    const SInt32 item = ItemOf(row);
    return item ? itsList->NthUserCount(item) : 0;
}

void CDeviceUserTable::SetRetryCount(SInt32 row, UInt16 count) {
    WriteItem(row, [&](SInt32 item) { itsList->SetNthUserCount(item, count); });
}

// ---------------------------------------------------------------------------
// Clicks and drawing

Boolean CDeviceUserTable::TrackClickInCell(Point hitPt, const LongPt* cell, const Rect* cellRect,
                                           SInt16 modifiers) {
    if (CCheckboxTable::TrackClickInCell(hitPt, cell, cellRect, modifiers)) return TRUE;
    const SInt32 item = ItemOf(cell->v);
    Rect icon;
    GetIconRect(cellRect, &icon);
    if (item == 0 || !PtInRect(hitPt, &icon)) return FALSE;
    const UInt32 userID = itsList->NthUserID(item);
    // The click counts as handled even when TrackClickInIcon answers no; only a yes opens the
    // recipient's settings.
    if (UCheckbox::TrackClickInIcon(&icon, itsList->NthUserIconID(item))) CUserListWindow::EditUser(userID);
    return TRUE;
}

void CDeviceUserTable::DrawCell(const LongPt* cell, const Rect* rect) {
    const SInt32 item = ItemOf(cell->v);
    if (item == 0 || !gXGraphics) return;
    Rect icon;
    GetIconRect(rect, &icon);
    UCheckbox::DrawIcon(&icon, itsList->NthUserIconID(item), FALSE, FALSE);
    Str255 name;
    itsList->NthUserName(item, name);
    const SInt16 left = SInt16(rect->left + kNameIndent + textOrigin.h);
    // The room for the name runs from its own start to kTextColumnEnd short of the cell's right
    // edge; a longer name is cut before it is drawn.
    UStringGUI::ChopStringToFit(name, SInt16(rect->right - kTextColumnEnd - left));
    gXGraphics->MoveTo(left, SInt16(rect->top + textOrigin.v));
    gXGraphics->DrawString(name);
    DrawCheckboxCell(cell, rect);
}

void CDeviceUserTable::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // The second test keeps a null provider from matching a table that has no list.
    if (provider != itsList || !itsList) {
        CCheckboxTable::ProviderChanged(provider, reason, info);
        return;
    }
    switch (reason) {
        case kArrayItemReplaced:
            // The broadcast carries the item's 1-based index, so item 3 redraws row 2.
            if (!itsUpdating) RefreshRow(*static_cast<const SInt32*>(info) - 1);
            break;
        case CDeviceUserList::kListDisposed:
            // The list goes with its owner: nothing is left to show.
            itsList = nullptr;
            SyncRows();
            break;
        case kArrayItemInserted:
            // The list may sort itself right after the insertion, without
            // telling: every row is drawn again.
            FollowArrayRows(this, reason, static_cast<const SInt32*>(info));
            Refresh();
            break;
        case kArrayItemDeleted: FollowArrayRows(this, reason, static_cast<const SInt32*>(info)); break;
        default: SyncRows(); break;
    }
}
