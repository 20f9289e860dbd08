/*
 * Draws small pictures on a paletted surface and checks the result pixel by pixel, mostly as
 * palette indexes rather than colours. Indexes follow the order in which colours are added, so the
 * order of the colour calls at the start of a test decides which number each later check looks
 * for. Drawn pictures are compared with text masks, with counts, with the gd library's own text
 * drawing, or, after writing as PNG, with what a separate reader decodes. Other tests cover fonts,
 * clipping, loading of picture files and the errors and assertions for bad input. The last test
 * compares one mixed drawing with a picture kept on disk.
 */
#include "XGraphics.h"

#include <gtest/gtest.h>

#include <gd.h>
#include <gdfonts.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "PngRead.h"
#include "TestSupport.h"
#include "XFile.h"
#include "XMemory.h"
#include "XPaletteImage.h"

namespace {

// Channels are 16 bits wide here and 8 bits in the palette: 65535 is stored as 255.
const RGBColor kWhite = {65535, 65535, 65535};
const RGBColor kBlack = {0, 0, 0};
const RGBColor kRed = {65535, 0, 0};
const RGBColor kGreen = {0, 65535, 0};
const RGBColor kBlue = {0, 0, 65535};

// Rect literals are (top, left, bottom, right), the field order.
Rect R(SInt16 top, SInt16 left, SInt16 bottom, SInt16 right) { return Rect{top, left, bottom, right}; }

// Returns the palette index at column x, row y, not a colour. The arguments run x first, unlike R,
// which takes top before left. Nothing checks the range, so callers must stay inside the picture.
int Pixel(XGraphics& g, int x, int y) {
    const tqgd::gdImage* im = g.GetImage();
    return im->pixels[y * im->sx + x];
}

// Each comparison adds 0 or 1, so the sum is the number of pixels holding the index.
int CountIndex(XGraphics& g, int index) {
    const tqgd::gdImage* im = g.GetImage();
    int n = 0;
    for (int i = 0; i < im->sx * im->sy; ++i) n += im->pixels[i] == index;
    return n;
}

// The set of pixels holding index, as text rows (for readable failures).
std::string Mask(XGraphics& g, int index) {
    // Every row ends in a newline, so pixel (x, y) is found at y * (width + 1) + x in the text.
    // The arc test relies on this stride.
    const tqgd::gdImage* im = g.GetImage();
    std::string s;
    for (int y = 0; y < im->sy; ++y) {
        for (int x = 0; x < im->sx; ++x) s += im->pixels[y * im->sx + x] == index ? '#' : '.';
        s += '\n';
    }
    return s;
}

// Writes the picture to a stream in memory and returns the PNG as a vector. The bytes are copied
// out before the stream is let go, so the result does not depend on the stream's handle.
std::vector<unsigned char> PngBytes(XGraphics& g) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 4096);
    g.WriteAsPNG(out);
    Handle h = out->GetStreamHandle();
    std::vector<unsigned char> bytes(*h, *h + XGetHandleSize(h));
    CObject::ForgetCObject(&out);
    return bytes;
}

// The stream is closed when the function returns, so a caller can open the file for reading
// straight away. Binary mode keeps the PNG bytes unchanged.
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A fresh white picture with black as the pen colour.
struct Surface {
    // The order matters: white is added first and becomes index 0, black becomes index 1. Tests
    // therefore look for 1 to find what the pen drew and for 0 to find untouched background, and
    // the next new colour gets 2.
    Surface(UInt16 w, UInt16 h) : g(w, h) {
        g.RGBBackColor(&kWhite);
        g.RGBForeColor(&kBlack);
    }
    XGraphics g;
};

// Right and bottom edges belong to a rectangle: (0, 0, 9, 9) covers all 100 pixels of a 10 by 10
// picture, and (2, 2, 3, 3) covers 4 pixels, not 1.
TEST(XGraphics, EraseAndPaintIncludeBothCorners) {
    XGraphics g(10, 10);
    g.RGBBackColor(&kWhite);
    Rect all = R(0, 0, 9, 9);
    g.EraseRect(&all);
    EXPECT_EQ(CountIndex(g, 0), 100);
    EXPECT_EQ(g.GetImage()->red[0], 255);
    g.RGBForeColor(&kBlack);
    Rect small = R(2, 2, 3, 3);
    g.PaintRect(&small);
    EXPECT_EQ(CountIndex(g, 1), 4);
    EXPECT_EQ(Pixel(g, 2, 2), 1);
    EXPECT_EQ(Pixel(g, 3, 3), 1);

    RGBColor c;
    g.GetBackColor(&c);
    EXPECT_EQ(c.red, 65535);
    g.GetForeColor(&c);
    EXPECT_EQ(c.red, 0);
    // A foreground colour reuses an equal entry; a background always takes
    // a new one.
    g.RGBForeColor(&kWhite);
    // White is already entry 0, so the count stays at 2. The two equal red backgrounds below then
    // add entries 2 and 3, which makes 4.
    EXPECT_EQ(g.GetImage()->colorsTotal, 2);
    g.RGBBackColor(&kRed);
    g.RGBBackColor(&kRed);
    EXPECT_EQ(g.GetImage()->colorsTotal, 4);
}

