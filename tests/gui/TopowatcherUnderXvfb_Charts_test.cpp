// Chart windows of the program Topowatcher, started as a user starts it
// on a virtual X server: one opened from a device's status pop-up and
// printed through the print dialog into a PDF file; a map's two charts
// hidden and shown through Window > Charts and scrolled by the bar, and
// their legends whole after they were moved, hidden and shown; a legend
// entry dropped on a folder window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "support/PrintedPage.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/ProgramTest.h"
#include "support/XvfbServer.h"

namespace {

// Only bounds a failing wait: a loaded machine may take long.
constexpr int kChartBound = 90;
// 'PgRt': a pinged device's round-trip time, its status text's anchor and
// its statistic.
constexpr UInt32 kRoundTrip = 0x50675274;

// The round-trip history of the fixture map's device (unique id 41, the
// map's graph id 777) in the map's chart folder: a point every 5 seconds
// over the last 20 minutes (or as many points as asked), between 10 and
// 90 ms.
void WriteRoundTripHistory(const std::string& settings, UInt32 count = 240) {
    std::string folder = settings + "/Chart Data";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    folder += "/g309";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const UInt32 now = UInt32(time(nullptr));
    std::string points;
    for (UInt32 n = 0; n < count; ++n) {
        const UInt32 t = now - count * 5 + n * 5;
        const SInt32 v = SInt32(50 + 40 * std::sin(n / 9.0));
        for (UInt32 word : {t, UInt32(v)})
            for (int shift = 24; shift >= 0; shift -= 8) points += char((word >> shift) & 0xFF);
    }
    tqtest::WriteFileBytes(folder + "/R29-PgRt", points);
}

// The fixture's settings with the map of two charts of its device at
// 127.0.0.1 ("Traffic" and "Latency", tests/gui/data/two_chart_map.py;
// both shown, or "Latency" hidden) and two hours of the device's
// round-trip history: the map's path.
std::string WriteTwoChartSettings(const tqtest::TempDir& dir, bool latencyHidden = false) {
    const std::string map = guitest::WriteFixtureSettings(dir, "127.0.0.1");
    tqtest::RunOracle("/usr/bin/python3 '" + std::string(TQ_TEST_DATA_DIR) + "/two_chart_map.py' '" +
                      std::string(TQ_SOURCE_DIR) + "/tests/model/data' '" + map + "' 127.0.0.1" +
                      (latencyHidden ? " latency-hidden" : ""));
    WriteRoundTripHistory(dir.File("settings"), 1440);
    return map;
}

// Whether a window of that title shows on the screen now.
bool ShowsWindow(const qttest::XvfbServer& server, const std::string& title) {
    int status = -1;
    server.Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, &status);
    return status == 0;
}

// The view of that class in the window; NULL when none.
const qttest::InspectorView* ViewOf(const qttest::InspectorState& state, const qttest::InspectorWindow& window,
                                    const std::string& className) {
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window.number && view.className == className) return &view;
    return nullptr;
}

// A scroll bar's value and greatest value, from its inspector name.
std::pair<long, long> BarValue(const qttest::InspectorView& bar) {
    long value = -1, least = -1, greatest = -1;
    if (sscanf(bar.name.c_str(), "%ld %ld %ld", &value, &least, &greatest) != 3) return {-1, -1};
    return {value, greatest};
}

// The map window's Window menu opened from the bar with the keys, then its
// Charts submenu (item 7: Minimize, Send To Back, Bring All To Front,
// Device List, Notification List and Event Logs come first): the reading
// with it open.
qttest::InspectorState OpenChartsMenu(const qttest::XvfbServer& server, const guitest::ProgramRun& program,
                                      const qttest::InspectorWindow& map) {
    const qttest::InspectorState state =
        guitest::OpenBarMenuByKeys(server, program.Inspector(), map, "Window", kChartBound);
    const qttest::InspectorMenu* window = state.FindMenu("Window");
    if (!window || !window->open) {
        ADD_FAILURE() << "no Window menu:\n" << tqtest::ReadFileBytes(program.Inspector());
        return state;
    }
    EXPECT_TRUE(guitest::MoveToMenuItem(server, *window, 7)) << window->enabled;
    EXPECT_TRUE(server.Key("Right"));
    return qttest::WaitInspector(
        program.Inspector(), [](const qttest::InspectorState& s) { return !s.MenuItemTexts(147).empty(); },
        kChartBound);
}

}  // namespace

