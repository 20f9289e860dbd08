// Contextual menus over Qt, offscreen: a click on a canvas window reaches
// the desktop through the main loop, which shows the Edit menu there when
// the click is a contextual one and records what came of it.
#include "RContextualMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDesktop.h"
#include "CGenericApp.h"
#include "CSwitchboard.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XMenus.h"
#include "support/FunctionChore.h"
#include "support/QtTestInput.h"

namespace {

// One id serves both RContextualMenu and GetMenuHandle, so the open flag the test reads belongs to
// the menu that is popped up.
enum : SInt16 { kEditMenu = 3 };

// Filled in by DispatchClick and read by the test once Run has returned. command starts at -1, so
// a menu that was never tracked differs from one dismissed with 0.
struct ContextualClick {
    Boolean contextual = FALSE;
    Boolean shown = FALSE;
    Boolean openWhileShown = FALSE;
    SInt32 command = -1;
    UInt32 idleTurnsWhileShown = 0;
};

class ContextualDesktop : public CDesktop {
public:
    // Borrowed from the test's stack and used without a null check: it must be set before the
    // first click is dispatched.
    ContextualClick* result = nullptr;
    void DispatchClick(EventRecord* event) override {
        result->contextual = RContextualMenu::IsMenuClick();
        if (result->contextual) {
            // Taken before the menu is up and subtracted afterwards, so the difference counts just
            // the turns that passed during tracking.
            const UInt32 idleBefore = gSwitchboard->GetCounters().idleTurns;
            // Idle turns keep coming from the timer while the menu is up:
            // this chore would see them.
            result->shown = TRUE;
            RContextualMenu menu(kEditMenu);
            SInt32 command = 0;
            menu.MenuSelectCmd(event->where, &command);
            result->command = command;
            result->idleTurnsWhileShown = gSwitchboard->GetCounters().idleTurns - idleBefore;
        }
        // Asked for on both paths, so a plain click, which shows no menu, ends Run too.
        gApplication->RequestQuit();
    }

protected:
    ~ContextualDesktop() override = default;
};

class ContextualApp : public CGenericApp {
public:
    void UpdateMenus() override {
        CGenericApp::UpdateMenus();
        gBartender->EnableCmd(cmdCut);
        gBartender->EnableCmd(cmdCopy);
        if (MenuHandle edit = GetMenuHandle(kEditMenu); edit && edit->open) openSeen = TRUE;
    }
    // Set but never cleared: it still tells of an update made during tracking after the menu has
    // closed.
    Boolean openSeen = FALSE;

protected:
    ~ContextualApp() override = default;
    // Makes the test's cast of gDesktop to ContextualDesktop valid.
    void MakeDesktop() override { gDesktop = New<ContextualDesktop>(&ContextualDesktop::IDesktop, this); }
};

struct ContextualCase {
    const char* name;
    SInt32 button;
    UInt32 modifiers;
    const char* answer;  // NULL: Escape
    Boolean contextual;
    SInt32 command;
};

class ContextualMenu : public testing::TestWithParam<ContextualCase> {};

TEST_P(ContextualMenu, AClickShowsTheMenuOnlyWhenContextualAndAnswersTheChosenCommand) {
    const ContextualCase& c = GetParam();
    qttest::Source();
    XCanvasWindow window("Menus", 120, 80);
    tqtest::CapturingDebug debug;
    auto* app = New<ContextualApp>(&ContextualApp::IGenericApp, FourCC("TQgt"), SInt32(-1));
    ContextualClick result;
    // Has to come after the app has made its desktop and before Run can deliver the click.
    static_cast<ContextualDesktop*>(gDesktop)->result = &result;
    window.Show();
    ASSERT_TRUE(qttest::WaitExposed(&window));
    Boolean clicked = FALSE;
    // The click is made from inside the running loop. The chore can be called on many idle turns,
    // so the flag lets only the first one click.
    auto* idle = New<FunctionChore>(&FunctionChore::IFunctionChore, std::function<void()>([&] {
                                        if (clicked) return;
                                        clicked = TRUE;
                                        // Arranged ahead of the click, because the menu that click
                                        // brings up needs its answer while it is being tracked.
                                        qttest::AnswerNextMenu(c.answer);
                                        qttest::Click(&window, c.button, c.modifiers, 10, 10);
                                    }));
    app->AssignIdleChore(idle);
    app->Run();
    // Taken off the app before it is released, so the app is not left holding a chore that is
    // gone.
    app->CancelIdleChore(idle);
    CObject::ForgetCObject(&idle);

    EXPECT_EQ(result.contextual, c.contextual);
    if (c.contextual) {
        EXPECT_EQ(result.command, c.command);
        EXPECT_TRUE(app->openSeen);  // brought up to date while open
        EXPECT_EQ(result.idleTurnsWhileShown, 0u);
        std::vector<std::string> items = qttest::AnsweredMenuItems();
        EXPECT_NE(std::find(items.begin(), items.end(), "Copy"), items.end());
        EXPECT_EQ(items.size(), 2u);  // only Cut and Copy are enabled
    } else {
        EXPECT_FALSE(result.shown);
    }
    EXPECT_FALSE(GetMenuHandle(kEditMenu)->open);
    EXPECT_EQ(debug.itsText.find("RContextualMenu"), std::string::npos) << debug.itsText;
    CObject::ForgetCObject(&app);
}

// A left click counts as contextual with Meta but not with Ctrl. Escape chooses nothing and gives
// 0; in the last two rows the 0 is not compared, as no menu appears.
const ContextualCase kContextualCases[] = {
    {"RightButtonEscape", qttest::kRight, 0, nullptr, TRUE, 0},
    {"RightButtonCopy", qttest::kRight, 0, "Copy", TRUE, CApplication::cmdCopy},
    {"MetaClickCut", qttest::kLeft, qttest::kMeta, "Cut", TRUE, CApplication::cmdCut},
    {"PlainClick", qttest::kLeft, 0, nullptr, FALSE, 0},
    {"CommandClick", qttest::kLeft, qttest::kCtrl, nullptr, FALSE, 0},
};

INSTANTIATE_TEST_SUITE_P(Clicks, ContextualMenu, testing::ValuesIn(kContextualCases),
                         [](const testing::TestParamInfo<ContextualCase>& info) {
                             // Becomes part of the test's name, so each must be unique and hold
                             // only letters, digits or underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
