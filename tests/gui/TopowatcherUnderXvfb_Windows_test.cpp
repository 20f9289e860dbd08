// The program Topowatcher started as a user starts it on a virtual X
// server, in a network namespace of the test's own where 127.0.0.1 alone
// answers: the Event Log window of a log longer than the window shows its
// lines, also after the window grows; Escape out of a bar menu leaves
// the map window's commands and its keys (Tab) as they were; and polling
// goes on while the map window's size box is held. A failing test keeps
// the screen (qttest::ScreenOnFailure).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestPeers.h"
#include "TestSupport.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/ProgramTest.h"
#include "support/XvfbServer.h"

namespace {

// Only bounds a failing wait: a loaded machine may take long.
constexpr int kBound = 120;

// The lines the event-log oracle reads in the table's frame of a picture
// of the window ("lines: n"); -1 when it says nothing.
int InkedLines(const std::string& shot, const Rect& frame, const Rect& window) {
    char arguments[96];
    snprintf(arguments, sizeof arguments, " %d %d %d %d %d", frame.top, frame.left, frame.bottom, frame.right,
             window.bottom - window.top);
    const std::string found = tqtest::RunOracle("/usr/bin/python3 '" TQ_TEST_DATA_DIR "/event_log_colours.py' '" +
                                                shot + "'" + arguments);
    const size_t at = found.find("lines: ");
    return at == std::string::npos ? -1 : atoi(found.c_str() + at + 7);
}

Rect ViewFrame(const qttest::InspectorState& state, UInt32 window, const std::string& className) {
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window && view.className == className) return view.frame;
    return Rect{0, 0, 0, 0};
}

}  // namespace

class TopowatcherUnderXvfbWindows : public guitest::ProgramTest {};
TQ_ON_EACH_DESKTOP(TopowatcherUnderXvfbWindows);

// 140 devices that go down at once write 140 DOWN lines: the Event Log
// window (Ctrl+1), following its end, draws the lines it shows as the
// log grows past the window, and again once the window is made taller.
TEST_P(TopowatcherUnderXvfbWindows, TheEventLogShowsItsLinesWhenItHoldsMoreThanItShows) {
    TQ_REQUIRE_X_TOOLS("import");
    ASSERT_TRUE(guitest::Make127Silent());
    tqtest::RunOracle("/usr/bin/python3 '" TQ_TEST_DATA_DIR "/problem_list_map.py' '" TQ_SOURCE_DIR
                      "/tests/model/data' '" +
                      guitest::MakeSettingsFolder(dir) + "' 139");

    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    Focus("fixture.map");
    ASSERT_TRUE(server.Key("ctrl+1"));
    // The window is up while the devices go down, so it follows the log
    // as it grows; its placard counts the lines ("144 lines 5K").
    auto longLog = [](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* w = s.FindWindow("Event Log");
        for (const qttest::InspectorView& view : s.views)
            if (w && view.window == w->number && view.className == "CEventLogPlacard")
                return atoi(view.name.c_str()) > 140;
        return false;
    };
    state = qttest::WaitInspector(Inspector(), longLog, kBound);
    ASSERT_TRUE(longLog(state)) << InspectorText();
    state = qttest::WaitNextTurn(Inspector(), state);
    const qttest::InspectorWindow* log = state.FindWindow("Event Log");
    ASSERT_NE(log, nullptr);
    // The table's part in sight.
    const Rect lines = ViewFrame(state, log->number, "CEventLogTable");
    ASSERT_GT(lines.bottom, lines.top) << InspectorText();
    const std::string id = server.FindWindow("Event Log", 10);
    ASSERT_FALSE(id.empty());

    // The lines in sight: at least five.
    const std::string shot = dir.File("eventlog.png");
    ASSERT_TRUE(server.Photograph(id, shot));
    const int shown = InkedLines(shot, lines, log->bounds);
    EXPECT_GE(shown, 5) << "the pane shows no lines";

    // 200 pixels taller: the lines stay in sight (the table keeps its
    // position), and the part gained is drawn, down to the placard that
    // counts the lines at the window's new bottom.
    const SInt16 width = SInt16(log->bounds.right - log->bounds.left);
    ASSERT_TRUE(server.WindowSize(id, width, SInt16(log->bounds.bottom - log->bounds.top + 200)));
    auto taller = [&](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* w = s.FindWindow("Event Log");
        return w && w->bounds.bottom - w->bounds.top > log->bounds.bottom - log->bounds.top + 100;
    };
    qttest::InspectorState grown = qttest::WaitInspector(Inspector(), taller, kBound);
    ASSERT_TRUE(taller(grown)) << InspectorText();
    grown = qttest::WaitNextTurn(Inspector(), grown);
    const qttest::InspectorWindow* after = grown.FindWindow("Event Log");
    const Rect linesAfter = ViewFrame(grown, after->number, "CEventLogTable");
    const Rect placard = ViewFrame(grown, after->number, "CEventLogPlacard");
    ASSERT_GT(placard.top, lines.bottom) << "the placard moved down into the part gained";
    const std::string tallerShot = dir.File("eventlog-taller.png");
    ASSERT_TRUE(server.Photograph(id, tallerShot));
    EXPECT_GE(InkedLines(tallerShot, linesAfter, after->bounds), shown) << "the grown pane shows its lines";
    EXPECT_GE(InkedLines(tallerShot, placard, after->bounds), 1) << "the placard is drawn";
    screen.Keep();

    EXPECT_EQ(program->Quit(), 0);
}

