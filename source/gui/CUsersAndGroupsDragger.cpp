// The users-and-groups table's mouse task.
#include "CUsersAndGroupsDragger.h"

#include "CUsersAndGroupsTable.h"
#include "XGraphics.h"
#include "XPlatform.h"

// Turns a mouse press in the users-and-groups table into one of three gestures: pressing a group's
// triangle, dragging a user row, or the base class's selection tracking. BeginTracking makes the
// choice and records it in two flags, on which KeepTracking and EndTracking branch, so it has to
// run first. Hit tests, highlighting and the final change go through the table, while the dragger
// remembers the outline, the user's cell and the highlighted group.
void CUsersAndGroupsDragger::IUsersAndGroupsDragger(CUsersAndGroupsTable* table, SInt16 modifiers,
                                                    SInt32 selectionFlags) {
    ITableDragger(table, modifiers, selectionFlags);
    itsUsersTable = table;
}

void CUsersAndGroupsDragger::BeginTracking(LongPt* start) {
    if (itsUsersTable->InDisclosureTriangle(start, TRUE, TRUE)) {
        itsInTriangle = TRUE;
        itsTrianglePressed = TRUE;
        // Never the first click of a double click.
        gClicks = 0;
        return;
    }
    CTableDragger::BeginTracking(start);
    LongPt cell;
    itsUsersTable->FindHitCell(start, &cell);
    if (!itsUsersTable->IsUserCell(&cell)) return;
    itsDraggingUser = TRUE;
    itsUserCell = cell;
    LongRect row;
    itsUsersTable->GetCellRect(&cell, &row);
    // Kept as offsets from the press: a row top of 36 pressed at 40 gives -4, so a mouse at 100
    // draws the top at 96.
    itsOutline = {row.top - start->v, row.left - start->h, row.bottom - start->v, row.right - start->h};
    DrawOutline(start);
}

void CUsersAndGroupsDragger::KeepTracking(LongPt* current, LongPt* previous, LongPt* start) {
    if (itsInTriangle) {
        const Boolean inside = itsUsersTable->InDisclosureTriangle(current, FALSE, FALSE);
        if (inside != itsTrianglePressed) {
            itsTrianglePressed = inside;
            // The current point decides the state, but the start point says which triangle to
            // draw, as the mouse may have left that row.
            itsUsersTable->InDisclosureTriangle(start, TRUE, inside);
        }
        return;
    }
    if (!itsDraggingUser) {
        CTableDragger::KeepTracking(current, previous, start);
        return;
    }
    // Erase before scrolling and highlighting: inverting a second time restores the pixels only if
    // nothing beneath changed in between.
    DrawOutline(previous);
    itsUsersTable->AutoScroll(current);
    TrackGroupHilite(current);
    DrawOutline(current);
}

void CUsersAndGroupsDragger::EndTracking(LongPt* current, LongPt* previous, LongPt* start) {
    if (itsInTriangle) {
        itsUsersTable->InDisclosureTriangle(start, TRUE, FALSE);
        if (itsUsersTable->InDisclosureTriangle(current, FALSE, FALSE)) itsUsersTable->ClickDisclosureTriangle(start);
        return;
    }
    if (!itsDraggingUser) return;
    DrawOutline(previous);
    if (itsHilitedCell.v >= 0) itsUsersTable->HiliteGroup(&itsHilitedCell, FALSE);
    itsHilitedCell = {-1, -1};
    LongPt groupCell;
    itsUsersTable->FindHitCell(current, &groupCell);
    // A release on anything but a group row is ignored by this call, so no test is needed here.
    itsUsersTable->AssignUserToGroup(&itsUserCell, &groupCell);
    itsUsersTable->RefreshCell(&itsUserCell);
}

void CUsersAndGroupsDragger::TrackGroupHilite(const LongPt* point) {
    LongPt cell;
    itsUsersTable->FindHitCell(point, &cell);
    // Row -1 stands for "no group", so leaving a group row counts as a change and clears its
    // highlight below.
    if (!itsUsersTable->IsGroupCell(&cell)) cell = {-1, -1};
    if (cell.v == itsHilitedCell.v) return;
    if (itsHilitedCell.v >= 0) itsUsersTable->HiliteGroup(&itsHilitedCell, FALSE);
    itsHilitedCell = cell;
    if (cell.v >= 0) itsUsersTable->HiliteGroup(&cell, TRUE);
}

void CUsersAndGroupsDragger::DrawOutline(const LongPt* mouse) {
    if (!itsUsersTable->GetPort()) return;
    itsUsersTable->Prepare();
    XGraphics* port = gXGraphics;
    if (!port) return;
    const LongRect frame = {itsOutline.top + mouse->v, itsOutline.left + mouse->h, itsOutline.bottom + mouse->v,
                            itsOutline.right + mouse->h};
    Rect r;
    itsUsersTable->FrameToQDR(&frame, &r);
    Pattern pen, gray;
    // The pattern and mode are saved and put back, because later drawing in this port would
    // otherwise be inverted too.
    port->GetPenPat(&pen);
    const SInt16 mode = port->GetPenMode();
    port->GetGrayPat(&gray);
    port->PenPat(&gray);
    port->PenMode(patXor);
    port->FrameRect(&r);
    port->PenMode(mode);
    port->PenPat(&pen);
}
