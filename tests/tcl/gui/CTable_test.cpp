// Tables: rows and columns and their pixels, the selection operations with
// the highlight counted cell by cell (each changed cell inverted once),
// the arrows, Select All, activation, drawing, double clicks, pagination,
// the template and the inspector's line; then clicks through the window
// system, and the picture of borders and a selection of any shape.
#include "CTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CDesktop.h"
#include "CDocument.h"
#include "CPrinter.h"
#include "CScrollPane.h"
#include "CSwitchboard.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "UColor.h"
#include "UInspectorViews.h"
#include "ViewTemplates.h"
#include "XCanvasWindow.h"
#include "XEventSource.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "support/AppWindow.h"
#include "support/Goldens.h"
#include "support/QtTestInput.h"
#include "support/Tables.h"

namespace {

using guitest::CellSet;
using guitest::CountingTable;
using guitest::CellsOfRect;
using guitest::OnceEach;
using guitest::SelectedCells;
using guitest::TableWindow;

std::string CellText(CTable* table, SInt32 row, SInt32 col) {
    Str255 text;
    LongPt cell = {row, col};
    table->GetCellText(&cell, 100, text);
    return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

// Counts the selection broadcasts.
class TableListener : public CCollaborator {
public:
    void ITableListener(CCollaborator* provider) {
        ICollaborator();
        DependUpon(provider);
    }
    void ProviderChanged(CCollaborator*, SInt32 reason, void*) override {
        if (reason == CTable::kTableSelectionChanged) ++changes;
    }
    int changes = 0;

protected:
    ~TableListener() override = default;
};

TEST(GUITable, RowsAndColumnsMakeThePixelsOfTheTable) {
    TableWindow w(0, 0);
    CTable* t = w.table;
    const SInt16 rowHeight = t->GetDefaultRowHeight();
    EXPECT_GT(rowHeight, 12);  // the font's height + 2
    // Columns added to a table without columns take the default width;
    // later ones the width of the column they follow.
    t->AddCol(2, -1);
    EXPECT_EQ(t->GetColWidth(0), 40);
    t->SetColWidth(1, 70);
    t->AddCol(1, 1);
    EXPECT_EQ(t->GetColWidth(2), 70);
    t->SetDefaults(25, 0);
    t->AddCol(1, -5);  // before the first: the first's width
    EXPECT_EQ(t->GetColCount(), 4);
    EXPECT_EQ(t->GetColWidth(0), 40);
    // Rows always take the default height.
    t->AddRow(3, -1);
    t->SetRowHeight(1, 30);
    t->AddRow(1, 1);
    EXPECT_EQ(t->GetRowHeight(2), rowHeight);
    EXPECT_EQ(t->GetRowCount(), 4);
    EXPECT_EQ(t->GetRowHeight(4), -1);
    EXPECT_EQ(t->GetColWidth(-1), -1);

    // Widths 40, 40, 70, 70; heights h, 30, h, h.
    EXPECT_EQ(t->GetColStart(3), 150);
    EXPECT_EQ(t->GetRowStart(2), rowHeight + 30);
    LongRect bounds;
    t->GetBounds(&bounds);
    LongRect expected = {0, 0, 3 * rowHeight + 30, 220};
    EXPECT_TRUE(EqualLongRect(&bounds, &expected));
    LongPt cell = {1, 2};
    LongRect r;
    t->GetCellRect(&cell, &r);
    expected = {rowHeight, 80, rowHeight + 30, 150};
    EXPECT_TRUE(EqualLongRect(&r, &expected));
    cell = {4, 0};
    t->GetCellRect(&cell, &r);
    EXPECT_TRUE(EmptyLongRect(&r));

    // The pixel ends: the bounds' last pixel is in the last row, its
    // bottom in none.
    EXPECT_EQ(t->FindRow(bounds.bottom - 1), 3);
    EXPECT_EQ(t->FindRow(bounds.bottom), -1);
    EXPECT_EQ(t->FindRow(-1), -1);
    EXPECT_EQ(t->FindCol(79), 1);
    EXPECT_EQ(t->FindCol(80), 2);
    EXPECT_EQ(t->FindCol(220), -1);
    LongRect pixels = {rowHeight + 5, 45, rowHeight + 31, 500}, cells;
    ASSERT_TRUE(t->PixelsToCells(&pixels, &cells));
    expected = {1, 1, 3, 4};
    EXPECT_TRUE(EqualLongRect(&cells, &expected));
    pixels = {5000, 0, 5010, 10};
    EXPECT_FALSE(t->PixelsToCells(&pixels, &cells));
    LongRect range = {1, 2, 9, 9};  // clipped to the table
    ASSERT_TRUE(t->CellsToPixels(&range, &pixels));
    expected = {rowHeight, 80, 3 * rowHeight + 30, 220};
    EXPECT_TRUE(EqualLongRect(&pixels, &expected));
    range = {4, 0, 6, 2};
    EXPECT_FALSE(t->CellsToPixels(&range, &pixels));

    EXPECT_EQ(CellText(t, 3, 0), "3,0");
    EXPECT_ASSERTION(t->GetRowStart(4), "( rowNum >= 0) && (rowNum < tableBounds.bottom)");
    EXPECT_ASSERTION(t->GetColStart(-1), "(colNum >= 0) && (colNum < tableBounds.right)");

    // Deleting more rows than remain deletes those that remain.
    t->DeleteRow(10, 2);
    EXPECT_EQ(t->GetRowCount(), 2);
    t->DeleteRow(5, 7);  // clamped to the last row
    EXPECT_EQ(t->GetRowCount(), 1);
    t->DeleteRow(3, 0);
    t->DeleteRow(1, 0);
    EXPECT_EQ(t->GetRowCount(), 0);
    t->GetBounds(&bounds);
    EXPECT_TRUE(EmptyLongRect(&bounds));
    t->DeleteCol(2, 1);
    EXPECT_EQ(t->GetColCount(), 2);
}

// Selecting and deselecting ranges: the selection as the operation says,
// each changed cell inverted exactly once and no other, one broadcast each.
TEST(GUITable, EachChangedCellIsInvertedOnce) {
    TableWindow w;
    CTable* t = w.table;
    auto* listener = New<TableListener>(&TableListener::ITableListener, static_cast<CCollaborator*>(t));
    struct Step {
        const char* name;
        enum { kSelect, kExtend, kDeselect, kSelectAll, kDeselectAll } op;
        LongRect range;
        CellSet after;
    } steps[] = {
        {"select", Step::kSelect, {1, 1, 3, 3}, CellsOfRect(1, 1, 3, 3)},
        {"select overlapping replaces", Step::kSelect, {2, 2, 4, 4}, CellsOfRect(2, 2, 4, 4)},
        {"extend overlapping", Step::kExtend, {0, 0, 3, 3}, [] {
             CellSet s = CellsOfRect(2, 2, 4, 4), more = CellsOfRect(0, 0, 3, 3);
             s.insert(more.begin(), more.end());
             return s;
         }()},
        {"deselect a middle row", Step::kDeselect, {2, 0, 3, 5}, [] {
             CellSet s = CellsOfRect(2, 2, 4, 4), more = CellsOfRect(0, 0, 3, 3);
             s.insert(more.begin(), more.end());
             for (SInt32 h = 0; h < 5; ++h) s.erase({2, h});
             return s;
         }()},
        {"select clipped to the table", Step::kSelect, {8, 3, 20, 20}, CellsOfRect(8, 3, 10, 5)},
        {"select all", Step::kSelectAll, {}, CellsOfRect(0, 0, 10, 5)},
        {"deselect all", Step::kDeselectAll, {}, {}},
    };
    int broadcasts = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        CellSet before = SelectedCells(t);
        switch (s.op) {
            case Step::kSelect: t->SelectRect(&s.range, FALSE, TRUE); break;
            case Step::kExtend: t->SelectRect(&s.range, TRUE, TRUE); break;
            case Step::kDeselect: t->DeselectRect(&s.range, TRUE); break;
            case Step::kSelectAll: t->DoCommand(CTable::cmdSelectAll); break;
            case Step::kDeselectAll: t->DeselectAll(TRUE); break;
        }
        EXPECT_EQ(SelectedCells(t), s.after);
        EXPECT_EQ(w.table->TakeInversions(), OnceEach(before, s.after));
        EXPECT_EQ(listener->changes, ++broadcasts);
    }
    // A range that misses the table changes nothing and says nothing.
    LongRect outside = {20, 0, 30, 5};
    t->SelectRect(&outside, FALSE, TRUE);
    t->DeselectRect(&outside, TRUE);
    EXPECT_EQ(listener->changes, broadcasts);
    // Without redraw nothing is inverted; the update draws the change.
    LongRect r = {0, 0, 2, 2};
    w.window->updates = 0;
    t->SelectRect(&r, FALSE, FALSE);
    EXPECT_TRUE(w.table->TakeInversions().empty());
    Rect pending = w.UpdateBounds();
    EXPECT_LT(pending.top, pending.bottom);
    listener->Dispose();
}

// An inactive table shows no highlight: changes invert nothing, and
// activation inverts the whole selection once, as deactivation does.
TEST(GUITable, OnlyAnActiveTableShowsItsSelection) {
    TableWindow w;
    CTable* t = w.table;
    w.SetSelection({{1, 1, 2, 2}, {3, 0, 5, 2}});
    const CellSet selected = SelectedCells(t);
    t->Deactivate();
    EXPECT_EQ(w.table->TakeInversions(), OnceEach({}, selected));
    LongRect more = {6, 4, 7, 5};
    t->SelectRect(&more, TRUE, TRUE);
    EXPECT_TRUE(w.table->TakeInversions().empty());
    t->Deactivate();  // no change of state, nothing inverted
    EXPECT_TRUE(w.table->TakeInversions().empty());
    t->Activate();
    EXPECT_EQ(w.table->TakeInversions(), OnceEach({}, SelectedCells(t)));
}

// Arrows: an empty selection gives (0, 0), one cell moves, a larger
// selection or a move off the table does nothing.
TEST(GUITable, ArrowsMoveASingleCell) {
    enum : UInt8 { kLeft = 0x7B, kRight = 0x7C, kDown = 0x7D, kUp = 0x7E };
    struct Case {
        const char* name;
        std::vector<LongRect> before;
        char ch;
        UInt8 keyCode;
        CellSet after;
    } cases[] = {
        {"empty, down", {}, 31, kDown, {{0, 0}}},
        {"empty, left", {}, 28, kLeft, {{0, 0}}},
        {"one cell, right", {{2, 2, 3, 3}}, 29, kRight, {{2, 3}}},
        {"one cell, up by character", {{2, 2, 3, 3}}, 30, 0, {{1, 2}}},
        {"one cell, down by character", {{2, 2, 3, 3}}, 31, 0, {{3, 2}}},
        {"one cell, left by key code", {{2, 2, 3, 3}}, 0, kLeft, {{2, 1}}},
        {"top row, up", {{0, 2, 1, 3}}, 30, kUp, {{0, 2}}},
        {"last column, right", {{4, 4, 5, 5}}, 29, kRight, {{4, 4}}},
        {"two cells", {{2, 2, 3, 4}}, 31, kDown, CellsOfRect(2, 2, 3, 4)},
        {"two separate cells", {{1, 1, 2, 2}, {5, 3, 6, 4}}, 31, kDown, {{1, 1}, {5, 3}}},
    };
    TableWindow w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.SetSelection(c.before);
        CellSet before = SelectedCells(w.table);
        EventRecord e = {keyDown, UInt32(UInt8(c.ch)) | (UInt32(c.keyCode) << 8), 0, {0, 0}, 0};
        w.table->DoKeyDown(c.ch, c.keyCode, &e);
        EXPECT_EQ(SelectedCells(w.table), c.after);
        EXPECT_EQ(w.table->TakeInversions(), OnceEach(before, c.after));
    }
    // Other keys go on up the chain.
    w.SetSelection({});
    EventRecord e = {keyDown, 'a', 0, {0, 0}, 0};
    w.table->DoKeyDown('a', 0, &e);
    EXPECT_TRUE(SelectedCells(w.table).empty());
    EXPECT_EQ(w.log->keys, std::vector<char>{'a'});
}

