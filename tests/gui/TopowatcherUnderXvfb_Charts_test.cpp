// A chart window of the program Topowatcher, started as a user starts it
// on a virtual X server: opened from a device's status pop-up and printed
// through the print dialog into a PDF file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "support/PrintedPage.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/XvfbServer.h"

namespace {

// Only bounds a failing wait: a loaded machine may take long.
constexpr int kChartBound = 90;
// 'PgRt': a pinged device's round-trip time, its status text's anchor and
// its statistic.
constexpr UInt32 kRoundTrip = 0x50675274;

// The round-trip history of the fixture map's device (unique id 41, the
// map's graph id 777) in the map's chart folder: a point every 5 seconds
// over the last 20 minutes, between 10 and 90 ms.
void WriteRoundTripHistory(const std::string& settings) {
    std::string folder = settings + "/Chart Data";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    folder += "/g309";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const UInt32 now = UInt32(time(nullptr));
    std::string points;
    for (UInt32 n = 0; n < 240; ++n) {
        const UInt32 t = now - 1200 + n * 5;
        const SInt32 v = SInt32(50 + 40 * std::sin(n / 9.0));
        for (UInt32 word : {t, UInt32(v)})
            for (int shift = 24; shift >= 0; shift -= 8) points += char((word >> shift) & 0xFF);
    }
    tqtest::WriteFileBytes(folder + "/R29-PgRt", points);
}

}  // namespace

// On the map samples' fixture map, its device "edge-gw" at 127.0.0.1 with
// 20 minutes of round-trip history: a press held on the device shows its
// status pop-up, dragged away it is torn off as the status window, and a
// click on the round-trip time's anchor opens "Untitled Chart 1". The
// chart's options placard, "Print Chart..." chosen with the keys, and
// Return in Qt's print dialog print to $HOME/print.pdf (no printer: a PDF
// file): pdfinfo reads one page, and pdftoppm's image of it has the red
// line of the data set across the plot. Ctrl+S saves the map with its
// chart and Ctrl+Q ends the program with status 0.
TEST(TopowatcherUnderXvfb_Charts, AChartOpenedFromAStatusPopupPrintsToOnePage) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool", "pdfinfo", "pdftoppm");
    ASSERT_TRUE(guitest::EnterOwnNetwork());
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    tqtest::TempDir dir;
    const std::string map = guitest::WriteFixtureSettings(dir, "127.0.0.1"), settings = dir.File("settings");
    WriteRoundTripHistory(settings);
    const std::string home = dir.File("home");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);

    guitest::ProgramRun program(server, {settings, dir.File("ipc"), dir.Path()}, "", {{"HOME", home}});
    ASSERT_GT(program.Pid(), 0);
    qttest::InspectorState state = program.WaitStarted("fixture.map");
    const qttest::InspectorWindow* window = state.FindWindow("fixture.map");
    ASSERT_NE(window, nullptr) << tqtest::ReadFileBytes(program.Inspector());
    SInt16 h = 0, v = 0;
    ASSERT_TRUE(guitest::DevicePoint(state, window->number, "edge-gw", &h, &v))
        << tqtest::ReadFileBytes(program.Inspector());
    const Rect bounds = window->bounds;
    const std::string id = server.FindWindow("fixture.map", 10);
    ASSERT_FALSE(id.empty());
    server.Run({"xdotool", "windowfocus", "--sync", id});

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
        state = qttest::WaitInspector(program.Inspector(), popup, kChartBound);
        ASSERT_TRUE(popup(state)) << tqtest::ReadFileBytes(program.Inspector());
        server.Run({"xdotool", "mousemove", "--sync", "700", "450"});
        server.Run({"xdotool", "mousemove", "--sync", "720", "460", "mouseup", "1"});
        state = qttest::WaitInspector(program.Inspector(), torn, attempt == 3 ? kChartBound : 15);
        if (!torn(state))  // closed, not torn off: wait for the menu to go
            state = qttest::WaitInspector(
                program.Inspector(),
                [](const qttest::InspectorState& s) { return !s.FindWindow("Tearoff Popup Menu"); }, kChartBound);
    }
    ASSERT_TRUE(torn(state)) << tqtest::ReadFileBytes(program.Inspector());

    // The round-trip time's anchor clicked: the chart of that statistic.
    ASSERT_TRUE(guitest::AnchorOnScreen(state, *state.FindWindow("edge-gw"), kRoundTrip, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));
    const std::string title = "Untitled Chart 1";
    auto chart = [&](const qttest::InspectorState& s) { return guitest::ShowsChartWindow(s, title); };
    state = qttest::WaitInspector(program.Inspector(), chart, kChartBound);
    ASSERT_TRUE(chart(state)) << tqtest::ReadFileBytes(program.Inspector());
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
    state = qttest::WaitInspector(program.Inspector(), menuOpen, kChartBound);
    ASSERT_TRUE(menuOpen(state)) << tqtest::ReadFileBytes(program.Inspector());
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
    ASSERT_FALSE(dialog.empty()) << tqtest::ReadFileBytes(program.Inspector());
    server.Run({"xdotool", "windowfocus", "--sync", dialog});
    ASSERT_TRUE(server.Key("Return"));
    const std::string pdf = home + "/print.pdf";
    auto printed = [&](const qttest::InspectorState&) {
        int status = -1;
        qttest::RunTool({"pdfinfo", pdf}, &status);
        return status == 0;
    };
    state = qttest::WaitInspector(program.Inspector(), printed, kChartBound);
    ASSERT_TRUE(printed(state)) << tqtest::ReadFileBytes(program.Inspector());
    EXPECT_EQ(guitest::PdfPageCount(pdf), 1);
    const guitest::RedInk plot = guitest::PlotRedInk(pdf, dir.File("page"));
    ASSERT_GT(plot.height, 0) << "no page image";
    EXPECT_GT(plot.count, 200) << "the line";
    EXPECT_GT(plot.right - plot.left, plot.width / 2) << "across the page: " << plot.left << " to " << plot.right;

    // The map now has the chart: saved, then Ctrl+Q ends the program.
    server.Run({"xdotool", "windowfocus", "--sync", id});
    const unsigned long inode = tqtest::FileInode(map);
    ASSERT_TRUE(server.Key("ctrl+s"));
    auto saved = [&](const qttest::InspectorState&) {
        return tqtest::FileInode(map) != inode && tqtest::FileInode(map) != 0;
    };
    state = qttest::WaitInspector(program.Inspector(), saved, kChartBound);
    ASSERT_TRUE(saved(state)) << tqtest::ReadFileBytes(program.Inspector());
    EXPECT_EQ(program.Quit(), 0);
}
