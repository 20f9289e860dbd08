// Runs a test's scenario inside the application's main loop, from the
// dispatch of a key as a command would run it (so a modal loop it enters
// allows idle processing), and takes the test's steps from idle turns:
// each idle turn runs the next step whose condition holds, in order. The
// dialog under test is whatever window `Window` answers; a scenario that
// has not ended within its bound (which only ends a scenario that fails:
// a loaded machine may take long) has `onTimeout` run from every idle
// turn from then on (to end it, and any dialog that opens after), so a
// fault fails the test instead of hanging the suite.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CApplication.h"
#include "CBureaucrat.h"
#include "CWindow.h"
#include "XCanvasWindow.h"
#include "XDateTime.h"
#include "XEventSource.h"
#include "support/FunctionChore.h"

namespace guitest {

class ScenarioStarter : public CBureaucrat {
public:
    enum : char { kStartChar = 0x1F };
    std::function<void()> scenario;
    void DoKeyDown(char theChar, UInt8, EventRecord*) override {
        if (theChar == kStartChar && scenario) {
            auto run = std::move(scenario);
            scenario = nullptr;
            run();
        }
    }

protected:
    ~ScenarioStarter() override = default;
};

class ModalScenario {
public:
    struct Step {
        std::function<bool()> when;
        std::function<void()> act;
    };
    // The window of the dialog under test (NULL while there is none).
    std::function<CWindow*()> Window;
    std::function<void()> onTimeout;
    SInt32 idleTurns = 0;
    int boundSeconds = 180;
    // The bound has passed: the scenario is being ended.
    Boolean TimedOut() const { return itsTimedOut; }

    // The scenario ends with the dialog's window hidden and no longer
    // modal (its caller's disposal would take it), then the program quits.
    void Run(CApplication* app, std::function<void()> scenario, std::vector<Step> steps) {
        auto* starter = New<ScenarioStarter>(&CBureaucrat::IBureaucrat, static_cast<CBureaucrat*>(app));
        starter->scenario = [this, scenario = std::move(scenario)] {
            scenario();
            if (CWindow* w = Window ? Window() : nullptr) {
                w->SetModal(FALSE);
                w->Hide();
            }
            gApplication->RequestQuit();
        };
        ASSERT_TRUE(starter->BecomeGopher(TRUE));
        size_t next = 0;
        Boolean posted = FALSE;
        const UInt32 deadline = XTickCount() + UInt32(60 * boundSeconds);
        itsTimedOut = FALSE;
        auto* chore = New<FunctionChore>(&FunctionChore::IFunctionChore, std::function<void()>([&] {
                                             ++idleTurns;
                                             if (!posted) {
                                                 posted = TRUE;
                                                 GetEventSource()->Post(EventRecord{
                                                     keyDown, UInt32(ScenarioStarter::kStartChar), 0, {0, 0}, 0});
                                             }
                                             if (next < steps.size() && steps[next].when()) steps[next++].act();
                                             if (SInt32(XTickCount() - deadline) > 0) itsTimedOut = TRUE;
                                             if (itsTimedOut && onTimeout) onTimeout();
                                         }));
        app->AssignIdleChore(chore);
        app->Run();
        app->CancelIdleChore(chore);
        CObject::ForgetCObject(&chore);
        EXPECT_EQ(next, steps.size()) << "steps taken";
        EXPECT_FALSE(itsTimedOut) << "the scenario did not end within " << boundSeconds << " s";
        if (gGopher == starter) gApplication->BecomeGopher(TRUE);
        CObject::ForgetCObject(&starter);
    }

    XCanvasWindow* Canvas() {
        CWindow* w = Window ? Window() : nullptr;
        return w ? static_cast<XCanvasWindow*>(w->GetWindowPtr()) : nullptr;
    }
    // Once the dialog shows, then after that many more idle turns.
    std::function<bool()> ShownFor(SInt32 turns) {
        return [this, turns, since = std::make_shared<SInt32>(-1)] {
            if (!Canvas() || !Canvas()->IsVisible()) return false;
            if (*since < 0) *since = idleTurns;
            return idleTurns - *since >= turns;
        };
    }
    // Every event handed to the program has been dispatched.
    static std::function<bool()> Settled() {
        return [] { return GetEventSource()->Queue().IsEmpty(); };
    }
    static SInt32 GopherID() {
        auto* view = dynamic_cast<CView*>(gGopher);
        return view ? view->GetID() : -1;
    }

private:
    Boolean itsTimedOut = FALSE;
};

}  // namespace guitest
