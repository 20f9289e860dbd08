// Tables: rows and columns on a panorama, the cell selection and its
// highlight, clicks, keys, drawing and pagination.
#include "CTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "CPrinter.h"
#include "CRunArray.h"
#include "CScrollPane.h"
#include "CTableDragger.h"
#include "CTableSelection.h"
#include "CTextEnvirons.h"
#include "CWindow.h"
#include "SKSetBackColor.h"
#include "UCheckbox.h"
#include "UColor.h"
#include "UGraphics.h"
#include "UResource.h"
#include "XEvents.h"
#include "XMemory.h"
#include "XPointRect.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "XRegion.h"
#include "XPlatform.h"

namespace {

// The scratch sets of one selection change, shared by every table.
CTableSelection* gTableScratch[3] = {nullptr, nullptr, nullptr};

// Cell rectangles count rows and columns and leave out their bottom and right: row 2, column 5
// gives {2, 5, 3, 6}.
LongRect CTableOneCell(const LongPt* cell) { return LongRect{cell->v, cell->h, cell->v + 1, cell->h + 1}; }

}  // namespace

// ---------------------------------------------------------------------------
// Creation

void CTable::ITable(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth, SInt16 theHeight, SInt32 theHEncl,
                    SInt32 theVEncl, SizingOption theHSizing, SizingOption theVSizing) {
    IPanorama(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, theHSizing, theVSizing);
    wantsClicks = TRUE;
    ITableX();
}

void CTable::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    // The length is checked before the table's own fields are read, the last of them at offset 66.
    viewData.Require(kTableTemplateLength);
    CPanorama::IViewTemp(enclosure, supervisor, viewData);
    ITableX();
    // The defaults come before the rows and columns, which take their sizes from them. A size of 0
    // or less in the template leaves the one ITableX chose.
    SetDefaults(viewData.GetShort(44), viewData.GetShort(40));
    if (SInt16 rows = viewData.GetShort(38); rows > 0) AddRow(rows, -1);
    if (SInt16 cols = viewData.GetShort(42); cols > 0) AddCol(cols, -1);
    SetSelectionFlags(viewData.GetLong(46));
    SetDblClickCmd(viewData.GetLong(50));
    SetDrawActiveBorder(viewData.GetBoolean(54));
    ReadBorderTemplate(viewData, 56, TRUE);
    ReadBorderTemplate(viewData, 62, FALSE);
}

// A border is three shorts: width, pen mode and pattern id. A width of 0 or less leaves the table
// without that border, as ITableX set it up, and a pattern id of 0 or less means solid black.
void CTable::ReadBorderTemplate(const RViewTemplate& viewData, SInt32 offset, Boolean rows) {
    SInt16 width = viewData.GetShort(offset);
    if (width <= 0) return;
    SInt16 mode = viewData.GetShort(offset + 2);
    SInt16 patternID = viewData.GetShort(offset + 4);
    Pattern pattern;
    // Without a surface to ask, black is made by hand: a pattern with all its bits set.
    gXGraphics ? gXGraphics->GetBlackPat(&pattern) : void(memset(&pattern, 0xFF, sizeof pattern));
    if (patternID > 0) {
        Handle h = UResource::GetResource(FourCC("PAT "), patternID);
        if (!h) XThrow(kErrResNotFound);
        // A pattern is eight bytes; anything shorter is not one.
        if (XGetHandleSize(h) < SInt32(sizeof pattern)) {
            UResource::ReleaseResource(h);
            XThrow(kErrResNotFound);
        }
        memcpy(&pattern, *h, sizeof pattern);
        UResource::ReleaseResource(h);
    }
    if (rows)
        SetRowBorders(width, mode, &pattern);
    else
        SetColBorders(width, mode, &pattern);
}

void CTable::ITableX() {
    // The first table makes the sets and later ones reuse them. Slot 0 holds cells being moved or
    // refreshed, slot 1 the selection before a change and slot 2 the cells that differ. As they
    // are shared, one selection change has to be finished with them before another begins, in
    // whatever table.
    for (CTableSelection*& scratch : gTableScratch)
        if (!scratch) scratch = New<CTableSelection>(&CTableSelection::ITableSelection);
    UseLongCoordinates(TRUE);
    // A table scrolls in pixels: its geometry counts one unit a pixel,
    // whatever scale a template gave the panorama.
    hScale = vScale = 1;
    tableBounds = LongRect{0, 0, 0, 0};
    itsSelection = New<CTableSelection>(&CTableSelection::ITableSelection);
    // Each array holds one size per row or column and counts from 1, while rows and columns count
    // from 0: the height of row 0 is item 1. Every call on the arrays below adds that 1.
    itsRows = New<CRunArray>(&CRunArray::IRunArray);
    itsCols = New<CRunArray>(&CRunArray::IRunArray);
    canBeGopher = TRUE;
    dblClickCmd = 0;
    drawOrder = kDrawByRow;
    clipCells = FALSE;
    selectionFlags = 0;
    drawActiveBorder = FALSE;
    // The text settings have to exist before the font is measured, because they choose the font.
    CreateTextEnvironment();

    // The font's measures, on the table's surface with its text settings
    // (a scratch surface when it has none yet).
    CView::ForceNextPrepare();
    Prepare();
    std::unique_ptr<XGraphics> scratch;
    XGraphics* saved = gXGraphics;
    if (!gXGraphics) {
        scratch = std::make_unique<XGraphics>(UInt16(1), UInt16(1));
        gXGraphics = scratch.get();
        RestoreEnvironment();
    }
    fontAscent = gXGraphics->GetFontAscent();
    fontDescent = gXGraphics->GetFontDescent();
    fontLeading = gXGraphics->GetFontLeading();
    fontWidMax = gXGraphics->GetOneCharWidth('W');
    // The settings are put back while the scratch surface is still the current one, and the global
    // returns to its old value before the scratch surface is freed at the end of the method.
    if (scratch) {
        PutBackEnvironment();
        gXGraphics = saved;
    }
    CView::ForceNextPrepare();
    textOrigin = Point{SInt16(fontAscent + 1), 3};
    // An ascent of 12, descent of 3 and leading of 1 give rows 18 high, with the text's baseline
    // 13 below the top of the row. A table without a width yet gets columns of 50.
    SetDefaults(width ? width : 50, SInt16(fontAscent + fontDescent + fontLeading + 2));
    Pattern black;
    memset(&black, 0xFF, sizeof black);
    // A width of 0 draws no lines, so a table has no borders until they are set.
    SetRowBorders(0, patCopy, &black);
    SetColBorders(0, patCopy, &black);
    LongRect interior;
    GetInterior(&interior);
    // Every row and column start is counted from this corner of the interior, which leaves a
    // margin before the first cell when it is not at 0.
    cellOrigin = Point{SInt16(interior.top), SInt16(interior.left)};
}

