#include "CLocalServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CLocalConnection.h"
#include "CTQDaemonApp.h"
#include "SleepRecordingDaemon.h"
#include "SysLogMessages.h"
#include "PythonControlClient.h"
#include "TestSupport.h"
#include "XDateTime.h"
#include "XPlatform.h"
#include "XSocketUNIX.h"
#include "XSysLog.h"
#include "XWaitSet.h"

namespace {

using RecordingDaemon = tqtest::SleepRecordingDaemon;

bool gLocked = false;
Boolean LockedAnswer() { return gLocked; }

UInt64 gNanoseconds = 0;
UInt64 FakeClock() { return gNanoseconds; }
// The clock at the start of a tick (rounded up, so it is inside it).
UInt64 AtTick(UInt64 tick) { return (tick * 1000000000ull + 59) / 60; }

class LocalServerTest : public testing::Test {
protected:
    void SetUp() override {
        gDaemon = &daemon;
        gLocked = false;
        logFd = tqtest::BindSysLogSocket(dir.File("log"));
        ASSERT_GE(logFd, 0);
        XSysLog::SetSocketPath(dir.File("log").c_str());
    }
    void TearDown() override {
        CObject::ForgetCObject(&server);
        XSysLog::SetSocketPath(nullptr);
        close(logFd);
        gDaemon = nullptr;
        XSetTickClock(nullptr);
    }
    void Start() {
        server = New<CLocalServer>(&CLocalServer::ILocalServer, Path().c_str());
        server->SetLockQuestion(LockedAnswer);
        server->SetWakeRetryTicks(0);
        server->SetReadTimeout(200);
    }
    std::string Path() const { return dir.File("ipc"); }
    // A client connected (in the socket's queue) that says nothing; -1
    // when the connection failed.
    static int ConnectRaw(const std::string& path) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    std::vector<std::string> LogLines() { return tqtest::SysLogMessages(logFd); }

