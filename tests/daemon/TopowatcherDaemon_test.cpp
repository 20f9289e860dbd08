// The real topowatcherd run as a process: its command line, configuration
// file, detaching, pid file, system log lines, identities, signals and the
// server core's start and end lines. Each daemon that gets as far as its
// server core runs in a network namespace of the test's own, and every
// daemon sends its system log to a datagram socket the test binds.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AccessListPrefs.h"
#include "CColorDefinitions.h"
#include "CLoginFailures.h"
#include "CTQPrefs.h"
#include "CTarnServer.h"
#include "CTelnetServer.h"
#include "CWebServer.h"
#include "ClientCrowd.h"
#include "PngRead.h"
#include "PythonControlClient.h"
#include "RTQDaemonConfig.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/DaemonPrefs.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
namespace fs = std::filesystem;

const std::string kUsage =
    "Usage: topowatcherd [-d] [-v] [-f <config-file>] [-A <user-addr>]\n"
    "       -d                Start in debug mode; don't disassociate from controlling terminal.\n"
    "       -v                Print the version number and then exit.\n"
    "       -f <config-file>  Use the specified configuration file.\n"
    "       -A <user-addr>    Add the specified '[user[:pass]@]address' to the access list.\n";

// The test's own system log: a datagram socket in a temporary folder.
class SysLog {
public:
    explicit SysLog(const std::string& path) : itsPath(path) {
        itsFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        struct sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        EXPECT_EQ(bind(itsFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << strerror(errno);
        chmod(path.c_str(), 0666);  // daemons running as nobody log too
    }
    ~SysLog() { close(itsFd); }
    const std::string& Path() const { return itsPath; }

    // The messages received so far (without their "<PRI>date ident[pid]: "
    // header, which Raw keeps), waiting up to `wait` for one that holds
    // `text`. False when none came.
    bool WaitFor(const std::string& text, std::chrono::milliseconds wait = 60s) {
        auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            for (const std::string& m : itsMessages)
                if (m.find(text) != std::string::npos) return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            struct pollfd p = {itsFd, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) continue;
            TakeOne(0);
        }
    }
    // Takes every message queued now: once the daemons that log have
    // ended, all they logged.
    void Drain() {
        while (TakeOne(MSG_DONTWAIT)) {
        }
    }
    const std::vector<std::string>& Messages() const { return itsMessages; }
    const std::vector<std::string>& Raw() const { return itsRaw; }
    size_t Count(const std::string& text) const {
        size_t n = 0;
        for (const std::string& m : itsMessages) n += m == text;
        return n;
    }

private:
    // Receives one message (with the flags of recv); false when none came.
    bool TakeOne(int flags) {
        char buffer[2048];
        ssize_t n = recv(itsFd, buffer, sizeof buffer, flags);
        if (n <= 0) return false;
        itsRaw.emplace_back(buffer, size_t(n));
        std::string m(buffer, size_t(n));
        size_t colon = m.find("]: ");
        itsMessages.push_back(colon == std::string::npos ? m : m.substr(colon + 3));
        return true;
    }

    std::string itsPath;
    int itsFd = -1;
    std::vector<std::string> itsMessages;
    std::vector<std::string> itsRaw;
};

std::string DaemonPath() { return TQ_DAEMON_PATH; }

// One daemon process with its standard error collected.
class Daemon {
public:
    struct Options {
        std::vector<std::string> args;
        std::string syslog;
        uid_t uid = 0;  // run as this user when not 0 (from root)
        gid_t gid = 0;
        // A program that runs the daemon (its arguments before the daemon's
        // path), such as strace.
        std::vector<std::string> wrapper = {};
        // Standard error is a packet socket, so each write the daemon makes
        // arrives as one record (ErrRecords).
        bool errRecords = false;
    };

    explicit Daemon(const Options& options) {
        int pipeFds[2];
        if (options.errRecords)
            EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pipeFds), 0);
        else
            EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
        std::vector<std::string> args = options.wrapper;
        args.push_back(DaemonPath());
        args.insert(args.end(), options.args.begin(), options.args.end());
        itsPid = fork();
        if (itsPid == 0) {
            dup2(pipeFds[1], 2);
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            dup2(devnull, 1);
            setenv("TOPOWATCHER_SYSLOG_SOCKET", options.syslog.c_str(), 1);
            setenv("TOPOWATCHER_RESOLV_CONF", "/dev/null", 1);  // no queries to the host's name servers
            if (options.uid != 0) {
                if (setgroups(0, nullptr) != 0 || setgid(options.gid) != 0 || setuid(options.uid) != 0) _exit(120);
            }
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(pipeFds[1]);
        itsErr = pipeFds[0];
    }
    ~Daemon() {
        if (itsPid > 0 && !itsReaped) {
            kill(itsPid, SIGKILL);
            waitpid(itsPid, nullptr, 0);
        }
        if (itsErr >= 0) close(itsErr);
    }
    pid_t Pid() const { return itsPid; }

    // Waits for the process to end (at most `wait`) and returns its exit
    // status, -1 when it did not end or ended by a signal. Standard error
    // is read meanwhile.
    int Wait(std::chrono::milliseconds wait = 60s) {
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (!itsReaped) {
            ReadErr(50);
            if (waitpid(itsPid, &itsStatus, WNOHANG) == itsPid) {
                itsReaped = true;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) return -1;
        }
        while (ReadErr(50)) {
        }
        return WIFEXITED(itsStatus) ? WEXITSTATUS(itsStatus) : -1;
    }
    // Whether a Wait has seen the process end, however it ended.
    bool Ended() const { return itsReaped; }
    // Standard error so far (waits up to `wait` for `text` to appear).
    bool ErrHas(const std::string& text, std::chrono::milliseconds wait = 60s) {
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (itsErrText.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            ReadErr(50);
        }
        return true;
    }
    const std::string& Err() const { return itsErrText; }
    // With errRecords: standard error so far, one string per write.
    const std::vector<std::string>& ErrRecords() const { return itsErrRecords; }

private:
    bool ReadErr(int ms) {
        // Once every writer has closed it, the pipe is ready at once for
        // ever: the wait is slept instead, not spun.
        if (itsErrAtEnd) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return false;
        }
        struct pollfd p = {itsErr, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        // A record larger than the buffer would be cut.
        std::vector<char> buffer(1 << 16);
        ssize_t n = read(itsErr, buffer.data(), buffer.size());
        if (n == 0) itsErrAtEnd = true;
        if (n <= 0) return false;
        itsErrText.append(buffer.data(), size_t(n));
        itsErrRecords.emplace_back(buffer.data(), size_t(n));
        return true;
    }

    pid_t itsPid = -1;
    int itsErr = -1;
    bool itsErrAtEnd = false;
    bool itsReaped = false;
    int itsStatus = 0;
    std::string itsErrText;
    std::vector<std::string> itsErrRecords;
};

class DaemonTest : public testing::Test {
protected:
    void SetUp() override {
        chmod(dir.Path().c_str(), 0755);
        // Orphans (the detached daemon) come back to this process.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }

    // A configuration file holding `text`.
    std::string Config(const std::string& text, const std::string& name = "topowatcherd.conf") {
        tqtest::WriteFileBytes(dir.File(name), text);
        return dir.File(name);
    }
    std::string Settings() const { return dir.File("settings"); }
    // A network namespace of the test's own for a daemon whose server core
    // opens its sockets; the daemons started afterwards run inside it.
    bool EnterOwnNamespace() {
        ns = std::make_unique<tqtest::NetNamespace>("daemon");
        if (!ns->Ok()) return false;
        inside = std::make_unique<tqtest::EnterNetns>(*ns);
        return inside->Ok();
    }
    std::string BaseConfig() const {
        return "SettingsFolder " + Settings() + "\nControlSocket " + dir.File("ipc") + "\n";
    }
    // `text` on the test's own control socket, and on its settings folder
    // unless the text names one: a daemon the user runs on the defaults
    // meanwhile is none of the test's business.
    std::string OwnConfig(const std::string& text) const {
        std::string own = text + "\nControlSocket " + dir.File("ipc") + "\n";
        if (text.find("SettingsFolder") == std::string::npos) own += "SettingsFolder " + Settings() + "\n";
        return own;
    }

    // Runs to the end and returns the status; standard error in *err.
    int RunToEnd(const std::vector<std::string>& args, std::string* err) {
        Daemon d({args, log.Path()});
        int status = d.Wait();
        *err = d.Err();
        return status;
    }

    tqtest::TempDir dir;
    SysLog log{dir.File("log")};
    std::unique_ptr<tqtest::NetNamespace> ns;
    std::unique_ptr<tqtest::EnterNetns> inside;
};

// A log file of the settings folder: its name, then the 12-digit opening
// time of a rotating log, then ".txt".
std::string FindLog(const std::string& root, const std::string& name) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string file = it->path().filename().string();
        if (file.rfind(name, 0) == 0 && file.size() >= name.size() + 4 &&
            file.compare(file.size() - 4, 4, ".txt") == 0 &&
            file.find_first_not_of("0123456789", name.size()) == file.size() - 4)
            return it->path().string();
    }
    return "";
}

// The file's contents once it holds something (empty after a minute).
// The scenarios fall into suites by what they exercise; each suite runs as
// one process, so the long ones are spread over several.
class DaemonPreferencesLock : public DaemonTest {};
class DaemonFirstStart : public DaemonTest {};
class DaemonLogs : public DaemonTest {};
class DaemonAdministration : public DaemonTest {};
class DaemonSampleMap : public DaemonTest {};

std::string WaitForFile(const std::string& path) {
    for (int i = 0; i < 1200; ++i) {
        std::string text = tqtest::ReadFileBytes(path);
        if (!text.empty()) return text;
        std::this_thread::sleep_for(50ms);
    }
    return "";
}

std::string ProcStatusLine(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// ---------------------------------------------------------------------------

TEST_F(DaemonTest, OptionErrorsPrintTheirMessageThenTheUsage) {
    const std::string longArg(1024, 'a');
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-f"}, "The -f option needs an argument."},
        {{"-d", "-A"}, "The -A option needs an argument."},
        {{"extra", "-d"}, "The -d option is beyond the end of the option list."},
        {{"-x"}, "The -x option is not recognized."},
        {{"-d", longArg}, "Argument 2 is too big."},
        {{"-f", longArg}, "Argument 2 is too big."},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(RunToEnd(c.args, &err), 1) << c.message;
        EXPECT_EQ(err, c.message + "\n" + kUsage + "\n");
    }
}

TEST_F(DaemonTest, ConfigurationFaultsAreReportedAndTheFatalOnesEndTheDaemon) {
    struct Case {
        std::string text;
        std::string err;  // the whole of standard error before -v's version
        int status;       // 0 for -v's ordinary end, 1 for a fatal fault
        std::string logged = "";  // a system log line it writes
    } cases[] = {
        {"  # comment\n\n\t\n", "", 0},
        {"9PidFile /x\n", "bad cmd start\n", 0},
        {"PidFile=/x\n", "bad cmd name\n", 0},
        {"PidFile\n", "no argument to PidFile\n", 0},
        {"PidFile run/x.pid\n", "PidFile argument must be fully qualified\n", 0},
        // A settings folder that is not where the configuration says is
        // never quietly replaced by another: the start ends, and says so.
        {"SettingsFolder settings\n", "SettingsFolder argument must be fully qualified\n", 1,
         "SettingsFolder \"settings\" is not an absolute path"},
        {"SettingsFolder \"\"\n", "SettingsFolder argument must be fully qualified\n", 1,
         "SettingsFolder \"\" is not an absolute path"},
        {"SettingsFolder\n", "no argument to SettingsFolder\n", 1, "SettingsFolder \"\" is not an absolute path"},
        {"FontFolder\n", "no argument to FontFolder\n", 0},
        {"PrivilegedSocketTool \"\"\n", "no argument to AuthSockDaemon\n", 0},
        {"Frobnicate yes\nUser\n", "Unrecognized cmd: Frobnicate (line 1)\nno argument to User\n", 0},
        {"PidFile \"/tmp/x\n", "unterminated quoted param\n", 0},
        {"User nobody #x\n", "bad user name: nobody \n", 1},
        {"User nobody\r\n", "bad user name: nobody\r\n", 1},
        {"Group no-such-group-here\n", "bad group name: no-such-group-here\n", 1},
    };
    for (const Case& c : cases) {
        std::string err;
        int status = RunToEnd({"-v", "-f", Config(OwnConfig(c.text))}, &err);
        EXPECT_EQ(status, c.status) << c.text;
        EXPECT_EQ(err.substr(0, c.err.size()), c.err) << c.text;
        // The fatal ones print nothing after their message; the others go
        // on to print the version.
        bool fatal = c.err.rfind("bad user", 0) == 0 || c.err.rfind("bad group", 0) == 0 ||
                     c.text.rfind("SettingsFolder", 0) == 0;
        EXPECT_EQ(err.size() == c.err.size(), fatal) << c.text << " -> " << err;
        if (!c.logged.empty()) {
            EXPECT_TRUE(log.WaitFor(c.logged)) << c.text;
        }
        log.Drain();  // the log's queue is short: read it before the next
    }
    // Nor is one in a folder that does not exist.
    std::string missingParent = dir.File("missing/settings");
    std::string err;
    EXPECT_EQ(RunToEnd({"-d", "-f", Config(OwnConfig("SettingsFolder " + missingParent + "\nPidFile " + dir.File("pid")))},
                       &err),
              1);
    EXPECT_NE(err.find("Settings folder \"" + missingParent + "\": its parent folder does not exist\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(log.WaitFor("Settings folder \"" + missingParent + "\": its parent folder does not exist"));
    EXPECT_FALSE(tqtest::PathExists(dir.File("missing")));
    EXPECT_FALSE(tqtest::PathExists(dir.File("pid")));

    EXPECT_EQ(RunToEnd({"-f", dir.File("missing.conf")}, &err), 1);
    EXPECT_EQ(err, "can't open config file: " + dir.File("missing.conf") + "\n");
}

TEST_F(DaemonTest, VersionPrintsAndEndsWithoutDetaching) {
    // A quoted user works where the same name with a comment does not; a
    // lower-case key sets the pid file just the same, and only the first
    // -f counts.
    std::string conf = Config(OwnConfig("user \"nobody\" # the unprivileged one\npidfile " + dir.File("v.pid")));
    Daemon d({{"-v", "-f", conf, "-f", dir.File("missing.conf"), "trailing", "words"}, log.Path()});
    // What was asked for was done: status 0, the version alone, and no
    // end logged as an error. It starts nothing: no start line, no pid file.
    EXPECT_EQ(d.Wait(), 0);
    EXPECT_EQ(d.Err(), "1.0\n");
    log.Drain();
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
    EXPECT_FALSE(tqtest::PathExists(dir.File("v.pid")));
}

