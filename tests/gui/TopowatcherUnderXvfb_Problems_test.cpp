// The problem list window of the program Topowatcher, started as a user
// starts it on a virtual X server, in a network namespace of the test's
// own where 127.0.0.1 answers and 127.0.0.9 answers nothing: Ctrl+D
// (Window > Device List) shows the list, the silent device's row rises to
// the top once it is down, a click on the "Name" title sorts by name, and
// Ctrl+Q ends the program with status 0, its preferences holding the sort
// (1004) and the open window (1006); the next start shows the window at
// the same place and size. The sorted-by title is drawn underlined. The
// "Event Log" window shows the device's DOWN line in red and its start line
// in bold. As devices go down and come back, the rows the Device List
// shows on the display after each re-sort are the table's. A map of
// 40,000 devices opens with no internal-error alert, its Device List
// scrolls to its last row, and the program quits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestPeers.h"
#include "TestSupport.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/ProgramTest.h"
#include "support/XvfbServer.h"

namespace {

// The first cells of the rows: status, name.
std::vector<std::string> Column(const std::vector<std::vector<std::string>>& rows, size_t n) {
    std::vector<std::string> column;
    for (const auto& row : rows) column.push_back(row.size() > n ? row[n] : "");
    return column;
}

// A frame in a window's content and the content's height, as the picture
// readers of the data folder take them.
std::string FrameArguments(const Rect& frame, const Rect& window) {
    char text[96];
    snprintf(text, sizeof text, "%d %d %d %d %d", frame.top, frame.left, frame.bottom, frame.right,
             window.bottom - window.top);
    return text;
}

// The number after the label in a reader's answer; -1 when it is missing.
int Figure(const std::string& answer, const std::string& label) {
    const size_t at = answer.find(label);
    return at == std::string::npos ? -1 : atoi(answer.c_str() + at + label.size());
}

// How many more of a bold run's ink pixels than of a plain run's have ink
// at their right (percent): plain strokes of this face at 9 pixels have
// about a quarter to a third, struck twice nearly all.
constexpr int kBoldGain = 25;

}  // namespace

class TopowatcherUnderXvfbProblems : public guitest::ProgramTest {};
TQ_ON_EACH_DESKTOP(TopowatcherUnderXvfbProblems);

