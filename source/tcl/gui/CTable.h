// A grid of cells on a panorama: every list of devices, users, logs or
// rules the GUI shows is one of these or a subclass (the list tables).
// Rows and columns may each have their own height and width (two run
// arrays the table owns); the table scrolls in pixels, one unit a pixel.
//
// Cells are 32-bit points (v the row, h the column, both 0-based); a range
// of cells is a LongRect whose bottom/right lie one past the last row and
// column. Pixel positions are the panorama's frame coordinates; cell
// (0, 0) starts at the cell origin (the interior's top-left at creation).
//
// The selection is any set of cells (CTableSelection, owned). Every change
// of it broadcasts kTableSelectionChanged (info NULL) to the dependents.
// It shows only while the table is active, as an inversion of each
// selected cell's pixels: a change inverts each cell that joined or left
// exactly once, and no other cell, so the picture never drifts from the
// set. Hilite is the one place that inverts; a subclass or a test that
// replaces it sees every inversion.
//
// Selection flags (GetSelectionFlags): kSelectOne one cell at a time (no
// extending, no adding, Select All disabled), kSelectNoAddOnClick the cell
// under a mouse-down replaces the selection even when adding, kSelectAdd
// clicks and drags add, kSelectDragExtends a drag extends from the anchor
// as if Shift were down. The click rules are CTableDragger's.
//
// Commands: 23 Select All (unless kSelectOne); a double click sends the
// table's double-click command, when it has one, through DoCommand.
// Assertions: "( rowNum >= 0) && (rowNum < tableBounds.bottom)" and
// "(colNum >= 0) && (colNum < tableBounds.right)" (source/tcl/CTable).
// A template's border pattern that is not there throws -192.
#pragma once

#include "CPanorama.h"
#include "LongRect.h"

class CRunArray;
class CTableSelection;
class CMouseTask;

enum tTblDrawOrder : SInt16 { kDrawByRow = 0, kDrawByCol = 1 };

class CTable : public CPanorama {
public:
    enum : SInt32 { kTableSelectionChanged = 3 };
    enum : SInt32 { cmdSelectAll = 23 };
    enum : SInt32 { kSelectOne = 1, kSelectNoAddOnClick = 2, kSelectAdd = 4, kSelectDragExtends = 8 };

    // Takes clicks and the keyboard; no rows or columns yet; default
    // column width the pane's width (50 for a pane of width 0), default
    // row height the font's ascent + descent + leading + 2.
    void ITable(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl, SInt32 vEncl,
                SizingOption hSizing, SizingOption vSizing);
    // After the panorama's part, 16-bit words unless named: rows (38), row
    // height (40), columns (42), column width (44), selection flags (46,
    // 32-bit), double-click command (50, 32-bit), draw active border (54),
    // row border width (56), pen mode (58) and pattern resource (60), then
    // the same three for columns (62, 64, 66). Counts and sizes of 0 or
    // less are left out; a border is set only with a positive width; a
    // pattern of 0 or less is black.
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;
    enum : SInt32 { kTableTemplateLength = 68 };
    void Dispose() override;

    // --- Set-up
    // Each value taken when positive; a scroll pane gets them as steps
    // and overlaps.
    virtual void SetDefaults(SInt16 colWidth, SInt16 rowHeight);
    virtual void SetDrawOrder(tTblDrawOrder order) { drawOrder = order; }
    virtual void SetSelectionFlags(SInt32 flags) { selectionFlags = flags; }
    virtual SInt32 GetSelectionFlags() { return selectionFlags; }
    virtual void SetDblClickCmd(SInt32 command) { dblClickCmd = command; }
    SInt32 GetDblClickCmd() const { return dblClickCmd; }
    virtual void SetDrawActiveBorder(Boolean on) { drawActiveBorder = on; }
    // width 0 draws no lines.
    virtual void SetRowBorders(SInt16 width, SInt16 penMode, const Pattern* pattern);
    virtual void SetColBorders(SInt16 width, SInt16 penMode, const Pattern* pattern);
    void SetScrollPane(CScrollPane* pane) override;