// Select All is enabled unless the table selects one cell at a time.
TEST(GUITable, SelectAllIsDisabledForOneCellAtATime) {
    struct EnabledCommands : CBartender {
        void EnableCmd(SInt32 command) override { enabled.push_back(command); }
        std::vector<SInt32> enabled;
    } bar;
    CBartender* saved = gBartender;
    gBartender = &bar;
    TableWindow w;
    w.table->UpdateMenus();
    EXPECT_EQ(bar.enabled, std::vector<SInt32>{CTable::cmdSelectAll});
    bar.enabled.clear();
    w.table->SetSelectionFlags(CTable::kSelectOne);
    w.table->UpdateMenus();
    EXPECT_TRUE(bar.enabled.empty());
    gBartender = saved;
}

// Drawing shows each selected cell inverted once: cell by cell for a
// selection of any shape, in one piece for a rectangle; only what the
// area covers, and nothing while the table is inactive.
TEST(GUITable, DrawingInvertsEachSelectedCellOnce) {
    TableWindow w;
    CountingTable* t = w.table;
    struct Case {
        const char* name;
        std::vector<LongRect> selection;
    } cases[] = {
        {"rectangle", {{1, 1, 4, 3}}},
        {"two pieces", {{0, 0, 2, 2}, {3, 3, 5, 5}}},
        {"L shape", {{2, 0, 3, 4}, {2, 0, 6, 1}}},
        {"none", {}},
    };
    for (tTblDrawOrder order : {kDrawByRow, kDrawByCol})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            t->SetDrawOrder(order);
            w.SetSelection(c.selection);
            Rect all = {0, 0, 200, 300};
            t->DrawAll(&all);
            EXPECT_EQ(t->TakeInversions(), OnceEach({}, SelectedCells(t)));
        }
    // An area over rows 0 and 1 alone draws theirs.
    w.SetSelection({{0, 0, 5, 1}});
    LongRect rows01 = {0, 0, 2, 5}, pixels;
    t->CellsToPixels(&rows01, &pixels);
    Rect area;
    t->FrameToWindR(&pixels, &area);
    area.bottom -= 1;
    t->DrawAll(&area);
    EXPECT_EQ(t->TakeInversions(), OnceEach({}, CellsOfRect(0, 0, 2, 1)));
    t->Deactivate();
    t->TakeInversions();
    Rect all = {0, 0, 200, 300};
    t->DrawAll(&all);
    EXPECT_TRUE(t->TakeInversions().empty());
}

