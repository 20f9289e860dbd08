#include "UGraphGeometry.h"

#include <gtest/gtest.h>

using namespace UGraphGeometry;

namespace {

Point P(SInt16 h, SInt16 v) { return Point{v, h}; }

}  // namespace

TEST(UGraphGeometry, RectangleFromTwoPointsAndLinesBeyondOneSide) {
    Rect r;
    MySetRect(&r, 30, 5, 10, 25);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 30);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.bottom, 25);

    const Rect area = {0, 0, 100, 100};  // top, left, bottom, right
    struct Case {
        Point a, b;
        bool ignored;
    };
    const Case cases[] = {
        {P(-5, 10), P(-1, 90), true},    // both left
        {P(101, 10), P(150, 90), true},  // both right
        {P(10, -3), P(90, -1), true},    // both above
        {P(10, 101), P(90, 200), true},  // both below
        {P(-5, -5), P(105, 105), false}, // crosses
        {P(-5, 50), P(50, -5), false},   // left and above: may cut the corner
        {P(0, 0), P(100, 100), false},   // on the edges
    };
    for (const Case& c : cases)
        EXPECT_EQ(IgnoreLine(c.a, c.b, &area) != 0, c.ignored) << c.a.h << "," << c.a.v << " " << c.b.h << "," << c.b.v;
}

// Across the longer extent, strictly less than the tolerance; nothing for a
// point outside the grown bounding box or a segment of no length.
TEST(UGraphGeometry, PointNearALine) {
    struct Case {
        Point pt, a, b;
        SInt16 tolerance;
        bool near;
    };
    const Case cases[] = {
        {P(50, 3), P(0, 0), P(100, 0), 4, true},
        {P(50, 4), P(0, 0), P(100, 0), 4, false},  // exactly at the tolerance
        {P(50, -4), P(0, 0), P(100, 0), 4, false},
        {P(104, 0), P(0, 0), P(100, 0), 4, true},
        {P(105, 0), P(0, 0), P(100, 0), 4, false},  // past the grown box
        {P(3, 50), P(0, 0), P(0, 100), 4, true},    // taller than wide: measured across h
        {P(4, 50), P(0, 0), P(0, 100), 4, false},
        {P(52, 50), P(0, 0), P(100, 100), 3, true},
        {P(53, 50), P(0, 0), P(100, 100), 3, false},
        {P(10, 10), P(10, 10), P(10, 10), 4, false},  // zero length
    };
    for (const Case& c : cases)
        EXPECT_EQ(PtNearLine(c.pt, c.a, c.b, c.tolerance) != 0, c.near) << c.pt.h << "," << c.pt.v;
}

// p moves toward q to one pixel outside the rectangle; a segment that
// never leaves it, or a zero difference on one axis, is handled without
// a fault.
TEST(UGraphGeometry, ClipLineToTheOutsideOfARectangle) {
    const Rect r = {0, 0, 20, 40};  // top 0, left 0, bottom 20, right 40
    struct Case {
        Point p, q, expected;
    };
    const Case cases[] = {
        {P(20, 10), P(100, 10), P(41, 10)},   // out through the right side
        {P(20, 10), P(-60, 10), P(-1, 10)},   // out through the left side
        {P(20, 10), P(20, -50), P(20, -1)},   // out through the top
        {P(20, 10), P(20, 100), P(20, 21)},   // out through the bottom
        {P(20, 10), P(30, 15), P(20, 10)},    // stays inside: unchanged
        {P(20, 10), P(20, 10), P(20, 10)},    // no length: unchanged
        {P(0, 0), P(80, 40), P(41, 20)},      // diagonal, truncated toward zero
    };
    for (const Case& c : cases) {
        Point p = c.p;
        ClipLineToExterior(&p, c.q, &r);
        EXPECT_EQ(p.h, c.expected.h) << c.p.h << "," << c.p.v << " to " << c.q.h << "," << c.q.v;
        EXPECT_EQ(p.v, c.expected.v) << c.p.h << "," << c.p.v << " to " << c.q.h << "," << c.q.v;
    }
}

// Sideways moves; along an axis the distance moves one pixel toward zero
// first, so 0 becomes 1 and a bundle of two at offset 10 lies at -4, +4.
TEST(UGraphGeometry, ParallelLines) {
    struct Case {
        Point a, b;
        SInt16 d;
        Point out0, out1;
    };
    const Case cases[] = {
        {P(0, 0), P(100, 0), -5, P(0, -4), P(100, -4)},
        {P(0, 0), P(100, 0), 5, P(0, 4), P(100, 4)},
        {P(0, 0), P(100, 0), 0, P(0, 1), P(100, 1)},
        {P(0, 0), P(0, 100), 5, P(-4, 0), P(-4, 100)},
        {P(0, 0), P(0, 100), -3, P(2, 0), P(2, 100)},
        {P(0, 0), P(30, 40), 10, P(-8, 6), P(22, 46)},  // 3-4-5: shifts 8 and 6
        {P(7, 7), P(7, 7), 10, P(7, 7), P(7, 7)},       // no direction: unmoved
    };
    for (const Case& c : cases) {
        Point o0, o1;
        ParallelLine(c.a, c.b, &o0, &o1, c.d);
        EXPECT_EQ(o0.h, c.out0.h) << "d " << c.d;
        EXPECT_EQ(o0.v, c.out0.v) << "d " << c.d;
        EXPECT_EQ(o1.h, c.out1.h) << "d " << c.d;
        EXPECT_EQ(o1.v, c.out1.v) << "d " << c.d;
    }
}

// Truncate, then +1 when the dropped part is at least a half: not the
// usual rounding for negative values.
TEST(UGraphGeometry, RoundHalfUpIsNotRoundingForNegatives) {
    const std::pair<float, SInt16> cases[] = {{2.5f, 3}, {2.49f, 2}, {-2.5f, -2}, {-2.7f, -2}, {-0.4f, 0}, {7.0f, 7}};
    for (auto [value, expected] : cases) EXPECT_EQ(RoundHalfUp(value), expected) << value;
}
