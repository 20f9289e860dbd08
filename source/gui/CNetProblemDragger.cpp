// The mouse task of the problem list's table (see CNetProblemDragger.h).
#include "CNetProblemDragger.h"

#include "CNetProblemTable.h"
#include "CView.h"

void CNetProblemDragger::INetProblemDragger(CTable* table, SInt16 modifiers, SInt32 selectionFlags) {
    ITableDragger(table, modifiers, selectionFlags);
    trackingArrow = FALSE;
    arrowHilited = FALSE;
    pressRow = -1;
}

CNetProblemTable* CNetProblemDragger::GetTable() const { return dynamic_cast<CNetProblemTable*>(itsTable); }

Boolean CNetProblemDragger::MouseInArrow(const LongPt* where) {
    LongPt cell;
    itsTable->FindHitCell(where, &cell);
    return cell.h == 0 && cell.v == pressRow;
}

void CNetProblemDragger::BeginTracking(LongPt* start) {
    LongPt cell;
    itsTable->FindHitCell(start, &cell);
    pressRow = cell.v;
    CNetProblemTable* table = GetTable();
    // A press in another column or beyond the rows goes to the base dragger. trackingArrow then
    // stays FALSE, which sends KeepTracking and EndTracking the same way for the rest of the
    // press.
    if (cell.h != 0 || table == nullptr || cell.v < 0 || cell.v >= itsTable->GetRowCount()) {
        CTableDragger::BeginTracking(start);
        return;
    }
    table->HiliteArrow(pressRow, TRUE);
    trackingArrow = TRUE;
    arrowHilited = TRUE;
    // The next click is a first click, whatever its timing.
    gClicks = 0;
}

void CNetProblemDragger::KeepTracking(LongPt* current, LongPt* previous, LongPt* start) {
    if (!trackingArrow) {
        CTableDragger::KeepTracking(current, previous, start);
        return;
    }
    const Boolean inside = MouseInArrow(current);
    // Draws only when the mouse crosses the cell's edge, since HiliteArrow draws and flushes at
    // once.
    if (inside == arrowHilited) return;
    GetTable()->HiliteArrow(pressRow, inside);
    arrowHilited = inside;
}

void CNetProblemDragger::EndTracking(LongPt* current, LongPt* previous, LongPt* start) {
    if (!trackingArrow) {
        CTableDragger::EndTracking(current, previous, start);
        return;
    }
    // Released inside, ToggleCellView refreshes the whole row, and that redraws the triangle
    // plain. Released outside, the highlight has to be taken off here if the last KeepTracking
    // left it on.
    if (MouseInArrow(current))
        GetTable()->ToggleCellView(pressRow);
    else if (arrowHilited)
        GetTable()->HiliteArrow(pressRow, FALSE);
    arrowHilited = FALSE;
}