// No erase is called: the untouched pixels all hold index 0, and the first background becomes
// entry 0, so setting it is enough to colour them.
TEST(XGraphics, FirstBackgroundColoursTheWholePicture) {
    XGraphics g(5, 5);
    g.RGBBackColor(&kGreen);
    std::vector<unsigned char> png = PngBytes(g);
    tqtest::PngIndexed img = tqtest::ReadIndexedPng(png);
    ASSERT_TRUE(img.ok) << img.error;
    ASSERT_EQ(img.palette.size(), 1u);
    EXPECT_EQ(img.palette[0], 0x00FF00u);
    for (unsigned char p : img.pixels) EXPECT_EQ(p, 0);
}

TEST(XGraphics, TwoByTwoPenLine) {
    Surface s(10, 10);
    // The pen hangs right and down from its path. Moving its corner from x = 0 to x = 4 with a
    // width of 2 inks columns 0 to 5, and the height of 2 inks rows 0 and 1.
    s.g.PenSize(2, 2);
    s.g.MoveTo(0, 0);
    s.g.LineTo(4, 0);
    EXPECT_EQ(Mask(s.g, 1),
              "######....\n"
              "######....\n"
              "..........\n"
              "..........\n"
              "..........\n"
              "..........\n"
              "..........\n"
              "..........\n"
              "..........\n"
              "..........\n");
    // The pen was left at (5, 1): a thin red line from there.
    s.g.PenSize(1, 1);
    // Red is the third colour and so index 2, which lets the mask show the second line alone. That
    // line is upright only if it starts at x = 5; from (4, 0) it would slant.
    s.g.RGBForeColor(&kRed);
    s.g.LineTo(5, 6);
    EXPECT_EQ(Mask(s.g, 2),
              "..........\n"
              ".....#....\n"
              ".....#....\n"
              ".....#....\n"
              ".....#....\n"
              ".....#....\n"
              ".....#....\n"
              "..........\n"
              "..........\n"
              "..........\n");
    // Pen sizes go width first, then height, both when set and when read.
    SInt16 w, h;
    s.g.PenSize(3, 2);
    s.g.GetPenSize(&w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
}

// Size, pattern and mode are all changed first, so the check fails if PenNormal leaves the size or
// the pattern behind: the line must be one row high and have no gaps.
TEST(XGraphics, PenNormalRestoresTheSolidOnePixelPen) {
    Surface s(8, 3);
    Pattern gray;
    s.g.GetGrayPat(&gray);
    s.g.PenSize(3, 2);
    s.g.PenPat(&gray);
    s.g.PenMode(patXor);
    s.g.PenNormal();
    SInt16 w, h;
    s.g.GetPenSize(&w, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    s.g.MoveTo(0, 1);
    s.g.LineTo(7, 1);
    EXPECT_EQ(Mask(s.g, 1), "........\n########\n........\n");

    Pattern p;
    s.g.GetBlackPat(&p);
    for (UInt8 b : p.pat) EXPECT_EQ(b, 0xFF);
    s.g.GetWhitePat(&p);
    for (UInt8 b : p.pat) EXPECT_EQ(b, 0x00);
    // 0xAA is 10101010 and 0x55 is 01010101, so rows alternate and form a checkerboard.
    EXPECT_EQ(gray.pat[0], 0xAA);
    EXPECT_EQ(gray.pat[1], 0x55);
}

TEST(XGraphics, PenPatternAndModeApplyToLinesAndFramesOnly) {
    Surface s(8, 8);
    Pattern gray;
    s.g.GetGrayPat(&gray);
    s.g.PenPat(&gray);
    s.g.PenMode(patOr);
    // This frame runs along the outermost pixels of the 8 by 8 picture. Row 0 uses 0xAA and inks
    // the even columns; row 1 uses 0x55, so its left edge at column 0 stays blank and its right
    // edge at column 7 is inked.
    Rect frame = R(0, 0, 7, 7);
    s.g.FrameRect(&frame);
    // The frame is one pixel wide whatever the pen size, patterned from the
    // picture's origin; the fill afterwards is solid again.
    EXPECT_EQ(Mask(s.g, 1),
              "#.#.#.#.\n"
              ".......#\n"
              "#.......\n"
              ".......#\n"
              "#.......\n"
              ".......#\n"
              "#.......\n"
              ".#.#.#.#\n");
    Rect inner = R(2, 2, 5, 5);
    s.g.PaintRect(&inner);
    // In row 2 the gray pattern has column 3 clear, so ink here shows that the fill ignored the
    // pen pattern. Column 2 would be inked either way.
    EXPECT_EQ(Pixel(s.g, 3, 2), 1);
    EXPECT_EQ(Pixel(s.g, 2, 2), 1);
}

TEST(XGraphics, TextMetricsAndPlacement) {
    Surface s(60, 30);
    const unsigned char* hello = "Hello"_p;
    // Widths come to 6 per character plus 1: five characters give 31, one gives 7.
    EXPECT_EQ(s.g.GetStringWidth(hello), 31);
    // Offset 1 skips the length byte of the Pascal string, so both calls measure the same five
    // characters.
    EXPECT_EQ(s.g.GetTextWidth(hello, 1, 5), s.g.GetStringWidth(hello));
    // Five bytes are offered but measuring stops at the NUL, leaving "ab": 2 * 6 + 1 = 13.
    EXPECT_EQ(s.g.GetTextWidth(reinterpret_cast<const unsigned char*>("ab\0cd"), 0, 5), 13);
    EXPECT_EQ(s.g.GetOneCharWidth('x'), 7);
    // The requested size is remembered, yet the metrics stay those of the one built-in font:
    // ascent 13, descent 2 and leading 1 add up to the height of 16.
    s.g.FontSize(24);
    EXPECT_EQ(s.g.GetFontSize(), 24);
    EXPECT_EQ(s.g.GetFontHeight(), 16);
    EXPECT_EQ(s.g.GetFontAscent(), 13);
    EXPECT_EQ(s.g.GetFontDescent(), 2);
    EXPECT_EQ(s.g.GetFontLeading(), 1);

    // The pen's y is the baseline. With an ascent of 13 the text's top row is 20 - 13 = 7, the y
    // given to gd below.
    s.g.MoveTo(10, 20);
    s.g.DrawString(hello);
    // The same text drawn by the font's own library at the top-left (10, 7).
    gdImagePtr ref = gdImageCreate(60, 30);
    // White must be allocated before black, as on the surface, because the loop compares indexes
    // and not colours.
    gdImageColorAllocate(ref, 255, 255, 255);
    int black = gdImageColorAllocate(ref, 0, 0, 0);
    gdImageString(ref, gdFontGetSmall(), 10, 7, (unsigned char*)"Hello", black);
    int inked = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 60; ++x) {
            EXPECT_EQ(Pixel(s.g, x, y), gdImagePalettePixel(ref, x, y)) << x << "," << y;
            // Only indexes 0 and 1 occur at this point, so the sum counts black pixels. It guards
            // against both pictures being blank and therefore equal.
            inked += Pixel(s.g, x, y);
        }
    }
    gdImageDestroy(ref);
    EXPECT_GT(inked, 20);
    for (int x = 0; x < 60; ++x) EXPECT_EQ(Pixel(s.g, x, 6), 0);
    // The pen did not move: a line from it starts at (10, 20).
    s.g.RGBForeColor(&kRed);
    s.g.LineTo(10, 25);
    EXPECT_EQ(Pixel(s.g, 10, 20), 2);
    EXPECT_EQ(Pixel(s.g, 10, 25), 2);

    // Text stops at a NUL among the bytes.
    Surface t(30, 15);
    // A baseline of 13 puts the top of the text at row 0, so a whole glyph fits into the 15 rows.
    t.g.MoveTo(0, 13);
    t.g.DrawText("\0Hi", 0, 3);
    EXPECT_EQ(CountIndex(t.g, 1), 0);
    // Offset 1 and length 1 pick out the H alone. It must stay within its own cell of 6 columns,
    // so everything from column 6 on is still blank.
    t.g.DrawText("xHi", 1, 1);
    EXPECT_GT(CountIndex(t.g, 1), 0);
    for (int y = 0; y < 15; ++y)
        for (int x = 6; x < 30; ++x) EXPECT_EQ(Pixel(t.g, x, y), 0);
}

