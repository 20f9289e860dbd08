// List tables: the gutter, copying as text, following the provider,
// moving rows and dragging a column's edge, over a list in a pane window.
#include "CListTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "CApplication.h"
#include "CArray.h"
#include "CDesktop.h"
#include "CDocument.h"
#include "CSwitchboard.h"
#include "CWindow.h"
#include "CTableData.h"
#include "CTableLabel.h"
#include "CTableSelection.h"
#include "CScrollPane.h"
#include "TestSupport.h"
#include "UString.h"
#include "XMemory.h"
#include "support/AppWindow.h"
#include "support/CommandLog.h"
#include "support/PaneWindow.h"
#include "support/QtTestInput.h"
#include "XCanvasWindow.h"
#include "XEventSource.h"
#include "support/Tables.h"

namespace {

using guitest::CellSet;
using guitest::SelectedCells;

std::string ListText(Handle h) {
    std::string text(*h, size_t(XGetHandleSize(h)));
    XDisposeHandle(h);
    return text;
}

// The layout's columns: title, width and the command a click on the title
// sends.
void AddColumns(CListTable::Layout* layout, std::initializer_list<std::tuple<const char*, int, SInt32>> columns) {
    for (auto [title, width, command] : columns) {
        CListTable::ColumnTemplate column;
        UString::CopyPString(tqtest::MakeP(title).data(), column.title);
        column.width = SInt16(width);
        column.command = command;
        layout->columns.push_back(column);
    }
}

// Made before the window and gone after it.
struct ListDataHolder {
    CTableData* data = New<CTableData>(&CTableData::ITableData, SInt32(3));
    ~ListDataHolder() { CObject::ForgetCObject(&data); }
};

// A list of three columns ("Name", "Address", "Polls") over table data of
// rows {name, address, polls}, in a 400 x 300 window.
struct ListWindow : guitest::CommandLogHolder, ListDataHolder, guitest::PaneWindow {
    explicit ListWindow(const std::vector<std::vector<std::string>>& rows = {}) : PaneWindow(400, 300) {
        for (const auto& row : rows) {
            data->AddRow();
            for (size_t col = 0; col < row.size(); ++col)
                if (!row[col].empty()) data->SetElemString(data->GetNumRows(), SInt32(col + 1), tqtest::MakeP(row[col]).data());
        }
        CListTable::Layout layout;
        layout.width = 360;
        layout.height = 200;
        layout.hEncl = 10;
        layout.vEncl = 10;
        AddColumns(&layout, {{"Name", 80, 0}, {"Address", 100, 0}, {"Polls", 60, 0}});
        list = New<CListTable>(&CListTable::IListTable, static_cast<CView*>(top), static_cast<CBureaucrat*>(log),
                               layout);
        list->SetTableData(data);
    }
    LongRect Row(SInt32 row, SInt32 left, SInt32 right) const { return LongRect{row, left, row + 1, right}; }
    // A window point inside a title, near its left edge.
    Point InTitle(CTableLabel* label) {
        LongRect frame;
        Rect window;
        label->GetFrame(&frame);
        label->FrameToWindR(&frame, &window);
        return Point{SInt16(window.top + 3), SInt16(window.left + 3)};
    }

    CListTable* list;
};

}  // namespace

TEST(ListTable, AGutterClickSelectsColumnOneTooAndCopiesLeaveTheGutterOut) {
    ListWindow w({{"a", "b", "1"}, {"c", "d", "2"}, {"e", "f", "3"}});
    LongPt gutter = {1, 0};
    w.list->SelectCell(&gutter, FALSE, FALSE);
    EXPECT_EQ(SelectedCells(w.list), (CellSet{{1, 0}, {1, 1}}));
    EXPECT_EQ(ListText(w.list->CopySelection()), "c");
    // A range starting at column 1 takes the gutter along, and leaves with it.
    LongRect rows = {0, 1, 2, 3};
    w.list->SelectRect(&rows, FALSE, FALSE);
    EXPECT_EQ(SelectedCells(w.list), guitest::CellsOfRect(0, 0, 2, 3));
    EXPECT_EQ(ListText(w.list->CopySelection()), "a\tb\rc\td");
    // The inspector lists the cells without the gutter.
    auto* inspected = New<CTableSelection>(&CTableSelection::ITableSelection);
    w.list->GetInspectedCells(inspected);
    LongRect bounds;
    inspected->GetBounds(&bounds);
    EXPECT_TRUE(inspected->IsRectangular());
    EXPECT_EQ(bounds.left, 1);
    EXPECT_EQ(bounds.right, 3);
    CObject::ForgetCObject(&inspected);
    LongPt one = {0, 1};
    w.list->DeselectCell(&one, FALSE);
    EXPECT_EQ(SelectedCells(w.list), (CellSet{{0, 2}, {1, 0}, {1, 1}, {1, 2}}));
    EXPECT_EQ(ListText(w.list->CopySelection()), "b\rc\td");
    w.list->DeselectAll(FALSE);
    EXPECT_EQ(ListText(w.list->CopySelection()), "");
}