void CTable::CreateTextEnvironment() {
    auto* environment = New<CTextEnvirons>(&CTextEnvirons::ITextEnvirons);
    TextEnvRec rec = {CTextEnvirons::kSetAll, 1, 12, 0, 1};
    environment->SetTextInfo(&rec);
    AppendEnvironment(environment);
}

void CTable::Dispose() {
    // The scratch sets are not released here, since other tables may still use them.
    ForgetCObject(&itsSelection);
    ForgetCObject(&itsRows);
    ForgetCObject(&itsCols);
    CPanorama::Dispose();
}

void CTable::SetDefaults(SInt16 colWidth, SInt16 rowHeight) {
    // Sizes of 0 or less are ignored. Rows and columns already in the table keep theirs; the
    // defaults count for rows added later and for columns added to a table that has none.
    if (colWidth > 0) defaultColWidth = colWidth;
    if (rowHeight > 0) defaultRowHeight = rowHeight;
    if (itsScrollPane) {
        itsScrollPane->SetSteps(defaultColWidth, defaultRowHeight);
        itsScrollPane->SetOverlaps(defaultColWidth, defaultRowHeight);
    }
}

void CTable::SetScrollPane(CScrollPane* pane) {
    CPanorama::SetScrollPane(pane);
    // SetDefaults reaches the pane only when there is one, so a pane attached afterwards gets its
    // steps and overlaps here.
    if (pane) {
        pane->SetSteps(defaultColWidth, defaultRowHeight);
        pane->SetOverlaps(defaultColWidth, defaultRowHeight);
    }
}

void CTable::SetRowBorders(SInt16 theWidth, SInt16 penMode, const Pattern* pattern) {
    rowBorderWidth = theWidth;
    rowBorderMode = penMode;
    rowBorderPat = *pattern;
}

void CTable::SetColBorders(SInt16 theWidth, SInt16 penMode, const Pattern* pattern) {
    colBorderWidth = theWidth;
    colBorderMode = penMode;
    colBorderPat = *pattern;
}

// ---------------------------------------------------------------------------
// Rows and columns


void CTable::AddRow(SInt32 count, SInt32 afterRow) {
    if (count < 1) return;
    // -1 puts the new rows before the first one; a number past the end puts them after the last.
    afterRow = std::clamp<SInt32>(afterRow, -1, tableBounds.bottom - 1);
    // The item number of the row after afterRow: -1 gives item 1, the front, and row 2 gives item
    // 4.
    itsRows->InsertValue(afterRow + 2, defaultRowHeight, count);
    tableBounds.bottom += count;
    // The selected cells after the new rows move down with their rows.
    ShiftSelection(afterRow + 1, count, TRUE);
    AdjustBounds();
    // The rectangle runs to the end of the table and not just over the new rows, because all the
    // rows below them have moved.
    LongRect fresh = {afterRow + 1, 0, tableBounds.bottom, tableBounds.right};
    RefreshCellRect(&fresh);
}

void CTable::AddCol(SInt32 count, SInt32 afterCol) {
    if (count < 1) return;
    afterCol = std::clamp<SInt32>(afterCol, -1, tableBounds.right - 1);
    // New columns copy the width of the column they follow, or of the first when they go before
    // it; the default serves only a table without columns. The width is read before the insertion
    // renumbers the items.
    SInt16 newWidth = tableBounds.right > 0 ? GetColWidth(std::max<SInt32>(afterCol, 0)) : defaultColWidth;
    itsCols->InsertValue(afterCol + 2, newWidth, count);
    tableBounds.right += count;
    ShiftSelection(afterCol + 1, count, FALSE);
    AdjustBounds();
    LongRect fresh = {0, afterCol + 1, tableBounds.bottom, tableBounds.right};
    RefreshCellRect(&fresh);
}

void CTable::DeleteRow(SInt32 count, SInt32 firstRow) {
    if (count < 1 || tableBounds.bottom < 1) return;
    firstRow = std::clamp<SInt32>(firstRow, 0, tableBounds.bottom - 1);
    // Cut to the rows there are: 5 rows from row 8 of a table of 10 become 2.
    count = std::min(count, tableBounds.bottom - firstRow);
    LongRect gone = {firstRow, 0, firstRow + count, tableBounds.right};
    // Done while the rows still exist, because DeselectRect cuts its cells to the table and takes
    // their highlight off the screen by the old geometry. Listeners hear of the change at this
    // point, not when the remaining cells move.
    DeselectRect(&gone, TRUE);
    // The items after a deleted one close up, so the same number is deleted each time.
    for (SInt32 i = 0; i < count; ++i) itsRows->DeleteValue(firstRow + 1);
    tableBounds.bottom = std::max<SInt32>(0, tableBounds.bottom - count);
    // The selected cells below move up with their rows, so the selection
    // keeps naming the same rows and never lies outside the table.
    ShiftSelection(firstRow + count, -count, TRUE);
    AdjustBounds();
    Refresh();
}

