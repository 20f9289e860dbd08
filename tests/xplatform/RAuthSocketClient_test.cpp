#include "RAuthSocketClient.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "XSocketUtils.h"

namespace {

const char kFakeHelper[] = TQ_TEST_DATA_DIR "/fake_authsockd.py";

// The count includes "." and ".." and the descriptor opendir itself holds, so only the difference
// between two calls means something.
int OpenDescriptorCount() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dir && readdir(dir)) ++count;
    if (dir) closedir(dir);
    return count;
}

// Returns -1 for a descriptor that is closed or is not a socket.
int SocketType(int fd) {
    int type = -1;
    socklen_t len = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) return -1;
    return type;
}

// Runs the fake helper on a table of replies and records what it was sent.
class AuthClientTest : public ::testing::Test {
protected:
    // Calling this again in one test replaces the table but keeps the log's path, so the commands
    // of several helper runs add up in one log.
    void Script(const std::string& json) {
        tqtest::WriteFileBytes(itsDir.File("script.json"), json);
        setenv("TQ_FAKE_HELPER_SCRIPT", itsDir.File("script.json").c_str(), 1);
        setenv("TQ_FAKE_HELPER_LOG", itsDir.File("log").c_str(), 1);
    }
    std::vector<std::string> Commands() {
        std::vector<std::string> lines;
        std::istringstream in(tqtest::ReadFileBytes(itsDir.File("log")));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The shared client is stopped first, while its helper's settings still stand. The path is
    // then moved off the fake helper so that later tests do not start it.
    void TearDown() override {
        XSocketUtils::StopAuthDaemon();
        XSocketUtils::SetAuthDaemonPathName("/usr/local/bin/topowatcherauthd");
        unsetenv("TQ_FAKE_HELPER_SCRIPT");
        unsetenv("TQ_FAKE_HELPER_LOG");
    }
    tqtest::TempDir itsDir;
    tqtest::CapturingDebug itsDebug;
};

TEST_F(AuthClientTest, SocketsComeOnlyWithOkayAndTheRightType) {
    Script(R"({"init authsockd": {"reply": "okay"},
               "open udp 53": {"reply": "okay", "fd": "udp"},
               "open tcp 80": {"reply": "okay", "fd": "udp"},
               "open udp 54": {"reply": "okay"},
               "open udp 55": {"reply": "nope", "fd": "udp"},
               "open icmp": {"reply": "error socket 13"}})");
    RAuthSocketClient client{XString(kFakeHelper)};
    // Constructing a client starts nothing; it becomes ready only through StartServer.
    EXPECT_FALSE(client.IsReady());
    client.StartServer(TRUE);
    ASSERT_TRUE(client.IsReady());
    EXPECT_TRUE(client.IsAuthorized());

    int fd = client.OpenUDP(53);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(SocketType(fd), SOCK_DGRAM);
    close(fd);

    // Counted after the good socket is closed and while the helper runs, so a refused descriptor
    // left open would be the only difference.
    int before = OpenDescriptorCount();
    EXPECT_EQ(client.OpenTCP(80), -1);  // a datagram socket for a stream request
    EXPECT_EQ(client.OpenUDP(54), -1);  // "okay" without a descriptor
    EXPECT_EQ(client.OpenUDP(55), -1);  // a descriptor without "okay"
    EXPECT_EQ(OpenDescriptorCount(), before) << "refused descriptors are closed";
    // The number in an "error" reply comes back negated: 13 is EACCES on Linux.
    EXPECT_EQ(client.OpenICMP(), -EACCES);
    // Type 1 is SOCK_STREAM on Linux; this is the refusal of the datagram socket sent for "open
    // tcp 80".
    EXPECT_NE(itsDebug.itsText.find("ValidateSocketType: fd is not of type 1.\r"), std::string::npos);
    EXPECT_NE(itsDebug.itsText.find("recv fd not okay: nope"), std::string::npos);

