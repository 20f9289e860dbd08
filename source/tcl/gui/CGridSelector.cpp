/*
 * Arranges a selector's numbered items in equal cells and converts between points, item numbers
 * and cell rectangles. Initialization checks the dimensions, sets up the base selector and then
 * gives the panorama one unit per cell. Drawing and hiliting both get their rectangles from
 * FindItemBox, so an override of it moves the two together. Hiliting works by inversion on top of
 * what is already drawn, so the items must be drawn before the selection.
 */
#include "CGridSelector.h"

#include "UCarbon.h"
#include "UGraphics.h"
#include "XDateTime.h"
#include "XPlatform.h"

void CGridSelector::IGridSelector(CView* enclosure, CBureaucrat* supervisor, SInt32 theHEncl, SInt32 theVEncl,
                                  SizingOption theHSizing, SizingOption theVSizing, SInt16 theSelection,
                                  SInt16 theCommandBase, SInt16 theRows, SInt16 theColumns, SInt16 theCellWidth,
                                  SInt16 theCellHeight) {
    // The products are formed in 32 bits, where two 16-bit factors cannot overflow, so the check
    // below sees the true sizes. Four columns of 16 pixels give a width of 63.
    const SInt32 paneWidth = SInt32(theColumns) * theCellWidth - 1;
    const SInt32 paneHeight = SInt32(theRows) * theCellHeight - 1;
    if (theRows < 1 || theColumns < 1 || theCellWidth < 1 || theCellHeight < 1 || paneWidth > 32767 ||
        paneHeight > 32767 || SInt32(theRows) * theColumns > 32767)
        XThrow(kErrParam);
    // The limits tested above make these narrowing casts lossless, including the item count, since
    // items are numbered in 16 bits.
    ISelector(enclosure, supervisor, SInt16(paneWidth), SInt16(paneHeight), theHEncl, theVEncl, theHSizing,
              theVSizing, SInt16(theRows * theColumns), theSelection, theCommandBase);
    cellWidth = theCellWidth;
    cellHeight = theCellHeight;
    gridOn = TRUE;
    SetRowsAndColumns(theRows, theColumns);
    const LongPt first = {1, 1};
    SetPosition(&first);
    SetScales(theCellWidth, theCellHeight);
    autoRefresh = FALSE;
}

void CGridSelector::SetRowsAndColumns(SInt16 theRows, SInt16 theColumns) {
    rows = theRows;
    columns = theColumns;
    LongRect cells;
    // The far edges are exclusive: 3 rows of 5 columns give bounds from 1, 1 to 6 across and 4
    // down.
    SetLongRect(&cells, 1, 1, SInt32(theColumns) + 1, SInt32(theRows) + 1);
    SetBounds(&cells);
}

// ---------------------------------------------------------------------------
// Items and cells

SInt16 CGridSelector::FindItem(Point point) {
    // Guards the divisions below while the cell size is still 0, before initialization.
    if (cellWidth < 1 || cellHeight < 1) return 0;
    // C's division truncates toward zero, so the pixel row and column just
    // above and left of the first cell still find it.
    const SInt32 row = (SInt32(point.v) - 1) / cellHeight + 1;
    const SInt32 column = (SInt32(point.h) - 1) / cellWidth + 1;
    if (row < 1 || row > rows || column < 1 || column > columns) return 0;
    // With 5 columns, row 2 and column 3 give 3 + 5 x 1 = item 8. A point outside the grid has
    // already returned 0, which is no item's number.
    return SInt16(column + SInt32(columns) * (row - 1));
}

void CGridSelector::FindItemBox(SInt16 item, Rect* box) {
    const SInt16 g = gridOn ? 1 : 0;
    const SInt32 index = SInt32(item) - 1;
    const SInt32 columnCount = columns > 0 ? columns : 1;
    // Floor division, so an item before the first still lands left of it.
    SInt32 row = index / columnCount, column = index % columnCount;
    // The remainder takes the dividend's sign: item 0 with 5 columns has index -1, row 0 and
    // column -1, corrected to row -1 and column 4.
    if (column < 0) {
        column += columnCount;
        --row;
    }
    // Item 8 of 5 columns is row 1, column 2 counted from 0. With 16-pixel cells its box starts at
    // 32 across and 16 down, and ends at 47 and 31 with the grid on.
    const SInt32 left = SInt32(cellWidth) * column, top = SInt32(cellHeight) * row;
    *box = Rect{SInt16(top), SInt16(left), SInt16(top + cellHeight - g), SInt16(left + cellWidth - g)};
}

// ---------------------------------------------------------------------------
// Drawing

void CGridSelector::Draw(Rect*) {
    if (gridOn) DrawGrid();
    for (SInt16 item = 1; item <= itemCount; ++item) {
        Rect box;
        FindItemBox(item, &box);
        DrawItem(item, &box);
    }
    // Comes last because inversion acts on the pixels already there; items drawn afterwards would
    // cover it.
    if (IsActive()) HiliteItem(selection, 1);
}

void CGridSelector::DrawGrid() {
    for (SInt32 y = SInt32(cellHeight) - 1; y < height; y += cellHeight) {
        UGraphics::MoveTo(0, SInt16(y));
        UGraphics::LineTo(SInt16(width - 1), SInt16(y));
    }
    for (SInt32 x = SInt32(cellWidth) - 1; x < width; x += cellWidth) {
        UGraphics::MoveTo(SInt16(x), 0);
        UGraphics::LineTo(SInt16(x), SInt16(height - 1));
    }
}

void CGridSelector::HiliteItem(SInt16 item, SInt16 state) {
    if (item <= 0 || state < 0 || state > 2) return;
    Prepare();
    if (!gXGraphics) return;
    Rect box;
    FindItemBox(item, &box);
    // Inverting is its own reverse, so on and off are the same operation. Calls must therefore
    // alternate: state 1 twice in a row leaves the item looking unselected.
    if (state == 0 || state == 1) {
        UGraphics::InvertRect(&box);
        return;
    }
    // A blink: XOR frames of the box and the box one pixel in, which the
    // last two take off again.
    Rect inset = {SInt16(box.top + 1), SInt16(box.left + 1), SInt16(box.bottom - 1), SInt16(box.right - 1)};
    // Without the flush and the pause the steps of the blink would not show separately.
    auto showFor2Ticks = [this] {
        if (XGraphics* port = GetPort()) UCarbon::QDFlushPortBuffer(port, nullptr);
        XDelay(2);
    };
    // In XOR mode a frame drawn a second time restores what was under it. PenNormal at the end
    // keeps later drawing from being XORed too.
    gXGraphics->PenMode(patXor);
    UGraphics::FrameRect(&box);
    showFor2Ticks();
    UGraphics::FrameRect(&inset);
    showFor2Ticks();
    UGraphics::FrameRect(&inset);
    showFor2Ticks();
    UGraphics::FrameRect(&box);
    gXGraphics->PenNormal();
}