void CTable::DeleteCol(SInt32 count, SInt32 firstCol) {
    if (count < 1 || tableBounds.right < 1) return;
    firstCol = std::clamp<SInt32>(firstCol, 0, tableBounds.right - 1);
    count = std::min(count, tableBounds.right - firstCol);
    LongRect gone = {0, firstCol, tableBounds.bottom, firstCol + count};
    // As in DeleteRow, the columns are deselected before their widths and the bounds go.
    DeselectRect(&gone, TRUE);
    for (SInt32 i = 0; i < count; ++i) itsCols->DeleteValue(firstCol + 1);
    tableBounds.right = std::max<SInt32>(0, tableBounds.right - count);
    ShiftSelection(firstCol + count, -count, FALSE);
    AdjustBounds();
    Refresh();
}

// Moves the selected cells at or past from by the given number of lines, without redrawing or
// telling listeners. After rows 2 and 3 are deleted, DeleteRow passes 4 and -2, and a selected row
// 5 becomes row 3.
void CTable::ShiftSelection(SInt32 from, SInt32 by, Boolean rows) {
    CTableSelection* moved = gTableScratch[0];
    moved->Copy(itsSelection);
    // The limits of 0x40000000 stand for no limit: they lie far beyond real rows and columns yet
    // within the range of SInt32.
    LongRect after = rows ? LongRect{from, -0x40000000, 0x40000000, 0x40000000}
                          : LongRect{-0x40000000, from, 0x40000000, 0x40000000};
    moved->IntersectRect(&after);
    if (moved->IsEmpty()) return;
    // The cells are taken out before they go back in at their new places, so none stays behind:
    // rows 3 to 5 moved by 1 become 4 to 6, and row 3 is clear.
    itsSelection->Subtract(moved);
    rows ? moved->Offset(0, by) : moved->Offset(by, 0);
    itsSelection->Add(moved);
    moved->SetEmpty();
}

void CTable::SetRowHeight(SInt32 row, SInt16 theHeight) {
    if (row < 0 || row >= tableBounds.bottom) return;
    LongRect below = {row, 0, tableBounds.bottom, tableBounds.right};
    // Refreshed by the old geometry here and by the new one below. The rows under this one move,
    // and when they shrink, the strip they leave at the end lies only in the old area.
    RefreshCellRect(&below);
    itsRows->SetValue(row + 1, theHeight);
    AdjustBounds();
    RefreshCellRect(&below);
}

void CTable::SetColWidth(SInt32 col, SInt16 theWidth) {
    if (col < 0 || col >= tableBounds.right) return;
    LongRect right = {0, col, tableBounds.bottom, tableBounds.right};
    // Twice, for the same reason as in SetRowHeight: the columns to the right cover a different
    // area afterwards.
    RefreshCellRect(&right);
    itsCols->SetValue(col + 1, theWidth);
    AdjustBounds();
    RefreshCellRect(&right);
}

SInt16 CTable::GetRowHeight(SInt32 row) {
    // A row outside the table gives -1, which tells it from a row of height 0.
    if (row < 0 || row >= tableBounds.bottom) return -1;
    return SInt16(itsRows->GetValue(row + 1));
}

SInt16 CTable::GetColWidth(SInt32 col) {
    if (col < 0 || col >= tableBounds.right) return -1;
    return SInt16(itsCols->GetValue(col + 1));
}

SInt32 CTable::GetRowStart(SInt32 rowNum) {
    // Unlike GetRowHeight this does not accept a row outside the table, not even the one just past
    // the end, so callers have to cut their range first.
    XAssertText((rowNum >= 0) && (rowNum < tableBounds.bottom), "( rowNum >= 0) && (rowNum < tableBounds.bottom)");
    // Items 1 to rowNum are the rows before this one: row 3 starts after the heights of rows 0, 1
    // and 2.
    return cellOrigin.v + itsRows->SumRange(1, rowNum);
}

SInt32 CTable::GetColStart(SInt32 colNum) {
    XAssertText((colNum >= 0) && (colNum < tableBounds.right), "(colNum >= 0) && (colNum < tableBounds.right)");
    return cellOrigin.h + itsCols->SumRange(1, colNum);
}

void CTable::AdjustBounds() {
    LongRect pixels;
    CellsToPixels(&tableBounds, &pixels);
    // Only the far corner is taken from the cells. The bounds start at 0, so the margin before the
    // cell origin belongs to them, and a table without rows or columns gets empty bounds.
    LongRect bounds = {0, 0, pixels.bottom, pixels.right};
    SetBounds(&bounds);
}

// ---------------------------------------------------------------------------
// Geometry

void CTable::GetCellRect(const LongPt* cell, LongRect* rect) {
    *rect = LongRect{0, 0, 0, 0};
    // Tested first, so a cell outside the table gives an empty rectangle and does not run into the
    // assertions of GetRowStart and GetColStart.
    if (cell->v < 0 || cell->v >= tableBounds.bottom || cell->h < 0 || cell->h >= tableBounds.right) return;
    rect->left = GetColStart(cell->h);
    rect->top = GetRowStart(cell->v);
    rect->right = rect->left + GetColWidth(cell->h);
    rect->bottom = rect->top + GetRowHeight(cell->v);
}