TEST_F(DaemonTest, DetachesWritesItsPidAndEndsCleanlyOnSigterm) {
    ASSERT_TRUE(EnterOwnNamespace());
    std::string pidFile = dir.File("run.pid");
    std::string conf = Config(BaseConfig() + "PidFile " + pidFile + "\n");
    Daemon parent({{"-f", conf}, log.Path()});
    EXPECT_EQ(parent.Wait(), 0);  // the parent of the detached daemon
    ASSERT_TRUE(log.WaitFor("Topowatcher daemon started. (euid=root[0], egid=root[0])"));
    std::string pidText = WaitForFile(pidFile);
    ASSERT_FALSE(pidText.empty());
    EXPECT_EQ(pidText.back(), '\n');
    pid_t pid = pid_t(std::stol(pidText));
    EXPECT_NE(pid, parent.Pid());
    struct stat st;
    ASSERT_EQ(stat(pidFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // The Event Log has its start line once the core runs.
    std::string eventLog;
    for (int i = 0; i < 200 && eventLog.empty(); ++i) {
        eventLog = FindLog(Settings(), "Event Log");
        if (eventLog.empty()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(eventLog.empty());
    // Detached: its own session, working folder "/" (the pid file comes
    // earlier in the start).
    EXPECT_EQ(getsid(pid), pid);
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd"), "/");
    // The mask it creates with: 022 without a group.
    EXPECT_EQ(ProcStatusLine(pid, "Umask"), "\t0022");

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(log.WaitFor("Topowatcher daemon exiting gracefully."));
    std::vector<std::string> tail(log.Messages().end() - 2, log.Messages().end());
    EXPECT_EQ(tail, (std::vector<std::string>{"sig_term called.", "Topowatcher daemon exiting gracefully."}));
    EXPECT_FALSE(tqtest::PathExists(pidFile));

    // The start line is the log's first line, the quit line its last.
    std::vector<std::string> lines;
    for (const std::string& line : tqtest::SplitLines(tqtest::ReadFileBytes(eventLog)))
        if (!line.empty()) lines.push_back(line);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines.front().find("  ****  "), std::string::npos) << lines.front();
    EXPECT_NE(lines.front().find("Starting Topowatcher 1.0/daemon"), std::string::npos) << lines.front();
    EXPECT_NE(lines.back().find("Quitting Topowatcher 1.0/daemon"), std::string::npos) << lines.back();
}

TEST_F(DaemonTest, DebugModeDumpsItsConfigurationAndEndsOnSigint) {
    ASSERT_TRUE(EnterOwnNamespace());
    std::string conf = Config(BaseConfig());
    Daemon d({{"-d", "-f", conf, "-A", "admin:secret@10.1.2.3"}, log.Path()});
    // The line on where the logs are comes just after the dump.
    ASSERT_TRUE(d.ErrHas("TQ> Event log: ")) << d.Err();
    const std::string dump = "******** Topowatcher Config ********\n"
                             "6 Command line arguments: '" + DaemonPath() + "' '-d' '-f' '" + conf +
                             "' '-A' 'admin:******@10.1.2.3' \n"
                             "Daemon Configuration:\n"
                             "  debug_flag=true\n"
                             "  version_flag=false\n"
                             "  run_as_user=0 ((null))\n"
                             "  run_as_group=0 ((null))\n"
                             "  settings_folder_path=\"" + Settings() + "\"\n"
                             "  font_folder_path=\"" + fs::path(DaemonPath()).parent_path().string() +
                             "/Topowatcher Settings/Fonts\"\n"
                             "  auth_sock_daemon=(null)\n"
                             "  admin_address=\"admin:****@10.1.2.3\"\n";
    EXPECT_EQ(d.Err().find("TQ> Reading configuration file: " + conf + "\n"), 0u);
    // The password is gone from the process's command line.
    std::string cmdline = tqtest::ReadFileBytes("/proc/" + std::to_string(d.Pid()) + "/cmdline");
    EXPECT_EQ(cmdline.find("secret"), std::string::npos);
    ASSERT_TRUE(log.WaitFor("Warning: a password was given on the command line with -A"));

    // SIGHUP and SIGCHLD only log; SIGINT ends a daemon in debug mode.
    kill(d.Pid(), SIGHUP);
    ASSERT_TRUE(log.WaitFor("sig_hup called."));
    kill(d.Pid(), SIGCHLD);
    ASSERT_TRUE(log.WaitFor("sig_chld called."));
    EXPECT_EQ(waitpid(d.Pid(), nullptr, WNOHANG), 0);  // still running
    kill(d.Pid(), SIGINT);
    EXPECT_EQ(d.Wait(), 0);
    EXPECT_TRUE(log.WaitFor("Topowatcher daemon exiting gracefully."));
    EXPECT_EQ(log.Count("sig_term called."), 1u);
    EXPECT_EQ(d.Err().substr(d.Err().size() - 13), "TQ> Exiting.\n");
    // Said before the start-up map closes.
    const size_t stopping = d.Err().find("TQ> Stopping: closing 1 map and saving the settings.\n");
    EXPECT_NE(stopping, std::string::npos) << d.Err();
    EXPECT_LT(stopping, d.Err().find("Closing map \"Sample Map\"")) << d.Err();

    // The Debug log of the settings folder took the debug output, the
    // configuration dump too, which the console leaves out.
    std::string debugLog = tqtest::ReadFileBytes(FindLog(Settings(), "Debug"));
    EXPECT_NE(debugLog.find(" Starting Topowatcher Debug Log File (1.0/daemon)."), std::string::npos) << debugLog;
    EXPECT_NE(debugLog.find(dump), std::string::npos) << debugLog;
    EXPECT_NE(debugLog.find("Configuration of Topowatcher "), std::string::npos) << debugLog;
    for (const char* dumped : {"Topowatcher Config", "Daemon Configuration:", "Configuration of Topowatcher", "gWebServer: "})
        EXPECT_EQ(d.Err().find(dumped), std::string::npos) << dumped << "\n" << d.Err();
    EXPECT_EQ(debugLog.find('\r'), std::string::npos);  // lines end with line feeds, for less and grep
}

TEST_F(DaemonTest, TheOpenFileLimitIsRaisedToTheHardOneAtStart) {
    TQ_REQUIRE_TOOL("prlimit");
    ASSERT_TRUE(EnterOwnNamespace());
    Daemon d({{"-d", "-f", Config(BaseConfig())}, log.Path(), 0, 0, {"prlimit", "--nofile=256:4096", "--"}});
    ASSERT_TRUE(log.WaitFor("The open-file limit was raised from 256 to 4096.")) << d.Err();
    std::string limits = tqtest::ReadFileBytes("/proc/" + std::to_string(d.Pid()) + "/limits");
    EXPECT_NE(limits.find("Max open files            4096                 4096"), std::string::npos) << limits;
    kill(d.Pid(), SIGTERM);
    EXPECT_EQ(d.Wait(), 0);
}

TEST_F(DaemonTest, SigintWithoutDebugModeDoesNotEndTheDaemon) {
    ASSERT_TRUE(EnterOwnNamespace());
    std::string pidFile = dir.File("int.pid");
    Daemon parent({{"-f", Config(BaseConfig() + "PidFile " + pidFile + "\n")}, log.Path()});
    EXPECT_EQ(parent.Wait(), 0);
    ASSERT_TRUE(log.WaitFor("Topowatcher daemon started."));
    std::string text = WaitForFile(pidFile);
    ASSERT_FALSE(text.empty());
    pid_t pid = pid_t(std::stol(text));
    // Ignored, so the kernel drops it at once (the start line comes after
    // the handlers are set); the SIGTERM after it ends the daemon as usual.
    const unsigned long ignored = std::stoul(ProcStatusLine(pid, "SigIgn"), nullptr, 16);
    EXPECT_TRUE(ignored & (1ul << (SIGINT - 1))) << std::hex << ignored;
    kill(pid, SIGINT);
    kill(pid, SIGTERM);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(log.WaitFor("Topowatcher daemon exiting gracefully."));
    EXPECT_EQ(log.Count("sig_term called."), 1u);
}

TEST_F(DaemonTest, RunsAsTheConfiguredUserAndGroup) {
    ASSERT_TRUE(EnterOwnNamespace());
    fs::create_directory(Settings());
    ASSERT_EQ(chown(Settings().c_str(), 65534, 65534), 0);
    // The control socket's folder does not exist: the daemon makes it while
    // it is root, for the user and group it runs as.
    const std::string socket = dir.File("run") + "/ipc";
    std::string conf = Config(BaseConfig() + "User nobody\nGroup nogroup\nControlSocket " + socket + "\n");
    Daemon d({{"-d", "-f", conf}, log.Path()});
    ASSERT_TRUE(log.WaitFor("Topowatcher daemon started. (euid=nobody[65534], egid=nogroup[65534])"));
    ASSERT_TRUE(d.ErrHas("TQ> Event log: ")) << d.Err();
    struct stat folder, file;
    ASSERT_EQ(lstat(dir.File("run").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0770u);
    EXPECT_EQ(folder.st_uid, 65534u);
    EXPECT_EQ(folder.st_gid, 65534u);
    ASSERT_EQ(lstat(socket.c_str(), &file), 0) << d.Err();
    EXPECT_TRUE(S_ISSOCK(file.st_mode));
    EXPECT_EQ(file.st_mode & 07777, 0660u);
    EXPECT_EQ(file.st_uid, 65534u);
    EXPECT_EQ(tqtest::PythonControlClient(socket, "tq-wake\0"s).Reply(), "tq-awakened\0"s);
    EXPECT_EQ(ProcStatusLine(d.Pid(), "Uid"), "\t65534\t65534\t65534\t65534");
    EXPECT_EQ(ProcStatusLine(d.Pid(), "Gid"), "\t65534\t65534\t65534\t65534");
    std::string groups = ProcStatusLine(d.Pid(), "Groups");
    EXPECT_TRUE(groups == "\t" || groups == "\t65534 ") << "[" << groups << "]";
    // With a group the mask lets the group write.
    EXPECT_EQ(ProcStatusLine(d.Pid(), "Umask"), "\t0002");
    // The configuration dump goes to the Debug log, not the console.
    std::string debugLog = tqtest::ReadFileBytes(FindLog(Settings(), "Debug"));
    EXPECT_NE(debugLog.find("  run_as_user=65534 (nobody)\n  run_as_group=65534 (nogroup)\n"), std::string::npos)
        << debugLog;
    kill(d.Pid(), SIGTERM);
    EXPECT_EQ(d.Wait(), 0);
}

TEST_F(DaemonTest, AFailedChangeOfUserEndsTheDaemon) {
    std::string conf = Config(OwnConfig("User root"));
    chmod(conf.c_str(), 0644);
    Daemon d({{"-v", "-f", conf}, log.Path(), 65534, 65534});
    EXPECT_EQ(d.Wait(), 1);
    ASSERT_TRUE(log.WaitFor("setuid failed: Operation not permitted"));
    log.Drain();
    EXPECT_EQ(log.Count("Topowatcher daemon started. (euid=nobody[65534], egid=nogroup[65534])"), 0u);
    EXPECT_EQ(d.Err(), "");
}

// What a start that cannot go on shows on the console: its reason in one
// plain line, once; where in the code it failed stays in the Debug log.
void ExpectOnePlainLine(const std::string& console, const std::string& line) {
    size_t count = 0;
    for (size_t at = console.find(line + "\n"); at != std::string::npos; at = console.find(line + "\n", at + 1)) ++count;
    EXPECT_EQ(count, 1u) << line << "\nin:\n" << console;
    for (const char* detail : {"Stack Walk", "XPlatform_ThrowException", "XExitProcess"})
        EXPECT_EQ(console.find(detail), std::string::npos) << detail << " in:\n" << console;
}

TEST_F(DaemonTest, ASettingsFolderItCannotMakeEndsTheDaemon) {
    // Running as nobody, the daemon can make its settings folder neither
    // where it is configured (a folder of root's) nor in its program's
    // folder: the preference store reports it and ends the process, which
    // takes its pid file with it.
    fs::create_directory(dir.File("run"));
    ASSERT_EQ(chown(dir.File("run").c_str(), 65534, 65534), 0);
    std::string pidFile = dir.File("run/topowatcherd.pid");
    Daemon d({{"-d", "-f", Config(BaseConfig() + "User nobody\nPidFile " + pidFile + "\n")}, log.Path()});
    EXPECT_EQ(d.Wait(60s), 1);
    // It changed user (and, with no group configured, to the user's own
    // group) before its start line, which is in RFC 3164 form: priority
    // user.info, then "Mmm dd hh:mm:ss ident[pid]: ".
    ASSERT_TRUE(log.WaitFor("Topowatcher daemon started. (euid=nobody[65534], egid=nogroup[65534])"));
    EXPECT_EQ(log.Count("Topowatcher daemon started. (euid=nobody[65534], egid=nogroup[65534])"), 1u);
    for (const std::string& raw : log.Raw())
        if (raw.find("daemon started") != std::string::npos) {
            EXPECT_EQ(raw.substr(0, 4), "<14>");
            EXPECT_NE(raw.find(" topowatcherd[" + std::to_string(d.Pid()) + "]: "), std::string::npos) << raw;
            EXPECT_EQ(raw[7], ' ');
            EXPECT_EQ(raw[10], ' ');
        }
    EXPECT_NE(d.Err().find("TQ> Saving PID file: " + pidFile), std::string::npos);
    EXPECT_FALSE(tqtest::PathExists(pidFile));
    // The file the configuration names and why, not where in the code.
    const std::string report = "Preference file \"" + Settings() +
                               "/Topowatcher Prefs\" can't be opened or created: its folder could not be found or made. "
                               "(error -43)";
    ExpectOnePlainLine(d.Err(), "topowatcherd: " + report);
    EXPECT_TRUE(log.WaitFor("Topowatcher daemon exited. " + report));
    log.Drain();
    EXPECT_EQ(log.Count("Topowatcher daemon exiting gracefully."), 0u);
}

// The pid file goes where root keeps such files: it is written before the
// change of user and given to that user, who empties it at the end when
// the folder forbids removing it.
TEST_F(DaemonTest, ThePidFileIsWrittenBeforeTheChangeOfUserAndGivenToThatUser) {
    ASSERT_TRUE(EnterOwnNamespace());
    fs::create_directory(Settings());
    ASSERT_EQ(chown(Settings().c_str(), 65534, 65534), 0);
    std::string pidFile = dir.File("topowatcherd.pid");  // in a folder of root's
    Daemon d({{"-d", "-f", Config(BaseConfig() + "User nobody\nGroup nogroup\nPidFile " + pidFile + "\n")},
              log.Path()});
    ASSERT_TRUE(log.WaitFor("Topowatcher daemon started. (euid=nobody[65534], egid=nogroup[65534])"));
    EXPECT_EQ(tqtest::ReadFileBytes(pidFile), std::to_string(d.Pid()) + "\n");
    struct stat st;
    ASSERT_EQ(stat(pidFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_t(65534));
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_TRUE(d.ErrHas("TQ> Event log: ")) << d.Err();
    kill(d.Pid(), SIGTERM);
    EXPECT_EQ(d.Wait(), 0);
    EXPECT_EQ(tqtest::ReadFileBytes(pidFile), "");
    EXPECT_TRUE(log.WaitFor("Topowatcher daemon exiting gracefully."));
    for (const std::string& m : log.Messages()) EXPECT_EQ(m.find("pid file"), std::string::npos) << m;
}

// A link to another file or a FIFO planted at the pid file's path is
// refused and left as it is (the FIFO holding nothing up), the system log
// says so, and the daemon runs without a pid file.
TEST_F(DaemonTest, ALinkOrFifoAtThePidFilesPathIsRefusedAndTheDaemonRuns) {
    ASSERT_TRUE(EnterOwnNamespace());
    std::string target = dir.File("root-only");
    tqtest::WriteFileBytes(target, "secret\n");
    chmod(target.c_str(), 0600);
    std::string pidFile = dir.File("topowatcherd.pid");
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link");
        unlink(pidFile.c_str());
        ASSERT_EQ(fifo ? mkfifo(pidFile.c_str(), 0666) : symlink(target.c_str(), pidFile.c_str()), 0);
        Daemon d({{"-d", "-f", Config(BaseConfig() + "PidFile " + pidFile + "\n")}, log.Path()});
        std::string refusal = "Error creating pid file \"" + pidFile + "\": a link or not a plain file stands there";
        EXPECT_TRUE(log.WaitFor(refusal));
        EXPECT_TRUE(d.ErrHas(refusal + "\n"));
        ASSERT_TRUE(d.ErrHas("TQ> Event log: ")) << d.Err();
        kill(d.Pid(), SIGTERM);
        EXPECT_EQ(d.Wait(), 0);
        struct stat st;
        ASSERT_EQ(lstat(pidFile.c_str(), &st), 0);
        EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
    }
    EXPECT_EQ(tqtest::ReadFileBytes(target), "secret\n");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// ---------------------------------------------------------------------------
// Maps, sleep and wake of the whole daemon

// Every event log file of the settings folder, oldest first.
// A running daemon's temporary files come and go: one that vanishes ends
// the walk (the callers look again) instead of throwing.
std::string EventLogText(const std::string& root) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind("Event Log", 0) == 0) files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    std::string text;
    for (const std::string& f : files) text += tqtest::ReadFileBytes(f);
    return text;
}

size_t CountText(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Waits up to `wait` for the event logs to hold `what` `count` times.
bool WaitForEventLines(const std::string& root, const std::string& what, size_t count,
                       std::chrono::milliseconds wait = 60s) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (CountText(EventLogText(root), what) < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST_F(DaemonTest, SleepAndWakeOverTheControlSocketCloseAndReopenItsMaps) {
    using tqtest::PythonControlClient;
    ASSERT_TRUE(EnterOwnNamespace());
    Daemon d({{"-d", "-f", Config(BaseConfig())}, log.Path()});
    // A new settings folder gets the program's own maps.
    ASSERT_TRUE(WaitForEventLines(Settings(), "Opening map \"", 1)) << d.Err();
    const size_t maps = CountText(EventLogText(Settings()), "Opening map \"");

    EXPECT_EQ(PythonControlClient(dir.File("ipc"), "tq-sleep\0"s).Reply(), "tq-sleeping\0"s);
    ASSERT_TRUE(WaitForEventLines(Settings(), "Quitting Topowatcher", 1));
    std::string text = EventLogText(Settings());
    EXPECT_EQ(CountText(text, "Closing map \""), maps);
    EXPECT_LT(text.rfind("Closing map \""), text.find("Quitting Topowatcher"));

    EXPECT_EQ(PythonControlClient(dir.File("ipc"), "tq-wake\0"s).Reply(), "tq-awakened\0"s);
    ASSERT_TRUE(WaitForEventLines(Settings(), "Opening map \"", 2 * maps));
    text = EventLogText(Settings());
    EXPECT_EQ(CountText(text, "Starting Topowatcher"), 2u);
    EXPECT_LT(text.rfind("Starting Topowatcher"), text.rfind("Opening map \""));

    // Asleep again, SIGTERM ends it at once without starting the core.
    EXPECT_EQ(PythonControlClient(dir.File("ipc"), "tq-sleep\0"s).Reply(), "tq-sleeping\0"s);
    ASSERT_TRUE(WaitForEventLines(Settings(), "Quitting Topowatcher", 2));
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(d.Pid(), SIGTERM), 0);
    EXPECT_EQ(d.Wait(), 0) << d.Err();
    // Not at the wake deadline 45 s after the sleep, when the wait would
    // end by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_EQ(CountText(EventLogText(Settings()), "Starting Topowatcher"), 2u);
    EXPECT_FALSE(tqtest::PathExists(dir.File("ipc")));
    // The console says why monitoring stops and that it goes on.
    EXPECT_EQ(CountText(d.Err(), "TQ> The Topowatcher application has these settings now: the daemon sleeps until it "
                                 "quits.\n"),
              2u)
        << d.Err();
    EXPECT_EQ(CountText(d.Err(), "TQ> The application has quit: the daemon is awake and monitors again.\n"), 1u);
}

// A second daemon configured with the same control socket as a running one
// stops at once with an error and status 1, before it makes its settings
// folder or pid file; the first one keeps its socket to its end.
TEST_F(DaemonTest, ASecondDaemonOnALiveControlSocketRefusesToStartAndTouchesNothing) {
    using tqtest::PythonControlClient;
    ASSERT_TRUE(EnterOwnNamespace());
    const std::string pidFile = dir.File("first.pid");
    Daemon first({{"-d", "-f", Config(BaseConfig() + "PidFile " + pidFile + "\n")}, log.Path()});
    ASSERT_TRUE(WaitForEventLines(Settings(), "Opening map \"", 1)) << first.Err();
    const std::string firstPid = tqtest::ReadFileBytes(pidFile);
    struct stat before, after;
    ASSERT_EQ(lstat(dir.File("ipc").c_str(), &before), 0);

    // Not in debug mode: the refusal comes before it detaches.
    const std::string secondSettings = dir.File("second settings");
    std::string conf = Config("SettingsFolder " + secondSettings + "\nControlSocket " + dir.File("ipc") +
                                  "\nPidFile " + dir.File("second.pid") + "\n",
                              "second.conf");
    Daemon second({{"-f", conf}, log.Path()});
    EXPECT_EQ(second.Wait(), 1);
    const std::string refusal = "Another Topowatcher daemon (pid " + std::to_string(first.Pid()) +
                                ") answers on the control socket " + dir.File("ipc") + "; not starting.";
    EXPECT_EQ(second.Err(), refusal + "\n");
    EXPECT_TRUE(log.WaitFor(refusal));
    EXPECT_FALSE(tqtest::PathExists(secondSettings));
    EXPECT_FALSE(tqtest::PathExists(dir.File("second.pid")));
    EXPECT_EQ(tqtest::ReadFileBytes(pidFile), firstPid);

    ASSERT_EQ(lstat(dir.File("ipc").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(PythonControlClient(dir.File("ipc"), "tq-wake\0"s).Reply(), "tq-awakened\0"s);
    ASSERT_EQ(kill(first.Pid(), SIGTERM), 0);
    EXPECT_EQ(first.Wait(), 0) << first.Err();
    EXPECT_FALSE(tqtest::PathExists(dir.File("ipc")));
}

// The control socket's name taken first by another user: in a folder
// every user may write, the start ends naming the folder; in the daemon's
// own folder shared with a group, a listener of another user is no daemon
// of ours, so the daemon starts and takes the socket over.
TEST_F(DaemonTest, AControlSocketAnotherUserCanSquatIsRefusedOrTakenOver) {
    using tqtest::PythonControlClient;
    ASSERT_TRUE(EnterOwnNamespace());
    ASSERT_EQ(chmod(dir.Path().c_str(), 0711), 0);
    const std::string open = dir.File("open");
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 01777), 0);
    Daemon refused(
        {{"-d", "-f", Config("SettingsFolder " + Settings() + "\nControlSocket " + open + "/ipc\n", "open.conf")},
         log.Path()});
    EXPECT_EQ(refused.Wait(), 1);
    const std::string why = "The folder " + open + " of the control socket " + open +
                            "/ipc cannot be used: every user may write it.";
    EXPECT_NE(refused.Err().find(why), std::string::npos) << refused.Err();
    EXPECT_TRUE(log.WaitFor(why));
    EXPECT_FALSE(tqtest::PathExists(Settings()));

    // Root's folder, shared with nobody's group, where nobody listens.
    const std::string shared = dir.File("shared"), path = shared + "/ipc";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chown(shared.c_str(), 0, 65534), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0770), 0);
    tqtest::PeerProcess squatter({"/usr/bin/python3", "-c",
                                  "import socket, sys, time\n"
                                  "s = socket.socket(socket.AF_UNIX)\ns.bind(sys.argv[1])\ns.listen(5)\n"
                                  "print('listening', flush=True)\ntime.sleep(120)\n",
                                  path},
                                 {.user = "nobody"});
    ASSERT_TRUE(squatter.WaitForOutput("listening")) << squatter.Output();
    Daemon d({{"-d", "-f", Config("SettingsFolder " + Settings() + "\nControlSocket " + path + "\n", "shared.conf")},
              log.Path()});
    ASSERT_TRUE(WaitForEventLines(Settings(), "Opening map \"", 1)) << d.Err();
    EXPECT_TRUE(log.WaitFor("The socket " + path + " was served by user 65534, not by this program's: replaced."));
    EXPECT_EQ(PythonControlClient(path, "tq-wake\0"s).Reply(), "tq-awakened\0"s);
    ASSERT_EQ(kill(d.Pid(), SIGTERM), 0);
    EXPECT_EQ(d.Wait(), 0) << d.Err();
}

// Another program (a Python process) holds the preferences file's lock
// when the daemon starts: it sleeps, refuses to wake while the lock is
// held, and wakes by itself once the lock is gone, not before 45 seconds
// after it fell asleep (its launch comes earlier still). Runs in real
// time; the wake deadline's own rules are CLocalServer's tests.
TEST_F(DaemonPreferencesLock, StartedWhileAnotherProgramHoldsThePreferencesItSleepsUntilTheyAreFree) {
    using tqtest::PythonControlClient;
    ASSERT_TRUE(EnterOwnNamespace());
    std::string conf = Config(BaseConfig());
    {
        // A first run makes the preferences file.
        Daemon first({{"-d", "-f", conf}, log.Path()});
        ASSERT_TRUE(WaitForEventLines(Settings(), "Starting Topowatcher", 1)) << first.Err();
        kill(first.Pid(), SIGTERM);
        ASSERT_EQ(first.Wait(), 0);
    }
    const std::string prefs = Settings() + "/Topowatcher Prefs";
    const std::string ready = dir.File("locked"), release = dir.File("release");
    std::string script = "import fcntl,os,sys,time\n"
                         "f=open(sys.argv[1],'r+')\n"
                         "fcntl.lockf(f,fcntl.LOCK_EX)\n"
                         "open(sys.argv[2],'w').close()\n"
                         "while not os.path.exists(sys.argv[3]): time.sleep(0.05)\n";
    setenv("TQ_LOCK_SCRIPT", script.c_str(), 1);
    FILE* holder = popen(("/usr/bin/python3 -c \"$TQ_LOCK_SCRIPT\" '" + prefs + "' '" + ready + "' '" + release + "'").c_str(), "r");
    ASSERT_NE(holder, nullptr);
    for (int i = 0; i < 200 && !tqtest::PathExists(ready); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(tqtest::PathExists(ready)) << "python3 holds the lock";

    const size_t startsBefore = CountText(EventLogText(Settings()), "Starting Topowatcher");
    auto started = std::chrono::steady_clock::now();
    Daemon d({{"-d", "-f", conf}, log.Path()});
    // Asleep: it answers on its socket (once it has made it) and refuses to
    // wake.
    for (int i = 0; i < 1200 && !tqtest::PathExists(dir.File("ipc")); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(PythonControlClient(dir.File("ipc"), "tq-wake\0"s).Reply({}, 60000), "tq-awakened\0"s);
    // Five tries a second apart.
    const std::string refusal = "Topowatcher daemon received wake cmd, but prefs file still locked.";
    for (int i = 0; i < 1200 && log.Count(refusal) < 5; ++i) log.WaitFor("\x01never\x01", 50ms);
    EXPECT_EQ(log.Count(refusal), 5u);
    EXPECT_EQ(CountText(EventLogText(Settings()), "Starting Topowatcher"), startsBefore);

    tqtest::WriteFileBytes(release, "");
    pclose(holder);
    // The deadline is 45 s after it fell asleep, a while before this.
    ASSERT_TRUE(WaitForEventLines(Settings(), "Starting Topowatcher", startsBefore + 1, 180s)) << d.Err();
    EXPECT_GE(std::chrono::steady_clock::now() - started, 44s) << "woke before its deadline";
    EXPECT_TRUE(WaitForEventLines(Settings(), "Opening map \"", 2));
    ASSERT_EQ(kill(d.Pid(), SIGTERM), 0);
    EXPECT_EQ(d.Wait(), 0) << d.Err();
}

// ---------------------------------------------------------------------------
// The first start: a full disk, a kill, an unusable logs folder

// What a first start expands, by file name: the sample map and the
// built-in probe definitions, as shipped.
std::map<std::string, std::string> ShippedFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    if (folder == "Maps") {
        files["Sample Map"] = tqtest::ReadFileBytes(TQ_SAMPLE_MAP);
    } else {
        for (const auto& entry : fs::directory_iterator(std::string(TQ_SOURCE_DIR) + "/source/daemon/Resources/PrTy")) {
            std::string name = entry.path().filename().string();
            files[name.substr(name.find(' ') + 1)] = tqtest::ReadFileBytes(entry.path().string());
        }
    }
    return files;
}

// "" when the settings folder's `folder` is absent or holds every shipped
// file whole, else what is wrong. `mustExist`: absent is wrong too. Any
// temporary item left beside or inside is wrong.
std::string CheckExpanded(const std::string& settings, const std::string& folder, bool mustExist) {
    std::string wrong;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(settings, ec); it != fs::recursive_directory_iterator(); ++it) {
        std::string name = it->path().filename().string();
        if (name.rfind("TQtmp", 0) == 0 || (name[0] == '.' && name.find(".new") != std::string::npos))
            wrong += "left over: " + it->path().string() + "\n";
    }
    const std::string path = settings + "/" + folder;
    if (!fs::exists(path)) return mustExist ? wrong + path + " is missing\n" : wrong;
    const std::map<std::string, std::string> shipped = ShippedFiles(folder);
    for (const auto& [name, bytes] : shipped) {
        if (!fs::exists(path + "/" + name))
            wrong += "missing: " + path + "/" + name + "\n";
        else if (tqtest::ReadFileBytes(path + "/" + name) != bytes)
            wrong += "not as shipped (" + std::to_string(fs::file_size(path + "/" + name)) + " of " +
                     std::to_string(bytes.size()) + " bytes): " + path + "/" + name + "\n";
    }
    for (const auto& entry : fs::directory_iterator(path))
        if (!shipped.count(entry.path().filename().string())) wrong += "unknown: " + entry.path().string() + "\n";
    return wrong;
}

// A network and a mount namespace of this test process alone, with the
// loopback interface up: what is mounted here vanishes with the process.
bool EnterPrivateNamespaces() {
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
        ADD_FAILURE() << "unshare: " << strerror(errno);
        return false;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        ADD_FAILURE() << "private mounts: " << strerror(errno);
        return false;
    }
    return tqtest::RunOracle("ip link set lo up 2>&1") == "";
}

// The settings folder on a file system of 4 KB: room for the preferences
// file, none for a probe file or the sample map. The detached daemon
// (debug mode writes the console's log to the same full disk) expands
// nothing that is short, and says why on the system log; once the file
// system has room, the next start expands both folders and opens the map.
TEST_F(DaemonFirstStart, AFullDiskAtTheFirstStartLeavesNoShortFileAndTheNextStartExpandsAgain) {
    ASSERT_TRUE(EnterPrivateNamespaces());
    const std::string disk = dir.File("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    ASSERT_EQ(mount("tq-full", disk.c_str(), "tmpfs", 0, "size=4k,mode=0755"), 0) << strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};
    const std::string settings = disk + "/settings", pidFile = dir.File("run.pid");
    const std::string conf =
        Config("SettingsFolder " + settings + "\nControlSocket " + dir.File("ipc") + "\nPidFile " + pidFile + "\n");

    Daemon parent({{"-f", conf}, log.Path()});
    EXPECT_EQ(parent.Wait(), 0);
    std::string pidText = WaitForFile(pidFile);
    ASSERT_FALSE(pidText.empty());
    const pid_t pid = pid_t(std::stol(pidText));
    // The maps come last in a start: once their failure is told, the
    // probes' has been too.
    EXPECT_TRUE(log.WaitFor("Could not make the folder \"" + settings + "/Maps\": No space left on device"));
    EXPECT_TRUE(log.WaitFor("Could not make the folder \"" + settings + "/Probes\": No space left on device", 0ms));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(CheckExpanded(settings, "Maps", false), "");
    EXPECT_EQ(CheckExpanded(settings, "Probes", false), "");

    ASSERT_EQ(mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT, "size=2m,mode=0755"), 0) << strerror(errno);
    Daemon d({{"-d", "-f", conf}, log.Path()});
    EXPECT_TRUE(WaitForEventLines(settings, "Opening map \"Sample Map\"", 1)) << d.Err();
    ASSERT_EQ(kill(d.Pid(), SIGTERM), 0);
    EXPECT_EQ(d.Wait(), 0);
    EXPECT_EQ(CheckExpanded(settings, "Maps", true), "");
    EXPECT_EQ(CheckExpanded(settings, "Probes", true), "");
}

// The processes `pid` started, from its main thread's list.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child; in >> child;) children.push_back(child);
    return children;
}

