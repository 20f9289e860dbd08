// The progress bar: its numbers on the control, and its look drawn at once
// while a long operation holds the main loop.
#include "CProgressBar.h"

#include <gtest/gtest.h>

#include "XQtGraphics.h"
#include "XQtPort.h"
#include "support/PaneWindow.h"

namespace {

struct ProgressBarWindow : guitest::PaneWindow {
    ProgressBarWindow() : PaneWindow(220, 40) {
        bar = New<CProgressBar>([&](CProgressBar* b) {
            b->IProgressBar(top, top, 200, 16, 10, 12, sizingElastic, sizingFollowTop);
        });
        Whiten();
    }
    // The bar's middle row as drawn on the window's surface: one number a
    // pixel (red, green and blue added).
    std::vector<int> Row() {
        const XQtPort* port = XQtGraphics::PortOf(canvas.GetPort());
        std::vector<int> row;
        for (SInt16 h = 10; h < 210; ++h) {
            RGBColor c;
            port->GetCPixel(h, 20, &c);
            row.push_back(c.red + c.green + c.blue);
        }
        return row;
    }
    CProgressBar* bar;
};

}  // namespace

// A range too wide for the control runs scaled: half of 0..100000 shows as
// 16383 of 32767, and the bar is filled to about its middle, drawn without
// waiting for an update. One value is indeterminate, and steps then move
// the busy bar's block instead of a value.
TEST(GUIProgressBar, TheBarShowsItsScaledValueAtOnceAndAnEmptyRangeIsABusyBar) {
    ProgressBarWindow w;
    CProgressBar* bar = w.bar;
    EXPECT_TRUE(bar->IsIndeterminate());
    EXPECT_FALSE(bar->GetWantsClicks());

    bar->SetMinMaxValues(0, 100000);
    EXPECT_FALSE(bar->IsIndeterminate());
    bar->SetCurrentValue(50000);
    EXPECT_EQ(bar->GetValue(), 16383);
    EXPECT_EQ(bar->GetMaxValue(), 32767);
    EXPECT_FALSE(bar->IsDone());
    std::vector<int> half = w.Row();
    // Filled on the left, empty on the right, the edge near the middle.
    EXPECT_NE(half[40], half[160]);
    EXPECT_EQ(half[10], half[80]);
    EXPECT_EQ(half[120], half[190]);
    bar->DeltaCurrentValue(50000);
    EXPECT_TRUE(bar->IsDone());
    EXPECT_EQ(bar->GetValue(), 32767);
    std::vector<int> full = w.Row();
    EXPECT_EQ(full[40], full[160]);
    EXPECT_NE(full[160], half[160]);

    bar->SetMinMaxValues(5, 5);
    EXPECT_TRUE(bar->IsIndeterminate());
    const UInt32 phase = bar->GetPhase();
    std::vector<int> before = w.Row();
    for (int i = 0; i < 10; ++i) bar->DeltaCurrentValue(1);
    EXPECT_EQ(bar->GetPhase(), phase + 10);
    EXPECT_NE(w.Row(), before) << "the busy bar's block did not move";
    // Idling asks for a turn at least three times a second.
    SInt32 sleep = 600;
    bar->Dawdle(&sleep);
    EXPECT_EQ(sleep, CProgressBar::kIdleTicks);
    EXPECT_EQ(bar->GetPhase(), phase + 11);
    bar->SetMinMaxValues(0, 10);
    sleep = 600;
    bar->Dawdle(&sleep);
    EXPECT_EQ(sleep, 600);
    EXPECT_EQ(bar->GetPhase(), phase + 11);
    // Switched by hand, the busy bar idles and the determinate one does not.
    bar->SetIndeterminate(TRUE);
    bar->Idle();
    EXPECT_EQ(bar->GetPhase(), phase + 12);
    bar->SetIndeterminate(FALSE);
    bar->Idle();
    EXPECT_EQ(bar->GetPhase(), phase + 12);
    bar->DeltaCurrentValue(3);
    EXPECT_EQ(bar->GetValue(), 3);
}
