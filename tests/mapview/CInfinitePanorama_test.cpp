// Auto-scrolling of the map canvas while the mouse is held near or past an
// edge: the step grows with the distance, the same step repeats only after
// its delay, and the canvas never scrolls past the maximum bounds.
#include "CInfinitePanorama.h"

#include <gtest/gtest.h>

#include "XDateTime.h"

namespace {

UInt64 gScrollClockNs = 1;
UInt64 ScrollClock() { return gScrollClockNs; }
// Whole ticks of the replaced clock.
void AdvanceScrollTicks(UInt32 ticks) { gScrollClockNs += UInt64(ticks) * 1000000000ull / 60 + 1; }

class Canvas : public CInfinitePanorama {
public:
    void ICanvas() { IInfinitePanorama(nullptr, nullptr, 200, 100, 0, 0, sizingFollowLeft, sizingFollowTop); }

protected:
    ~Canvas() override = default;
};

class AutoScrolling : public ::testing::Test {
protected:
    void SetUp() override {
        itsPrevious = XSetTickClock(&ScrollClock);
        canvas = New<Canvas>(&Canvas::ICanvas);
    }
    void TearDown() override {
        CObject::ForgetCObject(&canvas);
        XSetTickClock(itsPrevious);
    }
    // The mouse dh pixels right of the frame's left edge (negative: left
    // of it), half way down; whether the canvas scrolled, and by how much.
    SInt32 ScrollAt(SInt32 dh) {
        LongPt before;
        canvas->GetPosition(&before);
        LongRect frame;
        canvas->GetFrame(&frame);
        LongPt mouse = {(frame.top + frame.bottom) / 2, frame.left + dh};
        Boolean scrolled = canvas->AutoScroll(&mouse);
        LongPt after;
        canvas->GetPosition(&after);
        EXPECT_EQ(bool(scrolled), after.h != before.h);
        return after.h - before.h;
    }

    Canvas* canvas = nullptr;

private:
    XTickClock itsPrevious = nullptr;
};

// 20 pixels past the edge: 8 units on every call, however quick.
TEST_F(AutoScrolling, FarPastTheEdgeScrollsEightOnEveryCall) {
    for (int call = 0; call < 3; ++call) EXPECT_EQ(ScrollAt(-20), -8) << call;
}

// Two pixels inside the edge (3 into the 5-pixel margin): 2 units, then the
// same step again only once 8 ticks have passed; a change of step is taken
// at once.
TEST_F(AutoScrolling, NearTheEdgeTheSameStepWaitsForItsDelay) {
    EXPECT_EQ(ScrollAt(2), -2);
    EXPECT_EQ(ScrollAt(2), 0);
    AdvanceScrollTicks(7);
    EXPECT_EQ(ScrollAt(2), 0);
    AdvanceScrollTicks(1);
    EXPECT_EQ(ScrollAt(2), -2);
    // 7 pixels into the margin: 3 units, every 4 ticks.
    EXPECT_EQ(ScrollAt(-2), -3);
    AdvanceScrollTicks(3);
    EXPECT_EQ(ScrollAt(-2), 0);
    AdvanceScrollTicks(1);
    EXPECT_EQ(ScrollAt(-2), -3);
    // Well inside: nothing.
    EXPECT_EQ(ScrollAt(100), 0);
}

// The maximum bounds (+/-30000) stop it, on the right as on the left.
TEST_F(AutoScrolling, NeverPastTheMaximumBounds) {
    canvas->Scroll(-29995, 0, FALSE);
    EXPECT_EQ(ScrollAt(-20), -5);
    EXPECT_EQ(ScrollAt(-20), 0);
    canvas->Scroll(30000 + 29795, 0, FALSE);
    EXPECT_EQ(ScrollAt(220), 5);
    EXPECT_EQ(ScrollAt(220), 0);
    LongPt at;
    canvas->GetPosition(&at);
    EXPECT_EQ(at.h, 30000 - 200);
}

}  // namespace
