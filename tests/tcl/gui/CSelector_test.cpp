// Selectors: which item of a grid a point finds and where an item's cell
// lies, what a click on an item, on the selected one and on none sends,
// and how the selection shows on the window's surface.
#include "CGridSelector.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "XPointRect.h"
#include "support/CommandLog.h"
#include "support/PaneWindow.h"

namespace {

// A grid that keeps every highlight change it is asked for (item, state)
// and counts its double clicks; it still draws them.
class CountingGrid : public CGridSelector {
public:
    void HiliteItem(SInt16 item, SInt16 state) override {
        if (item > 0) hilites.emplace_back(item, state);
        CGridSelector::HiliteItem(item, state);
    }
    void DoDoubleClick() override { ++doubleClicks; }
    std::vector<std::pair<SInt16, SInt16>> hilites;
    int doubleClicks = 0;

protected:
    ~CountingGrid() override = default;
};

// Three rows of four 20 x 16 cells at (30, 10) of the window, command
// base 7; the window is white until the grid draws.
struct GridWindow : guitest::CommandLogHolder, guitest::PaneWindow {
    enum : SInt16 { kLeft = 30, kTop = 10, kCellW = 20, kCellH = 16 };
    GridWindow() : PaneWindow(160, 80) {
        grid = New<CountingGrid>([&](CountingGrid* g) {
            g->IGridSelector(top, log, kLeft, kTop, sizingFollowLeft, sizingFollowTop, 0, 7, 3, 4, kCellW, kCellH);
        });
        Whiten();
    }
    void Redraw() {
        Whiten();
        Rect all = {0, 0, 80, 160};
        top->DrawAll(&all);
    }
    // A click at a point of the grid (its own pixels) at a tick, the last
    // mouse-up one tick before it.
    void ClickGrid(SInt16 h, SInt16 v, UInt32 when) {
        gLastMouseUp.when = when - 1;
        EventRecord e = {mouseDown, 0, when, Point{SInt16(kTop + v), SInt16(kLeft + h)}, 0};
        top->DispatchClick(&e);
    }
    // At a point of the grid.
    int GridShade(SInt16 h, SInt16 v) { return Shade(SInt16(kLeft + h), SInt16(kTop + v)); }
    CountingGrid* grid;
};

}  // namespace

// The pane is the cells less the last grid line each way, its panorama
// a unit a cell; items go row by row, a cell's box leaves its grid line
// out (and keeps it without the grid), and points past the grid find
// nothing.
TEST(GUISelector, AGridNumbersItsCellsRowByRow) {
    GridWindow w;
    CountingGrid* g = w.grid;
    SInt16 width = 0, height = 0, hScale = 0, vScale = 0;
    g->GetLengths(&width, &height);
    g->GetScales(&hScale, &vScale);
    EXPECT_EQ(width, 4 * 20 - 1);
    EXPECT_EQ(height, 3 * 16 - 1);
    EXPECT_EQ(hScale, 20);
    EXPECT_EQ(vScale, 16);
    LongRect bounds;
    g->GetBounds(&bounds);
    const LongRect threeByFour = {1, 1, 4, 5};
    EXPECT_TRUE(EqualLongRect(&bounds, &threeByFour));
    EXPECT_EQ(g->GetItemCount(), 12);

    struct BoxCase {
        SInt16 item;
        Boolean grid;
        Rect box;
    } boxes[] = {
        {1, TRUE, {0, 0, 15, 19}},
        {2, TRUE, {0, 20, 15, 39}},
        {5, TRUE, {16, 0, 31, 19}},  // row 2, item 1: starts at (0, cellHeight)
        {12, TRUE, {32, 60, 47, 79}},
        {5, FALSE, {16, 0, 32, 20}},
    };
    for (const BoxCase& c : boxes) {
        g->SetGridOn(c.grid);
        Rect box;
        g->FindItemBox(c.item, &box);
        EXPECT_TRUE(EqualRect(&box, &c.box)) << c.item << " grid " << int(c.grid) << ": " << box.top << "," << box.left << ","
                                  << box.bottom << "," << box.right;
    }
    g->SetGridOn(TRUE);

    struct FindCase {
        SInt16 h, v, item;
    } finds[] = {
        {1, 1, 1},   {20, 16, 1},  {21, 16, 2},  {1, 17, 5},   {80, 48, 12}, {0, 0, 1},
        {81, 1, 0},  {1, 49, 0},   {-20, 1, 0},  {1, -16, 0},
    };
    for (const FindCase& c : finds) EXPECT_EQ(g->FindItem(Point{c.v, c.h}), c.item) << c.h << "," << c.v;

    g->SetRowsAndColumns(2, 2);
    g->GetBounds(&bounds);
    const LongRect twoByTwo = {1, 1, 3, 3};
    EXPECT_TRUE(EqualLongRect(&bounds, &twoByTwo));
    EXPECT_EQ(g->FindItem(Point{17, 21}), 4);
    EXPECT_EQ(g->FindItem(Point{17, 41}), 0);
    EXPECT_THROW(New<CGridSelector>([&](CGridSelector* s) {
                     s->IGridSelector(w.top, w.log, 0, 0, sizingFollowLeft, sizingFollowTop, 0, 7, 0, 4, 20, 16);
                 }),
                 XPlatform_Exception);
}

