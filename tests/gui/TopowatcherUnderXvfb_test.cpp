// The program Topowatcher started as a user starts it, on a virtual X
// server in a network namespace of its own, on a settings folder it has
// never seen: it fills the folder, opens the shipped map in its window,
// shows the About box from its menu item and the chart of a machine
// statistic clicked there, and Ctrl+Q ends it with status 0; the About box
// takes the keys as it opens. Without a display it says so and ends.
// Its web server answers a map as the daemon's does.
// A bar menu left open stops no polling, and an idle program tries no
// socket that holds nothing.
#include <signal.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestPeers.h"
#include "TestSupport.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/ProgramTest.h"
#include "support/XvfbServer.h"

using guitest::DeviceFrame;
using guitest::DevicePoint;
using guitest::VisibleWindows;
using guitest::WriteFixtureSettings;

namespace {

// The About box's link to its statistics view ('Stat') and the
// statistics' processor figure ('MCpu'), as the inspector lists anchors.
constexpr UInt32 kStatsLink = 0x53746174;
constexpr UInt32 kProcessorStat = 0x4D437075;

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

class TopowatcherUnderXvfb : public guitest::ProgramTest {};
TQ_ON_EACH_DESKTOP(TopowatcherUnderXvfb);

TEST_P(TopowatcherUnderXvfb, AFreshSettingsFolderIsFilledAndCtrlQQuits) {
    const std::string settings = dir.File("settings");

    const auto launched = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(Start("Sample Map"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();
    printf("start-up to the first idle turn with the menus up: %.2f s\n", seconds);
    // The start-up screen went with the open-application event.
    EXPECT_EQ(state.FindWindow("Starting Topowatcher"), nullptr);
    // The menus of the program's bar are there to choose from.
    EXPECT_NE(state.FindMenu("File"), nullptr);
    // The shipped map was put into the new "Maps", and "Maps (Disabled)"
    // was made beside it.
    EXPECT_TRUE(IsFolder(settings + "/Maps (Disabled)"));
    struct stat map;
    EXPECT_EQ(stat((settings + "/Maps/Sample Map").c_str(), &map), 0) << settings;

    // "About Topowatcher", the first item of the bar's first menu, opens
    // the About box: the inspector lists its text and its line of links.
    ASSERT_TRUE(server.ClickAt(SInt16(window.bounds.left + 8), SInt16(window.bounds.top - 8)));
    state = qttest::WaitInspector(Inspector(), [](const qttest::InspectorState& s) {
        const qttest::InspectorMenu* apple = s.FindMenu("Topowatcher");
        return apple && apple->open;
    });
    ASSERT_TRUE(state.FindMenu("Topowatcher") && state.FindMenu("Topowatcher")->open)
        << InspectorText();
    ASSERT_TRUE(server.Key("Down"));
    ASSERT_TRUE(server.Key("Return"));
    state = qttest::WaitInspector(Inspector(), [](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* about = s.FindWindow("About Topowatcher");
        return about && s.FindItem(about->number, 3) != nullptr;
    });
    const qttest::InspectorWindow* about = state.FindWindow("About Topowatcher");
    ASSERT_TRUE(OnScreen("About Topowatcher"));
    ASSERT_NE(about, nullptr) << InspectorText();
    const qttest::InspectorItem* links = state.FindItem(about->number, 3);
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->text, "About   Credits   Stats");
    const qttest::InspectorItem* text = state.FindItem(about->number, 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text.rfind("About Topowatcher", 0), 0u) << text->text;

    // "Stats" shows the machine's statistics; a click on the processor
    // figure opens its chart in a window of its own, in front.
    SInt16 h = 0, v = 0;
    ASSERT_TRUE(guitest::AnchorOnScreen(state, *about, kStatsLink, &h, &v)) << InspectorText();
    ASSERT_TRUE(server.ClickAt(h, v));
    auto statistics = [](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* w = s.FindWindow("About Topowatcher");
        SInt16 x = 0, y = 0;
        return w && guitest::AnchorOnScreen(s, *w, kProcessorStat, &x, &y);
    };
    state = qttest::WaitInspector(Inspector(), statistics);
    ASSERT_TRUE(statistics(state)) << InspectorText();
    ASSERT_TRUE(guitest::AnchorOnScreen(state, *state.FindWindow("About Topowatcher"), kProcessorStat, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));
    const std::string chartTitle = "Untitled Chart 1";
    auto chart = [&](const qttest::InspectorState& s) { return guitest::ShowsChartWindow(s, chartTitle); };
    state = qttest::WaitInspector(Inspector(), chart);
    ASSERT_TRUE(chart(state)) << InspectorText();
    const std::string chartId = server.FindWindow("^" + chartTitle + "$", 10);
    ASSERT_FALSE(chartId.empty());
    ASSERT_TRUE(server.Photograph(chartId, dir.File("machine_chart.png")));
    // Under a window manager a click on the map's empty part raises the
    // map over the About box, and the program's chart floats above it
    // still: once the map is in front the chart is its transient. (Made
    // the About box's, it once stayed behind the map.)
    if (UnderWindowManager()) {
        ASSERT_TRUE(server.ClickAt(SInt16(window.bounds.right - 60), SInt16(window.bounds.bottom - 60)));
        // The manager takes its requests in order: once it has moved the
        // About box on a later one, it has handled the click.
        const std::string aboutBox = server.FindWindow("^About Topowatcher$", 10);
        const Rect at = server.WindowRect(aboutBox);
        server.Run({"xdotool", "windowmove", "--sync", aboutBox, std::to_string(at.left + 10),
                    std::to_string(at.top + 10)});
        auto above = [&](const qttest::InspectorState&) { return windowManager->Above(chartId, windowId); };
        state = qttest::WaitInspector(Inspector(), above, 90);
        EXPECT_TRUE(above(state)) << "the chart below the map in the stack of "
                                  << testing::PrintToString(windowManager->StackingOrder());
    }
    // Closed, the About box leaves its chart (no map's, the program's)
    // and the map's window, with its menus.
    const std::string aboutId = server.FindWindow("About Topowatcher", 10);
    ASSERT_FALSE(aboutId.empty());
    server.Run({"xdotool", "windowfocus", "--sync", aboutId});
    state = qttest::WaitNextTurn(Inspector(), state);
    ASSERT_TRUE(server.Key("ctrl+w"));
    state = qttest::WaitInspector(Inspector(), [&](const qttest::InspectorState& s) {
        return s.FindWindow("About Topowatcher") == nullptr && s.FindWindow("Sample Map") != nullptr;
    });
    EXPECT_EQ(state.FindWindow("About Topowatcher"), nullptr) << InspectorText();
    EXPECT_TRUE(chart(state)) << InspectorText();

    EXPECT_EQ(program->Quit(), 0);
}

// Started with no display (DISPLAY unset, as from a text console, or
// naming one no X server answers), the program says in one line that it
// needs one and ends with status 1 (Qt alone aborted it: status 134).
TEST(TopowatcherWithoutADisplay, SaysItNeedsOneAndEndsWithStatus1) {
    int unused = 4000;
    for (struct stat info; stat(("/tmp/.X11-unix/X" + std::to_string(unused)).c_str(), &info) == 0;) ++unused;
    for (const std::string& display : {std::string(), ":" + std::to_string(unused)}) {
        SCOPED_TRACE(display.empty() ? "DISPLAY unset" : display);
        std::vector<std::string> argv = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
        if (!display.empty()) argv.push_back("DISPLAY=" + display);
        argv.push_back(TQ_TOPOWATCHER_PROGRAM);
        std::string output;
        EXPECT_EQ(tqtest::RunProgram(argv, &output), 1) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_EQ(output.rfind("Topowatcher needs a display: ", 0), 0u) << output;
    }
}

// The About box takes the keys as it opens, the pointer resting off every
// window: Return, Enter, Ctrl+. and Escape each close it. Each time the box
// opens from its menu item after a dialog (Map Settings) was closed with a
// click on Cancel: without a window manager, the keys went nowhere then
// until a window was clicked.
TEST_P(TopowatcherUnderXvfb, TheAboutBoxTakesTheKeysAsItOpens) {
    constexpr int kBound = 120;
    constexpr int kMapSettingsItem = 17, kCancelItem = 31;  // of the Edit menu, of the dialog
    guitest::WriteFixtureSettings(dir);
    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    Focus("fixture.map");
    auto settings = [](const qttest::InspectorState& s) -> const qttest::InspectorWindow* {
        for (const qttest::InspectorWindow& w : s.windows)
            if (w.title.rfind("Map Settings", 0) == 0) return &w;
        return nullptr;
    };
    for (const char* key : {"Return", "KP_Enter", "ctrl+period", "Escape"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(guitest::ChooseBarMenuItem(server, Inspector(), window, "Edit", kMapSettingsItem, kBound));
        state = qttest::WaitInspector(
            Inspector(), [&](const qttest::InspectorState& s) { return settings(s) && s.FindItem(settings(s)->number, kCancelItem); },
            kBound);
        ASSERT_NE(settings(state), nullptr) << InspectorText();
        SInt16 h = 0, v = 0;
        ASSERT_TRUE(guitest::ViewCentre(state, *settings(state), kCancelItem, &h, &v)) << InspectorText();
        ASSERT_TRUE(server.ClickAt(h, v));
        state = qttest::WaitInspector(
            Inspector(), [&](const qttest::InspectorState& s) { return !settings(s); }, kBound);
        ASSERT_EQ(settings(state), nullptr) << InspectorText();

        // About Topowatcher, the first item of the first menu.
        ASSERT_TRUE(server.ClickAt(SInt16(window.bounds.left + 8), SInt16(window.bounds.top - 8)));
        state = qttest::WaitInspector(
            Inspector(), [](const qttest::InspectorState& s) { return guitest::OpenBarMenu(s) == "Topowatcher"; },
            kBound);
        ASSERT_EQ(guitest::OpenBarMenu(state), "Topowatcher") << InspectorText();
        ASSERT_TRUE(server.Key("Down"));
        ASSERT_TRUE(server.Key("Return"));
        auto about = [](const qttest::InspectorState& s) { return s.FindWindow("About Topowatcher") != nullptr; };
        state = qttest::WaitInspector(Inspector(), about, kBound);
        ASSERT_TRUE(about(state)) << InspectorText();
        // The pointer to a corner of the screen no window covers.
        std::string corner;
        for (const auto& [x, y] : {std::pair{1023, 767}, std::pair{1023, 0}, std::pair{0, 767}}) {
            bool covered = false;
            for (const qttest::InspectorWindow& w : state.windows)
                covered = covered || (w.nativeId != "0" && x >= w.bounds.left - 8 && x < w.bounds.right + 8 &&
                                      y >= w.bounds.top - 32 && y < w.bounds.bottom + 8);
            if (!covered) {
                corner = std::to_string(x) + " " + std::to_string(y);
                server.Run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
                break;
            }
        }
        EXPECT_FALSE(corner.empty()) << "every corner covered:\n" << InspectorText();
        state = qttest::WaitNextTurn(Inspector(), state);
        ASSERT_TRUE(server.Key(key));
        state = qttest::WaitInspector(Inspector(), [&](const qttest::InspectorState& s) { return !about(s); }, kBound);
        EXPECT_FALSE(about(state)) << "the box is still up";
        if (about(state)) {
            const std::string id = server.FindWindow("About Topowatcher", 10);
            server.Run({"xdotool", "windowfocus", "--sync", id});
            ASSERT_TRUE(server.Key("Escape"));
            state = qttest::WaitInspector(Inspector(), [&](const qttest::InspectorState& s) { return !about(s); }, kBound);
        }
    }
    screen.Keep();
    EXPECT_EQ(program->Quit(), 0);
}

// The black box of the map window: a settings folder whose "Maps" holds one
// map (sample 33 of the map samples, written by the independent codec).
// The program opens it in its window, the inspector showing the device
// "edge-gw" (its vertex 5 pixels wide) where a mouse can reach it; Tab
// enters edit mode, the mouse drags the device by (40, 20), and Ctrl+S and
// Ctrl+Q end the program with status 0. Read back by the codec, only the
// device's vertex moved, by exactly (40, 20) (opening a map in its window
// once shifted the whole map by the window's frame and summary bar on the
// next save); the file under the name is a new one (a safe rewrite), and
// no temporary is left beside it.
TEST_P(TopowatcherUnderXvfb, ADeviceDraggedInItsMapWindowIsSavedMovedAndNothingElse) {
    const std::string map = WriteFixtureSettings(dir), settings = dir.File("settings"), maps = settings + "/Maps";
    const std::string codec = std::string(TQ_SOURCE_DIR) + "/tests/model/data";
    const std::string data = TQ_TEST_DATA_DIR;
    const std::string before = dir.File("before.map");
    tqtest::WriteFileBytes(before, tqtest::ReadFileBytes(map));
    // Held open, the first file keeps its number (a second name would do
    // too, but the program refuses to write a file that has one): the file
    // saved under the map's name cannot get it again.
    const guitest::HeldOpen first(map);
    ASSERT_TRUE(first.IsOpen());
    const ino_t inode = tqtest::FileInode(map);
    ASSERT_NE(inode, 0u);

    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    SInt16 h = 0, v = 0;
    ASSERT_TRUE(DevicePoint(state, window.number, "edge-gw", &h, &v)) << InspectorText();
    const UInt32 number = window.number;
    const Rect bounds = window.bounds;
    Focus("fixture.map");

    // Tab: edit mode, the editing Layout menu (131) in the bar.
    ASSERT_TRUE(server.Key("Tab"));
    state = qttest::WaitInspector(Inspector(), guitest::InEditMode);
    ASSERT_TRUE(guitest::InEditMode(state)) << InspectorText();

    // The drag, its press 2 pixels inside the device's frame; the
    // inspector shows the device's view where it was let go.
    const Rect frame = DeviceFrame(state, number, "edge-gw");
    const SInt16 x = SInt16(bounds.left + h), y = SInt16(bounds.top + v);
    server.Run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "mousedown", "1"});
    server.Run({"xdotool", "mousemove", "--sync", std::to_string(x + 20), std::to_string(y + 10)});
    server.Run({"xdotool", "mousemove", "--sync", std::to_string(x + 40), std::to_string(y + 20), "mouseup", "1"});
    auto moved = [&](const qttest::InspectorState& s) {
        const Rect now = DeviceFrame(s, number, "edge-gw");
        return now.left == frame.left + 40 && now.top == frame.top + 20;
    };
    state = qttest::WaitInspector(Inspector(), moved);
    ASSERT_TRUE(moved(state)) << InspectorText();

    // Saved: a new file under the name.
    ASSERT_TRUE(server.Key("ctrl+s"));
    auto saved = [&](const qttest::InspectorState&) {
        return tqtest::FileInode(map) != inode && tqtest::FileInode(map) != 0;
    };
    state = qttest::WaitInspector(Inspector(), saved);
    ASSERT_TRUE(saved(state)) << InspectorText();
    EXPECT_EQ(program->Quit(), 0);

    const std::string moves = tqtest::RunOracle("/usr/bin/python3 '" + data + "/map_vertex_moves.py' '" + codec +
                                                "' '" + before + "' '" + map + "'");
    EXPECT_EQ(moves, "RVx0 1 40 20\n");
    EXPECT_NE(tqtest::FileInode(map), inode);
    EXPECT_EQ(tqtest::FolderNames(maps), std::vector<std::string>{"fixture.map"});
}

namespace {

// File > Export as > the submenu's item (1-based) of the map's window,
// with the mouse on the bar's first menu and the keys after it.
void ChooseExport(const qttest::XvfbServer& server, const guitest::ProgramRun& program,
                  const qttest::InspectorWindow& window, int item) {
    ASSERT_TRUE(server.ClickAt(SInt16(window.bounds.left + 8), SInt16(window.bounds.top - 8)));
    qttest::InspectorState state = qttest::WaitInspector(program.Inspector(), [](const qttest::InspectorState& s) {
        return s.FindMenu("Topowatcher") && s.FindMenu("Topowatcher")->open;
    });
    ASSERT_TRUE(server.Key("Right"));
    state = qttest::WaitInspector(program.Inspector(), [](const qttest::InspectorState& s) {
        return s.FindMenu("File") && s.FindMenu("File")->open;
    });
    const qttest::InspectorMenu* file = state.FindMenu("File");
    ASSERT_TRUE(file && file->open) << tqtest::ReadFileBytes(program.Inspector());
    // "Export as", the sixth item, enabled. Opened from the keyboard, the
    // menu starts on its first item, and the keys step over disabled ones.
    const std::string items = "," + file->enabled + ",";
    ASSERT_NE(items.find(",6,"), std::string::npos) << file->enabled;
    for (int n = 2; n <= 6; ++n) {
        if (items.find(tqtest::Cat(",", std::to_string(n), ",")) != std::string::npos) {
            ASSERT_TRUE(server.Key("Down"));
        }
    }
    // Into the submenu, which opens on its first item.
    ASSERT_TRUE(server.Key("Right"));
    for (int n = 2; n <= item; ++n) ASSERT_TRUE(server.Key("Down"));
    ASSERT_TRUE(server.Key("Return"));
}

}  // namespace

// File > Export as > Tab-Delimited TEXT File... of the map's window, the
// chooser answered with the keyboard (the path typed, Return, Alt+Y to
// Qt's question before the older file is replaced): a file of 64 KiB of
// bytes no table holds is replaced by a new file (a new number) holding
// the two tables alone, the devices table, an empty line and the links
// table, every line ended by a CR; nothing else is left in the folder.
TEST_P(TopowatcherUnderXvfb, ExportSpreadsheetReplacesALongerFileWithTheTablesAlone) {
    const std::string exports = dir.File("exports");
    WriteFixtureSettings(dir);
    ASSERT_EQ(mkdir(exports.c_str(), 0700), 0);
    const std::string path = exports + "/fixture.xls";
    tqtest::WriteFileBytes(path, std::string(65536, '\x01'));
    const ino_t older = tqtest::FileInode(path);

    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    Focus("fixture.map");
    ChooseExport(server, *program, window, 2);  // Tab-Delimited TEXT File...
    ASSERT_FALSE(HasFatalFailure());

    std::vector<std::string> dialogs = VisibleWindows(server, "Save As", 1);
    ASSERT_EQ(dialogs.size(), 1u) << InspectorText();
    // Qt's question whether to replace the file carries the chooser's title.
    std::vector<std::string> question;
    guitest::AnswerFileChooser(server, dialogs[0], "Save As", path, [&] {
        question = VisibleWindows(server, "Save As", 2, 0);
        return question.size() >= 2;
    });
    ASSERT_GE(question.size(), 2u);
    auto replaced = [&](const qttest::InspectorState&) {
        return tqtest::FileInode(path) != older && tqtest::FileInode(path) != 0;
    };
    // Alt+Y goes to each window but the chooser in turn until the file is
    // replaced: under load other windows were seen with the title too, and
    // one that is not the question took the key while the question waited.
    for (int round = 1; round <= 3 && !replaced(state); ++round) {
        for (const std::string& id : VisibleWindows(server, "Save As", 2, 5)) {
            if (id == dialogs[0]) continue;
            server.Run({"xdotool", "windowfocus", "--sync", id});
            ASSERT_TRUE(server.Key("alt+y"));
            state = qttest::WaitInspector(Inspector(), replaced, round == 3 ? 30 : 5);
            if (replaced(state)) break;
        }
    }
    if (!replaced(state)) state = qttest::WaitInspector(Inspector(), replaced);
    ASSERT_TRUE(replaced(state)) << InspectorText();
    // The export is written in one step: once the file has its new number,
    // it holds all of its bytes.
    const std::string written = tqtest::ReadFileBytes(path);
    EXPECT_EQ(program->Quit(), 0);

    EXPECT_EQ(written.find('\x01'), std::string::npos);
    EXPECT_EQ(written.rfind("Status\tUser-Defined Name\tAddress\t", 0), 0u) << written;
    const size_t links = written.find("\r\rStatus\tDevice Name\tID\t");
    ASSERT_NE(links, std::string::npos) << written;
    EXPECT_EQ(written.find("Status\t", 1), links + 2);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), '\r');
    EXPECT_EQ(written.find('\n'), std::string::npos);
    EXPECT_EQ(tqtest::FolderNames(exports), std::vector<std::string>{"fixture.xls"});
}

