// Icon panes: the icon over its computed mask, inverted inside its outline
// when hilited; the click command, 0 included; missing icons.
#include "CIconPane.h"

#include <gtest/gtest.h>

#include <vector>

#include "RViewTemplate.h"
#include "TestSupport.h"
#include "ViewTemplates.h"
#include "support/CommandLog.h"
#include "support/PaneWindow.h"

namespace {

struct IconWindow : guitest::CommandLogHolder, guitest::PaneWindow {
    IconWindow() : PaneWindow(120, 80) {}
    CIconPane* Make(SInt16 iconID, Boolean useColor) {
        return New<CIconPane>([&](CIconPane* p) {
            p->IIconPane(top, log, 10, 10, 32, 32, sizingFollowLeft, sizingFollowTop, iconID, useColor);
        });
    }
    bool Black(SInt16 h, SInt16 v) { return Shade(h, v) == 0; }
};

}  // namespace

// Icon 2040 of the tests is a square outline with a dot in its middle.
// Normal: black outline and dot on white inside; hilited: the inside
// black and the outline and dot white, the outside left as it was.
TEST(GUIIconPane, HilitedTheIconIsInvertedInsideItsOutline) {
    IconWindow w;
    CIconPane* pane = w.Make(2040, FALSE);
    struct Sample {
        const char* where;
        SInt16 h, v;
        bool normal, hilited;
    } samples[] = {
        {"outline", 10 + 4, 10 + 10, true, false},
        {"inside", 10 + 8, 10 + 10, false, true},
        {"dot", 10 + 15, 10 + 15, true, false},
        {"outside", 10 + 2, 10 + 10, false, false},
    };
    for (Boolean hilited : {FALSE, TRUE, FALSE}) {
        pane->Prepare();
        pane->DrawIcon(hilited);
        for (const Sample& s : samples)
            EXPECT_EQ(w.Black(s.h, s.v), hilited ? s.hilited : s.normal) << s.where << " " << int(hilited);
    }
}

// A click released on the icon sends the command, 0 included; released
// off it, nothing.
TEST(GUIIconPane, AClickReleasedOnTheIconSendsItsCommandEvenZero) {
    struct Case {
        SInt32 command;
        SInt16 releaseH;
        std::vector<SInt32> sent;
    } cases[] = {{31, 20, {31}}, {0, 20, {0}}, {31, 100, {}}};
    for (const Case& c : cases) {
        IconWindow w;
        CIconPane* pane = w.Make(2040, FALSE);
        pane->SetWantsClicks(TRUE);
        pane->SetClickCmd(c.command);
        guitest::HeldMouse mouse;
        mouse.mouse = w.Global(c.releaseH, 20);
        mouse.onStep = [&](int) { mouse.Release(); };
        w.Click(20, 20);
        EXPECT_EQ(w.log->commands, c.sent) << c.command << " " << c.releaseH;
        EXPECT_TRUE(w.Black(14, 20)) << "drawn normal at the end";
    }
}

// An icon id with no icon is -192; the application's icon needs no
// black-and-white icon, and is drawn from its picture.
TEST(GUIIconPane, AMissingIconIsMinus192AndTheApplicationsIconIsItsPicture) {
    IconWindow w;
    try {
        w.Make(31999, TRUE);
        ADD_FAILURE() << "no error";
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, -192);
    }
    CIconPane* app = w.Make(CIconPane::kApplicationIconID, FALSE);
    app->Prepare();
    Rect all = {0, 0, 80, 120};
    app->Draw(&all);
    const int shade = w.Shade(26, 26);
    EXPECT_GT(shade, 0) << "the blue square";
    EXPECT_LT(shade, guitest::PaneWindow::kWhiteShade);
}

// A template gives the icon id (16-bit at 22), the use-colour flag (byte
// at 24) and the click command (32-bit at 26) after the pane's part; one
// too short for them is refused.
TEST(GUIIconPane, ATemplateGivesTheIconUseColourAndCommand) {
    IconWindow w;
    const std::vector<unsigned char> bytes = tqtest::MakeTemplate(
        30, {{0, 2, 1}, {2, 2, 1}, {6, 2, 32}, {8, 2, 32}, {10, 2, 50}, {12, 2, 10}, {22, 2, 2040}, {24, 1, 0},
             {26, 4, 123456}});
    auto* pane = New<CIconPane>(&CIconPane::IViewTemp, static_cast<CView*>(w.top),
                                static_cast<CBureaucrat*>(w.log), RViewTemplate(bytes.data(), 30));
    EXPECT_EQ(pane->GetIconID(), 2040);
    EXPECT_EQ(pane->GetClickCmd(), 123456);
    pane->SetWantsClicks(TRUE);
    guitest::HeldMouse mouse;
    mouse.mouse = w.Global(60, 20);
    mouse.onStep = [&](int) { mouse.Release(); };
    w.Click(60, 20);
    EXPECT_EQ(w.log->commands, std::vector<SInt32>{123456});
    EXPECT_THROW(New<CIconPane>(&CIconPane::IViewTemp, static_cast<CView*>(w.top),
                                static_cast<CBureaucrat*>(w.log), RViewTemplate(bytes.data(), 29)),
                 XPlatform_Exception);
}
