// A selector whose items sit in a grid of equal cells, numbered row by
// row from 1 (item = column + columns x (row - 1)). The pane is
// columns x cellWidth - 1 wide and rows x cellHeight - 1 high: one pixel
// of grid line closes each cell on its right and bottom, the last ones
// falling outside the pane. Its panorama bounds are the cells (rows and
// columns 1 to n + 1), one unit a cell; it does not refresh by itself.
//
// The class draws the grid and the selection; the items themselves are
// the subclass's (DrawItem is empty here). A selected item shows
// inverted while the pane is active; HiliteItem state 2 blinks an item
// with XOR frames two ticks apart (this holds the main loop for about
// six ticks).
//
// A grid of no cells or one too large for a pane's 16-bit size throws
// -50 (kErrParam).
#pragma once

#include "CSelector.h"

class CGridSelector : public CSelector {
public:
    void IGridSelector(CView* enclosure, CBureaucrat* supervisor, SInt32 hEncl, SInt32 vEncl, SizingOption hSizing,
                       SizingOption vSizing, SInt16 selection, SInt16 commandBase, SInt16 rows, SInt16 columns,
                       SInt16 cellWidth, SInt16 cellHeight);

    // The grid when on, every item in order, then the selection when
    // active.
    void Draw(Rect* area) override;
    // Lines at k x cell size - 1 inside the pane.
    virtual void DrawGrid();
    // box: the item's cell, in drawing coordinates.
    virtual void DrawItem(SInt16 /*item*/, const Rect* /*box*/) {}
    // The cell of an item, less its grid line when the grid is on.
    virtual void FindItemBox(SInt16 item, Rect* box);
    virtual void SetGridOn(Boolean on) { gridOn = on; }
    Boolean GetGridOn() const { return gridOn; }
    // The item count stays as it is.
    virtual void SetRowsAndColumns(SInt16 rows, SInt16 columns);

    SInt16 FindItem(Point point) override;
    void HiliteItem(SInt16 item, SInt16 state) override;

    SInt16 GetRows() const { return rows; }
    SInt16 GetColumns() const { return columns; }
    SInt16 GetCellWidth() const { return cellWidth; }
    SInt16 GetCellHeight() const { return cellHeight; }

protected:
    ~CGridSelector() override = default;

    SInt16 rows = 0;
    SInt16 columns = 0;
    SInt16 cellWidth = 0;
    SInt16 cellHeight = 0;
    Boolean gridOn = TRUE;
};