TEST(XGraphics, FontFamiliesAndNames) {
    XGraphics g(10, 10);
    // Family 3 is what a new surface starts with, and also what an unsupported number falls back
    // to, as 21 does below.
    EXPECT_EQ(g.GetFontFamily(), 3);
    g.FontFamily(2);
    EXPECT_EQ(g.GetFontFamily(), 2);
    const struct {
        SInt16 style;
        const char* name;
    } styles[] = {{0, "TimesRoman"},
                  {bold, "TimesBold"},
                  {bold | italic, "TimesBoldItalic"},
                  {italic, "TimesItalic"},
                  {underline, "TimesRoman"}};
    for (const auto& st : styles) {
        g.FontStyle(st.style);
        EXPECT_EQ(g.GetFontStyle(), st.style);
        EXPECT_EQ(tqtest::P(g.GetStyledFontFamilyName()), st.name);
    }
    // Family 4 has no separate bold italic name here: the italic part is dropped and the bold name
    // is returned.
    g.FontFamily(4);
    g.FontStyle(bold | italic);
    EXPECT_EQ(tqtest::P(g.GetStyledFontFamilyName()), "CourierBold");
    g.FontFamily(21);
    EXPECT_EQ(g.GetFontFamily(), 3);
    g.FontStyle(bold);
    EXPECT_EQ(tqtest::P(g.GetStyledFontFamilyName()), "HelveticaBold");
    g.TextMode(patOr);
    EXPECT_EQ(g.GetTextMode(), patOr);

    Str255 name;
    // GetFontName and the styled name do not agree for number 4: this one gives Geneva, the styled
    // name above is a Courier one.
    g.GetFontName(4, name);
    EXPECT_EQ(tqtest::P(name), "Geneva");

    // The capture has to exist before the lookup, since the message is written during the call. An
    // unknown name is not an error: it yields family 3 and a debug line.
    tqtest::CapturingDebug debug;
    EXPECT_EQ(g.GetFontNumber("Lucida Grande"_p), 3);
    EXPECT_EQ(debug.itsText, "XGraphics::GetFontNumber() - Lucida Grande mapped to 3\r");
}