SInt32 CTable::FindRow(SInt32 v) {
    if (v < itsBounds.top || v >= itsBounds.bottom) return -1;
    SInt32 item = itsRows->FindSum(v - cellOrigin.v);
    // An item below 1 means no row lies there; otherwise 1 comes off. With rows 18 high from 0,
    // the point 40 falls in item 3, which is row 2.
    return item < 1 ? -1 : item - 1;
}

SInt32 CTable::FindCol(SInt32 h) {
    if (h < itsBounds.left || h >= itsBounds.right) return -1;
    SInt32 item = itsCols->FindSum(h - cellOrigin.h);
    return item < 1 ? -1 : item - 1;
}

void CTable::FindHitCell(const LongPt* point, LongPt* cell) {
    cell->v = FindRow(point->v);
    cell->h = FindCol(point->h);
}

Boolean CTable::HitCellRect(Point hitPt, LongPt* cell, Rect* cellRect) {
    LongPt where;
    QDToFrame(hitPt, &where);
    if (!PtInLongRect(&where, &itsBounds)) return FALSE;
    // From here on *cell is written even when the answer is FALSE, and may hold -1. cellRect is
    // written only with TRUE.
    FindHitCell(&where, cell);
    if (cell->v < 0 || cell->v >= GetRowCount() || cell->h < 0 || cell->h >= GetColCount()) return FALSE;
    LongRect frame;
    GetCellRect(cell, &frame);
    FrameToQDR(&frame, cellRect);
    return TRUE;
}

Boolean CTable::TrackCellCheckbox(const LongPt* cell, const Rect* box, Boolean checked, const RGBColor* selectedBack,
                                  const RGBColor* back) {
    Prepare();
    // The box is drawn on the colour that is really behind it: a selected cell shows its highlight
    // only while the table is active. A null colour leaves the choice of ground to UCheckbox.
    const RGBColor* ground = IsSelected(cell) && IsActive() ? selectedBack : back;
    return ground ? UCheckbox::TrackClickInCheckbox(box, checked, ground) : UCheckbox::TrackClickInCheckbox(box, checked);
}

Boolean CTable::PixelsToCells(const LongRect* pixels, LongRect* cells) {
    *cells = LongRect{0, 0, 0, 0};
    LongRect r;
    if (!SectLongRect(pixels, &itsBounds, &r)) return FALSE;
    // The margin before the cell origin holds no cells; the bottom-right
    // corner is the last pixel inside.
    r.top = std::max<SInt32>(r.top, cellOrigin.v);
    r.left = std::max<SInt32>(r.left, cellOrigin.h);
    if (r.top >= r.bottom || r.left >= r.right) return FALSE;
    // The far edges are left out of a rectangle, so the last pixel inside is looked up and 1 is
    // added to its cell. With rows 18 high from 0, pixels 10 to 36 touch rows 0 and 1 and give the
    // range 0 to 2.
    SInt32 top = FindRow(r.top), left = FindCol(r.left), bottom = FindRow(r.bottom - 1), right = FindCol(r.right - 1);
    if (top < 0 || left < 0 || bottom < 0 || right < 0) return FALSE;
    *cells = LongRect{top, left, bottom + 1, right + 1};
    return TRUE;
}

Boolean CTable::CellsToPixels(const LongRect* cells, LongRect* pixels) {
    *pixels = LongRect{0, 0, 0, 0};
    LongRect c;
    // The cut to the table keeps the starts below within their assertions. On FALSE the pixels are
    // left all zero.
    if (!SectLongRect(cells, &tableBounds, &c)) return FALSE;
    pixels->top = GetRowStart(c.top);
    pixels->left = GetColStart(c.left);
    // Built from the last row inside and its height, since GetRowStart(c.bottom) would fail its
    // assertion when the range ends with the table.
    pixels->bottom = GetRowStart(c.bottom - 1) + GetRowHeight(c.bottom - 1);
    pixels->right = GetColStart(c.right - 1) + GetColWidth(c.right - 1);
    return TRUE;
}

void CTable::RefreshCell(const LongPt* cell) {
    LongRect one = CTableOneCell(cell);
    RefreshCellRect(&one);
}

void CTable::RefreshCellRect(const LongRect* cells) {
    LongRect pixels;
    if (CellsToPixels(cells, &pixels)) RefreshLongRect(&pixels);
}

void CTable::GetCellText(const LongPt* cell, SInt16, unsigned char* text) {
    char buffer[32];
    // Without text of its own a cell shows its row and column, as in "3,7". Two 32-bit numbers and
    // the comma take at most 23 characters, so the buffer holds them whole.
    int n = snprintf(buffer, sizeof buffer, "%d,%d", int(cell->v), int(cell->h));
    text[0] = UInt8(n);
    memcpy(text + 1, buffer, size_t(n));
}

// ---------------------------------------------------------------------------
// Selection

Boolean CTable::IsSelected(const LongPt* cell) { return itsSelection->Contains(cell); }

void CTable::SelectCell(const LongPt* cell, Boolean extend, Boolean redraw) {
    LongRect one = CTableOneCell(cell);
    SelectRect(&one, extend, redraw);
}

