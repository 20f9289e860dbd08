#include "CSwitchboard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include "CApplication.h"
#include "CChore.h"
#include "CDesktop.h"
#include "CWindow.h"
#include "CGenericApp.h"
#include "TestSupport.h"
#include "UCarbon.h"
#include "UStandardAlert.h"
#include "XCanvasWindow.h"
#include "XQtEventSource.h"
#include "support/FunctionChore.h"
#include "support/QtTestInput.h"

namespace {

class ClickDesktop : public CDesktop {
public:
    std::function<void()> onClick;
    // A click on the test's own canvas runs onClick; the framework's
    // windows (an alert's) take theirs.
    void DispatchClick(EventRecord* event) override {
        XCanvasWindow* canvas = nullptr;
        XCanvasWindow::FindWindowPart(*event, &canvas);
        if (canvas && canvas->GetKind() == CWindow::kFrameworkWindowKind)
            CDesktop::DispatchClick(event);
        else
            onClick();
    }
    void DispatchCursor(Point where, RgnHandle mouseRgn) override {
        lastCursor = where;
        CDesktop::DispatchCursor(where, mouseRgn);
    }
    Point lastCursor = {-1, -1};

protected:
    ~ClickDesktop() override = default;
};

class OffscreenApp : public CGenericApp {
protected:
    ~OffscreenApp() override = default;
    void MakeDesktop() override { gDesktop = New<ClickDesktop>(&ClickDesktop::IDesktop, this); }
};

// The application over Qt with one canvas window; a click is made from the
// first idle turn, inside the main loop.
class OffscreenLoop : public testing::Test {
protected:
    XQtEventSource* source = qttest::Source();
    XCanvasWindow window{"Loop test", 120, 80};
    OffscreenApp* app = nullptr;
    FunctionChore* idle = nullptr;
    std::function<void()> whenIdle;
    Boolean clicked = FALSE;

    void SetUp() override {
        app = New<OffscreenApp>(&OffscreenApp::IApplication, FourCC("TQgt"));
        window.Show();
        ASSERT_TRUE(qttest::WaitExposed(&window));
        idle = New<FunctionChore>(&FunctionChore::IFunctionChore, std::function<void()>([this] {
                                      if (!clicked) {
                                          clicked = TRUE;
                                          qttest::Click(&window, qttest::kLeft, 0, 10, 10);
                                      }
                                      if (whenIdle) whenIdle();
                                  }));
        app->AssignIdleChore(idle);
    }
    void TearDown() override {
        app->CancelIdleChore(idle);
        CObject::ForgetCObject(&idle);
        CObject::ForgetCObject(&app);
    }
    ClickDesktop* Desktop() { return static_cast<ClickDesktop*>(gDesktop); }
};

TEST_F(OffscreenLoop, IdleGoesOnInsideAModalLoopEnteredFromAClick) {
    SInt32 idleInModal = 0;
    SInt32 done = 0;
    Boolean inModal = FALSE;
    whenIdle = [&] {
        if (inModal && ++idleInModal == 5) done = 1;
    };
    Desktop()->onClick = [&] {
        // The timer fires while this handler runs (it pumps Qt): no idle.
        SInt32 before = SInt32(gSwitchboard->GetCounters().idleTurns);
        for (int i = 0; i < 3; ++i) {
            usleep(20000);
            source->PumpEvents();
        }
        EXPECT_EQ(SInt32(gSwitchboard->GetCounters().idleTurns), before);
        inModal = TRUE;
        gSwitchboard->ModalEventLoop(&done);
        inModal = FALSE;
        gApplication->RequestQuit();
    };
    app->Run();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(idleInModal, 5);
    EXPECT_GT(gSwitchboard->GetCounters().idleHeldOff, 0u);
}

// An alert runs in the modal loop: polling goes on while it waits, and
// never re-enters itself.
TEST_F(OffscreenLoop, IdleGoesOnWhileAnAlertFromAClickCommandWaits) {
    SInt32 depth = 0;
    SInt32 reentered = 0;
    SInt32 idleInAlert = 0;
    Boolean inAlert = FALSE;
    whenIdle = [&] {
        if (++depth > 1) ++reentered;
        if (inAlert && ++idleInAlert == 5) qttest::AnswerShownAlert(1);
        --depth;
    };
    Desktop()->onClick = [&] {
        // Answered from the fifth idle turn; the time only bounds a
        // failing wait.
        qttest::AnswerNextAlert(1, 5000);
        UStandardAlert::SetAlertStrings("Device down"_p);
        inAlert = TRUE;
        UStandardAlert::MessageAlert(0, 1038);
        inAlert = FALSE;
        EXPECT_FALSE(gSwitchboard->IsIdleAllowed());
        gApplication->RequestQuit();
    };
    app->Run();
    EXPECT_EQ(idleInAlert, 5);
    EXPECT_EQ(qttest::AnsweredAlertText(), "Device down");
    EXPECT_EQ(reentered, 0);
}

TEST_F(OffscreenLoop, AnEscapeTypedDuringALongDispatchIsSeenAsACancel) {
    Boolean cancelled = FALSE;
    Boolean queuedBeforePump = TRUE;
    Desktop()->onClick = [&] {
        qttest::PostKeyPress(&window, qttest::kKeyEscape, 0);
        // Typed, but Qt has not delivered it yet.
        queuedBeforePump = source->Queue().HasUserCancel();
        cancelled = UCarbon::CheckEventQueueForUserCancel();
        gApplication->RequestQuit();
    };
    app->Run();
    EXPECT_FALSE(queuedBeforePump);
    EXPECT_TRUE(cancelled);
}

// The wait hands out an event already queued without asking Qt first; a
// dispatch that always queues the next event must still not keep what the
// window system holds (here a typed Escape) from arriving.
TEST_F(OffscreenLoop, QtStillDeliversWhileEveryDispatchQueuesAnother) {
    SInt32 clicks = 0;
    Boolean arrived = FALSE;
    Desktop()->onClick = [&] {
        if (clicks++ == 0) qttest::PostKeyPress(&window, qttest::kKeyEscape, 0);
        if (source->Queue().HasUserCancel() || clicks > 200000) {
            arrived = source->Queue().HasUserCancel();
            gApplication->RequestQuit();
            return;
        }
        source->Post(EventRecord{mouseDown, 0, 0, Point{10, 10}, 0});
    };
    app->Run();
    EXPECT_TRUE(arrived) << clicks << " clicks";
    EXPECT_GT(clicks, 1);
}

// A quiet loop never asks the display where the mouse is (each answer is
// a round trip): the cursor is set where the last mouse event left it.
TEST_F(OffscreenLoop, IdleTurnsTakeTheMouseFromItsLastEventNotFromTheDisplay) {
    Desktop()->onClick = [] {};
    SInt32 turns = 0;
    UInt32 queriesBefore = 0;
    whenIdle = [&] {
        ++turns;
        if (turns == 2) {
            queriesBefore = XQtEventSource::CountPointerQueries();
            qttest::MoveMouse(&window, 30, 20);
        }
        if (turns == 30) gApplication->RequestQuit();
    };
    app->Run();
    ASSERT_GE(turns, 30);
    EXPECT_EQ(XQtEventSource::CountPointerQueries(), queriesBefore);
    const Rect content = window.GetScreenBounds();
    EXPECT_EQ(Desktop()->lastCursor.h, content.left + 30);
    EXPECT_EQ(Desktop()->lastCursor.v, content.top + 20);
}

}  // namespace
