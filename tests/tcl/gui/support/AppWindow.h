// A window of a real application for the tests that drive the framework
// through Qt: an application, a document that keeps the commands that
// reach it, and a window from the framework's template 1 that the test
// fills with panes (the window is their enclosure, the document their
// supervisor), then shows and makes active.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CApplication.h"
#include "CDesktop.h"
#include "CDocument.h"
#include "CSwitchboard.h"
#include "CWindow.h"
#include "XCanvasWindow.h"
#include "XEventSource.h"
#include "support/QtTestInput.h"

namespace guitest {

class AppDocument : public CDocument {
public:
    void SetWindow(CWindow* window) { itsWindow = window; }
    // Kept, then handled as a document does (Undo, Close...).
    void DoCommand(SInt32 command) override {
        commands.push_back(command);
        CDocument::DoCommand(command);
    }
    std::vector<SInt32> commands;

protected:
    ~AppDocument() override = default;
};

class AppWindowTest : public testing::Test {
protected:
    // The application (with that creator), its document and the window.
    void MakeWindow(OSType creator) {
        qttest::Source();
        app = New<CApplication>(&CApplication::IApplication, creator);
        doc = New<AppDocument>([&](AppDocument* d) { d->IDocument(app, FALSE); });
        window = New<CWindow>([&](CWindow* w) { w->IWindow(1, FALSE, gDesktop, doc); });
        doc->SetWindow(window);
    }
    // Shows the window and runs the loop until it is active.
    void ShowWindow() {
        window->Select();
        ASSERT_TRUE(qttest::WaitExposed(Canvas()));
        Pump([&] { return window->IsActive(); });
        ASSERT_TRUE(window->IsActive());
    }
    void TearDown() override {
        Drain();
        CObject::ForgetCObject(&doc);  // the window and its panes with it
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }
    // What an earlier test left for the loop (its last clicks, keys) must
    // not reach this one's window.
    static void Drain() {
        XQueuedEvent ignored;
        while (GetEventSource()->WaitNextEvent(everyEvent, &ignored, 0)) {
        }
    }
    XCanvasWindow* Canvas() { return static_cast<XCanvasWindow*>(window->GetWindowPtr()); }
    // Runs the framework's loop, idle turns included, until the condition
    // holds (each turn waits at most one idle interval).
    void Pump(const std::function<bool()>& until, int turns = 400) {
        SKIdleAllowed idle;
        for (int i = 0; i < turns && !until(); ++i) gSwitchboard->ProcessEvent();
    }
    void PumpTurns(int turns) {
        SKIdleAllowed idle;
        for (int i = 0; i < turns; ++i) gSwitchboard->ProcessEvent();
    }

    CApplication* app = nullptr;
    AppDocument* doc = nullptr;
    CWindow* window = nullptr;
};

}  // namespace guitest