void CTable::SelectRect(const LongRect* cells, Boolean extend, Boolean redraw) {
    LongRect r;
    // Cells wholly outside the table change nothing: the old selection stays even without extend,
    // and no change is broadcast.
    if (!SectLongRect(cells, &tableBounds, &r)) return;
    CTableSelection* before = gTableScratch[1];
    before->Copy(itsSelection);
    // Cutting the old selection to r and then adding r leaves exactly r, whatever was selected
    // before.
    if (!extend) itsSelection->IntersectRect(&r);
    itsSelection->AddRect(&r);
    ShowSelectionChange(before, redraw);
}

void CTable::DeselectCell(const LongPt* cell, Boolean redraw) {
    LongRect one = CTableOneCell(cell);
    DeselectRect(&one, redraw);
}

void CTable::DeselectRect(const LongRect* cells, Boolean redraw) {
    LongRect r;
    if (!SectLongRect(cells, &tableBounds, &r)) return;
    CTableSelection* before = gTableScratch[1];
    // ShowSelectionChange works by comparing, so the old selection is copied before it is touched.
    before->Copy(itsSelection);
    itsSelection->SubtractRect(&r);
    ShowSelectionChange(before, redraw);
}

void CTable::DeselectAll(Boolean redraw) {
    LongRect all;
    // The bounds enclose every selected cell, so subtracting them clears the whole set, gaps
    // included.
    itsSelection->GetBounds(&all);
    DeselectRect(&all, redraw);
}

void CTable::ShowSelectionChange(const CTableSelection* before, Boolean redraw) {
    CTableSelection* changed = gTableScratch[2];
    // Leaves the cells that are in just one of the two sets: with rows 0 and 1 before and rows 1
    // and 2 now, rows 0 and 2. Row 1 keeps its highlight without a flicker.
    changed->Copy(before);
    changed->Exclude(itsSelection);
    if (redraw) {
        // Each cell that joined or left is inverted once, the rest not at
        // all; an inactive table shows no highlight to change.
        Prepare();
        if (IsActive()) HiliteCellRegion(changed);
    } else if (!changed->IsEmpty()) {
        // The cells that left and those that joined, each by its bounds.
        CTableSelection* part = gTableScratch[0];
        LongRect bounds;
        // Two separate refreshes keep the area small: when the selection jumps from row 0 to row
        // 500, two cells are redrawn and not all the rows between.
        part->Copy(before);
        part->Subtract(itsSelection);
        part->GetBounds(&bounds);
        RefreshCellRect(&bounds);
        part->Copy(itsSelection);
        part->Subtract(before);
        part->GetBounds(&bounds);
        RefreshCellRect(&bounds);
        part->SetEmpty();
    }
    // The shared sets are emptied before the broadcast, so a listener that changes the selection
    // again finds them free. before is slot 1 and must not be read after this.
    changed->SetEmpty();
    gTableScratch[1]->SetEmpty();
    // Sent even when the new selection equals the old one.
    BroadcastChange(kTableSelectionChanged, nullptr);
}

Boolean CTable::NextCell(Boolean hNext, Boolean vNext, LongPt* cell) {
    if (cell->v < 0 || cell->v >= tableBounds.bottom || cell->h < 0 || cell->h >= tableBounds.right) return FALSE;
    // With both flags the walk goes along the row and wraps: in a table of 3 columns, row 0,
    // column 2 is followed by row 1, column 0. With hNext alone it stops at the end of the row,
    // and with vNext alone it goes down the column. On FALSE the cell is unchanged.
    if (hNext) {
        if (cell->h + 1 < tableBounds.right) {
            ++cell->h;
            return TRUE;
        }
        if (!vNext || cell->v + 1 >= tableBounds.bottom) return FALSE;
        ++cell->v;
        cell->h = 0;
        return TRUE;
    }
    if (!vNext || cell->v + 1 >= tableBounds.bottom) return FALSE;
    ++cell->v;
    return TRUE;
}

Boolean CTable::GetSelect(Boolean fromHere, LongPt* cell) {
    if (itsSelection->IsEmpty()) return FALSE;
    if (cell->v < 0 || cell->v >= tableBounds.bottom || cell->h < 0 || cell->h >= tableBounds.right) return FALSE;
    // Without fromHere only this one cell is tested. With it the search goes on from the cell, and
    // the first selected one found replaces *cell.
    if (!fromHere) return itsSelection->Contains(cell);
    LongPt found;
    if (!itsSelection->FirstCellFrom(cell, &found)) return FALSE;
    *cell = found;
    return TRUE;
}

Boolean CTable::IsAnythingSelected() {
    // The search from the first cell covers the whole table. An empty table answers FALSE, since
    // this cell then lies outside it.
    LongPt first = {0, 0};
    return GetSelect(TRUE, &first);
}

void CTable::ScrollToSelection() {
    if (itsSelection->IsEmpty() || EmptyLongRect(&itsAperture)) return;
    LongRect bounds;
    itsSelection->GetBounds(&bounds);
    LongPt firstCell = {bounds.top, bounds.left}, lastCell = {bounds.bottom - 1, bounds.right - 1};
    LongRect first, last;
    GetCellRect(&firstCell, &first);
    GetCellRect(&lastCell, &last);
    SInt16 hSpan, vSpan;
    GetFrameSpan(&hSpan, &vSpan);
    LongPt position = itsPosition;
    // Scrolls only when the first cell ends below the frame or the last one starts above it, and
    // then just far enough. In a frame 100 high at position 0, a row from 108 to 126 moves the
    // position to 26.
    if (first.bottom > itsPosition.v + vSpan)
        position.v = first.bottom - vSpan;
    else if (last.top < itsPosition.v)
        position.v = last.top;
    if (first.right > itsPosition.h + hSpan)
        position.h = first.right - hSpan;
    else if (last.left < itsPosition.h)
        position.h = last.left;
    // No scroll is made when the selection already lies well.
    if (!EqualLongPt(&position, &itsPosition)) ScrollTo(&position, TRUE);
}