// The program's web server answers its map as the daemon's does: the
// fixture map (its labels hidden) in a settings folder for the program and
// a copy for the daemon, each serving its own high port to the local
// administrator each makes (the folders have no users). Its picture, its
// picture by the method's name in capitals, and the JPEG name for a client
// with the PNG cookie, are the daemon's bytes; so is the image map. The
// map XML starts with the declaration and is well formed.
TEST_P(TopowatcherUnderXvfb, TheProgramServesItsMapPicturesAsTheDaemonDoes) {
    TQ_REQUIRE_X_TOOLS("curl", "xmllint");
    const std::string codec = std::string(TQ_SOURCE_DIR) + "/tests/model/data";
    const std::string data = TQ_TEST_DATA_DIR;
    const std::string gui = dir.File("gui"), daemon = dir.File("daemon");
    for (const std::string& side : {gui, daemon}) {
        ASSERT_EQ(mkdir(side.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((side + "/settings").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((side + "/settings/Maps").c_str(), 0700), 0);
    }
    tqtest::RunOracle("/usr/bin/python3 '" + data + "/make_sample_map.py' '" + codec + "' '" + gui +
                      "/settings/Maps/fixture.map'");
    tqtest::WriteFileBytes(daemon + "/settings/Maps/fixture.map", tqtest::ReadFileBytes(gui + "/settings/Maps/fixture.map"));
    const UInt16 guiPort = tqtest::FreeTcpPort();
    UInt16 daemonPort = tqtest::FreeTcpPort();
    while (daemonPort == guiPort) daemonPort = tqtest::FreeTcpPort();
    for (const auto& [side, port] : {std::pair(gui, guiPort), std::pair(daemon, daemonPort)})
        ASSERT_EQ(tqtest::RunProgram({TQ_SET_RUN_PREFS, side + "/settings", std::to_string(port)}), 0) << side;

    tqtest::WriteFileBytes(daemon + "/topowatcherd.conf", "SettingsFolder " + daemon + "/settings\nControlSocket " +
                                                              daemon + "/ipc\nPrivilegedSocketTool " TQ_HELPER_PROGRAM
                                                              "\nLocalAdmin yes\n");
    tqtest::PeerProcess daemonRun({TQ_DAEMON_PROGRAM, "-d", "-f", daemon + "/topowatcherd.conf"});
    ASSERT_TRUE(daemonRun.WaitForTcpPort(daemonPort, 60000)) << daemonRun.Output();

    ASSERT_NO_FATAL_FAILURE(Start("fixture.map", {gui + "/settings", gui + "/ipc", gui}, "LocalAdmin yes\n"));

    // The reply's body, or "" when curl fails. The image map is bare AREA
    // lines, without a header, which curl takes as an HTTP/0.9 reply.
    int fetched = 0;
    auto get = [&](UInt16 port, const std::string& method, bool cookie) {
        const std::string out = dir.File("reply" + std::to_string(++fetched));
        std::vector<std::string> argv = {"curl", "-s", "-f", "-g", "--http0.9", "-u", "Admin:", "--max-time", "60",
                                         "-o", out};
        if (cookie) argv.insert(argv.end(), {"-b", "AcceptPNG=TRUE"});
        argv.push_back("http://127.0.0.1:" + std::to_string(port) + "/fixture.map/document/_/" + method);
        return tqtest::RunProgram(argv) == 0 ? tqtest::ReadFileBytes(out) : std::string();
    };
    ASSERT_EQ(get(daemonPort, "*map.png", false).substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The program's server is up once its map is: it answers within the
    // bound.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (get(guiPort, "*map.png", false).empty() && std::chrono::steady_clock::now() < bound)
        usleep(100000);
    // Both programs poll the map's devices, each on its own clock: a poll
    // that changed a status (a link's placeholder goes once its device
    // answers) shows in one program's pictures before the other's. What is
    // compared is what both serve once they have come to the same state:
    // the daemon's replies before and after the program's are the same.
    struct Case {
        const char* method;
        bool cookie;
    };
    const Case cases[] = {{"*map.png", false}, {"*MAP.PNG", false}, {"*map.jpeg", true}};
    std::string picture, imageMap, guiImageMap, before, after;
    std::vector<std::string> pictures;
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    do {
        before = get(daemonPort, "*map.png", false) + get(daemonPort, "*imagemap.html", false);
        pictures.clear();
        for (const Case& c : cases) pictures.push_back(get(guiPort, c.method, c.cookie));
        guiImageMap = get(guiPort, "*imagemap.html", false);
        picture = get(daemonPort, "*map.png", false);
        imageMap = get(daemonPort, "*imagemap.html", false);
        after = picture + imageMap;
    } while ((before != after || pictures != std::vector<std::string>(3, picture) || guiImageMap != imageMap) &&
             std::chrono::steady_clock::now() < settled);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].method);
        EXPECT_TRUE(pictures[i] == picture) << pictures[i].size() << " bytes against the daemon's " << picture.size();
    }
    EXPECT_NE(imageMap.find("<AREA SHAPE=RECT"), std::string::npos) << imageMap;
    EXPECT_EQ(guiImageMap, imageMap);

    const std::string xml = get(guiPort, "*map.xml", false);
    const std::string declaration = "<?xml version='1.0' encoding='iso-8859-1' ?>";
    EXPECT_EQ(xml.substr(0, declaration.size()), declaration);
    tqtest::WriteFileBytes(dir.File("map.xml"), xml);
    std::string lint;
    EXPECT_EQ(tqtest::RunProgram({"xmllint", "--noout", dir.File("map.xml")}, &lint), 0) << lint;

    EXPECT_EQ(program->Quit(), 0);
    daemonRun.Stop();
}