TEST(XGraphics, SetOriginMovesTheAperture) {
    LongRect box;
    // SetLongRect takes left, top, right, bottom, a different order from R. Both ends count, so
    // this surface is 200 wide and 100 high.
    SetLongRect(&box, 0, 0, 199, 99);
    XGraphics g(&box);
    g.RGBBackColor(&kWhite);
    g.RGBForeColor(&kBlack);
    g.SetOrigin(100, 50);
    LongRect ap;
    g.GetAperture(&ap);
    EXPECT_EQ(ap.left, 100);
    EXPECT_EQ(ap.top, 50);
    EXPECT_EQ(ap.right, 299);
    EXPECT_EQ(ap.bottom, 149);
    // Drawing coordinates are local: with the origin at (100, 50), that point is the picture's
    // pixel (0, 0). Pixel still takes picture coordinates.
    Rect dot = R(50, 100, 50, 100);
    g.PaintRect(&dot);
    EXPECT_EQ(Pixel(g, 0, 0), 1);
    EXPECT_EQ(CountIndex(g, 1), 1);
    // The clip stays where it was in local coordinates: (0, 0) to
    // (199, 99), which now covers only the picture's top-left part.
    Rect all = R(-1000, -1000, 1000, 1000);
    g.PaintRect(&all);
    // The aperture spans x 100 to 299 and y 50 to 149, the clip x 0 to 199 and y 0 to 99. They
    // share x 100 to 199 and y 50 to 99, which is 100 by 50 pixels.
    EXPECT_EQ(CountIndex(g, 1), 100 * 50);
    EXPECT_EQ(Pixel(g, 99, 49), 1);
    EXPECT_EQ(Pixel(g, 100, 49), 0);

    // A surface made on a rectangle away from zero.
    LongRect away;
    SetLongRect(&away, 1000, -20, 1009, -11);
    XGraphics h(&away);
    h.RGBBackColor(&kWhite);
    h.RGBForeColor(&kBlack);
    // The bottom right corner in local coordinates: 1009 - 1000 = 9 and -11 - (-20) = 9, hence
    // pixel (9, 9).
    Rect corner = R(-11, 1009, -11, 1009);
    h.PaintRect(&corner);
    EXPECT_EQ(Pixel(h, 9, 9), 1);
    Rect small;
    h.GetAperture(&small);
    EXPECT_EQ(small.left, 1000);
    EXPECT_EQ(small.bottom, -11);
}

TEST(XGraphics, ClipRectAndRegions) {
    Surface s(100, 100);
    Rect clip = R(0, 0, 9, 9);
    // The clip is saved before it is narrowed, so that SetClip can bring the full picture back
    // later. The region made here is given back with DisposeRgn.
    RgnHandle saved = s.g.NewRgn();
    s.g.GetClip(saved);
    s.g.ClipRect(&clip);
    Rect all = R(0, 0, 99, 99);
    s.g.PaintRect(&all);
    EXPECT_EQ(CountIndex(s.g, 1), 100);
    EXPECT_EQ(Pixel(s.g, 9, 9), 1);
    EXPECT_EQ(Pixel(s.g, 10, 9), 0);
    // Text and lines are clipped too.
    s.g.MoveTo(0, 50);
    s.g.LineTo(99, 50);
    s.g.MoveTo(20, 20);
    s.g.DrawString("WWW"_p);
    // The line at y = 50 and the text at (20, 20) lie wholly outside the clip, so the count stays
    // at the 100 pixels painted before.
    EXPECT_EQ(CountIndex(s.g, 1), 100);

    s.g.SetClip(saved);
    s.g.PaintRect(&all);
    EXPECT_EQ(CountIndex(s.g, 1), 100 * 100);
    LongRect inside;
    // The region's data begins with its bounds as a LongRect. They include the last pixel, so a
    // picture 100 wide gives 99.
    memcpy(&inside, *saved, sizeof inside);
    EXPECT_EQ(inside.right, 99);
    EXPECT_EQ(inside.bottom, 99);
    s.g.DisposeRgn(saved);
    EXPECT_ASSERTION(s.g.DisposeRgn(nullptr), "rgn");
}

