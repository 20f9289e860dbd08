#include "XQtPort.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XQtEventSource.h"
#include "XRegion.h"
#include "XRegionQt.h"
#include "support/QtTestInput.h"

namespace {

const RGBColor kBlackColor = {0, 0, 0};
const RGBColor kRedColor = {0xFFFF, 0, 0};
const RGBColor kWhiteColor = {0xFFFF, 0xFFFF, 0xFFFF};
const Pattern kGrayPattern = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};

// A 16 x 8 one-bit picture of framed squares copied to `to` in a mode.
void CopyFramedSquares(XQtPort& port, Rect to, SInt16 mode) {
    static UInt8 bits[16] = {0xFF, 0xFF, 0x81, 0x81, 0xBD, 0xBD, 0xA5, 0xA5,
                             0xA5, 0xA5, 0xBD, 0xBD, 0x81, 0x81, 0xFF, 0xFF};
    BitMap icon = {reinterpret_cast<Ptr>(bits), 2, Rect{0, 0, 8, 16}};
    Rect from = {0, 0, 8, 16};
    port.CopyBits(&icon, &from, &to, mode);
}

// The sheet of drawing the golden picture holds.
void DrawSheet(XQtPort& port) {
    // An XOR line across a black bar: black under white, white under black.
    Rect bar = {10, 10, 30, 110};
    port.PaintRect(&bar);
    port.PenMode(patXor);
    port.PenSize(2, 2);
    port.MoveTo(5, 5);
    port.LineTo(115, 35);
    port.PenNormal();
    // Mode 9 (patOr) with a gray pattern in red: the gaps keep white.
    port.RGBForeColor(&kRedColor);
    port.PenPat(&kGrayPattern);
    port.PenMode(patOr);
    Rect patterned = {40, 10, 70, 110};
    port.PaintRect(&patterned);
    port.PenNormal();
    port.RGBForeColor(&kBlackColor);
    // Text, then inverted as a selection is.
    port.TextFont(0);
    port.TextSize(14);
    port.MoveTo(12, 92);
    port.DrawString(tqtest::MakeP("Router \xA5 up").data());
    Rect selection = {78, 10, 98, 90};
    port.InvertRect(&selection);
    // A 16 x 8 one-bit picture, scaled twice.
    CopyFramedSquares(port, Rect{105, 10, 121, 42}, 0);
    // A rectangle painted through an oval clip.
    Rect oval = {105, 60, 145, 120};
    port.ClipOval(&oval);
    Rect all = {100, 50, 150, 130};
    port.PaintRect(&all);
    port.NoClip();
}

QImage ImageOf(const XQtPort& port, const tqtest::TempDir& dir) {
    EXPECT_TRUE(port.WritePNG(dir.File("sheet.png")));
    return QImage(QString::fromStdString(dir.File("sheet.png"))).convertToFormat(QImage::Format_RGB32);
}

TEST(QtPort, TheSheetMatchesItsGoldenPicture) {
    qttest::Source();
    XQtPort port(160, 160);
    DrawSheet(port);
    tqtest::TempDir dir;
    QImage drawn = ImageOf(port, dir);
    std::string golden = std::string(TQ_TEST_DATA_DIR) + "/port_sheet.png";
    if (getenv("TQ_UPDATE_GOLDENS") && std::string(getenv("TQ_UPDATE_GOLDENS")) == "1") {
        ASSERT_TRUE(drawn.save(QString::fromStdString(golden), "PNG"));
        GTEST_SKIP() << "golden written: " << golden;
    }
    QImage expected = QImage(QString::fromStdString(golden)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << golden;
    ASSERT_EQ(drawn.size(), expected.size());
    int different = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) different += drawn.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(different, 0);
}

