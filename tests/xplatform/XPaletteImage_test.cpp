#include "XPaletteImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace tqgd;

namespace {

// The program's other tests may see the drawing library's own types.
using tqgd::gdFont;
using tqgd::gdImage;
using tqgd::gdCosT;
using tqgd::gdFontGetSmall;
using tqgd::gdImageBoundsSafe;
using tqgd::gdImageColorAllocate;
using tqgd::gdImageColorClosest;
using tqgd::gdImageColorExact;
using tqgd::gdImageColorResolve;
using tqgd::gdImageColorTransparent;
using tqgd::gdImageCopy;
using tqgd::gdImageCreate;
using tqgd::gdImageDestroy;
using tqgd::gdImageFilledArc;
using tqgd::gdImageFilledRectangle;
using tqgd::gdImageGetPixel;
using tqgd::gdImageLine;
using tqgd::gdImageSetBounds;
using tqgd::gdImageSetBrush;
using tqgd::gdImageSetMode;
using tqgd::gdImageSetPat;
using tqgd::gdImageSetPixel;
using tqgd::gdImageSetRow;
using tqgd::gdImageSetStyle;
using tqgd::gdImageSetTile;
using tqgd::gdImageString;
using tqgd::gdSinT;

const unsigned char kBlackPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const unsigned char kWhitePattern[8] = {0, 0, 0, 0, 0, 0, 0, 0};
const unsigned char kGrayPattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

struct ImageHolder {
    explicit ImageHolder(int sx, int sy) : im(gdImageCreate(sx, sy)) {
        if (im) gdImageSetPat(im, kBlackPattern);
    }
    ~ImageHolder() { gdImageDestroy(im); }
    gdImage* operator->() const { return im; }
    operator gdImage*() const { return im; }
    gdImage* im;
};

int Raw(const gdImage* im, int x, int y) { return im->pixels[y * im->sx + x]; }

std::vector<int> Snapshot(const gdImage* im) {
    return std::vector<int>(im->pixels, im->pixels + im->sx * im->sy);
}

// The bytes a PNG or JPEG writer hands its receiver.
std::string Written(void (*write)(const gdImage*, PngWriteProc, void*), const gdImage* im) {
    std::string bytes;
    write(
        im,
        [](const void* data, SInt32 n, void* refCon) {
            static_cast<std::string*>(refCon)->append(static_cast<const char*>(data), size_t(n));
        },
        &bytes);
    return bytes;
}

TEST(XPaletteImage, NewImageIsAllIndexZeroWithAnEmptyPalette) {
    ImageHolder im(7, 3);
    ASSERT_NE(im.im, nullptr);
    EXPECT_EQ(im->colorsTotal, 0);
    EXPECT_EQ(im->transparent, -1);
    EXPECT_EQ(im->mode, 8);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(im->pixels[i], 0);
    // The exclusive-or snapshot is made by the first exclusive-or drawing.
    EXPECT_EQ(im->xorPixels, nullptr);
    EXPECT_TRUE(gdImageBoundsSafe(im, 6, 2));
    EXPECT_FALSE(gdImageBoundsSafe(im, 7, 2));
    EXPECT_FALSE(gdImageBoundsSafe(im, 0, -1));
}

TEST(XPaletteImage, SizesThatCannotBeAllocatedGiveNoImage) {
    EXPECT_EQ(gdImageCreate(0, 10), nullptr);
    EXPECT_EQ(gdImageCreate(10, -1), nullptr);
    // Far more than one plane can hold.
    EXPECT_EQ(gdImageCreate(70000, 70000), nullptr);
    EXPECT_EQ(gdImageCreate(0x7FFFFFFF, 0x7FFFFFFF), nullptr);
}

// Every mode with every standard pattern, over a picture holding both the
// background (0) and another colour (5), drawn in colour 3 by lines (which
// take the exclusive-or snapshot).
TEST(XPaletteImage, TransferModesFollowThePatternBit) {
    // Result for: bit set over 0, bit set over 5, bit clear over 0, bit
    // clear over 5.
    struct ModeCase {
        int mode;
        int result[4];
    };
    const ModeCase modes[] = {
        {8, {3, 3, 0, 0}},  {9, {3, 3, 0, 5}},  {10, {3, 0, 0, 5}}, {11, {0, 0, 0, 5}},
        {12, {0, 0, 3, 3}}, {13, {0, 5, 3, 3}}, {14, {0, 5, 3, 0}}, {15, {0, 5, 0, 0}},
        // Outside 8 to 15 nothing is drawn.
        {3, {0, 5, 0, 5}},  {16, {0, 5, 0, 5}},
    };
    struct PatCase {
        const char* name;
        const unsigned char* pat;
        bool (*bit)(int x, int y);
    };
    const PatCase pats[] = {
        {"black", kBlackPattern, [](int, int) { return true; }},
        {"white", kWhitePattern, [](int, int) { return false; }},
        // Anchored at pixel (0, 0): (0, 0) set, (1, 0) clear.
        {"gray", kGrayPattern, [](int x, int y) { return (x + y) % 2 == 0; }},
    };
    const int W = 16, H = 12;
    auto before = [](int x, int y) { return ((x / 3 + y / 5) % 2) ? 5 : 0; };
    for (const ModeCase& m : modes) {
        for (const PatCase& p : pats) {
            ImageHolder im(W, H);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) im->pixels[y * W + x] = (unsigned char)before(x, y);
            gdImageSetPat(im, p.pat);
            gdImageSetMode(im, m.mode);
            for (int y = 0; y < H; ++y) gdImageLine(im, 0, y, W - 1, y, 3);
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    int which = (p.bit(x, y) ? 0 : 2) + (before(x, y) ? 1 : 0);
                    ASSERT_EQ(Raw(im, x, y), m.result[which])
                        << "mode " << m.mode << " " << p.name << " at " << x << "," << y;
                }
            }
        }
    }
}