class TopowatcherUnderXvfb_Charts : public guitest::ProgramTest {};
TQ_ON_EACH_DESKTOP(TopowatcherUnderXvfb_Charts);

// A map with two shown charts, "Traffic" and "Latency": Window > Charts
// lists both, Hide Charts hides both windows, and the chart's item shows
// "Traffic" again. Its window's scroll bar stands at the newest data; a
// click on the track left of the thumb pages the plot back in time (the
// bar's value falls by a page, and the window's picture changes), and a
// click on the track right of the thumb brings it back to the end.
TEST_P(TopowatcherUnderXvfb_Charts, TheChartsMenuHidesAndShowsTheMapsChartsAndTheBarScrollsAChart) {
    TQ_REQUIRE_X_TOOLS("compare");
    WriteTwoChartSettings(dir);
    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    auto both = [&](const qttest::InspectorState&) { return ShowsWindow(server, "Traffic") && ShowsWindow(server, "Latency"); };
    state = qttest::WaitInspector(Inspector(), both, kChartBound);
    ASSERT_TRUE(both(state)) << InspectorText();
    const qttest::InspectorWindow map = window;
    Focus("fixture.map");

    state = OpenChartsMenu(server, *program, map);
    EXPECT_EQ(state.MenuItemTexts(147),
              (std::vector<std::string>{"Show Charts", "Hide Charts", "-", "Traffic", "Latency"}));
    const qttest::InspectorMenu* charts = state.FindMenu("Charts");
    ASSERT_TRUE(charts && charts->open) << InspectorText();
    EXPECT_EQ(charts->enabled, "2,4,5") << "Show Charts off while both show";
    ASSERT_TRUE(guitest::MoveToMenuItem(server, *charts, 2));
    ASSERT_TRUE(server.Key("Return"));
    auto none = [&](const qttest::InspectorState&) {
        return !ShowsWindow(server, "Traffic") && !ShowsWindow(server, "Latency");
    };
    state = qttest::WaitInspector(Inspector(), none, kChartBound);
    ASSERT_TRUE(none(state)) << "Hide Charts hides both";

    state = OpenChartsMenu(server, *program, map);
    charts = state.FindMenu("Charts");
    ASSERT_TRUE(charts && charts->open) << InspectorText();
    EXPECT_EQ(charts->enabled, "1,4,5") << "Hide Charts off while none shows";
    ASSERT_TRUE(guitest::MoveToMenuItem(server, *charts, 4));
    ASSERT_TRUE(server.Key("Return"));
    auto traffic = [&](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* w = s.FindWindow("Traffic");
        return ShowsWindow(server, "Traffic") && w && ViewOf(s, *w, "CScrollBar");
    };
    state = qttest::WaitInspector(Inspector(), traffic, kChartBound);
    ASSERT_TRUE(traffic(state)) << InspectorText();
    EXPECT_FALSE(ShowsWindow(server, "Latency"));

    // The bar: at the newest data, the thumb at the right end.
    ASSERT_TRUE(OnScreen("Traffic"));
    const qttest::InspectorWindow chart = *state.FindWindow("Traffic");
    const qttest::InspectorView bar = *ViewOf(state, chart, "CScrollBar");
    const std::pair<long, long> atEnd = BarValue(bar);
    ASSERT_GT(atEnd.second, 100) << bar.name;
    EXPECT_EQ(atEnd.first, atEnd.second) << bar.name;
    const std::string id = server.FindWindow("^Traffic$", 10);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(server.Photograph(id, dir.File("before.png")));
    const SInt16 barV = SInt16(chart.bounds.top + (bar.frame.top + bar.frame.bottom) / 2);
    ASSERT_TRUE(server.ClickAt(SInt16(chart.bounds.left + bar.frame.left + 24), barV));
    auto paged = [&](const qttest::InspectorState& s) {
        const qttest::InspectorView* b = ViewOf(s, chart, "CScrollBar");
        return b && BarValue(*b).first >= 0 && BarValue(*b).first < atEnd.first;
    };
    state = qttest::WaitInspector(Inspector(), paged, kChartBound);
    ASSERT_TRUE(paged(state)) << InspectorText();
    const long back = atEnd.first - BarValue(*ViewOf(state, chart, "CScrollBar")).first;
    EXPECT_GT(back, 100) << "a page of the plot";
    state = qttest::WaitNextTurn(Inspector(), state);
    ASSERT_TRUE(server.Photograph(id, dir.File("after.png")));
    EXPECT_GT(qttest::ImageDifference(dir.File("before.png"), dir.File("after.png")), 200) << "the plot moved";

    // The track right of the thumb: a page on, back to the newest data.
    ASSERT_TRUE(server.ClickAt(SInt16(chart.bounds.left + bar.frame.right - 24), barV));
    auto again = [&](const qttest::InspectorState& s) {
        const qttest::InspectorView* b = ViewOf(s, chart, "CScrollBar");
        return b && BarValue(*b).first == BarValue(*b).second;
    };
    state = qttest::WaitInspector(Inspector(), again, kChartBound);
    EXPECT_TRUE(again(state)) << InspectorText();
    EXPECT_EQ(program->Quit(), 0);
}