TEST(XGraphics, ArcsRunClockwiseFromTwelveOClock) {
    // With both edges included this is 41 by 41 pixels, centred exactly on pixel (20, 20).
    Rect r = R(0, 0, 40, 40);
    // Filled in the background colour (a second one, so it shows).
    auto erased = [&](SInt16 start, SInt16 arc) {
        // The first background colours the whole picture as index 0. The second is the one
        // EraseArc fills with, so the arc alone holds index 1.
        auto g = std::make_unique<XGraphics>(41, 41);
        g->RGBBackColor(&kWhite);
        g->RGBBackColor(&kRed);
        g->EraseArc(&r, start, arc);
        return Mask(*g, 1);
    };
    // Checks that the filled pixels all lie in one quarter. Row and column 20 pass through the
    // centre and count for the quarters on both sides. The stride is 42 because each mask row has
    // 41 characters and a newline. A quarter disc of radius 20 has about 314 pixels, so 250 leaves
    // room for rounding at the edge.
    auto quadrant = [](const std::string& mask, bool right, bool lower) {
        int inside = 0, outside = 0;
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 41; ++x)
                if (mask[y * 42 + x] == '#') {
                    bool in = (right ? x >= 20 : x <= 20) && (lower ? y >= 20 : y <= 20);
                    (in ? inside : outside)++;
                }
        return inside > 250 && outside == 0;
    };
    std::string twelveToThree = erased(0, 90);
    EXPECT_TRUE(quadrant(twelveToThree, true, false)) << twelveToThree;
    // A negative arc runs anticlockwise: from 90 back to 0 it covers the same quarter. A start of
    // -360 is a full turn and equals 0.
    EXPECT_EQ(erased(90, -90), twelveToThree);
    EXPECT_EQ(erased(-360, 90), twelveToThree);
    // A start of -90 is nine o'clock, and going back 90 degrees from there ends at six o'clock,
    // the same quarter as 90 degrees onward from 180.
    std::string sixToNine = erased(-90, -90);
    EXPECT_TRUE(quadrant(sixToNine, false, true)) << sixToNine;
    EXPECT_EQ(erased(180, 90), sixToNine);
    EXPECT_TRUE(quadrant(erased(90, 90), true, true));

    // An empty arc from twelve o'clock is the whole ellipse, as the oval.
    Surface a(41, 41), b(41, 41);
    a.g.FrameArc(&r, 0, 0);
    b.g.FrameOval(&r);
    EXPECT_EQ(Mask(a.g, 1), Mask(b.g, 1));
    EXPECT_GT(CountIndex(a.g, 1), 100);
    // The centre stays empty because a frame is an outline only, while the outline reaches the
    // rectangle's outermost rows and columns.
    EXPECT_EQ(Pixel(a.g, 20, 20), 0);
    EXPECT_EQ(Pixel(a.g, 40, 20), 1);
    EXPECT_EQ(Pixel(a.g, 20, 40), 1);
    EXPECT_EQ(Pixel(a.g, 0, 20), 1);

    // EraseOval fills the whole ellipse in the background colour.
    XGraphics o(41, 41);
    o.RGBBackColor(&kWhite);
    o.RGBBackColor(&kBlue);
    o.EraseOval(&r);
    // The centre and a point 15 pixels left of it are inside the radius of 20. The point (2, 2) is
    // about 25 away, outside the ellipse though inside the rectangle.
    EXPECT_EQ(Pixel(o, 20, 20), 1);
    EXPECT_EQ(Pixel(o, 5, 20), 1);
    EXPECT_EQ(Pixel(o, 2, 2), 0);
    EXPECT_GT(CountIndex(o, 1), 1100);  // about pi * 20 * 20
}

// Two errors are told apart: a side of zero or a negative extent is a bad parameter, while a valid
// but enormous picture counts as out of memory.
TEST(XGraphics, PictureTooLargeOrEmptyIsAnError) {
    EXPECT_XTHROW(XGraphics(65535, 65535), kErrMemFull);
    EXPECT_XTHROW(XGraphics(0, 10), kErrParam);
    LongRect inverted;
    SetLongRect(&inverted, 10, 10, 5, 20);
    EXPECT_XTHROW(XGraphics{&inverted}, kErrParam);
    LongRect huge;
    // The width is 4000000001, more than a signed 32-bit integer holds, so the size has to be
    // worked out in a wider type to be recognised as too large.
    SetLongRect(&huge, -2000000000, 0, 2000000000, 10);
    EXPECT_XTHROW(XGraphics{&huge}, kErrMemFull);
}

TEST(XGraphics, FullPaletteUsesTheClosestColourAndSaysSo) {
    XGraphics g(4, 4);
    // A background always takes a new entry, so 256 of them fill the palette. Entry i is pure red
    // of strength i, which lets the checks below name the expected index.
    for (int i = 0; i < 256; ++i) {
        RGBColor c = {UInt16(i * 257), 0, 0};
        g.RGBBackColor(&c);
    }
    EXPECT_EQ(g.GetImage()->colorsTotal, 256);
    tqtest::CapturingDebug debug;
    // Entry 200 differs from this colour only by 3 in blue, and every other entry differs in red
    // as well, so 200 is the closest.
    RGBColor almost = {UInt16(200 * 257), 0, 3 * 257};
    g.RGBBackColor(&almost);
    RGBColor got;
    g.GetBackColor(&got);
    EXPECT_EQ(got.red, 200 * 257);
    EXPECT_EQ(got.blue, 0);
    EXPECT_NE(debug.itsText.find("palette full"), std::string::npos) << debug.itsText;
    Rect all = R(0, 0, 3, 3);
    g.EraseRect(&all);
    EXPECT_EQ(CountIndex(g, 200), 16);
    // With no room for white, the closest entry is the strongest red, number 255. For green it is
    // entry 0, black, because any red would only add to the distance.
    g.RGBForeColor(&kWhite);
    g.GetForeColor(&got);
    EXPECT_EQ(got.red, 65535);
    g.AddColor(kGreen);
    g.GetForeColor(&got);
    EXPECT_EQ(got.red, 0);
    EXPECT_EQ(got.green, 0);

    // Entry 0 is meant for the background, so adding another colour or making the background
    // transparent before one is set trips an assertion.
    XGraphics fresh(2, 2);
    EXPECT_ASSERTION(fresh.AddColor(kRed), "isBackgroundSet");
    EXPECT_ASSERTION(fresh.MakeBackgroundTransparent(), "isBackgroundSet");
}

