// A table in a pane window whose highlight is counted: every inversion of
// a cell adds one to that cell's count (and, when asked, still inverts
// its pixels). A cell whose count is odd shows highlighted; a change that
// inverts a cell twice, or one that did not change, shows as a count of 2
// or of 1 on the wrong cell.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "CTable.h"
#include "CTableSelection.h"
#include "XEvents.h"
#include "support/CommandLog.h"
#include "support/PaneWindow.h"

namespace guitest {

typedef std::set<std::pair<SInt32, SInt32>> CellSet;  // (row, column)

class CountingTable : public CTable {
public:
    void Hilite(const LongRect* cells) override {
        LongRect r;
        if (SectLongRect(cells, &tableBounds, &r))
            for (SInt32 v = r.top; v < r.bottom; ++v)
                for (SInt32 h = r.left; h < r.right; ++h) ++inversions[{v, h}];
        if (drawPixels) CTable::Hilite(cells);
    }
    // The cells inverted since the last call, each with its count.
    std::map<std::pair<SInt32, SInt32>, int> TakeInversions() {
        auto taken = inversions;
        inversions.clear();
        return taken;
    }
    std::map<std::pair<SInt32, SInt32>, int> inversions;
    Boolean drawPixels = FALSE;

protected:
    ~CountingTable() override = default;
};

inline CellSet SelectedCells(CTable* table) {
    CellSet cells;
    table->GetSelection()->ForEachCell([&](const LongPt& c) {
        cells.insert({c.v, c.h});
        return Boolean(TRUE);
    });
    return cells;
}

inline CellSet CellsOfRect(SInt32 top, SInt32 left, SInt32 bottom, SInt32 right) {
    CellSet cells;
    for (SInt32 v = top; v < bottom; ++v)
        for (SInt32 h = left; h < right; ++h) cells.insert({v, h});
    return cells;
}

// What a change should have inverted: each cell in exactly one of the
// two sets, once.
inline std::map<std::pair<SInt32, SInt32>, int> OnceEach(const CellSet& before, const CellSet& after) {
    std::map<std::pair<SInt32, SInt32>, int> once;
    for (const auto& c : before)
        if (!after.count(c)) once[c] = 1;
    for (const auto& c : after)
        if (!before.count(c)) once[c] = 1;
    return once;
}

// A 10 x 5 table of 40-pixel columns in a 300 x 200 window, the command log
// its supervisor.
struct TableWindow : CommandLogHolder, PaneWindow {
    TableWindow(SInt32 rows = 10, SInt32 cols = 5) : PaneWindow(300, 200) {
        table = New<CountingTable>([&](CountingTable* t) {
            t->ITable(top, log, 300, 200, 0, 0, sizingFollowLeft, sizingFollowTop);
        });
        table->SetDefaults(40, 0);
        table->AddCol(cols, -1);
        table->AddRow(rows, -1);
    }
    // The window point at the middle of a cell.
    Point CellPoint(SInt32 row, SInt32 col) {
        LongPt cell = {row, col};
        LongRect r;
        table->GetCellRect(&cell, &r);
        Point p;
        LongPt middle = {(r.top + r.bottom) / 2, (r.left + r.right) / 2};
        table->FrameToWind(&middle, &p);
        return p;
    }
    // A press on a cell with modifiers, moved over the cells given (each
    // one step of the tracking loop) and let go on the last.
    void Press(SInt32 row, SInt32 col, UInt16 modifiers, std::vector<std::pair<SInt32, SInt32>> dragTo = {}) {
        HeldMouse mouse;
        Point at = CellPoint(row, col);
        mouse.mouse = Global(at.h, at.v);
        mouse.onStep = [&](int step) {
            if (size_t(step) <= dragTo.size()) {
                Point p = CellPoint(dragTo[step - 1].first, dragTo[step - 1].second);
                mouse.mouse = Global(p.h, p.v);
            } else {
                mouse.Release();
            }
        };
        // Far from the last click, so it counts as a first click.
        EventRecord e = {mouseDown, 0, XEventTicks() + 1000, at, modifiers};
        top->DispatchClick(&e);
    }
    void SetSelection(const std::vector<LongRect>& rects) {
        table->DeselectAll(FALSE);
        for (const LongRect& r : rects) table->SelectRect(&r, TRUE, FALSE);
        table->TakeInversions();
    }

    CountingTable* table;
};

}  // namespace guitest
