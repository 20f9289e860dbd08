/*
 * Turns a mouse press and the drag after it into selection calls on a table. ITableDragger fixes
 * the mode once from modifiers and flags, BeginTracking applies it to the pressed cell, and
 * KeepTracking applies it to each new cell reached. The anchor, the last cell and whether the
 * pressed cell was selected carry over from press to drag.
 */
#include "CTableDragger.h"

#include "CTable.h"
#include "CTableSelection.h"
#include "XEvents.h"

void CTableDragger::ITableDragger(CTable* table, SInt16 modifiers, SInt32 selectionFlags) {
    ITask(0);
    itsTable = table;
    itsModifiers = modifiers;
    flags = selectionFlags;
    const Boolean cmdDown = (modifiers & cmdKey) != 0, shiftDown = (modifiers & shiftKey) != 0;
    const Boolean oneCell = (flags & CTable::kSelectOne) != 0;
    command = cmdDown;
    extend = (shiftDown || (flags & CTable::kSelectDragExtends)) && !cmdDown && !oneCell;
    add = !oneCell && (command || (shiftDown && !extend) || (flags & CTable::kSelectAdd));
    wasSelected = FALSE;
}

void CTableDragger::CalcAnchorCell(const LongPt* clicked, LongPt* anchor) {
    *anchor = *clicked;
    CTableSelection* selection = itsTable->GetSelection();
    if (!(itsModifiers & (cmdKey | shiftKey)) || selection->IsEmpty()) return;
    LongRect b;
    selection->GetBounds(&b);
    // Bounds exclude their bottom and right, hence the -1 below. With top 2, left 1, bottom 5,
    // right 3, a click at row 1, column 1 anchors at row 4, column 2, and one at row 6, column 2
    // anchors at row 2, column 1.
    const Boolean onTopLeft = clicked->v == b.top && clicked->h == b.left;
    if (clicked->h < b.left || clicked->v < b.top || onTopLeft)
        *anchor = LongPt{b.bottom - 1, b.right - 1};
    else
        *anchor = LongPt{b.top, b.left};
}

void CTableDragger::SelectFromAnchor(const LongPt* cell, Boolean keep) {
    LongRect range;
    Pt2LongRect(&anchorCell, cell, &range);
    // The rectangle ends one past the last cell: anchor row 2 and cell row 4 give top 2, bottom 5.
    ++range.bottom;
    ++range.right;
    itsTable->SelectRect(&range, keep, TRUE);
}

void CTableDragger::BeginTracking(LongPt* start) {
    LongPt cell;
    itsTable->FindHitCell(start, &cell);
    if (cell.v < 0 || cell.h < 0) return;
    CalcAnchorCell(&cell, &anchorCell);
    lastCell = cell;
    const Boolean keep = add && !(flags & CTable::kSelectNoAddOnClick);
    // Drag extension without Shift starts as a plain click; the range grows only once the drag
    // reaches another cell.
    if (extend && (itsModifiers & shiftKey)) {
        SelectFromAnchor(&cell, keep);
    } else if (command) {
        if (itsTable->IsSelected(&cell)) {
            // Decided at the press for the whole drag, so the drag deselects even cells it finds
            // unselected.
            wasSelected = TRUE;
            itsTable->DeselectCell(&cell, TRUE);
        } else {
            itsTable->SelectCell(&cell, keep, TRUE);
        }
    } else {
        itsTable->SelectCell(&cell, keep, TRUE);
    }
}

void CTableDragger::KeepTracking(LongPt* current, LongPt*, LongPt*) {
    // Scrolling comes first so that the hit test sees the cells now under the pointer.
    itsTable->AutoScroll(current);
    LongPt cell;
    itsTable->FindHitCell(current, &cell);
    if (cell.v < 0 || cell.h < 0 || EqualLongPt(&cell, &lastCell)) return;
    // A press that started outside the cells has no anchor yet.
    if (anchorCell.v < 0) CalcAnchorCell(&cell, &anchorCell);
    lastCell = cell;
    if (extend)
        SelectFromAnchor(&cell, add);
    else if (command && wasSelected)
        itsTable->DeselectCell(&cell, TRUE);
    else
        itsTable->SelectCell(&cell, add, TRUE);
}