// What the golden picture shows, checked by pixel, so that a golden
// written from a faulty port cannot hide the fault.
TEST(QtPort, ModesClipsAndInversionDoWhatTheySay) {
    qttest::Source();
    XQtPort port(160, 160);
    DrawSheet(port);
    tqtest::TempDir dir;
    QImage image = ImageOf(port, dir);
    // XOR: white inside the bar on the line, black outside it on the line.
    EXPECT_EQ(image.pixel(6, 5), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(40, 15), qRgb(255, 255, 255));
    // patOr gray: alternate pixels red and white.
    EXPECT_EQ(image.pixel(20, 50), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(21, 50), qRgb(255, 255, 255));
    // Inverted selection: its empty corner is black now.
    EXPECT_EQ(image.pixel(88, 79), qRgb(0, 0, 0));
    // CopyBits: the frame is black, the inside ring white, scaled twice.
    EXPECT_EQ(image.pixel(10, 105), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(12, 108), qRgb(255, 255, 255));
    // Oval clip: the centre is painted, the corners of its box are not.
    EXPECT_EQ(image.pixel(90, 125), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(61, 106), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(129, 149), qRgb(255, 255, 255));
}

TEST(QtPort, ALongOriginIsKeptAsItsRemainderOf8192AndXorTwiceRestores) {
    qttest::Source();
    XQtPort port(40, 40);
    port.SetLongOrigin(8192 * 3 + 10, 8192 + 20);
    EXPECT_EQ(port.GetOrigin().h, 10);
    EXPECT_EQ(port.GetOrigin().v, 20);
    tqtest::TempDir dir;
    QImage before = ImageOf(port, dir);
    port.PenMode(patXor);
    Rect r = {22, 12, 40, 40};
    port.PaintRect(&r);
    QImage once = ImageOf(port, dir);
    // Local (12, 22) is pixel (2, 2).
    EXPECT_EQ(once.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(once.pixel(1, 1), qRgb(255, 255, 255));
    port.PaintRect(&r);
    EXPECT_EQ(ImageOf(port, dir), before);
}

// Lines in both directions and at every slope, pens of several sizes, a
// point, lines that start or run far outside the image, and lines whose
// steps fall exactly on a half pixel (22 x 11, 26 x 13, 28 x 21).
struct LineCase {
    const char* what;
    SInt16 h0, v0, h1, v1, penWidth, penHeight;
};
const LineCase kLines[] = {
    {"half steps, down and right", 10, 0, 32, 11, 1, 1},
    {"half steps, up and left", 100, 7, 74, -6, 1, 1},
    {"half steps, up and right", 120, 14, 148, -7, 1, 1},
    {"steep", 20, 5, 27, 150, 1, 1},
    {"a halo's square pen", 5, 140, 150, 20, 8, 8},
    {"a flat pen", 30, 60, 140, 75, 4, 1},
    {"a point", 50, 50, 50, 50, 3, 2},
    {"from outside the image", -40, -30, 100, 90, 2, 2},
    {"mostly outside the image", -3000, 10, 3000, 130, 2, 2},
};

// What a line covers: the pen's rectangle, hanging below and to the right,
// at every step from one end to the other, each step's point rounded half
// away from zero from its exact fraction of the way in floating point.
QImage SweptByPen(const LineCase& c, int size) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int steps = std::max(std::abs(c.h1 - c.h0), std::abs(c.v1 - c.v0));
    for (int i = 0; i <= steps; ++i) {
        const double t = steps ? double(i) / steps : 0;
        const long x = std::lround(c.h0 + (c.h1 - c.h0) * t), y = std::lround(c.v0 + (c.v1 - c.v0) * t);
        for (long v = std::max(y, 0L); v < std::min<long>(y + c.penHeight, size); ++v)
            for (long h = std::max(x, 0L); h < std::min<long>(x + c.penWidth, size); ++h)
                image.setPixel(int(h), int(v), qRgb(0, 0, 0));
    }
    return image;
}

int PixelsApart(const QImage& a, const QImage& b) {
    int different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) different += a.pixel(x, y) != b.pixel(x, y);
    return different;
}