void CTable::GetInspectedCells(CTableSelection* cells) { cells->Copy(itsSelection); }

// ---------------------------------------------------------------------------
// The chain of command

void CTable::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    enum : UInt8 { kLeftKey = 0x7B, kRightKey = 0x7C, kDownKey = 0x7D, kUpKey = 0x7E };
    SInt32 dRow = 0, dCol = 0;
    switch (keyCode) {
        case kLeftKey: dCol = -1; break;
        case kRightKey: dCol = 1; break;
        case kDownKey: dRow = 1; break;
        case kUpKey: dRow = -1; break;
        default:
            // Keys with another key code may still carry the control characters of the arrows, 28
            // to 31. What is neither goes to the panorama.
            switch (theChar) {
                case 28: dCol = -1; break;
                case 29: dCol = 1; break;
                case 30: dRow = -1; break;
                case 31: dRow = 1; break;
                default: CPanorama::DoKeyDown(theChar, keyCode, macEvent); return;
            }
    }
    Prepare();
    // With nothing selected, any arrow selects the first cell and does not move from it.
    LongPt target = {0, 0};
    if (!itsSelection->IsEmpty()) {
        // Only a single cell moves; a larger selection ignores the arrows.
        if (itsSelection->CountCells() != 1) return;
        LongRect only;
        itsSelection->GetBounds(&only);
        target = LongPt{only.top + dRow, only.left + dCol};
    }
    // At an edge of the table the selection stays as it is; in an empty table this also stops the
    // first cell from being taken.
    if (target.v < 0 || target.v >= tableBounds.bottom || target.h < 0 || target.h >= tableBounds.right) return;
    SelectCell(&target, FALSE, TRUE);
    ScrollToSelection();
}

void CTable::DoAutoKey(char theChar, UInt8 keyCode, EventRecord* macEvent) { DoKeyDown(theChar, keyCode, macEvent); }

void CTable::DoCommand(SInt32 theCommand) {
    if (theCommand == cmdSelectAll) {
        SelectRect(&tableBounds, TRUE, TRUE);
        return;
    }
    CPanorama::DoCommand(theCommand);
}

void CTable::UpdateMenus() {
    CPanorama::UpdateMenus();
    // In a table that allows a single selected cell, Select All is left as the panorama's own
    // update had it.
    if (gBartender && !(selectionFlags & kSelectOne)) gBartender->EnableCmd(cmdSelectAll);
}

Boolean CTable::BecomeGopher(Boolean becoming) {
    Boolean accepted = CPanorama::BecomeGopher(becoming);
    // The border shows where keys go, so it changes only when the change of gopher was accepted,
    // and it sits on the scroll pane around the table.
    if (!accepted || !drawActiveBorder || !itsScrollPane) return accepted;
    if (becoming) {
        // A border already there is kept, so becoming the gopher again does not build a second
        // one.
        if (!itsScrollPane->GetBorder()) {
            auto* border = New<CPaneBorder>(&CPaneBorder::IPaneBorder, SInt32(15));
            border->SetPenSize(2, 2);
            Rect margin = {-1, -1, 1, 1};
            border->SetMargin(&margin);
            itsScrollPane->SetBorder(border);
        }
    } else {
        itsScrollPane->SetBorder(nullptr);
    }
    return accepted;
}

void CTable::Activate() {
    // Highlighting inverts pixels, so doing it twice takes it off again. The test lets the
    // highlight go on only when the table was inactive.
    if (!active) {
        Prepare();
        HiliteCellRegion(itsSelection);
    }
    CPanorama::Activate();
}

void CTable::Deactivate() {
    // The same inversion that put the highlight on removes it, so it runs only while the table is
    // still active.
    if (active) {
        Prepare();
        HiliteCellRegion(itsSelection);
    }
    CPanorama::Deactivate();
}

// ---------------------------------------------------------------------------
// Clicks

void CTable::DoClick(Point hitPt, SInt16 modifiers, UInt32 when) {
    LongPt where;
    QDToFrame(hitPt, &where);
    if (!PtInLongRect(&where, &itsBounds)) {
        ClickOutsideBounds(&where, modifiers, when);
        return;
    }
    // The second click of a pair is not tracked, so it leaves the selection made by the first one
    // alone.
    if (gClicks == 2) {
        LongPt cell;
        FindHitCell(&where, &cell);
        DoDblClick(&cell, modifiers, when);
        return;
    }
    CMouseTask* task = MakeMouseTask(modifiers);
    // The mouse stays on a cell of the table while it is tracked.
    LongRect pin = {itsBounds.top, itsBounds.left, itsBounds.bottom - 1, itsBounds.right - 1};
    // The task belongs to this method and is disposed of whether the tracking returns or throws.
    try {
        TrackMouse(task, &where, &pin);
    } catch (...) {
        task->Dispose();
        throw;
    }
    task->Dispose();
}

void CTable::DoDblClick(const LongPt*, SInt16, UInt32) {
    if (dblClickCmd != 0) DoCommand(dblClickCmd);
}

void CTable::ClickOutsideBounds(const LongPt*, SInt16, UInt32) { DeselectAll(TRUE); }

CMouseTask* CTable::MakeMouseTask(SInt16 modifiers) {
    return New<CTableDragger>(&CTableDragger::ITableDragger, this, modifiers, selectionFlags);
}

