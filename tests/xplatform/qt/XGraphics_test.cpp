// The GUI's body of the drawing surface: what shared code draws through
// gXGraphics lands in the window's image, and every setting reads back.
#include "XGraphics.h"

#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "CHandleStream.h"
#include "XMemory.h"
#include "XQtPort.h"
#include "SKSetBackColor.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XQtGraphics.h"
#include "XRegion.h"
#include "support/QtTestInput.h"

namespace {

const RGBColor kRed = {0xFFFF, 0, 0};
const RGBColor kGreen = {0, 0xFFFF, 0};
const RGBColor kBlue = {0, 0, 0xFFFF};
const RGBColor kBlack = {0, 0, 0};
const RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
const Pattern kGray = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};

bool Same(const RGBColor& a, const RGBColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

bool Same(const Pattern& a, const Pattern& b) { return memcmp(a.pat, b.pat, sizeof(a.pat)) == 0; }

QRgb PixelOf(XCanvasWindow& window, int x, int y) { return static_cast<QImage*>(window.GetImage())->pixel(x, y); }

// Shared code draws through gXGraphics; on a window's surface the pixels
// are the window's. The text's pen stays put (DrawText's contract) and
// the clip and origin work in local coordinates.
TEST(GUISurface, DrawingThroughTheCurrentSurfaceLandsInTheWindow) {
    qttest::Source();
    XCanvasWindow window("surface", 60, 40);
    std::unique_ptr<XGraphics> surface(XQtGraphics::NewOnWindow(&window));
    XGraphics* saved = gXGraphics;
    gXGraphics = surface.get();
    gXGraphics->RGBBackColor(&kWhite);
    Rect all = {0, 0, 40, 60};
    gXGraphics->EraseRect(&all);
    gXGraphics->RGBForeColor(&kRed);
    Rect r = {5, 5, 15, 25};  // right and bottom excluded
    gXGraphics->PaintRect(&r);
    gXGraphics->SetOrigin(100, 200);
    Rect clip = {220, 130, 230, 140};
    gXGraphics->ClipRect(&clip);
    gXGraphics->RGBForeColor(&kBlue);
    Rect big = {200, 100, 240, 160};
    gXGraphics->PaintRect(&big);
    gXGraphics->MoveTo(110, 235);
    gXGraphics->DrawString(tqtest::MakeP("ab").data());
    gXGraphics = saved;

    EXPECT_EQ(PixelOf(window, 5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(PixelOf(window, 24, 14), qRgb(255, 0, 0));
    EXPECT_EQ(PixelOf(window, 25, 14), qRgb(255, 255, 255));
    EXPECT_EQ(PixelOf(window, 24, 15), qRgb(255, 255, 255));
    // Only the clip's 10 x 10 at window (30, 20) took the blue.
    EXPECT_EQ(PixelOf(window, 30, 20), qRgb(0, 0, 255));
    EXPECT_EQ(PixelOf(window, 39, 29), qRgb(0, 0, 255));
    EXPECT_EQ(PixelOf(window, 40, 29), qRgb(255, 255, 255));
    EXPECT_EQ(PixelOf(window, 29, 20), qRgb(255, 255, 255));
    LongRect aperture;
    surface->GetAperture(&aperture);
    EXPECT_EQ(aperture.left, 100);
    EXPECT_EQ(aperture.top, 200);
    EXPECT_EQ(aperture.right, 160);
    EXPECT_EQ(aperture.bottom, 240);
    // The clip reads back as a region.
    RgnHandle rgn = surface->NewRgn();
    surface->GetClip(rgn);
    Rect bounds;
    GetRegionBounds(rgn, &bounds);
    EXPECT_EQ(bounds.left, 130);
    EXPECT_EQ(bounds.bottom, 230);
    surface->DisposeRgn(rgn);
}

// Every setting a keeper saves reads back as set, and text measures and
// draws without moving the pen.
// A window that goes takes its surface with it: the current surface is
// then none, not freed memory that a pane prepared later without a port
// of its own would draw on. Another window going leaves it alone.
TEST(GUISurface, AWindowThatGoesLeavesNoFreedSurfaceCurrent) {
    qttest::Source();
    XGraphics* saved = gXGraphics;
    auto going = std::make_unique<XCanvasWindow>("going", 20, 20);
    gXGraphics = going->GetPort();
    going.reset();
    EXPECT_EQ(gXGraphics, nullptr);
    XCanvasWindow staying("staying", 20, 20);
    gXGraphics = staying.GetPort();
    {
        XCanvasWindow other("other", 20, 20);
        EXPECT_NE(other.GetPort(), nullptr);
    }
    EXPECT_EQ(gXGraphics, staying.GetPort());
    gXGraphics = saved;
}

TEST(GUISurface, EverySettingReadsBackAsSet) {
    qttest::Source();
    XGraphics g(30, 30);
    EXPECT_FALSE(g.IsBackgroundSet());
    g.RGBForeColor(&kGreen);
    g.RGBBackColor(&kBlue);
    g.PenSize(3, 2);
    g.PenPat(&kGray);
    g.PenMode(patXor);
    g.FontFamily(4);
    g.FontSize(11);
    g.FontStyle(bold | italic);
    g.TextMode(2);
    RGBColor fore, back;
    g.GetForeColor(&fore);
    g.GetBackColor(&back);
    EXPECT_TRUE(Same(fore, kGreen));
    EXPECT_TRUE(Same(back, kBlue));
    EXPECT_TRUE(g.IsBackgroundSet());
    SInt16 w, h;
    g.GetPenSize(&w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    Pattern pat;
    g.GetPenPat(&pat);
    EXPECT_TRUE(Same(pat, kGray));
    EXPECT_EQ(g.GetPenMode(), patXor);
    EXPECT_EQ(g.GetFontFamily(), 4);
    EXPECT_EQ(g.GetFontSize(), 11);
    EXPECT_EQ(g.GetFontStyle(), bold | italic);
    EXPECT_EQ(g.GetTextMode(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.GetStyledFontFamilyName()) + 1,
                          g.GetStyledFontFamilyName()[0]),
              "DejaVu Sans Mono Bold Oblique");
    // Monospaced: widths add up; a NUL ends the text early.
    SInt16 one = g.GetOneCharWidth('m');
    EXPECT_GT(one, 0);
    EXPECT_EQ(g.GetStringWidth(tqtest::MakeP("mmm").data()), 3 * one);
    const unsigned char withNul[] = {'m', 'm', 0, 'm'};
    EXPECT_EQ(g.GetTextWidth(withNul, 0, 4), 2 * one);
    EXPECT_GT(g.GetFontHeight(), g.GetFontAscent());
}

// A surface made for one icon: the background becomes transparent in its
// PNG; the mask shows blue, the icon's bits black.
TEST(GUISurface, ATransparentIconPictureWritesAPNGWithTransparency) {
    qttest::Source();
    XGraphics g(32, 32);
    Handle icon = XNewHandle(256);
    UInt8* bits = reinterpret_cast<UInt8*>(*icon);
    memset(bits, 0, 256);
    bits[0] = 0x80;    // icon pixel (0, 0)
    bits[128] = 0xC0;  // mask (0, 0) and (1, 0)
    g.DrawBlackAndWhiteIcon(icon, Point{0, 0}, 32, 32, 0, 1);
    XDisposeHandle(icon);
    // The PNG form through a stream, read back by Qt.
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2048);
    g.WriteAsPNG(out);
    Handle h = out->GetStreamHandle();
    std::string encoded(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&out);
    QImage image = QImage::fromData(reinterpret_cast<const uchar*>(encoded.data()), int(encoded.size()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
    EXPECT_EQ(image.pixel(0, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgba(0, 0, 255, 255));
    // A picture read back from its PNG bytes is the same size.
    std::unique_ptr<XGraphics> copy(XGraphics::NewFromPictureData(encoded.data(), SInt32(encoded.size()), 32 * 32));
    ASSERT_TRUE(copy);
    EXPECT_EQ(XQtGraphics::PortOf(copy.get())->GetWidth(), 32);
    EXPECT_EQ(XGraphics::NewFromPictureData(encoded.data(), SInt32(encoded.size()), 32 * 32 - 1), nullptr);
    EXPECT_EQ(XGraphics::NewFromPictureData("GIF89a", 6, 100), nullptr);
}

// The GUI's keeper: the scope draws black on white with a normal pen; the
// whole state goes back on the surface it began on, also when an
// exception leaves the scope or the current surface changes inside.
TEST(GUIBackColor, PutsTheWholeStateBackOnItsOwnSurfaceOnEveryExit) {
    qttest::Source();
    XGraphics first(8, 8), second(8, 8);
    XGraphics* saved = gXGraphics;
    gXGraphics = &first;
    first.RGBForeColor(&kGreen);
    first.RGBBackColor(&kBlue);
    first.PenSize(4, 4);
    first.PenPat(&kGray);
    first.PenMode(patBic);
    first.FontSize(20);
    first.FontStyle(bold);
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        RGBColor fore, back;
        first.GetForeColor(&fore);
        first.GetBackColor(&back);
        EXPECT_TRUE(Same(fore, kGreen));
        EXPECT_TRUE(Same(back, kBlue));
        SInt16 w, h;
        first.GetPenSize(&w, &h);
        EXPECT_EQ(w, 4);
        Pattern pat;
        first.GetPenPat(&pat);
        EXPECT_TRUE(Same(pat, kGray));
        EXPECT_EQ(first.GetPenMode(), patBic);
        EXPECT_EQ(first.GetFontSize(), 20);
        EXPECT_EQ(first.GetFontStyle(), bold);
    };
    EXPECT_XTHROW(
        {
            SKSetBackColor keeper(&kRed);
            RGBColor fore;
            RGBColor back;
            first.GetForeColor(&fore);
            first.GetBackColor(&back);
            EXPECT_TRUE(Same(fore, kBlack));
            EXPECT_TRUE(Same(back, kRed));
            EXPECT_EQ(first.GetPenMode(), patCopy);
            first.FontSize(9);
            first.PenMode(patXor);
            XThrow(kErrParam);
        },
        kErrParam);
    check("after an exception");
    {
        SKSetBackColor keeper;
        gXGraphics = &second;
        second.RGBForeColor(&kRed);
        first.RGBForeColor(&kRed);
    }
    check("after the current surface changed");
    RGBColor secondFore;
    second.GetForeColor(&secondFore);
    EXPECT_TRUE(Same(secondFore, kRed));
    gXGraphics = nullptr;
    { SKSetBackColor none(&kRed); }  // no surface: nothing kept, nothing drawn
    gXGraphics = saved;
}

}  // namespace
