// The helper program topowatcherauthd itself, run as the clients run it,
// inside network namespaces the tests make: as root, as nobody without
// privileges, as nobody given the two capabilities, and as installed by
// the build's install rule and by scripts/run's step. socat holds ports
// for the port-owner queries.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RAuthSocketClient.h"
#include "RTQDaemonConfig.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XCoprocess.h"
#include "XSocketUtils.h"

namespace {

using tqtest::EnterNetns;
using tqtest::NetNamespace;
using tqtest::PeerProcess;

const char kHelper[] = TQ_HELPER_PROGRAM;

// One run of the helper (or of a program that runs it), spoken to raw.
class Session {
public:
    explicit Session(const std::vector<std::string>& args) : itsArgs(args) {
        std::vector<const char*> argv;
        for (const auto& a : itsArgs) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        itsCo.Open(itsArgs[0].c_str(), argv.data(), FALSE);
    }
    // The reply to a command (NUL added), "" once the helper ended. A reply
    // may take a while on a busy machine ("who" runs lsof): the minute
    // only ends a wait for a helper that hangs. A passed descriptor lands
    // in `*fd`, else is closed.
    std::string Ask(const std::string& command, int* fd = nullptr) {
        itsCo.Write(command.c_str(), UInt32(command.size() + 1));
        return Reply(fd);
    }
    std::string Reply(int* fd = nullptr) {
        if (fd) *fd = -1;
        struct pollfd ready = {itsCo.GetDescriptor(), POLLIN, 0};
        if (poll(&ready, 1, 60000) != 1) return "";
        char text[512] = {};
        int passed = itsCo.ReceiveFD(text, sizeof text);
        if (fd)
            *fd = passed;
        else if (passed >= 0)
            close(passed);
        return text;
    }
    // Waits for the program to end on its own; its exit status.
    int ExitStatus() {
        int status = 0;
        if (waitpid(itsCo.GetCoprocessID(), &status, 0) < 0) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Ends its input; its exit status.
    int CloseInput() {
        shutdown(itsCo.GetDescriptor(), SHUT_WR);
        return ExitStatus();
    }

private:
    std::vector<std::string> itsArgs;
    XCoprocess itsCo;
};

int IntOption(int fd, int level, int option) {
    int value = -1;
    socklen_t len = sizeof value;
    if (getsockopt(fd, level, option, &value, &len) != 0) return -1;
    return value;
}

// "address:port" the socket is bound to.
std::string BoundTo(int fd) {
    struct sockaddr_in address = {};
    socklen_t len = sizeof address;
    if (getsockname(fd, reinterpret_cast<struct sockaddr*>(&address), &len) != 0) return "?";
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// Fully nobody before the program starts, in the given supplementary
// groups ("-": none).
std::vector<std::string> FullyNobody(const std::string& program, const std::string& groups) {
    // The interpreter's own file: a co-process is never started through a
    // link.
    char python[PATH_MAX];
    if (!realpath("/usr/bin/python3", python)) return {};
    return {python, TQ_TEST_DATA_DIR "/run_as.py", "nobody", groups, program};
}

// setpriv keeps its own capabilities up to the exec: what the program may
// do afterwards is what the options leave it.
std::vector<std::string> AsNobody(const std::string& program, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {tqtest::FindTool("setpriv"), "--reuid=nobody", "--regid=nogroup"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(program);
    return args;
}

class HelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        TQ_REQUIRE_TOOL("ip");
        ASSERT_TRUE(itsNs.Ok());
    }
    void TearDown() override {
        XSocketUtils::StopAuthDaemon();
        XSocketUtils::SetAuthDaemonPathName("/usr/local/bin/topowatcherauthd");
    }
    NetNamespace itsNs{"auth"};
};

TEST_F(HelperTest, AsRootItHandsOverBoundSocketsOfTheRightType) {
    EnterNetns inside(itsNs);
    ASSERT_TRUE(inside.Ok());
    XSocketUtils::SetAuthDaemonPathName(kHelper);
    ASSERT_TRUE(XSocketUtils::IsAuthDaemonBlessed());

    SInt32 udp = -1, tcp = -1, icmp = -1;
    ASSERT_EQ(XSocketUtils::OpenPrivilegedUDP(162, &udp), 0);
    EXPECT_EQ(IntOption(udp, SOL_SOCKET, SO_TYPE), SOCK_DGRAM);
    EXPECT_EQ(BoundTo(udp), "0.0.0.0:162");
    EXPECT_EQ(IntOption(udp, SOL_SOCKET, SO_TIMESTAMP), 1);
    EXPECT_EQ(IntOption(udp, SOL_SOCKET, SO_BROADCAST), 1);

    ASSERT_EQ(XSocketUtils::OpenPrivilegedTCP(80, &tcp), 0);
    EXPECT_EQ(IntOption(tcp, SOL_SOCKET, SO_TYPE), SOCK_STREAM);
    EXPECT_EQ(BoundTo(tcp), "0.0.0.0:80");
    EXPECT_EQ(IntOption(tcp, SOL_SOCKET, SO_ACCEPTCONN), 0) << "listening is the client's";
    EXPECT_EQ(IntOption(tcp, SOL_SOCKET, SO_REUSEADDR), 1);

    ASSERT_EQ(XSocketUtils::OpenPrivilegedICMP(&icmp), 0);
    EXPECT_EQ(IntOption(icmp, SOL_SOCKET, SO_TYPE), SOCK_RAW);
    EXPECT_EQ(IntOption(icmp, SOL_SOCKET, SO_PROTOCOL), IPPROTO_ICMP);
    EXPECT_EQ(IntOption(icmp, SOL_SOCKET, SO_TIMESTAMP), 1);
    for (int fd : {udp, tcp, icmp}) close(fd);
}

TEST_F(HelperTest, PortInUseIsNamedAfterTheProcessHoldingItOnAllAddresses) {
    TQ_REQUIRE_TOOL("socat");
    PeerProcess all({"socat", "TCP4-LISTEN:80,reuseaddr", "EXEC:cat"}, {.netns = itsNs.Name()});
    PeerProcess one({"socat", "TCP4-LISTEN:81,bind=127.0.0.1", "EXEC:cat"}, {.netns = itsNs.Name()});
    PeerProcess udp({"socat", "-u", "UDP4-RECV:5353", "STDOUT"}, {.netns = itsNs.Name()});
    ASSERT_TRUE(all.WaitForTcpPort(80)) << all.Output();
    ASSERT_TRUE(one.WaitForTcpPort(81)) << one.Output();
    ASSERT_TRUE(udp.WaitForUdpPort(5353)) << udp.Output();
    EnterNetns inside(itsNs);
    ASSERT_TRUE(inside.Ok());

    XSocketUtils::SetAuthDaemonPathName(kHelper);
    SInt32 fd = -7;
    EXPECT_EQ(XSocketUtils::OpenPrivilegedTCP(80, &fd), -EADDRINUSE);
    EXPECT_EQ(fd, -7);
    Str255 owner;
    XSocketUtils::GetProcessNameForEADDRINUSE(owner);
    EXPECT_EQ(tqtest::P(owner), "socat[" + std::to_string(all.Pid()) + "]");

    Session helper({kHelper});
    EXPECT_EQ(helper.Ask("who udp 5353"), "socat[" + std::to_string(udp.Pid()) + "]");
    // Bound to one address only, or not held at all: nobody is named.
    EXPECT_EQ(helper.Ask("who tcp 81"), "error lsof");
    EXPECT_EQ(helper.Ask("who udp 80"), "error lsof");
    EXPECT_EQ(helper.CloseInput(), 0);
}

TEST_F(HelperTest, LoopEndsAndExitStatuses) {
    EnterNetns inside(itsNs);
    ASSERT_TRUE(inside.Ok());
    {
        Session helper({kHelper});
        int fd = -1;
        // The port is used modulo 65536.
        ASSERT_EQ(helper.Ask("open udp 70000", &fd), "okay");
        EXPECT_EQ(BoundTo(fd), "0.0.0.0:4464");
        close(fd);
        EXPECT_EQ(helper.Ask("init authsockd "), "error bad init arg");
        EXPECT_EQ(helper.ExitStatus(), 0);
    }
    {
        Session helper({kHelper});
        EXPECT_EQ(helper.Ask("quit\n"), "");
        EXPECT_EQ(helper.ExitStatus(), 0);
    }
    {
        Session helper({kHelper, "--self-repair"});
        EXPECT_EQ(helper.Reply(), "error repair unsupported");
        EXPECT_EQ(helper.ExitStatus(), 1) << "no file is made set-user-id here";
    }
}

TEST_F(HelperTest, PrivilegesComeFromCapabilitiesNotFromTheCaller) {
    TQ_REQUIRE_TOOL("setpriv");
    EnterNetns inside(itsNs);
    ASSERT_TRUE(inside.Ok());
    {
        Session helper(AsNobody(kHelper, {"--clear-groups"}));
        EXPECT_EQ(helper.Ask("init authsockd"), "repair");
        EXPECT_EQ(helper.Ask("open tcp 80"), "error bind " + std::to_string(EACCES));
        EXPECT_EQ(helper.Ask("open icmp"), "error socket " + std::to_string(EPERM));
        EXPECT_EQ(helper.CloseInput(), 0);
    }
    {
        const std::string caps = "+net_raw,+net_bind_service";
        Session helper(AsNobody(kHelper, {"--clear-groups", "--inh-caps=" + caps, "--ambient-caps=" + caps}));
        EXPECT_EQ(helper.Ask("init authsockd"), "okay");
        int fd = -1;
        EXPECT_EQ(helper.Ask("open tcp 80", &fd), "okay");
        EXPECT_EQ(BoundTo(fd), "0.0.0.0:80");
        close(fd);
        EXPECT_EQ(helper.CloseInput(), 0);
    }
}

// An installed helper: root's and the group's only, with the two
// capabilities; its group's members get the allowed low ports and no
// other, anyone else cannot run it at all.
void CheckInstalled(const std::string& installed, gid_t group) {
    SCOPED_TRACE(installed);
    struct stat info;
    ASSERT_EQ(stat(installed.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0750u);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_gid, group);
    std::string caps;
    ASSERT_EQ(tqtest::RunProgram({"getcap", installed}, &caps), 0);
    EXPECT_NE(caps.find("cap_net_bind_service,cap_net_raw=ep"), std::string::npos) << caps;
    {
        // In the file's group: the capabilities come with the program.
        Session helper(FullyNobody(installed, std::to_string(group)));
        EXPECT_EQ(helper.Ask("init authsockd"), "okay");
        int fd = -1;
        EXPECT_EQ(helper.Ask("open icmp", &fd), "okay");
        EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_TYPE), SOCK_RAW);
        close(fd);
        ASSERT_EQ(helper.Ask("open udp 161", &fd), "okay");
        EXPECT_EQ(BoundTo(fd), "0.0.0.0:161");
        close(fd);
        // Not one of the allowed ports, however it is spelt.
        for (const char* refused : {"open tcp 22", "open udp 22", "open tcp 65558", "open tcp -65514"}) {
            EXPECT_EQ(helper.Ask(refused, &fd), "error refused " + std::to_string(EACCES)) << refused;
            EXPECT_EQ(fd, -1) << refused;
        }
        EXPECT_EQ(helper.CloseInput(), 0);
    }
    {
        // Anyone else cannot run it at all.
        Session helper(FullyNobody(installed, "-"));
        EXPECT_EQ(helper.Ask("init authsockd"), "");
        EXPECT_NE(helper.ExitStatus(), 0);
    }
}