    // --- Rows and columns (0-based)
    // Inserting and deleting rows and columns keeps the selection on its
    // rows and columns: the selected cells after them move with them.
    // count rows of the default height after afterRow (clamped to
    // -1..rows - 1).
    virtual void AddRow(SInt32 count, SInt32 afterRow);
    // count columns of the width of column max(afterCol, 0), or of the
    // default width in a table without columns.
    virtual void AddCol(SInt32 count, SInt32 afterCol);
    // At most the rows (columns) from firstRow (firstCol, clamped to the
    // last) to the end; their cells leave the selection first.
    virtual void DeleteRow(SInt32 count, SInt32 firstRow);
    virtual void DeleteCol(SInt32 count, SInt32 firstCol);
    virtual void SetRowHeight(SInt32 row, SInt16 height);
    virtual void SetColWidth(SInt32 col, SInt16 width);
    virtual void GetTableBounds(LongRect* bounds) { *bounds = tableBounds; }
    virtual SInt32 GetRowCount() { return tableBounds.bottom; }
    virtual SInt32 GetColCount() { return tableBounds.right; }
    // -1 outside the table.
    virtual SInt16 GetRowHeight(SInt32 row);
    virtual SInt16 GetColWidth(SInt32 col);
    virtual SInt32 GetRowStart(SInt32 row);
    virtual SInt32 GetColStart(SInt32 col);
    virtual SInt16 GetDefaultRowHeight() { return defaultRowHeight; }
    virtual SInt16 GetDefaultColWidth() { return defaultColWidth; }
    // The panorama's bounds become the table's pixels, from (0, 0).
    virtual void AdjustBounds();
    void GetCellOrigin(Point* origin) const { *origin = cellOrigin; }

    // --- Geometry
    // The empty rectangle for a cell outside the table.
    virtual void GetCellRect(const LongPt* cell, LongRect* rect);
    // -1 outside the bounds or the cells.
    virtual SInt32 FindRow(SInt32 v);
    virtual SInt32 FindCol(SInt32 h);
    virtual void FindHitCell(const LongPt* point, LongPt* cell);
    // The cell under a press (a point in drawing coordinates) and its
    // rectangle in those coordinates; FALSE when the press hit no cell.
    Boolean HitCellRect(Point hitPt, LongPt* cell, Rect* cellRect);
    // A press in a check box drawn in a cell, tracked in the table's drawing
    // surface: on selectedBack while the cell is selected in an active
    // table, else on back (NULL: the surface's own); TRUE when it came up
    // inside the box.
    Boolean TrackCellCheckbox(const LongPt* cell, const Rect* box, Boolean checked, const RGBColor* selectedBack,
                              const RGBColor* back);
    virtual Boolean PixelsToCells(const LongRect* pixels, LongRect* cells);
    virtual Boolean CellsToPixels(const LongRect* cells, LongRect* pixels);
    virtual void RefreshCell(const LongPt* cell);
    virtual void RefreshCellRect(const LongRect* cells);
    // What a cell shows: "row,column" here.
    virtual void GetCellText(const LongPt* cell, SInt16 availableWidth, unsigned char* text);

    // --- Selection
    virtual CTableSelection* GetSelection() { return itsSelection; }
    virtual Boolean IsSelected(const LongPt* cell);
    virtual void SelectCell(const LongPt* cell, Boolean extend, Boolean redraw);
    // The range, clipped to the table, joins the selection; without extend
    // every other cell leaves it.
    virtual void SelectRect(const LongRect* cells, Boolean extend, Boolean redraw);
    virtual void DeselectCell(const LongPt* cell, Boolean redraw);
    virtual void DeselectRect(const LongRect* cells, Boolean redraw);
    virtual void DeselectAll(Boolean redraw);
    // The next cell in reading order (hNext across, vNext down); FALSE
    // when it would leave the table or neither flag is set.
    virtual Boolean NextCell(Boolean hNext, Boolean vNext, LongPt* cell);
    // Without fromHere, whether the cell is selected; with it, the first
    // selected cell at or after it, written back.
    virtual Boolean GetSelect(Boolean fromHere, LongPt* cell);
    virtual Boolean IsAnythingSelected();
    void ScrollToSelection() override;
    // The cells the inspector lists for this table: the selection here.
    virtual void GetInspectedCells(CTableSelection* cells);