TEST_P(TopowatcherUnderXvfbProblems, TheDeviceListFollowsADeviceGoingDownAndKeepsItsPlace) {
    TQ_REQUIRE_X_TOOLS("import");
    ASSERT_TRUE(guitest::Make127Silent());
    const std::string settings = dir.File("settings");
    tqtest::RunOracle("/usr/bin/python3 '" TQ_TEST_DATA_DIR "/problem_list_map.py' '" TQ_SOURCE_DIR
                      "/tests/model/data' '" +
                      guitest::MakeSettingsFolder(dir) + "'");

    Rect place = {0, 0, 0, 0};
    {
        ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
        Focus("fixture.map");
        ASSERT_TRUE(server.Key("ctrl+d"));
        // Sorted by status (the default order): the silent device rises
        // to the top once it is down.
        auto downFirst = [&](const qttest::InspectorState& s) {
            const qttest::InspectorWindow* list = s.FindWindow("Device List");
            if (!list) return false;
            const auto rows = guitest::TableRows(Inspector(), list->number);
            return rows.size() == 2 && Column(rows, 1) == std::vector<std::string>{"Unanswered", "This Computer"} &&
                   rows[0][0] == "Down" && rows[1][0] == "OK";
        };
        state = qttest::WaitInspector(Inspector(), downFirst, 120);
        ASSERT_TRUE(downFirst(state)) << InspectorText()
                                      << qttest::RunTool({"sh", "-c", "tail -n 30 '" + settings + "'/*Logs/*"});
        ASSERT_TRUE(OnScreen("Device List"));
        const qttest::InspectorWindow* list = state.FindWindow("Device List");
        const auto rows = guitest::TableRows(Inspector(), list->number);
        ASSERT_GE(rows[0].size(), 10u);
        EXPECT_EQ(rows[0][9], "127.0.0.9");
        EXPECT_EQ(rows[0][2], "Down");

        // A click on the "Name" title (the second title, in the strip of
        // titles right above the scroll pane) sorts by name.
        std::vector<Rect> titles;
        Rect scroll = {0, 0, 0, 0};
        for (const qttest::InspectorView& view : state.views) {
            if (view.window != list->number) continue;
            if (view.className == "CTableLabel") titles.push_back(view.frame);
            if (view.className == "CScrollPane" && scroll.bottom == 0) scroll = view.frame;
        }
        ASSERT_GE(titles.size(), 2u) << InspectorText();
        const Rect name = titles[1];
        ASSERT_TRUE(server.ClickAt(SInt16(list->bounds.left + (name.left + name.right) / 2),
                                   SInt16(list->bounds.top + scroll.top - 10)));
        auto byName = [&](const qttest::InspectorState& s) {
            const qttest::InspectorWindow* w = s.FindWindow("Device List");
            return w && Column(guitest::TableRows(Inspector(), w->number), 1) ==
                            std::vector<std::string>{"This Computer", "Unanswered"};
        };
        state = qttest::WaitInspector(Inspector(), byName);
        ASSERT_TRUE(byName(state)) << InspectorText();

        // The "Name" title, photographed: underlined (a full row of ink),
        // not left hilited (most of it white).
        {
            const qttest::InspectorWindow* shown = state.FindWindow("Device List");
            std::vector<Rect> sorted;
            for (const qttest::InspectorView& view : state.views)
                if (view.window == shown->number && view.className == "CTableLabel") sorted.push_back(view.frame);
            ASSERT_GE(sorted.size(), 2u);
            const std::string listId = server.FindWindow("Device List", 10);
            ASSERT_FALSE(listId.empty());
            const std::string shot = dir.File("devicelist.png");
            ASSERT_TRUE(server.Photograph(listId, shot));
            const std::string marks = tqtest::RunOracle("/usr/bin/python3 '" TQ_TEST_DATA_DIR "/title_marks.py' '" +
                                                        shot + "' " + FrameArguments(sorted[1], shown->bounds));
            EXPECT_LT(Figure(marks, "ink: "), 50) << marks;
            EXPECT_GE(Figure(marks, "full rows: "), 1) << marks;
        }

        // Where it stands, kept over the quit.
        place = state.FindWindow("Device List")->bounds;

        // The Event Log window (Ctrl+1): the device's DOWN line in red.
        ASSERT_TRUE(server.Key("ctrl+1"));
        auto logShown = [](const qttest::InspectorState& s) {
            const qttest::InspectorWindow* w = s.FindWindow("Event Log");
            if (!w) return false;
            for (const qttest::InspectorView& view : s.views)
                if (view.window == w->number && view.className == "CEventLogTable") return true;
            return false;
        };
        state = qttest::WaitInspector(Inspector(), logShown);
        ASSERT_TRUE(logShown(state)) << InspectorText();
        const qttest::InspectorWindow* log = state.FindWindow("Event Log");
        Rect lines = {0, 0, 0, 0};
        for (const qttest::InspectorView& view : state.views)
            if (view.window == log->number && view.className == "CEventLogTable") lines = view.frame;
        ASSERT_GT(lines.bottom, lines.top) << InspectorText();
        const std::string logId = server.FindWindow("Event Log", 10);
        ASSERT_FALSE(logId.empty());
        const std::string shot = dir.File("eventlog.png");
        ASSERT_TRUE(server.Photograph(logId, shot));
        const std::string found = tqtest::RunOracle("/usr/bin/python3 '" TQ_TEST_DATA_DIR
                                                    "/event_log_colours.py' '" +
                                                    shot + "' " + FrameArguments(lines, log->bounds));
        EXPECT_NE(found.find("red rows: "), std::string::npos) << found;
        EXPECT_EQ(found.find("red rows: 0\n"), std::string::npos) << found;
        // The first line, the start line, in bold from its start text: the
        // strokes there are twice as heavy as in its time stamp.
        const size_t pairs = found.find("first line pairs: ");
        ASSERT_NE(pairs, std::string::npos) << found;
        int plain = -1, middle = -1;
        ASSERT_EQ(sscanf(found.c_str() + pairs, "first line pairs: %d %d", &plain, &middle), 2) << found;
        EXPECT_GE(middle, plain + kBoldGain) << found;

        EXPECT_EQ(program->Quit(), 0);
    }
    EXPECT_EQ(guitest::StoredPref(settings, 1004), "00002afa") << "sorted by name: 11002";
    EXPECT_EQ(guitest::StoredPref(settings, 1006), "ff") << "open at the quit";

    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    auto reopened = [](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* w = s.FindWindow("Device List");
        if (!w) return false;
        for (const qttest::InspectorView& view : s.views)
            if (view.window == w->number && view.className == "CNetProblemTable") return true;
        return false;
    };
    state = qttest::WaitInspector(Inspector(), reopened);
    ASSERT_TRUE(reopened(state)) << InspectorText();
    const Rect shown = state.FindWindow("Device List")->bounds;
    EXPECT_TRUE(guitest::SameRect(shown, place)) << guitest::RectText(shown) << " after " << guitest::RectText(place);
    EXPECT_EQ(program->Quit(), 0);
}