TEST_F(HelperTest, InstalledHelperServesItsGroupOnlyAndOnlyTheAllowedLowPorts) {
    TQ_REQUIRE_TOOL("getcap");
    tqtest::TempDir prefix;
    chmod(prefix.Path().c_str(), 0755);
    std::string log;
    ASSERT_EQ(tqtest::RunProgram({"cmake", "--install", TQ_BINARY_DIR, "--prefix", prefix.Path()}, &log), 0) << log;

    // scripts/run's step on a copy of the helper, for a group no one is in.
    const gid_t kGroup = 54321;
    std::string copy = prefix.File("topowatcherauthd");
    tqtest::WriteFileBytes(copy, tqtest::ReadFileBytes(kHelper));
    chmod(copy.c_str(), 0755);
    ASSERT_EQ(tqtest::RunProgram({TQ_SOURCE_DIR "/scripts/secure_helper", copy, std::to_string(kGroup)}, &log), 0)
        << log;

    EnterNetns inside(itsNs);
    ASSERT_TRUE(inside.Ok());
    CheckInstalled(prefix.File("bin/topowatcherauthd"), 0);
    CheckInstalled(copy, kGroup);
}

// Reading a capability, not trying ports: a helper on a host whose every
// low port is taken still holds its privileges.
TEST_F(HelperTest, PrivilegesHoldWhenEveryLowPortIsTaken) {
    EnterNetns inside(itsNs);
    ASSERT_TRUE(inside.Ok());
    // A socket for each low port, and room to spare.
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < 2048) {
        limit.rlim_cur = limit.rlim_max < 2048 ? limit.rlim_max : 2048;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    std::vector<int> held;
    for (int port = 1; port < 1024; ++port) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(UInt16(port));
        ASSERT_EQ(bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0) << port;
        held.push_back(fd);
    }
    {
        Session helper({kHelper});
        EXPECT_EQ(helper.Ask("init authsockd"), "okay");
        EXPECT_EQ(helper.CloseInput(), 0);
    }
    for (int fd : held) close(fd);
}