// A click on another item selects it (the old one unhilited, the new one
// hilited, each once) and sends -(base x 65536 + item); on the selected
// item it sends nothing, and as a double click it calls DoDoubleClick; a
// double click whose second click finds another item is a new choice; a
// click on no item deselects and sends -(base x 65536).
TEST(GUISelector, ClicksChooseItemsAndSendTheirChoice) {
    GridWindow w;
    CountingGrid* g = w.grid;
    const UInt32 savedTime = CView::cDoubleClickTime;
    CView::cDoubleClickTime = 30;
    typedef std::vector<std::pair<SInt16, SInt16>> Hilites;

    w.ClickGrid(25, 20, 1000);  // row 2, column 2: item 6
    EXPECT_EQ(g->GetSelection(), 6);
    EXPECT_EQ(w.log->commands, std::vector<SInt32>{-(7 * 65536 + 6)});
    EXPECT_EQ(g->hilites, (Hilites{{6, 1}}));

    w.ClickGrid(26, 21, 1100);  // the selected item again, long after
    w.ClickGrid(27, 22, 1105);  // and again: a double click on it
    EXPECT_EQ(g->doubleClicks, 1);
    EXPECT_EQ(w.log->commands.size(), 1u);
    EXPECT_EQ(g->hilites.size(), 1u);

    w.ClickGrid(45, 20, 1200);  // item 7
    w.ClickGrid(25, 20, 1205);  // back to 6 within the double-click time
    EXPECT_EQ(g->doubleClicks, 1);
    EXPECT_EQ(g->GetSelection(), 6);
    EXPECT_EQ(w.log->commands, (std::vector<SInt32>{-(7 * 65536 + 6), -(7 * 65536 + 7), -(7 * 65536 + 6)}));

    g->hilites.clear();
    g->Prepare();
    g->DoClick(Point{60, 5}, 0, 1300);  // below the grid: no item
    EXPECT_EQ(g->GetSelection(), 0);
    EXPECT_EQ(w.log->commands.back(), -(7 * 65536));
    EXPECT_EQ(g->hilites, (Hilites{{6, 0}}));
    g->DoClick(Point{60, 5}, 0, 1400);
    EXPECT_EQ(w.log->commands.size(), 4u) << "no item again sends nothing";

    g->SetCommandBase(-32768);
    EXPECT_EQ(g->ChoiceCommand(0), SInt32(-2147483647 - 1)) << "wraps as a 32-bit command";
    CView::cDoubleClickTime = savedTime;
}

// Drawn, the grid shows its lines at k x cell - 1 and the selection
// inverted inside its cell; changing the selection inverts the old cell
// back and the new one.
TEST(GUISelector, TheSelectionShowsInvertedInItsCell) {
    GridWindow w;
    CountingGrid* g = w.grid;
    g->ChangeSelection(2);
    w.Redraw();
    EXPECT_EQ(w.GridShade(5, 15), 0) << "a horizontal grid line";
    EXPECT_EQ(w.GridShade(19, 5), 0) << "a vertical grid line";
    EXPECT_EQ(w.GridShade(5, 5), guitest::PaneWindow::kWhiteShade) << "item 1";
    EXPECT_EQ(w.GridShade(25, 5), 0) << "item 2, selected";
    EXPECT_EQ(w.GridShade(25, 15), 0) << "the line under item 2 stays black";
    EXPECT_EQ(w.GridShade(5, 47), guitest::PaneWindow::kWhiteShade) << "past the last row: no line";
    g->ChangeSelection(5);
    EXPECT_EQ(w.GridShade(25, 5), guitest::PaneWindow::kWhiteShade);
    EXPECT_EQ(w.GridShade(5, 20), 0) << "item 5";
    EXPECT_EQ(w.GridShade(5, 31), 0) << "item 5's bottom line";
    g->Deactivate();
    w.Redraw();
    EXPECT_EQ(w.GridShade(25, 5), guitest::PaneWindow::kWhiteShade) << "an inactive grid shows no selection";
}