// A line is the area its pen sweeps, each pixel of it drawn once (XOR on
// white leaves it black, not white again).
TEST(QtPort, ALineIsTheAreaItsPenSweepsWithEachPixelOnce) {
    qttest::Source();
    tqtest::TempDir dir;
    for (SInt16 mode : {SInt16(patCopy), SInt16(patXor)})
        for (const LineCase& c : kLines) {
            XQtPort port(160, 160);
            port.PenMode(mode);
            port.PenSize(c.penWidth, c.penHeight);
            port.MoveTo(c.h0, c.v0);
            port.LineTo(c.h1, c.v1);
            EXPECT_EQ(PixelsApart(ImageOf(port, dir), SweptByPen(c, 160)), 0) << c.what << ", mode " << mode;
            EXPECT_EQ(port.GetPen().h, c.h1);
            EXPECT_EQ(port.GetPen().v, c.v1);
        }
}

// A patterned pen lays its pattern from the local origin (or from the
// image's top-left pixel once anchored there), the pattern's set bits (its
// clear bits in the "not" modes) taking the mode: the fore colour (copy,
// or), inverted (xor), the back colour (bic); the others keep the pixel,
// or take the back colour in copy. Rectangles and lines alike, both
// written by the port and through a painter (a clip that is no rectangle).
TEST(QtPort, APatternedPenLaysItsPatternFromItsAnchorInEachMode) {
    qttest::Source();
    tqtest::TempDir dir;
    const Pattern kSlant = {{0xF0, 0xE1, 0xC3, 0x87, 0x0F, 0x1E, 0x3C, 0x78}};
    const RGBColor kGreen = {0, 0xFFFF, 0}, kBlue = {0, 0, 0xFFFF};
    const QRgb green = qRgb(0, 255, 0), red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    const SInt16 oh = 3, ov = -5;
    const QRect painted(5, 7, 41, 34);  // image pixels
    const LineCase line = {"a slanted line", 60, 90, 150, 130, 2, 3};
    for (bool anchored : {false, true})
        for (bool overClip : {false, true})
            for (SInt16 mode = patCopy; mode <= notPatBic; ++mode) {
                XQtPort port(160, 160);
                if (anchored) port.AnchorPatternsAtImage();
                Rect all = {0, 0, 160, 160};
                port.RGBForeColor(&kGreen);
                port.PaintRect(&all);
                port.SetOrigin(oh, ov);
                // An oval clip that holds every pixel drawn sends the drawing
                // through a painter.
                Rect wide = {-400, -400, 600, 600};
                if (overClip) port.ClipOval(&wide);
                port.RGBForeColor(&kRedColor);
                port.RGBBackColor(&kBlue);
                port.PenPat(&kSlant);
                port.PenMode(mode);
                Rect r = {SInt16(painted.top() + ov), SInt16(painted.left() + oh), SInt16(painted.bottom() + 1 + ov),
                          SInt16(painted.right() + 1 + oh)};
                port.PaintRect(&r);
                port.PenSize(line.penWidth, line.penHeight);
                port.MoveTo(SInt16(line.h0 + oh), SInt16(line.v0 + ov));
                port.LineTo(SInt16(line.h1 + oh), SInt16(line.v1 + ov));
                const QImage swept = SweptByPen(line, 160);
                const QImage drawn = ImageOf(port, dir);
                const bool inverted = mode >= notPatCopy;
                const SInt16 base = SInt16(inverted ? mode - 4 : mode);
                int wrong = 0;
                for (int y = 0; y < 160; ++y)
                    for (int x = 0; x < 160; ++x) {
                        QRgb expected = green;
                        if (painted.contains(x, y) || swept.pixel(x, y) == qRgb(0, 0, 0)) {
                            const int px = anchored ? x : x + oh, py = anchored ? y : y + ov;
                            const bool set = ((kSlant.pat[py & 7] >> (7 - (px & 7))) & 1) != inverted;
                            switch (base) {
                                case patCopy: expected = set ? red : blue; break;
                                case patOr: expected = set ? red : green; break;
                                case patXor: expected = set ? qRgb(255, 0, 255) : green; break;
                                default: expected = set ? blue : green; break;
                            }
                        }
                        wrong += drawn.pixel(x, y) != expected;
                    }
                EXPECT_EQ(wrong, 0) << "mode " << mode << (anchored ? ", anchored at the image" : "")
                                    << (overClip ? ", through a painter" : "");
            }
}