// kill -9 during a first start, each time on a new settings folder: at
// seventeen moments spread over it (fractions of what a whole first start took
// here, so the spread follows the machine's speed; no verdict depends on
// it), and, through strace, at the daemon's first opening of the sample
// map's file, of a built-in probe file and of the preferences, whatever it
// opens them for. Each time the next start opens the sample map, and both
// expanded folders are whole.
TEST_F(DaemonFirstStart, KilledAtAnyMomentOfTheFirstStartTheNextStartOpensTheSampleMap) {
    ASSERT_TRUE(EnterOwnNamespace());
    auto configFor = [&](const std::string& settings) {
        return Config("SettingsFolder " + settings + "\nControlSocket " + dir.File("ipc") + "\n",
                      fs::path(settings).filename().string() + ".conf");
    };
    const std::string kOpening = "Opening map \"Sample Map\"";
    std::chrono::steady_clock::duration whole;
    {
        const std::string settings = dir.File("whole");
        auto start = std::chrono::steady_clock::now();
        Daemon d({{"-d", "-f", configFor(settings)}, log.Path()});
        ASSERT_TRUE(WaitForEventLines(settings, kOpening, 1, 60s)) << d.Err();
        whole = std::chrono::steady_clock::now() - start;
        kill(d.Pid(), SIGTERM);
        ASSERT_EQ(d.Wait(), 0);
    }
    constexpr int kSpread = 17;
    const std::vector<std::string> opened = {"Maps/Sample Map", "Probes/automatic", "Topowatcher Prefs"};
    for (int k = 0; k < kSpread + int(opened.size()); ++k) {
        const std::string settings = dir.File("killed" + std::to_string(k));
        const std::string conf = configFor(settings);
        if (k < kSpread) {
            SCOPED_TRACE("killed after " + std::to_string(k) + "/" + std::to_string(kSpread) + " of a first start");
            Daemon d({{"-d", "-f", conf}, log.Path()});
            std::this_thread::sleep_for(whole * k / kSpread);
            ASSERT_EQ(kill(d.Pid(), SIGKILL), 0);
            d.Wait();
        } else {
            const std::string file = settings + "/" + opened[size_t(k - kSpread)];
            SCOPED_TRACE("killed at the first opening of " + file);
            Daemon d({{"-d", "-f", conf},
                      log.Path(),
                      0,
                      0,
                      {"strace", "-qq", "-o", "/dev/null", "-P", file, "-e", "trace=open,openat,creat", "-e",
                       "inject=open,openat,creat:signal=KILL:when=1"}});
            // A start that never opens the file is killed once it has opened
            // the map (strace would leave it running when killed itself).
            // strace ends by the signal that killed the daemon.
            bool ended = false;
            for (int i = 0; i < 1200 && !ended && CountText(EventLogText(settings), kOpening) == 0; ++i) {
                d.Wait(50ms);
                ended = d.Ended();
            }
            if (!ended) {
                for (pid_t daemon : ChildrenOf(d.Pid())) kill(daemon, SIGKILL);
                d.Wait();
            }
        }
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }  // the helpers it left
        SCOPED_TRACE(settings);
        // The killed daemon may have opened the map already.
        const size_t before = CountText(EventLogText(settings), kOpening);
        Daemon d({{"-d", "-f", conf}, log.Path()});
        EXPECT_TRUE(WaitForEventLines(settings, kOpening, before + 1, 60s)) << d.Err();
        kill(d.Pid(), SIGTERM);
        EXPECT_EQ(d.Wait(), 0);
        EXPECT_EQ(CheckExpanded(settings, "Maps", true), "");
        EXPECT_EQ(CheckExpanded(settings, "Probes", true), "");
    }
}