// A double click sends the table's command up the chain, when it has one.
TEST(GUITable, ADoubleClickSendsTheTableCommand) {
    TableWindow w;
    Point at = w.CellPoint(2, 3);
    LongPt frame;
    w.table->WindToFrame(at, &frame);
    Point drawing;
    w.table->FrameToQD(&frame, &drawing);
    const SInt16 savedClicks = gClicks;
    gClicks = 2;
    w.table->DoClick(drawing, 0, 0);
    EXPECT_TRUE(w.log->commands.empty());
    w.table->SetDblClickCmd(4711);
    w.table->DoClick(drawing, 0, 0);
    EXPECT_EQ(w.log->commands, std::vector<SInt32>{4711});
    gClicks = savedClicks;
    // The same cell is the same part for counting clicks; another is not.
    Point other = w.CellPoint(2, 4), near = {SInt16(at.v + 1), SInt16(at.h + 1)};
    EXPECT_TRUE(w.table->HitSamePart(at, near));
    EXPECT_FALSE(w.table->HitSamePart(at, other));
}

// Rows and columns inserted or deleted leave the selection on its rows and
// columns: deleted ones take their cells out of it, and the selected cells
// after them move with their rows.
TEST(GUITable, AddingAndDeletingRowsKeepsTheSelectionOnItsRows) {
    TableWindow w;
    w.SetSelection({{1, 0, 2, 1}, {3, 2, 4, 3}, {7, 1, 8, 2}});
    w.table->AddRow(2, 1);  // two rows after row 1
    EXPECT_EQ(SelectedCells(w.table), (CellSet{{1, 0}, {5, 2}, {9, 1}}));
    w.table->AddCol(1, -1);  // a column before column 0
    EXPECT_EQ(SelectedCells(w.table), (CellSet{{1, 1}, {5, 3}, {9, 2}}));
    w.table->DeleteCol(1, 0);
    w.table->DeleteRow(2, 2);
    w.table->AddRow(1, -1);
    w.table->DeleteRow(1, 0);
    w.SetSelection({{1, 0, 2, 1}, {4, 2, 5, 3}, {8, 1, 10, 2}});
    w.table->DeleteRow(2, 3);  // rows 3 and 4 go
    EXPECT_EQ(SelectedCells(w.table), (CellSet{{1, 0}, {6, 1}, {7, 1}}));
    w.table->DeleteCol(1, 0);
    EXPECT_EQ(SelectedCells(w.table), (CellSet{{6, 0}, {7, 0}}));
    LongPt first = {0, 0};
    ASSERT_TRUE(w.table->GetSelect(TRUE, &first));
    EXPECT_EQ(first.v, 6);
    EXPECT_EQ(first.h, 0);
}