TEST(ListTable, CopyingEverythingGivesTheTitlesThenEachRow) {
    {
        ListWindow empty;
        EXPECT_EQ(ListText(empty.list->CopyColumnHeaders()), "Name\tAddress\tPolls");
        EXPECT_EQ(ListText(empty.list->CopyEverything()), "Name\tAddress\tPolls");
    }
    ListWindow w({{"gw", "10.0.0.1", "7"}, {"", "10.0.0.2", "0"}});
    EXPECT_EQ(ListText(w.list->CopyEverything()), "Name\tAddress\tPolls\rgw\t10.0.0.1\t7\r-\t10.0.0.2\t0");
}

TEST(ListTable, CopyPutsTheSelectionOnTheClipboardOnlyForCopy) {
    ListWindow w({{"a", "b", "1"}});
    EXPECT_ASSERTION(w.list->DoEditCommand(CListTable::cmdCopy + 1), "editCommand == cmdCopy");
    // Other commands go up the chain.
    w.list->DoCommand(4242);
    EXPECT_EQ(w.log->commands, std::vector<SInt32>{4242});
}

TEST(ListTable, RowsFollowTheTableDataAndAnArray) {
    ListWindow w({{"a", "", ""}, {"b", "", ""}});
    EXPECT_EQ(w.list->GetRowCount(), 2);
    LongRect second = w.Row(1, 1, 2);
    w.list->SelectRect(&second, FALSE, FALSE);
    w.data->InsertRowAt(1);
    EXPECT_EQ(w.list->GetRowCount(), 3);
    EXPECT_EQ(SelectedCells(w.list), (CellSet{{2, 0}, {2, 1}}));  // row b moved down with its selection
    w.data->DeleteRow(3);
    EXPECT_EQ(w.list->GetRowCount(), 2);
    EXPECT_TRUE(SelectedCells(w.list).empty());
    EXPECT_ASSERTION(w.list->SetTableData(w.data), "itsData == NULL");

    auto* array = New<CArray>(&CArray::IArray, SInt32(sizeof(SInt32)));
    for (SInt32 i = 1; i <= 4; ++i) array->InsertAtEnd(&i);
    {
    guitest::CommandLogHolder holder;
    guitest::PaneWindow pane(300, 200);
    CListTable::Layout layout;
    layout.width = 280;
    layout.height = 150;
    auto* list = New<CListTable>(&CListTable::IListTable, static_cast<CView*>(pane.top),
                                 static_cast<CBureaucrat*>(holder.log), layout);
    list->SetArray(array);
    EXPECT_EQ(list->GetRowCount(), 4);
    EXPECT_ASSERTION(list->SetArray(array), "GetProviderCount() == 0");
    LongRect row3 = {3, 0, 4, 1};  // the gutter is the only column here
    list->SelectRect(&row3, FALSE, FALSE);
    array->MoveItemToIndex(4, 1);  // the selected row goes to the top
    EXPECT_EQ(SelectedCells(list), (CellSet{{0, 0}}));
    array->DeleteItem(1);
    SInt32 five = 5;
    array->InsertAtEnd(&five);
    array->InsertAtEnd(&five);
    EXPECT_EQ(list->GetRowCount(), 5);
    }
    CObject::ForgetCObject(&array);
}