Boolean CTable::HitSamePart(Point first, Point second) {
    LongPt a, b, cellA, cellB;
    WindToFrame(first, &a);
    WindToFrame(second, &b);
    FindHitCell(&a, &cellA);
    FindHitCell(&b, &cellB);
    // Two points that both miss the cells would compare equal at -1, so the first is tested for a
    // real cell; equality then vouches for the second.
    return cellA.v >= 0 && cellA.h >= 0 && EqualLongPt(&cellA, &cellB);
}

// ---------------------------------------------------------------------------
// Drawing

void CTable::Draw(Rect* area) {
    if (!gXGraphics) return;
    // Set before the erase, which fills with the background colour.
    SKSetBackColor white(&UColor::kWhite);
    gXGraphics->EraseRect(area);
    // A window's update draws its whole area and leaves the clipping to
    // the visible region, which holds only what the window shows anew:
    // cells outside it would be measured and drawn for nothing, and a
    // scroll by one row would cost as much as a page.
    Rect drawn = *area;
    RgnHandle shown = NewRgn();
    XQtGraphics::PortOf(gXGraphics)->GetVisibleRegion(shown);
    Rect shownBounds;
    GetRegionBounds(shown, &shownBounds);
    DisposeRgn(shown);
    if (!SectRect(&drawn, &shownBounds, &drawn)) return;
    LongRect frameArea, visible;
    QDToFrameR(&drawn, &frameArea);
    if (!SectLongRect(&frameArea, &itsBounds, &visible)) return;
    LongRect range;
    if (!PixelsToCells(&visible, &range)) return;
    // The lines are drawn before the cells and their highlight, so an inverted cell shows its
    // borders inverted too.
    DrawBorders(&range);
    // A selection that is one rectangle is inverted in a single step at the end; any other is
    // inverted cell by cell as it is drawn. The two tests exclude each other, since a second
    // inversion would undo the first.
    Boolean highlightEach = IsActive() && !itsSelection->IsRectangular();
    // DrawCellRun reads this rectangle to clip, so DrawRow and DrawCol depend on the value the
    // latest Draw left.
    FrameToQDR(&itsAperture, &apertureRect);
    if (drawOrder == kDrawByRow) {
        for (SInt32 row = range.top; row < range.bottom; ++row) DrawRow(row, range.left, range.right - 1, highlightEach);
    } else {
        for (SInt32 col = range.left; col < range.right; ++col) DrawCol(col, range.top, range.bottom - 1, highlightEach);
    }
    if (clipCells) {
        // The cells have narrowed the clipping to their own rectangles. A forced Prepare sets it
        // up afresh, or the highlight below would reach only the last cell.
        CView::ForceNextPrepare();
        Prepare();
    }
    if (IsActive() && itsSelection->IsRectangular() && !itsSelection->IsEmpty()) {
        LongRect selected, shown;
        itsSelection->GetBounds(&selected);
        if (SectLongRect(&selected, &range, &shown)) Hilite(&shown);
    }
}

namespace {

// Draws one cell: skipped outside the aperture when cells clip, else
// clipped to its visible part.
void CTableDrawOne(CTable* table, const LongPt& cell, const LongRect& frame, Boolean clip, const Rect& aperture,
                   Boolean highlight) {
    Rect r;
    table->FrameToQDR(&frame, &r);
    if (clip) {
        Rect shown;
        if (!SectRect(&r, &aperture, &shown)) return;
        gXGraphics->ClipRect(&shown);
    }
    table->DrawCell(&cell, &r);
    // Inverted after the cell is drawn, so that its text is inverted with it.
    if (highlight && table->IsSelected(&cell)) {
        LongRect one = CTableOneCell(&cell);
        table->Hilite(&one);
    }
}

}  // namespace

void CTable::DrawRow(SInt32 row, SInt32 firstCol, SInt32 lastCol, Boolean highlightEach) {
    // Here lastCol is the last column itself and not the one past it, which is why Draw passes
    // range.right - 1.
    if (row < 0 || row >= tableBounds.bottom || firstCol < 0 || lastCol >= tableBounds.right) return;
    DrawCellRun(LongPt{row, firstCol}, lastCol, TRUE, highlightEach);
}

void CTable::DrawCol(SInt32 col, SInt32 firstRow, SInt32 lastRow, Boolean highlightEach) {
    if (col < 0 || col >= tableBounds.right || firstRow < 0 || lastRow >= tableBounds.bottom) return;
    DrawCellRun(LongPt{firstRow, col}, lastRow, FALSE, highlightEach);
}

void CTable::DrawCellRun(LongPt cell, SInt32 last, Boolean across, Boolean highlightEach) {
    LongRect frame;
    // Only the first cell is looked up, since its start is a sum over all the lines before it.
    // Later cells start where the previous one ended: widths of 50 and 30 from 0 give 0 to 50 and
    // 50 to 80.
    GetCellRect(&cell, &frame);
    // The reference makes the loop step the cell itself, by column when going across and by row
    // when going down.
    for (SInt32& moving = across ? cell.h : cell.v; moving <= last; ++moving) {
        if (across)
            frame.right = frame.left + GetColWidth(cell.h);
        else
            frame.bottom = frame.top + GetRowHeight(cell.v);
        CTableDrawOne(this, cell, frame, clipCells, apertureRect, highlightEach);
        (across ? frame.left : frame.top) = across ? frame.right : frame.bottom;
    }
}

void CTable::DrawCell(const LongPt* cell, const Rect* rect) {
    Str255 text = {0};
    // The width offered to the text leaves out the 3 pixels by which ITableX indents it.
    GetCellText(cell, SInt16(rect->right - rect->left - 3), text);
    if (text[0] == 0 || !gXGraphics) return;
    gXGraphics->MoveTo(SInt16(rect->left + textOrigin.h), SInt16(rect->top + textOrigin.v));
    gXGraphics->DrawString(text);
}

