// Pop-up menu controls and free pop-up menus offscreen: the template's
// flags, items added from texts, a pop-up answered at the keyboard, and
// where a menu opens near the screen's edges.
#include "CPopUpControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CBevelButton.h"
#include "CDesktop.h"
#include "CGenericApp.h"
#include "CSwitchboard.h"
#include "CPopUpMenu.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "support/CommandLog.h"
#include "support/FunctionChore.h"
#include "support/MenuBarApp.h"
#include "support/PaneWindow.h"
#include "support/QtTestInput.h"

namespace {

struct PopUpWindow : guitest::MenuBarApp, guitest::CommandLogHolder, guitest::PaneWindow {
    // The supervisor is the current target (every open menu is brought up
    // to date through it) and enables the speed menu's commands.
    PopUpWindow() : PaneWindow(240, 120) {
        log->enabled = {4101, 4102, 4103};
        gGopher = log;
    }
    ~PopUpWindow() { gGopher = app; }
    CPopUpControl* PopUp(SInt16 resID) {
        return New<CPopUpControl>(
            [&](CPopUpControl* p) { p->IPopUpControl(top, log, resID, 0); });
    }
    std::vector<std::string> Items(CPopUpControl* popup) {
        std::vector<std::string> items;
        for (SInt16 i = 1; i <= popup->GetNumItems(); ++i) {
            Str255 text;
            popup->GetPopupItem(i, text);
            items.push_back(tqtest::P(text));
        }
        return items;
    }
};

}  // namespace

// The title's flags go, after the menu bar has read its command number;
// "@" lets the pop-up show no choice.
TEST(GUIPopUpControl, TheTemplateTitleGivesTheFlagsAndTheClickCommand) {
    PopUpWindow w;
    CPopUpControl* speed = w.PopUp(3010);
    EXPECT_TRUE(speed->HasItemCommands());
    EXPECT_TRUE(speed->AlwaysSends());
    EXPECT_FALSE(speed->HasNoSelection());
    EXPECT_EQ(speed->GetClickCmd(), 4000);
    Str255 title;
    speed->GetTitle(title);
    EXPECT_EQ(tqtest::P(title), "Speed");
    EXPECT_EQ(speed->GetMacControl()->kind, 2048 - 1040);
    EXPECT_EQ(w.Items(speed), (std::vector<std::string>{"Slow", "Medium", "Fast"}));
    EXPECT_GE(gBartender->FindMenuIndex(3010), 0);

    CPopUpControl* size = w.PopUp(3011);
    EXPECT_TRUE(size->HasNoSelection());
    EXPECT_FALSE(size->HasItemCommands());
    EXPECT_EQ(size->GetMinValue(), 0);
    size->SetSelection(0);
    EXPECT_EQ(size->GetSelection(), 0);
}

// Items are taken literally: empty pieces between delimiters add
// nothing, a text over 255 bytes is cut to 255, RemoveItems keeps the
// first ones, and a search that starts past the last item finds nothing.
TEST(GUIPopUpControl, ItemsFromTextsSkipEmptyPiecesAndAreCutTo255Bytes) {
    PopUpWindow w;
    CPopUpControl* popup = w.PopUp(3011);
    popup->RemoveItems(0);
    EXPECT_EQ(popup->GetNumItems(), 0);
    const std::string list = "a,,b,";
    popup->AddMultipleItems(list.data(), SInt32(list.size()), ',');
    EXPECT_EQ(w.Items(popup), (std::vector<std::string>{"a", "b"}));
    const std::string longText(300, 'x');
    popup->AddPtr(longText.data(), SInt32(longText.size()));
    EXPECT_EQ(popup->GetNumItems(), 3);
    EXPECT_EQ(w.Items(popup)[2], std::string(255, 'x'));
    popup->AddItem(tqtest::MakeP("(Bold)#5").data(), 0);
    popup->AddSeparator();
    EXPECT_EQ(w.Items(popup)[3], "(Bold)#5");
    EXPECT_EQ(popup->GetNumItems(), 5);
    popup->RemoveItems(3);
    EXPECT_EQ(w.Items(popup), (std::vector<std::string>{"a", "b", std::string(255, 'x')}));
    EXPECT_TRUE(popup->SetSelectionStr(tqtest::MakeP("B").data(), 1));
    EXPECT_EQ(popup->GetSelection(), 2);
    EXPECT_FALSE(popup->SetSelectionStr(tqtest::MakeP("a").data(), 2));
    EXPECT_FALSE(popup->SetSelectionStr(tqtest::MakeP("a").data(), 4));
    EXPECT_EQ(popup->GetSelection(), 2);
}