// A logs folder the daemon cannot write ends the start, as damaged
// preferences do: status 1, the path and the reason on standard error and
// on the system log.
TEST_F(DaemonFirstStart, ALogsFolderThatTakesNoFileEndsTheStartNamingIt) {
    ASSERT_TRUE(EnterOwnNamespace());
    struct Case {
        const char* what;
        bool asNobody;
        const char* reason;
    };
    for (const Case& c : {Case{"a plain file", false, "Not a directory"},
                          Case{"a folder its user may not write", true, "Permission denied"}}) {
        SCOPED_TRACE(c.what);
        const std::string settings = dir.File(c.asNobody ? "nobody" : "plain");
        const std::string logs = settings + "/Topowatcher Logs";
        ASSERT_EQ(mkdir(settings.c_str(), 0755), 0);
        if (c.asNobody) {
            ASSERT_EQ(mkdir(logs.c_str(), 0555), 0);
            ASSERT_EQ(chown(settings.c_str(), 65534, 65534), 0);
            ASSERT_EQ(chown(logs.c_str(), 65534, 65534), 0);
        } else {
            tqtest::WriteFileBytes(logs, "");
        }
        const std::string conf = Config("SettingsFolder " + settings + "\nControlSocket " + dir.File("ipc") + "\n" +
                                            (c.asNobody ? "User nobody\n" : ""),
                                        fs::path(settings).filename().string() + ".conf");
        Daemon d({{"-d", "-f", conf}, log.Path()});
        EXPECT_EQ(d.Wait(), 1);
        const std::string refusal = "The logs folder \"" + logs + "\" cannot be used: " + c.reason;
        ExpectOnePlainLine(d.Err(), "topowatcherd: " + refusal);
        EXPECT_TRUE(log.WaitFor("Topowatcher daemon exited. " + refusal));
        EXPECT_EQ(EventLogText(settings), "");
    }
}

// ---------------------------------------------------------------------------
// What an operator sees and what a full disk does

TEST_F(DaemonLogs, WithoutASystemLogItsLinesGoToStandardErrorWhileAttached) {
    // -v starts nothing and says nothing else.
    Daemon version({{"-v", "-f", Config(OwnConfig(""))}, dir.File("no-log-here")});
    EXPECT_EQ(version.Wait(), 0);
    EXPECT_EQ(version.Err(), "1.0\n");
    // A start that ends at its configuration: the message, then the line
    // the system log would have got.
    Daemon d({{"-v", "-f", Config(OwnConfig("SettingsFolder settings\n"))}, dir.File("no-log-here")});
    EXPECT_EQ(d.Wait(), 1);
    EXPECT_EQ(d.Err(), "SettingsFolder argument must be fully qualified\n"
                       "topowatcherd: SettingsFolder \"settings\" is not an absolute path\n");
}

TEST_F(DaemonLogs, DebugModeShowsTheEventLinesAndWhereTheLogsAreAndKeepsNormalLinesInTheDebugLog) {
    ASSERT_TRUE(EnterOwnNamespace());
    Daemon d({{"-d", "-f", Config(BaseConfig())}, log.Path()});
    ASSERT_TRUE(d.ErrHas("  ****  Opening map \"Sample Map\"\n")) << d.Err();
    std::string eventLog = FindLog(Settings(), "Event Log");
    EXPECT_TRUE(d.ErrHas("TQ> Event log: " + eventLog + "; settings folder: " + Settings() + "\n", 0ms)) << d.Err();
    // The demo devices make up their networks in their first polls.
    for (int i = 0; i < 400; ++i) {
        if (tqtest::ReadFileBytes(FindLog(Settings(), "Debug")).find("MakeUpNetworkID: ") != std::string::npos) break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(kill(d.Pid(), SIGTERM), 0);
    EXPECT_EQ(d.Wait(), 0);
    // Every event line, as the Event Log has it (line feeds there too).
    std::string events = tqtest::ReadFileBytes(eventLog);
    for (size_t at = 0, end; (end = events.find('\n', at)) != std::string::npos; at = end + 1)
        EXPECT_NE(d.Err().find(events.substr(at, end + 1 - at)), std::string::npos) << events.substr(at, end - at);
    EXPECT_NE(events.find("****  Quitting Topowatcher"), std::string::npos);
    // Normal lines that read like faults stay in the Debug log; every probe
    // kind the shipped definitions name is built, the map status's too.
    std::string debugLog = tqtest::ReadFileBytes(FindLog(Settings(), "Debug"));
    // The demo devices' made-up networks come with the map's network
    // count asked for.
    for (const char* normal : {"GetNumNetworks called", "MakeUpNetworkID: "}) {
        EXPECT_NE(debugLog.find(normal), std::string::npos) << normal;
        EXPECT_EQ(d.Err().find(normal), std::string::npos) << normal;
    }
    EXPECT_EQ(debugLog.find("No allocator function for"), std::string::npos) << debugLog;
    EXPECT_EQ(CountText(d.Err(), "probe kinds not built yet"), 0u);
}

// A damaged map among the maps: the console says so in one line (the
// event line naming the file and the reason); the exception lines and the
// stack walk behind it stay in the Debug log for whoever looks into it.
TEST_F(DaemonLogs, ADamagedMapIsOneLineOnTheConsoleAndItsStackWalkStaysInTheDebugLog) {
    ASSERT_TRUE(EnterOwnNamespace());
    {
        // The first start makes the settings folder and its maps.
        Daemon first({{"-d", "-f", Config(BaseConfig())}, log.Path()});
        ASSERT_TRUE(first.ErrHas("Opening map \"Sample Map\"")) << first.Err();
        ASSERT_EQ(kill(first.Pid(), SIGTERM), 0);
        ASSERT_EQ(first.Wait(), 0);
    }
    // The sample map cut short (its reader throws) and a file that is no
    // map at all.
    const std::string sample = tqtest::ReadFileBytes(Settings() + "/Maps/Sample Map");
    ASSERT_GT(sample.size(), 200u);
    tqtest::WriteFileBytes(Settings() + "/Maps/Broken Map", sample.substr(0, sample.size() / 2));
    tqtest::WriteFileBytes(Settings() + "/Maps/Not A Map", std::string(4000, '\x5A'));
    Daemon d({{"-d", "-f", Config(BaseConfig())}, log.Path()});
    ASSERT_TRUE(d.ErrHas("Opening map \"Sample Map\"")) << d.Err();
    ASSERT_TRUE(d.ErrHas("Cannot open map \"Broken Map\": the file is damaged or cut short\n")) << d.Err();
    ASSERT_TRUE(d.ErrHas("Cannot open map \"Not A Map\": it is not a map file\n")) << d.Err();
    ASSERT_EQ(kill(d.Pid(), SIGTERM), 0);
    EXPECT_EQ(d.Wait(), 0);
    // The map that opened and failed has its event lines around the fault
    // (opening, closing) as every map; the fault itself is one line.
    EXPECT_EQ(CountText(d.Err(), "Cannot open map \"Broken Map\""), 1u) << d.Err();
    EXPECT_EQ(CountText(d.Err(), "Not A Map"), 1u) << d.Err();
    for (const char* detail : {"Stack Walk", "XPlatform_ThrowException", "XPlatform_CatchException", "\n0x0000"})
        EXPECT_EQ(d.Err().find(detail), std::string::npos) << detail << "\n" << d.Err();
    // This start's part of the Debug log.
    std::string debugLog = tqtest::ReadFileBytes(FindLog(Settings(), "Debug"));
    const size_t start = debugLog.rfind(" Starting Topowatcher Debug Log File");
    ASSERT_NE(start, std::string::npos) << debugLog;
    debugLog.erase(0, start);
    for (const char* detail : {"======= Begin Stack Walk ========\n", "XPlatform_ThrowException #"})
        EXPECT_NE(debugLog.find(detail), std::string::npos) << detail << "\n" << debugLog;
}

// The settings folder on a file system of its own, mounted in a mount
// namespace of this test process (and so of its daemons).
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& path, const char* size) : itsPath(path) {
        fs::create_directories(path);
        itsOk = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                mount("tmpfs", path.c_str(), "tmpfs", 0, (std::string("mode=0755,size=") + size).c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (itsOk) umount2(itsPath.c_str(), MNT_DETACH);
    }
    bool Ok() const { return itsOk; }
    // Writes `path` until the file system is full.
    static void Fill(const std::string& path) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }

private:
    std::string itsPath;
    bool itsOk = false;
};

