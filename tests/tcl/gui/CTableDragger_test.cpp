// The selection rules of a click in a table, as a table of cases: the
// selection before, the flags, the modifiers, the press and the cells the
// drag reaches; the selection after, each changed cell inverted once.
#include "CTableDragger.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/Tables.h"

namespace {

using guitest::CellSet;
using guitest::CellsOfRect;
using guitest::OnceEach;
using guitest::SelectedCells;
using guitest::TableWindow;

CellSet Union(CellSet a, const CellSet& b) {
    a.insert(b.begin(), b.end());
    return a;
}

TEST(GUITableDragger, ClicksFollowTheSelectionRules) {
    const UInt16 kShift = shiftKey, kCmd = cmdKey;
    struct Case {
        const char* name;
        std::vector<LongRect> before;
        SInt32 flags;
        UInt16 modifiers;
        std::pair<SInt32, SInt32> press;
        std::vector<std::pair<SInt32, SInt32>> drag;
        CellSet after;
    } cases[] = {
        {"a click replaces", {{1, 1, 2, 2}}, 0, 0, {3, 2}, {}, {{3, 2}}},
        {"a click on nothing selected", {}, 0, 0, {0, 4}, {}, {{0, 4}}},
        {"Shift extends from the anchor", {{1, 1, 2, 2}}, 0, kShift, {3, 2}, {}, CellsOfRect(1, 1, 4, 3)},
        {"Shift left of the selection extends from its bottom-right",
         {{2, 2, 4, 4}}, 0, kShift, {4, 0}, {}, CellsOfRect(3, 0, 5, 4)},
        {"Shift above the selection extends from its bottom-right",
         {{2, 2, 4, 4}}, 0, kShift, {0, 4}, {}, CellsOfRect(0, 3, 4, 5)},
        {"Shift on the top-left cell extends from the bottom-right",
         {{2, 2, 4, 4}}, 0, kShift, {2, 2}, {}, CellsOfRect(2, 2, 4, 4)},
        {"Shift right of and below extends from the top-left",
         {{2, 2, 4, 4}}, 0, kShift, {6, 3}, {}, CellsOfRect(2, 2, 7, 4)},
        {"Shift on an empty selection selects the cell", {}, 0, kShift, {3, 3}, {}, {{3, 3}}},
        {"Command adds a cell", {{1, 1, 2, 2}}, 0, kCmd, {3, 3}, {}, {{1, 1}, {3, 3}}},
        {"Command on a selected cell deselects it", {{1, 1, 2, 2}, {3, 3, 4, 4}}, 0, kCmd, {1, 1}, {}, {{3, 3}}},
        {"Command drag from a selected cell deselects what it reaches",
         {{1, 1, 2, 4}}, 0, kCmd, {1, 1}, {{1, 2}, {1, 3}}, {}},
        {"Command drag from an unselected cell adds what it reaches",
         {{5, 0, 6, 1}}, 0, kCmd, {1, 1}, {{1, 2}}, {{5, 0}, {1, 1}, {1, 2}}},
        {"one at a time: Shift replaces", {{1, 1, 2, 2}}, CTable::kSelectOne, kShift, {3, 3}, {}, {{3, 3}}},
        {"one at a time: Command replaces", {{1, 1, 2, 2}}, CTable::kSelectOne, kCmd, {3, 3}, {}, {{3, 3}}},
        {"one at a time: Command on the selected cell deselects it",
         {{1, 1, 2, 2}}, CTable::kSelectOne, kCmd, {1, 1}, {}, {}},
        {"one at a time: a drag keeps one cell", {}, CTable::kSelectOne, 0, {1, 1}, {{2, 1}, {3, 1}}, {{3, 1}}},
        {"flag 4: a click adds", {{1, 1, 2, 2}}, CTable::kSelectAdd, 0, {3, 3}, {}, {{1, 1}, {3, 3}}},
        {"flag 4: a drag adds", {{1, 1, 2, 2}}, CTable::kSelectAdd, 0, {3, 3}, {{3, 4}}, {{1, 1}, {3, 3}, {3, 4}}},
        {"flags 2 and 4: the press replaces, the drag adds",
         {{1, 1, 2, 2}}, CTable::kSelectAdd | CTable::kSelectNoAddOnClick, 0, {3, 3}, {{4, 3}}, {{3, 3}, {4, 3}}},
        {"a plain drag ends on one cell", {}, 0, 0, {1, 1}, {{2, 2}, {3, 2}}, {{3, 2}}},
        {"flag 8: a drag selects the range from the press",
         {}, CTable::kSelectDragExtends, 0, {1, 1}, {{2, 2}, {3, 2}}, CellsOfRect(1, 1, 4, 3)},
        {"flag 8: dragging back shrinks the range",
         {}, CTable::kSelectDragExtends, 0, {1, 1}, {{4, 3}, {2, 2}}, CellsOfRect(1, 1, 3, 3)},
        {"Shift drag extends from the anchor", {{1, 1, 2, 2}}, 0, kShift, {2, 2}, {{3, 3}}, CellsOfRect(1, 1, 4, 4)},
        {"flag 4 with Shift extends and keeps the rest",
         {{8, 4, 9, 5}, {1, 1, 2, 2}}, CTable::kSelectAdd, kShift, {1, 3}, {},
         Union({{8, 4}}, CellsOfRect(1, 1, 2, 4))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableWindow w;
        w.table->SetSelectionFlags(c.flags);
        w.SetSelection(c.before);
        CellSet before = SelectedCells(w.table);
        w.Press(c.press.first, c.press.second, c.modifiers, c.drag);
        EXPECT_EQ(SelectedCells(w.table), c.after);
        // Every inversion on the way: what shows is the selection.
        CellSet shown;
        for (const auto& [cell, count] : w.table->TakeInversions())
            if (count % 2) shown.insert(cell);
        CellSet changed;
        for (const auto& [cell, n] : OnceEach(before, c.after)) changed.insert(cell);
        EXPECT_EQ(shown, changed);
    }
}

// Without a drag, each changed cell is inverted exactly once, not merely
// an odd number of times.
TEST(GUITableDragger, AShiftClickInvertsEachChangedCellOnce) {
    TableWindow w;
    w.SetSelection({{2, 2, 4, 4}});
    CellSet before = SelectedCells(w.table);
    w.Press(5, 0, shiftKey);
    EXPECT_EQ(w.table->TakeInversions(), OnceEach(before, SelectedCells(w.table)));
}

// A click outside the cells deselects everything.
TEST(GUITableDragger, AClickOutsideTheCellsDeselectsAll) {
    TableWindow w(3, 2);
    w.SetSelection({{0, 0, 2, 2}});
    EventRecord e = {mouseDown, 0, XEventTicks() + 1000, Point{150, 250}, 0};
    w.top->DispatchClick(&e);
    EXPECT_TRUE(SelectedCells(w.table).empty());
}

}  // namespace

namespace {

// A drag below the frame scrolls the table toward the mouse, a step each
// time the mouse is read, and the range follows the cell under it.
TEST(GUITableDragger, ADragPastTheFrameScrollsTowardTheMouse) {
    TableWindow w(40, 2);  // 40 rows: more than the 200-pixel frame shows
    w.table->SetSelectionFlags(CTable::kSelectDragExtends);
    w.Press(1, 1, 0, {{30, 1}, {30, 1}, {30, 1}});
    LongPt position;
    w.table->GetPosition(&position);
    // A step of one pixel each time the held mouse is read: the three
    // moves, and once more while the release is on its way.
    EXPECT_EQ(position.v, 4);
    EXPECT_EQ(position.h, 0);
    EXPECT_EQ(SelectedCells(w.table), CellsOfRect(1, 1, 31, 2));
}

}  // namespace