// A line drawn again where a line was drawn before lands as it would on a
// port that never drew: whatever changed between the two (the clip, the
// origin, the pen's size, the visible region) changes where it lands.
TEST(QtPort, ALineDrawnAgainLandsAsOnAPortThatNeverDrewIt) {
    qttest::Source();
    tqtest::TempDir dir;
    struct State {
        Rect clip;
        SInt16 oh, ov, penWidth, penHeight;
        bool banded;  // a visible region of several rectangles
    };
    const State states[] = {
        {{10, 20, 70, 90}, 0, 0, 1, 1, false}, {{10, 20, 70, 90}, 0, 0, 1, 1, false},
        {{0, 0, 120, 160}, 0, 0, 1, 1, false}, {{10, 20, 70, 90}, 5, -4, 1, 1, false},
        {{0, 0, 120, 160}, 5, -4, 1, 1, false}, {{0, 0, 120, 160}, 5, -4, 3, 2, false},
        {{0, 0, 120, 160}, 0, 0, 1, 1, true},   {{0, 0, 120, 160}, 0, 0, 1, 1, false},
    };
    auto draw = [](XQtPort& port, const State& state) {
        port.SetOrigin(state.oh, state.ov);
        if (state.banded) {
            RgnHandle visible = NewRgn();
            QRegionOf(visible) = QRegion(0, 0, 160, 40) + QRegion(0, 60, 160, 20) + QRegion(30, 90, 50, 30);
            port.SetVisibleRegion(visible);
            DisposeRgn(visible);
        }
        port.ClipRect(&state.clip);
        port.PenSize(state.penWidth, state.penHeight);
        port.PenMode(patXor);
        port.MoveTo(3, 5);
        port.LineTo(150, 111);
    };
    XQtPort again(160, 120);
    for (size_t n = 0; n < std::size(states); ++n) {
        const State& state = states[n];
        XQtPort fresh(160, 120);
        draw(fresh, state);
        Rect all = {-200, -200, 400, 400};
        again.SetOrigin(0, 0);
        again.ClipRect(&all);
        RgnHandle whole = NewRgn();
        QRegionOf(whole) = QRegion(0, 0, 160, 120);
        again.SetVisibleRegion(whole);
        DisposeRgn(whole);
        again.PenNormal();
        Rect image = {0, 0, 120, 160};
        again.EraseRect(&image);
        draw(again, state);
        const QImage a = ImageOf(fresh, dir), b = ImageOf(again, dir);
        int different = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) different += a.pixel(x, y) != b.pixel(x, y);
        EXPECT_EQ(different, 0) << "drawing " << n;
    }
}

