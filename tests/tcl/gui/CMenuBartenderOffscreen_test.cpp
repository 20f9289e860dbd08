/*
 * Runs the application's own loop over Qt and checks how the menus look and behave there: item
 * texts, states, marks, queued choices, and which window carries the bar. The fixture gives the
 * application an idle chore whose first turn runs the step that a test has put in firstIdle. A
 * step that has to wait for the loop goes on in a function given to RepeatFromQt, which ends by
 * returning true. A test sets firstIdle before it calls Run, and the step or MenuApp has to
 * request the quit that ends Run.
 */
#include "CMenuBartender.h"

#include <gtest/gtest.h>

#include <functional>

#include "CChore.h"
#include "CGenericApp.h"
#include "CSwitchboard.h"
#include "CDesktop.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "XQtEventSource.h"
#include "support/FunctionChore.h"
#include "support/QtTestInput.h"
#include "support/QtTestMenus.h"

namespace {

class MenuApp : public CGenericApp {
public:
    SInt32 created = 0;
    // Reached by the New command. The quit request ends Run, so a test that chooses New needs no
    // quit of its own.
    CDirectorOwner* CreateDocument() override {
        ++created;
        RequestQuit();
        return nullptr;
    }

protected:
    ~MenuApp() override = default;
};

enum : SInt16 { kFileMenu = 2 };

// The application over Qt; the first idle turn inside the main loop runs
// the test's step.
class BarMenus : public testing::Test {
protected:
    XQtEventSource* source = qttest::Source();
    MenuApp* app = nullptr;
    FunctionChore* idle = nullptr;
    std::function<void()> firstIdle;
    Boolean started = FALSE;

    void SetUp() override {
        app = New<MenuApp>(&MenuApp::IGenericApp, FourCC("TQgt"), SInt32(-1));
        idle = New<FunctionChore>(&FunctionChore::IFunctionChore, std::function<void()>([this] {
                                      if (started) return;
                                      // Set before the step is called, so an idle turn that comes
                                      // while the step is still running cannot start it again.
                                      started = TRUE;
                                      firstIdle();
                                  }));
        app->AssignIdleChore(idle);
    }
    void TearDown() override {
        // The application lets go of the chore before the chore is disposed of, so it keeps no
        // pointer to a dead object.
        app->CancelIdleChore(idle);
        CObject::ForgetCObject(&idle);
        CObject::ForgetCObject(&app);
    }
    static MenuHandle FileMenu() { return gBartender->FindMacMenu(kFileMenu); }
};

TEST_F(BarMenus, AnOpenMenuShowsTheUpdatedStatesAndIdleGoesOnWhileItIsOpen) {
    UInt64 idleAtOpen = 0, idleAtClose = 0;
    Boolean openSeen = FALSE, openAtClose = FALSE;
    std::vector<qttest::ShownMenuItem> shown;
    firstIdle = [&] {
        qttest::OpenMenu(FileMenu(), 20, 20);
        openSeen = FileMenu()->open;
        shown = qttest::ShownItems(FileMenu());
        idleAtOpen = gSwitchboard->GetCounters().idleTurns;
        // Closed once a few idle turns ran with the menu open, or after
        // about five seconds without them.
        qttest::RepeatFromQt([&, tries = 0]() mutable {
            // With idleAtOpen at 10 this waits for 13. Tries are counted only while the turns fall
            // short; at the 1000th the menu is closed and the loop quit all the same, so a stalled
            // idle fails the count check after Run instead of hanging.
            if (gSwitchboard->GetCounters().idleTurns < idleAtOpen + 3 && ++tries < 1000) return false;
            idleAtClose = gSwitchboard->GetCounters().idleTurns;
            openAtClose = FileMenu()->open;
            qttest::CloseMenu(FileMenu());
            gApplication->RequestQuit();
            return true;
        });
    };
    app->Run();
    EXPECT_TRUE(openSeen);
    EXPECT_TRUE(openAtClose);
    EXPECT_FALSE(FileMenu()->open);
    EXPECT_GE(idleAtClose, idleAtOpen + 3);
    // The application enables New, Open and Quit; nothing enables Close or
    // Save. Keys show after a tab; none is a Qt shortcut.
    struct Line {
        const char* text;
        bool enabled;
        bool separator;
    } expected[] = {{"New\tCtrl+N", true, false},  {"Open\tCtrl+O", true, false}, {"Close\tCtrl+W", false, false},
                    {"Save\tCtrl+S", false, false}, {"", false, true},            {"Quit\tCtrl+Q", true, false}};
    // Ends the test on a different length, since the loop below uses one index for both arrays.
    ASSERT_EQ(shown.size(), std::size(expected));
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].separator, expected[i].separator) << i;
        if (expected[i].separator) continue;
        EXPECT_EQ(shown[i].text, expected[i].text);
        EXPECT_EQ(shown[i].enabled, expected[i].enabled) << expected[i].text;
        EXPECT_FALSE(shown[i].hasShortcut) << expected[i].text;
    }
}

