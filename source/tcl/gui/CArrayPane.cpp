/*
 * Keeps a table's row count level with an array's item count. SetArray evens the two out once and
 * subscribes to the array. After that ProviderChanged turns the array's broadcasts into rows
 * added, removed or redrawn, with FollowArrayRows handling the cases other tables can share. Items
 * count from 1 and rows from 0, so indexes are shifted on the way.
 */
#include "CArrayPane.h"

#include <algorithm>

#include "CArray.h"

void CArrayPane::IArrayPane(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth, SInt16 theHeight,
                            SInt32 theHEncl, SInt32 theVEncl, SizingOption theHSizing, SizingOption theVSizing) {
    itsArray = nullptr;
    ownsArray = FALSE;
    ITable(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, theHSizing, theVSizing);
    SetDrawOrder(kDrawByCol);
    AddCol(1, 0);
}

void CArrayPane::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    itsArray = nullptr;
    ownsArray = FALSE;
    CTable::IViewTemp(enclosure, supervisor, viewData);
    SetDrawOrder(kDrawByCol);
}

void CArrayPane::Dispose() {
    // A borrowed array is only let go of here; its owner disposes it.
    if (itsArray && ownsArray) ForgetCObject(&itsArray);
    itsArray = nullptr;
    CTable::Dispose();
}

void CArrayPane::SetArray(CArray* anArray, Boolean owns) {
    XAssertText(anArray != nullptr, "anArray != NULL");
    if (itsArray) {
        XAssertText(CObject::IsCObject(itsArray), "CObject::IsCObject( itsArray)");
        if (!itsArray->IsEmpty()) {
            LongPt home = {0, 0};
            ScrollTo(&home, FALSE);
        }
        if (ownsArray)
            ForgetCObject(&itsArray);
        else
            CancelDependency(itsArray);
    }
    itsArray = anArray;
    ownsArray = owns;
    DependUpon(itsArray);
    const SInt32 rows = GetRowCount(), items = itsArray->GetNumItems();
    // With 2 rows and 5 items, 3 rows go in after row 1; with 5 rows and 3 items, rows 3 and 4 go.
    if (items > rows)
        AddRow(items - rows, rows - 1);
    else if (items < rows)
        DeleteRow(rows - items, items);
    Refresh();
}

Boolean CArrayPane::FollowArrayRows(CTable* table, SInt32 reason, const SInt32* at) {
    switch (reason) {
        case kArrayItemInserted:
            // AddRow takes the row to insert after: item 3 goes in after row 1 and becomes row 2,
            // and item 1 gives -1, ahead of the first row.
            table->AddRow(1, at[0] - 2);
            return TRUE;
        case kArrayItemDeleted:
            table->DeleteRow(1, at[0] - 1);
            return TRUE;
        case kArrayItemReplaced: {
            LongRect row = {at[0] - 1, 0, at[0], table->GetColCount()};
            table->RefreshCellRect(&row);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

void CArrayPane::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider == itsArray && itsArray) {
        const SInt32* at = static_cast<const SInt32*>(info);
        if (reason == kArrayItemMoved) {
            // A move shifts all rows between its ends: item 5 moved to 2 redraws rows 1 to 4, the
            // bottom bound 5 being exclusive.
            LongRect rows = {std::min(at[0], at[1]) - 1, 0, std::max(at[0], at[1]), GetColCount()};
            RefreshCellRect(&rows);
            return;
        }
        if (FollowArrayRows(this, reason, at)) return;
    }
    CTable::ProviderChanged(provider, reason, info);
}

void CArrayPane::ChangeSize(const Rect* delta, Boolean redraw) {
    CTable::ChangeSize(delta, redraw);
    // The inherited call has already updated width, so the column gets the new value.
    if (GetColCount() == 1) SetColWidth(0, width);
}
