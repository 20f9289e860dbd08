// One monitor at a time, seen from outside: the daemon serves its web port
// on a settings folder; the program Topowatcher starts on the same folder
// and puts it to sleep over its control socket (the daemon's listener goes
// and the program's own takes the port, the event log says the daemon
// quit); Ctrl+Q ends the program with status 0 and wakes the daemon, which
// serves the port again.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestPeers.h"
#include "TestSupport.h"
#include "support/ProgramRun.h"
#include "support/ProgramTest.h"
#include "support/XvfbServer.h"

namespace {

// The start and quit lines of the event log files of the settings folder,
// in order, as "Starting" or "Quitting" with " daemon" for those whose
// version ends in "/daemon".
std::vector<std::string> StartsAndQuits(const std::string& settings) {
    std::vector<std::string> lines;
    const std::string folder = settings + "/Topowatcher Logs";
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (struct dirent* e = readdir(d))
            if (e->d_name[0] != '.' && !strstr(e->d_name, "Debug")) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        for (std::string line : tqtest::SplitLines(tqtest::ReadFileBytes(folder + "/" + name))) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
            for (const char* word : {"Starting", "Quitting"}) {
                const std::string mark = std::string("****  ") + word + " Topowatcher ";
                const size_t at = line.find(mark);
                if (at == std::string::npos) continue;
                const std::string version = line.substr(at + mark.size());
                const bool daemon = version.size() > 7 && version.compare(version.size() - 7, 7, "/daemon") == 0;
                lines.push_back(std::string(word) + (daemon ? " daemon" : ""));
            }
        }
    }
    return lines;
}

std::string Shown(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// curl's exit status for the daemon's home page: 0 answered, 7 refused.
int Curl(UInt16 port) {
    return tqtest::RunProgram({"curl", "-s", "-o", "/dev/null", "--max-time", "20",
                               "http://127.0.0.1:" + std::to_string(port) + "/"});
}

// Which of the processes holds the socket listening on the TCP port (0:
// none of them): the inode of the listener from /proc/net/tcp and tcp6,
// then the process whose descriptor is that socket.
pid_t ListenerOwner(UInt16 port, std::initializer_list<pid_t> candidates) {
    std::string inode;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        for (const std::string& line : tqtest::SplitLines(tqtest::ReadFileBytes(table))) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, node;
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
                  node))
                continue;
            const size_t colon = local.rfind(':');
            if (state == "0A" && colon != std::string::npos &&
                std::stoul(local.substr(colon + 1), nullptr, 16) == port)
                inode = node;
        }
    }
    if (inode.empty()) return 0;
    const std::string wanted = "socket:[" + inode + "]";
    for (pid_t pid : candidates) {
        const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
        DIR* d = opendir(folder.c_str());
        if (d == nullptr) continue;
        bool found = false;
        while (struct dirent* e = readdir(d)) {
            char target[256];
            const ssize_t n = readlink((folder + "/" + e->d_name).c_str(), target, sizeof target - 1);
            if (n > 0 && std::string(target, size_t(n)) == wanted) found = true;
        }
        closedir(d);
        if (found) return pid;
    }
    return 0;
}

bool WaitFor(const std::function<bool()>& condition, int seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace

class TopowatcherWithDaemon : public guitest::ProgramTest {};
TQ_ON_EACH_DESKTOP(TopowatcherWithDaemon);

TEST_P(TopowatcherWithDaemon, TheDaemonSleepsWhileTheProgramRunsAndWakesWhenItQuits) {
    TQ_REQUIRE_X_TOOLS("curl");
    const std::string settings = dir.File("settings"), socket = dir.File("run/topowatcherd_ipc");
    const UInt16 webPort = tqtest::FreeTcpPort();
    ASSERT_EQ(tqtest::RunProgram({TQ_SET_RUN_PREFS, settings, std::to_string(webPort),
                                  std::to_string(tqtest::FreeTcpPort()), std::to_string(tqtest::FreeTcpPort())}),
              0);
    tqtest::WriteFileBytes(dir.File("topowatcherd.conf"), "SettingsFolder " + settings + "\nControlSocket " + socket +
                                                              "\nPrivilegedSocketTool " TQ_HELPER_PROGRAM "\n");
    tqtest::PeerProcess daemon({TQ_DAEMON_PROGRAM, "-d", "-f", dir.File("topowatcherd.conf")});
    ASSERT_TRUE(daemon.WaitForTcpPort(webPort, 60000)) << daemon.Output();
    EXPECT_EQ(ListenerOwner(webPort, {daemon.Pid()}), daemon.Pid());
    EXPECT_EQ(Curl(webPort), 0);

    ASSERT_NO_FATAL_FAILURE(Start("Sample Map", {settings, socket, dir.Path()}));
    // Asleep, the daemon has closed its web port; the program's own server
    // core, on the same settings, serves the maps on it now.
    EXPECT_TRUE(WaitFor([&] { return ListenerOwner(webPort, {daemon.Pid(), program->Pid()}) == program->Pid(); }))
        << ListenerOwner(webPort, {daemon.Pid(), program->Pid()});
    EXPECT_EQ(Curl(webPort), 0);
    // The daemon's start and quit, and the program's start without "/daemon".
    using Lines = std::vector<std::string>;
    EXPECT_EQ(StartsAndQuits(settings), (Lines{"Starting daemon", "Quitting daemon", "Starting"}))
        << Shown(StartsAndQuits(settings));

    EXPECT_EQ(program->Quit(), 0);
    // Awake again, the daemon serves its port.
    EXPECT_TRUE(WaitFor([&] { return ListenerOwner(webPort, {daemon.Pid()}) == daemon.Pid(); }))
        << daemon.Output();
    EXPECT_EQ(Curl(webPort), 0);
    // The program's quit, then the daemon's start.
    const Lines all = {"Starting daemon", "Quitting daemon", "Starting", "Quitting", "Starting daemon"};
    EXPECT_TRUE(WaitFor([&] { return StartsAndQuits(settings) == all; })) << Shown(StartsAndQuits(settings));
    daemon.Stop();
}
