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
#include "support/XvfbServer.h"

namespace {

using namespace std::chrono_literals;

// The program on the fixture map (its device "edge-gw" at the address)
// with the environment given, the device's command menu opened by Ctrl and
// a press, and the keys typed into it.
class LaunchRun {
public:
    LaunchRun(const std::string& address, const guitest::ProgramRun::Environment& environment) {
        guitest::WriteFixtureSettings(dir, address);
        program = std::make_unique<guitest::ProgramRun>(
            server, guitest::ProgramRun::Options{dir.File("settings"), dir.File("ipc"), dir.Path()}, "",
            environment);
    }
    // Ctrl and a press on the device, then Down `downs` times and Return.
    void ChooseCommand(int downs) {
        ASSERT_GT(program->Pid(), 0);
        qttest::InspectorState state = program->WaitStarted("fixture.map");
        const qttest::InspectorWindow* window = state.FindWindow("fixture.map");
        ASSERT_NE(window, nullptr) << tqtest::ReadFileBytes(program->Inspector());
        SInt16 h = 0, v = 0;
        ASSERT_TRUE(guitest::DevicePoint(state, window->number, "edge-gw", &h, &v))
            << tqtest::ReadFileBytes(program->Inspector());
        const std::string x = std::to_string(window->bounds.left + h), y = std::to_string(window->bounds.top + v);
        const std::string id = server.FindWindow("fixture.map", 10);
        ASSERT_FALSE(id.empty());
        server.Run({"xdotool", "windowfocus", "--sync", id});
        server.Run({"xdotool", "mousemove", "--sync", x, y, "keydown", "ctrl", "mousedown", "1"});
        auto commands = [](const qttest::InspectorState& s) { return !s.MenuItemTexts(137).empty(); };
        state = qttest::WaitInspector(program->Inspector(), commands);
        server.Run({"xdotool", "mouseup", "1", "keyup", "ctrl"});
        ASSERT_TRUE(commands(state)) << tqtest::ReadFileBytes(program->Inspector());
        for (int n = 0; n < downs; ++n) ASSERT_TRUE(server.Key("Down"));
        ASSERT_TRUE(server.Key("Return"));
    }

    qttest::XvfbServer server;
    tqtest::TempDir dir;
    std::unique_ptr<guitest::ProgramRun> program;
};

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

TEST(TopowatcherUnderXvfbLaunch, AURLWithoutAProgramOnTheDesktopGivesAlert1008) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool", "xdg-open", "xdg-mime");
    ASSERT_TRUE(guitest::EnterOwnNetwork());
    tqtest::TempDir env;
    guitest::ProgramRun::Environment environment = EmptyDesktop(env);
    // A browser that is not there: xdg-open finds no program at all.
    environment.emplace_back("BROWSER", env.File("no-such-browser"));
    LaunchRun run("10.0.0.1", environment);
    ASSERT_FALSE(run.server.Display().empty());
    // Ping, SNMP, Telnet, Finger, FTP, HTTP.
    run.ChooseCommand(6);
    if (HasFatalFailure()) return;
    const std::string expected = "Can’t locate the program set as your “http” helper.";
    auto alerted = [&](const qttest::InspectorState& s) {
        for (const qttest::InspectorItem& item : s.items)
            if (item.text.find(expected) != std::string::npos) return s.FindWindow("fixture.map") != nullptr;
        return false;
    };
    qttest::InspectorState state = qttest::WaitInspector(run.program->Inspector(), alerted, 60);
    ASSERT_TRUE(alerted(state)) << tqtest::ReadFileBytes(run.program->Inspector());
    // The alert is a window of its own, in front of the map.
    UInt32 alertWindow = 0;
    for (const qttest::InspectorItem& item : state.items)
        if (item.text.find(expected) != std::string::npos) alertWindow = item.window;
    bool listed = false;
    for (const qttest::InspectorWindow& w : state.windows) listed = listed || w.number == alertWindow;
    EXPECT_TRUE(listed) << tqtest::ReadFileBytes(run.program->Inspector());
    ASSERT_TRUE(run.server.Key("Return"));
    auto gone = [&](const qttest::InspectorState& s) {
        for (const qttest::InspectorWindow& w : s.windows)
            if (w.number == alertWindow) return false;
        return true;
    };
    state = qttest::WaitInspector(run.program->Inspector(), gone);
    EXPECT_TRUE(gone(state)) << tqtest::ReadFileBytes(run.program->Inspector());
    EXPECT_EQ(run.program->Quit(), 0);
}

TEST(TopowatcherUnderXvfbLaunch, TheSNMPBrowserShowsNoCommunityInTheProcessList) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool", "xterm");
    TQ_REQUIRE_TOOL("snmpwalk");
    ASSERT_TRUE(guitest::EnterOwnNetwork());
    tqtest::TempDir env;
    const std::string tmp = env.File("tmp");
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    // The device at 127.0.0.1, where nothing answers SNMP: snmpwalk waits
    // its six seconds of tries in the terminal.
    LaunchRun run("127.0.0.1", {{"TMPDIR", tmp}});
    ASSERT_FALSE(run.server.Display().empty());
    run.ChooseCommand(2);
    if (HasFatalFailure()) return;

    std::string walker;
    std::vector<std::pair<std::string, std::string>> processes;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (walker.empty() && std::chrono::steady_clock::now() < deadline) {
        processes = ProcessList();
        for (const auto& [pid, args] : processes)
            if (args == "/usr/bin/snmpwalk -v2c 127.0.0.1") walker = pid;
    }
    ASSERT_FALSE(walker.empty()) << "no snmpwalk seen";
    // The fixture device's community.
    for (const auto& [pid, args] : processes) EXPECT_EQ(args.find("sekret"), std::string::npos) << args;
    const std::string folder = EnvironmentOf(walker, "SNMPCONFPATH");
    ASSERT_EQ(folder.rfind(tmp + "/", 0), 0u) << folder;
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_EQ(Mode(folder + "/snmp.conf"), 0600u);
    EXPECT_EQ(tqtest::ReadFileBytes(folder + "/snmp.conf"), "defCommunity \"sekret\"\n");
    EXPECT_EQ(run.program->Quit(), 0);
    // The program's end takes the folder with it.
    EXPECT_FALSE(tqtest::PathExists(folder));
}

}  // namespace