TEST(XGraphics, CopyBitsIconsAndPictures) {
    Surface s(16, 8);
    // Two rows of 16 bits: 1000 0001 0000 0000 / 0100 0000 0000 0001.
    UInt8 bits[4] = {0x81, 0x00, 0x40, 0x01};
    // The second field is the length of a row in bytes. The rectangles for CopyBits are sized as
    // bottom minus top and right minus left, 2 rows of 16, unlike those for painting, which
    // include their far edges.
    BitMap bm = {reinterpret_cast<Ptr>(bits), 2, R(0, 0, 2, 16)};
    Rect src = R(0, 0, 2, 16);
    Rect dst = R(3, 0, 5, 16);
    s.g.CopyBits(&bm, &src, &dst, 0);
    EXPECT_EQ(Mask(s.g, 1),
              "................\n"
              "................\n"
              "................\n"
              "#......#........\n"
              ".#.............#\n"
              "................\n"
              "................\n"
              "................\n");

    // An icon surface: white background made transparent, blue mask, black
    // icon.
    XGraphics icon(32, 32);
    // 32 by 32 bits take 128 bytes: the icon comes first and its mask follows at byte 128. A row
    // is 4 bytes, so 128 + 4 starts the mask's second row.
    Handle data = XNewHandle(256);
    memset(*data, 0, 256);
    (*data)[0] = char(0x80);        // icon bit (0, 0)
    (*data)[128] = char(0xC0);      // mask bits (0, 0), (1, 0)
    (*data)[128 + 4] = char(0x80);  // mask bit (0, 1)
    // The surface has no colours yet, so the call adds its own three: background 0, mask 1, icon
    // 2. The icon is drawn over the mask, which is why pixel (0, 0), set in both, ends up as 2.
    icon.DrawBlackAndWhiteIcon(data, Point{0, 0}, 32, 32, 0, 1);
    const tqgd::gdImage* im = icon.GetImage();
    ASSERT_EQ(im->colorsTotal, 3);
    EXPECT_EQ(im->transparent, 0);
    EXPECT_EQ(im->blue[1], 255);
    EXPECT_EQ(Pixel(icon, 0, 0), 2);
    EXPECT_EQ(Pixel(icon, 1, 0), 1);
    EXPECT_EQ(Pixel(icon, 0, 1), 1);
    EXPECT_EQ(Pixel(icon, 1, 1), 0);
    XGraphics flagged(32, 32);
    EXPECT_ASSERTION(flagged.DrawBlackAndWhiteIcon(data, Point{0, 0}, 32, 32, 1, 1), "_IMPOSSIBLE_");
    // Too short a handle: the missing bits are clear.
    Handle shortIcon = XNewHandle(4);
    // Four bytes are exactly one row of the icon with all bits set, which gives 32 black pixels.
    // The other rows and the whole mask lie past the handle's end and must read as clear.
    memset(*shortIcon, 0xFF, 4);
    Surface opaque(32, 32);
    opaque.g.DrawBlackAndWhiteIcon(shortIcon, Point{0, 0}, 32, 32, 0, 0);
    EXPECT_EQ(CountIndex(opaque.g, 1), 32);
    XDisposeHandle(shortIcon);
    XDisposeHandle(data);

    // Copying the icon: its transparent pixels leave the picture alone,
    // its colours are found or added.
    Surface pic(40, 40);
    // A Point is vertical first, so {5, 4} puts the icon's top left at x = 4, y = 5. Its blue
    // pixels land at (5, 5) and (4, 6), and its clear pixel (1, 1) at (5, 6).
    pic.g.DrawXGraphics(&icon, Point{5, 4});
    EXPECT_EQ(Pixel(pic.g, 4, 5), 1);  // black
    // The picture had only white and black, so blue must have been added, at an index above 1. A
    // result of -1 would mean that the exact colour is absent.
    int blue = tqgd::gdImageColorExact(pic.g.GetImage(), 0, 0, 255);
    ASSERT_GT(blue, 1);
    EXPECT_EQ(Pixel(pic.g, 5, 5), blue);
    EXPECT_EQ(Pixel(pic.g, 5, 6), 0);
    EXPECT_EQ(CountIndex(pic.g, 1) + CountIndex(pic.g, blue), 3);
}