// Reading order: NextCell across and down, and the first selected cell
// from a cell.
TEST(GUITable, NextCellAndGetSelectWalkInReadingOrder) {
    TableWindow w(3, 2);
    CTable* t = w.table;
    LongPt c = {0, 1};
    EXPECT_FALSE(t->NextCell(TRUE, FALSE, &c));  // the row's end
    EXPECT_TRUE(t->NextCell(TRUE, TRUE, &c));
    EXPECT_EQ(c.v, 1);
    EXPECT_EQ(c.h, 0);
    EXPECT_TRUE(t->NextCell(FALSE, TRUE, &c));
    EXPECT_EQ(c.v, 2);
    EXPECT_FALSE(t->NextCell(FALSE, TRUE, &c));
    c = {2, 1};
    EXPECT_FALSE(t->NextCell(TRUE, TRUE, &c));  // the last cell
    EXPECT_FALSE(t->NextCell(FALSE, FALSE, &c));
    c = {5, 0};
    EXPECT_FALSE(t->NextCell(TRUE, TRUE, &c));

    EXPECT_FALSE(t->IsAnythingSelected());
    w.SetSelection({{0, 0, 1, 1}, {2, 1, 3, 2}});
    EXPECT_TRUE(t->IsAnythingSelected());
    c = {0, 1};
    ASSERT_TRUE(t->GetSelect(TRUE, &c));
    EXPECT_EQ(c.v, 2);
    EXPECT_EQ(c.h, 1);
    c = {0, 1};
    EXPECT_FALSE(t->GetSelect(FALSE, &c));
    c = {7, 0};
    EXPECT_FALSE(t->GetSelect(TRUE, &c));
}

}  // namespace