// File > Export as > PICT File... (the picture, PNG on this system) of the
// map's window, the chooser answered with a new file's path: the file
// passes pngcheck and holds the picture the daemon draws of the same map
// file, which is what the web's "*map.png" sends.
TEST_P(TopowatcherUnderXvfb, ExportPictureWritesTheMapsPNG) {
    TQ_REQUIRE_X_TOOLS("pngcheck");
    const std::string settings = dir.File("settings"), maps = settings + "/Maps", exports = dir.File("exports");
    WriteFixtureSettings(dir);
    ASSERT_EQ(mkdir(exports.c_str(), 0700), 0);
    const std::string daemonPNG = dir.File("daemon.png");
    tqtest::RunOracle(std::string(TQ_DAEMON_MAP_PICTURE) + " '" + maps + "/fixture.map' '" + daemonPNG + "'");
    const std::string path = exports + "/picture.png";

    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    Focus("fixture.map");
    ChooseExport(server, *program, window, 1);  // the picture
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> dialogs = VisibleWindows(server, "Save As", 1);
    ASSERT_EQ(dialogs.size(), 1u) << InspectorText();
    auto written = [&](const qttest::InspectorState&) { return tqtest::FileInode(path) != 0; };
    guitest::AnswerFileChooser(server, dialogs[0], "Save As", path, [&] { return written(state); });
    state = qttest::WaitInspector(Inspector(), written);
    ASSERT_TRUE(written(state)) << InspectorText();
    // The file is there once made: it is read whole after the program,
    // which writes it, has ended.
    EXPECT_EQ(program->Quit(), 0);
    const std::string picture = tqtest::ReadFileBytes(path);

    int status = -1;
    const std::string check = qttest::RunTool({"pngcheck", path}, &status);
    EXPECT_EQ(status, 0) << check;
    const std::string daemon = tqtest::ReadFileBytes(daemonPNG);
    EXPECT_TRUE(picture == daemon) << picture.size() << " bytes against the daemon's " << daemon.size();
    EXPECT_EQ(tqtest::FolderNames(exports), std::vector<std::string>{"picture.png"});
}

