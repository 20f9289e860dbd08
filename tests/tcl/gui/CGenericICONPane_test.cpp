// Two-state icon panes: the toggle of a click, the pop-up's command, and
// the states SetIconID accepts.
#include "CGenericICONPane.h"

#include <gtest/gtest.h>

#include <vector>

#include "CMenuBartender.h"
#include "TestSupport.h"
#include "support/CommandLog.h"
#include "support/MenuBarApp.h"
#include "support/PaneWindow.h"
#include "support/QtTestInput.h"

namespace {

struct TwoStateWindow : guitest::MenuBarApp, guitest::CommandLogHolder, guitest::PaneWindow {
    TwoStateWindow() : PaneWindow(160, 80) {
        log->enabled = {4101, 4102, 4103};
        gGopher = log;
        pane = New<CGenericICONPane>([&](CGenericICONPane* p) {
            p->IGenericICONPane(top, log, 24, 24, 10, 10, sizingFollowLeft, sizingFollowTop);
        });
        pane->SelectIcons(9003, 128);
    }
    ~TwoStateWindow() { gGopher = app; }
    void ClickReleasedAt(SInt16 h) {
        guitest::HeldMouse mouse;
        mouse.mouse = Global(h, 20);
        mouse.onStep = [&](int) { mouse.Release(); };
        Click(20, 20);
    }
    CGenericICONPane* pane;
};

}  // namespace

// A click released on the pane turns the icon to its other state and
// sends the command; released off it, nothing changes. Without a command
// (or menu) the pane takes no clicks.
TEST(GUIGenericICONPane, AClickTurnsTheIconOverAndSendsTheCommand) {
    TwoStateWindow w;
    EXPECT_FALSE(w.pane->GetWantsClicks());
    w.pane->SetClickCmd(66);
    EXPECT_TRUE(w.pane->GetWantsClicks());
    w.ClickReleasedAt(20);
    EXPECT_EQ(w.pane->GetIconID(), 128);
    w.ClickReleasedAt(120);
    EXPECT_EQ(w.pane->GetIconID(), 128) << "released outside";
    w.ClickReleasedAt(22);
    EXPECT_EQ(w.pane->GetIconID(), 9003);
    EXPECT_EQ(w.log->commands, (std::vector<SInt32>{66, 66}));
    w.pane->SetClickCmd(0);
    EXPECT_FALSE(w.pane->GetWantsClicks());

    EXPECT_ASSERTION(w.pane->SetIconID(700, FALSE), "(iconID == itsIconID) || (iconID == itsActiveIconID)");
    w.pane->UpdateIcon(128);
    EXPECT_EQ(w.pane->GetIconID(), 128);
    EXPECT_EQ(w.pane->GetActiveIconID(), 128);
}

// With a pop-up menu a click pops it up in font 3 at size 9 and sends the
// chosen item's command; the icon keeps its state.
TEST(GUIGenericICONPane, APopupSendsTheChosenItemsCommand) {
    TwoStateWindow w;
    w.canvas.Show();
    ASSERT_TRUE(qttest::WaitExposed(&w.canvas));
    gBartender->AddMenu(3010, FALSE, -1);
    w.pane->SetClickCmd(66);
    w.pane->SetClickPopupMenuID(3010);
    qttest::AnswerNextMenuByKeys({qttest::kKeyDown, qttest::kKeyDown, qttest::kKeyDown, qttest::kKeyReturn});
    w.Click(20, 20);
    EXPECT_EQ(w.log->commands, std::vector<SInt32>{4103});
    EXPECT_EQ(qttest::AnsweredMenuFont(), "DejaVu Sans 9");
    EXPECT_EQ(w.pane->GetIconID(), 9003);
}

// The 16 x 16 icon is centred across the frame (middle - 8 to + 8) and
// from the middle - 7 to + 9 down; icon 0 draws nothing.
TEST(GUIGenericICONPane, TheIconSitsCentredOneRowLow) {
    TwoStateWindow w;
    w.Whiten();
    w.pane->Prepare();
    Rect area = {0, 0, 80, 160};
    w.pane->Draw(&area);
    // Frame 10..34 both ways: middle 22; the arrow's rows 2-5 and columns
    // 4-10 of the box.
    const SInt16 left = 22 - 8, top = 22 - 7;
    EXPECT_EQ(w.Shade(left + 4, top + 2), 0);
    EXPECT_EQ(w.Shade(left + 10, top + 2), 0);
    EXPECT_EQ(w.Shade(left + 7, top + 5), 0);
    EXPECT_NE(w.Shade(left + 3, top + 2), 0);
    EXPECT_NE(w.Shade(left + 7, top + 6), 0);

    w.pane->UpdateIcon(0);
    w.Whiten();
    w.pane->Prepare();
    w.pane->Draw(&area);
    EXPECT_EQ(w.Shade(left + 7, top + 5), guitest::PaneWindow::kWhiteShade);
}