namespace {

// A printer whose page is 300 x 200 points and that prints nothing.
class TablePrinter : public CPrinter {
public:
    void GetPageSize(SInt16* width, SInt16* height, Boolean) override {
        *width = 300;
        *height = 200;
    }

protected:
    ~TablePrinter() override = default;
};

// The strips' sizes across (columns) and down (rows).
std::pair<std::vector<SInt32>, std::vector<SInt32>> Strips(CPrinter* printer) {
    SInt16 columns, rows;
    printer->GetStripCount(&columns, &rows);
    std::vector<SInt32> widths, heights;
    printer->SetPrintDirection(CPrinter::kPrintAcross);
    for (SInt16 c = 1; c <= columns; ++c) {
        LongRect area;
        printer->GetPageArea(c, &area);
        widths.push_back(area.right - area.left);
    }
    printer->SetPrintDirection(CPrinter::kPrintDown);
    for (SInt16 r = 1; r <= rows; ++r) {
        LongRect area;
        printer->GetPageArea(r, &area);
        heights.push_back(area.bottom - area.top);
    }
    return {widths, heights};
}

// Pages break between columns and rows; a column wider or a row taller
// than the page is broken inside it, and the pagination ends.
TEST(GUITable, PaginationBreaksBetweenCellsAndInsideOnesLargerThanAPage) {
    TableWindow w(30, 4);
    CTable* t = w.table;
    for (SInt32 row = 0; row < 30; ++row) t->SetRowHeight(row, 20);
    t->SetColWidth(0, 100);
    t->SetColWidth(1, 400);  // wider than the page
    t->SetColWidth(2, 50);
    t->SetColWidth(3, 50);
    auto* printer = New<TablePrinter>(&TablePrinter::IPrinterGrid);
    t->Paginate(printer, 300, 200);
    // Across: up to column 1's start, inside column 1, then the rest.
    // Down: ten rows a page.
    auto strips = Strips(printer);
    EXPECT_EQ(strips.first, (std::vector<SInt32>{100, 300, 200}));
    EXPECT_EQ(strips.second, (std::vector<SInt32>{200, 200, 200}));

    // A row taller than the page.
    t->SetRowHeight(3, 700);
    t->Paginate(printer, 300, 200);
    strips = Strips(printer);
    EXPECT_EQ(strips.second, (std::vector<SInt32>{60, 200, 200, 200, 200, 200, 200, 20}));
    SInt32 total = 0;
    for (SInt32 h : strips.second) total += h;
    EXPECT_EQ(total, 29 * 20 + 700);

    // Nothing for a table without cells.
    t->DeleteCol(4, 0);
    t->Paginate(printer, 300, 200);
    EXPECT_FALSE(printer->HavePagination());
    printer->Dispose();
}

// The template gives the table its rows and columns, sizes, flags and
// command, but not a scale; a border pattern that is not there is -192.
TEST(GUITable, ATemplateMakesTheTable) {
    using tqtest::TemplateField;
    std::vector<TemplateField> fields = {
        {0, 2, 1},   {2, 2, 1},    {4, 2, 1},   {6, 2, 200},  {8, 2, 100}, {18, 2, 1}, {20, 2, 2},
        {26, 2, 100}, {28, 2, 200}, {30, 2, 3},  {32, 2, 2},   {38, 2, 4},  {40, 2, 18}, {42, 2, 3},
        {44, 2, 60},  {46, 4, 1},   {50, 4, 777}, {54, 2, 1},  {56, 2, 1},  {58, 2, 8},  {62, 2, 2},
        {64, 2, 8}};
    std::vector<unsigned char> bytes = tqtest::MakeTemplate(CTable::kTableTemplateLength, fields);
    guitest::CommandLogHolder holder;
    guitest::PaneWindow w(300, 200);
    RViewTemplate tmpl(bytes.data(), SInt32(bytes.size()));
    auto* t = New<CTable>([&](CTable* p) { p->IViewTemp(w.top, holder.log, tmpl); });
    EXPECT_EQ(t->GetRowCount(), 4);
    EXPECT_EQ(t->GetColCount(), 3);
    EXPECT_EQ(t->GetRowHeight(3), 18);
    EXPECT_EQ(t->GetColWidth(2), 60);
    EXPECT_EQ(t->GetSelectionFlags(), 1);
    EXPECT_EQ(t->GetDblClickCmd(), 777);
    SInt16 hScale, vScale;
    t->GetScales(&hScale, &vScale);  // one unit a pixel, whatever the template says
    EXPECT_EQ(hScale, 1);
    EXPECT_EQ(vScale, 1);
    LongRect bounds;
    t->GetBounds(&bounds);
    EXPECT_EQ(bounds.bottom, 72);
    EXPECT_EQ(bounds.right, 180);

    bytes[67] = 0x99;  // the column pattern: resource 153, not there
    RViewTemplate missing(bytes.data(), SInt32(bytes.size()));
    EXPECT_XTHROW(New<CTable>([&](CTable* p) { p->IViewTemp(w.top, holder.log, missing); }), kErrResNotFound);
    RViewTemplate shortOne(bytes.data(), SInt32(bytes.size()) - 2);
    EXPECT_XTHROW(New<CTable>([&](CTable* p) { p->IViewTemp(w.top, holder.log, shortOne); }), kErrParam);
}

// Scrolling to the selection brings its first cell in from below or the
// right, and its last cell from above or the left.
TEST(GUITable, ScrollingToTheSelectionShowsIt) {
    TableWindow w(40, 12);  // 480 wide, 40 rows: more than 300 x 200
    CTable* t = w.table;
    const SInt32 rowHeight = t->GetDefaultRowHeight();
    LongPt far = {30, 10};
    t->SelectCell(&far, FALSE, FALSE);
    t->ScrollToSelection();
    LongPt position;
    t->GetPosition(&position);
    EXPECT_EQ(position.v, 31 * rowHeight - 200);
    EXPECT_EQ(position.h, 11 * 40 - 300);
    LongRect range = {5, 1, 9, 3};
    t->SelectRect(&range, FALSE, FALSE);
    t->ScrollToSelection();  // the last cell's top lies above: to it
    t->GetPosition(&position);
    EXPECT_EQ(position.v, 8 * rowHeight);
    EXPECT_EQ(position.h, 2 * 40);
    t->DeselectAll(FALSE);
    t->ScrollToSelection();  // nothing to show: stays
    LongPt after;
    t->GetPosition(&after);
    EXPECT_TRUE(EqualLongPt(&after, &position));
}

// With the active border on, the table's scroll pane is framed while the
// table takes the keyboard.
TEST(GUITable, TheActiveBorderFramesTheScrollPaneWhileTheTableIsTheGopher) {
    guitest::CommandLogHolder holder;
    guitest::PaneWindow w(300, 200);
    auto* scroll = New<CScrollPane>([&](CScrollPane* p) {
        p->IScrollPane(w.top, holder.log, 300, 200, 0, 0, sizingFollowLeft, sizingFollowTop);
    });
    auto* t = New<CTable>([&](CTable* p) { p->ITable(scroll, scroll, 300, 200, 0, 0, sizingElastic, sizingElastic); });
    scroll->InstallPanorama(t);
    t->AddCol(2, -1);
    t->AddRow(2, -1);
    t->SetDrawActiveBorder(TRUE);
    ASSERT_TRUE(t->BecomeGopher(TRUE));
    ASSERT_NE(scroll->GetBorder(), nullptr);
    EXPECT_EQ(scroll->GetBorder()->GetBorderFlags(), 15);
    ASSERT_TRUE(t->BecomeGopher(FALSE));
    EXPECT_EQ(scroll->GetBorder(), nullptr);
    // The table's scroll steps are its default cell sizes.
    SInt16 h, v;
    scroll->GetSteps(&h, &v);
    EXPECT_EQ(h, t->GetDefaultColWidth());
    EXPECT_EQ(v, t->GetDefaultRowHeight());
}

}  // namespace