void CTable::DrawBorders(const LongRect* cells) {
    if (!gXGraphics || (colBorderWidth <= 0 && rowBorderWidth <= 0)) return;
    LongRect pixels;
    if (!CellsToPixels(cells, &pixels)) return;
    Rect span;
    FrameToQDR(&pixels, &span);
    // No line before the first row or column.
    SInt32 firstCol = std::max<SInt32>(cells->left, 1), firstRow = std::max<SInt32>(cells->top, 1);
    if (colBorderWidth > 0) {
        gXGraphics->PenPat(&colBorderPat);
        gXGraphics->PenMode(colBorderMode);
        gXGraphics->PenSize(colBorderWidth, colBorderWidth);
        for (SInt32 col = firstCol; col < cells->right; ++col) {
            LongPt at = {pixels.top, GetColStart(col)};
            Point p;
            FrameToQD(&at, &p);
            // A line lies on the first pixels of the column it precedes, not on the last ones of
            // the column before.
            gXGraphics->MoveTo(p.h, span.top);
            // The pen hangs below and to the right of its point, so the line stops one pen width
            // short: with a bottom of 100 and a width of 2 it ends at 98 and covers 98 and 99.
            gXGraphics->LineTo(p.h, SInt16(span.bottom - colBorderWidth));
        }
    }
    if (rowBorderWidth > 0) {
        gXGraphics->PenPat(&rowBorderPat);
        gXGraphics->PenMode(rowBorderMode);
        gXGraphics->PenSize(rowBorderWidth, rowBorderWidth);
        for (SInt32 row = firstRow; row < cells->bottom; ++row) {
            LongPt at = {GetRowStart(row), pixels.left};
            Point p;
            FrameToQD(&at, &p);
            gXGraphics->MoveTo(span.left, p.v);
            gXGraphics->LineTo(SInt16(span.right - rowBorderWidth), p.v);
        }
    }
    // The cells are drawn next and should not inherit the pattern, mode or size of the borders.
    gXGraphics->PenNormal();
}

void CTable::Hilite(const LongRect* cells) {
    // Printed pages show no highlight.
    if (printing || !ReallyVisible()) return;
    LongRect pixels;
    if (!CellsToPixels(cells, &pixels)) return;
    Rect shown;
    // Only the part inside the aperture is inverted. Since this is an inversion, a second call for
    // the same cells removes the highlight.
    if (!SectAperture(&pixels, &shown) || !gXGraphics) return;
    SKSetBackColor white(&UColor::kWhite);
    UGraphics::InvertRect(&shown);
}

void CTable::HiliteCellRegion(const CTableSelection* cells) {
    // The rectangles of a set are disjoint: each cell is inverted once.
    for (const LongRect& r : cells->GetRects()) Hilite(&r);
}

// ---------------------------------------------------------------------------
// Printing

namespace {

// The breaks of one axis: each at the start of the line (column or row)
// under start + page, or at its end when start + page reaches it; a line
// longer than the page is broken inside it, so each break advances.
template <class FindLine, class LineStart, class LineEnd, class SetBreak>
void CTablePaginateAxis(SInt32 extent, SInt16 page, FindLine find, LineStart lineStart, LineEnd lineEnd,
                        SetBreak setBreak) {
    SInt32 start = 0;
    // The count stops short of 0x7FFF, as one more step from there would overflow SInt16.
    for (SInt16 number = 1; start < extent && number < 0x7FFF; ++number) {
        SInt32 reach = start + page;
        SInt32 brk;
        if (reach >= extent) {
            brk = extent;
        } else {
            SInt32 line = find(reach);
            // With rows 18 high, an extent of 180 and a page of 100, the first reach of 100 falls
            // in the row from 90 to 108, so the break goes to 90; the next reach, 190, passes the
            // end and the last break is 180.
            brk = reach >= lineEnd(line) ? lineEnd(line) : lineStart(line);
            // A single row 250 high starts at or before each page's start, so it is cut at 100 and
            // 200 and ends at 250. Without this the break would not advance.
            if (brk <= start || brk > reach) brk = reach;
        }
        setBreak(number, brk);
        start = brk;
    }
}

}  // namespace

void CTable::Paginate(CPrinter* printer, SInt16 pageWidth, SInt16 pageHeight) {
    // Comes before the early return, so an empty table or page also clears the breaks of an
    // earlier pagination.
    printer->ResetPagination();
    if (tableBounds.bottom < 1 || tableBounds.right < 1 || pageWidth <= 0 || pageHeight <= 0) return;
    // A point where no row or column is found counts as the last one, so the starts and sizes
    // asked for next are those of a line that exists.
    auto lastOr = [](SInt32 found, SInt32 last) { return found < 0 ? last : found; };
    CTablePaginateAxis(
        itsBounds.right, pageWidth, [&](SInt32 x) { return lastOr(FindCol(x), tableBounds.right - 1); },
        [&](SInt32 col) { return GetColStart(col); }, [&](SInt32 col) { return GetColStart(col) + GetColWidth(col); },
        [&](SInt16 n, SInt32 x) { printer->SetHorizPageBreak(n, x); });
    CTablePaginateAxis(
        itsBounds.bottom, pageHeight, [&](SInt32 y) { return lastOr(FindRow(y), tableBounds.bottom - 1); },
        [&](SInt32 row) { return GetRowStart(row); }, [&](SInt32 row) { return GetRowStart(row) + GetRowHeight(row); },
        [&](SInt16 n, SInt32 y) { printer->SetVertPageBreak(n, y); });
}
