/*
 * Drives a local control server over a real Unix socket in a temporary folder, with Python clients
 * or a raw socket at the other end. The fixture puts a recording daemon in gDaemon and a socket of
 * its own in place of the system log before the server is made, so sleeps, wakes and log lines can
 * be counted. A client's Reply takes a callback that polls the server, which gives the server its
 * turns while the test waits.
 */
#include "CLocalServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "XSysLog.h"

namespace {

using RecordingDaemon = tqtest::SleepRecordingDaemon;

// LockedAnswer takes no arguments, so its answer has to come from a global; SetUp resets it so
// that a lock does not carry over into the next test.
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
        // Goes first, while the log socket and gDaemon are still in place. The pointer is still
        // null here in the test that never calls Start.
        CObject::ForgetCObject(&server);
        XSysLog::SetSocketPath(nullptr);
        close(logFd);
        gDaemon = nullptr;
        XSetTickClock(nullptr);
    }
    // Kept out of SetUp so that a test can first install its clock or leave a stale file at the
    // path. With no ticks between wake retries, the five tries on a locked file follow each other
    // at once.
    void Start() {
        server = New<CLocalServer>(&CLocalServer::ILocalServer, Path().c_str());
        server->SetLockQuestion(LockedAnswer);
        server->SetWakeRetryTicks(0);
        server->SetReadTimeout(200);
    }
    std::string Path() const { return dir.File("ipc"); }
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
        // Running totals over all cases so far, not counts per case: a rejected request must leave
        // both as the case before it did.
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
    Start();
    EXPECT_EQ(server->GetListeningCount(), 2);
    struct stat info;
    ASSERT_EQ(lstat(Path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    for (const Case& c : cases) {
        tqtest::PythonControlClient client(Path(), c.sent, c.shutWrite);
        EXPECT_EQ(client.Reply([&] { server->Poll(); }), c.reply) << tqtest::Hex(c.sent);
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
    // The deadline is the tick of the sleep plus 2700, which is 45 seconds at 60 ticks a second: 0
    // + 2700 here, 100 + 2700 = 2800 after the second sleep.
    EXPECT_EQ(server->GetWakeDeadline(), 2700u);
    gNanoseconds = AtTick(100);
    server->DoSleepDaemon();  // again while asleep: the deadline moves
    EXPECT_EQ(server->GetWakeDeadline(), 2800u);
    EXPECT_EQ(daemon.itsSleeps, 2);
    server->SetBlockSecs(0);  // no client comes: the polls need not wait

    gLocked = false;
    // The file is free, so only the strict comparison with the deadline keeps the daemon asleep
    // here.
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
    // The clock still stands at 2801; only the lock has changed, so the kept deadline is what lets
    // this poll wake the daemon.
    server->Poll();
    EXPECT_FALSE(daemon.itsSleeping);
    EXPECT_EQ(daemon.itsWakes, 1);
    EXPECT_EQ(server->GetWakeDeadline(), 0u);
}

TEST_F(LocalServerTest, WakeWhileTheFileIsLockedAnswersFirstThenTriesFiveTimes) {
    Start();
    server->DoSleepDaemon();
    server->SetBlockSecs(0);
    // Drops what was logged so far, so that exactly the five lines of the wake tries are compared
    // below.
    LogLines();
    gLocked = true;
    tqtest::PythonControlClient client(Path(), "tq-wake\0"s);
    // The reply says awakened though the daemon stays asleep: it tells the client that the command
    // was taken, not that the wake succeeded.
    EXPECT_EQ(client.Reply([&] { server->Poll(); }), "tq-awakened\0"s);
    EXPECT_TRUE(daemon.itsSleeping);
    EXPECT_EQ(LogLines(), std::vector<std::string>(
                              5, "Topowatcher daemon received wake cmd, but prefs file still locked."));
}

TEST_F(LocalServerTest, ASilentClientGetsAReadErrorAfterTheTimeOutAndTheNextIsServed) {
    Start();
    int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", Path().c_str());
    // Succeeds before the server has accepted anything, since the kernel queues the connection on
    // the listening socket.
    ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    tqtest::PythonControlClient next(Path(), "tq-sleep\0"s);
    server->Poll();  // the silent one: waits out the time-out
    char reply[64] = {};
    // Must not wait: the reply has to be there once Poll returns. Its 11 bytes are the ten of
    // "read error" and the NUL.
    EXPECT_EQ(recv(silent, reply, sizeof reply, MSG_DONTWAIT), 11);
    EXPECT_EQ(std::string(reply, 11), "read error\0"s);
    close(silent);
    EXPECT_EQ(next.Reply([&] { server->Poll(); }), "tq-sleeping\0"s);
}

TEST_F(LocalServerTest, OnlyRootTheDaemonsUserOrItsGroupMayGiveCommands) {
    ASSERT_EQ(geteuid(), 0u) << "refusing another user needs a test run as root";
    Start();
    // The socket's mode keeps nobody out already ...
    tqtest::PythonControlClient barred(Path(), "tq-sleep\0"s, false, 65534);
    // The client reports error 13, EACCES: the connect itself failed, so the server never saw this
    // client.
    EXPECT_EQ(barred.Reply([&] { server->Poll(); }), "-13");
    // ... and with it (and its folder) opened up, the peer check still
    // refuses.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    // Connecting needs write permission on the socket file and search permission on its folder;
    // the two modes grant both to everyone.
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
    // Closing a bound Unix socket leaves its file behind, and a new bind to that path fails until
    // the file is removed.
    close(stale);  // a crashed daemon's file, nobody listening
    Start();
    tqtest::PythonControlClient client(Path(), "tq-wake\0"s);
    EXPECT_EQ(client.Reply([&] { server->Poll(); }), "tq-awakened\0"s);
    CObject::ForgetCObject(&server);
    EXPECT_FALSE(tqtest::PathExists(Path()));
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
    // A length of 0 has no last byte to test for the NUL, so it must be answered before the
    // pointer is read.
    EXPECT_EQ(CLocalServer::ParseRequest(nullptr, 0), CLocalServer::kReadError);
}

}  // namespace