// A device's pop-ups in the program's map window, browsing: a press held
// on the device offers its status window as a menu (the status window of
// the device and the menu's own window appear) that goes again when let go
// without tearing it off; Ctrl and a press open its command menu, Ping
// first; its HTTP item hands exactly the device's URL to the URL opener,
// which hands it to the browser the environment names (a script that
// writes what it was given; the opener finds no other handler in the
// test's empty desktop folders).
TEST_P(TopowatcherUnderXvfb, ADevicePressedShowsItsStatusPopupAndCommandMenu) {
    TQ_REQUIRE_X_TOOLS("xdg-open");
    WriteFixtureSettings(dir, "10.0.0.1");
    const std::string opened = dir.File("browser.txt"), browser = dir.File("browser.sh"), xdg = dir.File("xdg");
    tqtest::WriteFileBytes(browser, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + opened + "'\n");
    ASSERT_EQ(chmod(browser.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(xdg.c_str(), 0700), 0);

    ASSERT_NO_FATAL_FAILURE(Start("fixture.map", {}, "",
                                  {{"BROWSER", browser},
                                   {"XDG_DATA_HOME", xdg},
                                   {"XDG_DATA_DIRS", xdg},
                                   {"XDG_CONFIG_HOME", xdg},
                                   {"XDG_CONFIG_DIRS", xdg},
                                   {"XDG_CURRENT_DESKTOP", ""}}));
    SInt16 h = 0, v = 0;
    ASSERT_TRUE(DevicePoint(state, window.number, "edge-gw", &h, &v)) << InspectorText();
    const Rect bounds = window.bounds;
    const std::string x = std::to_string(bounds.left + h), y = std::to_string(bounds.top + v);
    Focus("fixture.map");

    // Held: the status pop-up, then let go, gone.
    server.Run({"xdotool", "mousemove", "--sync", x, y, "mousedown", "1"});
    auto popup = [](const qttest::InspectorState& s) {
        return s.FindWindow("edge-gw") != nullptr && s.FindWindow("Tearoff Popup Menu") != nullptr;
    };
    state = qttest::WaitInspector(Inspector(), popup);
    EXPECT_TRUE(popup(state)) << InspectorText();
    server.Run({"xdotool", "mouseup", "1"});
    auto closed = [](const qttest::InspectorState& s) {
        return s.FindWindow("edge-gw") == nullptr && s.FindWindow("Tearoff Popup Menu") == nullptr;
    };
    state = qttest::WaitInspector(Inspector(), closed);
    EXPECT_TRUE(closed(state)) << InspectorText();

    // A click on the map's empty part between the two, as a user's.
    ASSERT_TRUE(server.ClickAt(SInt16(bounds.left + 400), SInt16(bounds.top + 400)));
    state = qttest::WaitNextTurn(Inspector(), state);

    // Ctrl and a press: the command menu (137), Ping first.
    server.Run({"xdotool", "mousemove", "--sync", x, y, "keydown", "ctrl", "mousedown", "1"});
    auto commands = [](const qttest::InspectorState& s) { return !s.MenuItemTexts(137).empty(); };
    state = qttest::WaitInspector(Inspector(), commands);
    server.Run({"xdotool", "mouseup", "1", "keyup", "ctrl"});
    ASSERT_TRUE(commands(state)) << InspectorText();
    EXPECT_EQ(state.MenuItemTexts(137),
              (std::vector<std::string>{"Ping...", "SNMP...", "Telnet...", "Finger...", "FTP...", "HTTP...",
                                        "Traceroute...", "Timbuktu..."}));
    // The keys go through the enabled items: Ping, SNMP, Telnet, Finger,
    // FTP, HTTP.
    for (int n = 0; n < 6; ++n) ASSERT_TRUE(server.Key("Down"));
    ASSERT_TRUE(server.Key("Return"));
    auto browsed = [&](const qttest::InspectorState&) { return !tqtest::ReadFileBytes(opened).empty(); };
    state = qttest::WaitInspector(Inspector(), browsed);
    EXPECT_EQ(tqtest::ReadFileBytes(opened), "http://10.0.0.1/\n");
    EXPECT_EQ(program->Quit(), 0);
}

// The device info window from outside: on a settings folder whose one map
// has the device "Rtr1" (sample 33 of the map samples, renamed), a double
// click on the device opens "Rtr1 Info"; "rack 4" typed into its comment
// field (item 32), Ctrl+S and Ctrl+Q end the program with status 0, and
// the codec reads the device's comment "rack 4" from the saved map.
TEST_P(TopowatcherUnderXvfb, ADeviceCommentTypedInItsInfoWindowIsSaved) {
    const std::string map = guitest::MakeSettingsFolder(dir);
    const std::string codec = std::string(TQ_SOURCE_DIR) + "/tests/model/data";
    const std::string script = std::string(TQ_TEST_DATA_DIR) + "/device_comment_map.py";
    tqtest::RunOracle("/usr/bin/python3 '" + script + "' write '" + codec + "' '" + map + "'");
    ASSERT_EQ(tqtest::RunOracle("/usr/bin/python3 '" + script + "' comment '" + codec + "' '" + map + "'"), "note\n");
    // Held open, the first file keeps its number: the saved file cannot
    // get it again.
    const guitest::HeldOpen first(map);
    ASSERT_TRUE(first.IsOpen());

    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    SInt16 h = 0, v = 0;
    ASSERT_TRUE(DevicePoint(state, window.number, "Rtr1", &h, &v)) << InspectorText();
    const SInt16 x = SInt16(window.bounds.left + h), y = SInt16(window.bounds.top + v);
    Focus("fixture.map");
    server.Run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "--repeat", "2",
                "--delay", "80", "1"});

    // The window, and its comment field found by its item line.
    auto opened = [](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* info = s.FindWindow("Rtr1 Info");
        return info && s.FindItem(info->number, 32) != nullptr;
    };
    state = qttest::WaitInspector(Inspector(), opened);
    ASSERT_TRUE(opened(state)) << InspectorText();
    const qttest::InspectorWindow* info = state.FindWindow("Rtr1 Info");
    ASSERT_TRUE(OnScreen("Rtr1 Info"));
    const qttest::InspectorItem* field = state.FindItem(info->number, 32);
    EXPECT_EQ(field->kind, "edittext");
    EXPECT_EQ(field->text, "note");
    const qttest::InspectorView* comment = nullptr;
    for (const qttest::InspectorView& view : state.views)
        if (view.window == info->number && view.id == 32) comment = &view;
    ASSERT_NE(comment, nullptr);
    // Clicked at its end, the field takes the typing after its text.
    const SInt16 cx = SInt16(info->bounds.left + comment->frame.right - 4),
                 cy = SInt16(info->bounds.top + comment->frame.bottom - 4);
    ASSERT_TRUE(server.ClickAt(cx, cy));
    ASSERT_TRUE(server.Key("ctrl+a"));
    ASSERT_TRUE(server.Key("BackSpace"));
    server.Run({"xdotool", "type", "--delay", "60", "rack 4"});
    auto typed = [&](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* w = s.FindWindow("Rtr1 Info");
        const qttest::InspectorItem* item = w ? s.FindItem(w->number, 32) : nullptr;
        return item && item->text == "rack 4";
    };
    state = qttest::WaitInspector(Inspector(), typed);
    ASSERT_TRUE(typed(state)) << InspectorText();

    const ino_t inode = tqtest::FileInode(map);
    ASSERT_TRUE(server.Key("ctrl+s"));
    auto saved = [&](const qttest::InspectorState&) {
        return tqtest::FileInode(map) != inode && tqtest::FileInode(map) != 0;
    };
    state = qttest::WaitInspector(Inspector(), saved);
    ASSERT_TRUE(saved(state)) << InspectorText();
    EXPECT_EQ(program->Quit(), 0);
    EXPECT_EQ(tqtest::RunOracle("/usr/bin/python3 '" + script + "' comment '" + codec + "' '" + map + "'"),
              "rack 4\n");
}

