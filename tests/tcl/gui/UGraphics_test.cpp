// The shape calls on the current port, checked by pixel.
#include "UGraphics.h"

#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "support/QtTestInput.h"

namespace {

const RGBColor kRed = {0xFFFF, 0, 0};

class ShapeTest : public testing::Test {
protected:
    XGraphics surface{60, 60};
    XGraphics* saved = gXGraphics;
    void SetUp() override {
        qttest::Source();
        gXGraphics = &surface;
    }
    void TearDown() override { gXGraphics = saved; }
    // 'w' white, 'r' red, 'k' black, 'c' cyan (inverted red), '?' other.
    char At(SInt16 h, SInt16 v) {
        RGBColor c;
        XQtGraphics::PortOf(&surface)->GetCPixel(h, v, &c);
        UInt32 rgb = UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8);
        switch (rgb) {
            case 0xFFFFFF: return 'w';
            case 0xFF0000: return 'r';
            case 0x000000: return 'k';
            case 0x00FFFF: return 'c';
            default: return '?';
        }
    }
};

// An arc is a wedge from twelve o'clock, clockwise: a quarter from 0 to 90
// is the top-right quarter; a negative extent goes the other way. The
// frame is the rim alone.
TEST_F(ShapeTest, ArcsGoClockwiseFromTwelveAndFramesAreTheRim) {
    gXGraphics->RGBForeColor(&kRed);
    Rect oval = {0, 0, 40, 40};
    UGraphics::PaintArc(&oval, 0, 90);
    EXPECT_EQ(At(30, 10), 'r');
    EXPECT_EQ(At(10, 10), 'w');
    EXPECT_EQ(At(30, 30), 'w');
    UGraphics::PaintArc(&oval, 0, -90);
    EXPECT_EQ(At(10, 10), 'r');
    EXPECT_EQ(At(10, 30), 'w');
    UGraphics::EraseArc(&oval, 0, 360);
    EXPECT_EQ(At(30, 10), 'w');
    UGraphics::FrameArc(&oval, 90, 180);  // the lower half's rim
    EXPECT_EQ(At(20, 39), 'r');
    EXPECT_EQ(At(20, 30), 'w');
    EXPECT_EQ(At(20, 0), 'w');
}

// Inverting twice gives the picture back; an inverted oval leaves the
// corners of its box alone.
TEST_F(ShapeTest, InversionsInvertTheirShapeOnly) {
    gXGraphics->RGBForeColor(&kRed);
    Rect box = {10, 10, 50, 50};
    UGraphics::PaintRect(&box);
    UGraphics::InvertOval(&box);
    EXPECT_EQ(At(30, 30), 'c');
    EXPECT_EQ(At(11, 11), 'r');
    UGraphics::InvertOval(&box);
    EXPECT_EQ(At(30, 30), 'r');
    UGraphics::InvertRect(&box);
    EXPECT_EQ(At(11, 11), 'c');
    EXPECT_EQ(At(50, 50), 'w');  // right and bottom edges are outside
    UGraphics::InvertArc(&box, 90, 90);  // the lower-right quarter
    EXPECT_EQ(At(40, 40), 'r');
    EXPECT_EQ(At(20, 40), 'c');
}

TEST(Shapes, WithoutACurrentPortTheCallFails) {
    XGraphics* saved = gXGraphics;
    gXGraphics = nullptr;
    Rect r = {0, 0, 1, 1};
    EXPECT_ASSERTION(UGraphics::PaintOval(&r), "currentPort != NULL");
    gXGraphics = saved;
}

}  // namespace