// A click pops the menu up over the control with the choice under the
// mouse, in the control's font; Down and Return choose the next item,
// whose own command goes up. With always-send, the item already chosen
// sends its command again; a pop-up without it sends nothing then.
TEST(GUIPopUpControl, APopUpAnsweredByDownAndReturnGivesTheNextItem) {
    PopUpWindow w;
    w.canvas.Show();
    ASSERT_TRUE(qttest::WaitExposed(&w.canvas));
    CPopUpControl* speed = w.PopUp(3010);
    speed->SetPopupFontAndSize(3, 9);
    qttest::AnswerNextMenuByKeys({qttest::kKeyDown, qttest::kKeyReturn});
    w.Click(20, 20);
    EXPECT_EQ(qttest::AnsweredMenuCurrent(), "Slow");
    EXPECT_EQ(qttest::AnsweredMenuFont(), "DejaVu Sans 9");
    EXPECT_EQ(speed->GetSelection(), 2);
    EXPECT_EQ(w.log->commands, std::vector<SInt32>{4102});

    qttest::AnswerNextMenuByKeys({qttest::kKeyReturn});
    w.Click(20, 20);
    EXPECT_EQ(speed->GetSelection(), 2);
    EXPECT_EQ(w.log->commands, (std::vector<SInt32>{4102, 4102}));

    // No command per item: the click command, and only for a new choice.
    // "@" clears the choice before the menu shows, so Down lands on the
    // first item whatever was chosen.
    CPopUpControl* size = w.PopUp(3011);
    size->SetClickCmd(77);
    w.log->commands.clear();
    qttest::AnswerNextMenuByKeys({qttest::kKeyEscape});
    w.Click(20, 50);
    EXPECT_EQ(size->GetSelection(), 0);
    EXPECT_TRUE(w.log->commands.empty());
    size->SetSelection(2);
    qttest::AnswerNextMenuByKeys({qttest::kKeyDown, qttest::kKeyReturn});
    w.Click(20, 50);
    EXPECT_EQ(qttest::AnsweredMenuCurrent(), "");
    EXPECT_EQ(size->GetSelection(), 1);
    EXPECT_EQ(w.log->commands, std::vector<SInt32>{77});
}

// A menu opens below and right of the point; one that would pass the
// screen's bottom (less 5) opens upwards by its height, one too tall for
// that is centred on the point, and one taller than the screen starts 5
// below its top. Across the same.
TEST(GUIPopUpMenu, AMenuNearTheScreensEdgeMovesToShowWhole) {
    const Rect screen = {0, 0, 600, 800};
    struct Case {
        Point at;
        SInt16 width, height;
        Point placed;
    } cases[] = {
        {{100, 100}, 80, 200, {100, 100}},
        {{500, 100}, 80, 200, {300, 100}},  // upwards
        {{150, 100}, 80, 200, {150, 100}},
        {{550, 100}, 80, 580, {260, 100}},  // centred on the point
        {{300, 100}, 80, 900, {5, 100}},    // taller than the screen
        {{100, 760}, 80, 200, {100, 680}},  // leftwards
    };
    for (const Case& c : cases) {
        Point p = c.at;
        CPopUpMenu::PlaceOnScreen(&p, c.width, c.height, screen);
        EXPECT_EQ(p.v, c.placed.v) << c.at.v << "," << c.at.h;
        EXPECT_EQ(p.h, c.placed.h) << c.at.v << "," << c.at.h;
    }
}