// The map's two charts, "Latency" moved off "Traffic" (the window system
// moves it: its top strip then lies over the map's bar), hidden and shown
// again through Window > Charts: each window shows its legend and the
// strip above its plot as before, where the map must never show through.
TEST_P(TopowatcherUnderXvfb_Charts, HiddenAndShownChartsKeepTheirLegends) {
    TQ_REQUIRE_X_TOOLS("import", "compare", "convert", "xwininfo");
    WriteTwoChartSettings(dir);
    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    const std::function<bool(const qttest::InspectorState&)> both = [&](const qttest::InspectorState&) {
        return ShowsWindow(server, "Traffic") && ShowsWindow(server, "Latency");
    };
    const std::function<bool(const qttest::InspectorState&)> none = [&](const qttest::InspectorState&) {
        return !ShowsWindow(server, "Traffic") && !ShowsWindow(server, "Latency");
    };
    state = qttest::WaitInspector(Inspector(), both, kChartBound);
    ASSERT_TRUE(both(state)) << InspectorText();
    const qttest::InspectorWindow map = window;
    // Where the window comes to rest is the window system's (a window
    // manager puts its frame there): the program sees it where it is.
    const std::string latency = server.FindWindow("^Latency$", 10);
    const Rect from = server.WindowRect(latency);
    ASSERT_TRUE(server.Run({"xdotool", "windowmove", "--sync", latency, "420", "30"}).empty());
    auto moved = [&](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* w = s.FindWindow("Latency");
        const Rect at = server.WindowRect(latency);
        return w && guitest::SameRect(w->bounds, at) && at.left != from.left && at.top < from.top;
    };
    state = qttest::WaitInspector(Inspector(), moved, kChartBound);
    ASSERT_TRUE(moved(state)) << InspectorText();
    state = qttest::WaitNextTurn(Inspector(), state);
    Focus("fixture.map");

    // The strip of each window down to its legend's foot, as the screen
    // shows it now, or after the charts were hidden and shown.
    const auto strips = [&](const std::string& when) {
        std::vector<std::string> files;
        for (const char* title : {"Traffic", "Latency"}) {
            const qttest::InspectorWindow* w = state.FindWindow(title);
            const qttest::InspectorView* legend = w ? ViewOf(state, *w, "CStripChartLegendPane") : nullptr;
            EXPECT_NE(legend, nullptr) << InspectorText();
            if (!legend) return files;
            const std::string shot = dir.File(when + title + ".png"), strip = dir.File(when + title + "-strip.png");
            EXPECT_TRUE(server.Photograph(server.FindWindow(std::string("^") + title + "$", 10), shot));
            qttest::RunTool({"convert", shot, "-crop",
                             std::to_string(w->bounds.right - w->bounds.left) + "x" +
                                 std::to_string(legend->frame.bottom + 2) + "+0+0",
                             "+repage", strip});
            files.push_back(strip);
        }
        return files;
    };
    const std::vector<std::string> before = strips("before-");
    ASSERT_EQ(before.size(), 2u);

    for (SInt16 item : {2, 1}) {
        state = OpenChartsMenu(server, *program, map);
        const qttest::InspectorMenu* charts = state.FindMenu("Charts");
        ASSERT_TRUE(charts && charts->open) << InspectorText();
        ASSERT_TRUE(guitest::MoveToMenuItem(server, *charts, item));
        ASSERT_TRUE(server.Key("Return"));
        const std::function<bool(const qttest::InspectorState&)> done = item == 2 ? none : both;
        state = qttest::WaitInspector(Inspector(), done, kChartBound);
        ASSERT_TRUE(done(state)) << "Hide Charts, then Show Charts";
    }
    // What the windows drew on showing has reached the screen.
    for (int turn = 0; turn < 3; ++turn) state = qttest::WaitNextTurn(Inspector(), state);
    const std::vector<std::string> after = strips("after-");
    ASSERT_EQ(after.size(), 2u);
    for (size_t n = 0; n < 2; ++n) EXPECT_EQ(qttest::ImageDifference(before[n], after[n]), 0) << after[n];
    screen.Keep();
    EXPECT_EQ(program->Quit(), 0);
}