    client.StopServer();
    EXPECT_FALSE(client.IsReady());
    // Refused requests still reached the helper, and StopServer sends "quit" as its last command.
    std::vector<std::string> expected = {"init authsockd", "open udp 53", "open tcp 80", "open udp 54",
                                         "open udp 55",    "open icmp",   "quit"};
    EXPECT_EQ(Commands(), expected);
    EXPECT_ASSERTION(client.OpenUDP(0), "port != 0");
}

TEST_F(AuthClientTest, PortInUseNamesItsOwnerThroughTheSharedClient) {
    Script(R"({"init authsockd": {"reply": "okay"},
               "open tcp 80": {"reply": "error bind 98"},
               "who tcp 80": {"reply": "soc\u0000at[42]"},
               "open udp 161": {"reply": "error bind 98"},
               "who udp 161": {"reply": "error lsof"},
               "open udp 162": {"reply": "error bind 0"},
               "open udp 163": {"reply": "error bind -5"},
               "open udp 164": {"reply": "error bind"}})");
    XSocketUtils::SetAuthDaemonPathName(kFakeHelper);
    ASSERT_TRUE(XSocketUtils::IsAuthDaemonBlessed());
    // The -7 is a marker: a failed open must leave the caller's variable as it was.
    SInt32 fd = -7;
    EXPECT_EQ(XSocketUtils::OpenPrivilegedTCP(80, &fd), -EADDRINUSE);
    EXPECT_EQ(fd, -7);
    Str255 owner;
    XSocketUtils::GetProcessNameForEADDRINUSE(owner);
    EXPECT_EQ(tqtest::P(owner), "soc?at[42]") << "an inner NUL is shown as '?'";

    // An error answer to "who" names nobody.
    EXPECT_EQ(XSocketUtils::OpenPrivilegedUDP(161, &fd), -EADDRINUSE);
    XSocketUtils::GetProcessNameForEADDRINUSE(owner);
    EXPECT_EQ(tqtest::P(owner), "");
    // Error numbers that are not positive never read as descriptors.
    EXPECT_EQ(XSocketUtils::OpenPrivilegedUDP(162, &fd), -1);
    // Plain negation would turn "bind 0" into 0 and "bind -5" into 5, both of which look like open
    // descriptors. Such replies, and one with no number, give -1 instead.
    EXPECT_EQ(XSocketUtils::OpenPrivilegedUDP(163, &fd), -1);
    EXPECT_EQ(XSocketUtils::OpenPrivilegedUDP(164, &fd), -1);
    EXPECT_EQ(fd, -7);

    XSocketUtils::StopAuthDaemon();
    // A "who" follows only the two opens that failed with 98, the address in use. No "quit" ends
    // the list, unlike after StopServer.
    std::vector<std::string> expected = {"init authsockd", "open tcp 80",  "who tcp 80",   "open udp 161",
                                         "who udp 161",    "open udp 162", "open udp 163", "open udp 164"};
    EXPECT_EQ(Commands(), expected) << "the client's end closing is the helper's end";
}

TEST_F(AuthClientTest, HelperWithoutPrivilegesRunsOnlyWhenRepairIsAllowed) {
    Script(R"({"init authsockd": {"reply": "repair"},
               "repair 0000000000000000000000000000000000000000000000000000000000000000":
                   {"reply": "error repair unsupported"}})");
    RAuthSocketClient strict{XString(kFakeHelper)};
    // FALSE means that a helper answering "repair" is not accepted. It is told to quit, and
    // AuthorizeNow then has nothing to talk to.
    strict.StartServer(FALSE);
    EXPECT_FALSE(strict.IsReady());
    EXPECT_NE(itsDebug.itsText.find("StartServer failed: reply=repair\r"), std::string::npos);
    EXPECT_EQ(strict.AuthorizeNow(), RAuthSocketClient::kErrNotRunning);

    RAuthSocketClient lenient{XString(kFakeHelper)};
    lenient.StartServer(TRUE);
    // Ready and authorized are separate states: the helper runs and takes commands, but it has not
    // answered "okay" to the init command.
    EXPECT_TRUE(lenient.IsReady());
    EXPECT_FALSE(lenient.IsAuthorized());
    // This platform repairs nothing: the helper's refusal is the failure.
    EXPECT_EQ(lenient.AuthorizeNow(), -1);
    EXPECT_NE(itsDebug.itsText.find("repair response: error repair unsupported\r"), std::string::npos);
    // A refused repair does not end the helper, so StopServer still has one to send "quit" to.
    EXPECT_TRUE(lenient.IsReady());
    lenient.StopServer();
    std::vector<std::string> expected = {"init authsockd", "quit", "init authsockd",
                                         "repair " + std::string(64, '0'), "quit"};
    EXPECT_EQ(Commands(), expected);
}

