// A check box on a placard: the placard reaches 2 pixels past the check
// box at its top, left and bottom and 3 at its right, the box still draws
// and toggles inside, and the port's clip comes back after both.
#include "CCheckboxPlacard.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "XGraphics.h"
#include "XRegion.h"
#include "support/CommandLog.h"
#include "support/PaneWindow.h"

namespace {

struct PlacardBoxWindow : guitest::CommandLogHolder, guitest::PaneWindow {
    PlacardBoxWindow() : PaneWindow(200, 100) {
        box = New<CCheckboxPlacard>([&](CCheckboxPlacard* b) {
            b->INewCheckBox(90, 20, 20, 30, "\x02On"_p, TRUE, top, log);
        });
    }
    Rect ClipBounds() {
        RgnHandle rgn = NewRgn();
        gXGraphics->GetClip(rgn);
        Rect r;
        GetRegionBounds(rgn, &r);
        DisposeRgn(rgn);
        return r;
    }
    CCheckboxPlacard* box;
};

bool SameRect(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

}  // namespace

TEST(CheckboxPlacards, ThePlacardSurroundsTheBoxAndTheClipComesBack) {
    PlacardBoxWindow w;
    const Rect placard = CCheckboxPlacard::PlacardRect(Rect{30, 20, 50, 110});
    EXPECT_TRUE(SameRect(placard, Rect{28, 18, 52, 113}));

    w.Whiten();
    w.box->Prepare();
    const Rect clip = w.ClipBounds();
    Rect area = {0, 0, 100, 200};
    w.box->Draw(&area);
    EXPECT_TRUE(SameRect(w.ClipBounds(), clip)) << "the clip after drawing";
    const int white = guitest::PaneWindow::kWhiteShade;
    struct Sample {
        const char* where;
        SInt16 h, v;
        bool drawn;
    } samples[] = {
        {"placard's left edge", 18, 40, true},   {"left of the placard", 16, 40, false},
        {"placard's top edge", 60, 28, true},    {"above the placard", 60, 26, false},
        {"placard's right edge", 112, 40, true}, {"right of the placard", 114, 40, false},
        {"placard's bottom edge", 60, 51, true}, {"below the placard", 60, 53, false},
    };
    for (const Sample& s : samples) EXPECT_EQ(w.Shade(s.h, s.v) != white, s.drawn) << s.where;
    // The check box's title, dark, inside its frame.
    int dark = 0;
    for (SInt16 v = 30; v < 50; ++v)
        for (SInt16 h = 20; h < 110; ++h) dark += w.Shade(h, v) < white / 3;
    EXPECT_GT(dark, 0);

    // A click turns it over; the clip comes back.
    guitest::HeldMouse mouse;
    mouse.mouse = w.Global(30, 40);
    mouse.onStep = [&](int) { mouse.Release(); };
    w.box->Prepare();
    const Rect before = w.ClipBounds();
    EXPECT_FALSE(w.box->IsChecked());
    w.Click(30, 40);
    EXPECT_TRUE(w.box->IsChecked());
    EXPECT_TRUE(SameRect(w.ClipBounds(), before)) << "the clip after a click";
}