// A legend entry of "Traffic" dragged by its colour box out of the program
// onto a folder window (tq_folder_drop_target, which copies the files of a
// URI-list drop into its folder as a file manager does) leaves the data
// set there as a text file named after the set's title in the chart, cut
// to 31 characters: one line a point, month/day, time and value separated
// by tabs, LF line ends.
TEST_P(TopowatcherUnderXvfb_Charts, ALegendEntryDroppedOnAFolderLeavesItsTextFileThere) {
    // "Latency" hidden: it would open over "Traffic".
    WriteTwoChartSettings(dir, true);
    const std::string folder = dir.File("Desktop"), report = dir.File("drops.txt");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const pid_t target = server.Launch(TQ_FOLDER_DROP_TARGET, {}, {folder, report, "Drop Folder", "650", "450"});
    ASSERT_GT(target, 0);
    struct Stop {
        pid_t pid;
        ~Stop() {
            kill(pid, SIGTERM);
            int status = 0;
            qttest::WaitForExit(pid, &status, 30);
        }
    } stop{target};
    ASSERT_FALSE(server.FindWindow("^Drop Folder$", kChartBound).empty());

    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    auto legend = [&](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* w = s.FindWindow("Traffic");
        return w && ShowsWindow(server, "Traffic") && ViewOf(s, *w, "CStripChartLegendPane");
    };
    state = qttest::WaitInspector(Inspector(), legend, kChartBound);
    ASSERT_TRUE(legend(state)) << InspectorText();
    // The folder window in front of the map's (raised, as a click would).
    server.Run({"xdotool", "windowraise", server.FindWindow("^Drop Folder$", kChartBound)});
    const qttest::InspectorWindow chart = *state.FindWindow("Traffic");
    const qttest::InspectorView pane = *ViewOf(state, chart, "CStripChartLegendPane");
    // The first entry's colour box: from 1 pixel in, its bottom on the
    // first baseline (the legend's ascent + 2) and as high as the ascent
    // less 3; (4, 8) lies in it for any ascent from 9 to 12.
    const SInt16 boxH = SInt16(chart.bounds.left + pane.frame.left + 4);
    const SInt16 boxV = SInt16(chart.bounds.top + pane.frame.top + 8);
    const SInt16 dropH = 650 + 160, dropV = 450 + 100;

    // Pressed on the box and moved past the drag distance, the button held
    // until the drag has come over the folder (the program may see the
    // press late on a loaded machine: let go before, it would be a click).
    server.Run({"xdotool", "mousemove", "--sync", std::to_string(boxH), std::to_string(boxV), "mousedown", "1"});
    const auto entered = [&] { return tqtest::ReadFileBytes(report).find("entered") != std::string::npos; };
    for (int step = 0; step < 60 && !entered(); ++step) {
        const SInt16 h = step < 3 ? SInt16(boxH + 6 * (step + 1)) : SInt16(dropH + (step % 2 ? 4 : -4));
        const SInt16 v = step < 3 ? boxV : dropV;
        server.Run({"xdotool", "mousemove", "--sync", std::to_string(h), std::to_string(v)});
        // Until the folder window reports the drag (its report is written
        // beside the inspector file, whose folder the wait watches).
        qttest::WaitInspector(Inspector(), [&](const qttest::InspectorState&) { return entered(); }, 2);
    }
    ASSERT_TRUE(entered()) << tqtest::ReadFileBytes(report);
    server.Run({"xdotool", "mousemove", "--sync", std::to_string(dropH), std::to_string(dropV), "mouseup", "1"});

    const std::string name = "Round trip 01234567890123456789";
    ASSERT_EQ(name.size(), 31u);
    auto copied = [&](const qttest::InspectorState&) {
        return tqtest::ReadFileBytes(report).find("copied " + name + "\n") != std::string::npos;
    };
    state = qttest::WaitInspector(Inspector(), copied, kChartBound);
    ASSERT_TRUE(copied(state)) << tqtest::ReadFileBytes(report);
    const std::string text = tqtest::ReadFileBytes(folder + "/" + name);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    ASSERT_GE(lines.size(), 1440u);
    // The first point of the history: 50 ms, at a time of the form
    // month/day, hour:minute:second.
    int month = 0, day = 0, hour = 0, minute = 0, second = 0, value = -1;
    EXPECT_EQ(sscanf(lines[0].c_str(), "%d/%d\t%d:%d:%d\t%d", &month, &day, &hour, &minute, &second, &value), 6)
        << lines[0];
    EXPECT_EQ(value, 50) << lines[0];
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '\t'), 2) << lines[0];
    EXPECT_EQ(program->Quit(), 0);
}

