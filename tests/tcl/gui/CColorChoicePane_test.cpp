// Colour swatches: refreshed only by a new colour, and the window system's
// picker giving 16-bit colours on accept and nothing on Escape.
#include "CColorChoicePane.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "XPointRect.h"
#include "support/CommandLog.h"
#include "support/PaneWindow.h"
#include "support/QtTestColorDialog.h"
#include "support/QtTestInput.h"

namespace {

struct SwatchWindow : guitest::CommandLogHolder, guitest::PaneWindow {
    SwatchWindow() : PaneWindow(160, 80) {
        swatch = New<CColorChoicePane>([&](CColorChoicePane* p) {
            p->IColorChoicePane(top, log, 30, 20, 10, 10, sizingFollowLeft, sizingFollowTop);
        });
    }
    // Nothing waits to be drawn.
    void Validate() {
        Rect all = {0, 0, 80, 160};
        canvas.ValidRect(&all);
    }
    CColorChoicePane* swatch;
};

bool SameColor(const RGBColor& a, const RGBColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

// A new colour refreshes the swatch; the colour it has, set directly or
// confirmed in the picker, refreshes nothing; it starts black and sends no
// command.
TEST(GUIColorChoicePane, OnlyANewColourRefreshesTheSwatch) {
    SwatchWindow w;
    RGBColor color;
    w.swatch->GetColor(&color);
    EXPECT_TRUE(SameColor(color, RGBColor{0, 0, 0}));
    const RGBColor teal = {0x0000, 0x8080, 0x8080};
    w.Validate();
    w.swatch->SetColor(&teal);
    const Rect updated = w.UpdateBounds();
    EXPECT_EQ(updated.left, 10);
    EXPECT_EQ(updated.top, 10);
    EXPECT_EQ(updated.right, 40);
    EXPECT_EQ(updated.bottom, 30);

    w.Validate();
    w.swatch->SetColor(&teal);
    const Rect again = w.UpdateBounds();
    EXPECT_TRUE(EmptyRect(&again)) << "set again";
    qttest::AnswerNextColorDialog(&teal);
    w.swatch->PickColor();
    const Rect after = w.UpdateBounds();
    EXPECT_TRUE(EmptyRect(&after)) << "confirmed in the picker";
    EXPECT_TRUE(w.log->commands.empty());
}

// The picker starts on the swatch's colour; accepted, each 8-bit field
// comes back as a full 16-bit component (0x12 is 0x1212, not 0x1200);
// Escape leaves the colour. A click released on the swatch opens it.
TEST(GUIColorChoicePane, ThePickerGivesSixteenBitColoursOnAcceptAndNothingOnEscape) {
    SwatchWindow w;
    const RGBColor start = {0x1234, 0x5678, 0x9ABC};
    w.swatch->SetColor(&start);
    const RGBColor picked = {0x12FF, 0xAB00, 0xFE00};
    qttest::AnswerNextColorDialog(&picked);
    w.swatch->PickColor();
    EXPECT_EQ(qttest::ColorDialogStartedOn().red >> 8, 0x12);
    EXPECT_EQ(qttest::ColorDialogStartedOn().blue >> 8, 0x9A);
    RGBColor color;
    w.swatch->GetColor(&color);
    EXPECT_TRUE(SameColor(color, RGBColor{0x1212, 0xABAB, 0xFEFE}))
        << std::hex << color.red << " " << color.green << " " << color.blue;

    qttest::AnswerNextColorDialog(nullptr);
    w.swatch->PickColor();
    w.swatch->GetColor(&color);
    EXPECT_TRUE(SameColor(color, RGBColor{0x1212, 0xABAB, 0xFEFE})) << "Escape";

    const RGBColor red = {0xFFFF, 0, 0};
    qttest::AnswerNextColorDialog(&red);
    guitest::HeldMouse mouse;
    mouse.mouse = w.Global(20, 20);
    mouse.onStep = [&](int) { mouse.Release(); };
    w.Click(20, 20);
    w.swatch->GetColor(&color);
    EXPECT_TRUE(SameColor(color, red)) << "a click on the swatch";
    EXPECT_TRUE(w.log->commands.empty());
}

// The other tracker frames the rectangle while the mouse is in it and
// clears the frame when it leaves; released inside it answers TRUE with
// the frame cleared.
TEST(GUIColorChoicePane, TheFramingTrackerFollowsTheMouse) {
    SwatchWindow w;
    w.Whiten();
    // Inside the swatch (10, 10 to 40, 30), which clips its drawing.
    const Rect box = {12, 12, 28, 38};
    std::vector<bool> framed;
    guitest::HeldMouse mouse;
    mouse.mouse = w.Global(20, 20);
    mouse.onStep = [&](int step) {
        framed.push_back(w.Shade(12, 20) == 0);
        mouse.mouse = w.Global(step == 2 ? 120 : 20, 20);
        if (step == 4) mouse.Release();
    };
    EXPECT_TRUE(w.swatch->TrackMouseClick(&box));
    ASSERT_GE(framed.size(), 4u);
    EXPECT_EQ(framed[1], true) << "inside";
    EXPECT_EQ(framed[2], false) << "left";
    EXPECT_EQ(framed[3], true) << "back";
    EXPECT_NE(w.Shade(12, 20), 0) << "cleared at the end";
}