TEST_F(AuthClientTest, RepairedHelperIsStartedAgainWithoutRepair) {
    Script(R"({"init authsockd": {"reply": "repair"},
               "repair 0000000000000000000000000000000000000000000000000000000000000000": {"reply": "again"}})");
    RAuthSocketClient client{XString(kFakeHelper)};
    client.StartServer(TRUE);
    ASSERT_TRUE(client.IsReady());
    // The 0 reports that the repair was answered with "again", not that the helper is usable
    // afterwards. A caller has to ask IsReady as well.
    EXPECT_EQ(client.AuthorizeNow(), 0);
    // Still "repair" after the restart: not allowed this time.
    EXPECT_FALSE(client.IsReady());
    EXPECT_FALSE(client.IsAuthorized());
}

TEST_F(AuthClientTest, ReplyWithoutItsNulIsNoReply) {
    // With "nul" false the reply's text is right but its terminator is absent, so "okay" must not
    // count. Unlike a silent helper, this one is not stopped.
    Script(R"({"init authsockd": {"reply": "okay", "nul": false}})");
    RAuthSocketClient client{XString(kFakeHelper)};
    client.StartServer(TRUE);
    EXPECT_TRUE(client.IsReady()) << "no valid reply leaves the helper running";
    EXPECT_FALSE(client.IsAuthorized());
}

// The fake answers nothing it has no entry for: a helper that reads and
// never replies. Each silence costs the caller the reply deadline once;
// the helper is then ended and every later request fails at once.
TEST_F(AuthClientTest, HelperThatNeverAnswersCostsTheDeadlineOnce) {
    auto seconds = [](std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    };
    // The deadline is in milliseconds and the clock helper gives seconds. The factor of six leaves
    // room for a slow machine while still catching an endless wait.
    const double generous = 6 * RAuthSocketClient::kReplyDeadline / 1000.0;

    // With an empty table even the init command gets no answer, so the start itself runs into the
    // deadline.
    Script(R"({})");
    RAuthSocketClient silent{XString(kFakeHelper)};
    auto start = std::chrono::steady_clock::now();
    silent.StartServer(TRUE);
    EXPECT_LT(seconds(start), generous);
    EXPECT_FALSE(silent.IsReady());
    EXPECT_FALSE(silent.IsAuthorized());
    EXPECT_NE(itsDebug.itsText.find("helper gave no answer within " +
                                    std::to_string(int(RAuthSocketClient::kReplyDeadline)) + " ms: stopped\r"),
              std::string::npos);

    // This time the init command is answered and the helper falls silent only at the first open.
    Script(R"({"init authsockd": {"reply": "okay"}})");
    XSocketUtils::SetAuthDaemonPathName(kFakeHelper);
    ASSERT_TRUE(XSocketUtils::IsAuthDaemonBlessed());
    // Taken while the helper still runs, because the check below needs the process number after
    // the client has ended it.
    pid_t helper = XSocketUtils::GetAuthClient()->GetHelperID();
    SInt32 fd = -7;
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(XSocketUtils::OpenPrivilegedUDP(161, &fd), -1);
    EXPECT_LT(seconds(start), generous);
    EXPECT_EQ(fd, -7);
    EXPECT_FALSE(XSocketUtils::GetAuthClient()->IsReady());
    // Signal 0 sends nothing and only asks whether the process exists. A process that has ended
    // but was not waited for would still be found, so -1 shows that it was reaped too.
    EXPECT_EQ(kill(helper, 0), -1) << "the silent helper is ended and reaped";
    // Nothing more is sent to it, nor waited for.
    EXPECT_EQ(XSocketUtils::OpenPrivilegedTCP(80, &fd), -1);
    EXPECT_FALSE(XSocketUtils::IsAuthDaemonBlessed());
    // The first entry is the silent client's start. Neither run ends in "quit", and the later
    // "open tcp 80" never reached the helper.
    std::vector<std::string> expected = {"init authsockd", "init authsockd", "open udp 161"};
    EXPECT_EQ(Commands(), expected);
}