// On the map samples' fixture map, its device "edge-gw" at 127.0.0.1 with
// 20 minutes of round-trip history: a press held on the device shows its
// status pop-up, dragged away it is torn off as the status window, and a
// click on the round-trip time's anchor opens "Untitled Chart 1". The
// chart's options placard, "Print Chart..." chosen with the keys, and
// Return in Qt's print dialog print to $HOME/print.pdf (no printer: a PDF
// file): pdfinfo reads one page, and pdftoppm's image of it has the red
// line of the data set across the plot. Ctrl+S saves the map with its
// chart and Ctrl+Q ends the program with status 0.
TEST_P(TopowatcherUnderXvfb_Charts, AChartOpenedFromAStatusPopupPrintsToOnePage) {
    TQ_REQUIRE_X_TOOLS("pdfinfo", "pdftoppm");
    const std::string map = guitest::WriteFixtureSettings(dir, "127.0.0.1"), settings = dir.File("settings");
    WriteRoundTripHistory(settings);
    const std::string home = dir.File("home");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);

    ASSERT_NO_FATAL_FAILURE(Start("fixture.map", {}, "", {{"HOME", home}}));
    SInt16 h = 0, v = 0;
    ASSERT_TRUE(guitest::DevicePoint(state, window.number, "edge-gw", &h, &v))
        << InspectorText();
    const Rect bounds = window.bounds;
    Focus("fixture.map");

    // Held: the status pop-up; dragged away from the menu and let go there:
    // the status window torn off, shown with its anchors. Under load the
    // release was seen to reach the menu before the drag did, which only
    // closes it: then the press is held again.
    auto popup = [](const qttest::InspectorState& s) {
        return s.FindWindow("edge-gw") != nullptr && s.FindWindow("Tearoff Popup Menu") != nullptr;
    };
    auto torn = [](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* w = s.FindWindow("edge-gw");
        SInt16 x = 0, y = 0;
        return w && !s.FindWindow("Tearoff Popup Menu") && guitest::AnchorOnScreen(s, *w, kRoundTrip, &x, &y);
    };
    for (int attempt = 1; attempt <= 3 && !torn(state); ++attempt) {
        server.Run({"xdotool", "mousemove", "--sync", std::to_string(bounds.left + h),
                    std::to_string(bounds.top + v), "mousedown", "1"});
        state = qttest::WaitInspector(Inspector(), popup, kChartBound);
        ASSERT_TRUE(popup(state)) << InspectorText();
        server.Run({"xdotool", "mousemove", "--sync", "700", "450"});
        server.Run({"xdotool", "mousemove", "--sync", "720", "460", "mouseup", "1"});
        state = qttest::WaitInspector(Inspector(), torn, attempt == 3 ? kChartBound : 15);
        if (!torn(state))  // closed, not torn off: wait for the menu to go
            state = qttest::WaitInspector(
                Inspector(),
                [](const qttest::InspectorState& s) { return !s.FindWindow("Tearoff Popup Menu"); }, kChartBound);
    }
    ASSERT_TRUE(torn(state)) << InspectorText();

    // The round-trip time's anchor clicked: the chart of that statistic.
    ASSERT_TRUE(OnScreen("edge-gw"));
    ASSERT_TRUE(guitest::AnchorOnScreen(state, *state.FindWindow("edge-gw"), kRoundTrip, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));
    const std::string title = "Untitled Chart 1";
    auto chart = [&](const qttest::InspectorState& s) { return guitest::ShowsChartWindow(s, title); };
    state = qttest::WaitInspector(Inspector(), chart, kChartBound);
    ASSERT_TRUE(chart(state)) << InspectorText();
    ASSERT_TRUE(OnScreen(title));
    const qttest::InspectorWindow chartWindow = *state.FindWindow(title);
    // The options placard: the leftmost of the two at the chart's foot.
    const qttest::InspectorView* options = nullptr;
    for (const qttest::InspectorView& view : state.views)
        if (view.window == chartWindow.number && view.className == "CPlacard" &&
            (!options || view.frame.left < options->frame.left))
            options = &view;
    ASSERT_TRUE(server.ClickAt(SInt16(chartWindow.bounds.left + (options->frame.left + options->frame.right) / 2),
                               SInt16(chartWindow.bounds.top + (options->frame.top + options->frame.bottom) / 2)));
    auto menuOpen = [](const qttest::InspectorState& s) {
        for (const qttest::InspectorMenu& m : s.menus)
            if (m.id == 550 && m.open) return true;
        return false;
    };
    state = qttest::WaitInspector(Inspector(), menuOpen, kChartBound);
    ASSERT_TRUE(menuOpen(state)) << InspectorText();
    // With the mouse away from it the menu has no item chosen: the first
    // Down chooses its first item; the keys pass over the separators.
    const std::vector<std::string> items = state.MenuItemTexts(550);
    ASSERT_EQ(items.size(), 12u);
    ASSERT_EQ(items[9], "Print Chart...");
    server.Run({"xdotool", "mousemove", "--sync", "1000", "740"});
    for (size_t n = 0; n < 10; ++n) {
        if (items[n] == "-") continue;
        ASSERT_TRUE(server.Key("Down"));
    }
    ASSERT_TRUE(server.Key("Return"));

    // The print dialog (Qt's own): with no printer it prints to a PDF file,
    // $HOME/print.pdf unless another is typed; Return prints.
    const std::string dialog = server.FindWindow("^Print$", kChartBound);
    ASSERT_FALSE(dialog.empty()) << InspectorText();
    server.Run({"xdotool", "windowfocus", "--sync", dialog});
    ASSERT_TRUE(server.Key("Return"));
    const std::string pdf = home + "/print.pdf";
    auto printed = [&](const qttest::InspectorState&) {
        int status = -1;
        qttest::RunTool({"pdfinfo", pdf}, &status);
        return status == 0;
    };
    state = qttest::WaitInspector(Inspector(), printed, kChartBound);
    ASSERT_TRUE(printed(state)) << InspectorText();
    EXPECT_EQ(guitest::PdfPageCount(pdf), 1);
    const guitest::RedInk plot = guitest::PlotRedInk(pdf, dir.File("page"));
    ASSERT_GT(plot.height, 0) << "no page image";
    EXPECT_GT(plot.count, 200) << "the line";
    EXPECT_GT(plot.right - plot.left, plot.width / 2) << "across the page: " << plot.left << " to " << plot.right;

    // The map now has the chart: saved, then Ctrl+Q ends the program.
    Focus("fixture.map");
    const unsigned long inode = tqtest::FileInode(map);
    ASSERT_TRUE(server.Key("ctrl+s"));
    auto saved = [&](const qttest::InspectorState&) {
        return tqtest::FileInode(map) != inode && tqtest::FileInode(map) != 0;
    };
    state = qttest::WaitInspector(Inspector(), saved, kChartBound);
    ASSERT_TRUE(saved(state)) << InspectorText();
    EXPECT_EQ(program->Quit(), 0);
}
