// The start-up screen: the progress reports it takes while it is up and
// leaves alone while it is not, its message lines from string list 999,
// and the user's Ctrl+. stopping the start-up work once.
#include "CStartupScreenDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CProgressBar.h"
#include "CProgressDialog.h"
#include "CWindow.h"
#include "RStartupProgress.h"
#include "TestSupport.h"
#include "UProgress.h"
#include "UStandardAlert.h"
#include "XCanvasWindow.h"
#include "XEventSource.h"
#include "support/FunctionChore.h"
#include "support/KeyedApplication.h"
#include "support/QtTestInput.h"

namespace {

constexpr SInt32 kQtKeyPeriod = 0x2e;
constexpr UInt32 kQtControlModifier = 0x04000000;

class StartupScreen : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        app = New<KeyedApplication>(&KeyedApplication::IApplication, FourCC("TQss"));
    }
    void TearDown() override {
        CStartupScreenDialog::HideStartupScreen();
        CProgressDialog::End();
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
        GetEventSource()->Queue().Flush(everyEvent);
    }
    static std::string Message() {
        Str255 text;
        CStartupScreenDialog::GetStartupScreen()->GetItemText(CStartupScreenDialog::kMessageItem, text);
        return tqtest::P(text);
    }
    static void TypeCtrlPeriod() {
        CWindow* window = CStartupScreenDialog::GetStartupScreen()->GetWindow();
        qttest::PostKeyPress(static_cast<XCanvasWindow*>(window->GetWindowPtr()), kQtKeyPeriod, kQtControlModifier);
    }
    KeyedApplication* app = nullptr;
    ErrorAlertLog errorAlerts;
};

}  // namespace

// Without a screen the progress calls change nothing and UProgress uses its
// own window; with one, the reports go to the screen and no progress window
// opens; hidden again, the calls do nothing once more.
TEST_F(StartupScreen, ProgressReachesTheScreenOnlyWhileItIsUp) {
    CStartupScreenDialog::UpdateProgress(0, 10, 6, nullptr);
    CStartupScreenDialog::UpdateProgressMax(20);
    CStartupScreenDialog::UpdateProgressDelta(5);
    CStartupScreenDialog::UpdateProgressMessage(2, "Net"_p);
    CStartupScreenDialog::IdleProgress();
    EXPECT_FALSE(CStartupScreenDialog::IsStartupVisible());
    EXPECT_EQ(CStartupScreenDialog::GetStartupScreen(), nullptr);
    EXPECT_EQ(RStartupProgress::Installed(), nullptr);

    CStartupScreenDialog::ShowStartupScreen(FALSE);
    ASSERT_TRUE(CStartupScreenDialog::IsStartupVisible());
    EXPECT_TRUE(CStartupScreenDialog::GetStartupScreen()->GetWindow()->IsVisible());
    UProgress::Start(0, 40, 6, nullptr);
    UProgress::UpdateDelta(10);
    EXPECT_EQ(CProgressDialog::GetProgress(), nullptr);
    CProgressBar* bar = CStartupScreenDialog::GetStartupScreen()->GetBar();
    EXPECT_EQ(bar->GetScale().controlMax, 40);
    EXPECT_EQ(bar->GetScale().controlValue, 10);
    EXPECT_EQ(Message(), "Loading Probes...");
    UProgress::End();

    CStartupScreenDialog::HideStartupScreen();
    EXPECT_EQ(RStartupProgress::Installed(), nullptr);
    CStartupScreenDialog::UpdateProgressDelta(5);
    EXPECT_FALSE(CStartupScreenDialog::IsStartupVisible());
    UProgress::Start(0, 40, 6, nullptr);
    EXPECT_NE(CProgressDialog::GetProgress(), nullptr);
    UProgress::End();
}

