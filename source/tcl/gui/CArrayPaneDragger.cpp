// The row dragger of array tables.
#include "CArrayPaneDragger.h"

#include "CArray.h"
#include "CArrayPane.h"
#include "CTableSelection.h"
#include "RCursor.h"
#include "SKSetBackColor.h"
#include "UColor.h"
#include "XGraphics.h"
#include "XPlatform.h"

namespace {

constexpr RGBColor kDragWhite = {0xFFFF, 0xFFFF, 0xFFFF};

}  // namespace

void CArrayPaneDragger::IArrayPaneDragger(CArrayPane* table, SInt16 modifiers, SInt32 selectionFlags) {
    ITableDragger(table, modifiers, selectionFlags);
    itsArrayPane = table;
    itsMultipleSelection = FALSE;
}

Boolean CArrayPaneDragger::HasMultipleSelection() {
    // With kSelectOne set the selection is not even counted.
    if (flags & CTable::kSelectOne) return FALSE;
    return itsTable->GetSelection()->CountCells() > 1;
}

// ---------------------------------------------------------------------------
// Tracking

void CArrayPaneDragger::BeginTracking(LongPt* start) {
    CTableDragger::BeginTracking(start);
    // Counted after the inherited call, so what that call leaves selected decides between dragging
    // and plain selecting.
    itsMultipleSelection = HasMultipleSelection();
    if (itsMultipleSelection) return;
    LongPt cell;
    itsTable->FindHitCell(start, &cell);
    // A press outside the cells, or one that left its cell unselected, starts no drag.
    // itsDragCell.v then stays negative, which the later tracking steps read as "not dragging".
    if (cell.v < 0 || cell.h < 0 || !itsTable->IsSelected(&cell)) return;
    itsDragCell = cell;
    DrawDragHilite(&itsDragCell);
    SetDragCursor();
}

void CArrayPaneDragger::KeepTracking(LongPt* current, LongPt* previous, LongPt* start) {
    if (itsMultipleSelection || itsDragCell.v < 0) {
        CTableDragger::KeepTracking(current, previous, start);
        return;
    }
    // Scrolling comes first, so that the hit test in FollowTo sees the rows where they now lie.
    itsTable->AutoScroll(current);
    FollowTo(current);
}

void CArrayPaneDragger::EndTracking(LongPt* current, LongPt*, LongPt*) {
    if (itsMultipleSelection || itsDragCell.v < 0) return;
    // Catches up with the release point before the redraw takes the frame off the row.
    FollowTo(current);
    itsTable->RefreshCell(&itsDragCell);
    RCursor::SetArrowCursor();
}

void CArrayPaneDragger::FollowTo(const LongPt* point) {
    LongPt cell;
    itsTable->FindHitCell(point, &cell);
    // Off the rows, or still on the same one, the item stays put. Only the row counts: a sideways
    // move changes nothing, and the drag keeps its first column.
    if (cell.v < 0 || cell.v == itsDragCell.v) return;
    // The table redraws the rows the array's move changes; the selection
    // goes with the dragged item.
    itsTable->RefreshCell(&itsDragCell);
    // The old cell is refreshed before this because itsDragCell is about to change. Dragging from
    // row 2 to row 4 moves the item now and makes 4 the start of the next step.
    MoveItem(itsDragCell.v, cell.v);
    itsDragCell.v = cell.v;
    lastCell = itsDragCell;
    itsTable->SelectCell(&itsDragCell, FALSE, TRUE);
    DrawDragHilite(&itsDragCell);
}

void CArrayPaneDragger::MoveItem(SInt32 from, SInt32 to) {
    CArray* array = itsArrayPane->GetArray();
    XAssertText(array, "array");
    // Array indexes start at 1: rows 2 and 4 are items 3 and 5. The array's broadcast is what
    // makes the pane redraw the rows.
    array->MoveItemToIndex(from + 1, to + 1);
}

// ---------------------------------------------------------------------------
// Drawing

void CArrayPaneDragger::DrawDragHilite(const LongPt* cell) {
    if (!itsTable->GetPort()) return;
    itsTable->Prepare();
    XGraphics* port = gXGraphics;
    if (!port) return;
    LongRect frame;
    itsTable->GetCellRect(cell, &frame);
    Rect r;
    itsTable->FrameToQDR(&frame, &r);
    // Lives to the end of the function, and its destructor puts the old background back.
    SKSetBackColor white(&kDragWhite);
    // Pen size and colour are read first and restored after framing, so later drawing in this port
    // is not left with a thick grey pen.
    SInt16 penW = 1, penH = 1;
    port->GetPenSize(&penW, &penH);
    RGBColor fore;
    port->GetForeColor(&fore);
    port->PenSize(2, 2);
    port->RGBForeColor(&UColor::kDarkGray);
    port->FrameRect(&r);
    port->PenSize(penW, penH);
    port->RGBForeColor(&fore);
}

void CArrayPaneDragger::SetDragCursor() { RCursor::SetCursorID(kDragCursorID); }
