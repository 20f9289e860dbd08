/*
 * Checks the region calls in two ways. A table of cases runs union, difference and intersection on
 * regions built from rectangles, and compares each result with a model that works out membership
 * from the same rectangles by plain arithmetic. A second test follows one rectangle through
 * copying, offsetting, comparing and emptying, with bounds worked out by hand.
 */
#include "XRegion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

enum Op { kUnion, kDiff, kSect };

struct RegionCase {
    const char* name;
    std::vector<Rect> a, b;  // each region is the union of its rectangles
    Op op;
};

// Rects are top, left, bottom, right.
const RegionCase kCases[] = {
    {"UnionOfOverlappingRectangles", {{2, 2, 10, 10}}, {{6, 6, 14, 20}}, kUnion},
    {"UnionOfApartRectanglesIsNotTheirBounds", {{0, 0, 4, 4}}, {{20, 20, 24, 30}}, kUnion},
    {"DifferenceCutsAHole", {{0, 0, 30, 30}}, {{10, 10, 20, 20}}, kDiff},
    {"DifferenceOfACoveredRegionIsEmpty", {{5, 5, 8, 8}}, {{0, 0, 30, 30}}, kDiff},
    {"DifferenceOfAnApartRegionKeepsAll", {{5, 5, 8, 8}}, {{20, 20, 30, 30}}, kDiff},
    {"IntersectionOfOverlapping", {{0, 0, 12, 12}, {20, 0, 30, 5}}, {{8, 3, 25, 40}}, kSect},
    {"IntersectionOfEdgeNeighboursIsEmpty", {{0, 0, 10, 10}}, {{0, 10, 10, 20}}, kSect},
    {"RectanglesWithNoAreaAddNothing", {{5, 5, 5, 20}, {7, 9, 30, 9}}, {{3, 3, 3, 3}}, kUnion},
    {"EmptyWithEmpty", {}, {}, kUnion},
};

std::string Text(const Rect& r) {
    return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
           std::to_string(r.right);
}

// Top and left edges are inside, bottom and right edges outside, so {0,0,10,10} and {0,10,10,20}
// share no pixel at h 10, and a rectangle with no height or width holds none.
bool InRects(const std::vector<Rect>& rects, SInt16 h, SInt16 v) {
    for (const Rect& r : rects)
        if (h >= r.left && h < r.right && v >= r.top && v < r.bottom) return true;
    return false;
}

bool InModel(const RegionCase& c, SInt16 h, SInt16 v) {
    bool a = InRects(c.a, h, v), b = InRects(c.b, h, v);
    switch (c.op) {
        case kUnion: return a || b;
        case kDiff: return a && !b;
        case kSect: return a && b;
    }
    return false;
}

// The caller disposes of the returned region. An empty list gives it back as NewRgn made it. The
// running union is both operand and destination, so building an operand already relies on UnionRgn
// writing over its own input.
RgnHandle Made(const std::vector<Rect>& rects) {
    RgnHandle rgn = NewRgn();
    RgnHandle piece = NewRgn();
    for (const Rect& r : rects) {
        RectRgn(piece, &r);
        UnionRgn(rgn, piece, rgn);
    }
    DisposeRgn(piece);
    return rgn;
}

// Each operation against a pixel model: every pixel of the grid, the
// emptiness, the bounds and the rectangle test over a set of probes. The
// result is written over the first operand, as callers often do.
TEST(GUIRegion, OperationsAgreeWithAPixelModel) {
    // {12,12,18,18} lies wholly in the hole that DifferenceCutsAHole leaves at 10 to 20: inside
    // the bounds but sharing no pixel, so a test of bounds alone would fail here.
    const Rect probes[] = {{0, 0, 1, 1}, {9, 9, 11, 11}, {12, 12, 18, 18}, {0, 10, 10, 20},
                           {21, 21, 23, 23}, {0, 0, 40, 40}, {35, 35, 40, 40}, {5, 5, 5, 40}};
    for (const RegionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        RgnHandle a = Made(c.a), b = Made(c.b);
        switch (c.op) {
            case kUnion: UnionRgn(a, b, a); break;
            case kDiff: DiffRgn(a, b, a); break;
            case kSect: SectRgn(a, b, a); break;
        }
        // Starts inside out, so the first pixel found sets all four sides.
        Rect want = {32767, 32767, -32768, -32768};
        bool any = false;
        // The cases stay within 0 to 40, so this grid has a margin on every side; a case reaching
        // past it would get wrong expected bounds.
        for (SInt16 v = -2; v < 42; ++v)
            for (SInt16 h = -2; h < 42; ++h) {
                bool in = InModel(c, h, v);
                ASSERT_EQ(bool(PtInRgn(Point{v, h}, a)), in) << "h " << h << " v " << v;
                if (!in) continue;
                any = true;
                // The + 1 turns the last pixel into an outside edge: IntersectionOfOverlapping has
                // rows 8 to 24 and columns 3 to 11, giving 8,3,25,12.
                want = Rect{std::min(want.top, v), std::min(want.left, h), std::max(want.bottom, SInt16(v + 1)),
                            std::max(want.right, SInt16(h + 1))};
            }
        EXPECT_EQ(bool(EmptyRgn(a)), !any);
        // An empty region must report zero bounds, not the inside-out start.
        if (!any) want = Rect{0, 0, 0, 0};
        Rect bounds;
        EXPECT_EQ(GetRegionBounds(a, &bounds), &bounds);
        EXPECT_EQ(Text(bounds), Text(want));
        for (const Rect& p : probes) {
            bool shares = false;
            for (SInt16 v = p.top; v < p.bottom; ++v)
                for (SInt16 h = p.left; h < p.right; ++h) shares = shares || InModel(c, h, v);
            EXPECT_EQ(bool(RectInRgn(&p, a)), shares) << Text(p);
        }
        DisposeRgn(a);
        DisposeRgn(b);
    }
}

TEST(GUIRegion, CopyOffsetEqualAndEmptying) {
    const Rect r = {10, 20, 30, 50};
    RgnHandle a = NewRgn(), b = NewRgn();
    EXPECT_TRUE(EmptyRgn(a));
    RectRgn(a, &r);
    CopyRgn(a, b);
    EXPECT_TRUE(EqualRgn(a, b));
    // Horizontal comes first: left 20 - 20 = 0, top 10 + 5 = 15.
    OffsetRgn(b, -20, 5);
    EXPECT_FALSE(EqualRgn(a, b));
    Rect bounds;
    EXPECT_EQ(Text(*GetRegionBounds(b, &bounds)), "15,0,35,30");
    EXPECT_TRUE(PtInRgn(Point{15, 0}, b));
    EXPECT_FALSE(PtInRgn(Point{35, 0}, b));  // the bottom edge is outside
    EXPECT_EQ(Text(*GetRegionBounds(a, &bounds)), Text(r));  // the copy is its own
    SetEmptyRgn(a);
    EXPECT_TRUE(EmptyRgn(a));
    EXPECT_FALSE(EmptyRgn(b));
    DisposeRgn(a);
    DisposeRgn(b);
    EXPECT_ASSERTION(EmptyRgn(nullptr), "rgn");
}

}  // namespace
