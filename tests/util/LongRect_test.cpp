/*
 * Checks 32-bit points and rectangles: clamping and widening between them and the 16-bit QuickDraw
 * types, adding and subtracting points, and intersecting, joining, moving and testing rectangles.
 * The R helper and ExpectRect both list coordinates as top, left, bottom, right, while the
 * setters, inset and offset take the horizontal value first. The numbers therefore differ per axis
 * in many cases, so that a swapped pair shows up as a failure.
 */
#include "LongRect.h"
#include "TestSupport.h"

namespace {

LongRect R(SInt32 top, SInt32 left, SInt32 bottom, SInt32 right) { return LongRect{top, left, bottom, right}; }

void ExpectRect(const LongRect& r, SInt32 top, SInt32 left, SInt32 bottom, SInt32 right) {
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.bottom, bottom);
    EXPECT_EQ(r.right, right);
}

TEST(LongRect, SettersTakeTheirOwnArgumentOrders) {
    LongPt p;
    SetLongPt(&p, 3, 7);  // h, then v
    EXPECT_EQ(p.h, 3);
    EXPECT_EQ(p.v, 7);
    LongRect r;
    SetLongRect(&r, 1, 2, 3, 4);  // left, top, right, bottom
    ExpectRect(r, 2, 1, 4, 3);
}

TEST(LongRect, ConversionsTo16BitsClampEachCoordinate) {
    // The braces fill v first, then h, so 40000 clamps down to 32767 in pt.v and -70000 clamps up
    // to -32768 in pt.h.
    LongPt p = {40000, -70000};
    Point pt;
    LongToQDPt(&p, &pt);
    EXPECT_EQ(pt.v, 32767);
    EXPECT_EQ(pt.h, -32768);
    EXPECT_FALSE(PtInQDSpace(&p));

    struct Case {
        LongPt p;
        bool inSpace;
    };
    const Case cases[] = {
        {{32767, -32768}, true}, {{32768, 0}, false}, {{0, -32769}, false}, {{-5, 5}, true}};
    for (const Case& k : cases) EXPECT_EQ(bool(PtInQDSpace(&k.p)), k.inSpace) << k.p.v << "," << k.p.h;

    Point back = {-32768, 1234};
    QDToLongPt(&back, &p);
    EXPECT_EQ(p.v, -32768);
    EXPECT_EQ(p.h, 1234);

    LongRect big = R(-100000, -5, 5, 100000);
    Rect r;
    LongToQDRect(&big, &r);
    EXPECT_EQ(r.top, -32768);
    EXPECT_EQ(r.left, -5);
    EXPECT_EQ(r.bottom, 5);
    EXPECT_EQ(r.right, 32767);
    EXPECT_FALSE(RectInQDSpace(&big));
    LongRect wide;
    QDToLongRect(&r, &wide);
    ExpectRect(wide, -32768, -5, 5, 32767);
    EXPECT_TRUE(RectInQDSpace(&wide));
}

TEST(LongRect, PointArithmetic) {
    LongPt a = {10, 20}, b = {1, 2};
    AddLongPt(&b, &a);
    const LongPt sum = {11, 22};
    EXPECT_TRUE(EqualLongPt(&a, &sum));
    // The second argument is the one changed: 11,22 less 1,2 twice gives 9,18.
    SubLongPt(&b, &a);
    SubLongPt(&b, &a);
    EXPECT_EQ(a.v, 9);
    EXPECT_EQ(a.h, 18);
    EXPECT_FALSE(EqualLongPt(&a, &b));
}

TEST(LongRect, RectangleRoutines) {
    LongRect a = R(0, 0, 10, 10), b = R(5, 5, 20, 20), far = R(20, 20, 30, 30), out;
    EXPECT_TRUE(SectLongRect(&a, &b, &out));
    // The larger top and left win, and the smaller bottom and right: max(0, 5) = 5 and min(10, 20)
    // = 10.
    ExpectRect(out, 5, 5, 10, 10);
    EXPECT_FALSE(SectLongRect(&a, &far, &out));
    ExpectRect(out, 20, 20, 10, 10);  // left as computed

    LongRect empty = R(0, 0, 0, 0), other = R(5, 5, 10, 10);
    UnionLongRect(&empty, &other, &out);
    // An empty rectangle still counts in a union, so its corner at 0,0 pulls the result out from
    // 5,5.
    ExpectRect(out, 0, 0, 10, 10);
    // The result may be one of the arguments.
    SectLongRect(&a, &b, &a);
    ExpectRect(a, 5, 5, 10, 10);

    LongRect r = R(0, 0, 10, 10);
    LongPt corner = {10, 10}, inside = {9, 9}, topLeft = {0, 0};
    // Bottom and right are exclusive, top and left inclusive.
    EXPECT_FALSE(PtInLongRect(&corner, &r));
    EXPECT_TRUE(PtInLongRect(&inside, &r));
    EXPECT_TRUE(PtInLongRect(&topLeft, &r));

    LongRect grown = R(10, 10, 20, 20);
    InsetLongRect(&grown, -2, -3);
    // Negative insets grow the rectangle: -2 moves left to 8 and right to 22, -3 moves top to 7
    // and bottom to 23.
    ExpectRect(grown, 7, 8, 23, 22);
    OffsetLongRect(&grown, 100, -7);
    ExpectRect(grown, 0, 108, 16, 122);

    LongPt p1 = {10, 20}, p2 = {5, 30};
    Pt2LongRect(&p1, &p2, &out);
    ExpectRect(out, 5, 20, 10, 30);

    LongRect flat = R(5, 5, 5, 10), ok = R(5, 5, 6, 10);
    EXPECT_TRUE(EmptyLongRect(&flat));
    EXPECT_FALSE(EmptyLongRect(&ok));
    EXPECT_TRUE(EqualLongRect(&ok, &ok));
    EXPECT_FALSE(EqualLongRect(&ok, &flat));
}

}  // namespace
