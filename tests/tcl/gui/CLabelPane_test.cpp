// Labels: sized to their text, cut at 254 bytes, and a click that sends
// the command only when it comes up inside.
#include "CLabelPane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "RViewTemplate.h"
#include "TestSupport.h"
#include "ViewTemplates.h"
#include "XGraphics.h"
#include "support/CommandLog.h"
#include "support/PaneWindow.h"

namespace {

// A label in a 300 x 80 window with the command log as its supervisor, so whatever the label sends
// can be read from log->commands. The log's holder is the first base: it is built before the
// window and destroyed after it.
struct LabelWindow : guitest::CommandLogHolder, guitest::PaneWindow {
    LabelWindow() : PaneWindow(300, 80) {}
    CLabelPane* MakeLabel(const char* text, SInt32 h, SInt32 v) {
        auto* label = New<CLabelPane>(&CLabelPane::ILabelPane, static_cast<CView*>(top),
                                      static_cast<CBureaucrat*>(log), h, v);
        // The Pascal string is a temporary that ends with this statement, yet the tests read the
        // text back later, so they count on the label keeping its own copy.
        label->SetLabel(tqtest::MakeP(text).data(), FALSE);
        return label;
    }
};

// The label's width and height in its own font, measured on its surface:
// down to the descent below its baseline, which lies at the text size (or
// the ascent, when that is more).
std::pair<SInt16, SInt16> Measured(CLabelPane* label) {
    // Makes the label's surface and font current; without it the gXGraphics measurements below
    // could use another pane's font.
    label->Prepare();
    Str255 s;
    label->GetLabel(s);
    // At size 24 an ascent of 22 puts the baseline at 24, an ascent of 27 at 27.
    const SInt16 baseline = std::max<SInt16>(gXGraphics->GetFontAscent(), label->GetTextSize());
    return {gXGraphics->GetStringWidth(s), SInt16(baseline + gXGraphics->GetFontDescent())};
}

std::pair<SInt16, SInt16> Lengths(CLabelPane* label) {
    SInt16 w, h;
    label->GetLengths(&w, &h);
    return {w, h};
}

}  // namespace

TEST(LabelPane, SizesItselfToItsTextAndCutsItAt254Bytes) {
    LabelWindow w;
    CLabelPane* label = w.MakeLabel("Interface", 10, 10);
    // Measured reads the label's own text, so a label left empty could still agree with it; this
    // floor shows the text arrived.
    EXPECT_GT(Lengths(label).first, 20);
    EXPECT_EQ(Lengths(label), Measured(label));
    label->SetTextSize(24, FALSE);
    EXPECT_EQ(Lengths(label), Measured(label));
    EXPECT_GT(Lengths(label).second, 24);
    label->SetIntegerLabel(-1205, FALSE);
    EXPECT_EQ(tqtest::P(label->GetLabelText()), "-1205");
    EXPECT_EQ(Lengths(label), Measured(label));

    // A name from outside may be 255 bytes long: kept to 254.
    for (size_t length : {254u, 255u}) {
        const std::string name(length, 'n');
        label->SetLabel(tqtest::MakeP(name).data(), FALSE);
        EXPECT_EQ(tqtest::P(label->GetLabelText()), std::string(254, 'n')) << length;
    }
    EXPECT_ASSERTION(label->SetLabel(nullptr, FALSE), "s != NULL");
}

TEST(LabelPane, AClickSendsTheCommandOnlyWhenReleasedInside) {
    struct Case {
        const char* name;
        SInt32 command;
        SInt16 releaseH;  // window point where the button comes up
        std::vector<SInt32> sent;
    } cases[] = {
        {"released inside", 2001, 15, {2001}},
        {"dragged off", 2001, 280, {}},
        {"no command", 0, 15, {}},
    };
    for (const Case& c : cases) {
        LabelWindow w;
        CLabelPane* label = w.MakeLabel("Status", 10, 10);
        label->SetCommand(c.command);
        guitest::HeldMouse mouse;
        mouse.mouse = w.Global(15, 15);
        bool hilitedWhileHeld = false;
        // Step 2 looks while the mouse is still at the pressed point, so even the dragged-off case
        // must see the hilite before step 3 moves away.
        mouse.onStep = [&](int step) {
            if (step == 2) hilitedWhileHeld = label->IsHilited();
            if (step == 3) mouse.mouse = w.Global(c.releaseH, 15);
            if (step == 4) mouse.Release();
        };
        w.Click(15, 15);
        // Holds for command 0 too: having no command stops the sending, not the tracking.
        EXPECT_TRUE(hilitedWhileHeld) << c.name;
        EXPECT_FALSE(label->IsHilited()) << c.name;
        EXPECT_EQ(w.log->commands, c.sent) << c.name;
    }
}

TEST(LabelPane, TrackingAloneAnswersWithoutSending) {
    LabelWindow w;
    CLabelPane* label = w.MakeLabel("Link", 10, 10);
    label->SetCommand(7);
    guitest::HeldMouse mouse;
    mouse.mouse = w.Global(12, 15);
    mouse.onStep = [&](int) { mouse.Release(); };
    label->Prepare();
    // Called directly instead of through a click, with command 7 set, so an empty log shows that
    // sending is left to the caller.
    EXPECT_TRUE(label->TrackMouseClick());
    EXPECT_FALSE(label->IsHilited());
    EXPECT_TRUE(w.log->commands.empty());
}

TEST(LabelPane, ATemplateWhoseLabelRunsPastItsEndIsRefused) {
    LabelWindow w;
    // Entries are offset, size and value: face at 25, text size at 26, label length at 28. Five
    // characters from 29 end exactly at byte 34.
    std::vector<unsigned char> bytes = tqtest::MakeTemplate(
        34, {{6, 2, 1}, {8, 2, 1}, {10, 2, 20}, {12, 2, 30}, {22, 2, 1}, {25, 1, 1}, {26, 2, 14}, {28, 1, 5}});
    memcpy(bytes.data() + 29, "Speed", 5);
    auto* label = New<CLabelPane>([&](CLabelPane* l) { l->IViewTemp(w.top, w.log, RViewTemplate(bytes.data(), 34)); });
    EXPECT_EQ(tqtest::P(label->GetLabelText()), "Speed");
    EXPECT_EQ(label->GetTextFace(), 1);
    EXPECT_EQ(label->GetTextSize(), 14);
    EXPECT_EQ(Lengths(label), Measured(label));
    // The text would now need 29 + 6 = 35 bytes of the 34 given.
    bytes[28] = 6;  // one byte more than the template holds
    EXPECT_XTHROW(New<CLabelPane>([&](CLabelPane* l) { l->IViewTemp(w.top, w.log, RViewTemplate(bytes.data(), 34)); }),
                  -50);
}