// The map window's commands with the window in front, then after a bar
// menu was opened and closed with Escape: the same items of the same
// menus are enabled (before the mend, File kept only New, Open and Quit,
// and Network, Layout and Display were grey, until the map was clicked).
TEST_P(TopowatcherUnderXvfbWindows, EscapeOutOfABarMenuLeavesTheMapsCommandsEnabled) {
    guitest::WriteFixtureSettings(dir);
    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    Focus("fixture.map");
    // The menus of the bar and their enabled items.
    auto enabled = [](const qttest::InspectorState& s) {
        std::vector<std::string> menus;
        for (const qttest::InspectorMenu& menu : s.menus) menus.push_back(menu.title + ": " + menu.enabled);
        return menus;
    };
    for (const char* title : {"File", "Network"}) {
        SCOPED_TRACE(title);
        // As the menu opens, the bar's items are set for the map in front.
        state = guitest::OpenBarMenuByKeys(server, Inspector(), window, title, kBound);
        ASSERT_EQ(guitest::OpenBarMenu(state), title) << InspectorText();
        const std::vector<std::string> open = enabled(state);
        const qttest::InspectorMenu* network = state.FindMenu("Network");
        ASSERT_NE(network, nullptr) << InspectorText();
        ASSERT_NE(network->enabled, "-") << "the map's Network menu, its window in front";
        ASSERT_TRUE(server.Key("Escape"));
        auto closed = [](const qttest::InspectorState& s) { return guitest::OpenBarMenu(s).empty(); };
        state = qttest::WaitInspector(Inspector(), closed, kBound);
        ASSERT_TRUE(closed(state)) << InspectorText();
        // A few turns for the activation a lost focus would bring.
        for (int turn = 0; turn < 3; ++turn) state = qttest::WaitNextTurn(Inspector(), state);
        EXPECT_EQ(enabled(state), open) << InspectorText();
    }
    screen.Keep();
    EXPECT_EQ(program->Quit(), 0);
}

// A bar menu opened with a click (and walked to another with Right) and
// closed with Escape leaves the bar: the next Tab reaches the map window
// and switches its mode (Qt kept the bar in its keyboard mode, where Tab
// went, until a second Escape or a click on the map).
TEST_P(TopowatcherUnderXvfbWindows, TabSwitchesTheModeOnceABarMenuIsClosedWithEscape) {
    guitest::WriteFixtureSettings(dir);
    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    Focus("fixture.map");
    Boolean editing = FALSE;
    for (const char* title : {"Topowatcher", "Network"}) {
        SCOPED_TRACE(title);
        state = guitest::OpenBarMenuByKeys(server, Inspector(), window, title, kBound);
        ASSERT_EQ(guitest::OpenBarMenu(state), title) << InspectorText();
        ASSERT_TRUE(server.Key("Escape"));
        auto closed = [](const qttest::InspectorState& s) { return guitest::OpenBarMenu(s).empty(); };
        state = qttest::WaitInspector(Inspector(), closed, kBound);
        ASSERT_TRUE(closed(state)) << InspectorText();
        ASSERT_TRUE(server.Key("Tab"));
        editing = !editing;
        auto switched = [&](const qttest::InspectorState& s) { return guitest::InEditMode(s) == editing; };
        state = qttest::WaitInspector(Inspector(), switched, kBound);
        EXPECT_EQ(guitest::InEditMode(state), editing) << InspectorText();
    }
    screen.Keep();
    EXPECT_EQ(program->Quit(), 0);
}

// The map window's size box held: the window follows the mouse, and all
// the while the idle turns that poll the maps and serve the servers go on
// (they stood still for as long as the box was held).
TEST_P(TopowatcherUnderXvfbWindows, AHeldSizeBoxStopsNoPolling) {
    guitest::WriteFixtureSettings(dir);
    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    const Rect box = ViewFrame(state, window.number, "CSizeBox");
    ASSERT_GT(box.right, box.left) << InspectorText();
    const int h = window.bounds.left + (box.left + box.right) / 2, v = window.bounds.top + (box.top + box.bottom) / 2;
    const int width = window.bounds.right - window.bounds.left;

    // Pressed and moved 60 pixels left: the window narrows with the mouse.
    server.Run({"xdotool", "mousemove", "--sync", std::to_string(h), std::to_string(v), "mousedown", "1"});
    server.Run({"xdotool", "mousemove", "--sync", std::to_string(h - 30), std::to_string(v)});
    server.Run({"xdotool", "mousemove", "--sync", std::to_string(h - 60), std::to_string(v)});
    auto narrowed = [&](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* w = s.FindWindow("fixture.map");
        return w && w->bounds.right - w->bounds.left == width - 60;
    };
    state = qttest::WaitInspector(Inspector(), narrowed, kBound);
    ASSERT_TRUE(narrowed(state)) << InspectorText();
    // Two seconds of idle turns (one every 16 ms) with the box held.
    const UInt64 idle = state.idle;
    auto polling = [&](const qttest::InspectorState& s) { return s.idle >= idle + 120; };
    state = qttest::WaitInspector(Inspector(), polling, kBound);
    EXPECT_GE(state.idle, idle + 120) << "idle stood while the size box was held";
    // Still held: the window goes on following the mouse.
    server.Run({"xdotool", "mousemove", "--sync", std::to_string(h - 80), std::to_string(v)});
    auto followed = [&](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* w = s.FindWindow("fixture.map");
        return w && w->bounds.right - w->bounds.left == width - 80;
    };
    state = qttest::WaitInspector(Inspector(), followed, kBound);
    EXPECT_TRUE(followed(state)) << InspectorText();
    screen.Keep();
    server.Run({"xdotool", "mouseup", "1"});
    EXPECT_EQ(program->Quit(), 0);
}