// A row of cells sets exactly the pixels that setting each set cell's
// pixel alone would: in every mode and pattern, inside the bounds, across
// either side of them, above them, and in a colour that is no index.
TEST(XPaletteImage, RowOfCellsSetsWhatItsPixelsOneByOneSet) {
    const char cells[9] = {1, 0, 1, 1, 0, 0, 1, 0, 1};
    const unsigned char* pats[] = {kBlackPattern, kWhitePattern, kGrayPattern};
    struct Place {
        const char* name;
        int x, y;
    };
    // Bounds: columns 2 to 13, rows 1 to 10.
    const Place places[] = {{"inside", 3, 4}, {"across the left", -2, 5}, {"across the right", 8, 2},
                            {"above", 3, 0},  {"in the last row", 4, 10}};
    const int W = 16, H = 12;
    for (int mode : {8, 9, 10, 11, 12, 13, 14, 15, 3}) {
        for (const unsigned char* pat : pats) {
            for (const Place& at : places) {
                for (int color : {3, kMaxColors, kStyled}) {
                    ImageHolder rowWise(W, H), oneByOne(W, H);
                    for (gdImage* im : {rowWise.im, oneByOne.im}) {
                        for (int i = 0; i < W * H; ++i) im->pixels[i] = (unsigned char)(i % 3 == 0 ? 5 : 0);
                        gdImageSetBounds(im, 2, 13, 10, 1);
                        gdImageSetPat(im, pat);
                        gdImageSetMode(im, mode);
                        im->background = 7;
                    }
                    const int style[2] = {4, 6};
                    gdImageSetStyle(rowWise, style, 2);
                    gdImageSetStyle(oneByOne, style, 2);
                    gdImageSetRow(rowWise, at.x, at.y, cells, 9, color);
                    for (int cx = 0; cx < 9; ++cx)
                        if (cells[cx]) gdImageSetPixel(oneByOne, at.x + cx, at.y, color);
                    ASSERT_EQ(Snapshot(rowWise), Snapshot(oneByOne))
                        << "mode " << mode << ", pattern row " << int(pat[at.y & 7]) << ", " << at.name
                        << ", colour " << color;
                }
            }
        }
    }
}