TEST(ListTable, MovingRowFiveToTwoShiftsRowsTwoToFourWithTheirSelection) {
    ListWindow w({{"r0"}, {"r1"}, {"r2"}, {"r3"}, {"r4"}, {"r5"}, {"r6"}});
    for (SInt32 row = 0; row < 7; ++row) w.list->SetRowHeight(row, SInt16(16 + row));
    w.list->DeselectAll(FALSE);
    for (LongRect r : {w.Row(5, 0, 2), w.Row(3, 2, 3), w.Row(6, 1, 2)}) w.list->SelectRect(&r, TRUE, FALSE);
    w.list->MoveRow(5, 2);
    std::vector<SInt16> heights;
    for (SInt32 row = 0; row < 7; ++row) heights.push_back(w.list->GetRowHeight(row));
    EXPECT_EQ(heights, (std::vector<SInt16>{16, 17, 21, 18, 19, 20, 22}));
    EXPECT_EQ(SelectedCells(w.list), (CellSet{{2, 0}, {2, 1}, {4, 2}, {6, 0}, {6, 1}}));
    // And back down again: the rows between move up.
    w.list->MoveRow(2, 5);
    heights.clear();
    for (SInt32 row = 0; row < 7; ++row) heights.push_back(w.list->GetRowHeight(row));
    EXPECT_EQ(heights, (std::vector<SInt16>{16, 17, 18, 19, 20, 21, 22}));
    EXPECT_EQ(SelectedCells(w.list), (CellSet{{5, 0}, {5, 1}, {3, 2}, {6, 0}, {6, 1}}));
    EXPECT_ASSERTION(w.list->MoveRow(3, 3), "origIndex != newIndex");
}

