// The list the user sees: a table with a strip of column titles above it
// (a panorama of CTableLabels that scrolls sideways with the table), a
// gutter column 0 ten pixels wide that shows nothing, and data columns
// 1..n. Row r shows item r + 1 of its provider: the cells come from a
// CTableData (SetTableData; column n of the table is column n of the data)
// or a subclass's GetCellText over a CArray (SetArray). The list follows
// its provider's broadcasts: rows inserted, deleted, moved or replaced.
//
// The list makes its own scroll pane in the enclosure it is given (bars
// and a size box) and sits inside it; the titles sit above the scroll
// pane, in the same enclosure. A click in the gutter selects the gutter
// with column 1, and the gutter never shows in copied text.
//
// Copy (command 19) puts the selection on the clipboard as text: cells
// joined by tabs, rows ended by CR inside the program (the clipboard's
// edge makes the CRs LF for other programs). A title's column edge is
// dragged as CTableLabel says; a column never narrows below its title's
// width plus the inter-column space (3).
//
// Broadcasts kListBoundsChanged (4, info NULL) when its bounds change,
// besides the table's selection change (3).
//
// Its view template is read by RListTableTemplate; one that ends early or
// holds impossible values throws -50 before anything is made.
//
// Assertions (source/tcl/gui/CListTable): "itsTitles", "labelList",
// "colLabel", "itsData == NULL", "GetColCount() - 1 ==
// table->GetNumColumns()", "GetProviderCount() == 0", "colSpacing >= 0",
// "editCommand == cmdCopy", "origIndex != newIndex", "itsRows",
// "colNum > 1", "outline".
#pragma once

#include <string>
#include <vector>

#include "CTable.h"
#include "RListTableTemplate.h"

class CArray;
class CTableData;
class CTableLabel;
class CPanorama;
class CScrollPane;

class CListTable : public CTable {
public:
    enum : SInt32 { kListBoundsChanged = 4 };
    enum : SInt32 { cmdCopy = 19 };
    enum : SInt16 { kGutterWidth = 10, kTitleHeight = 20, kTitleTop = 4 };

    // A template's fields, read and checked (RListTableTemplate).
    typedef RListTableTemplate Layout;
    typedef RListTableTemplate::Column ColumnTemplate;

    // From a template (see the header).
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;
    // The same from a layout already read.
    void IListTable(CView* enclosure, CBureaucrat* supervisor, const Layout& layout);

    // --- Columns and titles
    virtual void SetUpColumns(const Layout& layout);
    // One more column at the right, titled; as wide as asked but no
    // narrower than its title and the spacing.
    virtual void AddColumn(SInt16 width, const unsigned char* title, SInt32 command);
    virtual SInt16 GetColumnLabelCount();
    // The n-th title (1-based), or NULL.
    virtual CTableLabel* GetColumnLabel(SInt16 n);
    virtual SInt16 GetMinColWidth(SInt32 col);
    virtual void SetInterColSpace(SInt16 space);
    SInt16 GetInterColSpace() const { return colSpacing; }
    CPanorama* GetTitles() const { return itsTitles; }
    SInt16 GetTitleHeight() const { return titleHeight; }
    void SetColWidth(SInt32 col, SInt16 width) override;
    // Column col starts at h (frame pixels): column col - 1 takes the
    // width between, never below its minimum.
    virtual void SetColStart(SInt32 col, SInt32 h);
    // Titles right of col move by delta.
    virtual void OffsetTitles(SInt32 col, SInt32 delta);

    // --- The provider
    virtual void SetTableData(CTableData* data);
    CTableData* GetTableData() const { return itsData; }
    virtual void SetArray(CArray* array);
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    // --- Cells
    void GetCellText(const LongPt* cell, SInt16 availableWidth, unsigned char* text) override;
    void DrawCell(const LongPt* cell, const Rect* rect) override;
    void SelectRect(const LongRect* cells, Boolean extend, Boolean redraw) override;
    void DeselectRect(const LongRect* cells, Boolean redraw) override;
    // The selection without the gutter, which shows nothing.
    void GetInspectedCells(CTableSelection* cells) override;

    // --- Commands and copying
    void UpdateMenus() override;
    void DoCommand(SInt32 theCommand) override;
    virtual void DoEditCommand(SInt32 editCommand);
    // New handles of Mac Roman text, the caller's to free; -108 when no
    // handle can be had.
    virtual Handle CopyColumnHeaders();
    virtual Handle CopySelection();
    virtual Handle CopyEverything();

    // --- Rows
    virtual void MoveRow(SInt32 from, SInt32 to);
    virtual void MoveRowHeights(SInt32 from, SInt32 to);
    virtual void MoveSelection(SInt32 from, SInt32 to);
    virtual void SetRowHeightQuick(SInt32 row, SInt16 height);
    virtual void ScrollToRow(SInt32 row);

    // --- Dragging a column's edge: where in window coordinates.
    virtual void DragColStart(SInt32 col, Point where);
    // The frames of the titles of col and beyond, in the titles' frame.
    virtual std::vector<LongRect> CreateDragOutline(SInt32 col);
    // Inverts the outline moved right by dh (titles prepared).
    virtual void DrawOutline(const std::vector<LongRect>* outline, SInt32 dh);

    // --- Geometry the titles follow
    void AdjustBounds() override;
    void Scroll(SInt32 dh, SInt32 dv, Boolean redraw) override;
    void ChangeSize(const Rect* delta, Boolean redraw) override;
    void Offset(SInt32 dh, SInt32 dv, Boolean redraw) override;
    // The size a window needs to show the whole list.
    virtual void GetTotalSize(SInt16* width, SInt16* height);
    // The titles keep to the scroll pane's top-left and width.
    void FollowScrollPane(Boolean redraw);
    // The titles are going (their enclosure disposes them first).
    void ForgetTitles();

    // --- Cursor: -1 for the view's own.
    virtual void SetTableCursor(SInt16 cursorID) { itsCursorID = cursorID; }
    void AdjustCursor(Point where, RgnHandle mouseRgn) override;

    void Dispose() override;

protected:
    ~CListTable() override = default;

    virtual void ComputeTitleHeight() { titleHeight = kTitleHeight; }
    void CreateTextEnvironment() override;
    // Made after everything else; nothing here.
    virtual void IListTableX() {}
    // The title for a column, placed at h in the titles.
    virtual CTableLabel* AllocTableLabel();
    CTableLabel* MakeTitle(SInt32 col, const unsigned char* title, SInt32 command);
    // Brings the row count to the provider's count.
    void MatchRowCount(SInt32 count);
    // The titles' bounds follow the table's right edge.
    void FitTitleBounds();
    // The titles joined by tabs; a cell's whole text.
    void AppendColumnHeaders(std::string* text);
    void AppendCellText(const LongPt* cell, std::string* text);

    SInt16 fontNumber = 1;
    SInt16 fontSize = 12;
    SInt16 titleHeight = 0;
    CPanorama* itsTitles = nullptr;
    SInt16 colSpacing = 3;
    CTableData* itsData = nullptr;
    SInt16 itsCursorID = -1;
};
