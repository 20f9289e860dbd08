// The mouse task of a click in a table: it applies the table's selection
// rules while the button is down (made by CTable::MakeMouseTask, tracked
// by the table's TrackMouse, disposed by the table afterwards).
//
// From the modifiers (Command = cmdKey, Shift = shiftKey) and the table's
// selection flags, at creation:
// - command: Command is down;
// - extend: (Shift or kSelectDragExtends) without Command and without
//   kSelectOne;
// - add: no kSelectOne, and Command, or Shift while not extending, or
//   kSelectAdd.
// The anchor is the clicked cell, unless a modifier is down and something
// is selected: then, with B the selection's bounds, B's bottom-right cell
// for a click left of B, above it or on its top-left cell, else B's
// top-left cell. A Shift-click extends the range from the anchor; a
// Command-click on a selected cell deselects it, and the drag deselects
// the cells it reaches; other clicks select the cell, adding when the
// rules say so (kSelectNoAddOnClick: the mouse-down cell replaces the
// selection even when adding). Points outside the cells are ignored.
#pragma once

#include "CMouseTask.h"
#include "LongRect.h"

class CTable;

class CTableDragger : public CMouseTask {
public:
    void ITableDragger(CTable* table, SInt16 modifiers, SInt32 selectionFlags);

    void BeginTracking(LongPt* start) override;
    void KeepTracking(LongPt* current, LongPt* previous, LongPt* start) override;

    // The cell a range extends from (see above).
    virtual void CalcAnchorCell(const LongPt* clicked, LongPt* anchor);

    Boolean Adds() const { return add; }
    Boolean Extends() const { return extend; }
    Boolean IsCommand() const { return command; }

protected:
    ~CTableDragger() override = default;

    void SelectFromAnchor(const LongPt* cell, Boolean keep);

    CTable* itsTable = nullptr;
    LongPt anchorCell = {-1, -1};
    LongPt lastCell = {-1, -1};
    SInt32 flags = 0;
    SInt16 itsModifiers = 0;
    Boolean add = FALSE;
    Boolean extend = FALSE;
    Boolean command = FALSE;
    Boolean wasSelected = FALSE;
};
