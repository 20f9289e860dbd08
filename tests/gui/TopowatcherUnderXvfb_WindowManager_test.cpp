// The program's windows under a window manager (openbox), as a user meets
// them on a desktop: a chart moves by its title bar, a map's charts float
// above the map however the map is clicked, and a new map window opens
// with its whole frame, title bar included, on the screen's free area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "support/ProgramFixture.h"
#include "support/ProgramTest.h"
#include "support/WindowManager.h"
#include "support/XvfbServer.h"

namespace {

// Only bounds a failing wait: a loaded machine may take long.
constexpr int kManagerBound = 90;

bool FrameInside(const Rect& inner, const Rect& outer) {
    return inner.top >= outer.top && inner.left >= outer.left && inner.bottom <= outer.bottom &&
           inner.right <= outer.right;
}

}  // namespace

class TopowatcherUnderXvfb_WindowManager : public guitest::ProgramTest {
protected:
    // The program on the map of the two shown charts ("Traffic" and
    // "Latency", tests/gui/data/two_chart_map.py), waited for until the
    // manager has framed both: their ids in the X server.
    void StartWithCharts(std::string* traffic, std::string* latency) {
        const std::string map = guitest::WriteFixtureSettings(dir, "127.0.0.1");
        tqtest::RunOracle("/usr/bin/python3 '" + std::string(TQ_TEST_DATA_DIR) + "/two_chart_map.py' '" +
                          std::string(TQ_SOURCE_DIR) + "/tests/model/data' '" + map + "' 127.0.0.1");
        ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
        for (auto [title, id] : {std::pair("Traffic", traffic), std::pair("Latency", latency)}) {
            *id = server.FindWindow(std::string("^") + title + "$", kManagerBound);
            ASSERT_FALSE(id->empty()) << title << " does not show:\n" << InspectorText();
        }
        auto framed = [&](const qttest::InspectorState& s) {
            return s.FindWindow("Traffic") && s.FindWindow("Latency") &&
                   windowManager->Frame(*traffic).bottom > 0 && windowManager->Frame(*latency).bottom > 0;
        };
        state = qttest::WaitInspector(Inspector(), framed, kManagerBound);
        ASSERT_TRUE(framed(state)) << InspectorText();
    }

    // A press on the window's title bar (its frame above the client), the
    // mouse moved by (dh, dv) and let go there, held as long as a user's
    // drag: once the manager moves the window with the mouse, a second of
    // the program's idle turns (one every 16 ms) passes before the rest of
    // the way.
    void DragByTitle(const std::string& id, int dh, int dv) {
        const Rect frame = windowManager->Frame(id), client = server.WindowRect(id);
        const int h = (frame.left + frame.right) / 2, v = (frame.top + client.top) / 2;
        server.Run({"xdotool", "mousemove", "--sync", std::to_string(h), std::to_string(v), "mousedown", "1"});
        // The first motion starts the manager's move, the next moves.
        server.Run({"xdotool", "mousemove", "--sync", std::to_string(h + 4), std::to_string(v + 2)});
        server.Run({"xdotool", "mousemove", "--sync", std::to_string(h + dh / 4), std::to_string(v + dv / 4)});
        auto moving = [&](const qttest::InspectorState&) {
            const Rect now = server.WindowRect(id);
            return now.left != client.left || now.top != client.top;
        };
        state = qttest::WaitInspector(Inspector(), moving, kManagerBound);
        EXPECT_TRUE(moving(state)) << "the manager does not move the window";
        const UInt64 idle = state.idle;
        state = qttest::WaitInspector(
            Inspector(), [&](const qttest::InspectorState& s) { return s.idle >= idle + 60; }, kManagerBound);
        for (int step = 2; step <= 4; ++step)
            server.Run({"xdotool", "mousemove", "--sync", std::to_string(h + dh * step / 4),
                        std::to_string(v + dv * step / 4)});
        server.Run({"xdotool", "mouseup", "1"});
    }
};
TQ_UNDER_WINDOW_MANAGER(TopowatcherUnderXvfb_WindowManager);