// The message is the list's item with the text in place of its "^1", or
// after it when it has none; the version line names the program's version.
TEST_F(StartupScreen, MessagesComeFromList999WithTheTextInPlaceOrAppended) {
    CStartupScreenDialog::ShowStartupScreen(FALSE);
    struct Case {
        SInt16 message;
        const unsigned char* text;
        const char* shown;  // Mac Roman
    };
    const Case cases[] = {
        {1, nullptr, "Starting Up..."},
        {2, "Campus"_p, "Opening \xD2" "Campus\xD3"},
        {9, "Events"_p, "Loading log file \xD2" "Events\xD3"},
        {6, "(12)"_p, "Loading Probes...(12)"},
        {7, nullptr, "Loading Web Pages..."},
    };
    for (const Case& c : cases) {
        CStartupScreenDialog::UpdateProgressMessage(c.message, c.text);
        EXPECT_EQ(Message(), c.shown) << c.message;
    }
    Str255 version, expected;
    CStartupScreenDialog::GetStartupScreen()->GetItemText(CStartupScreenDialog::kVersionItem, version);
    XGetApplicationVersionStr(expected);
    EXPECT_EQ(tqtest::P(version), "Version " + tqtest::P(expected));
}

// Ctrl+. typed while the start-up work reports its steps unwinds that work
// with error 1, which the event loop takes without an alert; a second Ctrl+.
// later no longer stops anything, and the program goes on to its next
// event (an error of another kind still shows its alert).
TEST_F(StartupScreen, CtrlPeriodStopsTheStartUpWorkOnceAndTheProgramGoesOn) {
    CStartupScreenDialog::ShowStartupScreen(FALSE);
    SInt32 caught = 0;
    int firstSteps = 0, secondSteps = 0;
    app->onKey = [&](char key) {
        if (key == 'e') XThrowException(kErrFileNotFound, XSOURCE_FILE, __LINE__);
        // The typed Ctrl+. reaches the application too, as a key.
        if (key != 'g' && key != 'h') return;
        int& steps = key == 'g' ? firstSteps : secondSteps;
        TypeCtrlPeriod();
        try {
            for (steps = 0; steps < 2000; ++steps) CStartupScreenDialog::UpdateProgressDelta(1);
        } catch (...) {
            caught = XCaughtException();
            throw;
        }
    };
    int turns = 0;
    auto* idle = New<FunctionChore>(&FunctionChore::IFunctionChore, std::function<void()>([&] {
                                        ++turns;
                                        if (turns == 1)
                                            GetEventSource()->Post(EventRecord{keyDown, 'g', 0, Point{0, 0}, 0});
                                        else if (turns == 3)
                                            GetEventSource()->Post(EventRecord{keyDown, 'h', 0, Point{0, 0}, 0});
                                        else if (turns == 5)
                                            GetEventSource()->Post(EventRecord{keyDown, 'e', 0, Point{0, 0}, 0});
                                        else if (turns == 7) {
                                            CStartupScreenDialog::HideStartupScreen();
                                            gApplication->RequestQuit();
                                        }
                                    }));
    app->AssignIdleChore(idle);
    app->Run();
    app->CancelIdleChore(idle);
    CObject::ForgetCObject(&idle);
    EXPECT_EQ(caught, kErrAssertion);
    EXPECT_LT(firstSteps, 2000) << "the cancel was not seen";
    EXPECT_EQ(secondSteps, 2000) << "a second cancel stopped the work again";
    EXPECT_GE(turns, 7);
    EXPECT_EQ(ErrorAlertLog::Codes(), std::vector<SInt32>{kErrFileNotFound});
}

// Shown with the request to go after the current event, the screen is
// gone once that event has been handled.
TEST_F(StartupScreen, AScreenShownForOneEventGoesAfterIt) {
    Boolean upDuring = FALSE, upAfter = TRUE;
    int turns = 0;
    auto* idle = New<FunctionChore>(&FunctionChore::IFunctionChore, std::function<void()>([&] {
                                        ++turns;
                                        if (turns == 1) {
                                            GetEventSource()->Post(EventRecord{keyDown, 's', 0, Point{0, 0}, 0});
                                        } else if (turns == 3) {
                                            upAfter = CStartupScreenDialog::IsStartupVisible();
                                            gApplication->RequestQuit();
                                        }
                                    }));
    app->onKey = [&](char) {
        CStartupScreenDialog::ShowStartupScreen(TRUE);
        upDuring = CStartupScreenDialog::IsStartupVisible();
    };
    app->AssignIdleChore(idle);
    app->Run();
    app->CancelIdleChore(idle);
    CObject::ForgetCObject(&idle);
    EXPECT_TRUE(upDuring);
    EXPECT_FALSE(upAfter);
}