TEST(XGraphics, WriteAsPngKeepsIndexesPaletteAndTransparency) {
    XGraphics g(23, 7);
    g.RGBBackColor(&kWhite);
    const RGBColor colours[] = {kRed, kGreen, kBlue, {1000, 2000, 3000}, kBlack};
    for (int i = 0; i < 5; ++i) {
        g.RGBForeColor(&colours[i]);
        // The rectangles step right by 4 but are 6 wide, so neighbours overlap by two columns and
        // the later colour wins there. The five colours take indexes 1 to 5 after the white
        // background.
        Rect r = R(SInt16(i), SInt16(i * 4), 6, SInt16(i * 4 + 5));
        g.PaintRect(&r);
    }
    g.MakeColorTransparent(2);
    std::vector<unsigned char> png = PngBytes(g);
    tqtest::PngIndexed img = tqtest::ReadIndexedPng(png);
    ASSERT_TRUE(img.ok) << img.error;
    EXPECT_EQ(img.width, 23u);
    EXPECT_EQ(img.height, 7u);
    const tqgd::gdImage* im = g.GetImage();
    ASSERT_EQ(img.palette.size(), size_t(im->colorsTotal));
    for (int i = 0; i < im->colorsTotal; ++i)
        EXPECT_EQ(img.palette[i], unsigned(im->red[i] << 16 | im->green[i] << 8 | im->blue[i])) << i;
    // The list of alphas stops at the last entry that is not opaque: index 2 is transparent, 0 and
    // 1 must be spelled out before it, and entries 3 to 5 are opaque by omission.
    EXPECT_EQ(img.alpha, (std::vector<unsigned char>{255, 255, 0}));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 23; ++x) EXPECT_EQ(img.At(x, y), Pixel(g, x, y)) << x << "," << y;

    // A many-coloured picture is written 8 bits deep.
    XGraphics many(20, 20);
    many.RGBBackColor(&kWhite);
    for (int i = 0; i < 20; ++i) {
        // Twenty different colours and the white background make 21 entries, more than the 16 that
        // a 4-bit PNG can index, so the next depth, 8, is needed.
        RGBColor c = {UInt16(i * 3000), 0, UInt16(65535 - i * 3000)};
        many.RGBForeColor(&c);
        Rect r = R(SInt16(i), 0, SInt16(i), 19);
        many.PaintRect(&r);
    }
    many.MakeBackgroundTransparent();
    tqtest::PngIndexed deep = tqtest::ReadIndexedPng(PngBytes(many));
    ASSERT_TRUE(deep.ok) << deep.error;
    EXPECT_EQ(deep.bitDepth, 8);
    EXPECT_EQ(deep.alpha, std::vector<unsigned char>{0});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(deep.At(x, y), Pixel(many, x, y));
}

TEST(XGraphics, WriteAsPngPassesPngcheck) {
    // A missing tool skips the test instead of failing it. When present, pngcheck judges the file
    // independently of the reader used by the other tests.
    if (system("command -v pngcheck > /dev/null 2>&1") != 0) GTEST_SKIP() << "pngcheck is not installed";
    tqtest::TempDir dir;
    XGraphics g(30, 20);
    g.RGBBackColor(&kWhite);
    g.RGBForeColor(&kRed);
    Rect r = R(2, 2, 12, 20);
    g.PaintRect(&r);
    g.MakeBackgroundTransparent();
    WriteFile(dir.File("t.png"), PngBytes(g));
    std::string out = tqtest::RunOracle("pngcheck -v " + dir.File("t.png"));
    EXPECT_NE(out.find("30 x 20 image"), std::string::npos) << out;
    EXPECT_NE(out.find("palette"), std::string::npos) << out;
    EXPECT_NE(out.find("chunk tRNS"), std::string::npos) << out;
    EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
}

