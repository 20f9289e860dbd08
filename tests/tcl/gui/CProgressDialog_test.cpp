// The progress window behind UProgress: one at a time, its bar and message,
// the menu bar off while it is up, a status display's five seconds kept
// without holding the polls, and the user's cancel unwinding silently.
#include "CProgressDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CProgressBar.h"
#include "CStaticText.h"
#include "CSwitchboard.h"
#include "CWindow.h"
#include "RStartupProgress.h"
#include "TestSupport.h"
#include "UProgress.h"
#include "UStandardAlert.h"
#include "XCanvasWindow.h"
#include "XDateTime.h"
#include "XEventSource.h"
#include "support/FunctionChore.h"
#include "support/KeyedApplication.h"
#include "support/QtTestInput.h"

namespace {

UInt64 gProgressDialogNanos = 0;
UInt64 ProgressDialogClock() { return gProgressDialogNanos; }

class ProgressDialogs : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        app = New<KeyedApplication>(&KeyedApplication::IApplication, FourCC("TQpd"));
    }
    void TearDown() override {
        CProgressDialog::End();
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
        GetEventSource()->Queue().Flush(everyEvent);
    }
    // The menus of the bar that are on (one bit a menu, in bar order).
    static UInt32 EnabledMenus() {
        const UInt32 state = gBartender->SetMenuBarState(0);
        gBartender->SetMenuBarState(state);
        return state;
    }
    static std::string Message() {
        Str255 text;
        CProgressDialog::GetProgress()->GetMessage(text);
        return tqtest::P(text);
    }
    static SInt16 WindowHeight() {
        LongRect frame;
        CProgressDialog::GetProgress()->GetWindow()->GetFrame(&frame);
        return SInt16(frame.bottom - frame.top);
    }
    KeyedApplication* app = nullptr;
    ErrorAlertLog errorAlerts;
};

}  // namespace

// One window at a time with the range, the message of string list 999 and
// the menu bar off; End gives the menu bar back, and steps without a window
// do nothing. An empty range shows no bar, and the hint's row goes once.
TEST_F(ProgressDialogs, ProgressShowsInOneWindowAndEndGivesTheMenuBarBack) {
    const UInt32 menusBefore = EnabledMenus();
    ASSERT_NE(menusBefore, 0u);
    UProgress::Start(0, 100000, 9, "x.log"_p);
    CProgressDialog* progress = CProgressDialog::GetProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(Message(), "Loading log file \xD2x.log\xD3");
    CProgressBar* bar = progress->GetBar();
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_FALSE(bar->IsIndeterminate());
    UProgress::UpdateDelta(50000);
    EXPECT_EQ(bar->GetValue(), 16383);
    EXPECT_EQ(EnabledMenus(), 0u);
    UProgress::UpdateMessage(1, nullptr);
    EXPECT_EQ(Message(), "Starting Up...");

    tqtest::RecordedBugReports().clear();
    EXPECT_XTHROW(UProgress::Start(0, 1, 0, nullptr), kErrAssertion);
    ASSERT_EQ(tqtest::RecordedBugReports().size(), 1u);
    EXPECT_EQ(tqtest::AssertedExpression(tqtest::RecordedBugReports()[0]), "cProgress == NULL");
    EXPECT_EQ(CProgressDialog::GetProgress(), progress);

    UProgress::End();
    EXPECT_EQ(CProgressDialog::GetProgress(), nullptr);
    EXPECT_EQ(EnabledMenus(), menusBefore);
    UProgress::UpdateDelta(1);
    UProgress::UpdateMax(10);
    UProgress::UpdateMessage(2, "y"_p);
    UProgress::End();

    UProgress::Start(5, 5, 0, "Working"_p);
    progress = CProgressDialog::GetProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->GetBar()->IsVisible());
    EXPECT_EQ(Message(), "Working");
    const SInt16 shrunk = WindowHeight();
    UProgress::UpdateMax(0);
    EXPECT_EQ(WindowHeight(), shrunk) << "the hint's row went twice";
    UProgress::UpdateMax(40);
    EXPECT_TRUE(progress->GetBar()->IsVisible());
    UProgress::End();
    UProgress::Start(0, 10, 0, nullptr);
    EXPECT_GT(WindowHeight(), shrunk);
    UProgress::End();
}

