// The window calls over canvas windows.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "UCarbon.h"
#include "XCanvasWindow.h"
#include "XQtEventSource.h"
#include "XRegion.h"
#include "support/QtTestInput.h"

namespace {

// Moves a rectangle by dh across and dv down; the fields run top, left, bottom, right. Offset({0,
// 0, 20, 40}, 5, 7) gives {7, 5, 27, 45}. The sums are ints, so each needs a cast back to fit the
// braces.
Rect Offset(Rect r, SInt16 dh, SInt16 dv) {
    return Rect{SInt16(r.top + dv), SInt16(r.left + dh), SInt16(r.bottom + dv), SInt16(r.right + dh)};
}

bool SameRect(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Gives each test a 100 by 60 window that is already on screen, a queue emptied of the events that
// showing it caused, and two scratch regions: rgn for answers and expected for what they should
// equal.
class CarbonWindows : public testing::Test {
protected:
    // Members are built in the order declared, so the event source is obtained before the window
    // is constructed.
    XQtEventSource* source = qttest::Source();
    XCanvasWindow window{"windows", 100, 60};
    RgnHandle rgn = NewRgn();
    RgnHandle expected = NewRgn();

    void SetUp() override {
        window.Show();
        ASSERT_TRUE(qttest::WaitExposed(&window));
        source->PumpEvents();
        // Showing the window may leave update events behind; without this flush UpdatesQueued
        // would count them along with the test's own.
        source->Queue().Flush(everyEvent);
    }
    void TearDown() override {
        DisposeRgn(rgn);
        DisposeRgn(expected);
    }
    // Takes events until the queue is empty and counts the updates for this window. Events of
    // other kinds are dropped on the way, so a second call sees just what has arrived since the
    // first.
    int UpdatesQueued() {
        int count = 0;
        XQueuedEvent e;
        while (source->Queue().Take(everyEvent, &e))
            if (e.event.what == updateEvt && e.event.message == window.GetNumber()) ++count;
        return count;
    }
};

// The update region takes local rectangles of the port (its origin moved
// here) and answers in global coordinates; the invalidations leave one
// update event waiting, and validating the whole port leaves nothing
// pending.
TEST_F(CarbonWindows, TheUpdateRegionFollowsThePortsLocalCoordinates) {
    XGraphics* port = UCarbon::GetWindowPort(&window);
    // Clears what the exposure left pending, so the region compared later comes from the calls
    // below alone.
    UCarbon::ValidEntirePort(port);
    EXPECT_FALSE(UCarbon::IsWindowUpdatePending(&window));
    ASSERT_EQ(UCarbon::GetWindowUpdateRgn(&window, rgn), 0);
    EXPECT_TRUE(EmptyRgn(rgn));

    // The port's top left corner is now h 10, v 20, so a window position is the local one less
    // these: left 100 becomes 90 and top 70 becomes 50.
    port->SetOrigin(10, 20);
    Rect local = {20, 10, 40, 50};  // window 0,0 .. 40,20
    UCarbon::InvalWindowRect(&window, &local);
    Rect part = {20, 10, 30, 30};   // window 0,0 .. 20,10
    UCarbon::ValidWindowRect(&window, &part);
    RgnHandle more = NewRgn();
    Rect extra = {70, 100, 80, 110};  // window 90,50 .. 100,60
    RectRgn(more, &extra);
    UCarbon::InvalWindowRgn(&window, more);
    DisposeRgn(more);
    EXPECT_TRUE(UCarbon::IsWindowUpdatePending(&window));
    // Two invalidations with a validation between them still leave a single event, not one for
    // each call.
    EXPECT_EQ(UpdatesQueued(), 1);

    Rect content;
    // The update region is global while the expected pieces are measured from the window's corner,
    // so they are shifted by the content's global left and top.
    ASSERT_EQ(UCarbon::GetWindowContentBounds(&window, &content), 0);
    RgnHandle piece = NewRgn();
    Rect a = Offset({0, 0, 20, 40}, content.left, content.top);
    Rect cut = Offset({0, 0, 10, 20}, content.left, content.top);
    Rect b = Offset({50, 90, 60, 100}, content.left, content.top);
    RectRgn(expected, &a);
    RectRgn(piece, &cut);
    // Leaves an L shape: the 40 by 20 piece without its top left 20 by 10. The 10 by 10 corner is
    // then joined on, for 800 - 200 + 100 = 700 pixels.
    DiffRgn(expected, piece, expected);
    RectRgn(piece, &b);
    UnionRgn(expected, piece, expected);
    DisposeRgn(piece);
    ASSERT_EQ(UCarbon::GetWindowUpdateRgn(&window, rgn), 0);
    EXPECT_TRUE(EqualRgn(rgn, expected));

    UCarbon::ValidEntirePort(port);
    EXPECT_FALSE(UCarbon::IsWindowUpdatePending(&window));
    UCarbon::InvalEntirePort(port);
    ASSERT_EQ(UCarbon::GetWindowUpdateRgn(&window, rgn), 0);
    RectRgn(expected, &content);
    EXPECT_TRUE(EqualRgn(rgn, expected));
    port->SetOrigin(0, 0);
}

TEST_F(CarbonWindows, TheStructureHoldsTheContentAndThePortIsTheContentsSize) {
    Rect content, structure, portBounds;
    ASSERT_EQ(UCarbon::GetWindowContentBounds(&window, &content), 0);
    ASSERT_EQ(UCarbon::GetWindowStructureBounds(&window, &structure), 0);
    EXPECT_EQ(content.right - content.left, 100);
    EXPECT_EQ(content.bottom - content.top, 60);
    // Equal edges pass too, so a window without a visible frame is accepted.
    EXPECT_TRUE(structure.left <= content.left && structure.top <= content.top && structure.right >= content.right &&
                structure.bottom >= content.bottom);
    ASSERT_EQ(UCarbon::GetWindowStructureRgn(&window, rgn), 0);
    RectRgn(expected, &structure);
    EXPECT_TRUE(EqualRgn(rgn, expected));
    ASSERT_EQ(UCarbon::GetWindowContentRgn(&window, rgn), 0);
    RectRgn(expected, &content);
    EXPECT_TRUE(EqualRgn(rgn, expected));
    UCarbon::GetWindowPortBounds(&window, &portBounds);
    // Port bounds are local, starting at 0,0 whatever the window's place on the screen; in field
    // order, bottom is 60 and right is 100.
    EXPECT_TRUE(SameRect(portBounds, Rect{0, 0, 60, 100}));
}

// Either zoom direction is enough for the spare flag, while collapsing needs the collapse box. The
// two are independent, as the last two cases show.
TEST_F(CarbonWindows, AttributesDecideZoomAndCollapse) {
    const struct {
        UInt32 attributes;
        Boolean spare;
        Boolean collapsable;
    } cases[] = {
        {0, FALSE, FALSE},
        {kWindowHorizontalZoomAttribute, TRUE, FALSE},
        {kWindowVerticalZoomAttribute, TRUE, FALSE},
        {kWindowCloseBoxAttribute | kWindowCollapseBoxAttribute, FALSE, TRUE},
        {kWindowFullZoomAttribute | kWindowCollapseBoxAttribute, TRUE, TRUE},
    };
    for (const auto& c : cases) {
        window.SetAttributes(c.attributes);
        EXPECT_EQ(UCarbon::GetWindowSpareFlag(&window), c.spare) << c.attributes;
        EXPECT_EQ(UCarbon::IsWindowCollapsable(&window), c.collapsable) << c.attributes;
        // Without the collapse box the call is refused and the window stays expanded. Expanding
        // succeeds in every case, even for a window that was not collapsed, and it resets the
        // state for the next round.
        EXPECT_EQ(UCarbon::CollapseWindow(&window, TRUE), c.collapsable ? 0 : kErrParam) << c.attributes;
        EXPECT_EQ(UCarbon::IsWindowCollapsed(&window), c.collapsable) << c.attributes;
        EXPECT_EQ(UCarbon::CollapseWindow(&window, FALSE), 0);
        EXPECT_FALSE(UCarbon::IsWindowCollapsed(&window));
    }
    EXPECT_EQ(UCarbon::UpdateCollapsedWindowDockTile(&window), 0);
    EXPECT_TRUE(UCarbon::IsWindowVisible(&window));
    UCarbon::SetWindowKind(&window, 1001);
    EXPECT_EQ(UCarbon::GetWindowKind(&window), 1001);
}

// Unset, the unzoomed rectangle is where the content is and the zoomed one
// the screen's free area; set, each reads back as set.
TEST_F(CarbonWindows, TheZoomStatesStartAtTheWindowAndTheScreen) {
    Rect user, standard, content, screen;
    ASSERT_EQ(UCarbon::GetWindowUserState(&window, &user), 0);
    ASSERT_EQ(UCarbon::GetWindowStandardState(&window, &standard), 0);
    UCarbon::GetWindowContentBounds(&window, &content);
    EXPECT_TRUE(SameRect(user, content));
    BitMap screenBits;
    UCarbon::GetQDGlobalsScreenBits(&screenBits);
    screen = screenBits.bounds;
    EXPECT_EQ(screenBits.baseAddr, nullptr);
    EXPECT_GT(standard.right - standard.left, 100);
    EXPECT_TRUE(standard.left >= screen.left && standard.right <= screen.right && standard.bottom <= screen.bottom);

    // Both differ from the starting states, so reading them back proves they were stored. The
    // zoomed one is 700 by 470, and the unzoomed one keeps the window's 100 by 60 at another
    // place.
    Rect zoomed = {30, 0, 500, 700}, unzoomed = {50, 60, 110, 160};
    ASSERT_EQ(UCarbon::SetWindowStandardState(&window, &zoomed), 0);
    ASSERT_EQ(UCarbon::SetWindowUserState(&window, &unzoomed), 0);
    UCarbon::GetWindowStandardState(&window, &standard);
    UCarbon::GetWindowUserState(&window, &user);
    EXPECT_TRUE(SameRect(standard, zoomed));
    EXPECT_TRUE(SameRect(user, unzoomed));
    EXPECT_ASSERTION(UCarbon::SetWindowUserState(&window, nullptr), "rect");
}

// The window shown last heads the list, and following GetNextWindow from it reaches the older one
// and then null.
TEST_F(CarbonWindows, TheWindowListRunsFrontToBack) {
    XCanvasWindow second("second", 20, 20);
    second.Show();
    EXPECT_EQ(UCarbon::GetWindowList(), &second);
    EXPECT_EQ(UCarbon::GetNextWindow(&second), &window);
    EXPECT_EQ(UCarbon::GetNextWindow(&window), nullptr);
    // Showing a window that is already visible brings it to the front, which swaps the order of
    // the two.
    window.Show();
    EXPECT_EQ(UCarbon::GetWindowList(), &window);
    EXPECT_EQ(UCarbon::GetNextWindow(&window), &second);
}

}  // namespace