// An oval, its frame and its erasing fill the pixels a painter fills for
// the oval's path (the frame: the oval less the oval the pen's size
// inside it), wherever it lies, of any size and pen, in the pen's pattern
// and mode as a rectangle there would take them; through a painter too
// (a clip that is no rectangle) and past the size whose fill is kept.
TEST(QtPort, AnOvalFillsThePixelsAPainterFillsForItsPath) {
    qttest::Source();
    tqtest::TempDir dir;
    const Pattern kSlant = {{0xF0, 0xE1, 0xC3, 0x87, 0x0F, 0x1E, 0x3C, 0x78}};
    const RGBColor kGreen = {0, 0xFFFF, 0}, kBlue = {0, 0, 0xFFFF};
    const struct Case {
        const char* what;
        Rect oval;  // port coordinates
        SInt16 penWidth, penHeight;
    } cases[] = {
        {"a point", {40, 50, 41, 51}, 1, 1},
        {"a thin one", {10, 5, 13, 70}, 1, 1},
        {"a device's oval", {33, 21, 57, 95}, 1, 1},
        {"a wide pen", {20, 30, 81, 77}, 3, 2},
        {"a pen wider than the oval", {60, 60, 66, 70}, 4, 4},
        {"partly off the image", {-20, -35, 30, 45}, 2, 1},
        {"past the size kept", {-300, -600, 90, 110}, 2, 2},
    };
    const SInt16 oh = 7, ov = -3;
    for (const Case& c : cases)
        for (int shape = 0; shape < 3; ++shape)  // frame, paint, erase
            for (bool patterned : {false, true})
                for (bool overClip : {false, true}) {
                    const SInt16 mode = patterned ? SInt16(patXor) : SInt16(patCopy);
                    // The oval drawn, and the same pen over a rectangle
                    // that holds it: what the oval's pixels must be.
                    QImage drawn, filled;
                    for (bool rectangle : {false, true}) {
                        XQtPort port(130, 110);
                        Rect all = {0, 0, 110, 130};
                        port.RGBForeColor(&kGreen);
                        port.PaintRect(&all);
                        port.SetOrigin(oh, ov);
                        Rect wide = {-900, -900, 900, 900};
                        if (overClip) port.ClipOval(&wide);
                        port.RGBForeColor(&kRedColor);
                        port.RGBBackColor(&kBlue);
                        if (patterned) port.PenPat(&kSlant);
                        port.PenMode(mode);
                        port.PenSize(c.penWidth, c.penHeight);
                        if (rectangle && shape == 2)
                            port.EraseRect(&c.oval);
                        else if (rectangle)
                            port.PaintRect(&c.oval);
                        else if (shape == 0)
                            port.FrameOval(&c.oval);
                        else if (shape == 1)
                            port.PaintOval(&c.oval);
                        else
                            port.EraseOval(&c.oval);
                        (rectangle ? filled : drawn) = ImageOf(port, dir);
                    }
                    // The painter's fill of the path, in image pixels.
                    const QRect outer(c.oval.left - oh, c.oval.top - ov, c.oval.right - c.oval.left,
                                      c.oval.bottom - c.oval.top);
                    QPainterPath path;
                    path.addEllipse(outer);
                    if (shape == 0) {
                        const QRect inner = outer.adjusted(c.penWidth, c.penHeight, -c.penWidth, -c.penHeight);
                        if (inner.isValid()) path.addEllipse(inner);
                        path.setFillRule(Qt::OddEvenFill);
                    }
                    QImage covered(130, 110, QImage::Format_RGB32);
                    covered.fill(Qt::white);
                    {
                        QPainter painter(&covered);
                        painter.fillPath(path, Qt::black);
                    }
                    int wrong = 0, inside = 0;
                    for (int y = 0; y < 110; ++y)
                        for (int x = 0; x < 130; ++x) {
                            const bool in = covered.pixel(x, y) == qRgb(0, 0, 0);
                            inside += in;
                            wrong += drawn.pixel(x, y) != (in ? filled.pixel(x, y) : qRgb(0, 255, 0));
                        }
                    EXPECT_GT(inside, 0) << c.what;
                    EXPECT_EQ(wrong, 0) << c.what << ", " << (shape == 0 ? "framed" : shape == 1 ? "painted" : "erased")
                                        << (patterned ? ", patterned" : "") << (overClip ? ", through a painter" : "");
                }
}

