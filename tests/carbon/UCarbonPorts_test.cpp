// The port calls over a window's own surface.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "UCarbon.h"
#include "XCanvasWindow.h"
#include "XQtEventSource.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "XRegion.h"
#include "support/QtTestInput.h"

namespace {

bool IsBlack(const RGBColor& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }
bool IsWhite(const RGBColor& c) { return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF; }

RGBColor Pixel(XGraphics* port, SInt16 h, SInt16 v) {
    RGBColor c;
    XQtGraphics::PortOf(port)->GetCPixel(h, v, &c);
    return c;
}

// A window's port is its surface: settings read back through the port
// calls, the port leads back to its window, and a port without a window
// or no current port fails its assertion.
TEST(CarbonPorts, AWindowsPortReadsBackItsSettingsAndLeadsToTheWindow) {
    qttest::Source();
    XCanvasWindow window("ports", 50, 30);
    XGraphics* port = UCarbon::GetWindowPort(&window);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(UCarbon::GetWindowPort(&window), port);  // one surface per window
    EXPECT_EQ(UCarbon::GetWindowFromPort(port), &window);
    port->PenSize(3, 2);
    port->PenMode(patXor);
    port->FontFamily(2);
    port->FontSize(10);
    port->FontStyle(italic);
    port->TextMode(1);
    Point pen;
    UCarbon::GetPortPenSize(port, &pen);
    EXPECT_EQ(pen.h, 3);
    EXPECT_EQ(pen.v, 2);
    EXPECT_EQ(UCarbon::GetPortPenMode(port), patXor);
    EXPECT_EQ(UCarbon::GetPortTextFont(port), 2);
    EXPECT_EQ(UCarbon::GetPortTextSize(port), 10);
    EXPECT_EQ(UCarbon::GetPortTextFace(port), italic);
    EXPECT_EQ(UCarbon::GetPortTextMode(port), 1);
    Rect bounds;
    UCarbon::GetPortBounds(port, &bounds);
    EXPECT_EQ(bounds.right, 50);
    EXPECT_EQ(bounds.bottom, 30);

    // The clip: a rectangle is rectangular, two apart are not.
    RgnHandle rgn = NewRgn();
    Rect a = {0, 0, 10, 10}, b = {20, 20, 25, 25};
    RectRgn(rgn, &a);
    UCarbon::SetPortClipRegion(port, rgn);
    RgnHandle back = NewRgn();
    UCarbon::GetPortClipRegion(port, back);
    EXPECT_TRUE(EqualRgn(rgn, back));
    EXPECT_TRUE(UCarbon::IsRegionRectangular(back));
    RgnHandle other = NewRgn();
    RectRgn(other, &b);
    UnionRgn(rgn, other, rgn);
    EXPECT_FALSE(UCarbon::IsRegionRectangular(rgn));
    SetEmptyRgn(rgn);
    EXPECT_FALSE(UCarbon::IsRegionRectangular(rgn));
    for (RgnHandle r : {rgn, back, other}) DisposeRgn(r);

    XGraphics offscreen(4, 4);
    EXPECT_ASSERTION(UCarbon::GetWindowFromPort(&offscreen), "wind");
    XGraphics* saved = gXGraphics;
    gXGraphics = nullptr;
    EXPECT_ASSERTION(UCarbon::GetCurrentPort(), "currentPort != NULL");
    // A dialog is a window: its port is the window's, made current.
    UCarbon::SetPortDialogPort(&window);
    EXPECT_EQ(UCarbon::GetCurrentPort(), port);
    EXPECT_EQ(UCarbon::GetDialogWindow(&window), &window);
    EXPECT_ASSERTION(UCarbon::SetPortDialogPort(nullptr), "dialog");
    gXGraphics = saved;
}

// The visible region bounds drawing whatever the clip, and stays on the
// image when the origin moves; the standard gray paints a checkerboard.
TEST(CarbonPorts, TheVisibleRegionBoundsDrawingAndStaysOnTheImage) {
    qttest::Source();
    XCanvasWindow window("visible", 40, 40);
    XGraphics* port = UCarbon::GetWindowPort(&window);
    RgnHandle rgn = NewRgn();
    UCarbon::GetPortVisibleRegion(port, rgn);
    Rect bounds;
    UCarbon::GetRegionBounds(rgn, &bounds);
    EXPECT_TRUE(bounds.top == 0 && bounds.left == 0 && bounds.bottom == 40 && bounds.right == 40);
    Rect visible = {0, 0, 20, 20};
    RectRgn(rgn, &visible);
    UCarbon::SetPortVisibleRegion(port, rgn);
    Rect clip = {10, 10, 40, 40};
    port->ClipRect(&clip);
    Rect all = {0, 0, 40, 40};
    port->PaintRect(&all);
    EXPECT_TRUE(IsBlack(Pixel(port, 15, 15)));   // both
    EXPECT_TRUE(IsWhite(Pixel(port, 5, 5)));     // visible, clipped
    EXPECT_TRUE(IsWhite(Pixel(port, 25, 25)));   // in the clip, not visible

    port->SetOrigin(5, 5);
    UCarbon::GetPortVisibleRegion(port, rgn);
    UCarbon::GetRegionBounds(rgn, &bounds);
    EXPECT_TRUE(bounds.top == 5 && bounds.left == 5 && bounds.bottom == 25 && bounds.right == 25);
    port->SetOrigin(0, 0);

    RectRgn(rgn, &all);
    UCarbon::SetPortVisibleRegion(port, rgn);
    port->ClipRect(&all);
    Pattern gray;
    port->PenPat(UCarbon::GetQDGlobalsGray(&gray));
    port->PaintRect(&all);
    EXPECT_TRUE(IsBlack(Pixel(port, 0, 0)));
    EXPECT_TRUE(IsWhite(Pixel(port, 1, 0)));
    EXPECT_TRUE(IsBlack(Pixel(port, 1, 1)));
    EXPECT_ASSERTION(UCarbon::GetPortVisibleRegion(port, nullptr), "region");
    EXPECT_ASSERTION(UCarbon::GetRegionBounds(rgn, nullptr), "bounds");
    DisposeRgn(rgn);
}

// A port's pixels go through CopyBits to another port, scaled, and to an
// overlapping place of the same port (a scroll).
TEST(CarbonPorts, APortsPixelsCopyIntoAnotherPortAndIntoItself) {
    qttest::Source();
    XCanvasWindow window("copy", 30, 30);
    XGraphics* from = UCarbon::GetWindowPort(&window);
    from->SetOrigin(100, 100);  // the pixel map's bounds follow the origin
    Rect black = {102, 102, 106, 106};
    from->PaintRect(&black);
    XGraphics* to = UCarbon::CreateNewPort();
    Rect toBounds;
    UCarbon::GetPortBounds(to, &toBounds);
    BitMap screen;
    UCarbon::GetQDGlobalsScreenBits(&screen);
    EXPECT_EQ(toBounds.right - toBounds.left, screen.bounds.right - screen.bounds.left);
    EXPECT_EQ(toBounds.bottom - toBounds.top, screen.bounds.bottom - screen.bounds.top);

    Rect source = {100, 100, 106, 106}, dest = {0, 0, 12, 12};
    to->CopyBits(UCarbon::GetPortBitMapForCopyBits(from), &source, &dest, 0);
    EXPECT_TRUE(IsWhite(Pixel(to, 3, 3)));   // source 101,101
    EXPECT_TRUE(IsBlack(Pixel(to, 4, 4)));   // source 102,102
    EXPECT_TRUE(IsBlack(Pixel(to, 11, 11)));
    EXPECT_TRUE(IsWhite(Pixel(to, 12, 12)));

    // Down and right by 2 over itself.
    Rect scrolled = {102, 102, 108, 108};
    from->CopyBits(UCarbon::GetPortBitMapForCopyBits(from), &source, &scrolled, 0);
    EXPECT_TRUE(IsWhite(Pixel(from, 103, 103)));
    EXPECT_TRUE(IsBlack(Pixel(from, 104, 104)));
    EXPECT_TRUE(IsBlack(Pixel(from, 107, 107)));
    from->SetOrigin(0, 0);

    XGraphics* saved = gXGraphics;
    gXGraphics = to;
    UCarbon::DisposePort(to);
    EXPECT_EQ(gXGraphics, nullptr);  // the current port went with it
    gXGraphics = saved;
    EXPECT_ASSERTION(UCarbon::DisposePort(from), "GetWindowFromPort(port) == NULL");
    EXPECT_ASSERTION(UCarbon::DisposePort(nullptr), "port");
}

// Flushing shows on the screen what was drawn, within the region given in
// the port's local coordinates, and nothing else.
TEST(CarbonPorts, AFlushShowsOnlyItsRegion) {
    qttest::Source();
    XCanvasWindow window("flush", 40, 40);
    window.Show();
    ASSERT_TRUE(qttest::WaitExposed(&window));
    XGraphics* port = UCarbon::GetWindowPort(&window);
    UCarbon::QDFlushPortBuffer(port, nullptr);
    port->SetOrigin(50, 50);
    Rect all = {50, 50, 90, 90};
    port->PaintRect(&all);
    EXPECT_TRUE(IsWhite(qttest::ShownPixel(&window, 5, 5)));  // drawn, not shown yet
    RgnHandle rgn = NewRgn();
    Rect part = {50, 50, 60, 60};  // window 0,0 .. 10,10
    RectRgn(rgn, &part);
    UCarbon::QDFlushPortBuffer(port, rgn);
    EXPECT_TRUE(IsBlack(qttest::ShownPixel(&window, 5, 5)));
    EXPECT_TRUE(IsWhite(qttest::ShownPixel(&window, 15, 15)));
    UCarbon::QDFlushPortBuffer(port, nullptr);
    EXPECT_TRUE(IsBlack(qttest::ShownPixel(&window, 15, 15)));
    port->SetOrigin(0, 0);

    XGraphics offscreen(4, 4);
    UCarbon::QDFlushPortBuffer(&offscreen, rgn);  // no window: nothing to show
    DisposeRgn(rgn);
    EXPECT_ASSERTION(UCarbon::QDFlushPortBuffer(nullptr, nullptr), "port");
}

}  // namespace
