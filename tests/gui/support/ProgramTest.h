// The fixture of every test that runs the program Topowatcher from
// outside: the test program in a network of its own (loopback only), a
// virtual X server of the test's own, bare or under a window manager as
// the test's parameter says, a folder for the test, and the program
// started there and waited for until its first window is up. A failing
// test keeps the screen (qttest::ScreenOnFailure).
//
// A suite is a class of its own over the fixture, its tests TEST_P, run on
// both desktops by TQ_ON_EACH_DESKTOP(suite):
//
//     class TopowatcherUnderXvfb_Charts : public guitest::ProgramTest {};
//     TQ_ON_EACH_DESKTOP(TopowatcherUnderXvfb_Charts);
//     TEST_P(TopowatcherUnderXvfb_Charts, ...) {
//         TQ_REQUIRE_X_TOOLS("compare");  // besides Xvfb and xdotool
//         guitest::WriteFixtureSettings(dir);
//         ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
//         ...window, state, program->Inspector()...
//     }
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "TestSupport.h"
#include "support/ProgramRun.h"
#include "support/WindowManager.h"
#include "support/XvfbServer.h"

namespace guitest {

// The X server as the test finds it: no window manager at all, or openbox.
enum class Desktop { Bare, Openbox };
// Its name in a test's listing.
void PrintTo(Desktop desktop, std::ostream* out);

class ProgramTest : public testing::TestWithParam<Desktop> {
protected:
    ProgramTest();
    // Xvfb and xdotool (and openbox, xprop and xwininfo for its desktop)
    // are there, the test is in its own network, the server (and its
    // window manager) up.
    void SetUp() override;
    void TearDown() override;

    Boolean UnderWindowManager() const { return GetParam() == Desktop::Openbox; }

    // The program started with the options (by default the folder's
    // "settings" and control socket "ipc", its configuration and inspector
    // files in the folder), then waited for until the window of that title
    // is up and idle turns go on: `state` is that reading, `window` that
    // window and `windowId` its id on the X server. A program started
    // before goes first (killed, if still running). A fatal failure when
    // the window does not come: call it in ASSERT_NO_FATAL_FAILURE.
    void Start(const std::string& title, ProgramRun::Options options = {}, const std::string& moreConfig = "",
               const ProgramRun::Environment& environment = {}, int boundSeconds = 180);
    // The program's inspector file.
    const std::string& Inspector() const { return program->Inspector(); }
    // What the inspector file holds now, for a failure's message.
    std::string InspectorText() const;
    // The window of that title given the keys: focused on the bare server,
    // activated through the window manager on a desktop.
    void Focus(const std::string& title) const;
    // Waits until the window of that title is on the screen: mapped, and
    // under a window manager framed by it (the program shows a window
    // before the manager has put it up: a click meant for it would land
    // on the window below). Whether it got there.
    bool OnScreen(const std::string& title, int boundSeconds = 90) const;

    const Boolean itsInOwnNetwork;
    tqtest::TempDir dir;
    qttest::XvfbServer server;
    std::unique_ptr<qttest::WindowManager> windowManager;
    std::unique_ptr<ProgramRun> program;
    qttest::InspectorState state;
    qttest::InspectorWindow window;
    std::string windowId;
    // After the program, so that it goes first.
    qttest::ScreenOnFailure screen{server};
};

}  // namespace guitest

// The suite's tests once on the bare X server and once under openbox:
// CTest runs them as the suites "Bare/<suite>" and "Openbox/<suite>".
#define TQ_ON_EACH_DESKTOP(suite)                                                   \
    INSTANTIATE_TEST_SUITE_P(Bare, suite, testing::Values(guitest::Desktop::Bare)); \
    INSTANTIATE_TEST_SUITE_P(Openbox, suite, testing::Values(guitest::Desktop::Openbox))

// The suite's tests under openbox alone: what only a window manager does
// (a frame with a title bar, a stacking order of its own).
#define TQ_UNDER_WINDOW_MANAGER(suite) \
    INSTANTIATE_TEST_SUITE_P(Openbox, suite, testing::Values(guitest::Desktop::Openbox))
