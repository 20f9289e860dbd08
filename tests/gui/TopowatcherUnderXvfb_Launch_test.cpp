// The device command menu's outside programs from outside, on the fixture
// map in the program's own network namespace: the HTTP item with no
// program for "http" URLs on the desktop gives alert 1008; the SNMP item
// runs snmpwalk in a real terminal, and while it runs the process list
// shows no community and its snmp.conf is 0600 in a 0700 folder.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TestPeers.h"
#include "TestSupport.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/ProgramTest.h"
#include "support/XvfbServer.h"

namespace {

using namespace std::chrono_literals;

// The program on the fixture map (its device "edge-gw" at the address)
// with the environment given, the device's command menu opened by Ctrl and
// a press, and the keys typed into it.
class TopowatcherUnderXvfbLaunch : public guitest::ProgramTest {
protected:
    // Ctrl and a press on the device, then Down `downs` times and Return.
    void ChooseCommand(const std::string& address, const guitest::ProgramRun::Environment& environment, int downs) {
        guitest::WriteFixtureSettings(dir, address);
        ASSERT_NO_FATAL_FAILURE(Start("fixture.map", {}, "", environment));
        SInt16 h = 0, v = 0;
        ASSERT_TRUE(guitest::DevicePoint(state, window.number, "edge-gw", &h, &v)) << InspectorText();
        const std::string x = std::to_string(window.bounds.left + h), y = std::to_string(window.bounds.top + v);
        Focus("fixture.map");
        server.Run({"xdotool", "mousemove", "--sync", x, y, "keydown", "ctrl", "mousedown", "1"});
        auto commands = [](const qttest::InspectorState& s) { return !s.MenuItemTexts(137).empty(); };
        state = qttest::WaitInspector(Inspector(), commands);
        server.Run({"xdotool", "mouseup", "1", "keyup", "ctrl"});
        ASSERT_TRUE(commands(state)) << InspectorText();
        for (int n = 0; n < downs; ++n) ASSERT_TRUE(server.Key("Down"));
        ASSERT_TRUE(server.Key("Return"));
    }
};
TQ_ON_EACH_DESKTOP(TopowatcherUnderXvfbLaunch);

// An empty desktop configuration: no desktop environment, no program for
// any scheme.
guitest::ProgramRun::Environment EmptyDesktop(const tqtest::TempDir& dir) {
    const std::string xdg = dir.File("xdg");
    EXPECT_EQ(mkdir(xdg.c_str(), 0700), 0);
    return {{"XDG_DATA_HOME", xdg},   {"XDG_DATA_DIRS", xdg},      {"XDG_CONFIG_HOME", xdg},
            {"XDG_CONFIG_DIRS", xdg}, {"XDG_CURRENT_DESKTOP", ""}, {"DESKTOP_SESSION", ""}};
}

// The process ids and argument lines of the process list.
std::vector<std::pair<std::string, std::string>> ProcessList() {
    std::vector<std::pair<std::string, std::string>> list;
    for (const std::string& line : tqtest::SplitLines(tqtest::RunOracle("ps -eo pid=,args="))) {
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        const size_t space = line.find(' ', start);
        if (space == std::string::npos) continue;
        list.emplace_back(line.substr(start, space - start), line.substr(space + 1));
    }
    return list;
}

// One variable of a process's environment; "" when it has none.
std::string EnvironmentOf(const std::string& pid, const std::string& name) {
    const std::string environ = tqtest::ReadFileBytes("/proc/" + pid + "/environ");
    size_t start = 0;
    while (start < environ.size()) {
        size_t end = environ.find('\0', start);
        if (end == std::string::npos) end = environ.size();
        const std::string entry = environ.substr(start, end - start);
        if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
        start = end + 1;
    }
    return "";
}

mode_t Mode(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_P(TopowatcherUnderXvfbLaunch, AURLWithoutAProgramOnTheDesktopGivesAlert1008) {
    TQ_REQUIRE_X_TOOLS("xdg-open", "xdg-mime");
    tqtest::TempDir env;
    guitest::ProgramRun::Environment environment = EmptyDesktop(env);
    // A browser that is not there: xdg-open finds no program at all.
    environment.emplace_back("BROWSER", env.File("no-such-browser"));
    // Ping, SNMP, Telnet, Finger, FTP, HTTP.
    ASSERT_NO_FATAL_FAILURE(ChooseCommand("10.0.0.1", environment, 6));
    const std::string expected = "Can’t locate the program set as your “http” helper.";
    auto alerted = [&](const qttest::InspectorState& s) {
        for (const qttest::InspectorItem& item : s.items)
            if (item.text.find(expected) != std::string::npos) return s.FindWindow("fixture.map") != nullptr;
        return false;
    };
    state = qttest::WaitInspector(Inspector(), alerted, 60);
    ASSERT_TRUE(alerted(state)) << InspectorText();
    // The alert is a window of its own, in front of the map.
    UInt32 alertWindow = 0;
    for (const qttest::InspectorItem& item : state.items)
        if (item.text.find(expected) != std::string::npos) alertWindow = item.window;
    bool listed = false;
    for (const qttest::InspectorWindow& w : state.windows) listed = listed || w.number == alertWindow;
    EXPECT_TRUE(listed) << InspectorText();
    ASSERT_TRUE(server.Key("Return"));
    auto gone = [&](const qttest::InspectorState& s) {
        for (const qttest::InspectorWindow& w : s.windows)
            if (w.number == alertWindow) return false;
        return true;
    };
    state = qttest::WaitInspector(Inspector(), gone);
    EXPECT_TRUE(gone(state)) << InspectorText();
    EXPECT_EQ(program->Quit(), 0);
}

TEST_P(TopowatcherUnderXvfbLaunch, TheSNMPBrowserShowsNoCommunityInTheProcessList) {
    TQ_REQUIRE_X_TOOLS("xterm");
    TQ_REQUIRE_TOOL("snmpwalk");
    tqtest::TempDir env;
    const std::string tmp = env.File("tmp");
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    // The device at 127.0.0.1, where nothing answers SNMP: snmpwalk waits
    // its six seconds of tries in the terminal.
    ASSERT_NO_FATAL_FAILURE(ChooseCommand("127.0.0.1", {{"TMPDIR", tmp}}, 2));

    std::string walker;
    std::vector<std::pair<std::string, std::string>> processes;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (walker.empty() && std::chrono::steady_clock::now() < deadline) {
        processes = ProcessList();
        // This program's walker (the machine may run another test's): it
        // has the program's temporary folder.
        for (const auto& [pid, args] : processes)
            if (args == "/usr/bin/snmpwalk -v2c 127.0.0.1" && EnvironmentOf(pid, "TMPDIR") == tmp) walker = pid;
    }
    ASSERT_FALSE(walker.empty()) << "no snmpwalk seen";
    // The fixture device's community.
    for (const auto& [pid, args] : processes) EXPECT_EQ(args.find("sekret"), std::string::npos) << args;
    const std::string folder = EnvironmentOf(walker, "SNMPCONFPATH");
    ASSERT_EQ(folder.rfind(tmp + "/", 0), 0u) << folder;
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_EQ(Mode(folder + "/snmp.conf"), 0600u);
    EXPECT_EQ(tqtest::ReadFileBytes(folder + "/snmp.conf"), "defCommunity \"sekret\"\n");
    EXPECT_EQ(program->Quit(), 0);
    // The program's end takes the folder with it.
    EXPECT_FALSE(tqtest::PathExists(folder));
}

}  // namespace