// A PNG keeps every pixel's colour at each depth the palette's size gives
// (1, 2, 4 and 8 bits), whatever the width leaves over in a row's last byte.
TEST(XPaletteImage, PngKeepsEveryPixelAtEachDepth) {
    for (int colours : {2, 3, 4, 9, 16, 17}) {
        for (int width : {1, 5, 8, 13}) {
            ImageHolder im(width, 3);
            for (int i = 0; i < colours; ++i) gdImageColorAllocate(im, 10 * i, 255 - 7 * i, (31 * i) % 256);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x) im->pixels[y * width + x] = (unsigned char)((x * 7 + y * 3) % colours);
            const std::string bytes = Written(&WritePng, im);
            ImageHolder decoded(1, 1);
            gdImageDestroy(decoded.im);
            decoded.im = CreateFromPngOrJpegData(bytes.data(), SInt32(bytes.size()), 1000);
            ASSERT_NE(decoded.im, nullptr) << colours << " colours, " << width << " wide";
            ASSERT_EQ(decoded->sx, width);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x) {
                    const int want = Raw(im, x, y), got = Raw(decoded, x, y);
                    ASSERT_EQ(std::vector<int>({decoded->red[got], decoded->green[got], decoded->blue[got]}),
                              std::vector<int>({im->red[want], im->green[want], im->blue[want]}))
                        << colours << " colours, " << width << " wide, at " << x << "," << y;
                }
        }
    }
}

TEST(XPaletteImage, PatternIsAnchoredAtTheImageOrigin) {
    ImageHolder im(20, 20);
    gdImageSetPat(im, kGrayPattern);
    gdImageFilledRectangle(im, 0, 0, 7, 7, 4);
    EXPECT_EQ(Raw(im, 0, 0), 4);
    EXPECT_EQ(Raw(im, 1, 0), 0);
    EXPECT_EQ(Raw(im, 0, 1), 0);
    EXPECT_EQ(Raw(im, 1, 1), 4);

    // One dot in the corner of each 8x8 tile: a shape starting elsewhere
    // still gets the dots at multiples of 8.
    const unsigned char dot[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};
    ImageHolder dots(20, 20);
    gdImageSetPat(dots, dot);
    gdImageSetMode(dots, 9);
    gdImageFilledRectangle(dots, 5, 3, 19, 19, 2);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(Raw(dots, x, y), (x % 8 == 0 && y % 8 == 0 && x >= 5 && y >= 3) ? 2 : 0) << x << "," << y;
}

TEST(XPaletteImage, ExclusiveOrLineTwiceRestoresThePicture) {
    ImageHolder im(30, 20);
    ImageHolder brush(3, 3);
    gdImageColorAllocate(im, 255, 255, 255);
    gdImageColorAllocate(im, 0, 0, 0);
    gdImageColorAllocate(brush, 0, 0, 0);
    // Something already drawn under part of the stroke.
    gdImageFilledRectangle(im, 8, 0, 11, 19, 1);
    std::vector<int> original = Snapshot(im);

    gdImageSetBrush(im, brush);
    gdImageSetMode(im, 10);
    gdImageLine(im, 5, 5, 15, 5, kBrushed);
    // The stroke covers x 4 to 16, y 4 to 6. Overlapping stamps of the one
    // line compare with the picture before it, so nothing flickers back.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            bool covered = x >= 4 && x <= 16 && y >= 4 && y <= 6;
            int was = original[y * 30 + x];
            int want = covered ? (was ? 0 : 1) : was;
            ASSERT_EQ(Raw(im, x, y), want) << x << "," << y;
        }
    }
    gdImageLine(im, 5, 5, 15, 5, kBrushed);
    EXPECT_EQ(Snapshot(im), original);
}