// A bevel button sends its command when released inside; with a menu it
// pops the menu up instead and sends no click command; inactive, it
// ignores clicks and key clicks.
TEST(GUIBevelButton, ItsMenuTakesThePlaceOfTheClickCommandAndInactiveItDoesNothing) {
    PopUpWindow w;
    w.canvas.Show();
    ASSERT_TRUE(qttest::WaitExposed(&w.canvas));
    auto* bevel = New<CBevelButton>([&](CBevelButton* b) {
        b->IBevelButton(w.top, w.log, 60, 24, 10, 10, sizingFollowLeft, sizingFollowTop);
    });
    bevel->SetTitle(tqtest::MakeP("Go").data());
    bevel->SetClickCmd(90);
    struct Step {
        SInt16 releaseH;
        std::vector<SInt32> sent;
    } steps[] = {{30, {90}}, {200, {90}}};
    for (const Step& s : steps) {
        guitest::HeldMouse mouse;
        mouse.mouse = w.Global(s.releaseH, 20);
        mouse.onStep = [&](int) { mouse.Release(); };
        w.Click(30, 20);
        EXPECT_EQ(w.log->commands, s.sent) << s.releaseH;
    }
    // The menu bar knows the menu's commands; the supervisor brings its
    // items up to date before it shows.
    gBartender->AddMenu(3010, FALSE, -1);
    bevel->SetMenuID(3010, FALSE);
    qttest::AnswerNextMenuByKeys({qttest::kKeyEscape});
    w.Click(30, 20);
    EXPECT_EQ(w.log->commands, std::vector<SInt32>{90});
    EXPECT_EQ(qttest::AnsweredMenuFont(), "DejaVu Sans 9");
    EXPECT_GE(w.log->menuUpdates, 1);
    qttest::AnswerNextMenuByKeys({qttest::kKeyDown, qttest::kKeyDown, qttest::kKeyReturn});
    w.Click(30, 20);
    EXPECT_EQ(w.log->commands, (std::vector<SInt32>{90, 4102}));
    w.log->commands.resize(1);
    bevel->SetMenuID(0, FALSE);
    bevel->Deactivate();
    w.Click(30, 20);
    bevel->SimulateClick();
    EXPECT_EQ(w.log->commands, std::vector<SInt32>{90});
    bevel->Activate();
    bevel->SimulateClick();
    EXPECT_EQ(w.log->commands, (std::vector<SInt32>{90, 90}));
}

namespace {

// What a pop-up shown from a click in the main loop saw.
struct PopUpFromLoop {
    SInt16 chosen = -1;
    UInt32 idleTurnsWhileShown = 0;
};

// Pops menu 3010 up where the click came, in font 3 at size 9, then
// quits.
class PopUpDesktop : public CDesktop {
public:
    PopUpFromLoop* result = nullptr;
    void DispatchClick(EventRecord* event) override {
        const UInt32 idleBefore = gSwitchboard->GetCounters().idleTurns;
        CPopUpMenu* menu = New<CPopUpMenu>(&CPopUpMenu::IPopUpMenu, SInt16(3010));
        menu->SetPopupFontAndSize(3, 9);
        menu->SetMenuItemSelected(2);
        result->chosen = menu->PopUpSelect(event->where, 0);
        menu->Dispose();
        result->idleTurnsWhileShown = gSwitchboard->GetCounters().idleTurns - idleBefore;
        gApplication->RequestQuit();
    }

protected:
    ~PopUpDesktop() override = default;
};

class PopUpLoopApp : public CGenericApp {
protected:
    ~PopUpLoopApp() override = default;
    void MakeDesktop() override { gDesktop = New<PopUpDesktop>(&PopUpDesktop::IDesktop, this); }
};

}  // namespace

// A free pop-up shown from the main loop holds idle turns off while it is
// up, starts from the selected item, and answers the item chosen.
TEST(GUIPopUpMenu, IdleWaitsWhileAPopUpIsUpAndTheChoiceIsAnswered) {
    qttest::Source();
    XCanvasWindow window("Pop-ups", 120, 80);
    auto* app = New<PopUpLoopApp>(&PopUpLoopApp::IGenericApp, FourCC("TQgt"), SInt32(-1));
    PopUpFromLoop result;
    static_cast<PopUpDesktop*>(gDesktop)->result = &result;
    window.Show();
    ASSERT_TRUE(qttest::WaitExposed(&window));
    Boolean clicked = FALSE;
    auto* idle = New<FunctionChore>(&FunctionChore::IFunctionChore, std::function<void()>([&] {
                                        if (clicked) return;
                                        clicked = TRUE;
                                        qttest::AnswerNextMenuByKeys({qttest::kKeyDown, qttest::kKeyReturn});
                                        qttest::Click(&window, qttest::kLeft, 0, 10, 10);
                                    }));
    app->AssignIdleChore(idle);
    app->Run();
    app->CancelIdleChore(idle);
    CObject::ForgetCObject(&idle);
    EXPECT_EQ(qttest::AnsweredMenuCurrent(), "Medium");
    EXPECT_EQ(qttest::AnsweredMenuFont(), "DejaVu Sans 9");
    EXPECT_EQ(result.chosen, 3);
    EXPECT_EQ(result.idleTurnsWhileShown, 0u);
    CObject::ForgetCObject(&app);
}