// A status display ended after one second stays up for four more, ended
// from an idle turn: StatusEnd returns at once. A Start meanwhile ends it
// at once, and one ended after its five seconds goes at once.
TEST_F(ProgressDialogs, AStatusDisplayStaysFiveSecondsWithoutHoldingThePolls) {
    gProgressDialogNanos = 0;
    XTickClock saved = XSetTickClock(ProgressDialogClock);
    auto advanceTicks = [](UInt32 ticks) { gProgressDialogNanos += UInt64(ticks) * 1000000000ull / 60; };
    XTickCount();
    advanceTicks(1000);

    UProgress::StatusStart("Saving backup"_p);
    ASSERT_NE(CProgressDialog::GetProgress(), nullptr);
    EXPECT_EQ(Message(), "Saving backup");
    advanceTicks(60);
    UProgress::StatusEnd();
    EXPECT_NE(CProgressDialog::GetProgress(), nullptr);
    EXPECT_TRUE(CProgressDialog::IsEndPending());
    advanceTicks(239);
    app->Idle();
    EXPECT_NE(CProgressDialog::GetProgress(), nullptr);
    EXPECT_LE(gSleepTime, 1) << "the idle turns should wake for the end";
    advanceTicks(1);
    app->Idle();
    EXPECT_EQ(CProgressDialog::GetProgress(), nullptr);
    EXPECT_FALSE(CProgressDialog::IsEndPending());
    EXPECT_NE(EnabledMenus(), 0u);

    UProgress::StatusStart("First"_p);
    UProgress::StatusEnd();
    ASSERT_TRUE(CProgressDialog::IsEndPending());
    UProgress::Start(0, 10, 0, "Second"_p);
    EXPECT_FALSE(CProgressDialog::IsEndPending());
    ASSERT_NE(CProgressDialog::GetProgress(), nullptr);
    EXPECT_EQ(Message(), "Second");
    advanceTicks(600);
    app->Idle();
    EXPECT_NE(CProgressDialog::GetProgress(), nullptr) << "the second display was ended by the first's time";
    UProgress::End();

    UProgress::StatusStart("Long"_p);
    advanceTicks(301);
    UProgress::StatusEnd();
    EXPECT_EQ(CProgressDialog::GetProgress(), nullptr);
    EXPECT_FALSE(CProgressDialog::IsEndPending());
    XSetTickClock(saved);
}

// Escape typed while an operation steps its progress from inside an event
// (here a key the application takes as a command): the step throws code
// 1, the loop takes it without an alert, and the window and the disabled
// menu bar are gone. The same path with another error shows its alert,
// so the first path's silence is the code's.
TEST_F(ProgressDialogs, EscapeDuringALoopOfStepsUnwindsWithCode1AndNoAlert) {
    UInt32 menusDuring = 1, menusAfter = 0;
    SInt32 caught = 0;
    int steps = 0, operations = 0;
    app->onKey = [&](char key) {
        if (key == 'e') XThrowException(kErrFileNotFound, XSOURCE_FILE, __LINE__);
        if (key != 'g') return;
        ++operations;
        UProgress::Start(0, 100000, 0, "Copying"_p);
        menusDuring = EnabledMenus();
        auto* canvas = static_cast<XCanvasWindow*>(CProgressDialog::GetProgress()->GetWindow()->GetWindowPtr());
        qttest::PostKeyPress(canvas, 0x01000000 /* Qt::Key_Escape */, 0);
        try {
            for (steps = 0; steps < 100000; ++steps) UProgress::UpdateDelta(1);
        } catch (...) {
            caught = XCaughtException();
            menusAfter = EnabledMenus();
            throw;
        }
        UProgress::End();
    };
    int turns = 0;
    Boolean leftUp = FALSE;
    auto* idle = New<FunctionChore>(&FunctionChore::IFunctionChore, std::function<void()>([&] {
                                        ++turns;
                                        if (turns == 1)
                                            GetEventSource()->Post(EventRecord{keyDown, 'g', 0, Point{0, 0}, 0});
                                        else if (turns == 3)
                                            GetEventSource()->Post(EventRecord{keyDown, 'e', 0, Point{0, 0}, 0});
                                        else if (turns == 5) {
                                            // A window left up would hold the quit.
                                            leftUp = CProgressDialog::GetProgress() != nullptr;
                                            CProgressDialog::End();
                                            gApplication->RequestQuit();
                                        }
                                    }));
    app->AssignIdleChore(idle);
    app->Run();
    app->CancelIdleChore(idle);
    CObject::ForgetCObject(&idle);
    EXPECT_EQ(caught, kErrAssertion);
    EXPECT_LT(steps, 100000) << "the cancel was not seen";
    EXPECT_EQ(operations, 1);
    EXPECT_FALSE(leftUp) << "the window outlived the cancel";
    EXPECT_EQ(menusDuring, 0u);
    EXPECT_NE(menusAfter, 0u) << "the menu bar stayed off";
    EXPECT_EQ(ErrorAlertLog::Codes(), std::vector<SInt32>{kErrFileNotFound});
}