// A brushed line is the brush stamped on every point of the plain line:
// the points come from the same line drawn in a plain colour on a larger
// scratch picture, each stamped through the per-pixel brush.
TEST(XPaletteImage, BrushedLineIsTheBrushStampedOnEveryPointOfTheLine) {
    struct Case {
        int x1, y1, x2, y2;
        int penW, penH;
        int mode;
        const unsigned char* pat;
        bool bounded;
    };
    const Case cases[] = {
        {3, 4, 30, 4, 3, 3, kPatCopy, kBlackPattern, false},     // level
        {7, 2, 7, 25, 2, 4, kPatCopy, kBlackPattern, false},     // upright, even pen
        {2, 3, 33, 17, 4, 4, kPatCopy, kBlackPattern, false},    // shallow, down
        {33, 17, 2, 3, 4, 4, kPatCopy, kBlackPattern, false},    // the same drawn back
        {5, 26, 31, 9, 8, 8, kPatCopy, kBlackPattern, false},    // shallow, up, halo-sized
        {10, 2, 16, 27, 3, 2, kPatCopy, kBlackPattern, false},   // steep, down
        {16, 27, 10, 2, 5, 1, kPatCopy, kBlackPattern, false},   // steep, drawn upward
        {4, 4, 24, 24, 1, 1, kPatCopy, kBlackPattern, false},    // diagonal, one pixel
        {12, 12, 12, 12, 6, 3, kPatCopy, kBlackPattern, false},  // a single point
        {-20, -6, 55, 40, 8, 8, kPatCopy, kBlackPattern, false}, // past every edge
        {-3, 14, 45, 11, 7, 5, kPatCopy, kBlackPattern, true},   // across the bounds
        {30, -9, 20, 50, 4, 6, kPatCopy, kBlackPattern, true},
        {3, 5, 34, 22, 4, 4, kPatCopy, kGrayPattern, false},     // patterned
        {3, 5, 34, 22, 4, 4, kPatOr, kGrayPattern, false},
        {3, 5, 34, 22, 4, 4, kNotPatCopy, kGrayPattern, false},
        {3, 5, 34, 22, 4, 4, kPatBic, kBlackPattern, false},
        {28, 3, 6, 24, 5, 5, kPatXor, kBlackPattern, false},     // exclusive-or
        {28, 3, 6, 24, 5, 5, kNotPatXor, kGrayPattern, false},
    };
    const int kW = 40, kH = 30, kOff = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2 << " pen "
                                        << c.penW << "x" << c.penH << " mode " << c.mode);
        ImageHolder fast(kW, kH), slow(kW, kH);
        ImageHolder brush(c.penW, c.penH);
        gdImageColorAllocate(brush, 0, 0, 0);
        for (gdImage* im : {fast.im, slow.im}) {
            gdImageColorAllocate(im, 255, 255, 255);
            gdImageColorAllocate(im, 0, 0, 0);
            gdImageColorAllocate(im, 200, 0, 0);
            im->background = 2;
            // Something already drawn under part of the line.
            gdImageFilledRectangle(im, 10, 0, 19, kH - 1, 1);
            if (c.bounded) gdImageSetBounds(im, 6, 33, 23, 4);
            gdImageSetBrush(im, brush);
            gdImageSetPat(im, c.pat);
            gdImageSetMode(im, c.mode);
        }
        gdImageLine(fast, c.x1, c.y1, c.x2, c.y2, kBrushed);

        ImageHolder path(kW + 2 * kOff, kH + 2 * kOff);
        gdImageLine(path, c.x1 + kOff, c.y1 + kOff, c.x2 + kOff, c.y2 + kOff, 1);
        CopyXorPixels(slow);
        int points = 0;
        for (int y = 0; y < path->sy; ++y) {
            for (int x = 0; x < path->sx; ++x) {
                if (Raw(path, x, y) != 1) continue;
                gdImageSetPixel(slow, x - kOff, y - kOff, kBrushed);
                ++points;
            }
        }
        ASSERT_GT(points, 0);
        EXPECT_EQ(Snapshot(fast), Snapshot(slow));
    }

    // A brush of two colours is stamped point by point, each stamp over
    // the last: only the last point keeps its red corner.
    ImageHolder im(20, 20);
    ImageHolder twoTone(2, 2);
    gdImageColorAllocate(im, 255, 255, 255);
    gdImageColorAllocate(twoTone, 0, 0, 0);
    gdImageColorAllocate(twoTone, 200, 0, 0);
    twoTone->pixels[3] = 1;
    gdImageSetBrush(im, twoTone);
    gdImageLine(im, 5, 5, 5, 8, kBrushed);
    int black = gdImageColorExact(im, 0, 0, 0), red = gdImageColorExact(im, 200, 0, 0);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            bool stroke = x >= 4 && x <= 5 && y >= 4 && y <= 8;
            int want = !stroke ? 0 : (x == 5 && y == 8) ? red : black;
            ASSERT_EQ(Raw(im, x, y), want) << x << "," << y;
        }
    }
}