// The disk is full before the daemon starts: its Debug log's first flush,
// at the end of the start, fails, and so do the logs' writes at every
// poll. It runs on, says so once in the system log, and once space
// returns writes what it kept and says that once too.
TEST_F(DaemonLogs, AFullDiskNeitherEndsNorSilencesTheDaemonAndItsLogsResumeWhenThereIsRoom) {
    ASSERT_TRUE(EnterOwnNamespace());
    SmallFileSystem disk(Settings(), "1m");
    ASSERT_TRUE(disk.Ok()) << strerror(errno);
    std::string conf = Config(BaseConfig());
    {
        // A first start makes the settings folder.
        Daemon first({{"-d", "-f", conf}, log.Path()});
        ASSERT_TRUE(first.ErrHas("Opening map \"Sample Map\"")) << first.Err();
        kill(first.Pid(), SIGTERM);
        ASSERT_EQ(first.Wait(), 0);
    }
    SmallFileSystem::Fill(Settings() + "/filler");
    Daemon d({{"-d", "-f", conf}, log.Path()});
    ASSERT_TRUE(d.ErrHas("Opening map \"Sample Map\"")) << d.Err();
    ASSERT_TRUE(log.WaitFor("Cannot write the log file " + Settings() + "/Topowatcher Logs/")) << d.Err();
    // A log poll or two later (every ten seconds), still running.
    EXPECT_FALSE(log.WaitFor("Log files can be written again.", 12s));
    EXPECT_EQ(waitpid(d.Pid(), nullptr, WNOHANG), 0) << d.Err();

    fs::remove(Settings() + "/filler");
    ASSERT_TRUE(log.WaitFor("Log files can be written again.", 90s)) << d.Err();
    kill(d.Pid(), SIGTERM);
    EXPECT_EQ(d.Wait(), 0) << d.Err();
    size_t cannot = 0, again = 0;
    for (const std::string& m : log.Messages()) {
        cannot += m.rfind("Cannot write the log file ", 0) == 0;
        again += m == "Log files can be written again.";
    }
    EXPECT_EQ(cannot, 1u);
    EXPECT_EQ(again, 1u);
    // The second run's lines from its start to its end are all there.
    std::string events = EventLogText(Settings());
    EXPECT_EQ(CountText(events, "Starting Topowatcher"), 2u) << events;
    EXPECT_EQ(CountText(events, "Opening map \"Sample Map\""), 2u) << events;
    EXPECT_EQ(CountText(events, "Quitting Topowatcher"), 2u) << events;
    EXPECT_EQ(d.Err().find("TERMINATE HANDLER"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The servers of a running daemon

// Preferences written into the settings folder before a daemon starts.
using tqtest::WritePrefs;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The telnet and remote-access servers on, at their ports, each answering
// the addresses of its rule.
void ServeTelnetTo(CTQPrefs* prefs, UInt16 port, const char* rule) {
    prefs->SetPrefBoolean(CTelnetServer::kPrefTelnetOn, TRUE);
    prefs->SetPrefShort(CTelnetServer::kPrefTelnetPort, SInt16(port));
    tqtest::StoreAccessListPref(prefs, CTelnetServer::kPrefTelnetAccessList, {{kAllow, rule}, {kDeny, "*.*.*.*"}});
}

void ServeRemoteTo(CTQPrefs* prefs, UInt16 port, const char* rule) {
    prefs->SetPrefBoolean(CTarnServer::kPrefTarnOn, TRUE);
    prefs->SetPrefShort(CTarnServer::kPrefTarnPort, SInt16(port));
    tqtest::StoreAccessListPref(prefs, CTarnServer::kPrefTarnAccessList, {{kAllow, rule}, {kDeny, "*.*.*.*"}});
}

// A peer program run to its end; its output.
std::string RunPeer(const std::vector<std::string>& argv) {
    tqtest::PeerProcess peer(argv);
    auto end = std::chrono::steady_clock::now() + 60s;
    while (peer.Running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(peer.Running()) << peer.Output();
    return peer.Output();
}

// The daemon started with -A 'ops:pw@127.0.0.5' makes ops an administrator
// reached from that address, though the stored remote-access list admits
// only 127.0.0.1 and ends by denying everyone: ops logs in over the remote
// protocol from 127.0.0.5 (the server version ends "/daemon"), over
// telnet and on the web pages of administrators. Telnet's RELOAD, in
// any case, closes and opens the maps again in the same process.
TEST_F(DaemonAdministration, TelnetReloadAndTheCommandLineAdministrator) {
    ASSERT_TRUE(EnterOwnNamespace());
    const UInt16 telnetPort = tqtest::FreeTcpPort(), tarnPort = tqtest::FreeTcpPort(), webPort = tqtest::FreeTcpPort();
    WritePrefs(Settings(), [&](CTQPrefs* prefs) {
        ServeTelnetTo(prefs, telnetPort, "127.0.0.*");
        ServeRemoteTo(prefs, tarnPort, "127.0.0.1");
        prefs->SetPrefBoolean(CWebServer::kPrefWebOn, TRUE);
        prefs->SetPrefShort(CWebServer::kPrefWebPort, SInt16(webPort));
        tqtest::StoreAccessListPref(prefs, CWebServer::kPrefWebAccessList, {{kAllow, "127.0.0.*"}, {kDeny, "*.*.*.*"}});
    });
    Daemon d({{"-d", "-f", Config(BaseConfig()), "-A", "ops:pw@127.0.0.5"}, log.Path()});
    ASSERT_TRUE(WaitForEventLines(Settings(), "Opening map \"Sample Map\"", 1)) << d.Err();

    const std::string tarn = std::string(TQ_SOURCE_DIR) + "/tests/remote/data/tarn_client.py";
    std::string out = RunPeer({"/usr/bin/python3", tarn, "--source", "127.0.0.5", std::to_string(tarnPort),
                               "login:1:ops:pw", "send:<KC_quit id='2'/>", "rest"});
    const std::string accepted = "KR id=1 response=200|";
    size_t at = out.find(accepted);
    ASSERT_NE(at, std::string::npos) << out;
    std::string version = out.substr(at + accepted.size(), out.find('\n', at) - at - accepted.size());
    EXPECT_EQ(version.substr(version.size() - 7), "/daemon") << out;
    // Another address of the loopback is still refused.
    out = RunPeer({"/usr/bin/python3", tarn, "--source", "127.0.0.6", std::to_string(tarnPort), "rest"});
    EXPECT_TRUE(Has(out, "Access not allowed for 127.0.0.6.")) << out;

    const std::string url = "http://127.0.0.1:" + std::to_string(webPort) + "/~admin/!index.html";
    auto curl = [&](const std::string& user) {
        return tqtest::OracleLine("curl -s -o /dev/null -w '%{http_code}' -u '" + user + "' '" + url + "'");
    };
    EXPECT_EQ(curl("ops:pw"), "200");
    EXPECT_EQ(curl("ops:wrong"), "401");

    const std::string telnet = std::string(TQ_SOURCE_DIR) + "/tests/telnet/data/telnet_client.py";
    // Each case of the command in a session of its own, the second once
    // the first reload is done: the maps close and open again each time.
    size_t opened = 1;
    for (const char* command : {"reload", "RELOAD"}) {
        SCOPED_TRACE(command);
        out = RunPeer({"/usr/bin/python3", telnet, std::to_string(telnetPort), "expect:Name: ", "send:ops",
                       "expect:Password: ", "send:pw", "expect:> ", std::string("send:") + command,
                       "expect:Reload requested.\\r\\n> ", "send:quit", "eof"});
        EXPECT_FALSE(Has(out, "FAILED")) << out;
        ASSERT_TRUE(WaitForEventLines(Settings(), "Opening map \"Sample Map\"", ++opened)) << EventLogText(Settings());
    }
    std::string events = EventLogText(Settings());
    EXPECT_EQ(CountText(events, "Closing map \"Sample Map\""), 2u) << events;
    EXPECT_EQ(CountText(events, "Starting Topowatcher "), 1u) << events;
    EXPECT_EQ(waitpid(d.Pid(), nullptr, WNOHANG), 0);
    ASSERT_EQ(kill(d.Pid(), SIGTERM), 0);
    EXPECT_EQ(d.Wait(), 0) << d.Err();
}

// The settings folder as scripts/run prepares it: tq_set_run_prefs writes
// the web server's port and list before the daemon's first start (so the
// daemon never makes the preferences itself), and the configuration says
// LocalAdmin. The daemon makes "Admin" an administrator without a password
// for 127.0.0.1 only: from there the guest index lists the sample map,
// the status pages open, telnet greets it and the remote log-in takes it;
// from 127.0.0.2, which the telnet and remote lists admit, none of that.
TEST_F(DaemonAdministration, LocalAdminOnAFolderPreparedByTheRunScriptIsAnAdministratorAtTheMachineOnly) {
    ASSERT_TRUE(EnterOwnNamespace());
    const UInt16 telnetPort = tqtest::FreeTcpPort(), tarnPort = tqtest::FreeTcpPort(), webPort = tqtest::FreeTcpPort();
    ASSERT_EQ(tqtest::RunProgram({TQ_SET_RUN_PREFS, Settings(), std::to_string(webPort)}), 0);
    WritePrefs(Settings(), [&](CTQPrefs* prefs) {
        ServeTelnetTo(prefs, telnetPort, "127.0.0.*");
        ServeRemoteTo(prefs, tarnPort, "127.0.0.*");
    });
    Daemon d({{"-d", "-f", Config(BaseConfig() + "LocalAdmin yes\n")}, log.Path()});
    ASSERT_TRUE(WaitForEventLines(Settings(), "Opening map \"Sample Map\"", 1)) << d.Err();
    // A second run while the daemon holds the folder: one line naming it.
    std::string again;
    EXPECT_EQ(tqtest::RunProgram({TQ_SET_RUN_PREFS, Settings(), std::to_string(webPort)}, &again), 1);
    EXPECT_EQ(again, "topowatcherd (pid " + std::to_string(d.Pid()) + ") already runs on the settings folder " +
                         Settings() + "; stop it first.\n");

    const std::string web = "http://127.0.0.1:" + std::to_string(webPort);
    std::string index = RunPeer({"curl", "-s", "--max-time", "20", web + "/~guest/!index.html"});
    EXPECT_TRUE(Has(index, "<A HREF=\"/Sample%20Map/document/_/!index.html\">Sample Map</A>")) << index;
    for (const char* page : {"/Sample%20Map/document/_/!index.html", "/~admin/!index.html"})
        EXPECT_EQ(tqtest::OracleLine("curl -s -o /dev/null -w '%{http_code}' '" + web + page + "'"), "200") << page;

    const std::string telnet = std::string(TQ_SOURCE_DIR) + "/tests/telnet/data/telnet_client.py";
    std::string out = RunPeer({"/usr/bin/python3", telnet, std::to_string(telnetPort), "expect:Welcome", "expect:> ",
                               "send:quit", "eof"});
    EXPECT_FALSE(Has(out, "FAILED")) << out;
    out = RunPeer({"/usr/bin/python3", telnet, "--bind", "127.0.0.2", std::to_string(telnetPort), "expect:Name: "});
    EXPECT_FALSE(Has(out, "FAILED")) << out;

    const std::string tarn = std::string(TQ_SOURCE_DIR) + "/tests/remote/data/tarn_client.py";
    out = RunPeer({"/usr/bin/python3", tarn, std::to_string(tarnPort), "send:<KC_login id='1' user=''/>", "recv:1",
                   "send:<KC_quit/>", "rest"});
    EXPECT_TRUE(Has(out, "KR id=1 response=201|Admin\n")) << out;
    out = RunPeer({"/usr/bin/python3", tarn, "--source", "127.0.0.2", std::to_string(tarnPort), "login:2:Admin:",
                   "send:<KC_quit/>", "rest"});
    EXPECT_TRUE(Has(out, "KR id=2 response=305|Invalid Password.\n")) << out;
    ASSERT_EQ(kill(d.Pid(), SIGTERM), 0);
    EXPECT_EQ(d.Wait(), 0) << d.Err();
}

// The web server on, at the port, answering 127.0.0.1 only.
void ServeWebTo127001(CTQPrefs* prefs, UInt16 port) {
    prefs->SetPrefBoolean(CWebServer::kPrefWebOn, TRUE);
    prefs->SetPrefShort(CWebServer::kPrefWebPort, SInt16(port));
    tqtest::StoreAccessListPref(prefs, CWebServer::kPrefWebAccessList, {{kAllow, "127.0.0.1"}, {kDeny, "*.*.*.*"}});
}

// A busy turn on the console: five clients whose requests wait in the web
// port's queue while the daemon is stopped are all answered in its next
// turn, and their five "http" lines reach standard error in one write,
// before the daemon waits again (no line waits for a later turn).
TEST_F(DaemonLogs, TheEventLinesOfOneTurnReachTheConsoleInOneWrite) {
    ASSERT_TRUE(EnterOwnNamespace());
    const UInt16 webPort = tqtest::FreeTcpPort();
    WritePrefs(Settings(), [&](CTQPrefs* prefs) { ServeWebTo127001(prefs, webPort); });
    Daemon::Options options{{"-d", "-f", Config(BaseConfig())}, log.Path()};
    options.errRecords = true;
    Daemon d(options);
    ASSERT_TRUE(d.ErrHas("  ****  Opening map \"Sample Map\"\n")) << d.Err();
    ASSERT_TRUE(d.ErrHas("Starting web server on port " + std::to_string(webPort))) << d.Err();

    ASSERT_EQ(kill(d.Pid(), SIGSTOP), 0);
    std::vector<int> clients;
    for (int i = 0; i < 5; ++i) {
        int fd = tqtest::ConnectLoopbackTcp(webPort);
        ASSERT_GE(fd, 0);
        clients.push_back(fd);
        const std::string request = "GET /~guest/turn" + std::to_string(i) + ".html HTTP/1.0\r\n\r\n";
        ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    }
    ASSERT_EQ(kill(d.Pid(), SIGCONT), 0);
    for (int fd : clients) {
        std::string reply;
        char buffer[4096];
        struct pollfd p = {fd, POLLIN, 0};
        for (ssize_t n = 1; n > 0 && poll(&p, 1, 20000) == 1;) {
            n = recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) reply.append(buffer, size_t(n));
        }
        close(fd);
        EXPECT_EQ(reply.rfind("HTTP/1.1 ", 0), 0u) << reply;
    }
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(d.ErrHas("GET /~guest/turn" + std::to_string(i) + ".html\n")) << d.Err();
    std::vector<size_t> writes;
    std::string shown;
    for (size_t r = 0; r < d.ErrRecords().size(); ++r) {
        if (d.ErrRecords()[r].find("GET /~guest/turn") == std::string::npos) continue;
        writes.push_back(r);
        shown += "[" + d.ErrRecords()[r] + "]\n";
    }
    ASSERT_EQ(writes.size(), 1u) << shown;
    EXPECT_EQ(CountText(d.ErrRecords()[writes[0]], "GET /~guest/turn"), 5u) << d.ErrRecords()[writes[0]];
    ASSERT_EQ(kill(d.Pid(), SIGTERM), 0);
    EXPECT_EQ(d.Wait(), 0) << d.Err();
}

// The first steps of the README, on a settings folder prepared as
// scripts/run prepares it (tq_set_run_prefs with its three ports, then
// LocalAdmin): the start line names the servers and the log-in, telnet
// greets "Admin" from 127.0.0.1 without asking, and tools/add_device.py,
// printing what each reply means, adds a ping device at 127.0.1.9 that
// goes DOWN while the kernel ignores echo requests and UP when it answers
// again, as the event log says.
TEST_F(DaemonAdministration, TheRunScriptsServersLetTheLocalAdministratorInAndTheToolAddsADevice) {
    ASSERT_TRUE(EnterOwnNamespace());
    ASSERT_EQ(ns->Run({"sysctl", "-qw", "net.ipv4.icmp_echo_ignore_all=1"}), 0);
    ASSERT_EQ(tqtest::RunProgram({TQ_SET_RUN_PREFS, Settings(), "8480", "8481", "8423"}), 0);
    Daemon d({{"-d", "-f", Config(BaseConfig() + "PrivilegedSocketTool " TQ_HELPER_PROGRAM "\nLocalAdmin yes\n")},
              log.Path()});
    ASSERT_TRUE(d.ErrHas("  ****  Opening map \"Sample Map\"\n")) << d.Err();
    EXPECT_TRUE(d.ErrHas("; settings folder: " + Settings() +
                         "; web: http://127.0.0.1:8480/; remote access: port 8481; telnet: port 8423; log in as "
                         "\"Admin\" without a password from 127.0.0.1\n"))
        << d.Err();

    const std::string telnet = std::string(TQ_SOURCE_DIR) + "/tests/telnet/data/telnet_client.py";
    std::string out = RunPeer({"/usr/bin/python3", telnet, "8423", "expect:Welcome", "expect:> ", "send:quit", "eof"});
    EXPECT_FALSE(Has(out, "FAILED")) << out;

    // The tool says what each reply means, a line a step, in order; a
    // refusal is the server's words and status 1.
    const std::string tool = std::string(TQ_SOURCE_DIR) + "/tools/add_device.py";
    EXPECT_EQ(tqtest::RunProgram({"/usr/bin/python3", tool, "127.0.1.9", "Test Host"}, &out), 0) << out;
    size_t at = 0;
    for (const char* line : {"log-in: 201 done, as Admin\n", "open map: 200 done, \"Sample Map\" of ",
                             "edit lock: 200 done\n", "KU_addvertex: the map shows the new device (v",
                             "save map: 200 done\n"}) {
        at = out.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " in order in:\n" << out;
    }
    std::string refused;
    EXPECT_EQ(tqtest::RunProgram({"/usr/bin/python3", tool, "--map", "No Such Map", "127.0.1.10"}, &refused), 1)
        << refused;
    EXPECT_TRUE(Has(refused, "open map: 404 not found: Map 'No Such Map' not found.\n")) << refused;
    EXPECT_TRUE(WaitForEventLines(Settings(), "DOWN  Test Host::", 1, 90s)) << EventLogText(Settings());
    ASSERT_EQ(ns->Run({"sysctl", "-qw", "net.ipv4.icmp_echo_ignore_all=0"}), 0);
    EXPECT_TRUE(WaitForEventLines(Settings(), "UP    Test Host::", 1, 60s)) << EventLogText(Settings());
    ASSERT_EQ(kill(d.Pid(), SIGTERM), 0);
    EXPECT_EQ(d.Wait(), 0) << d.Err();
}

// A new user's first look at the sample map in a browser: headless
// Chromium with a new, empty profile has no cookie of the pages yet and
// names no PNG type, so the page asks for "*map.jpeg"; the daemon answers
// it with the map's picture, which the browser shows with the pixels of
// the PNG form (a few demo devices may change colour in between).
TEST_F(DaemonSampleMap, AFreshBrowsersFirstVisitShowsTheMapsPicture) {
    TQ_REQUIRE_TOOL("chromium");
    TQ_REQUIRE_TOOL("chromedriver");
    if (tqtest::RunProgram({"/usr/bin/python3", "-c", "import selenium"}) != 0) {
        if (tqtest::UnderCI()) FAIL() << "python3-selenium is not installed";
        GTEST_SKIP() << "python3-selenium is not installed";
    }
    ASSERT_TRUE(EnterOwnNamespace());
    const UInt16 webPort = tqtest::FreeTcpPort();
    WritePrefs(Settings(), [&](CTQPrefs* prefs) { ServeWebTo127001(prefs, webPort); });
    Daemon d({{"-d", "-f", Config(BaseConfig()), "-A", "ops:pw@127.0.0.1"}, log.Path()});
    ASSERT_TRUE(WaitForEventLines(Settings(), "Opening map \"Sample Map\"", 1)) << d.Err();

    std::string out = tqtest::RunOracle("/usr/bin/python3 '" TQ_SOURCE_DIR "/tests/daemon/data/map_first_visit.py' " +
                                        std::to_string(webPort) + " '" + dir.File("chromium-profile") +
                                        "' ops pw '/Sample%20Map/document/_/map.html' 2>&1");
    auto seen = [&out](const std::string& name) {
        for (const std::string& line : tqtest::SplitLines(out))
            if (line.rfind(name + "|", 0) == 0) return line.substr(name.size() + 1);
        return std::string();
    };
    ASSERT_EQ(seen("done"), "true") << out;
    const std::string image = seen("image");
    EXPECT_EQ(image.rfind("[\"*map.jpeg\", ", 0), 0u) << out;
    EXPECT_EQ(image.find(", 0"), std::string::npos) << "no picture shown: " << out;
    // ["ok", mean difference per channel, colours of the PNG]
    const std::string compared = seen("compared");
    ASSERT_EQ(compared.rfind("[\"ok\", ", 0), 0u) << out;
    const double mean = std::stod(compared.substr(7));
    const int colours = std::stoi(compared.substr(compared.rfind(' ') + 1));
    EXPECT_LT(mean, 4.0) << out;
    EXPECT_GE(colours, 3) << out;
    ASSERT_EQ(kill(d.Pid(), SIGTERM), 0);
    EXPECT_EQ(d.Wait(), 0) << d.Err();
}

// A copy of the sample map with a chart of Demo Device 1's round-trip time
// and two hours of history in the chart's file, run by the daemon on the
// loopback: the chart records from the map's opening (a break, then the
// device's value) before anyone asks for its picture. curl
// fetches the picture; Pillow reads the curve back against the chart
// file's points within one scale step, finds the break and the daemon's
// points from before the request; pngcheck reads it. The JPEG form is not
// available, and a width of 100000 is held to 4096.
TEST_F(DaemonSampleMap, ASampleMapChartRecordsFromTheStartAndIsServedAsAPicture) {
    ASSERT_TRUE(EnterOwnNamespace());
    const UInt16 webPort = tqtest::FreeTcpPort();
    WritePrefs(Settings(), [&](CTQPrefs* prefs) {
        ServeWebTo127001(prefs, webPort);
    });
    const std::string data = std::string(TQ_SOURCE_DIR) + "/tests/daemon/data/";
    const std::string chartFile = tqtest::OracleLine("/usr/bin/python3 '" + data + "chart_map.py' '" + TQ_SAMPLE_MAP +
                                                     "' '" + Settings() + "' " + std::to_string(time(nullptr)));
    ASSERT_FALSE(tqtest::ReadFileBytes(chartFile).empty()) << chartFile;

    Daemon d({{"-d", "-f", Config(BaseConfig()), "-A", "ops:pw@127.0.0.1"}, log.Path()});
    ASSERT_TRUE(WaitForEventLines(Settings(), "Opening map \"Sample Map\"", 1)) << d.Err();

    const std::string url = "http://127.0.0.1:" + std::to_string(webPort) + "/Sample%20Map/chart/Demo%20RTT/";
    auto curl = [&](const std::string& method, const std::string& out) {
        return tqtest::OracleLine("curl -s -g -u ops:pw -o '" + out + "' -w '%{http_code} %{content_type}' '" + url +
                                  method + "'");
    };
    // The web server answers between the loop's turns: a chart it serves
    // belongs to a map whose open has ended, and the chart took its first
    // point as it was made. The request's end time is then at least that
    // point's second.
    std::string first;
    for (int i = 0; i < 600 && first.rfind("200 ", 0) != 0; ++i) {
        first = curl("*chart.png", dir.File("first.png"));
        if (first.rfind("200 ", 0) != 0) std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(first, "200 image/x-png");
    const time_t opened = time(nullptr);
    while (time(nullptr) <= opened) std::this_thread::sleep_for(20ms);
    // Points after the end time may come while the picture is made.
    const std::string end = std::to_string(time(nullptr) - 1);
    const std::string png = dir.File("chart.png");
    EXPECT_EQ(curl("*chart.png?showtitle=false&endtime=" + end, png), "200 image/x-png");
    std::string check = tqtest::RunOracle("pngcheck -v '" + png + "'");
    EXPECT_NE(check.find("No errors detected"), std::string::npos) << check;
    const std::string plain = tqtest::ReadFileBytes(png);
    tqtest::PngIndexed normal = tqtest::ReadIndexedPng(std::vector<unsigned char>(plain.begin(), plain.end()));
    ASSERT_TRUE(normal.ok) << normal.error;

    EXPECT_EQ(curl("*chart.jpeg", dir.File("chart.jpeg")), "200 image/jpeg");
    const std::string widePath = dir.File("wide.png");
    EXPECT_EQ(curl("*chart.png?width=100000", widePath), "200 image/x-png");
    const std::string wideBytes = tqtest::ReadFileBytes(widePath);
    tqtest::PngIndexed wide = tqtest::ReadIndexedPng(std::vector<unsigned char>(wideBytes.begin(), wideBytes.end()));
    ASSERT_TRUE(wide.ok) << wide.error;
    EXPECT_EQ(wide.width, 4096 + (normal.width - 580));
    EXPECT_EQ(wide.height, normal.height);

    // Closing the map writes the file out; the daemon's points up to the
    // end time were all in the chart when it was drawn.
    ASSERT_EQ(kill(d.Pid(), SIGTERM), 0);
    EXPECT_EQ(d.Wait(), 0) << d.Err();
    EXPECT_EQ(tqtest::OracleLine("/usr/bin/python3 '" + data + "chart_readback.py' '" + png + "' '" + chartFile + "' " +
                                 end + " 10 0 100 2>&1"),
              "ok");
}

// The sample map's XML over the web on the loopback: curl fetches it, with
// the XML content type; xmllint validates it against the DTD of the test
// tree; every device of the map is in it, and the statuses it gives agree
// with the colours of the map's picture fetched beside it (the image map
// places each device in the picture).
TEST_F(DaemonSampleMap, TheSampleMapsXMLIsServedAndAgreesWithItsPicture) {
    ASSERT_TRUE(EnterOwnNamespace());
    const UInt16 webPort = tqtest::FreeTcpPort();
    WritePrefs(Settings(), [&](CTQPrefs* prefs) {
        ServeWebTo127001(prefs, webPort);
        // A colour of its own for each status, so that the picture tells
        // them apart.
        const std::string colours =
            "<colortable><color name='warning' r='250' g='200' b='0'/><color name='alarm' r='250' g='120' b='0'/>"
            "<color name='down' r='230' g='0' b='0'/><color name='up' r='0' g='190' b='0'/>"
            "<color name='acknowledge' r='0' g='0' b='230'/><color name='discover' r='0' g='220' b='220'/>"
            "<color name='background' r='255' g='255' b='255'/><color name='links' r='40' g='40' b='40'/>"
            "<color name='ants' r='128' g='128' b='128'/><color name='networks' r='90' g='90' b='160'/>"
            "<color name='labels' r='0' g='0' b='0'/><color name='unknown' r='170' g='170' b='170'/></colortable>";
        Handle h = XNewHandle(colours.data(), SInt32(colours.size()));
        prefs->SetPrefHandle(CColorDefinitions::kPrefXML, h);
        XDisposeHandle(h);
    });
    Daemon d({{"-d", "-f", Config(BaseConfig()), "-A", "ops:pw@127.0.0.1"}, log.Path()});
    ASSERT_TRUE(WaitForEventLines(Settings(), "Opening map \"Sample Map\"", 1)) << d.Err();

    const std::string url = "http://127.0.0.1:" + std::to_string(webPort) + "/Sample%20Map/document/_/";
    // The image map is bare AREA lines, meant for a page template: no
    // header, which curl takes as an HTTP/0.9 reply.
    auto curl = [&](const std::string& method, const std::string& out) {
        return tqtest::OracleLine("curl -s -g --http0.9 -u ops:pw -o '" + out +
                                  "' -w '%{http_code} %{content_type}' '" + url + method + "'");
    };
    const std::string xml = dir.File("map.xml"), again = dir.File("again.xml"), png = dir.File("map.png"),
                      areas = dir.File("imagemap.html");
    auto statuses = [](const std::string& path) {
        std::string text = tqtest::ReadFileBytes(path), words;
        for (size_t at = text.find(" status='"); at != std::string::npos; at = text.find(" status='", at + 1))
            words += text.substr(at + 9, text.find('\'', at + 9) - at - 9) + " ";
        return words;
    };
    // A status that changes between the fetches asks for another round;
    // so does a map whose devices all show one status (at first they are
    // all unknown), which would check one colour only.
    auto kinds = [&](const std::string& words) {
        std::set<std::string> seen;
        for (size_t at = 0, end; (end = words.find(' ', at)) != std::string::npos; at = end + 1)
            seen.insert(words.substr(at, end - at));
        return seen.size();
    };
    std::string checked;
    for (int round = 0; round < 60; ++round) {
        ASSERT_EQ(curl("*map.xml", xml), "200 text/xml");
        ASSERT_EQ(curl("*map.png", png), "200 image/x-png");
        curl("*imagemap.html", areas);
        ASSERT_EQ(curl("*map.xml", again), "200 text/xml");
        if (statuses(xml) == statuses(again) && kinds(statuses(xml)) >= 2) {
            checked = tqtest::OracleLine("/usr/bin/python3 '" TQ_SOURCE_DIR "/tests/daemon/data/map_xml_status.py' '" +
                                         xml + "' '" + png + "' '" + areas + "'");
            break;
        }
        std::this_thread::sleep_for(1s);
    }
    EXPECT_EQ(checked.substr(0, 3), "ok ") << checked;
    EXPECT_GE(kinds(checked.substr(checked.find(' ') + 1) + " "), 2u) << checked;
    const std::string text = tqtest::ReadFileBytes(xml);
    EXPECT_EQ(text.rfind("<?xml version='1.0' encoding='iso-8859-1' ?><graph id='g", 0), 0u) << text;
    EXPECT_NE(text.find("' title=''><pollinterval seconds='30'/><colortable>"), std::string::npos) << text;
    tqtest::RunOracle("xmllint --noout --dtdvalid '" TQ_SOURCE_DIR "/tests/mapview/data/mapxml.dtd' '" + xml + "'");
    EXPECT_EQ(CountText(text, " kind='device'"), 11u) << text;
    EXPECT_NE(text.find("<color name='up' r='0' g='190' b='0'/>"), std::string::npos) << text;
    ASSERT_EQ(kill(d.Pid(), SIGTERM), 0);
    EXPECT_EQ(d.Wait(), 0) << d.Err();
}

// The sample map's picture and image map from a running daemon, fetched
// with curl on loopback: an indexed PNG that pngcheck accepts; an HTML
// reply of AREA lines ending in CR, a RECT per device and network (the
// rectangle exactly the drawn vertex, filled with its status colour from
// the shipped colours) and a POLY per link around its drawn line;
// "*MAP.PNG" answers the same picture. When a demo device goes down, its
// rectangle turns to the down colour.
TEST_F(DaemonSampleMap, TheSampleMapsPictureAndImageMapShowTheDevicesStatusColours) {
    ASSERT_TRUE(EnterOwnNamespace());
    const UInt16 webPort = tqtest::FreeTcpPort();
    WritePrefs(Settings(), [&](CTQPrefs* prefs) {
        prefs->SetPrefBoolean(CWebServer::kPrefWebOn, TRUE);
        prefs->SetPrefShort(CWebServer::kPrefWebPort, SInt16(webPort));
        tqtest::StoreAccessListPref(prefs, CWebServer::kPrefWebAccessList, {{kAllow, "127.0.0.*"}, {kDeny, "*.*.*.*"}});
    });
    // With the helper, echo requests go out and the loopback devices come
    // up: a demo device goes down only while at most two devices of its
    // map are down.
    Daemon d({{"-d", "-f", Config(BaseConfig() + "PrivilegedSocketTool " TQ_HELPER_PROGRAM "\n"), "-A", "ops:pw@127.0.0.1"},
              log.Path()});
    ASSERT_TRUE(WaitForEventLines(Settings(), "Opening map \"Sample Map\"", 1)) << d.Err();

    const std::string base = "http://127.0.0.1:" + std::to_string(webPort) + "/Sample%20Map/document/_/";
    const std::string check = std::string(TQ_SOURCE_DIR) + "/tests/daemon/data/map_picture_check.py";
    // The map colours as the daemon ships them: its factory colour record,
    // 13 big-endian RGB triples in the record's code order.
    const std::string factory = tqtest::ReadFileBytes(std::string(TQ_SOURCE_DIR) + "/source/daemon/Resources/PREF/1002");
    ASSERT_EQ(factory.size(), size_t(6 * CColorDefinitions::kStoredCount));
    std::map<SInt16, std::string> rgbOf;
    for (SInt32 i = 0; i < CColorDefinitions::kStoredCount; i++) {
        auto high = [&](int k) { return std::to_string(UInt8(factory[size_t(6 * i + 2 * k)])); };
        rgbOf[CColorDefinitions::kStoredCodes[i]] = high(0) + " " + high(1) + " " + high(2);
    }
    auto rgb = [&rgbOf](SInt16 code) { return rgbOf.at(code); };
    // url -> "r g b frame" for the RECTs; the POLY lines as printed.
    auto fetch = [&](int round, std::map<std::string, std::string>* rects, std::vector<std::string>* polys) {
        const std::string png = dir.File("map" + std::to_string(round) + ".png");
        const std::string areas = dir.File("areas" + std::to_string(round) + ".html");
        EXPECT_EQ(tqtest::OracleLine("curl -s -u ops:pw -o '" + png + "' -w '%{http_code} %{content_type}' '" + base + "*map.png'"),
                  "200 image/x-png");
        // Straight after, before a poll can change a colour.
        if (round == 0) {
            EXPECT_EQ(tqtest::OracleLine("curl -s -u ops:pw '" + base + "*MAP.PNG' | cmp - '" + png + "' && echo same"),
                      "same");
        }
        EXPECT_EQ(tqtest::OracleLine("curl -s -u ops:pw -o '" + areas + "' -w '%{http_code} %{content_type}' '" + base +
                                     "*imagemap.html'"),
                  "200 text/html");
        std::string pngcheck = tqtest::RunOracle("pngcheck -v '" + png + "'");
        EXPECT_NE(pngcheck.find("-bit palette"), std::string::npos) << pngcheck;
        EXPECT_NE(pngcheck.find("No errors detected"), std::string::npos) << pngcheck;
        std::string body = tqtest::ReadFileBytes(areas);
        EXPECT_EQ(body.find('\n'), std::string::npos);
        EXPECT_EQ(body.find("0x"), std::string::npos);
        std::istringstream out(tqtest::RunOracle("/usr/bin/python3 '" + check + "' '" + png + "' '" + areas + "'"));
        for (std::string line; std::getline(out, line);) {
            std::istringstream words(line);
            std::string kind, url, rest;
            words >> kind >> url;
            std::getline(words, rest);
            if (kind == "rect")
                (*rects)[url] = rest.substr(1);
            else
                polys->push_back(line);
        }
    };
    std::map<std::string, std::string> before, after;
    std::vector<std::string> polys;
    fetch(0, &before, &polys);
    // 11 devices and the loopback network; 5 links on the loopback.
    ASSERT_EQ(before.size(), 12u);
    ASSERT_EQ(polys.size(), 5u);
    for (const std::string& p : polys) EXPECT_EQ(p.substr(p.rfind(' ') + 1), "inside") << p;
    for (const auto& [url, look] : before) {
        EXPECT_EQ(look.substr(look.rfind(' ') + 1), "frame") << url;
        // Devices show a status colour (known up, down, unknown or
        // acknowledged); the network its own.
        const std::string colour = look.substr(0, look.rfind(' '));
        if (url.find("/network/") != std::string::npos)
            EXPECT_EQ(colour, rgb(18)) << url;
        else
            EXPECT_TRUE(colour == rgb(12) || colour == rgb(11) || colour == rgb(20) || colour == rgb(13))
                << url << " " << colour;
    }

    // The demo devices go down and up at random, once every poll (30 s).
    std::string downLine;
    auto deadline = std::chrono::steady_clock::now() + 240s;
    while (downLine.empty() && std::chrono::steady_clock::now() < deadline) {
        std::istringstream events(EventLogText(Settings()));
        for (std::string line; std::getline(events, line);)
            if (Has(line, "DOWN") && Has(line, "Demo Device")) downLine = line;
        if (downLine.empty()) std::this_thread::sleep_for(500ms);
    }
    ASSERT_FALSE(downLine.empty()) << EventLogText(Settings());
    const std::string name = downLine.substr(downLine.find("Demo Device"), 13);
    polys.clear();
    fetch(1, &after, &polys);
    // "Demo Device n" is 192.0.2.n.
    const std::string key = "/Sample%20Map/device/192.0.2." + name.substr(12) + "%3ADemo%20Probe/!device.html";
    ASSERT_EQ(after.count(key), 1u) << key;
    EXPECT_EQ(after[key], rgb(11) + " frame") << name;
    EXPECT_NE(after[key], before[key]) << name;
    ASSERT_EQ(kill(d.Pid(), SIGTERM), 0);
    EXPECT_EQ(d.Wait(), 0) << d.Err();
}

// The sample map with a stock snmpd on "Automatic Host"'s address (port
// 161 of 127.0.1.4, in the test's own namespace), answering the community
// "public" only: the automatic device is answered and becomes an SNMP
// device (the image map's link to it names its probe), and that device's
// own polls are answered: it comes up.
TEST_F(DaemonSampleMap, TheSampleMapsAutomaticHostBecomesAnSNMPDeviceThatAStockAgentAnswers) {
    TQ_REQUIRE_TOOL("snmpd");
    ASSERT_TRUE(EnterOwnNamespace());
    const UInt16 webPort = tqtest::FreeTcpPort();
    WritePrefs(Settings(), [&](CTQPrefs* prefs) { ServeWebTo127001(prefs, webPort); });
    tqtest::WriteFileBytes(dir.File("snmpd.conf"),
                           "agentAddress udp:127.0.1.4:161\nrocommunity public\nsysName automatic.test\n");
    tqtest::PeerProcess snmpd({"snmpd", "-f", "-Lo", "-C", "-c", dir.File("snmpd.conf")},
                              {.netns = ns->Name(),
                               .env = {"MIBS=", "MIBDIRS=/dev/null", "SNMP_PERSISTENT_DIR=" + dir.File("state")}});
    ASSERT_TRUE(snmpd.WaitForUdpPort(161)) << snmpd.Output();

    Daemon d({{"-d", "-f", Config(BaseConfig()), "-A", "ops:pw@127.0.0.1"}, log.Path()});
    ASSERT_TRUE(WaitForEventLines(Settings(), "Opening map \"Sample Map\"", 1)) << d.Err();
    const std::string base = "http://127.0.0.1:" + std::to_string(webPort) + "/Sample%20Map/document/_/";
    auto fetch = [&](const std::string& method) {
        const std::string out = dir.File("reply");
        tqtest::RunOracle("curl -s --http0.9 -u ops:pw -o '" + out + "' '" + base + method + "'");
        return tqtest::ReadFileBytes(out);
    };
    // The status of the vertex labelled "Automatic Host" in the map's XML.
    auto status = [](const std::string& xml) {
        size_t label = xml.find(">Automatic Host<");
        size_t vertex = label == std::string::npos ? label : xml.rfind("<vertex ", label);
        if (vertex == std::string::npos) return std::string("no vertex");
        size_t at = xml.find(" status='", vertex);
        if (at == std::string::npos || at > label) return std::string("none");
        return xml.substr(at + 9, xml.find('\'', at + 9) - at - 9);
    };
    std::string areas, xml;
    // The deadline only bounds the wait: the first request goes out as the
    // map opens, the SNMP device polls at once.
    for (auto deadline = std::chrono::steady_clock::now() + 90s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(500ms)) {
        areas = fetch("*imagemap.html");
        xml = fetch("*map.xml");
        if (Has(areas, "/device/127.0.1.4%3ASNMP/") && status(xml) != "unknown") break;
    }
    EXPECT_TRUE(Has(areas, "/device/127.0.1.4%3ASNMP/")) << areas << "\n" << snmpd.Output();
    EXPECT_EQ(status(xml), "up") << xml;
    ASSERT_EQ(kill(d.Pid(), SIGTERM), 0);
    EXPECT_EQ(d.Wait(), 0) << d.Err();
}


// ---------------------------------------------------------------------------
// Places of the servers against many addresses and many sessions

// Reads a daemon's console all along: in debug mode a daemon whose
// standard error nobody reads stops at the full pipe, and a crowd makes
// it write a line for every client it lets go.
class ConsoleReader {
public:
    explicit ConsoleReader(Daemon& d) : itsThread([this, &d] {
        while (!itsStop) d.ErrHas("\x01never\x01", 200ms);
    }) {}
    ~ConsoleReader() {
        itsStop = true;
        itsThread.join();
    }
    ConsoleReader(const ConsoleReader&) = delete;
    ConsoleReader& operator=(const ConsoleReader&) = delete;

private:
    std::atomic<bool> itsStop{false};
    std::thread itsThread;
};

class DaemonPlaces : public DaemonTest {
protected:
    static constexpr UInt16 kWebPort = 8480, kTarnPort = 8481, kTelnetPort = 8423;
    static constexpr UInt32 k127 = 0x7F000000;

    // The daemon as scripts/run starts it (its three servers and the local
    // administrator), in the test's own namespace; the remote-access and
    // telnet lists let every address of `rule` in (127.0.0.*, as a site
    // that serves a subnet would, unless given), and the web list those
    // of `webRule` when one is given.
    std::unique_ptr<Daemon> StartAsRun(const char* webRule = nullptr, const char* rule = "127.0.0.*") {
        if (!EnterOwnNamespace()) return nullptr;
        if (tqtest::RunProgram({TQ_SET_RUN_PREFS, Settings(), std::to_string(kWebPort), std::to_string(kTarnPort),
                                std::to_string(kTelnetPort)}) != 0)
            return nullptr;
        WritePrefs(Settings(), [&](CTQPrefs* prefs) {
            ServeTelnetTo(prefs, kTelnetPort, rule);
            ServeRemoteTo(prefs, kTarnPort, rule);
            if (webRule != nullptr)
                tqtest::StoreAccessListPref(prefs, CWebServer::kPrefWebAccessList,
                                            {{kAllow, webRule}, {kDeny, "*.*.*.*"}});
        });
        auto d = std::make_unique<Daemon>(Daemon::Options{
            {"-d", "-f", Config(BaseConfig() + "PrivilegedSocketTool " TQ_HELPER_PROGRAM "\nLocalAdmin yes\n")},
            log.Path()});
        if (!d->ErrHas("  ****  Opening map \"Sample Map\"\n")) return nullptr;
        return d;
    }
    static std::string Tarn() { return std::string(TQ_SOURCE_DIR) + "/tests/remote/data/tarn_client.py"; }
    static std::string Telnet() { return std::string(TQ_SOURCE_DIR) + "/tests/telnet/data/telnet_client.py"; }
    // The local administrator's remote log-in from 127.0.0.1 (by address,
    // without a password): its reply, or what came instead.
    static std::string AdminLogIn() {
        return RunPeer({"/usr/bin/python3", Tarn(), std::to_string(kTarnPort), "send:<KC_login id='1' user=''/>",
                        "recv:1", "send:<KC_quit/>", "rest"});
    }
    // A user with a password and no guest addresses, added by the local
    // administrator over the settings editor; its id.
    static std::string AddUser(const std::string& name, const std::string& password) {
        std::string out = RunPeer({"/usr/bin/python3", Tarn(), std::to_string(kTarnPort),
                                   "send:<KC_login id='1' user=''/>", "recv:1",
                                   "send:<KC_openserversettings id='2'/>", "recv:1",
                                   "send:<KC_setproperty id='3' name='usersgroups'><usersgroups><user name='" + name +
                                       "' password='" + password + "' guest=''/></usersgroups></KC_setproperty>",
                                   "recv:1", "send:<KC_quit/>", "rest"});
        const std::string added = "KR id=3 response=200|";
        size_t at = out.find(added);
        EXPECT_NE(at, std::string::npos) << out;
        if (at == std::string::npos) return "";
        return out.substr(at + added.size(), out.find(',', at) - at - added.size());
    }
    // Adds the user to a built-in group, beside its members, as the local
    // administrator does over the settings editor; whether it went in.
    static bool AddToGroup(const std::string& user, const std::string& group) {
        const std::string port = std::to_string(kTarnPort), login = "send:<KC_login id='1' user=''/>";
        std::string out = RunPeer({"/usr/bin/python3", Tarn(), port, login, "recv:1",
                                   "send:<KC_openserversettings id='2'/>", "recv:1",
                                   "send:<KC_getproperty id='3' name='usersgroups'/>", "recv:1", "send:<KC_quit/>",
                                   "rest"});
        std::smatch m;
        // The client shows the group as "[group id=ID name=NAME|MEMBERS]",
        // a line break in the members as "\n".
        if (!std::regex_search(out, m, std::regex("\\[group id=([a-z0-9]+) name=" + group + "\\|([^\\]]*)\\]"))) {
            ADD_FAILURE() << out;
            return false;
        }
        const std::string members = std::regex_replace(m[2].str(), std::regex("\\\\n"), "\n");
        out = RunPeer({"/usr/bin/python3", Tarn(), port, login, "recv:1", "send:<KC_openserversettings id='2'/>",
                       "recv:1",
                       "send:<KC_setproperty id='3' name='usersgroups'><usersgroups><group id='" + m[1].str() +
                           "' name='" + group + "'>" + members + user + "\n</group></usersgroups></KC_setproperty>",
                       "recv:1", "send:<KC_quit/>", "rest"});
        EXPECT_TRUE(Has(out, "KR id=3 response=200|")) << out;
        return Has(out, "KR id=3 response=200|");
    }
    // guess_crowd.py against the web server, guessing the password of
    // `user` ("reader" unless given) from addresses `stride` apart, and
    // logging in rightly with `own` between the guesses when given; its
    // report.
    static std::vector<std::string> Guesser(const std::string& path, const std::string& first, int count,
                                            int concurrency, int seconds, const std::string& user = "reader",
                                            int stride = 1, const std::string& own = "") {
        std::vector<std::string> argv = {"/usr/bin/python3",
                                         std::string(TQ_SOURCE_DIR) + "/tests/daemon/data/guess_crowd.py",
                                         std::to_string(kWebPort), path, user, first, std::to_string(count),
                                         std::to_string(concurrency), "3", std::to_string(seconds),
                                         std::to_string(stride)};
        if (!own.empty()) argv.push_back(own);
        return argv;
    }
    // A count the report gives after `label`.
    static size_t Answered(const std::string& report, const std::string& label = " answered ") {
        size_t at = report.find(label);
        return at == std::string::npos ? 0 : size_t(std::stoul(report.substr(at + label.size())));
    }
    // The local administrator's telnet log-in from 127.0.0.1 (by address):
    // whether it reached the prompt.
    static bool AdminTelnet() {
        std::string out = RunPeer({"/usr/bin/python3", Telnet(), std::to_string(kTelnetPort), "expect:Welcome",
                                   "expect:> ", "send:quit", "eof"});
        return !Has(out, "FAILED");
    }
    // One silent connection from each of `count` addresses from `first`
    // on, to each port.
    static std::vector<tqtest::ClientCrowd::Group> Addresses(const std::vector<UInt16>& ports, UInt32 first,
                                                              UInt32 count) {
        std::vector<tqtest::ClientCrowd::Group> groups;
        for (UInt16 port : ports)
            for (UInt32 n = 0; n < count; n++) groups.push_back({first + n, port, 1});
        return groups;
    }
    static std::vector<tqtest::ClientCrowd::Group> TenAddresses(UInt16 port, int each) {
        std::vector<tqtest::ClientCrowd::Group> groups;
        for (UInt32 n = 2; n <= 11; n++) groups.push_back({k127 + n, port, each});
        return groups;
    }
    void Stop(Daemon& d) {
        ASSERT_EQ(kill(d.Pid(), SIGTERM), 0);
        EXPECT_EQ(d.Wait(), 0) << d.Err();
    }
    static std::string WebURL(const std::string& path = "/~guest/!index.html") {
        return "http://127.0.0.1:" + std::to_string(kWebPort) + path;
    }
    // A wrong password from the next address of `source` (its last byte
    // counted on from there) is held: not answered within 2 s, the answer
    // waiting for a budget. Asked again until it is, for at most a minute.
    static bool AGuessIsHeld(const std::string& source) {
        const size_t dot = source.rfind('.');
        const std::string net = source.substr(0, dot + 1);
        int host = std::stoi(source.substr(dot + 1));
        for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end; host++)
            if (tqtest::OracleLine("curl -s -o /dev/null -w '%{http_code}' --max-time 2 --interface " + net +
                                   std::to_string(host % 250 + 1) + " -u canary:wrong '" + WebURL() +
                                   "' || true") == "000")
                return true;
        return false;
    }
    // The seconds guess_crowd.py says it ran, rounded up.
    static int RanSeconds(const std::string& report) {
        const size_t at = report.rfind("ran ");
        EXPECT_NE(at, std::string::npos) << report;
        return at == std::string::npos ? 0 : int(std::stod(report.substr(at + 4))) + 1;
    }
    // A first-time user's log-in on each server, from `source`: whether
    // it was served. On telnet, `typing` seconds pass before the name is
    // sent, as a person types it.
    static bool WebLogIn(const std::string& source) {
        return tqtest::OracleLine("curl -s -o /dev/null -w '%{http_code}' --max-time 20 --interface " + source +
                                  " -u ops:opw '" + WebURL() + "' || true") == "200";
    }
    static bool RemoteLogIn(const std::string& source) {
        return Has(RunPeer({"/usr/bin/python3", Tarn(), "--source", source, std::to_string(kTarnPort),
                            "login:1:ops:opw", "send:<KC_quit/>", "rest"}),
                   "KR id=1 response=200|");
    }
    static bool TelnetLogIn(const std::string& source, double typing = 0) {
        std::vector<std::string> argv = {"/usr/bin/python3", Telnet(), "--bind", source,
                                         std::to_string(kTelnetPort), "expect:Name: "};
        if (typing > 0) argv.push_back("pause:" + std::to_string(typing));
        for (const char* step : {"send:ops", "expect:Password: ", "send:opw", "expect:> ", "send:quit", "eof"})
            argv.push_back(step);
        return !Has(RunPeer(argv), "FAILED");
    }
    // The user "ops", a member of "Administrators" with the password
    // "opw", who never logged in.
    static bool AddOps() { return !AddUser("ops", "opw").empty() && AddToGroup("ops", "Administrators"); }

    // Of twenty first-time log-ins on each server, 18 at least were served.
    static void ExpectServedOfTwenty(int web, int remote, int telnet) {
        RecordProperty("web", web);
        RecordProperty("remote", remote);
        RecordProperty("telnet", telnet);
        EXPECT_GE(web, 18);
        EXPECT_GE(remote, 18);
        EXPECT_GE(telnet, 18);
    }
    // Twenty first-time log-ins of "ops" on each server, the three servers
    // side by side, each from a new address of 127.9/16, while `attack`
    // goes on: one counts when it is served within 5 s while the attack
    // still goes on, the 5 s beyond what a page that needs no log-in took
    // just before (on a busy machine every answer takes longer; the
    // attack's turns are many seconds). At least 18 of 20 on each, the
    // attack going on all along; then the attack is stopped: its report.
    std::string ExpectFirstTimeUsersServed(tqtest::PeerProcess& attack) {
        std::atomic<bool> attacking{true};
        std::atomic<int> finished{0};
        auto served = [&](int net, const std::function<bool(const std::string&)>& logIn) {
            int n = 0;
            for (int i = 1; i <= 20; ++i) {
                const auto before = std::chrono::steady_clock::now();
                tqtest::OracleLine("curl -s -o /dev/null --max-time 20 '" + WebURL() + "' || true");
                const auto start = std::chrono::steady_clock::now();
                const bool in = logIn("127.9." + std::to_string(net) + "." + std::to_string(i));
                if (in && std::chrono::steady_clock::now() - start < 5s + (start - before) && attacking) n++;
            }
            finished++;
            return n;
        };
        std::atomic<int> web{0}, remote{0}, telnet{0};
        std::vector<std::thread> users;
        users.emplace_back([&] { web = served(0, WebLogIn); });
        users.emplace_back([&] { remote = served(1, RemoteLogIn); });
        users.emplace_back([&] { telnet = served(2, [](const std::string& source) { return TelnetLogIn(source); }); });
        // The deadline only bounds the wait: each log-in gives up after 20 s.
        for (auto end = std::chrono::steady_clock::now() + 20 * 25s;
             finished < 3 && std::chrono::steady_clock::now() < end;) {
            attacking = attacking && attack.Running();
            std::this_thread::sleep_for(50ms);
        }
        for (auto& user : users) user.join();
        ExpectServedOfTwenty(web, remote, telnet);
        EXPECT_TRUE(attacking);
        attack.Stop();
        const std::string report = attack.Output();
        RecordProperty("attackers answered", int(Answered(report)));
        return report;
    }
    // The daemon as scripts/run starts it, every list widened to 127.*.*.*
    // and "ops" added; `attack` (guess_crowd.py) goes on from before
    // `begun` holds until the first-time users are done
    // (ExpectFirstTimeUsersServed): its report.
    std::string FirstTimeUsersBeside(const std::vector<std::string>& attack, const std::function<bool()>& begun) {
        std::unique_ptr<Daemon> d = StartAsRun("127.*.*.*", "127.*.*.*");
        EXPECT_TRUE(d) << (d ? d->Err() : "");
        if (!d) return "";
        auto console = std::make_unique<ConsoleReader>(*d);
        EXPECT_TRUE(AddOps());
        tqtest::PeerProcess guesser(attack);
        const bool ready = begun() && guesser.Running();
        EXPECT_TRUE(ready) << guesser.Output();
        const std::string report = ready ? ExpectFirstTimeUsersServed(guesser) : "";
        console.reset();
        Stop(*d);
        return report;
    }
};

// Ten addresses, each asking for more than its share of the web server's
// places (32 of 256) and of the remote server's places for clients not
// logged in (4 of 32), every connection opened again as the server closes
// it: an eleventh address is served every time, on both servers. Eight
// such addresses used to fill every place.
TEST_F(DaemonPlaces, TenAddressesHoldingTheWebAndRemoteServersLeaveAnEleventhServedEveryTime) {
    std::unique_ptr<Daemon> d = StartAsRun();
    ASSERT_TRUE(d) << (d ? d->Err() : "");
    auto console = std::make_unique<ConsoleReader>(*d);
    std::vector<tqtest::ClientCrowd::Group> groups = TenAddresses(kWebPort, 40), tarn = TenAddresses(kTarnPort, 6);
    groups.insert(groups.end(), tarn.begin(), tarn.end());
    tqtest::ClientCrowd crowd(groups);
    // Both servers turn the crowd's surplus away: their places are taken.
    for (UInt16 port : {kWebPort, kTarnPort})
        ASSERT_TRUE(crowd.WaitFor(port, [](const tqtest::ClientCrowd::Seen& s) { return s.closedUnheard >= 20; }))
            << port << ": " << crowd.SeenAt(port).opened << " opened";

    const std::string index = "http://127.0.0.1:" + std::to_string(kWebPort) + "/~guest/!index.html";
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tqtest::OracleLine("curl -s -o /dev/null -w '%{http_code}' --max-time 20 '" + index + "'"), "200");
        std::string out = AdminLogIn();
        EXPECT_TRUE(Has(out, "KR id=1 response=201|Admin\n")) << out;
    }
    // The crowd was held off all along, not let go.
    EXPECT_GT(crowd.SeenAt(kWebPort).closedUnheard, 20u);
    EXPECT_GT(crowd.SeenAt(kTarnPort).closedUnheard, 20u);
    console.reset();
    Stop(*d);
}

// Ten silent telnet connections from one address, opened again as the
// server closes them, used to take all ten places of the telnet limit:
// now the address holds four places of those not logged in, each for
// 10 s, and the administrator logs in again and again meanwhile.
TEST_F(DaemonPlaces, TenSilentTelnetConnectionsLeaveAnotherUserAbleToLogIn) {
    std::unique_ptr<Daemon> d = StartAsRun();
    ASSERT_TRUE(d) << (d ? d->Err() : "");
    auto console = std::make_unique<ConsoleReader>(*d);
    tqtest::ClientCrowd crowd({{k127 + 2, kTelnetPort, 10}});
    ASSERT_TRUE(crowd.WaitFor(kTelnetPort, [](const tqtest::ClientCrowd::Seen& s) {
        return s.opened >= 10 && CountText(s.received, "Name: ") >= 4;
    }));
    // Until the silent ones have been let go after their 10 s (at most a
    // minute), and five times at least.
    auto expired = [&] { return CountText(crowd.SeenAt(kTelnetPort).received, "\r\nLog-in time expired.\r\n"); };
    auto end = std::chrono::steady_clock::now() + 60s;
    for (int i = 0; i < 5 || (expired() < 4 && std::chrono::steady_clock::now() < end); ++i) {
        SCOPED_TRACE(i);
        std::string out = RunPeer({"/usr/bin/python3", Telnet(), std::to_string(kTelnetPort), "expect:Welcome",
                                   "expect:> ", "send:quit", "eof"});
        EXPECT_FALSE(Has(out, "FAILED")) << out;
        std::this_thread::sleep_for(500ms);
    }
    // The silent ones were let go after their 10 s, and the rest of the
    // crowd turned away as it came.
    tqtest::ClientCrowd::Seen seen = crowd.SeenAt(kTelnetPort);
    EXPECT_GE(CountText(seen.received, "\r\nLog-in time expired.\r\n"), 4u) << seen.received;
    EXPECT_GT(seen.closedUnheard, 0u);
    console.reset();
    Stop(*d);
}

// Forty addresses of one /24 (127.0.1.1 to 127.0.1.40), a silent
// connection each, opened again as the servers close them, used to take
// all 32 places of remote access's and telnet's clients not logged in:
// another client was served 3 of 20 times on remote access, 2 of 20 on
// telnet. Now their network holds half the places at most, and the
// administrator from 127.0.0.1 logs in on both.
TEST_F(DaemonPlaces, FortySilentAddressesOfOneNetworkLeaveAnotherNetworkServedOnRemoteAccessAndTelnet) {
    std::unique_ptr<Daemon> d = StartAsRun(nullptr, "127.*.*.*");
    ASSERT_TRUE(d) << (d ? d->Err() : "");
    auto console = std::make_unique<ConsoleReader>(*d);
    tqtest::ClientCrowd crowd(Addresses({kTarnPort, kTelnetPort}, k127 + 0x101, 40));
    // Every address has connected, and the servers have sent forty away.
    for (UInt16 port : {kTarnPort, kTelnetPort})
        ASSERT_TRUE(crowd.WaitFor(port, [](const tqtest::ClientCrowd::Seen& s) { return s.opened >= 80; }))
            << port << ": " << crowd.SeenAt(port).opened << " opened";
    int remote = 0, telnet = 0;
    for (int i = 0; i < 20; ++i) {
        remote += Has(AdminLogIn(), "KR id=1 response=201|Admin\n") ? 1 : 0;
        telnet += AdminTelnet() ? 1 : 0;
    }
    EXPECT_GE(remote, 16);
    EXPECT_GE(telnet, 16);
    // The crowd was held off all along, not let go.
    EXPECT_GT(crowd.SeenAt(kTarnPort).closedUnheard, 40u);
    EXPECT_GT(crowd.SeenAt(kTelnetPort).closedUnheard, 40u);
    console.reset();
    Stop(*d);
}

// Three hundred addresses of 150 networks (127.1.0.1 and .2 to 127.1.149.1
// and .2), a silent connection each, opened again as the server closes
// them, used to take all 256 of the web server's places: another client
// was served 1 of 20 times. Now the strangers leave the kept places free,
// the last quarter only goes to networks that hold none, and a client of
// another network finding them full takes the place of a silent client of
// a network that holds two.
TEST_F(DaemonPlaces, ThreeHundredSilentAddressesLeaveTheWebServingAnotherNetwork) {
    std::unique_ptr<Daemon> d = StartAsRun("127.*.*.*");
    ASSERT_TRUE(d) << (d ? d->Err() : "");
    auto console = std::make_unique<ConsoleReader>(*d);
    std::vector<tqtest::ClientCrowd::Group> groups;
    for (UInt32 network = 0; network < 150; network++)
        for (UInt32 host = 1; host <= 2; host++) groups.push_back({k127 + 0x10000 + (network << 8) + host, kWebPort, 1});
    tqtest::ClientCrowd crowd(groups);
    ASSERT_TRUE(crowd.WaitFor(kWebPort, [](const tqtest::ClientCrowd::Seen& s) { return s.opened >= 400; }))
        << crowd.SeenAt(kWebPort).opened << " opened";
    const std::string index = "http://127.0.0.1:" + std::to_string(kWebPort) + "/~guest/!index.html";
    int served = 0;
    // A client turned away is a code of 000, not the test's failure.
    for (int i = 0; i < 20; ++i)
        served += tqtest::OracleLine("curl -s -o /dev/null -w '%{http_code}' --max-time 20 '" + index + "' || true") ==
                  "200";
    EXPECT_GE(served, 16);
    EXPECT_GT(crowd.SeenAt(kWebPort).closedUnheard, 100u);
    console.reset();
    Stop(*d);
    const std::string events = EventLogText(Settings());
    // How many were let go in the line's minute depends on how the crowd
    // and the clients met.
    const std::string line = "The web server on port " + std::to_string(kWebPort) + " let ";
    const size_t at = events.find(line);
    ASSERT_NE(at, std::string::npos) << events;
    const size_t count = at + line.size();
    EXPECT_GT(events.find_first_not_of("0123456789", count), count) << events;
    EXPECT_EQ(events.find(" silent client(s) go to make room for others", at),
              events.find_first_not_of("0123456789", count))
        << events;
}

// A read-only user (read access to the sample map, given by the local
// administrator over the settings editor) opens ten sessions from six
// addresses, 127.0.0.1 among them: half the places are his at most, and
// the administrator logs in from 127.0.0.1. Ten such sessions used to keep
// every administrator out.
TEST_F(DaemonPlaces, TenSessionsOfOneReadOnlyUserLeaveTheAdministratorAbleToLogIn) {
    std::unique_ptr<Daemon> d = StartAsRun();
    ASSERT_TRUE(d) << (d ? d->Err() : "");
    auto console = std::make_unique<ConsoleReader>(*d);
    const std::string port = std::to_string(kTarnPort);
    const std::string admin = "send:<KC_login id='1' user=''/>", settings = "send:<KC_openserversettings id='2'/>";
    const std::string reader = AddUser("reader", "rpw");
    ASSERT_FALSE(reader.empty());
    std::string out = RunPeer({"/usr/bin/python3", Tarn(), port, admin, "recv:1", settings, "recv:1",
                   "send:<KC_setattribute id='3' name='Sample Map' key='remoteaccess' value=''><accesslist>"
                   "<access allow='true' address='*.*.*.*' user='" + reader + "' readwrite='false'/>"
                   "</accesslist></KC_setattribute>",
                   "recv:1", "send:<KC_quit/>", "rest"});
    ASSERT_TRUE(Has(out, "KR id=3 response=200|")) << out;

    std::vector<std::unique_ptr<tqtest::PeerProcess>> sessions;
    for (const char* source : {"127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.2",
                               "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"})
        sessions.push_back(std::make_unique<tqtest::PeerProcess>(std::vector<std::string>{
            "/usr/bin/python3", Tarn(), "--source", source, port, "login:1:reader:rpw", "hold:120"}));
    const std::string in = "KR id=1 response=200|", refused = "because there are too many users.";
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (auto& s : sessions) n += Has(s->Output(), text) ? 1 : 0;
        return n;
    };
    for (auto end = std::chrono::steady_clock::now() + 60s;
         count(in) + count(refused) < sessions.size() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(count(in), 5u);
    EXPECT_EQ(count(refused), 5u);
    for (int i = 0; i < 3; ++i) {
        out = AdminLogIn();
        EXPECT_TRUE(Has(out, "KR id=1 response=201|Admin\n")) << out;
    }
    console.reset();
    Stop(*d);
}

// A guesser with thousands of addresses (every one of 127.1.0.1 on, 6,000
// in turn, a hundred connections at a time) guessing a user's web password
// until ten log-ins of that user are done: its /16 has fifteen failures a
// minute, so it gets its budget and the refills of the time it ran, and
// the event log a handful of lines a minute. The user, who logged in
// correctly from 127.0.0.1 before, is served at once all along. Each
// address used to have three free guesses, and 3,156 wrong passwords a
// second were answered.
TEST_F(DaemonPlaces, AGuesserWithThousandsOfAddressesGetsAFewDozenAnswersWhileAUserIsServed) {
    std::unique_ptr<Daemon> d = StartAsRun("127.*.*.*");
    ASSERT_TRUE(d) << (d ? d->Err() : "");
    auto console = std::make_unique<ConsoleReader>(*d);
    ASSERT_FALSE(AddUser("reader", "rpw").empty());
    const std::string index = "http://127.0.0.1:" + std::to_string(kWebPort) + "/~guest/!index.html";
    const std::string user = "curl -s -o /dev/null -w '%{http_code}' --max-time 20 -u reader:rpw '" + index + "'";
    ASSERT_EQ(tqtest::OracleLine(user), "200");

    // The attack goes on until the user is done (it is stopped then),
    // however long a busy machine makes that take.
    constexpr int kMostSeconds = 300;
    tqtest::PeerProcess guesser(Guesser("/~guest/!index.html", "127.1.0.1", 6000, 100, kMostSeconds));
    // The attack has begun: the first lines of its failures are written.
    for (auto end = std::chrono::steady_clock::now() + 30s;
         CountText(EventLogText(Settings()), "1 failed log-in from 127.1.") < size_t(CLoginFailures::kLinesPerMinute) &&
         std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(100ms);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // Not behind the attack's turns (those wait for the budget's
        // refills, many seconds), beyond what a page that needs no log-in
        // takes just then.
        const auto before = std::chrono::steady_clock::now();
        tqtest::OracleLine("curl -s -o /dev/null --max-time 20 '" + index + "' || true");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(tqtest::OracleLine(user), "200");
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s + (start - before));
    }
    EXPECT_TRUE(guesser.Running());
    guesser.Stop();
    const std::string report = guesser.Output();
    const int seconds = RanSeconds(report);
    // The /16's budget and its refills in the time it ran, and no more.
    const size_t budget = CLoginFailures::kNet16Budget + seconds * CLoginFailures::kNet16Budget / 60 + 2;
    EXPECT_GE(Answered(report), size_t(CLoginFailures::kNet16Budget)) << report;
    EXPECT_LE(Answered(report), budget) << report;
    const std::string events = EventLogText(Settings());
    // The lines of the minutes it ran: a few of their own and a sum each.
    EXPECT_LE(CountText(events, " failed log-in"), size_t((seconds / 60 + 2) * (CLoginFailures::kLinesPerMinute + 1)))
        << events;
    console.reset();
    Stop(*d);
    EXPECT_TRUE(Has(EventLogText(Settings()), " addresses")) << EventLogText(Settings());
}