    tqtest::TempDir dir;
    RecordingDaemon daemon;
    CLocalServer* server = nullptr;
    int logFd = -1;
};

using namespace std::string_literals;

TEST_F(LocalServerTest, EachCommandGetsItsReplyAndTwoListenersStandReadyAfterIt) {
    struct Case {
        std::string sent;
        bool shutWrite;
        std::string reply;
        int sleeps, wakes;
    } cases[] = {
        {"tq-sleep\0"s, false, "tq-sleeping\0"s, 1, 0},
        {"tq-sleep\0"s, false, "tq-sleeping\0"s, 2, 0},  // asleep already: the daemon is asked again
        {"tq-wake\0"s, false, "tq-awakened\0"s, 2, 1},
        {"TQ-SLEEP\0"s, false, "error: unrecognized command\0"s, 2, 1},
        {"tq-sleep\0tq-wake\0"s, false, "error: unrecognized command\0"s, 2, 1},
        {"tq-sleep"s, true, "read error\0"s, 2, 1},  // no NUL
        {"tq-sleep\0x"s, false, "read error\0"s, 2, 1},
        {""s, true, "read error\0"s, 2, 1},  // closed without a byte
    };
    // A clock that stands still: the wake deadline of a sleep never passes
    // while the test runs, however slow the machine, so every wake counted
    // is one a command asked for.
    XSetTickClock(FakeClock);
    gNanoseconds = 0;
    Start();
    EXPECT_EQ(server->GetListeningCount(), 2);
    struct stat info;
    ASSERT_EQ(lstat(Path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    for (const Case& c : cases) {
        tqtest::PythonControlClient client(Path(), c.sent, c.shutWrite);
        // Asleep, a poll would wait for a client up to the wake deadline;
        // the loop around the polls waits for the client's reply instead.
        auto serve = [&] {
            server->SetBlockSecs(0);
            server->Poll();
        };
        EXPECT_EQ(client.Reply(serve), c.reply) << tqtest::Hex(c.sent);
        EXPECT_EQ(daemon.itsSleeps, c.sleeps) << tqtest::Hex(c.sent);
        EXPECT_EQ(daemon.itsWakes, c.wakes) << tqtest::Hex(c.sent);
        EXPECT_EQ(server->GetListeningCount(), 2) << tqtest::Hex(c.sent);
    }
}

TEST_F(LocalServerTest, SleepMovesTheWakeDeadlineAndTheServerWakesTheDaemonOnceTheFileIsFree) {
    XSetTickClock(FakeClock);
    gNanoseconds = 0;
    Start();
    server->DoSleepDaemon();
    EXPECT_EQ(server->GetWakeDeadline(), 2700u);
    gNanoseconds = AtTick(100);
    server->DoSleepDaemon();  // again while asleep: the deadline moves
    EXPECT_EQ(server->GetWakeDeadline(), 2800u);
    EXPECT_EQ(daemon.itsSleeps, 2);
    server->SetBlockSecs(0);  // no client comes: the polls need not wait

    gLocked = false;
    gNanoseconds = AtTick(2800);  // at the deadline, not past it
    server->Poll();
    EXPECT_TRUE(daemon.itsSleeping);
    gLocked = true;
    gNanoseconds = AtTick(2801);
    server->Poll();
    server->Poll();
    EXPECT_TRUE(daemon.itsSleeping) << "the other program still holds the file";
    EXPECT_EQ(server->GetWakeDeadline(), 2800u) << "a failed check keeps the deadline";
    gLocked = false;
    server->Poll();
    EXPECT_FALSE(daemon.itsSleeping);
    EXPECT_EQ(daemon.itsWakes, 1);
    EXPECT_EQ(server->GetWakeDeadline(), 0u);
}

TEST_F(LocalServerTest, WakeWhileTheFileIsLockedAnswersFirstThenTriesFiveTimes) {
    Start();
    server->DoSleepDaemon();
    server->SetBlockSecs(0);
    LogLines();
    gLocked = true;
    tqtest::PythonControlClient client(Path(), "tq-wake\0"s);
    EXPECT_EQ(client.Reply([&] { server->Poll(); }), "tq-awakened\0"s);
    EXPECT_TRUE(daemon.itsSleeping);
    EXPECT_EQ(LogLines(), std::vector<std::string>(
                              5, "Topowatcher daemon received wake cmd, but prefs file still locked."));
}

// A silent client keeps its connection for its time-out on the tick clock
// while the polls go on without waiting and later clients are served.
TEST_F(LocalServerTest, ASilentClientNeverHoldsAPollAndGetsAReadErrorAfterItsTimeOut) {
    XSetTickClock(FakeClock);
    gNanoseconds = 0;
    Start();  // a read time-out of 200 ms: 12 ticks
    int silent = ConnectRaw(Path());
    ASSERT_GE(silent, 0);
    char reply[64] = {};
    for (int i = 0; i < 3; ++i) server->Poll();
    EXPECT_EQ(recv(silent, reply, sizeof reply, MSG_DONTWAIT), -1) << "answered before its time-out";
    EXPECT_EQ(server->GetWaitingCount(), 1);
    EXPECT_EQ(server->GetListeningCount(), 2);
    std::vector<int> fds;
    server->GetWatchedDescriptors(fds);
    EXPECT_EQ(fds.size(), 2u) << "the listening end and the silent client";
    EXPECT_EQ(server->GetNextDeadline(), 12u);

    // Served meanwhile, at the same tick.
    tqtest::PythonControlClient next(Path(), "tq-wake\0"s);
    EXPECT_EQ(next.Reply([&] { server->Poll(); }), "tq-awakened\0"s);
    EXPECT_EQ(recv(silent, reply, sizeof reply, MSG_DONTWAIT), -1);

    gNanoseconds = AtTick(12);  // at the deadline, not past it
    server->Poll();
    EXPECT_EQ(recv(silent, reply, sizeof reply, MSG_DONTWAIT), -1);
    gNanoseconds = AtTick(13);
    server->Poll();
    ASSERT_EQ(recv(silent, reply, sizeof reply, MSG_DONTWAIT), 11);
    EXPECT_EQ(std::string(reply, 11), "read error\0"s);
    EXPECT_EQ(server->GetWaitingCount(), 0);
    EXPECT_EQ(server->GetNextDeadline(), 0u);
    close(silent);
}

// Clients that connect and close at once are ordinary: each costs one line
// of debug output, no exception and no stack walk.
TEST_F(LocalServerTest, QuickConnectAndCloseClientsAreOneDebugLineEachAndNoStackWalk) {
    Start();
    tqtest::CapturingDebug debug;
    UInt32 exceptions = XPlatform::gExceptionCount;
    constexpr int kClients = 1000;
    for (int i = 0; i < kClients; ++i) {
        int fd = ConnectRaw(Path());
        ASSERT_GE(fd, 0) << i;
        close(fd);
        server->Poll();
    }
    EXPECT_EQ(XPlatform::gExceptionCount, exceptions);
    EXPECT_EQ(std::count(debug.itsText.begin(), debug.itsText.end(), '\r'), kClients);
    EXPECT_EQ(debug.itsText.find("Control client left before its reply \"read error\": Broken pipe.\r"), 0u)
        << debug.itsText.substr(0, 200);
    EXPECT_EQ(server->GetListeningCount(), 2);
    tqtest::PythonControlClient client(Path(), "tq-wake\0"s);
    EXPECT_EQ(client.Reply([&] { server->Poll(); }), "tq-awakened\0"s);
}

// Asleep, a poll waits for clients up to the wake deadline, but a waiting
// client's time-out comes first: its "read error" is not held back by the
// long wait.
TEST_F(LocalServerTest, AsleepTheNearestDeadlineIsAWaitingClientsTimeOut) {
    XSetTickClock(FakeClock);
    gNanoseconds = 0;
    Start();
    server->DoSleepDaemon();
    EXPECT_EQ(server->GetNextDeadline(), 2700u) << "the wake deadline";
    int silent = ConnectRaw(Path());
    ASSERT_GE(silent, 0);
    server->Poll();  // the client is waiting: no wait, it is accepted
    EXPECT_EQ(server->GetWaitingCount(), 1);
    EXPECT_EQ(server->GetNextDeadline(), 12u);
    gNanoseconds = AtTick(13);
    server->Poll();  // its time is up: no wait either
    char reply[64] = {};
    EXPECT_EQ(recv(silent, reply, sizeof reply, MSG_DONTWAIT), 11);
    EXPECT_EQ(server->GetNextDeadline(), 2700u);
    close(silent);
}

TEST_F(LocalServerTest, OnlyRootTheDaemonsUserOrItsGroupMayGiveCommands) {
    ASSERT_EQ(geteuid(), 0u) << "refusing another user needs a test run as root";
    Start();
    // The socket's mode keeps nobody out already ...
    tqtest::PythonControlClient barred(Path(), "tq-sleep\0"s, false, 65534);
    EXPECT_EQ(barred.Reply([&] { server->Poll(); }), "-13");
    // ... and with it (and its folder) opened up, the peer check still
    // refuses.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(Path().c_str(), 0666), 0);
    LogLines();
    tqtest::PythonControlClient refused(Path(), "tq-sleep\0"s, false, 65534);
    EXPECT_EQ(refused.Reply([&] { server->Poll(); }), "");
    EXPECT_EQ(daemon.itsSleeps, 0);
    EXPECT_EQ(LogLines(),
              std::vector<std::string>{"Topowatcher daemon refused a control client (uid=65534, gid=65534)."});
    EXPECT_EQ(server->GetListeningCount(), 2);
    EXPECT_TRUE(server->IsPeerAllowed(0, 12345));
    EXPECT_TRUE(server->IsPeerAllowed(UInt32(geteuid()), 12345));
}

TEST_F(LocalServerTest, AStaleSocketFileIsReplacedAndTheFileGoesWithTheServer) {
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", Path().c_str());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(stale);  // a crashed daemon's file, nobody listening
    Start();
    tqtest::PythonControlClient client(Path(), "tq-wake\0"s);
    EXPECT_EQ(client.Reply([&] { server->Poll(); }), "tq-awakened\0"s);
    CObject::ForgetCObject(&server);
    EXPECT_FALSE(tqtest::PathExists(Path()));
}

// Another process (another daemon) makes its server on the path of a live
// one: it is refused and the live server keeps its socket; and a server's
// end removes the path only while it names the socket it bound.
TEST_F(LocalServerTest, ASecondServerNeverTakesALiveSocketAndEachRemovesOnlyItsOwn) {
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t other = fork();
    if (other == 0) {
        char byte;
        close(go[1]);
        if (read(go[0], &byte, 1) != 1) _exit(2);
        try {
            CLocalServer* second = New<CLocalServer>(&CLocalServer::ILocalServer, Path().c_str());
            second->Dispose();
            _exit(3);  // it listened
        } catch (const XPlatform_Exception& e) {
            _exit(e.code == EADDRINUSE ? 0 : 4);
        }
    }
    close(go[0]);
    Start();
    struct stat before, after;
    ASSERT_EQ(lstat(Path().c_str(), &before), 0);
    LogLines();
    ASSERT_EQ(write(go[1], "x", 1), 1);
    close(go[1]);
    int status = -1;
    // The second one's probe is a client of this server: it is polled.
    while (waitpid(other, &status, WNOHANG) == 0) {
        server->Poll();
        poll(nullptr, 0, 10);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(LogLines(),
              std::vector<std::string>{"Another Topowatcher daemon answers on the control socket " + Path() + "."});
    ASSERT_EQ(lstat(Path().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    tqtest::PythonControlClient client(Path(), "tq-sleep\0"s);
    EXPECT_EQ(client.Reply([&] { server->Poll(); }), "tq-sleeping\0"s);

    // Its file replaced by another's socket, the server leaves that alone.
    ASSERT_EQ(unlink(Path().c_str()), 0);
    int replacement = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", Path().c_str());
    ASSERT_EQ(bind(replacement, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    CObject::ForgetCObject(&server);
    EXPECT_TRUE(tqtest::PathExists(Path()));
    close(replacement);
}

// Another user listens at the path first (a folder that user may write):
// not a daemon of ours, so the server takes the path instead of refusing
// to start, and says whose socket it replaced.
TEST_F(LocalServerTest, AnotherUsersListenerAtThePathIsASquatterAndIsReplaced) {
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0711), 0);
    const std::string folder = dir.File("shared"), path = folder + "/ipc";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t squatter = fork();
    if (squatter == 0) {
        close(ready[0]);
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 5) != 0) _exit(3);
        if (write(ready[1], "x", 1) != 1) _exit(4);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_FALSE(XSocketUNIX::IsServedBy(path.c_str(), 0)) << "not root's";
    EXPECT_TRUE(XSocketUNIX::IsServedBy(path.c_str(), kNobody)) << "nobody's";
    LogLines();

    CLocalServer* taken = nullptr;
    try {
        taken = New<CLocalServer>(&CLocalServer::ILocalServer, path.c_str());
    } catch (const XPlatform_Exception& e) {
        ADD_FAILURE() << "refused to start: " << e.code;
    }
    kill(squatter, SIGKILL);
    waitpid(squatter, nullptr, 0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetListeningCount(), 2);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"The socket " + path +
                                                   " was served by user 65534, not by this program's: replaced."});
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_TRUE(XSocketUNIX::IsServedBy(path.c_str(), kNobody)) << "root's server counts for every daemon";
    CObject::ForgetCObject(&taken);
}

TEST_F(LocalServerTest, AServerThatCannotListenSaysSoInTheSystemLogAndPollsOn) {
    const std::string path = dir.File("missing/ipc");
    server = New<CLocalServer>(&CLocalServer::ILocalServer, path.c_str());
    EXPECT_EQ(server->GetListeningCount(), 0);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Topowatcher daemon cannot listen on its control socket " + path +
                                                   ": No such file or directory."});
    server->Poll();
    std::vector<int> fds;
    server->GetWatchedDescriptors(fds);
    EXPECT_TRUE(fds.empty());
}

TEST_F(LocalServerTest, AsleepAClientIsAcceptedWhateverTheAwakeLoopsLastWaitSaw) {
    Start();
    // The awake loop's last wait found no client at the control socket.
    XWaitSet::PollFunction before = XWaitSet::SetPollFunction([](pollfd* fds, nfds_t count, int) {
        for (nfds_t i = 0; i < count; ++i) fds[i].revents = 0;
        return 0;
    });
    XWaitSet wait(XTickCount(), 60);
    server->AddWaits(wait);
    wait.Wait();
    XWaitSet::SetPollFunction(before);
    // Asleep, the server waits by itself, and the client it sees is taken.
    server->SetBlockSecs(1);
    int fd = ConnectRaw(Path());
    ASSERT_GE(fd, 0);
    server->Poll();
    EXPECT_EQ(server->GetWaitingCount(), 1);
    close(fd);
}

TEST_F(LocalServerTest, RequestsAreTheBytesOfOneReadEndingInTheirNul) {
    struct Case {
        std::string bytes;
        CLocalServer::Request request;
    } cases[] = {
        {"tq-sleep\0"s, CLocalServer::kSleep},   {"tq-wake\0"s, CLocalServer::kWake},
        {"tq-wake"s, CLocalServer::kReadError},  {""s, CLocalServer::kReadError},
        {"\0"s, CLocalServer::kUnrecognized},    {"tq-wake \0"s, CLocalServer::kUnrecognized},
        {"tq-wak\0"s, CLocalServer::kUnrecognized},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLocalServer::ParseRequest(c.bytes.data(), SInt32(c.bytes.size())), c.request)
            << tqtest::Hex(c.bytes);
    EXPECT_EQ(CLocalServer::ParseRequest(nullptr, 0), CLocalServer::kReadError);
}

}  // namespace