    // --- The chain of command
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    void DoAutoKey(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    void DoCommand(SInt32 theCommand) override;
    void UpdateMenus() override;
    Boolean BecomeGopher(Boolean becoming) override;
    void Activate() override;
    void Deactivate() override;

    // --- Clicks
    void DoClick(Point hitPt, SInt16 modifiers, UInt32 when) override;
    virtual void DoDblClick(const LongPt* cell, SInt16 modifiers, UInt32 when);
    // A click on the table's pane outside its cells: deselects all.
    virtual void ClickOutsideBounds(const LongPt* where, SInt16 modifiers, UInt32 when);
    virtual CMouseTask* MakeMouseTask(SInt16 modifiers);
    Boolean HitSamePart(Point first, Point second) override;

    // --- Drawing
    void Draw(Rect* area) override;
    virtual void DrawRow(SInt32 row, SInt32 firstCol, SInt32 lastCol, Boolean highlightEach);
    virtual void DrawCol(SInt32 col, SInt32 firstRow, SInt32 lastRow, Boolean highlightEach);
    // rect: the cell in drawing coordinates.
    virtual void DrawCell(const LongPt* cell, const Rect* rect);
    virtual void DrawBorders(const LongRect* cells);
    // Inverts the range's pixels within the aperture (nothing while
    // printing).
    virtual void Hilite(const LongRect* cells);
    // Inverts every cell of the set once.
    virtual void HiliteCellRegion(const CTableSelection* cells);

    // --- Printing
    // Page breaks fall between columns (rows); a column (row) wider
    // (taller) than the page is broken inside, so every page advances.
    void Paginate(CPrinter* printer, SInt16 pageWidth, SInt16 pageHeight) override;

protected:
    ~CTable() override = default;

    // The common part of both initialisers.
    virtual void ITableX();
    // Font 1, size 12, plain, mode srcOr.
    virtual void CreateTextEnvironment();
    void ReadBorderTemplate(const RViewTemplate& viewData, SInt32 offset, Boolean rows);
    // Inverts the cells that changed between the selection before and
    // after, and broadcasts the change.
    void ShowSelectionChange(const CTableSelection* before, Boolean redraw);
    // The cells from `cell` to `last` along its row (across) or column.
    void DrawCellRun(LongPt cell, SInt32 last, Boolean across, Boolean highlightEach);
    // The selected cells of rows (columns) from `from` on move by `by`.
    void ShiftSelection(SInt32 from, SInt32 by, Boolean rows);

    LongRect tableBounds = {0, 0, 0, 0};
    Point cellOrigin = {0, 0};
    CTableSelection* itsSelection = nullptr;
    CRunArray* itsRows = nullptr;
    CRunArray* itsCols = nullptr;
    tTblDrawOrder drawOrder = kDrawByRow;
    SInt16 defaultRowHeight = 0;
    SInt16 defaultColWidth = 0;
    SInt32 selectionFlags = 0;
    SInt16 fontAscent = 0;
    SInt16 fontDescent = 0;
    SInt16 fontWidMax = 0;
    SInt16 fontLeading = 0;
    Point textOrigin = {0, 0};
    SInt32 dblClickCmd = 0;
    Boolean drawActiveBorder = FALSE;
    Boolean clipCells = FALSE;
    Rect apertureRect = {0, 0, 0, 0};
    SInt16 rowBorderWidth = 0;
    SInt16 rowBorderMode = 0;
    Pattern rowBorderPat = {};
    SInt16 colBorderWidth = 0;
    SInt16 colBorderMode = 0;
    Pattern colBorderPat = {};
};