TEST_F(AuthClientTest, MissingOrUnusableHelper) {
    // A missing file: the client exists but never ran its helper.
    XSocketUtils::SetAuthDaemonPathName(itsDir.File("missing").c_str());
    // The old text shows that BlessAuthDaemon clears the message even when it has none to give.
    XString message("left over");
    EXPECT_FALSE(XSocketUtils::IsAuthDaemonBlessed());
    EXPECT_EQ(XSocketUtils::BlessAuthDaemon(&message), RAuthSocketClient::kErrNotRunning);
    EXPECT_STREQ(message.GetCStr(), "");
    SInt32 fd = -7;
    EXPECT_EQ(XSocketUtils::OpenPrivilegedUDP(53, &fd), -1);
    EXPECT_NE(itsDebug.itsText.find("StartServer failed: unable to fix up"), std::string::npos);
    // The client made for the missing file is given up before the path changes, so the next call
    // begins with the new path.
    XSocketUtils::StopAuthDaemon();

    // Something that cannot be started at all: no client is left.
    XSocketUtils::SetAuthDaemonPathName(itsDir.Path().c_str());
    // The path is now a directory. This fails with -1 and a message for the user, where the
    // missing file gave kErrNotRunning and an empty one.
    EXPECT_EQ(XSocketUtils::BlessAuthDaemon(&message), -1);
    EXPECT_STREQ(message.GetCStr(), "Topowatcher is missing its helper tool \"topowatcherauthd\".");
    EXPECT_EQ(XSocketUtils::GetAuthClient(), nullptr);
    // With no client at all, an open still answers -1 and leaves the descriptor alone.
    EXPECT_EQ(XSocketUtils::OpenPrivilegedICMP(&fd), -1);
    EXPECT_EQ(fd, -7);
}

TEST_F(AuthClientTest, HelperFileIsMadeExecutableOnlyWhenItIsOurs) {
    std::string ours = itsDir.File("ours");
    tqtest::WriteFileBytes(ours, "");
    chmod(ours.c_str(), 0600);
    EXPECT_TRUE(RAuthSocketClient::FixUpPermissions(ours.c_str()));
    struct stat info;
    ASSERT_EQ(stat(ours.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission and set-id bits. From 0600 the file
    // becomes readable and executable for everybody and writable for nobody.
    EXPECT_EQ(info.st_mode & 07777, 0555u);

    EXPECT_FALSE(RAuthSocketClient::FixUpPermissions(itsDir.File("missing").c_str()));

    // Owned by someone else, executable by nobody: left alone.
    std::string theirs = itsDir.File("theirs");
    tqtest::WriteFileBytes(theirs, "");
    chmod(theirs.c_str(), 0600);
    // Only root can give a file to another user, so without root this half of the test is skipped.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(RAuthSocketClient::FixUpPermissions(theirs.c_str()));
        ASSERT_EQ(stat(theirs.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        // Installed for one group: whoever may run it starts it.
        chmod(theirs.c_str(), 0750);
        // The file still belongs to the other user; it passes because 0750 has execute bits, which
        // is enough for root to run it.
        EXPECT_TRUE(RAuthSocketClient::FixUpPermissions(theirs.c_str()));
    }
    EXPECT_ASSERTION(RAuthSocketClient::FixUpPermissions(nullptr), "path");
}

}  // namespace