TEST(XPaletteImage, BoundsLimitWritesAndReads) {
    ImageHolder im(30, 30);
    im->pixels[5 * 30 + 5] = 7;
    // The argument order is minX, maxX, maxY, minY.
    gdImageSetBounds(im, 10, 20, 20, 10);
    EXPECT_EQ(gdImageGetPixel(im, 5, 5), 0);
    EXPECT_EQ(Raw(im, 5, 5), 7);
    gdImageFilledRectangle(im, 0, 0, 29, 29, 2);
    int count = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 20;
            if (inside) {
                EXPECT_EQ(Raw(im, x, y), 2);
                EXPECT_EQ(gdImageGetPixel(im, x, y), 2);
                ++count;
            } else {
                EXPECT_EQ(Raw(im, x, y), x == 5 && y == 5 ? 7 : 0);
            }
        }
    }
    EXPECT_EQ(count, 121);
    // Unequal numbers show which is which.
    ImageHolder small(12, 12);
    gdImageSetBounds(small, 2, 5, 9, 7);
    gdImageFilledRectangle(small, 0, 0, 11, 11, 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(Raw(small, x, y), (x >= 2 && x <= 5 && y >= 7 && y <= 9) ? 1 : 0) << x << "," << y;

    // Bounds reaching past the image stay inside it.
    gdImageSetBounds(im, -100, 1000, 1000, -100);
    gdImageFilledRectangle(im, -50, -50, 100, 100, 3);
    gdImageLine(im, -40, -40, 80, 80, 4);
    gdImageSetPixel(im, 30, 0, 4);
    gdImageSetPixel(im, 0, 30, 4);
    EXPECT_EQ(gdImageGetPixel(im, 30, 0), 0);
    EXPECT_EQ(gdImageGetPixel(im, -1, 0), 0);
    EXPECT_EQ(Raw(im, 29, 29), 4);
    EXPECT_EQ(Raw(im, 0, 0), 4);
    EXPECT_EQ(Raw(im, 29, 0), 3);
}

TEST(XPaletteImage, FilledArcFromZeroToNinetyIsTheQuarterFromThreeToSix) {
    ImageHolder im(41, 41);
    gdImageFilledArc(im, 20, 20, 40, 40, 0, 90, 1);
    int set = 0;
    for (int y = 0; y < 41; ++y) {
        for (int x = 0; x < 41; ++x) {
            if (!Raw(im, x, y)) continue;
            ++set;
            EXPECT_GE(x, 20) << x << "," << y;
            EXPECT_GE(y, 20) << x << "," << y;
            EXPECT_LE((x - 20) * (x - 20) + (y - 20) * (y - 20), 21 * 21) << x << "," << y;
        }
    }
    // Most of the quarter disc of radius 20 (about 314 pixels).
    EXPECT_GT(set, 290);
    EXPECT_EQ(Raw(im, 30, 30), 1);
    EXPECT_EQ(Raw(im, 38, 21), 1);
    EXPECT_EQ(Raw(im, 21, 38), 1);

    // The whole turn is a filled disc; the end is raised past the start.
    ImageHolder disc(41, 41);
    gdImageFilledArc(disc, 20, 20, 40, 40, 10, 9, 1);
    for (auto [x, y] : {std::pair{20, 20}, {5, 20}, {35, 20}, {20, 5}, {20, 35}, {8, 8}, {32, 32}})
        EXPECT_EQ(Raw(disc, x, y), 1) << x << "," << y;
    EXPECT_EQ(Raw(disc, 1, 1), 0);
    // Angles far below zero still land in the tables.
    ImageHolder negative(41, 41);
    gdImageFilledArc(negative, 20, 20, 40, 40, -720, -630, 1);
    EXPECT_EQ(Snapshot(negative), Snapshot(im));
}

TEST(XPaletteImage, TrigTablesAreScaledBy1024) {
    for (int i = 0; i < 360; ++i) {
        EXPECT_NEAR(gdCosT[i], 1024 * std::cos(i * M_PI / 180), 1.0) << i;
        EXPECT_NEAR(gdSinT[i], 1024 * std::sin(i * M_PI / 180), 1.0) << i;
    }
    EXPECT_EQ(gdCosT[0], 1024);
    EXPECT_EQ(gdSinT[90], 1024);
    EXPECT_EQ(gdCosT[180], -1024);
}

