#include "TCLSystem.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "XGraphics.h"
#include "XPaletteImage.h"

namespace {

// The program's small-icon list 31001 (data/ProgramResources) has two
// icons: 1 all clear, 2 a filled 4 x 3 block at the top-left. The second
// one is drawn, cut to what was asked.
TEST(SmallIcons, TheIndexedIconIsCopiedInTheForegroundColourAndAMissingOneThrows) {
    const SInt16 kID = 31001;
    XGraphics surface(20, 20);
    XGraphics* saved = gXGraphics;
    gXGraphics = &surface;
    const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF}, red = {0xFFFF, 0, 0};
    surface.RGBBackColor(&white);
    surface.RGBForeColor(&red);
    TCLDrawSICN(kID, 2, Point{5, 6}, 3, 16);  // v 5, h 6; 3 wide
    const tqgd::gdImage* im = surface.GetImage();
    auto isRed = [&](int x, int y) {
        int index = im->pixels[y * im->sx + x];
        return im->red[index] == 255 && im->green[index] == 0;
    };
    EXPECT_TRUE(isRed(6, 5));
    EXPECT_TRUE(isRed(8, 7));
    EXPECT_FALSE(isRed(9, 5));   // the fourth column was not asked for
    EXPECT_FALSE(isRed(6, 8));   // the icon has three rows
    EXPECT_FALSE(isRed(5, 5));
    EXPECT_XTHROW(TCLDrawSICN(kID, 3, Point{0, 0}, 16, 16), kErrResNotFound);
    EXPECT_XTHROW(TCLDrawSICN(kID, 0, Point{0, 0}, 16, 16), kErrResNotFound);
    EXPECT_XTHROW(TCLDrawSICN(kID + 1, 1, Point{0, 0}, 16, 16), kErrResNotFound);
    gXGraphics = saved;
}

// A point is moved onto the rectangle's nearest edge on each axis; the
// edges themselves belong to it.
TEST(PinInRect, APointOutsideMovesOntoTheEdgeAndOneInsideStays) {
    const LongRect rect = {-100, 10, 200, 70000};  // top, left, bottom, right
    struct Case {
        LongPt point, pinned;
    } cases[] = {
        {{50, 500}, {50, 500}},          // inside
        {{50, 9}, {50, 10}},             // left of it: onto the left edge
        {{-100, 70000}, {-100, 70000}},  // the top-right corner is inside
        {{201, 70001}, {200, 70000}},    // beyond the bottom-right
        {{-2147483647 - 1, -5}, {-100, 10}},
    };
    for (const Case& c : cases) {
        LongPt p = c.point;
        TCLPinInRect(&rect, &p);
        EXPECT_EQ(p.h, c.pinned.h) << c.point.h << "," << c.point.v;
        EXPECT_EQ(p.v, c.pinned.v) << c.point.h << "," << c.point.v;
    }
}

}  // namespace