// The client's commands travel as messages: two written before the helper
// reads either are still two commands, and each gets its reply.
TEST_F(HelperTest, TwoCommandsWrittenBackToBackEachGetTheirAnswer) {
    EnterNetns inside(itsNs);
    ASSERT_TRUE(inside.Ok());
    RAuthSocketClient client{XString(kHelper)};
    client.StartServer(FALSE);
    ASSERT_TRUE(client.IsAuthorized());
    pid_t helper = client.GetHelperID();
    // Stopped for certain before the writes, so that it reads both at once.
    ASSERT_EQ(kill(helper, SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(helper, &status, WUNTRACED), helper);
    ASSERT_TRUE(WIFSTOPPED(status));
    client.WriteCommand("open udp 161");
    client.WriteCommand("open udp 162");
    ASSERT_EQ(kill(helper, SIGCONT), 0);
    for (const char* bound : {"0.0.0.0:161", "0.0.0.0:162"}) {
        char reply[RAuthSocketClient::kBufferSize] = {};
        int fd = -1;
        ASSERT_TRUE(client.ReadFD(reply, sizeof reply, &fd)) << bound;
        EXPECT_STREQ(reply, "okay");
        EXPECT_EQ(BoundTo(fd), bound);
        if (fd >= 0) close(fd);
    }
    EXPECT_TRUE(client.IsReady());
    client.StopServer();
}

// The daemon's configuration file can change the allowed ports only when
// no one but root could have written it or moved it into place.
TEST_F(HelperTest, ConfiguredPortsCountOnlyFromRootsOwnFile) {
    EnterNetns inside(itsNs);
    ASSERT_TRUE(inside.Ok());
    tqtest::TempDir dir;
    chmod(dir.Path().c_str(), 0755);
    std::string folder = dir.File("etc");
    std::string conf = folder + "/topowatcherd.conf";
    struct Case {
        const char* what;
        uid_t owner;
        mode_t fileMode, folderMode;
        bool link;
        bool widened;
    } cases[] = {
        {"root's own", 0, 0644, 0755, false, true},
        {"owned by nobody", 65534, 0644, 0755, false, false},
        {"group-writable", 0, 0664, 0755, false, false},
        {"in a folder anyone can write", 0, 0644, 0777, false, false},
        {"in a sticky folder", 0, 0644, 01777, false, true},
        {"reached through a link", 0, 0644, 0755, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        ASSERT_EQ(mkdir(folder.c_str(), c.folderMode), 0);
        chmod(folder.c_str(), c.folderMode);
        std::string target = c.link ? dir.File("real.conf") : conf;
        tqtest::WriteFileBytes(target, "User nobody\nPrivilegedPorts 22, 161\n");
        chmod(target.c_str(), c.fileMode);
        ASSERT_EQ(chown(target.c_str(), c.owner, 0), 0);
        if (c.link) {
            ASSERT_EQ(symlink(target.c_str(), conf.c_str()), 0);
        }

        // The path exactly as the daemon hands it on: the client reads it
        // from the daemon's configuration.
        Session helper({kHelper, "-f", conf});
        int fd = -1;
        EXPECT_EQ(helper.Ask("open tcp 22", &fd), c.widened ? "okay" : "error refused 13");
        if (fd >= 0) close(fd);
        // The file's list replaces the defaults when it counts.
        EXPECT_EQ(helper.Ask("open tcp 80", &fd), c.widened ? "error refused 13" : "okay");
        if (fd >= 0) close(fd);
        EXPECT_EQ(helper.Ask("open udp 161", &fd), "okay");
        if (fd >= 0) close(fd);
        EXPECT_EQ(helper.CloseInput(), 0);
    }
}

// The client hands the helper the daemon's configuration file.
TEST_F(HelperTest, TheDaemonsClientPassesItsConfigurationFile) {
    EnterNetns inside(itsNs);
    ASSERT_TRUE(inside.Ok());
    tqtest::TempDir dir;
    chmod(dir.Path().c_str(), 0755);
    tqtest::WriteFileBytes(dir.File("topowatcherd.conf"), "PrivilegedPorts 22\n");
    chmod(dir.File("topowatcherd.conf").c_str(), 0644);
    RTQDaemonConfig config;
    config.ParseConfigFile(dir.File("topowatcherd.conf").c_str());
    RTQDaemonConfig::Install(&config);
    XSocketUtils::SetAuthDaemonPathName(kHelper);
    SInt32 fd = -1;
    EXPECT_EQ(XSocketUtils::OpenPrivilegedTCP(22, &fd), 0);
    EXPECT_EQ(BoundTo(fd), "0.0.0.0:22");
    close(fd);
    EXPECT_EQ(XSocketUtils::OpenPrivilegedUDP(161, &fd), -EACCES);
    XSocketUtils::StopAuthDaemon();
    RTQDaemonConfig::Install(nullptr);
}

}  // namespace
