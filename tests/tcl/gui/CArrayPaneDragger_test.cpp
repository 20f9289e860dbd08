// Dragging rows of an array table: the array follows the dragged row row
// by row and the selection stays on it; released where it started nothing
// moves; with more than one cell selected the drag only selects.
#include "CArrayPaneDragger.h"

#include <gtest/gtest.h>

#include <vector>

#include "CArray.h"
#include "CArrayPane.h"
#include "CTableSelection.h"
#include "TestSupport.h"
#include "XEvents.h"
#include "support/CommandLog.h"
#include "support/PaneWindow.h"

namespace {

// An array table whose rows are dragged.
class DraggedRows : public CArrayPane {
public:
    // A new task is made for each press. GetSelectionFlags is read here, so flags must be set on
    // the pane before the click for the dragger to follow them.
    CMouseTask* MakeMouseTask(SInt16 modifiers) override {
        return New<CArrayPaneDragger>(&CArrayPaneDragger::IArrayPaneDragger, static_cast<CArrayPane*>(this), modifiers,
                                      GetSelectionFlags());
    }

protected:
    ~DraggedRows() override = default;
};

// Starts every case from the same five-row, one-column table. Rows count from 0 and items from 1,
// so row r first holds the value r + 1, and a moved item can be told by its value.
struct DragWindow : guitest::CommandLogHolder, guitest::PaneWindow {
    DragWindow() : PaneWindow(300, 200) {
        pane = New<DraggedRows>([&](DraggedRows* p) {
            p->IArrayPane(top, log, 200, 150, 0, 0, sizingFollowLeft, sizingFollowTop);
        });
        array = New<CArray>(&CArray::IArray, SInt32(sizeof(SInt32)));
        for (SInt32 i = 1; i <= 5; ++i) array->InsertAtEnd(&i);
        // TRUE makes the pane the owner of the array, so nothing here disposes of it, and the
        // array member is good only while the pane keeps it.
        pane->SetArray(array, TRUE);
    }
    std::vector<SInt32> Items() {
        std::vector<SInt32> items;
        for (SInt32 i = 1; i <= array->GetNumItems(); ++i) {
            SInt32 n;
            array->GetArrayItem(&n, i);
            items.push_back(n);
        }
        return items;
    }
    std::vector<SInt32> SelectedRows() {
        std::vector<SInt32> rows;
        for (SInt32 r = 0; r < pane->GetRowCount(); ++r) {
            LongPt cell = {r, 0};
            if (pane->IsSelected(&cell)) rows.push_back(r);
        }
        return rows;
    }
    Point RowPoint(SInt32 row) {
        LongPt cell = {row, 0};
        LongRect r;
        pane->GetCellRect(&cell, &r);
        // LongPt takes the vertical coordinate first. The middle of the cell keeps the point clear
        // of the borders with neighbouring rows.
        LongPt middle = {(r.top + r.bottom) / 2, (r.left + r.right) / 2};
        Point p;
        pane->FrameToWind(&middle, &p);
        return p;
    }
    // A press on a row, moved over the rows given one tracking step each,
    // released on the last.
    void Drag(SInt32 row, UInt16 modifiers, std::vector<SInt32> over) {
        guitest::HeldMouse mouse;
        const Point at = RowPoint(row);
        mouse.mouse = Global(at.h, at.v);
        // Steps count from 1, so step n moves to over[n - 1] and the step after the last one lets
        // go. With {2, 3} the release comes at step 3; with an empty list it comes at step 1,
        // which is a plain click.
        mouse.onStep = [&](int step) {
            if (size_t(step) <= over.size()) {
                const Point p = RowPoint(over[size_t(step) - 1]);
                mouse.mouse = Global(p.h, p.v);
            } else {
                mouse.Release();
            }
        };
        EventRecord e = {mouseDown, 0, XEventTicks() + 1000, at, modifiers};
        // The whole drag has to run inside this call, since onStep refers to locals of this
        // method.
        top->DispatchClick(&e);
    }
    DraggedRows* pane;
    CArray* array;
};

}  // namespace

TEST(GUIArrayPaneDragger, ARowDraggedMovesItsItemRowByRowAndMultipleSelectionsOnlySelect) {
    // Press and selected are rows from 0, while items are values from 1. Pressing row 1 takes the
    // value 2; over row 2 the order becomes 1 3 2 4 5, over row 3 it becomes 1 3 4 2 5. Jumping
    // straight to row 3 must give the same order, not the 1 4 3 2 5 of a swap.
    struct Case {
        const char* name;
        SInt32 selectedBefore;  // -1: none
        SInt32 flags;
        UInt16 modifiers;
        SInt32 press;
        std::vector<SInt32> over;
        std::vector<SInt32> items;
        std::vector<SInt32> selected;
    } cases[] = {
        {"down two rows", -1, 0, 0, 1, {2, 3}, {1, 3, 4, 2, 5}, {3}},
        {"a jump of two rows at once", -1, 0, 0, 1, {3}, {1, 3, 4, 2, 5}, {3}},
        {"up to the top", -1, 0, 0, 3, {2, 1, 0}, {4, 1, 2, 3, 5}, {0}},
        {"down and back to the start", -1, 0, 0, 2, {3, 4, 3, 2}, {1, 2, 3, 4, 5}, {2}},
        {"a click alone", -1, 0, 0, 2, {}, {1, 2, 3, 4, 5}, {2}},
        {"one at a time", -1, CTable::kSelectOne, 0, 4, {3}, {1, 2, 3, 5, 4}, {3}},
        {"Shift makes a range: only selects", 3, 0, shiftKey, 1, {0}, {1, 2, 3, 4, 5}, {0, 1, 2, 3}},
        {"Command adds a row: only selects", 4, 0, cmdKey, 1, {2}, {1, 2, 3, 4, 5}, {1, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DragWindow w;
        w.pane->SetSelectionFlags(c.flags);
        // The earlier selection gives the modifier cases more than one cell: with row 3 selected,
        // a Shift press on row 1 dragged to row 0 selects rows 0 to 3.
        if (c.selectedBefore >= 0) {
            const LongPt cell = {c.selectedBefore, 0};
            w.pane->SelectCell(&cell, FALSE, FALSE);
        }
        w.Drag(c.press, c.modifiers, c.over);
        EXPECT_EQ(w.Items(), c.items);
        EXPECT_EQ(w.SelectedRows(), c.selected);
    }
}