// Text lands as a painter draws it with the port's font (the family's
// DejaVu face at the size in pixels, the face's weight, slant and
// underline, kerning as set, no antialiasing), from the pen's point on the
// baseline: the glyphs in the fore colour, on the back colour in srcCopy,
// inverting under them in srcXor; again where it is drawn a second time.
TEST(QtPort, TextLandsWhereAndAsAPainterDrawsItInEachFontFaceAndMode) {
    enum : SInt16 { srcCopy = 0, srcOr = 1, srcXor = 2 };
    qttest::Source();
    tqtest::TempDir dir;
    const RGBColor kBlue = {0, 0, 0xFFFF}, kGreen = {0, 0xFFFF, 0};
    const struct Case {
        SInt16 family, size, face;
        bool kerning;
        SInt16 mode;
        const char* text;  // Mac Roman
        const char* shown; // UTF-8
    } cases[] = {
        {3, 9, 0, true, srcOr, "Router 10.0.0.1", "Router 10.0.0.1"},
        {1, 12, bold, true, srcCopy, "AVAV To Wa", "AVAV To Wa"},
        {2, 14, italic, false, srcOr, "Caf\x8E \xA5 up", "Caf\u00e9 \u2022 up"},
        {4, 11, underline, true, srcXor, "fj Wq ||", "fj Wq ||"},
        {3, 12, underline, true, srcOr, "Wq under", "Wq under"},
        {3, 12, 0, true, srcXor, "Wq xor", "Wq xor"},
        {3, 18, bold | italic, true, srcCopy, "Demo Device 3", "Demo Device 3"},
    };
    for (const Case& c : cases) {
        for (int times = 1; times <= 2; ++times) {
            XQtPort port(200, 60);
            Rect all = {0, 0, 60, 200};
            port.RGBForeColor(&kGreen);
            port.PaintRect(&all);
            port.SetOrigin(-3, 2);
            port.RGBForeColor(&kRedColor);
            port.RGBBackColor(&kBlue);
            port.TextFont(c.family);
            port.TextSize(c.size);
            port.TextFace(c.face);
            port.TextKerning(c.kerning);
            port.TextMode(c.mode);
            for (int n = 0; n < times; ++n) {
                port.MoveTo(7, 31);
                port.DrawText(reinterpret_cast<const unsigned char*>(c.text), int(strlen(c.text)));
            }
            const QImage drawn = ImageOf(port, dir);
            QImage expected(200, 60, QImage::Format_RGB32);
            expected.fill(qRgb(0, 255, 0));
            QFont font(c.family == 2 ? "DejaVu Serif" : c.family == 4 ? "DejaVu Sans Mono" : "DejaVu Sans");
            font.setPixelSize(c.size);
            font.setBold(c.face & bold);
            font.setItalic(c.face & italic);
            font.setUnderline(c.face & underline);
            font.setKerning(c.kerning);
            font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
            font.setHintingPreference(QFont::PreferFullHinting);
            {
                QPainter painter(&expected);
                painter.setFont(font);
                const QFontMetrics metrics(font);
                const QString text = QString::fromUtf8(c.shown);
                const QPoint at(7 + 3, 31 - 2);
                for (int n = 0; n < times; ++n) {
                    if (c.mode == srcCopy)
                        painter.fillRect(QRect(at.x(), at.y() - metrics.ascent(), metrics.horizontalAdvance(text),
                                               metrics.height()),
                                         QColor(0, 0, 255));
                    if (c.mode == srcXor) {
                        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                        painter.setPen(Qt::white);
                    } else {
                        painter.setPen(QColor(255, 0, 0));
                    }
                    painter.drawText(at, text);
                }
            }
            int different = 0, inked = 0;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 200; ++x) {
                    different += drawn.pixel(x, y) != expected.pixel(x, y);
                    inked += expected.pixel(x, y) != qRgb(0, 255, 0);
                }
            // XOR twice leaves nothing.
            if (c.mode != srcXor || times == 1) {
                EXPECT_GT(inked, 20) << c.text;
            }
            EXPECT_EQ(different, 0) << c.text << ", drawn " << times << " time(s)";
        }
    }
}