// A bar menu left open stops no monitoring: while File stays open the
// idle turns that poll the maps and serve the servers go on.
class TopowatcherUnderXvfbMenus : public guitest::ProgramTest {};
TQ_ON_EACH_DESKTOP(TopowatcherUnderXvfbMenus);

TEST_P(TopowatcherUnderXvfbMenus, ABarMenuLeftOpenStopsNoPolling) {
    TQ_REQUIRE_X_TOOLS("import");
    WriteFixtureSettings(dir);
    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));

    // The bounds only end a failing wait: a loaded machine may take long.
    state = guitest::OpenBarMenuByKeys(server, Inspector(), window, "File", 120);
    ASSERT_EQ(guitest::OpenBarMenu(state), "File") << InspectorText();
    const UInt64 idle = state.idle;
    // Two seconds of idle turns (one every 16 ms) with the menu open.
    auto polling = [&](const qttest::InspectorState& s) {
        return guitest::OpenBarMenu(s) != "File" || s.idle >= idle + 120;
    };
    state = qttest::WaitInspector(Inspector(), polling, 120);
    EXPECT_EQ(guitest::OpenBarMenu(state), "File") << "the menu closed by itself";
    EXPECT_GE(state.idle, idle + 120) << "idle stood while the menu was open";
    screen.Keep();

    ASSERT_TRUE(server.Key("Escape"));
    EXPECT_EQ(program->Quit(), 0);
}