TEST(XGraphics, PictureFilesLoad) {
    tqtest::TempDir dir;
    // A PNG written by the surface reads back with the same pixels.
    Surface s(12, 9);
    s.g.RGBForeColor(&kBlue);
    Rect r = R(1, 2, 4, 8);
    s.g.PaintRect(&r);
    s.g.MakeColorTransparent(0);
    WriteFile(dir.File("p.png"), PngBytes(s.g));
    XFile pngFile(dir.File("p.png").c_str());
    XGraphics fromPng(&pngFile);
    const tqgd::gdImage* im = fromPng.GetImage();
    ASSERT_EQ(im->sx, 12);
    ASSERT_EQ(im->sy, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
            int p = Pixel(fromPng, x, y);
            int q = Pixel(s.g, x, y);
            // Compares colours through each picture's own palette, so loading may number the
            // entries differently from the surface that wrote them.
            EXPECT_EQ(im->red[p] << 16 | im->green[p] << 8 | im->blue[p],
                      s.g.GetImage()->red[q] << 16 | s.g.GetImage()->green[q] << 8 | s.g.GetImage()->blue[q]);
        }
    // The blue rectangle starts at (2, 1), so (0, 0) is background, the colour that was made
    // transparent before writing.
    EXPECT_EQ(im->transparent, Pixel(fromPng, 0, 0));

    // A JPEG (true colour) comes in reduced to a palette.
    gdImagePtr tc = gdImageCreateTrueColor(16, 8);
    gdImageFilledRectangle(tc, 0, 0, 15, 7, gdTrueColor(255, 255, 255));
    gdImageFilledRectangle(tc, 8, 0, 15, 7, gdTrueColor(0, 0, 200));
    FILE* f = fopen(dir.File("j.jpg").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // JPEG is lossy even at quality 95, so the checks below use limits instead of exact values and
    // sample well away from the edge at x = 8.
    gdImageJpeg(tc, f, 95);
    fclose(f);
    gdImageDestroy(tc);
    XFile jpegFile(dir.File("j.jpg").c_str());
    XGraphics fromJpeg(&jpegFile);
    im = fromJpeg.GetImage();
    ASSERT_EQ(im->sx, 16);
    ASSERT_EQ(im->sy, 8);
    int left = Pixel(fromJpeg, 2, 4), right = Pixel(fromJpeg, 13, 4);
    EXPECT_GT(im->red[left], 230);
    EXPECT_LT(im->red[right], 30);
    EXPECT_GT(im->blue[right], 170);

    // The picture can be drawn into another surface.
    Surface target(20, 10);
    target.g.DrawXGraphics(&fromJpeg, Point{0, 0});
    // The index belongs to the target's palette, not the JPEG's, so the colour has to be looked up
    // in the target.
    int c = Pixel(target.g, 13, 4);
    EXPECT_GT(target.g.GetImage()->blue[c], 170);

    WriteFile(dir.File("text.txt"), std::vector<unsigned char>{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    XFile textFile(dir.File("text.txt").c_str());
    // A file that is no picture and a file that does not exist raise the same error, so callers
    // cannot tell the two cases apart by its code.
    EXPECT_XTHROW(XGraphics{&textFile}, kErrMemFull);
    XFile missing(dir.File("missing.png").c_str());
    EXPECT_XTHROW(XGraphics{&missing}, kErrMemFull);
}

}  // namespace

namespace {

// A small picture with a bit of everything: any change in how the surface
// draws shows up as a difference from the picture kept with the tests.
// TQ_UPDATE_REFERENCE=1 in the environment rewrites the kept picture.
TEST(XGraphics, ReferencePictureIsUnchanged) {
    XGraphics g(120, 80);
    const RGBColor yellow = {65535, 60000, 20000};
    g.RGBBackColor(&kWhite);
    g.RGBForeColor(&kBlue);
    Rect border = R(0, 0, 79, 119);
    g.FrameRect(&border);
    g.AddBackgroundColor(yellow);
    Rect oval = R(8, 60, 48, 110);
    g.EraseOval(&oval);
    g.RGBForeColor(&kRed);
    g.FrameArc(&oval, 45, 200);
    Pattern gray;
    g.GetGrayPat(&gray);
    g.PenPat(&gray);
    g.PenSize(4, 4);
    g.MoveTo(6, 6);
    g.LineTo(50, 40);
    // PenNormal has to come before the new PenSize, because it also puts the size back to one
    // pixel. Called afterwards it would undo the 3 by 2 pen.
    g.PenNormal();
    g.PenSize(3, 2);
    g.RGBForeColor(&kGreen);
    g.MoveTo(5, 70);
    g.LineTo(100, 55);
    // This upright line crosses the green one near y = 66, so the kept picture also records what
    // the xor mode does over existing ink. The 3 by 2 pen is still in force.
    g.PenMode(patXor);
    g.MoveTo(30, 45);
    g.LineTo(30, 75);
    g.PenNormal();
    g.RGBForeColor(&kBlack);
    Rect box = R(50, 8, 60, 20);
    g.PaintRect(&box);
    g.MoveTo(24, 62);
    g.DrawString("Topowatcher"_p);
    g.FontFamily(4);
    g.MoveTo(70, 76);
    g.DrawText("map 1", 0, 5);
    g.MakeBackgroundTransparent();

    std::vector<unsigned char> png = PngBytes(g);
    std::string path = std::string(TQ_TEST_DATA_DIR) + "/XGraphics_reference.png";
    const char* update = getenv("TQ_UPDATE_REFERENCE");
    // The file is rewritten before it is read back, so an update run compares the new picture with
    // itself and the comparison says nothing about changes.
    if (update && *update == '1') WriteFile(path, png);
    std::ifstream f(path, std::ios::binary);
    ASSERT_TRUE(f.good()) << path;
    std::vector<unsigned char> kept((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Both sides are decoded first: a different compression of the same picture passes, while a
    // change in palette order or transparency does not.
    tqtest::PngIndexed want = tqtest::ReadIndexedPng(kept);
    tqtest::PngIndexed got = tqtest::ReadIndexedPng(png);
    ASSERT_TRUE(want.ok) << want.error;
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.palette, want.palette);
    EXPECT_EQ(got.alpha, want.alpha);
    // This must stop the test on a mismatch, since the loop below uses one size to index both
    // arrays.
    ASSERT_EQ(got.pixels.size(), want.pixels.size());
    int differ = 0;
    for (size_t i = 0; i < got.pixels.size(); ++i) differ += got.pixels[i] != want.pixels[i];
    EXPECT_EQ(differ, 0);
}

}  // namespace