// An ordinary user who logs in rightly as himself between guesses at the
// administrator's password, from a hundred addresses of as many /16s, 16
// connections at a time, for 20 s: his log-ins pass him alone, so his
// guesses wait for the overall budget like anyone's and a few dozen are
// answered beyond the first failure of each of his /16s (the budget and
// its refills). Each success used to clear its address and let it by the
// budget: 1,323 guesses were answered in 40 s.
TEST_F(DaemonPlaces, AUserLoggingInAsHimselfBetweenGuessesGetsNoMoreGuessesAnswered) {
    std::unique_ptr<Daemon> d = StartAsRun("127.*.*.*");
    ASSERT_TRUE(d) << (d ? d->Err() : "");
    auto console = std::make_unique<ConsoleReader>(*d);
    ASSERT_FALSE(AddUser("reader", "rpw").empty());
    // He has logged in from each of his addresses before.
    const std::string loggedIn = RunPeer(
        {"/bin/sh", "-c",
         "seq 10 109 | xargs -P 10 -I@ curl -s -o /dev/null -w '%{http_code} ' --max-time 20 --interface 127.@.0.1 "
         "-u reader:rpw 'http://127.0.0.1:" + std::to_string(kWebPort) + "/~guest/!index.html'"});
    ASSERT_EQ(CountText(loggedIn, "200 "), 100u) << loggedIn;
    constexpr int kSeconds = 20;
    const std::string report = RunPeer(
        Guesser("/~guest/!index.html", "127.10.0.1", 100, 16, kSeconds, "Admin", 0x10000, "reader:rpw"));
    RecordProperty("guesses answered", int(Answered(report)));
    // He did log in between his guesses.
    EXPECT_GE(Answered(report, "own "), 2u) << report;
    const size_t budget = 100 + CLoginFailures::kBudgetFailures +
                          RanSeconds(report) * 60 / CLoginFailures::kBudgetRefillTicks + 2;
    EXPECT_LE(Answered(report), budget) << report;
    console.reset();
    Stop(*d);
}

