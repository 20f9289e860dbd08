// The program Topowatcher started as a user starts it, on a virtual X
// server in a network namespace of its own, on a settings folder it has
// never seen: it fills the folder, opens the shipped map in its window,
// shows the About box from its menu item, and Ctrl+Q ends it with status 0.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "support/ProgramRun.h"
#include "support/XvfbServer.h"

namespace {

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Inside(const Rect& r, SInt16 h, SInt16 v) { return h >= r.left && h < r.right && v >= r.top && v < r.bottom; }

// A point of the named device's view, in window coordinates, that no
// other vertex of the map covers; false when there is none.
bool DevicePoint(const qttest::InspectorState& state, UInt32 window, const std::string& name, SInt16* h,
                 SInt16* v) {
    const qttest::InspectorView* device = nullptr;
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window && view.className == "CRouterPane" && view.name == name) device = &view;
    if (device == nullptr) return false;
    for (SInt16 y = SInt16(device->frame.top + 2); y < device->frame.bottom - 2; ++y)
        for (SInt16 x = SInt16(device->frame.left + 2); x < device->frame.right - 2; ++x) {
            bool covered = false;
            for (const qttest::InspectorView& other : state.views)
                covered = covered || (&other != device && other.window == window &&
                                      other.className.find("Pane") != std::string::npos &&
                                      other.className != "CInterPaneUtil" && other.className != "CScrollPane" &&
                                      other.className != "CSummaryPane" && Inside(other.frame, x, y));
            if (!covered) {
                *h = x;
                *v = y;
                return true;
            }
        }
    return false;
}

// The named device's view frame in window coordinates; empty when the
// window shows no such device.
Rect DeviceFrame(const qttest::InspectorState& state, UInt32 window, const std::string& name) {
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window && view.className == "CRouterPane" && view.name == name) return view.frame;
    return Rect{0, 0, 0, 0};
}

}  // namespace