namespace {

// The inspector adds a table's selection after its view line: rectangles
// in reading order, one cell alone as "row,column", none as "-".
TEST(GUITable, TheInspectorListsTheSelectedCells) {
    TableWindow w(10, 7);
    w.table->SetID(12);
    auto lineOf = [&] {
        std::string text;
        UInspectorViews::AppendTree(2, w.top, &text);
        return text.substr(text.find('\n') + 1);
    };
    EXPECT_EQ(lineOf(), "selection 2 12 -\n");
    w.SetSelection({{3, 1, 8, 7}});
    EXPECT_EQ(lineOf(), "selection 2 12 3,1-7,6\n");
    w.SetSelection({{3, 1, 8, 7}, {9, 0, 10, 1}, {5, 0, 6, 1}});
    EXPECT_EQ(lineOf(), "selection 2 12 3,1-4,6 5,0-5,6 6,1-7,6 9,0\n");
}

}  // namespace

// ---------------------------------------------------------------------------
// Through the window system: clicks from Qt, and what the table shows.

namespace {

// Counts the cells it draws.
class DrawCountingTable : public CTable {
public:
    void DrawCell(const LongPt* cell, const Rect* rect) override {
        ++cellsDrawn;
        CTable::DrawCell(cell, rect);
    }
    int cellsDrawn = 0;

protected:
    ~DrawCountingTable() override = default;
};

class GUITableWindow : public guitest::AppWindowTest {
protected:
    void SetUp() override {
        MakeWindow(FourCC("TQtb"));
        table = New<DrawCountingTable>([&](DrawCountingTable* t) {
            t->ITable(window, doc, 300, 200, 10, 10, sizingFollowLeft, sizingFollowTop);
        });
        table->SetDefaults(40, 0);
        table->AddCol(5, -1);
        table->AddRow(8, -1);
        ShowWindow();
        Drain();
    }
    Point CellPoint(SInt32 row, SInt32 col) {
        LongPt cell = {row, col};
        LongRect r;
        table->GetCellRect(&cell, &r);
        LongPt inside = {r.bottom - 3, r.right - 3};
        Point p;
        table->FrameToWind(&inside, &p);
        return p;
    }
    void ClickCell(SInt32 row, SInt32 col, UInt32 modifiers = 0) {
        Point p = CellPoint(row, col);
        qttest::Click(Canvas(), qttest::kLeft, modifiers, p.h, p.v);
    }
    // What the screen shows of a cell: inverted (dark) or not.
    bool ShownInverted(SInt32 row, SInt32 col) {
        Point p = CellPoint(row, col);
        RGBColor c = qttest::ShownPixel(Canvas(), p.h, p.v);
        return c.red < 0x8000 && c.green < 0x8000 && c.blue < 0x8000;
    }