// A rotating-address attack from one /16 (6,000 addresses of 127.1/16, 16
// connections at a time, guessing on the web) spends that block's budget:
// a user who never logged in before, each time from a new address of
// another /16 (127.9/16), is served at once on the web, by remote access
// and by telnet, and the attackers get no more than their block's budget.
// The first-time user used to wait behind the attack for the overall
// budget: 48 s on the web, most remote log-ins ran out of time.
TEST_F(DaemonPlaces, AFirstTimeUserFromAnotherNetworkIsServedAtOnceDuringARotatingAttack) {
    // The attack goes on until the users are done (it is stopped then),
    // however long a busy machine makes them take.
    constexpr int kMostSeconds = 300;
    const std::string report =
        FirstTimeUsersBeside(Guesser("/~guest/!index.html", "127.1.0.1", 6000, 16, kMostSeconds), [&] {
            // The attack has spent its block's budget.
            for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;
                 std::this_thread::sleep_for(100ms))
                if (CountText(EventLogText(Settings()), "1 failed log-in from 127.1.") >=
                    size_t(CLoginFailures::kLinesPerMinute))
                    return true;
            return false;
        });
    // The /16's budget and its refills, and no more.
    EXPECT_LE(Answered(report),
              size_t(CLoginFailures::kNet16Budget + RanSeconds(report) * CLoginFailures::kNet16Budget / 60 + 2))
        << report;
}