TEST(XPaletteImage, PaletteAllocationResolutionAndFullPalette) {
    ImageHolder im(4, 4);
    EXPECT_EQ(gdImageColorAllocate(im, 10, 20, 30), 0);
    // Allocation never searches: the same colour takes a second entry.
    EXPECT_EQ(gdImageColorAllocate(im, 10, 20, 30), 1);
    EXPECT_EQ(gdImageColorExact(im, 10, 20, 30), 0);
    EXPECT_EQ(gdImageColorExact(im, 10, 20, 31), -1);
    EXPECT_EQ(gdImageColorResolve(im, 10, 20, 30), 0);
    EXPECT_EQ(gdImageColorResolve(im, 200, 0, 0), 2);
    EXPECT_EQ(gdImageColorClosest(im, 190, 5, 5), 2);

    for (int i = im->colorsTotal; i < 256; ++i) gdImageColorAllocate(im, 255, 255, 255);
    EXPECT_EQ(im->colorsTotal, 256);
    EXPECT_EQ(gdImageColorAllocate(im, 1, 2, 3), -1);
    EXPECT_EQ(gdImageColorResolve(im, 250, 250, 250), 3);
    EXPECT_EQ(gdImageColorResolve(im, 9, 19, 29), 0);

    // However far the nearest entry is, a full palette resolves to it.
    ImageHolder white(2, 2);
    for (int i = 0; i < 256; ++i) gdImageColorAllocate(white, 255, 255, 255);
    EXPECT_EQ(gdImageColorResolve(white, 0, 0, 0), 0);
    EXPECT_EQ(gdImageColorClosest(white, 0, 0, 0), 0);

    ImageHolder empty(2, 2);
    EXPECT_EQ(gdImageColorClosest(empty, 0, 0, 0), -1);
}

TEST(XPaletteImage, IndexesOutsideThePaletteAreNotStored) {
    ImageHolder im(4, 4);
    gdImageSetPixel(im, 1, 1, -1);
    gdImageSetPixel(im, 1, 2, 256);
    gdImageSetPixel(im, 1, 3, kTransparent);
    EXPECT_EQ(Snapshot(im), std::vector<int>(16, 0));
}

TEST(XPaletteImage, StylesTilesAndCopies) {
    ImageHolder im(10, 3);
    const int style[] = {1, kTransparent, 2};
    gdImageSetStyle(im, style, 3);
    gdImageLine(im, 0, 0, 9, 0, kStyled);
    const int row[] = {1, 0, 2, 1, 0, 2, 1, 0, 2, 1};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Raw(im, x, 0), row[x]) << x;
    gdImageSetStyle(im, nullptr, 0);
    gdImageLine(im, 0, 1, 9, 1, kStyled);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Raw(im, x, 1), 0);

    // A tile repeats from the image's origin; its transparent index is
    // skipped; its colours are resolved in the image.
    ImageHolder tile(2, 1);
    gdImageColorAllocate(tile, 0, 0, 0);
    gdImageColorAllocate(tile, 9, 9, 9);
    tile->pixels[0] = 1;
    gdImageColorTransparent(tile, 0);
    gdImageSetTile(im, tile);
    gdImageLine(im, 0, 2, 9, 2, kTiled);
    int nine = gdImageColorExact(im, 9, 9, 9);
    ASSERT_GE(nine, 0);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Raw(im, x, 2), x % 2 == 0 ? nine : 0) << x;

    // Copy: the source's transparent pixels are skipped, its colours found
    // or added.
    ImageHolder src(2, 2);
    gdImageColorAllocate(src, 50, 50, 50);
    gdImageColorAllocate(src, 9, 9, 9);
    gdImageColorAllocate(src, 60, 70, 80);
    src->pixels[0] = 1;
    src->pixels[1] = 2;
    src->pixels[2] = 0;
    src->pixels[3] = 2;
    gdImageColorTransparent(src, 0);
    ImageHolder dst(4, 4);
    gdImageColorAllocate(dst, 0, 0, 0);
    gdImageColorAllocate(dst, 9, 9, 9);
    gdImageFilledRectangle(dst, 0, 0, 3, 3, 0);
    gdImageCopy(dst, src, 1, 1, 0, 0, 2, 2);
    EXPECT_EQ(Raw(dst, 1, 1), 1);
    EXPECT_EQ(Raw(dst, 2, 1), 2);
    EXPECT_EQ(Raw(dst, 1, 2), 0);
    EXPECT_EQ(Raw(dst, 2, 2), 2);
    EXPECT_EQ(dst->colorsTotal, 3);
    EXPECT_EQ(dst->red[2], 60);
}

