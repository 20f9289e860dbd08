#include "support/ProgramFixture.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

namespace guitest {

namespace {

bool Inside(const Rect& r, SInt16 h, SInt16 v) { return h >= r.left && h < r.right && v >= r.top && v < r.bottom; }

}  // namespace

std::string MakeSettingsFolder(const tqtest::TempDir& dir) {
    const std::string settings = dir.File("settings"), maps = settings + "/Maps";
    EXPECT_EQ(mkdir(settings.c_str(), 0700), 0);
    EXPECT_EQ(mkdir(maps.c_str(), 0700), 0);
    return maps + "/fixture.map";
}

std::string WriteFixtureSettings(const tqtest::TempDir& dir, const std::string& address) {
    const std::string map = MakeSettingsFolder(dir);
    const std::string codec = std::string(TQ_SOURCE_DIR) + "/tests/model/data";
    tqtest::RunOracle("/usr/bin/python3 '" + std::string(TQ_TEST_DATA_DIR) + "/make_sample_map.py' '" + codec +
                      "' '" + map + "'" + (address.empty() ? "" : " " + address));
    return map;
}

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

Rect DeviceFrame(const qttest::InspectorState& state, UInt32 window, const std::string& name) {
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window && view.className == "CRouterPane" && view.name == name) return view.frame;
    return Rect{0, 0, 0, 0};
}

bool ViewCentre(const qttest::InspectorState& state, const qttest::InspectorWindow& window, SInt32 id, SInt16* h,
                SInt16* v) {
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window.number && view.id == id) {
            *h = SInt16(window.bounds.left + (view.frame.left + view.frame.right) / 2);
            *v = SInt16(window.bounds.top + (view.frame.top + view.frame.bottom) / 2);
            return true;
        }
    return false;
}

std::string OpenBarMenu(const qttest::InspectorState& state) {
    for (const qttest::InspectorMenu& menu : state.menus)
        if (menu.open) return menu.title;
    return std::string();
}

bool MoveToMenuItem(const qttest::XvfbServer& server, const qttest::InspectorMenu& menu, int item) {
    const std::string enabled = "," + menu.enabled + ",";
    if (enabled.find("," + std::to_string(item) + ",") == std::string::npos) return false;
    bool first = true;
    for (int n = 1; n <= item; ++n) {
        if (enabled.find("," + std::to_string(n) + ",") == std::string::npos) continue;
        if (!first && !server.Key("Down")) return false;
        first = false;
    }
    return true;
}

bool InEditMode(const qttest::InspectorState& state) {
    for (const qttest::InspectorMenu& menu : state.menus)
        if (menu.id == 131) return true;
    return false;
}

std::vector<std::string> VisibleWindows(const qttest::XvfbServer& server, const std::string& name, size_t count,
                                        int boundSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
    std::vector<std::string> ids;
    for (;;) {
        ids.clear();
        std::string out = server.Run({"xdotool", "search", "--onlyvisible", "--name", name});
        for (size_t at = 0, eol; (eol = out.find('\n', at)) != std::string::npos; at = eol + 1)
            if (eol > at) ids.push_back(out.substr(at, eol - at));
        if (ids.size() >= count || std::chrono::steady_clock::now() > end) return ids;
        // A poll of the X server, not a wait for the program: the window
        // shows when it shows.
        server.Run({"xdotool", "sleep", "0.05"});
    }
}

HeldOpen::HeldOpen(const std::string& path) : itsFD(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

HeldOpen::~HeldOpen() {
    if (itsFD >= 0) close(itsFD);
}

}  // namespace guitest
