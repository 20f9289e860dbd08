// The peer fixture against ip and socat: a namespace with a veth pair
// carries a datagram to a peer inside and back, our own thread can enter
// it, and peers end when asked.
#include "TestPeers.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

using namespace tqtest;

namespace {

int BoundUdpSocket(const std::string& address) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &sin.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TEST(TestPeers, EchoPeerInsideANamespaceAnswersOverTheVeth) {
    TQ_REQUIRE_TOOL("ip");
    TQ_REQUIRE_TOOL("socat");
    NetNamespace ns("fixture");
    ASSERT_TRUE(ns.Ok());
    ASSERT_TRUE(ns.AddVeth());
    UInt16 port = 40000 + getpid() % 20000;
    PeerProcess echo({"socat", "UDP4-RECVFROM:" + std::to_string(port) + ",bind=" + ns.InsideAddress() + ",fork",
                      "EXEC:cat"},
                     {.netns = ns.Name()});
    ASSERT_TRUE(echo.WaitForUdpPort(port)) << echo.Output();

    int fd = BoundUdpSocket(ns.HostAddress());
    ASSERT_GE(fd, 0);
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, ns.InsideAddress().c_str(), &to.sin_addr);
    ASSERT_EQ(sendto(fd, "ping", 4, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 4);
    char buf[16] = {};
    EXPECT_EQ(recv(fd, buf, sizeof buf, 0), 4);
    EXPECT_STREQ(buf, "ping");
    close(fd);

    // Stopped by process id: the peer (and the child its fork made) end.
    int status = echo.Stop();
    EXPECT_TRUE(WIFSIGNALED(status) || WIFEXITED(status));
    EXPECT_FALSE(echo.Running());
}

TEST(TestPeers, AThreadEntersTheNamespaceAndComesBack) {
    TQ_REQUIRE_TOOL("ip");
    NetNamespace ns("enter");
    ASSERT_TRUE(ns.Ok());
    ASSERT_TRUE(ns.AddVeth());
    {
        EnterNetns inside(ns);
        ASSERT_TRUE(inside.Ok());
        // Inside, the veth end exists and its address can be bound.
        EXPECT_NE(if_nametoindex(ns.InsideInterface().c_str()), 0u);
        int fd = BoundUdpSocket(ns.InsideAddress());
        EXPECT_GE(fd, 0);
        if (fd >= 0)
            close(fd);
    }
    // Back home the inside address is not ours.
    EXPECT_EQ(if_nametoindex(ns.InsideInterface().c_str()), 0u);
    EXPECT_LT(BoundUdpSocket(ns.InsideAddress()), 0);
}

TEST(TestPeers, ProgramsRunInsideSeeOnlyTheirNamespace) {
    TQ_REQUIRE_TOOL("ip");
    NetNamespace ns("run");
    ASSERT_TRUE(ns.Ok());
    std::string out;
    EXPECT_EQ(ns.Run({"ip", "-o", "link", "show"}, &out), 0);
    EXPECT_NE(out.find("lo:"), std::string::npos);
    EXPECT_EQ(out.find("eth"), std::string::npos) << out;
    EXPECT_EQ(RunProgram({"false"}), 1);
    EXPECT_TRUE(FindTool("no-such-program-here").empty());
}

TEST(TestPeers, APeerRunsAsAnotherUserAndEndsWhenStopped) {
    PeerProcess peer({"sh", "-c", "id -u; exec sleep 60"}, {.user = "nobody"});
    ASSERT_NE(peer.Pid(), 0);
    ASSERT_TRUE(peer.WaitForOutput("\n"));
    EXPECT_EQ(peer.Output(), "65534\n");
    EXPECT_TRUE(peer.Running());
    int status = peer.Stop();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}
