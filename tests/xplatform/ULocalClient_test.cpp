#include "ULocalClient.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "ControlSocketListener.h"
#include "TestSupport.h"

namespace {

using tqtest::TestListener;

class ULocalClientTest : public ::testing::Test {
protected:
    void SetUp() override { ULocalClient::SetSocketPath(itsDir.File("topowatcherd_ipc").c_str()); }
    void TearDown() override { ULocalClient::SetSocketPath(nullptr); }
    std::string Path() { return itsDir.File("topowatcherd_ipc"); }
    tqtest::TempDir itsDir;
};

TEST_F(ULocalClientTest, OnlyTheExactNulTerminatedReplyCounts) {
    using std::string;
    struct {
        bool sleep;
        string answer;
        bool expected;
    } cases[] = {
        {true, string("tq-sleeping", 12), true},
        {false, string("tq-awakened", 12), true},
        {true, string("tq-sleeping", 11), false},          // no NUL
        {true, string("tq-sleeping\0more", 17), false},    // more after it
        {true, string("tq-awakened", 12), false},          // the other reply
        {true, string("tq-sleep", 9), false},              // a prefix
        {false, string(), false},                          // closed without a word
    };
    for (const auto& c : cases) {
        TestListener daemon(Path(), c.answer);
        bool result = c.sleep ? ULocalClient::DaemonSleep() : ULocalClient::DaemonWakeUp();
        EXPECT_EQ(result, c.expected) << c.answer;
        EXPECT_EQ(daemon.Received(), c.sleep ? string("tq-sleep", 9) : string("tq-wake", 8));
        unlink(Path().c_str());
    }
}

TEST_F(ULocalClientTest, NoSocketFileIsFalseWithoutConnectingAndNoListenerIsFalse) {
    tqtest::CapturingDebug debug;
    EXPECT_FALSE(ULocalClient::DaemonSleep());
    EXPECT_EQ(debug.itsText, "") << "nothing was tried, so nothing was caught";
    // A file that nobody listens on: the refused connection is caught.
    tqtest::WriteFileBytes(Path(), "");
    EXPECT_FALSE(ULocalClient::DaemonWakeUp());
    EXPECT_NE(debug.itsText.find("XPlatform_CatchException"), std::string::npos);
}

TEST_F(ULocalClientTest, DefaultPathAndPathsTheAddressCannotHold) {
    ULocalClient::SetSocketPath(nullptr);
    EXPECT_STREQ(ULocalClient::GetSocketPath(), "/run/topowatcher/topowatcherd_ipc");
    std::string tooLong(sizeof(sockaddr_un::sun_path), 'x');
    EXPECT_XTHROW(ULocalClient::SetSocketPath(tooLong.c_str()), kErrParam);
    EXPECT_STREQ(ULocalClient::GetSocketPath(), "/run/topowatcher/topowatcherd_ipc");
}

// Another user listens on the path (planted before the daemon came, or
// in a folder others may write) and answers as the daemon would: the
// client tells it nothing and believes nothing, unless that user is the
// daemon's own.
TEST_F(ULocalClientTest, AServerOfAnotherUserIsNeverTrusted) {
    ASSERT_EQ(geteuid(), 0u) << "a listener of another user needs a test run as root";
    ASSERT_EQ(chmod(itsDir.Path().c_str(), 0777), 0);
    struct {
        SInt32 daemonUser;
        bool believed;
    } cases[] = {{ULocalClient::kNoUser, false}, {65534, true}};
    for (const auto& c : cases) {
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        pid_t squatter = fork();
        if (squatter == 0) {
            close(report[0]);
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            struct sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            strcpy(address.sun_path, Path().c_str());
            if (bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0)
                _exit(3);
            (void)!write(report[1], "L", 1);
            int conn = accept(fd, nullptr, nullptr);
            char buf[64];
            ssize_t got = read(conn, buf, sizeof buf);
            (void)!write(conn, "tq-sleeping", 12);
            // What it was told, for the test to see.
            if (got > 0) (void)!write(report[1], buf, size_t(got));
            _exit(0);
        }
        close(report[1]);
        char ready = 0;
        ASSERT_EQ(read(report[0], &ready, 1), 1);
        ULocalClient::SetDaemonUser(c.daemonUser);
        EXPECT_EQ(ULocalClient::DaemonSleep(), c.believed) << c.daemonUser;
        ULocalClient::SetDaemonUser(ULocalClient::kNoUser);
        unlink(Path().c_str());
        // The squatter ends once the client's connection is gone.
        int status = -1;
        ASSERT_EQ(waitpid(squatter, &status, 0), squatter);
        char told[64];
        ssize_t n = read(report[0], told, sizeof told);
        close(report[0]);
        EXPECT_EQ(std::string(told, size_t(n > 0 ? n : 0)), c.believed ? std::string("tq-sleep", 9) : "");
    }
}

// A daemon that accepts the command and never answers costs the caller the
// time-out, no more.
TEST_F(ULocalClientTest, ASilentServerCostsTheClientItsTimeOut) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, Path().c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    ULocalClient::SetTimeout(300);
    auto start = std::chrono::steady_clock::now();
    auto result = std::async(std::launch::async, [] { return ULocalClient::DaemonWakeUp(); });
    // The connection waits in the queue: the silent server never accepts.
    bool done = result.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Closing the listening end resets the queued connection, which lets an
    // endless client go.
    close(fd);
    EXPECT_TRUE(done) << "the client is still waiting";
    EXPECT_FALSE(result.get());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    ULocalClient::SetTimeout(-1);
}

}  // namespace
