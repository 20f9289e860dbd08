#include "ULocalClient.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "TestSupport.h"

namespace {

// A daemon stand-in: accepts one connection on the path, keeps what it was
// sent and answers with exactly the given bytes.
class TestListener {
public:
    TestListener(const std::string& path, const std::string& answer) {
        itsFd = socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        strcpy(address.sun_path, path.c_str());
        EXPECT_EQ(bind(itsFd, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(itsFd, 1), 0);
        itsThread = std::thread([this, answer] {
            int conn = accept(itsFd, nullptr, nullptr);
            if (conn < 0) return;
            char buf[256];
            ssize_t got = read(conn, buf, sizeof buf);
            if (got > 0) itsReceived.assign(buf, size_t(got));
            if (!answer.empty()) (void)!write(conn, answer.data(), answer.size());
            close(conn);
        });
    }
    ~TestListener() {
        shutdown(itsFd, SHUT_RDWR);
        if (itsThread.joinable()) itsThread.join();
        close(itsFd);
    }
    std::string Received() {
        shutdown(itsFd, SHUT_RDWR);
        if (itsThread.joinable()) itsThread.join();
        return itsReceived;
    }

private:
    int itsFd;
    std::thread itsThread;
    std::string itsReceived;
};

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
    EXPECT_STREQ(ULocalClient::GetSocketPath(), "/tmp/topowatcherd_ipc");
    std::string tooLong(sizeof(sockaddr_un::sun_path), 'x');
    EXPECT_XTHROW(ULocalClient::SetSocketPath(tooLong.c_str()), kErrParam);
    EXPECT_STREQ(ULocalClient::GetSocketPath(), "/tmp/topowatcherd_ipc");
}

}  // namespace