TEST_F(BarMenus, AChosenItemIsQueuedAndReachesTheGopherFromTheLoop) {
    // Starts TRUE so that the check after Run fails if the step never ran.
    Boolean ranInside = TRUE;
    firstIdle = [&] {
        qttest::OpenMenu(FileMenu(), 20, 20);
        qttest::ChooseShownItem(FileMenu(), 0);  // New
        qttest::CloseMenu(FileMenu());
        // Only queued: the command runs when the loop takes the event.
        ranInside = app->created != 0;
    };
    app->Run();
    EXPECT_FALSE(ranInside);
    EXPECT_EQ(app->created, 1);
}

TEST_F(BarMenus, LiteralTextsAndMarksShowAsTheyAre) {
    // Qt takes a single ampersand in a menu text as a mnemonic mark, so a literal one has to be
    // doubled, as expected below.
    gBartender->SetCmdText(2, tqtest::MakeP("Save & Close").data());
    gBartender->SetCmdKey(3, 'o', kMenuShiftModifier | kMenuOptionModifier);
    gBartender->CheckMarkCmd(3, TRUE);
    // An update clears the marks of a menu that has unchecking on; with it off, the mark set above
    // is still there when the menu opens.
    gBartender->SetUnchecking(kFileMenu, FALSE);
    qttest::OpenMenu(FileMenu(), 20, 20);
    std::vector<qttest::ShownMenuItem> shown = qttest::ShownItems(FileMenu());
    qttest::CloseMenu(FileMenu());
    EXPECT_EQ(shown.at(0).text, "Save && Close\tCtrl+N");
    EXPECT_EQ(shown.at(1).text, "Open\tCtrl+Alt+Shift+O");
    EXPECT_TRUE(shown.at(1).checked);
    EXPECT_FALSE(FileMenu()->open);
}

TEST_F(BarMenus, TheApplicationWindowCarriesTheBarWhileNoWindowDoes) {
    std::vector<Boolean> shown;
    SInt32 step = 0;
    CWindow* window = nullptr;
    firstIdle = [&] {
        EXPECT_FALSE(IsApplicationBarShown());
        // Each step posts a mouse-up marked with its number; the next step
        // runs once the loop has dispatched it, after which the bar's
        // carrier has been checked.
        source->Post(EventRecord{mouseUp, 1000, 0, {0, 0}, 0});
        qttest::RepeatFromQt([&] {
            // Waits for the mark of the current step: 1000 first, then 1001 and 1002.
            if (gLastMouseUp.message != UInt32(1000 + step)) return false;
            switch (step) {
                case 0:  // no window: the application's carries the bar
                    shown.push_back(IsApplicationBarShown());
                    window = New<CWindow>(&CWindow::IWindow, SInt16(128), Boolean(FALSE), gDesktop,
                                          static_cast<CDirectorOwner*>(app));
                    window->Select();
                    break;
                case 1:  // a document window carries it
                    shown.push_back(IsApplicationBarShown());
                    // Hidden but not disposed of: a window that merely exists must not keep the
                    // bar.
                    window->Hide();
                    break;
                default:
                    shown.push_back(IsApplicationBarShown());
                    gApplication->RequestQuit();
                    return true;
            }
            ++step;
            // Posted after step has moved on, so this event carries the number that the next call
            // waits for.
            source->Post(EventRecord{mouseUp, UInt32(1000 + step), 0, {0, 0}, 0});
            return false;
        });
    };
    app->Run();
    EXPECT_EQ(shown, (std::vector<Boolean>{TRUE, FALSE, TRUE}));
}

}  // namespace