// Lines, frames, ovals, text and bit copies drawn through a visible region
// of many rectangles (a window's update region along a map's edges) and a
// clip rectangle land exactly where the same drawing through the clip
// alone lands inside the region, and nowhere else.
TEST(QtPort, AVisibleRegionOfManyRectanglesKeepsExactlyItsPartOfTheDrawing) {
    qttest::Source();
    tqtest::TempDir dir;
    auto draw = [](XQtPort& port) {
        for (const LineCase& c : kLines) {
            port.PenMode(c.penWidth == 2 ? SInt16(patXor) : SInt16(patCopy));
            port.PenSize(c.penWidth, c.penHeight);
            port.MoveTo(c.h0, c.v0);
            port.LineTo(c.h1, c.v1);
        }
        port.PenNormal();
        Rect frame = {12, 62, 58, 131};
        port.FrameRect(&frame);
        Rect oval = {70, 20, 118, 90};
        port.PaintOval(&oval);
        port.TextFont(0);
        port.TextSize(14);
        port.TextFace(italic);
        port.MoveTo(4, 150);
        port.DrawString(tqtest::MakeP("Wq Router \xA5 fj").data());
        CopyFramedSquares(port, Rect{121, 100, 137, 132}, 2);
    };
    // Squares of 7 pixels every 10 by turns, as a staircase of bands is.
    QRegion squares;
    for (int y = 0; y < 160; y += 10)
        for (int x = (y / 10) % 2 * 10; x < 160; x += 20) squares += QRect(x, y, 7, 7);
    // Both through the same clip rectangle, which the lines cut to by
    // themselves inside the region.
    const Rect clip = {3, 2, 157, 150};
    XQtPort whole(160, 160), through(160, 160);
    whole.ClipRect(&clip);
    draw(whole);
    RgnHandle region = NewRgn();
    QRegionOf(region) = squares;
    through.SetVisibleRegion(region);
    DisposeRgn(region);
    through.ClipRect(&clip);
    draw(through);
    QImage expected = ImageOf(whole, dir), drawn = ImageOf(through, dir);
    int inside = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x)
            if (!squares.contains(QPoint(x, y)))
                expected.setPixel(x, y, qRgb(255, 255, 255));
            else
                inside += expected.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(inside, 300);
    EXPECT_EQ(PixelsApart(drawn, expected), 0);
}

// A frame is the band a pen's width and height inside the rectangle, in
// the pen's pattern (patCopy: its clear bits in the back colour); a pen
// wider than half the rectangle fills it.
TEST(QtPort, AFrameIsTheBandInsideItsRectangleInThePensPattern) {
    qttest::Source();
    tqtest::TempDir dir;
    struct FrameCase {
        Rect frame;
        SInt16 penWidth, penHeight;
    };
    for (const FrameCase& c : {FrameCase{{10, 20, 50, 90}, 3, 2}, FrameCase{{10, 20, 50, 90}, 40, 2},
                               FrameCase{{10, 20, 50, 90}, 1, 1}}) {
        XQtPort port(100, 100);
        Rect back = {0, 0, 100, 100};
        port.RGBForeColor(&kRedColor);
        port.PaintRect(&back);
        port.RGBForeColor(&kBlackColor);
        port.PenPat(&kGrayPattern);
        port.PenSize(c.penWidth, c.penHeight);
        port.FrameRect(&c.frame);
        QImage drawn = ImageOf(port, dir);
        int wrong = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool inOuter = x >= c.frame.left && x < c.frame.right && y >= c.frame.top && y < c.frame.bottom;
                const bool inInner = x >= c.frame.left + c.penWidth && x < c.frame.right - c.penWidth &&
                                     y >= c.frame.top + c.penHeight && y < c.frame.bottom - c.penHeight;
                const QRgb expected = !inOuter || inInner ? qRgb(255, 0, 0)
                                      : (kGrayPattern.pat[y % 8] >> (7 - x % 8)) & 1 ? qRgb(0, 0, 0)
                                                                                    : qRgb(255, 255, 255);
                wrong += drawn.pixel(x, y) != expected;
            }
        EXPECT_EQ(wrong, 0) << "pen " << c.penWidth << " x " << c.penHeight;
    }
}

