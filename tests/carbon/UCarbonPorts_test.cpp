// The port calls over a window's own surface.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "UCarbon.h"
#include "XCanvasWindow.h"
#include "XRegion.h"
#include "support/QtTestInput.h"

namespace {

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
    gXGraphics = port;
    EXPECT_EQ(UCarbon::GetCurrentPort(), port);
    gXGraphics = saved;
}

}  // namespace
