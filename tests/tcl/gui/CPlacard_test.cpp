// Placards: the command after a menu choice, the icon swap of a click, and
// the size the text gives them.
#include "CPlacard.h"

#include <gtest/gtest.h>

#include <vector>

#include "CMenuBartender.h"
#include "TestSupport.h"
#include "UCheckbox.h"
#include "support/CommandLog.h"
#include "support/MenuBarApp.h"
#include "support/PaneWindow.h"
#include "support/QtTestInput.h"

namespace {

struct PlacardWindow : guitest::MenuBarApp, guitest::CommandLogHolder, guitest::PaneWindow {
    PlacardWindow() : PaneWindow(240, 120) {
        log->enabled = {4101, 4102, 4103};
        gGopher = log;
        gBartender->AddMenu(3010, FALSE, -1);
        placard = New<CPlacard>([&](CPlacard* p) { p->IPlacard(top, log, 80, 15); });
        placard->Place(20, 30, FALSE);
    }
    ~PlacardWindow() { gGopher = app; }
    // A press on the placard released where it went down.
    void ClickPlacard() {
        guitest::HeldMouse mouse;
        mouse.mouse = Global(30, 35);
        mouse.onStep = [&](int) { mouse.Release(); };
        Click(30, 35);
    }
    CPlacard* placard;
};

}  // namespace

// With a menu, a choice sends the placard's own command when it has one
// and the item's command only when it has none; a cancelled menu sends
// nothing. The choice is kept as the selection when the placard remembers.
TEST(GUIPlacard, WithACommandAndAMenuItSendsItsOwnCommandAfterAnyChoice) {
    struct Case {
        const char* name;
        SInt32 command;
        Boolean remember;
        std::vector<SInt32> keys;
        std::vector<SInt32> sent;
        SInt16 selection;
    } cases[] = {
        {"own command", 77, TRUE, {qttest::kKeyDown, qttest::kKeyDown, qttest::kKeyReturn}, {77}, 2},
        {"first item, own command", 77, TRUE, {qttest::kKeyDown, qttest::kKeyReturn}, {77}, 1},
        {"no command: the item's", 0, TRUE, {qttest::kKeyDown, qttest::kKeyDown, qttest::kKeyReturn}, {4102}, 2},
        {"cancelled", 77, TRUE, {qttest::kKeyEscape}, {}, 0},
        {"not remembered", 77, FALSE, {qttest::kKeyDown, qttest::kKeyReturn}, {77}, 0},
    };
    for (const Case& c : cases) {
        PlacardWindow w;
        w.canvas.Show();
        ASSERT_TRUE(qttest::WaitExposed(&w.canvas));
        w.placard->SetClickCmd(c.command);
        w.placard->SetMenuID(3010, c.remember);
        // A placard without a command takes no clicks of its own; the menu
        // is reached here through DoClick as the window would call it.
        qttest::AnswerNextMenuByKeys(c.keys);
        w.placard->DoClick(Point{35, 30}, 0, 0);
        EXPECT_EQ(w.log->commands, c.sent) << c.name;
        EXPECT_EQ(w.placard->GetMenuSelection(), c.selection) << c.name;
        EXPECT_EQ(qttest::AnsweredMenuFont(), "DejaVu Sans 9") << c.name;
    }
}

// The alternate icon swaps places with the icon; a click released on the
// placard swaps it in and sends the command. The text sizes the placard:
// its width plus 9, 23 with an icon, 12 more with a menu.
TEST(GUIPlacard, AClickSwapsInTheAlternateIconAndTheTextSizesThePlacard) {
    PlacardWindow w;
    w.placard->SetIconID(9003);
    w.placard->SetAltIconID(128);
    w.placard->SetIconID(128);
    EXPECT_EQ(w.placard->GetIconID(), 128);
    EXPECT_EQ(w.placard->GetAltIconID(), 9003);
    w.placard->SetAltIconID(128);
    EXPECT_EQ(w.placard->GetIconID(), 9003) << "the old alternate";
    EXPECT_EQ(w.placard->GetAltIconID(), 128);

    w.placard->SetClickCmd(55);
    w.ClickPlacard();
    EXPECT_EQ(w.log->commands, std::vector<SInt32>{55});
    EXPECT_EQ(w.placard->GetIconID(), 128);
    EXPECT_EQ(w.placard->GetAltIconID(), 9003);

    const std::vector<unsigned char> text = tqtest::MakeP("100%");
    XGraphics* port = w.canvas.GetPort();
    port->FontFamily(3);
    port->FontSize(9);
    port->FontStyle(0);
    const SInt16 textWidth = port->GetStringWidth(text.data());
    port->FontFamily(1);
    port->FontSize(12);
    w.placard->SetText(text.data());
    w.placard->AdjustPlacardSize();
    SInt16 width, height;
    w.placard->GetLengths(&width, &height);
    EXPECT_EQ(width, textWidth + 23);
    EXPECT_EQ(height, 15);
    w.placard->SetMenuID(3010, TRUE);
    w.placard->AdjustPlacardSize();
    w.placard->GetLengths(&width, &height);
    EXPECT_EQ(width, textWidth + 23 + 12);

    w.placard->SetClickCmd(0);
    EXPECT_FALSE(w.placard->GetWantsClicks());
}

// The icon sits one pixel inside the top-left corner, the text starts 19
// pixels in beside it, and a menu's pop-up arrow hangs from 12 pixels
// left of the right edge, 7 below the top.
TEST(GUIPlacard, TheIconTextAndPopupArrowSitWhereThePlacardPutsThem) {
    PlacardWindow w;
    w.placard->SetIconID(UCheckbox::kPopupArrowIconID);
    w.placard->SetText(tqtest::MakeP("WWW").data());
    w.placard->SetMenuID(3010, TRUE);
    w.Whiten();
    w.placard->Prepare();
    Rect area = {0, 0, 120, 240};
    w.placard->Draw(&area);
    // The arrow is 7 pixels wide in rows 2 to 5 of its 16 x 16 box.
    struct Sample {
        const char* where;
        SInt16 h, v;
        bool black;
    } samples[] = {
        {"icon's arrow", 20 + 1 + 4, 30 + 1 + 2, true},
        {"icon's arrow, right end", 20 + 1 + 10, 30 + 1 + 2, true},
        {"left of the icon's arrow", 20 + 1 + 3, 30 + 1 + 2, false},
        {"pop-up arrow", 100 - 12 + 4, 30 + 7 + 2, true},
        {"pop-up arrow, right end", 100 - 12 + 10, 30 + 7 + 2, true},
        {"right of the pop-up arrow", 100 - 12 + 11, 30 + 7 + 2, false},
    };
    for (const Sample& s : samples) EXPECT_EQ(w.Shade(s.h, s.v) == 0, s.black) << s.where;
    // The text: dark pixels from 19 pixels in, none between the icon and it.
    int text = 0, gap = 0;
    for (SInt16 v = 31; v < 45; ++v) {
        for (SInt16 h = 20 + 19; h < 20 + 40; ++h) text += w.Shade(h, v) < 0x8000;
        for (SInt16 h = 20 + 17; h < 20 + 19; ++h) gap += w.Shade(h, v) < 0x8000;
    }
    EXPECT_GT(text, 0);
    EXPECT_EQ(gap, 0);
}