// An unscaled bit copy paints the set bits in the mode's colour (srcCopy
// and srcOr the fore colour, srcBic the back colour) and the clear bits in
// the back colour for srcCopy only, inside the clip.
TEST(QtPort, ABitCopyPaintsItsBitsInTheModesColoursInsideTheClip) {
    qttest::Source();
    tqtest::TempDir dir;
    const RGBColor blue = {0, 0, 0xFFFF};
    const QRgb red = qRgb(255, 0, 0), black = qRgb(0, 0, 0), blueRgb = qRgb(0, 0, 255);
    static UInt8 bits[16] = {0xFF, 0xFF, 0x81, 0x81, 0xBD, 0xBD, 0xA5, 0xA5,
                             0xA5, 0xA5, 0xBD, 0xBD, 0x81, 0x81, 0xFF, 0xFF};
    struct ModeCase {
        SInt16 mode;
        QRgb set, clear;
    };
    for (const ModeCase& c : {ModeCase{0, black, blueRgb}, ModeCase{1, black, red}, ModeCase{3, blueRgb, red}}) {
        XQtPort port(40, 40);
        port.RGBForeColor(&kRedColor);
        Rect all = {0, 0, 40, 40};
        port.PaintRect(&all);
        port.RGBForeColor(&kBlackColor);
        port.RGBBackColor(&blue);
        // Rows 1 to 6 and columns 2 to 13 of the bits, at (10, 20); the
        // clip leaves out the last two columns.
        Rect clip = {0, 0, 40, 20};
        port.ClipRect(&clip);
        BitMap icon = {reinterpret_cast<Ptr>(bits), 2, Rect{0, 0, 8, 16}};
        Rect from = {1, 2, 7, 14};
        Rect to = {20, 10, 26, 22};
        port.CopyBits(&icon, &from, &to, c.mode);
        QImage drawn = ImageOf(port, dir);
        int wrong = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                QRgb expected = red;
                if (x >= 10 && x < 22 && y >= 20 && y < 26 && x < 20) {
                    const int bit = x - 10 + 2, row = y - 20 + 1;
                    expected = (bits[row * 2 + bit / 8] >> (7 - bit % 8)) & 1 ? c.set : c.clear;
                }
                wrong += drawn.pixel(x, y) != expected;
            }
        EXPECT_EQ(wrong, 0) << "mode " << c.mode;
    }
}

TEST(QtPort, TheHighlightIsThePalettes) {
    qttest::Source();
    RGBColor hilite = XQtPort::GetHilite();
    EXPECT_FALSE(hilite.red == hilite.green && hilite.green == hilite.blue && hilite.red == 0);
}

// Without kerning a text is as wide as its characters one by one, as the
// text engine measures it; with it (the default) pairs such as "AV" close up.
TEST(QtPort, KerningOffAdvancesEachCharacterByItsOwnWidth) {
    qttest::Source();
    XQtPort port(10, 10);
    const unsigned char text[] = "AVAVAVTo";
    int count = 8;
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += port.TextWidth(text + i, 1);
    EXPECT_TRUE(port.GetTextKerning());
    EXPECT_LT(port.TextWidth(text, count), sum);
    port.TextKerning(false);
    EXPECT_EQ(port.TextWidth(text, count), sum);
    port.MoveTo(0, 20);
    port.DrawText(text, count);
    EXPECT_EQ(port.GetPen().h, sum);
}

}  // namespace