// A cancel typed well into a run of steps still stops it, within the
// fifteenth of a second in which the steps look for it, and the bar holds
// every step's value although it is not drawn for each.
TEST_F(ProgressDialogs, EscapeTypedAfterThousandsOfStepsStopsTheRunWithinAFifteenthOfASecond) {
    gProgressDialogNanos = 0;
    XTickClock saved = XSetTickClock(ProgressDialogClock);
    XTickCount();
    constexpr UInt64 kStepNanos = 1000000000ull / 600;  // a tenth of a tick
    UProgress::Start(0, 30000, 0, "Reading"_p);
    CProgressBar* bar = CProgressDialog::GetProgress()->GetBar();
    auto* canvas = static_cast<XCanvasWindow*>(CProgressDialog::GetProgress()->GetWindow()->GetWindowPtr());
    int steps = 0;
    SInt32 caught = 0;
    try {
        for (steps = 0; steps < 30000; ++steps) {
            if (steps == 3000) qttest::PostKeyPress(canvas, 0x01000000 /* Qt::Key_Escape */, 0);
            if (steps == 2999) {
                EXPECT_EQ(bar->GetValue(), 2999);
            }
            UProgress::UpdateDelta(1);
            gProgressDialogNanos += kStepNanos;
        }
    } catch (...) {
        caught = XCaughtException();
    }
    XSetTickClock(saved);
    EXPECT_EQ(caught, kErrAssertion);
    EXPECT_GE(steps, 3000);
    EXPECT_LE(steps, 3000 + 10 * SInt32(RStepPace::kCancelLookTicks)) << "the cancel was seen late";
    EXPECT_EQ(CProgressDialog::GetProgress(), nullptr);
}

namespace {

std::vector<std::string>& StartupProgressCalls() {
    static std::vector<std::string> calls;
    return calls;
}
bool gStartupProgressVisible = true;

const RStartupProgress kRecordingStartupProgress = {
    [] { return Boolean(gStartupProgressVisible); },
    [](SInt32 min, SInt32 max, SInt16 mesg, const unsigned char* str) {
        StartupProgressCalls().push_back("update " + std::to_string(min) + " " + std::to_string(max) + " " +
                                         std::to_string(mesg) + " " + (str ? tqtest::P(str) : "-"));
    },
    [](SInt32 max) { StartupProgressCalls().push_back("max " + std::to_string(max)); },
    [](SInt32 delta) { StartupProgressCalls().push_back("delta " + std::to_string(delta)); },
    [](SInt16 mesg, const unsigned char* str) {
        StartupProgressCalls().push_back("message " + std::to_string(mesg) + " " + (str ? tqtest::P(str) : "-"));
    },
    [] { StartupProgressCalls().push_back("idle"); },
};

}  // namespace

// While the start-up screen is up, progress goes there and no window
// opens; status displays still use the window. Once the screen is hidden,
// progress opens the window again.
TEST_F(ProgressDialogs, WhileTheStartUpScreenIsUpProgressGoesToIt) {
    const RStartupProgress* saved = RStartupProgress::Install(&kRecordingStartupProgress);
    StartupProgressCalls().clear();
    gStartupProgressVisible = true;
    UProgress::Start(0, 50, 6, "probes"_p);
    UProgress::UpdateMax(60);
    UProgress::UpdateDelta(2);
    UProgress::UpdateMessage(7, nullptr);
    UProgress::UpdateIdle();
    UProgress::End();
    EXPECT_EQ(CProgressDialog::GetProgress(), nullptr);
    EXPECT_EQ(StartupProgressCalls(),
              (std::vector<std::string>{"update 0 50 6 probes", "max 60", "delta 2", "message 7 -", "idle"}));
    UProgress::StatusStart("Saving"_p);
    EXPECT_NE(CProgressDialog::GetProgress(), nullptr);
    CProgressDialog::End();

    gStartupProgressVisible = false;
    StartupProgressCalls().clear();
    UProgress::Start(0, 50, 6, "probes"_p);
    EXPECT_NE(CProgressDialog::GetProgress(), nullptr);
    UProgress::UpdateDelta(2);
    UProgress::End();
    EXPECT_EQ(CProgressDialog::GetProgress(), nullptr);
    EXPECT_TRUE(StartupProgressCalls().empty());
    RStartupProgress::Install(saved);
}