// An attack that spreads its guesses over 240 /16s (each guess from the
// next of 127.10/16 to 127.249/16, 16 connections at a time, on the web)
// spends the overall budget all along, and most of its /16s never failed
// before: a first-time user from another /16, which failed nothing today,
// is served at once on the web, by remote access and by telnet. The
// attack gets the first failure of each of its /16s and the overall
// budget, no more. A never-failed /16 of the attack used to tie with the
// user's: he waited 33 to 51 s on the web, and remote access served 1 of
// 20, telnet 5 of 20.
TEST_F(DaemonPlaces, AFirstTimeUserIsServedAtOnceBesideAnAttackSpreadOverManyNetworks) {
    constexpr int kNets = 240, kMostSeconds = 300;
    const std::string report = FirstTimeUsersBeside(
        Guesser("/~guest/!index.html", "127.10.0.1", kNets, 16, kMostSeconds, "reader", 0x10000), [&] {
            // The overall budget is spent: the guesses of a /16 that has
            // failed (by the first of them) wait for it.
            return AGuessIsHeld("127.250.0.2");
        });
    // Each /16's first failure, the overall budget and its refills.
    EXPECT_GE(Answered(report), size_t(kNets)) << report;
    EXPECT_LE(Answered(report), size_t(kNets + CLoginFailures::kBudgetFailures +
                                       RanSeconds(report) * 60 / CLoginFailures::kBudgetRefillTicks + 2))
        << report;
}

// An ordinary account ("reader", no rights) logs in rightly from 1,100
// addresses of its own: its passes are its own newest sixteen, and the
// administrator, who logged in from 127.5.0.1 before, keeps his. Beside a
// guesser of his own /24 he is served at once on the web, and beside
// forty silent connections from forty /24s by remote access. Any
// account's log-ins used to push out the oldest passes of all: he then
// waited 29.4 s on the web, and remote access shut him out.
TEST_F(DaemonPlaces, AnAccountsLogInsFromThousandsOfAddressesLeaveTheAdministratorsPass) {
    std::unique_ptr<Daemon> d = StartAsRun("127.*.*.*", "127.*.*.*");
    ASSERT_TRUE(d) << (d ? d->Err() : "");
    auto console = std::make_unique<ConsoleReader>(*d);
    ASSERT_TRUE(AddOps());
    ASSERT_FALSE(AddUser("reader", "rpw").empty());
    ASSERT_TRUE(WebLogIn("127.5.0.1"));
    // Reader's right log-ins, once from each of 1,100 addresses.
    std::vector<std::string> logIns = Guesser("/~guest/!index.html", "127.6.0.1", 1100, 16, 600, "", 1, "reader:rpw");
    logIns[8] = "20";  // the most a log-in waits for its answer
    const std::string logins = RunPeer(logIns);
    ASSERT_EQ(Answered(logins, "own "), 1100u) << logins;

    constexpr int kMostSeconds = 300;
    tqtest::PeerProcess guesser(Guesser("/~guest/!index.html", "127.5.0.2", 200, 16, kMostSeconds, "ops"));
    // The guesser has spent his /24's budget: another address of it waits.
    ASSERT_TRUE(AGuessIsHeld("127.5.0.210")) << guesser.Output();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto before = std::chrono::steady_clock::now();
        tqtest::OracleLine("curl -s -o /dev/null --max-time 20 '" + WebURL() + "' || true");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(WebLogIn("127.5.0.1"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s + (start - before));
    }
    EXPECT_TRUE(guesser.Running()) << guesser.Output();
    guesser.Stop();

    std::vector<tqtest::ClientCrowd::Group> groups;
    for (UInt32 n = 1; n <= 40; n++) groups.push_back({k127 + 0x70000 + (n << 8) + 1, kTarnPort, 1});
    tqtest::ClientCrowd silent(groups);
    ASSERT_TRUE(silent.WaitFor(kTarnPort, [](const tqtest::ClientCrowd::Seen& s) { return s.opened >= 60; }));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(RemoteLogIn("127.5.0.1")) << i;
    console.reset();
    Stop(*d);
}

// Forty silent connections from forty /24s (127.2.1.1 to 127.2.40.1) on
// remote access and telnet, and three hundred from three hundred /24s on
// the web, each opened again as the servers close it: no network holds
// two places, yet first-time users from other addresses are served on
// each server, a person who takes 2 s to type his name at the telnet
// prompt among them. Such a crowd used to shut them out (1 of 20 on
// each).
TEST_F(DaemonPlaces, ACrowdOfOneClientANetworkLeavesFirstTimeUsersServed) {
    std::unique_ptr<Daemon> d = StartAsRun("127.*.*.*", "127.*.*.*");
    ASSERT_TRUE(d) << (d ? d->Err() : "");
    auto console = std::make_unique<ConsoleReader>(*d);
    ASSERT_TRUE(AddOps());
    std::vector<tqtest::ClientCrowd::Group> groups;
    for (UInt32 n = 1; n <= 40; n++)
        for (UInt16 port : {kTarnPort, kTelnetPort}) groups.push_back({k127 + 0x20000 + (n << 8) + 1, port, 1});
    for (UInt32 n = 0; n < 300; n++) groups.push_back({k127 + 0x30000 + (n << 8) + 1, kWebPort, 1});
    tqtest::ClientCrowd crowd(groups);
    // Every server has let a silent client go: the crowd fills its places
    // and has held them past the grace.
    for (const char* kind : {"web", "remote", "telnet"}) {
        SCOPED_TRACE(kind);
        bool letGo = false;
        for (auto end = std::chrono::steady_clock::now() + 60s; !letGo && std::chrono::steady_clock::now() < end;) {
            const std::string events = EventLogText(Settings());
            letGo = Has(events, std::string("The ") + kind + " server on port ") &&
                    Has(events.substr(events.find(std::string("The ") + kind + " server on port ")), " silent client(s) go");
            if (!letGo) std::this_thread::sleep_for(200ms);
        }
        ASSERT_TRUE(letGo) << EventLogText(Settings());
    }
    // A first-time user of another network is served at least once: the
    // crowd has settled.
    bool settled = false;
    for (auto end = std::chrono::steady_clock::now() + 60s; !settled && std::chrono::steady_clock::now() < end;)
        settled = RemoteLogIn("127.9.3.1");
    ASSERT_TRUE(settled);
    const size_t opened = crowd.SeenAt(kWebPort).opened + crowd.SeenAt(kTarnPort).opened;
    int web = 0, remote = 0, telnet = 0;
    for (int i = 1; i <= 20; ++i) {
        const std::string host = std::to_string(i);
        web += WebLogIn("127.9.0." + host) ? 1 : 0;
        remote += RemoteLogIn("127.9.1." + host) ? 1 : 0;
        telnet += TelnetLogIn("127.9.2." + host, i % 5 == 0 ? 2 : 0) ? 1 : 0;
    }
    ExpectServedOfTwenty(web, remote, telnet);
    // The crowd kept coming all along.
    EXPECT_GT(crowd.SeenAt(kWebPort).opened + crowd.SeenAt(kTarnPort).opened, opened);
    console.reset();
    Stop(*d);
}

// One address guessing at the guest index, twenty connections at a time
// for 15 s: each guess is a counted failure and waits like a guess at any
// other page (three free, then 1 s doubling), so a handful are answered.
// The guest index used to try the password for every map unseen: 5,001
// guesses in 1.7 s, none waited, and its list told the right one.
TEST_F(DaemonPlaces, GuessesAtTheGuestIndexFromOneAddressAreCountedAndWaited) {
    std::unique_ptr<Daemon> d = StartAsRun("127.0.0.*");
    ASSERT_TRUE(d) << (d ? d->Err() : "");
    auto console = std::make_unique<ConsoleReader>(*d);
    ASSERT_FALSE(AddUser("reader", "rpw").empty());
    const std::string report = RunPeer(Guesser("/~guest/!index.html", "127.0.0.9", 1, 20, 15));
    // Three free, then after 1, 2, 4 and 8 s: at 1 s, 3 s, 7 s and 15 s,
    // within the seconds it ran; the first wait is over long before.
    size_t most = 3;
    for (int at = 1, wait = 1; at <= RanSeconds(report); wait *= 2, at += wait) most++;
    EXPECT_GE(Answered(report), 4u) << report;
    EXPECT_LE(Answered(report), most) << report;
    console.reset();
    Stop(*d);
    const std::string events = EventLogText(Settings());
    EXPECT_TRUE(Has(events, "1 failed log-in from 127.0.0.9")) << events;
    EXPECT_TRUE(Has(events, " failed log-ins from 127.0.0.9")) << events;
}

}  // namespace
