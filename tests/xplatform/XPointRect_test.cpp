/*
 * Checks the rectangle and point helpers on small literal coordinates, where argument order, the
 * excluded bottom and right edges and 16-bit wrapping are easy to get wrong. R builds rectangles
 * in field order, which differs from the argument order of SetRect, and Same compares two of them
 * and prints both when they differ. The tests share no state.
 */
#include "XPointRect.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// Rect literals here are (top, left, bottom, right), the field order.
Rect R(SInt16 top, SInt16 left, SInt16 bottom, SInt16 right) { return Rect{top, left, bottom, right}; }

::testing::AssertionResult Same(const Rect& got, const Rect& want) {
    if (EqualRect(&got, &want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.top << "," << got.left << "," << got.bottom << ","
                                         << got.right << ") instead of (" << want.top << "," << want.left << ","
                                         << want.bottom << "," << want.right << ")";
}

TEST(XPointRect, SetRectTakesLeftTopRightBottomIntoTopLeftBottomRight) {
    Rect r;
    SetRect(&r, 1, 2, 3, 4);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 4);
    // The fields lie in memory as top, left, bottom, right.
    const SInt16* fields = &r.top;
    EXPECT_EQ(fields[0], 2);
    EXPECT_EQ(fields[1], 1);
    EXPECT_EQ(fields[2], 4);
    EXPECT_EQ(fields[3], 3);

    Point p;
    SetPt(&p, 7, 9);
    EXPECT_EQ(p.h, 7);
    EXPECT_EQ(p.v, 9);
    // SetPt takes h first but a Point literal has v first, so Point{9, 7} is the point set above
    // and Point{7, 9} is its mirror image.
    EXPECT_TRUE(EqualPt(p, Point{9, 7}));
    EXPECT_FALSE(EqualPt(p, Point{7, 9}));
}

TEST(XPointRect, OffsetAndInset) {
    Rect r = R(10, 10, 20, 20);
    // Negative insets grow the rectangle: top is 10 - (-3) = 7 and left 10 - (-2) = 8, while
    // bottom becomes 23 and right 22.
    InsetRect(&r, -2, -3);
    EXPECT_TRUE(Same(r, R(7, 8, 23, 22)));
    InsetRect(&r, 2, 3);
    EXPECT_TRUE(Same(r, R(10, 10, 20, 20)));
    // The horizontal distance comes first: left goes from 10 to 15 and top from 10 to 6.
    OffsetRect(&r, 5, -4);
    EXPECT_TRUE(Same(r, R(6, 15, 16, 25)));
    // 16-bit sums wrap rather than overflowing.
    Rect edge = R(0, 32767, 0, 32767);
    OffsetRect(&edge, 1, 0);
    EXPECT_EQ(edge.left, -32768);
}

TEST(XPointRect, IntersectionAndUnion) {
    struct Case {
        Rect a, b, sect;
        bool nonEmpty;
        Rect uni;
    };
    // The intersection takes the larger top and left and the smaller bottom and right. For the
    // disjoint pair that gives top 20 above bottom 10, which is why it counts as empty.
    const Case cases[] = {
        {R(0, 0, 10, 10), R(5, 5, 20, 20), R(5, 5, 10, 10), true, R(0, 0, 20, 20)},
        // Disjoint: the result is left as computed, not cleared.
        {R(0, 0, 10, 10), R(20, 20, 30, 30), R(20, 20, 10, 10), false, R(0, 0, 30, 30)},
        // An empty rectangle still counts in a union.
        {R(0, 0, 0, 0), R(5, 5, 10, 10), R(5, 5, 0, 0), false, R(0, 0, 10, 10)},
        // Touching edges do not intersect.
        {R(0, 0, 10, 10), R(10, 0, 20, 10), R(10, 0, 10, 10), false, R(0, 0, 20, 10)},
    };
    for (const Case& c : cases) {
        Rect s, u;
        EXPECT_EQ(bool(SectRect(&c.a, &c.b, &s)), c.nonEmpty);
        EXPECT_TRUE(Same(s, c.sect));
        UnionRect(&c.a, &c.b, &u);
        EXPECT_TRUE(Same(u, c.uni));
        // The result may be one of the sources.
        Rect a = c.a;
        SectRect(&a, &c.b, &a);
        EXPECT_TRUE(Same(a, c.sect));
        Rect b = c.b;
        UnionRect(&c.a, &b, &b);
        EXPECT_TRUE(Same(b, c.uni));
    }
}

TEST(XPointRect, ContainmentAndEmptiness) {
    Rect r = R(0, 0, 10, 10);
    // Top and left belong to the rectangle, bottom and right do not: 9 is the last coordinate
    // inside a side that ends at 10.
    EXPECT_FALSE(PtInRect(Point{10, 10}, &r));
    EXPECT_TRUE(PtInRect(Point{9, 9}, &r));
    EXPECT_TRUE(PtInRect(Point{0, 0}, &r));
    EXPECT_FALSE(PtInRect(Point{5, -1}, &r));
    EXPECT_FALSE(PtInRect(Point{10, 5}, &r));  // v 10 is below the bottom

    // No height is enough to be empty, even with a width of 5, and so is a left edge beyond the
    // right one. One by one is the smallest that is not.
    Rect flat = R(5, 5, 5, 10);
    Rect inverted = R(0, 10, 10, 5);
    Rect one = R(5, 5, 6, 6);
    EXPECT_TRUE(EmptyRect(&flat));
    EXPECT_TRUE(EmptyRect(&inverted));
    EXPECT_FALSE(EmptyRect(&one));
    EXPECT_FALSE(EmptyRect(&r));

    Rect same = R(0, 0, 10, 10);
    Rect other = R(0, 0, 10, 11);
    EXPECT_TRUE(EqualRect(&r, &same));
    EXPECT_FALSE(EqualRect(&r, &other));
}

}  // namespace