namespace {

// The calls of strace -c's table (its -o file) that failed, summed over
// the named system calls; -1 when the table holds no total.
long FailedCalls(const std::string& table, const std::vector<std::string>& names) {
    std::istringstream lines(table);
    long failed = 0;
    bool total = false;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        if (fields.empty()) continue;
        if (fields.back() == "total") total = true;
        // time, seconds, usecs/call, calls, errors, name (errors only when
        // some failed).
        if (fields.size() == 6 && std::find(names.begin(), names.end(), fields.back()) != names.end())
            failed += atol(fields[4].c_str());
    }
    return total ? failed : -1;
}

// The process is being traced (its status names a tracer).
bool Traced(pid_t pid) {
    const std::string status = tqtest::ReadFileBytes("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("TracerPid:");
    return at != std::string::npos && atol(status.c_str() + at + 10) != 0;
}

}  // namespace

// An idle program reads only the sockets its wait saw ready: over 300 idle
// turns (five seconds of the program's, one every 16 ms) with the map
// open, no read of the server core's datagram sockets and no accept on its
// listeners fails for want of anything to take (trying every socket on
// every turn gave hundreds a second). The turns are the program's own
// count, so a busy machine makes the watch longer, never thinner.
class TopowatcherUnderXvfbIdle : public guitest::ProgramTest {};
TQ_ON_EACH_DESKTOP(TopowatcherUnderXvfbIdle);