    DrawCountingTable* table = nullptr;
};

// A click, a Shift-click below and right of it, then Ctrl+clicks that add
// and take away single cells: the selection, and the screen, follow.
TEST_F(GUITableWindow, ShiftAndCtrlClicksMakeTheSelection) {
    ClickCell(1, 1);
    Pump([&] { return SelectedCells(table) == CellSet{{1, 1}}; });
    EXPECT_EQ(SelectedCells(table), (CellSet{{1, 1}}));
    ClickCell(3, 2, qttest::kShift);
    Pump([&] { return SelectedCells(table).size() == 6; });
    EXPECT_EQ(SelectedCells(table), CellsOfRect(1, 1, 4, 3));
    ClickCell(6, 4, qttest::kCtrl);
    Pump([&] { return SelectedCells(table).size() == 7; });
    ClickCell(2, 2, qttest::kCtrl);
    Pump([&] { return SelectedCells(table).size() == 6; });
    CellSet expected = CellsOfRect(1, 1, 4, 3);
    expected.erase({2, 2});
    expected.insert({6, 4});
    EXPECT_EQ(SelectedCells(table), expected);
    window->Update();
    for (SInt32 row = 0; row < 8; ++row)
        for (SInt32 col = 0; col < 5; ++col)
            EXPECT_EQ(ShownInverted(row, col), expected.count({row, col}) > 0) << row << "," << col;
}

// A scroll by one row moves the pixels and draws only the cells of the
// rows it uncovers, not every cell that shows.
TEST_F(GUITableWindow, AOneRowScrollDrawsOnlyTheUncoveredRow) {
    table->AddRow(40, -1);  // more rows than the 200-pixel pane shows
    window->Update();
    table->cellsDrawn = 0;
    window->Update();
    EXPECT_EQ(table->cellsDrawn, 0);  // nothing waits to be drawn
    table->Scroll(0, table->GetDefaultRowHeight(), TRUE);
    EXPECT_GT(table->cellsDrawn, 0);
    EXPECT_LE(table->cellsDrawn, 2 * 5);  // the new row, and the one it cuts
}

// A double click on a cell sends the table's command to its supervisor.
TEST_F(GUITableWindow, ADoubleClickSendsTheCommand) {
    table->SetDblClickCmd(5150);
    Point p = CellPoint(4, 3);
    qttest::DoubleClick(Canvas(), p.h, p.v);
    Pump([&] { return !doc->commands.empty(); });
    EXPECT_EQ(doc->commands, std::vector<SInt32>{5150});
    EXPECT_EQ(SelectedCells(table), (CellSet{{4, 3}}));
}

// Column and row borders and a selection that is not a rectangle, as the
// golden picture holds them; the highlight is checked by sampled pixels
// too, so that a golden written from a faulty drawing shows.
TEST(GUITable, BordersAndANonRectangularSelectionMatchTheGoldenPicture) {
    TableWindow w(6, 5);
    CountingTable* t = w.table;
    t->drawPixels = TRUE;
    const Pattern black = kBlackPattern, gray = kGrayPattern;
    t->SetColBorders(1, patCopy, &black);
    t->SetRowBorders(1, patCopy, &gray);
    w.SetSelection({{1, 1, 3, 3}, {2, 3, 4, 4}, {5, 0, 6, 5}});
    XGraphics* port = w.canvas.GetPort();
    port->SetOrigin(0, 0);
    Rect all = {0, 0, w.canvas.GetHeight(), w.canvas.GetWidth()};
    port->ClipRect(&all);
    port->RGBBackColor(&UColor::kWhite);
    port->EraseRect(&all);
    CView::ForceNextPrepare();
    w.top->DrawAll(&all);
    CView::ForceNextPrepare();
    tqtest::TempDir dir;
    ASSERT_TRUE(XQtGraphics::PortOf(port)->WritePNG(dir.File("table.png")));
    const std::unique_ptr<XQtPort> drawn(XQtPort::NewFromFile(dir.File("table.png").c_str()));
    ASSERT_TRUE(drawn);
    auto pixel = [&](SInt32 row, SInt32 col, SInt32 dv, SInt32 dh) {
        LongPt cell = {row, col};
        LongRect r;
        t->GetCellRect(&cell, &r);
        RGBColor c;
        drawn->GetCPixel(SInt16(r.left + dh), SInt16(r.top + dv), &c);
        return c.red == 0 ? 'x' : c.red == 0xFFFF ? '.' : '?';
    };
    const CellSet selected = SelectedCells(t);
    for (SInt32 row = 0; row < 6; ++row)
        for (SInt32 col = 0; col < 5; ++col) {
            const bool on = selected.count({row, col}) > 0;
            // Inside, away from the text: the highlight or the paper.
            EXPECT_EQ(pixel(row, col, 10, 36), on ? 'x' : '.') << row << "," << col;
            // The column line at the cell's left edge (none before column 0).
            if (col > 0) {
                EXPECT_EQ(pixel(row, col, 10, 0), on ? '.' : 'x') << row << "," << col;
            }
        }
    TQ_EXPECT_MATCHES_GOLDEN(dir.File("table.png"), *drawn, "table_borders_selection.png");
}

}  // namespace
