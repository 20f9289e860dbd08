// The table of the device notification window: one row per item of a
// device's (or a map's default) CDeviceUserList, that is per recipient,
// with the recipient's method icon and name in the text column, then the
// check boxes and pop-ups of CCheckboxTable. Every change writes through
// to the list at once (there is no OK or Cancel) and tells the table's
// supervisor (Notify with no task), which marks the map changed.
//
// The list is not owned. The table follows its broadcasts: items inserted
// (a recipient added to gUserList; the list then sorts itself again, so
// the whole table is redrawn), deleted, moved and replaced (redrawn), and
// 5, the list going away, after which the table shows nothing. While the
// table writes a filter itself its "updating" flag is set, so that the
// list's replace broadcast does not redraw the row the click already
// drew; the flag is cleared also when the write throws.
//
// A click tracked inside a row's icon opens that recipient's notification
// settings (CUserListWindow::EditUser).
#pragma once

#include "CCheckboxTable.h"

class CDeviceUserList;

class CDeviceUserTable : public CCheckboxTable {
public:

    void IDeviceUserTable(CView* enclosure, CBureaucrat* supervisor, CDeviceUserList* list);
    void Dispose() override;

    CDeviceUserList* GetUserList() const { return itsList; }
    // The table stops following the list and shows nothing.
    void ForgetUserList();
    // The recipient of the selected row; FALSE without a selection.
    Boolean GetSelectedUserID(UInt32* userID);
    Boolean IsUpdating() const { return itsUpdating; }

    Boolean GetCheckbox(SInt32 row, SInt16 column) override;
    void SetCheckbox(SInt32 row, SInt16 column, Boolean checked) override;
    UInt32 GetDelaySeconds(SInt32 row) override;
    void SetDelaySeconds(SInt32 row, UInt32 seconds) override;
    UInt16 GetRetrySeconds(SInt32 row) override;
    void SetRetrySeconds(SInt32 row, UInt16 seconds) override;
    UInt16 GetRetryCount(SInt32 row) override;
    void SetRetryCount(SInt32 row, UInt16 count) override;

    Boolean TrackClickInCell(Point hitPt, const LongPt* cell, const Rect* cellRect, SInt16 modifiers) override;
    void DrawCell(const LongPt* cell, const Rect* rect) override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

protected:
    ~CDeviceUserTable() override = default;

private:
    // The list's item of the row (1-based), 0 when the row has none.
    SInt32 ItemOf(SInt32 row) const;
    // One row per item again, all redrawn.
    void SyncRows();
    void DataChanged();
    // The write of the row's item (given its 1-based index), then
    // DataChanged; nothing for a row without an item.
    template <class Write>
    void WriteItem(SInt32 row, Write write);
    void RefreshRow(SInt32 row);

    CDeviceUserList* itsList = nullptr;
    Boolean itsUpdating = FALSE;
};