// "Latency" dragged by its title bar goes where the mouse took it, the
// program seeing it there; the map's charts stay shown. (The press once
// deactivated the map for as long as the manager held the keyboard, which
// hid the map's charts and ended the move.)
TEST_P(TopowatcherUnderXvfb_WindowManager, AChartMovesByItsTitleBar) {
    std::string traffic, latency;
    ASSERT_NO_FATAL_FAILURE(StartWithCharts(&traffic, &latency));
    const Rect before = state.FindWindow("Latency")->bounds;
    ASSERT_TRUE(guitest::SameRect(before, server.WindowRect(latency))) << guitest::RectText(before);

    DragByTitle(latency, 240, 200);
    const Rect after = {SInt16(before.top + 200), SInt16(before.left + 240), SInt16(before.bottom + 200),
                        SInt16(before.right + 240)};
    auto moved = [&](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* w = s.FindWindow("Latency");
        return w && guitest::SameRect(w->bounds, after) && guitest::SameRect(server.WindowRect(latency), after);
    };
    state = qttest::WaitInspector(Inspector(), moved, kManagerBound);
    EXPECT_TRUE(moved(state)) << "at " << guitest::RectText(server.WindowRect(latency)) << ", not "
                              << guitest::RectText(after) << ":\n"
                              << InspectorText();
    EXPECT_EQ(guitest::VisibleWindows(server, "^Traffic$", 1, 0).size(), 1u);
    EXPECT_EQ(guitest::VisibleWindows(server, "^Latency$", 1, 0).size(), 1u);
    EXPECT_EQ(program->Quit(), 0);
}

// A click on the map's empty part raises the map, and its charts stay
// above it: the manager keeps them there as the map's transients. (They
// once went behind the map for good, still counted as shown.)
TEST_P(TopowatcherUnderXvfb_WindowManager, AClickOnTheMapLeavesItsChartsAboveIt) {
    std::string traffic, latency;
    ASSERT_NO_FATAL_FAILURE(StartWithCharts(&traffic, &latency));
    // The map's empty part, below and right of the charts.
    ASSERT_TRUE(server.ClickAt(SInt16(window.bounds.right - 60), SInt16(window.bounds.bottom - 60)));
    // The manager takes its requests in order: once it has moved "Traffic"
    // on a later request, it has handled the click.
    const Rect at = server.WindowRect(traffic);
    server.Run({"xdotool", "windowmove", "--sync", traffic, std::to_string(at.left + 30), std::to_string(at.top + 30)});
    ASSERT_FALSE(guitest::SameRect(server.WindowRect(traffic), at)) << "the manager did not move Traffic";

    for (const std::string& chart : {traffic, latency})
        EXPECT_TRUE(windowManager->Above(chart, windowId))
            << chart << " below the map " << windowId << " in the stack of "
            << testing::PrintToString(windowManager->StackingOrder());
    // The program still counts them shown, and they are.
    state = qttest::WaitNextTurn(Inspector(), state);
    EXPECT_NE(state.FindWindow("Traffic"), nullptr);
    EXPECT_NE(state.FindWindow("Latency"), nullptr);
    EXPECT_EQ(guitest::VisibleWindows(server, "^Latency$", 1, 0).size(), 1u);
    EXPECT_EQ(program->Quit(), 0);
}

// On a fresh settings folder the sample map's window opens with its frame,
// title bar included, inside the screen's area for windows, at the first
// place of the cascade (2 pixels down and 4 right of the area's corner).
// (The window's client once stood there, its title bar above the screen.)
TEST_P(TopowatcherUnderXvfb_WindowManager, ANewMapWindowOpensWithItsTitleBarOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(Start("Sample Map"));
    const Rect area = windowManager->WorkArea();
    ASSERT_GT(area.right, area.left) << "the manager names no work area";
    auto framed = [&](const qttest::InspectorState&) { return windowManager->Frame(windowId).bottom > 0; };
    state = qttest::WaitInspector(Inspector(), framed, kManagerBound);
    const Rect frame = windowManager->Frame(windowId), client = server.WindowRect(windowId);
    ASSERT_GT(frame.bottom, 0) << "no frame around the map window";
    ASSERT_LT(frame.top, client.top) << "a frame with no title bar: " << guitest::RectText(frame) << " around "
                                     << guitest::RectText(client);
    EXPECT_TRUE(FrameInside(frame, area)) << guitest::RectText(frame) << " outside " << guitest::RectText(area);
    EXPECT_EQ(frame.top, area.top + 2) << guitest::RectText(frame);
    EXPECT_EQ(frame.left, area.left + 4) << guitest::RectText(frame);
    // The program knows where its content is.
    EXPECT_EQ(window.bounds.left, client.left);
    EXPECT_GT(window.bounds.top, client.top) << "below the window's menu bar";
    EXPECT_EQ(program->Quit(), 0);
}