TEST(XPaletteImage, SmallFontIsSixByThirteen) {
    const gdFont* f = gdFontGetSmall();
    EXPECT_EQ(f->w, 6);
    EXPECT_EQ(f->h, 13);
    ImageHolder im(20, 13);
    const unsigned char text[] = "Hi";
    gdImageString(im, f, 0, 0, text, 2, 1);
    int left = 0, right = 0;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 20; ++x)
            if (Raw(im, x, y)) (x < 6 ? left : right)++;
    EXPECT_GT(left, 5);
    EXPECT_GT(right, 2);
    for (int y = 0; y < 13; ++y)
        for (int x = 12; x < 20; ++x) EXPECT_EQ(Raw(im, x, y), 0);
}

// A receiver that fails ends the image with its error, and leaves nothing
// of the failure behind once the caller has handled it.
TEST(XPaletteImage, FailingPngOrJpegReceiverEndsTheImageCleanly) {
    // Big enough that the JPEG fills its output buffer more than once.
    ImageHolder im(400, 400);
    gdImageColorAllocate(im, 0, 0, 0);
    gdImageColorAllocate(im, 250, 10, 10);
    for (int y = 0; y < 400; y += 3) gdImageLine(im, 0, y, 399, 399 - y, 1);
    struct Counter {
        int calls = 0;
        int failAt = 1;
    };
    auto fail = [](const void*, SInt32, void* refCon) {
        auto* c = static_cast<Counter*>(refCon);
        if (++c->calls == c->failAt) XThrow(-36);
    };
    for (auto write : {&WritePng, &WriteJpeg}) {
        // The first call, and a later one, fail.
        for (int failAt : {1, 2}) {
            Counter counter;
            counter.failAt = failAt;
            for (int round = 0; round < 3; ++round) {
                counter.calls = 0;
                EXPECT_XTHROW(write(im, fail, &counter), -36);
                EXPECT_EQ(std::current_exception(), nullptr);
                EXPECT_EQ(counter.calls, failAt);
            }
        }
    }
}

// The JPEG of a picture decodes (libjpeg's reader through libgd) to the
// palette's colours, block by block, at the picture's size; a picture
// JPEG cannot hold is refused.
TEST(XPaletteImage, JpegHoldsThePalettesColours) {
    ImageHolder im(32, 16);
    const int colours[4][3] = {{255, 255, 255}, {200, 0, 0}, {0, 150, 0}, {20, 20, 220}};
    for (const auto& c : colours) gdImageColorAllocate(im, c[0], c[1], c[2]);
    for (int i = 0; i < 4; ++i) gdImageFilledRectangle(im, 8 * i, 0, 8 * i + 7, 15, i);
    const std::string bytes = Written(&WriteJpeg, im);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
    ImageHolder decoded(1, 1);
    gdImageDestroy(decoded.im);
    decoded.im = CreateFromPngOrJpegData(bytes.data(), SInt32(bytes.size()), 1000);
    ASSERT_NE(decoded.im, nullptr);
    EXPECT_EQ(decoded->sx, 32);
    EXPECT_EQ(decoded->sy, 16);
    for (int i = 0; i < 4; ++i)
        for (int y : {0, 7, 8, 15})
            for (int x : {8 * i, 8 * i + 7}) {
                const int got = Raw(decoded, x, y);
                EXPECT_NEAR(decoded->red[got], colours[i][0], 6) << x << "," << y;
                EXPECT_NEAR(decoded->green[got], colours[i][1], 6) << x << "," << y;
                EXPECT_NEAR(decoded->blue[got], colours[i][2], 6) << x << "," << y;
            }

    ImageHolder tooWide(70000, 1);
    if (tooWide.im != nullptr) EXPECT_XTHROW(WriteJpeg(tooWide, [](const void*, SInt32, void*) {}, nullptr), kErrParam);
}

}  // namespace
