// The mouse task of array tables whose rows the user reorders by dragging
// (access lists, a chart's data sets): the row pressed moves with the
// mouse row by row, and the array follows live (its item moved, which the
// table then shows); released on the row it started from, nothing moves.
//
// With more than one cell selected when the press comes (never with
// kSelectOne), the task only selects, as any table's. While a row is
// dragged it is framed in grey and the cursor is 131; the arrow returns at
// the end. Drawing is done on a white background, put back afterwards.
//
// Assertion (source/tcl/gui/CArrayPaneDragger): "array" (a table without
// an array).
#pragma once

#include "CTableDragger.h"

class CArrayPane;

class CArrayPaneDragger : public CTableDragger {
public:
    enum : SInt16 { kDragCursorID = 131 };

    void IArrayPaneDragger(CArrayPane* table, SInt16 modifiers, SInt32 selectionFlags);

    void BeginTracking(LongPt* start) override;
    void KeepTracking(LongPt* current, LongPt* previous, LongPt* start) override;
    void EndTracking(LongPt* current, LongPt* previous, LongPt* start) override;

    // More than one cell selected, unless only one can be.
    Boolean HasMultipleSelection();
    // The array item of row `from` to row `to` (0-based rows).
    void MoveItem(SInt32 from, SInt32 to);
    void DrawDragHilite(const LongPt* cell);
    void SetDragCursor();
    Boolean IsMultipleSelection() const { return itsMultipleSelection; }

protected:
    ~CArrayPaneDragger() override = default;

    // Moves the dragged row to the row under the point.
    void FollowTo(const LongPt* point);

    CArrayPane* itsArrayPane = nullptr;
    LongPt itsDragCell = {-1, -1};
    Boolean itsMultipleSelection = FALSE;
};