TEST(TopowatcherUnderXvfb, AFreshSettingsFolderIsFilledAndCtrlQQuits) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool");
    ASSERT_TRUE(guitest::EnterOwnNetwork());
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    tqtest::TempDir dir;
    const std::string settings = dir.File("settings");

    const auto launched = std::chrono::steady_clock::now();
    guitest::ProgramRun program(server, {settings, dir.File("ipc"), dir.Path()});
    ASSERT_GT(program.Pid(), 0);
    const qttest::InspectorState started = program.WaitStarted("Sample Map");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();
    ASSERT_NE(started.FindWindow("Sample Map"), nullptr) << tqtest::ReadFileBytes(program.Inspector());
    printf("start-up to the first idle turn with the menus up: %.2f s\n", seconds);
    // The start-up screen went with the open-application event.
    EXPECT_EQ(started.FindWindow("Starting Topowatcher"), nullptr);
    // The menus of the program's bar are there to choose from.
    EXPECT_NE(started.FindMenu("File"), nullptr);
    // The shipped map was put into the new "Maps", and "Maps (Disabled)"
    // was made beside it.
    EXPECT_TRUE(IsFolder(settings + "/Maps (Disabled)"));
    struct stat map;
    EXPECT_EQ(stat((settings + "/Maps/Sample Map").c_str(), &map), 0) << settings;

    // "About Topowatcher", the first item of the bar's first menu, opens
    // the About box: the inspector lists its text and its line of links.
    const qttest::InspectorWindow* bar = started.FindWindow("Sample Map");
    ASSERT_TRUE(server.ClickAt(SInt16(bar->bounds.left + 8), SInt16(bar->bounds.top - 8)));
    qttest::InspectorState state = qttest::WaitInspector(program.Inspector(), [](const qttest::InspectorState& s) {
        const qttest::InspectorMenu* apple = s.FindMenu("Topowatcher");
        return apple && apple->open;
    });
    ASSERT_TRUE(state.FindMenu("Topowatcher") && state.FindMenu("Topowatcher")->open)
        << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(server.Key("Down"));
    ASSERT_TRUE(server.Key("Return"));
    state = qttest::WaitInspector(program.Inspector(), [](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* about = s.FindWindow("About Topowatcher");
        return about && s.FindItem(about->number, 3) != nullptr;
    });
    const qttest::InspectorWindow* about = state.FindWindow("About Topowatcher");
    ASSERT_NE(about, nullptr) << tqtest::ReadFileBytes(program.Inspector());
    const qttest::InspectorItem* links = state.FindItem(about->number, 3);
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->text, "About   Credits   Stats");
    const qttest::InspectorItem* text = state.FindItem(about->number, 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text.rfind("About Topowatcher", 0), 0u) << text->text;
    // Closed, it leaves the map's window, with its menus, in front.
    ASSERT_TRUE(server.Key("ctrl+w"));
    state = qttest::WaitInspector(program.Inspector(), [](const qttest::InspectorState& s) {
        return s.FindWindow("About Topowatcher") == nullptr && s.FindWindow("Sample Map") != nullptr;
    });
    EXPECT_EQ(state.FindWindow("About Topowatcher"), nullptr) << tqtest::ReadFileBytes(program.Inspector());

    EXPECT_EQ(program.Quit(), 0);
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
TEST(TopowatcherUnderXvfb, ADeviceDraggedInItsMapWindowIsSavedMovedAndNothingElse) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool");
    ASSERT_TRUE(guitest::EnterOwnNetwork());
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    tqtest::TempDir dir;
    const std::string settings = dir.File("settings"), maps = settings + "/Maps", map = maps + "/fixture.map";
    const std::string codec = std::string(TQ_SOURCE_DIR) + "/tests/model/data";
    const std::string data = TQ_TEST_DATA_DIR;
    ASSERT_EQ(mkdir(settings.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(maps.c_str(), 0700), 0);
    tqtest::RunOracle("/usr/bin/python3 '" + data + "/make_sample_map.py' '" + codec + "' '" + map + "'");
    const std::string before = dir.File("before.map");
    tqtest::WriteFileBytes(before, tqtest::ReadFileBytes(map));
    // Held open, the first file keeps its number (a second name would do
    // too, but the program refuses to write a file that has one): the file
    // saved under the map's name cannot get it again.
    const int first = open(map.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(first, 0);
    struct CloseFirst {
        int fd;
        ~CloseFirst() { close(fd); }
    } closeFirst{first};
    const ino_t inode = tqtest::FileInode(map);
    ASSERT_NE(inode, 0u);

    guitest::ProgramRun program(server, {settings, dir.File("ipc"), dir.Path()});
    ASSERT_GT(program.Pid(), 0);
    qttest::InspectorState state = program.WaitStarted("fixture.map");
    const qttest::InspectorWindow* window = state.FindWindow("fixture.map");
    ASSERT_NE(window, nullptr) << tqtest::ReadFileBytes(program.Inspector());
    SInt16 h = 0, v = 0;
    ASSERT_TRUE(DevicePoint(state, window->number, "edge-gw", &h, &v)) << tqtest::ReadFileBytes(program.Inspector());
    // The readings that follow replace this one: the window's number and
    // place are kept.
    const UInt32 number = window->number;
    const Rect bounds = window->bounds;
    const std::string id = server.FindWindow("fixture.map", 10);
    ASSERT_FALSE(id.empty());
    server.Run({"xdotool", "windowfocus", "--sync", id});

    // Tab: edit mode, the editing Layout menu (131) in the bar.
    ASSERT_TRUE(server.Key("Tab"));
    auto editing = [](const qttest::InspectorState& s) {
        for (const qttest::InspectorMenu& menu : s.menus)
            if (menu.id == 131) return true;
        return false;
    };
    state = qttest::WaitInspector(program.Inspector(), editing);
    ASSERT_TRUE(editing(state)) << tqtest::ReadFileBytes(program.Inspector());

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
    state = qttest::WaitInspector(program.Inspector(), moved);
    ASSERT_TRUE(moved(state)) << tqtest::ReadFileBytes(program.Inspector());

    // Saved: a new file under the name.
    ASSERT_TRUE(server.Key("ctrl+s"));
    auto saved = [&](const qttest::InspectorState&) {
        return tqtest::FileInode(map) != inode && tqtest::FileInode(map) != 0;
    };
    state = qttest::WaitInspector(program.Inspector(), saved);
    ASSERT_TRUE(saved(state)) << tqtest::ReadFileBytes(program.Inspector());
    EXPECT_EQ(program.Quit(), 0);

    const std::string moves = tqtest::RunOracle("/usr/bin/python3 '" + data + "/map_vertex_moves.py' '" + codec +
                                                "' '" + before + "' '" + map + "'");
    EXPECT_EQ(moves, "RVx0 1 40 20\n");
    EXPECT_NE(tqtest::FileInode(map), inode);
    EXPECT_EQ(tqtest::FolderNames(maps), std::vector<std::string>{"fixture.map"});
}