// The Device List, sorted by status, re-sorts as devices go down and come
// back: Host5 (no route to it) goes down, Rtr1 (at an address the test
// gives the loopback and takes away) goes down and up. After each
// re-sort the rows the window shows on the display are the table's: each
// status, name and condition cell shows the same pixels as another cell of
// its column exactly when their texts are the same, so no row still shows
// what it or another row showed before the move.
TEST_P(TopowatcherUnderXvfbProblems, AfterEachReSortTheDeviceListShowsTheTablesRows) {
    TQ_REQUIRE_X_TOOLS("import");
    ASSERT_TRUE(guitest::Make127Silent());
    auto rtr1 = [](const char* how) {
        int status = -1;
        qttest::RunTool({"ip", "addr", how, "10.77.1.2/32", "dev", "lo"}, &status);
        return status == 0;
    };
    // The test's network outlives a test: the address may be there still.
    ASSERT_TRUE(rtr1("replace"));
    tqtest::RunOracle("/usr/bin/python3 '" TQ_TEST_DATA_DIR "/resort_list_map.py' '" TQ_SOURCE_DIR
                      "/tests/model/data' '" +
                      guitest::MakeSettingsFolder(dir) + "' 0A4D0102");
    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    Focus("fixture.map");
    ASSERT_TRUE(server.Key("ctrl+d"));
    const struct Step {
        const char* change;  // what the test does to Rtr1's address first
        const char* rtr1;    // the status it then waits for, Host5 down
    } steps[] = {{nullptr, "OK"}, {"del", "Down"}, {"add", "OK"}};
    for (const Step& step : steps) {
        if (step.change) {
            ASSERT_TRUE(rtr1(step.change)) << step.change;
        }
        auto resorted = [&](const qttest::InspectorState& s) {
            const qttest::InspectorWindow* list = s.FindWindow("Device List");
            if (!list) return false;
            const auto rows = guitest::TableRows(Inspector(), list->number);
            if (rows.size() != 3) return false;
            // Worst first, then each device as the step says.
            std::vector<std::string> statuses = Column(rows, 0), names = Column(rows, 1);
            if (statuses != std::vector<std::string>{"Down", statuses[1], "OK"}) return false;
            for (size_t n = 0; n < 3; ++n)
                if ((names[n] == "Host5" && statuses[n] != "Down") || (names[n] == "Rtr1" && statuses[n] != step.rtr1) ||
                    (names[n] == "This Computer" && statuses[n] != "OK"))
                    return false;
            return true;
        };
        state = qttest::WaitInspector(Inspector(), resorted, 120);
        ASSERT_TRUE(resorted(state)) << (step.change ? step.change : "first") << "\n" << InspectorText();
        const qttest::InspectorWindow list = *state.FindWindow("Device List");
        // The status, name and condition columns' edges from their titles
        // (each stands two pixels into its column), and the table's frame.
        std::vector<Rect> titles;
        Rect table = {0, 0, 0, 0};
        for (const qttest::InspectorView& view : state.views) {
            if (view.window != list.number) continue;
            if (view.className == "CTableLabel") titles.push_back(view.frame);
            if (view.className == "CNetProblemTable") table = view.frame;
        }
        ASSERT_GE(titles.size(), 4u) << InspectorText();
        ASSERT_GT(table.bottom, table.top) << InspectorText();
        std::string cells;
        for (size_t c = 0; c < 3; ++c)
            cells += "column " + std::to_string(titles[c].left - 2) + " " + std::to_string(titles[c + 1].left - 2) + "\n";
        for (const auto& row : guitest::TableRows(Inspector(), list.number))
            cells += row[0] + "\t" + row[1] + "\t" + row[2] + "\n";
        tqtest::WriteFileBytes(dir.File("cells"), cells);
        const std::string listId = server.FindWindow("Device List", 10);
        ASSERT_FALSE(listId.empty());
        // The display may take a moment to show the move; a row left behind
        // stays for good.
        std::string read;
        for (int look = 0; look < 10; ++look) {
            const std::string shot = dir.File("list.png");
            ASSERT_TRUE(server.Photograph(listId, shot));
            read = tqtest::RunOracle("/usr/bin/python3 '" TQ_TEST_DATA_DIR "/list_cells.py' '" + shot + "' " +
                                     FrameArguments(table, list.bounds) + " '" + dir.File("cells") + "'");
            if (Figure(read, "mismatches: ") == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        EXPECT_EQ(Figure(read, "rows: "), 3) << read;
        EXPECT_EQ(Figure(read, "mismatches: "), 0) << (step.change ? step.change : "first") << "\n" << read << cells;
    }
    EXPECT_EQ(program->Quit(), 0);
}

TEST_P(TopowatcherUnderXvfbProblems, AMapOfFortyThousandDevicesOpensScrollsToItsLastRowAndQuits) {
    TQ_REQUIRE_X_TOOLS("import");
    const std::string settings = dir.File("settings");
    const std::string map = guitest::MakeSettingsFolder(dir);
    qttest::RunTool({TQ_MAKE_DEVICE_MAP, TQ_SOURCE_DIR "/source/daemon/Resources/PrTy", map, "40000"});
    ASSERT_GT(tqtest::ReadFileBytes(map).size(), 40000u * 60);

    const std::string output = dir.File("output");
    ASSERT_NO_FATAL_FAILURE(Start("fixture.map", {settings, dir.File("ipc"), dir.Path(), output}, "", {}, 400));
    Focus("fixture.map");
    ASSERT_TRUE(server.Key("ctrl+d"));
    auto listed = [&](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* list = s.FindWindow("Device List");
        const qttest::InspectorView* bar = list ? guitest::VerticalScrollBar(s, list->number) : nullptr;
        // The bar counts in steps of several pixels past 32,767 of them.
        return bar && guitest::ScrollBarValue(*bar).second > 30000;
    };
    state = qttest::WaitInspector(Inspector(), listed, 240);
    ASSERT_TRUE(listed(state)) << tqtest::ReadFileBytes(output);
    EXPECT_EQ(guitest::TableRows(Inspector(), state.FindWindow("Device List")->number).size(), 500u)
        << "the inspector lists the first 500 rows";

    // The thumb dragged to the bar's foot: the list at its last row.
    const qttest::InspectorWindow list = *state.FindWindow("Device List");
    const qttest::InspectorView bar = *guitest::VerticalScrollBar(state, list.number);
    const std::string h = std::to_string(list.bounds.left + (bar.frame.left + bar.frame.right) / 2);
    server.Run({"xdotool", "mousemove", "--sync", h, std::to_string(list.bounds.top + bar.frame.top + 20),
                "mousedown", "1"});
    server.Run({"xdotool", "mousemove", "--sync", h, std::to_string(list.bounds.top + bar.frame.bottom + 40)});
    server.Run({"xdotool", "mouseup", "1"});
    auto atEnd = [&](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* w = s.FindWindow("Device List");
        const qttest::InspectorView* b = w ? guitest::VerticalScrollBar(s, w->number) : nullptr;
        return b && guitest::ScrollBarValue(*b).first > 0 && guitest::ScrollBarValue(*b).first == guitest::ScrollBarValue(*b).second;
    };
    state = qttest::WaitInspector(Inspector(), atEnd, 120);
    EXPECT_TRUE(atEnd(state)) << guitest::VerticalScrollBar(state, list.number)->name;

    EXPECT_EQ(InspectorText().find("ASSERT"), std::string::npos);
    EXPECT_EQ(program->Quit(240), 0);
    EXPECT_EQ(tqtest::ReadFileBytes(output).find("ASSERT"), std::string::npos) << tqtest::ReadFileBytes(output);
}