// A row moved as its list re-sorts (the data already in the new order, as
// the list tells the table after the fact): what the window shows once
// the area left to draw is drawn is what a drawing of the whole table
// shows. Rows of different heights, moved up and down, from and to the
// ends.
TEST(ListTable, AMovedRowLeavesTheWindowAsAWholeDrawingShowsIt) {
    struct Case {
        SInt32 from, to;
    } cases[] = {{4, 1}, {1, 4}, {5, 0}, {0, 5}, {3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        std::vector<std::string> names = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot"};
        ListWindow w({{names[0]}, {names[1]}, {names[2]}, {names[3]}, {names[4]}, {names[5]}});
        for (SInt32 row = 0; row < 6; ++row) w.list->SetRowHeight(row, SInt16(row == c.from ? 24 : 16 + row));
        XGraphics* port = w.canvas.GetPort();
        Rect all = {0, 0, 300, 400};
        auto picture = [&] {
            std::vector<UInt32> pixels;
            port->SetOrigin(0, 0);
            CView::ForceNextPrepare();
            for (SInt16 v = all.top; v < all.bottom; ++v)
                for (SInt16 h = all.left; h < all.right; ++h) {
                    RGBColor rgb;
                    XQtGraphics::PortOf(port)->GetCPixel(h, v, &rgb);
                    pixels.push_back(UInt32(rgb.red >> 8) << 16 | UInt32(rgb.green >> 8) << 8 | (rgb.blue >> 8));
                }
            return pixels;
        };
        // Drawn whole, nothing left to draw.
        auto drawWhole = [&] {
            w.Whiten();
            w.top->DrawAll(&all);
            w.canvas.ValidRect(&all);
        };
        drawWhole();
        // The list's new order, then the move as the list reports it.
        const std::string moved = names[size_t(c.from)];
        names.erase(names.begin() + c.from);
        names.insert(names.begin() + c.to, moved);
        for (SInt32 row = 0; row < 6; ++row)
            w.data->SetElemString(row + 1, 1, tqtest::MakeP(names[size_t(row)]).data());
        w.list->MoveRow(c.from, c.to);
        for (Rect pending : w.canvas.GetUpdateRects()) {
            port->SetOrigin(0, 0);
            port->ClipRect(&pending);
            CView::ForceNextPrepare();
            w.top->DrawAll(&pending);
        }
        const std::vector<UInt32> shown = picture();
        drawWhole();
        EXPECT_TRUE(shown == picture()) << "a row shows what another row held";
    }
}

// Dragging the title of column 3 to the far left narrows column 2 to its
// title's width and the spacing, and the titles after it follow.
TEST(ListTable, NarrowingAColumnByItsTitleStopsAtTheTitleWidthPlusThree) {
    ListWindow w({{"a", "b", "c"}});
    CTableLabel* address = w.list->GetColumnLabel(2);
    CTableLabel* polls = w.list->GetColumnLabel(3);
    ASSERT_TRUE(address && polls);
    EXPECT_EQ(w.list->GetColWidth(2), 100);
    const SInt32 pollsLeftBefore = polls->GetHEncl();

    guitest::HeldMouse mouse;
    const Point start = w.InTitle(polls);
    mouse.mouse = w.Global(start.h, start.v);
    mouse.onStep = [&](int step) {
        if (step == 1) mouse.mouse = w.Global(SInt16(start.h - 40), start.v);
        if (step == 2) mouse.mouse = w.Global(2, start.v);
        if (step == 3) mouse.Release();
    };
    w.list->DragColStart(3, start);
    EXPECT_EQ(w.list->GetColWidth(2), address->GetWidth() + 3);
    EXPECT_EQ(polls->GetHEncl() - pollsLeftBefore, w.list->GetColWidth(2) - 100);
    EXPECT_EQ(polls->GetHEncl() - address->GetHEncl(), address->GetWidth() + 3);

    // Column 1 has no column before it but the gutter: nothing moves.
    const SInt16 nameWidth = w.list->GetColWidth(1);
    w.list->DragColStart(1, start);
    EXPECT_EQ(w.list->GetColWidth(1), nameWidth);
    EXPECT_ASSERTION(w.list->SetColStart(1, 40), "colNum > 1");
}

// A title with a command sends it; with Option or Ctrl+Shift, or without a
// command, a click on it drags the column's edge instead.
TEST(ListTable, ATitleSendsItsCommandUnlessTheClickAsksForADrag) {
    struct Case {
        const char* name;
        SInt32 command;
        SInt16 modifiers;
        bool drags;
    } cases[] = {
        {"plain click", 501, 0, false},
        {"Option", 501, optionKey, true},
        {"Ctrl+Shift", 501, SInt16(cmdKey | shiftKey), true},
        {"Ctrl alone", 501, cmdKey, false},
        {"no command", 0, 0, true},
    };
    for (const Case& c : cases) {
        ListWindow w;
        CTableLabel* polls = w.list->GetColumnLabel(3);
        polls->SetCommand(c.command);
        EXPECT_EQ(bool(polls->ClickDrags(c.modifiers)), c.drags) << c.name;
    }
}

// ScrollToRow brings a row into view vertically and no further; a window
// sized to GetTotalSize shows the whole list with its titles.
TEST(ListTable, ScrollingToARowAndTheWholeListsSize) {
    std::vector<std::vector<std::string>> rows(40, std::vector<std::string>{"r"});
    ListWindow w(rows);
    const SInt16 rowHeight = w.list->GetRowHeight(0);
    SInt16 spanH, spanV;
    w.list->GetFrameSpan(&spanH, &spanV);
    LongPt position;
    w.list->ScrollToRow(30);
    w.list->GetPosition(&position);
    EXPECT_EQ(position.v, w.list->GetRowStart(30) + rowHeight - spanV);  // row 30 at the bottom
    EXPECT_EQ(position.h, 0);
    w.list->ScrollToRow(31);
    w.list->GetPosition(&position);
    EXPECT_EQ(position.v, w.list->GetRowStart(31) + rowHeight - spanV);
    w.list->ScrollToRow(2);
    w.list->GetPosition(&position);
    EXPECT_EQ(position.v, w.list->GetRowStart(2));  // row 2 at the top
    w.list->ScrollToRow(3);  // in view already: nothing moves
    LongPt after;
    w.list->GetPosition(&after);
    EXPECT_EQ(after.v, position.v);

    SInt16 width, height;
    w.list->GetTotalSize(&width, &height);
    EXPECT_EQ(width, 10 + 80 + 100 + 60 + 15);
    EXPECT_EQ(height, 40 * rowHeight + CListTable::kTitleHeight + 15);
}

// Over a title that drags (no command) the cursor is the drag arrow,
// 'CURS' 132 (a picture of the program's, hot spot 1,1); over one that
// sends its command it is the view's own arrow.
TEST(ListTable, ATitleThatDragsShowsTheDragArrow) {
    enum : SInt32 { kQtArrowShape = 0, kQtPictureShape = 24 };
    ListWindow w;
    CTableLabel* polls = w.list->GetColumnLabel(3);
    polls->AdjustCursor(Point{0, 0}, nullptr);
    qttest::ShownCursorState shown = qttest::ShownCursor();
    EXPECT_EQ(shown.shape, kQtPictureShape);
    EXPECT_EQ(shown.hotV, 1);
    EXPECT_EQ(shown.hotH, 1);
    polls->SetCommand(77);
    polls->AdjustCursor(Point{0, 0}, nullptr);
    EXPECT_EQ(qttest::ShownCursor().shape, kQtArrowShape);
}

// The titles keep to the scroll pane's top-left and width however the
// pane or the enclosure of both moves: once, not once for each.
TEST(ListTable, TheTitlesKeepAboveTheScrollPane) {
    ListWindow w;
    auto windowRect = [](CPane* pane) {
        LongRect frame;
        Rect r;
        pane->GetFrame(&frame);
        pane->FrameToWindR(&frame, &r);
        return r;
    };
    auto aligned = [&] {
        const Rect scroll = windowRect(w.list->GetScrollPane()), titles = windowRect(w.list->GetTitles());
        return titles.left == scroll.left && titles.bottom == scroll.top && titles.right == scroll.right;
    };
    EXPECT_TRUE(aligned());
    EXPECT_EQ(windowRect(w.list->GetTitles()).top, 10);
    w.list->GetScrollPane()->Place(30, 50, FALSE);
    EXPECT_TRUE(aligned());
    const Rect wider = {0, 0, 0, 25};
    w.list->GetScrollPane()->ChangeSize(&wider, FALSE);
    EXPECT_TRUE(aligned());
    w.top->Offset(7, 9, FALSE);  // both move with their enclosure
    EXPECT_TRUE(aligned());
    EXPECT_EQ(windowRect(w.list->GetTitles()).top, 50 - CListTable::kTitleHeight + 9);
}

// ---------------------------------------------------------------------------
// Through the window system: title drags and Ctrl+C from Qt.

namespace {

// A list of three titled columns over four rows of data in a window of an
// application, its document the supervisor.
class GUIListTableWindow : public guitest::AppWindowTest {
protected:
    void SetUp() override {
        MakeWindow(FourCC("TQlt"));
        data = New<CTableData>(&CTableData::ITableData, SInt32(3));
        const char* rows[4][3] = {{"gw", "10.0.0.1", "7"}, {"mail", "10.0.0.2", "3"}, {"dns", "10.0.0.3", "0"},
                                  {"web", "10.0.0.4", "12"}};
        for (auto& row : rows) {
            data->AddRow();
            for (SInt32 col = 1; col <= 3; ++col)
                data->SetElemString(data->GetNumRows(), col, tqtest::MakeP(row[col - 1]).data());
        }
        CListTable::Layout layout;
        layout.width = 300;
        layout.height = 150;
        layout.hEncl = 10;
        layout.vEncl = 10;
        AddColumns(&layout, {{"Name", 80, 0}, {"Address", 100, 0}, {"Polls", 60, 601}});
        list = New<CListTable>(&CListTable::IListTable, static_cast<CView*>(window), static_cast<CBureaucrat*>(doc),
                               layout);
        list->SetTableData(data);
        ShowWindow();
        Drain();
    }
    void TearDown() override {
        AppWindowTest::TearDown();  // the list goes with the window
        CObject::ForgetCObject(&data);
    }
    Point CellPoint(SInt32 row, SInt32 col) {
        LongPt cell = {row, col};
        LongRect r;
        list->GetCellRect(&cell, &r);
        LongPt inside = {(r.top + r.bottom) / 2, r.left + 4};
        Point p;
        list->FrameToWind(&inside, &p);
        return p;
    }
    Point TitlePoint(SInt16 col) {
        LongRect frame;
        Rect r;
        CTableLabel* label = list->GetColumnLabel(col);
        label->GetFrame(&frame);
        label->FrameToWindR(&frame, &r);
        return Point{SInt16((r.top + r.bottom) / 2), SInt16(r.left + 2)};
    }

    CTableData* data = nullptr;
    CListTable* list = nullptr;
};

// A plain drag of a title without a command, and a Ctrl+Shift drag of one
// with a command, both narrow the column before it, never below its title
// and the spacing; the command is not sent.
TEST_F(GUIListTableWindow, DraggingATitleMovesTheColumnEdge) {
    CTableLabel* name = list->GetColumnLabel(1);
    CTableLabel* address = list->GetColumnLabel(2);
    Point at = TitlePoint(2);
    qttest::DragTitle(Canvas(), 0, at.h, at.v, SInt16(at.h - 30));
    Pump([&] { return list->GetColWidth(1) != 80; });
    EXPECT_EQ(list->GetColWidth(1), 50);
    at = TitlePoint(3);
    qttest::DragTitle(Canvas(), qttest::kCtrl | qttest::kShift, at.h, at.v, 0);
    Pump([&] { return list->GetColWidth(2) != 100; });
    EXPECT_EQ(list->GetColWidth(2), address->GetWidth() + 3);
    EXPECT_EQ(list->GetColumnLabel(3)->GetHEncl() - address->GetHEncl(), address->GetWidth() + 3);
    EXPECT_EQ(list->GetColWidth(1), 50);
    EXPECT_GT(name->GetWidth(), 0);
}

// A click on row 1 and a Shift-click on row 2, then Ctrl+C: other programs
// read the two rows as tab-separated lines ended by LF.
TEST_F(GUIListTableWindow, CtrlCPutsTabSeparatedLinesOnTheSystemClipboard) {
    Point p = CellPoint(1, 1);
    qttest::Click(Canvas(), qttest::kLeft, 0, p.h, p.v);
    Pump([&] { return list->IsAnythingSelected(); });
    p = CellPoint(2, 3);
    qttest::Click(Canvas(), qttest::kLeft, qttest::kShift, p.h, p.v);
    Pump([&] { return SelectedCells(list).size() == 8; });
    EXPECT_EQ(SelectedCells(list), guitest::CellsOfRect(1, 0, 3, 4));
    qttest::KeyClick(Canvas(), 'C', qttest::kCtrl);
    Pump([&] { return qttest::ClipboardText().find("dns") != std::string::npos; });
    EXPECT_EQ(qttest::ClipboardText(), "mail\t10.0.0.2\t3\ndns\t10.0.0.3\t0");
}

// A list made to fit its window (a template's width and height of -1):
// its strip of titles lies inside the window, right above the scroll pane,
// when it is made and after the window is moved and resized.
class GUIFittedListTable : public guitest::AppWindowTest {
protected:
    void SetUp() override {
        MakeWindow(FourCC("TQlf"));
        CListTable::Layout layout;
        layout.width = -1;
        layout.height = -1;
        layout.hSizing = sizingElastic;
        layout.vSizing = sizingElastic;
        AddColumns(&layout, {{"Name", 80, 0}, {"Address", 100, 0}});
        list = New<CListTable>(&CListTable::IListTable, static_cast<CView*>(window), static_cast<CBureaucrat*>(doc),
                               layout);
    }
    static Rect InWindow(CPane* pane) {
        LongRect frame;
        Rect r;
        pane->GetFrame(&frame);
        pane->FrameToWindR(&frame, &r);
        return r;
    }
    // Where the strip and the scroll pane stand, or what is wrong.
    std::string Fault() {
        Rect content;
        window->GetContentRect(&content);
        const SInt16 width = SInt16(content.right - content.left), height = SInt16(content.bottom - content.top);
        const Rect titles = InWindow(list->GetTitles()), scroll = InWindow(list->GetScrollPane());
        const Rect name = InWindow(list->GetColumnLabel(1));
        std::string fault;
        if (titles.top != 0) fault += " titles at " + std::to_string(titles.top);
        if (titles.bottom != scroll.top || titles.left != scroll.left || titles.right != scroll.right)
            fault += " titles not right above the scroll pane";
        if (name.top < 0 || name.bottom > titles.bottom) fault += " a title outside its strip";
        if (scroll.bottom != height || scroll.right != width) fault += " scroll pane not fitted";
        return fault;
    }

    CListTable* list = nullptr;
};

TEST_F(GUIFittedListTable, TheTitlesStayInsideTheWindow) {
    EXPECT_EQ(Fault(), "") << "made";
    ShowWindow();
    Drain();
    EXPECT_EQ(Fault(), "") << "shown";
    window->Move(60, 80);
    EXPECT_EQ(Fault(), "") << "moved";
    Rect content;
    window->GetContentRect(&content);
    window->ChangeSize(SInt16(content.right - content.left + 50), SInt16(content.bottom - content.top + 40), FALSE);
    EXPECT_EQ(Fault(), "") << "resized";
}

}  // namespace
