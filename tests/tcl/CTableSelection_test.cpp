// The cell set against a std::set of cells driven by the same random
// operations: membership, bounds, the rectangle test, reading order, the
// rectangles' cover and the search from a cell; and one canonical form
// for the same cells however they were made.
#include "CTableSelection.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace {

typedef std::set<std::pair<SInt32, SInt32>> CellModel;  // (row, column), reading order

CTableSelection* NewSelection() { return New<CTableSelection>(&CTableSelection::ITableSelection); }

void ModelRect(CellModel* model, const LongRect& r, bool add) {
    for (SInt32 v = r.top; v < r.bottom; ++v)
        for (SInt32 h = r.left; h < r.right; ++h) add ? (void)model->insert({v, h}) : (void)model->erase({v, h});
}

std::vector<std::pair<SInt32, SInt32>> CellsOf(CTableSelection* sel) {
    std::vector<std::pair<SInt32, SInt32>> cells;
    sel->ForEachCell([&](const LongPt& c) {
        cells.push_back({c.v, c.h});
        return Boolean(TRUE);
    });
    return cells;
}

// Everything the set answers, checked against the model.
void ExpectMatches(CTableSelection* sel, const CellModel& model, int step) {
    SCOPED_TRACE(step);
    for (SInt32 v = -2; v < 16; ++v)
        for (SInt32 h = -2; h < 16; ++h) {
            LongPt cell = {v, h};
            ASSERT_EQ(sel->Contains(&cell), model.count({v, h}) > 0) << v << "," << h;
        }
    const std::vector<std::pair<SInt32, SInt32>> inOrder(model.begin(), model.end());
    EXPECT_EQ(CellsOf(sel), inOrder);
    EXPECT_EQ(sel->CountCells(), SInt64(model.size()));
    EXPECT_EQ(sel->IsEmpty(), model.empty());
    LongRect bounds;
    sel->GetBounds(&bounds);
    LongRect expected = {0, 0, 0, 0};
    if (!model.empty()) {
        expected = {model.begin()->first, 1 << 20, model.rbegin()->first + 1, -(1 << 20)};
        for (const auto& c : model) {
            expected.left = std::min(expected.left, c.second);
            expected.right = std::max(expected.right, c.second + 1);
        }
    }
    EXPECT_TRUE(EqualLongRect(&bounds, &expected));
    SInt64 boundsArea = SInt64(bounds.bottom - bounds.top) * (bounds.right - bounds.left);
    EXPECT_EQ(sel->IsRectangular(), model.empty() || boundsArea == SInt64(model.size()));
    // The rectangles cover each cell once and come in reading order.
    CellModel covered;
    std::pair<SInt32, SInt32> previous = {-1000, -1000};
    for (const LongRect& r : sel->GetRects()) {
        EXPECT_LT(previous, std::make_pair(r.top, r.left));
        previous = {r.top, r.left};
        for (SInt32 v = r.top; v < r.bottom; ++v)
            for (SInt32 h = r.left; h < r.right; ++h) EXPECT_TRUE(covered.insert({v, h}).second);
    }
    EXPECT_EQ(covered, model);
    // The first cell at or after a cell, in reading order.
    for (SInt32 v = 0; v < 14; v += 3)
        for (SInt32 h = 0; h < 14; h += 5) {
            LongPt from = {v, h}, found = {-1, -1};
            auto next = model.lower_bound({v, h});
            ASSERT_EQ(sel->FirstCellFrom(&from, &found), next != model.end());
            if (next != model.end()) {
                EXPECT_EQ(std::make_pair(found.v, found.h), *next);
            }
        }
}

TEST(TableSelection, BehavesLikeASetOfCells) {
    CTableSelection* sel = NewSelection();
    CTableSelection* other = NewSelection();
    CellModel model;
    std::mt19937 random(7);
    auto coord = [&] { return std::uniform_int_distribution<SInt32>(0, 12)(random); };
    auto rect = [&] {
        SInt32 t = coord(), l = coord();
        return LongRect{t, l, t + std::uniform_int_distribution<SInt32>(0, 4)(random),
                        l + std::uniform_int_distribution<SInt32>(0, 5)(random)};
    };
    for (int step = 0; step < 400; ++step) {
        LongRect r = rect();
        CellModel otherModel;
        ModelRect(&otherModel, r, true);
        LongRect r2 = rect();
        ModelRect(&otherModel, r2, true);
        other->SetRect(&r);
        other->AddRect(&r2);
        switch (std::uniform_int_distribution<int>(0, 7)(random)) {
            case 0:
            case 1:
                sel->AddRect(&r);
                ModelRect(&model, r, true);
                break;
            case 2:
                sel->SubtractRect(&r);
                ModelRect(&model, r, false);
                break;
            case 3:
                sel->Add(other);
                model.insert(otherModel.begin(), otherModel.end());
                break;
            case 4:
                sel->Subtract(other);
                for (const auto& c : otherModel) model.erase(c);
                break;
            case 5: {
                sel->Intersect(other);
                CellModel kept;
                for (const auto& c : model)
                    if (otherModel.count(c)) kept.insert(c);
                model = kept;
                break;
            }
            case 6:
                sel->Exclude(other);
                for (const auto& c : otherModel)
                    if (!model.erase(c)) model.insert(c);
                break;
            default: {
                // There and back: the cells come back as they were.
                sel->Offset(3, -2);
                sel->Offset(-3, 2);
                break;
            }
        }
        ExpectMatches(sel, model, step);
        if (testing::Test::HasFailure()) break;
    }
    other->Dispose();
    sel->Dispose();
}

// The same cells make the same bands whichever way they were put
// together, so a whole table is one rectangle however it was selected.
TEST(TableSelection, TheSameCellsHaveOneForm) {
    CTableSelection* a = NewSelection();
    CTableSelection* b = NewSelection();
    LongRect whole = {0, 0, 1000, 7};
    a->SetRect(&whole);
    for (SInt32 row = 999; row >= 0; --row) {
        LongRect left = {row, 0, row + 1, 3}, right = {row, 3, row + 1, 7};
        b->AddRect(&right);
        b->AddRect(&left);
    }
    EXPECT_TRUE(a->Equals(b));
    EXPECT_TRUE(b->IsRectangular());
    EXPECT_EQ(b->GetRects().size(), 1u);
    // A hole and its filling.
    LongRect hole = {400, 2, 401, 3};
    b->SubtractRect(&hole);
    EXPECT_FALSE(b->IsRectangular());
    EXPECT_EQ(b->CountCells(), 6999);
    b->AddRect(&hole);
    EXPECT_TRUE(a->Equals(b));
    // Offsets move every cell; indexes are 32-bit.
    a->Offset(-5, 100000);
    LongRect bounds;
    a->GetBounds(&bounds);
    LongRect expected = {100000, -5, 101000, 2};
    EXPECT_TRUE(EqualLongRect(&bounds, &expected));
    LongRect empty = {3, 3, 3, 9};
    a->SetRect(&empty);
    EXPECT_TRUE(a->IsEmpty());
    EXPECT_TRUE(a->IsRectangular());
    a->Dispose();
    b->Dispose();
}

TEST(TableSelection, AnotherSelectionMustBeThere) {
    CTableSelection* sel = NewSelection();
    EXPECT_ASSERTION(sel->Add(nullptr), "sel");
    sel->Dispose();
}

}  // namespace