TEST_P(TopowatcherUnderXvfbIdle, AnIdleProgramTriesNoSocketThatHoldsNothing) {
    TQ_REQUIRE_X_TOOLS("strace");
    WriteFixtureSettings(dir, "127.0.0.1");
    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));

    const std::string table = dir.File("calls");
    const pid_t strace = server.Launch("strace", {}, {"-f", "-c", "-o", table, "-e",
                                                      "trace=recvmsg,recvmmsg,recvfrom,accept4", "-p",
                                                      std::to_string(program->Pid())});
    ASSERT_GT(strace, 0);
    // Only bounds a failing wait: a loaded machine may take long.
    state = qttest::WaitInspector(Inspector(), [&](const qttest::InspectorState&) { return Traced(program->Pid()); },
                                  120);
    EXPECT_TRUE(Traced(program->Pid())) << "strace did not attach";
    const UInt64 idle = state.idle;
    state = qttest::WaitInspector(
        Inspector(), [&](const qttest::InspectorState& s) { return s.idle >= idle + 300; }, 300);
    EXPECT_GE(state.idle, idle + 300) << "the program did not idle";
    kill(strace, SIGINT);
    int status = 0;
    EXPECT_TRUE(qttest::WaitForExit(strace, &status, 60)) << "strace did not end";
    ASSERT_TRUE(tqtest::PathExists(table)) << "strace left no table";
    const std::string calls = tqtest::ReadFileBytes(table);
    // strace writes no table at all when none of the calls was made.
    const long failed = calls.empty() ? 0 : FailedCalls(calls, {"recvmsg", "recvmmsg", "recvfrom", "accept4"});
    ASSERT_GE(failed, 0) << calls;
    // The display's own socket may come up empty now and then.
    EXPECT_LE(failed, 10) << calls;
    EXPECT_EQ(program->Quit(), 0);
}
