// The polled TCP socket on loopback, with plain BSD sockets on the other
// side: connecting by address and by name, refused and unresolvable
// connects, the master and its workers, buffered writes to a peer that does
// not read, the peer closing, and ports that go to the privileged helper.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>

#include "TestPeers.h"
#include "TestSupport.h"
#include "XSocketTCP.h"
#include "XSocketUtils.h"

using tqtest::MakeP;

namespace {

constexpr UInt32 kLoopback = 0x7F000001;

// Polls until done() holds; false only when a busy machine's generous
// bound passed first.
bool WaitFor(const std::function<bool()>& done, int ms = tqtest::kPeerPatienceMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        usleep(1000);
    }
    return true;
}

struct PlainListener {
    int fd = -1;
    UInt16 port = 0;
    explicit PlainListener(int rcvbuf = 0) { fd = tqtest::ListenLoopbackTcp(&port, rcvbuf); }
    ~PlainListener() { close(fd); }
    int Accept() { return accept(fd, nullptr, nullptr); }
};

int PlainConnect(UInt16 port) { return tqtest::ConnectLoopbackTcp(port); }

UInt16 LocalPort(int fd) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

// The clients in a listening socket's accept queue.
UInt32 Queued(int listening) {
    tcp_info info{};
    socklen_t len = sizeof info;
    if (getsockopt(listening, IPPROTO_TCP, TCP_INFO, &info, &len) < 0) return ~0u;
    return info.tcpi_unacked;
}

TEST(XSocketTCP, ConnectsByAddressAndByName) {
    for (const char* host : {"127.0.0.1", "localhost"}) {
        PlainListener peer;
        XSocketTCP s;
        const auto opened = std::chrono::steady_clock::now();
        s.Open(MakeP(host).data(), peer.port);
        ASSERT_TRUE(WaitFor([&] { return s.IsConnected(); })) << host;
        const auto waited = std::chrono::steady_clock::now() - opened;
        EXPECT_FALSE(s.IsDisconnected());
        EXPECT_EQ(s.GetRemoteAddress(), kLoopback);
        EXPECT_EQ(s.GetRemotePort(), peer.port);
        EXPECT_EQ(s.GetLocalAddress(), kLoopback);
        EXPECT_NE(s.GetLocalPort(), 0);
        // Milliseconds, within the test's own wait.
        EXPECT_LE(s.GetMillisecsConnecting(), UInt32(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() + 1));

        int other = peer.Accept();
        s.Write("hello", 5);
        char buf[16] = {};
        ASSERT_EQ(recv(other, buf, sizeof buf, 0), 5);
        EXPECT_EQ(std::string(buf), "hello");
        send(other, "back", 4, 0);
        SInt32 n = -1;
        ASSERT_TRUE(WaitFor([&] { return (n = s.Read(buf, sizeof buf)) > 0; }));
        EXPECT_EQ(std::string(buf, size_t(n)), "back");

        // The peer closing: the liveness peek notices, Read gives -1.
        close(other);
        ASSERT_TRUE(WaitFor([&] { return s.IsDisconnected(); }));
        EXPECT_EQ(s.GetState(), XSocketTCP::kSocketDisconnected);
        EXPECT_EQ(s.Read(buf, sizeof buf), -1);
    }
}

TEST(XSocketTCP, RefusedAndUnresolvableConnectsFail) {
    UInt16 closedPort;
    {
        PlainListener gone;
        closedPort = gone.port;
    }
    XSocketTCP refused;
    refused.Open(MakeP("127.0.0.1").data(), closedPort);
    bool everConnected = false;
    ASSERT_TRUE(WaitFor([&] {
        everConnected |= refused.IsConnected();
        return refused.IsDisconnected();
    }));
    EXPECT_FALSE(everConnected);
    EXPECT_EQ(refused.GetState(), XSocketTCP::kConnectFailed);

    XSocketTCP unknown;
    unknown.Open(MakeP("no-such-host.invalid").data(), 80);
    EXPECT_EQ(unknown.GetState(), XSocketTCP::kLookupIssued);
    everConnected = false;
    ASSERT_TRUE(WaitFor([&] {
        everConnected |= unknown.IsConnected();
        return unknown.IsDisconnected();
    }, 30000));
    EXPECT_FALSE(everConnected);

    // Closing during a lookup abandons it; closing twice is harmless.
    XSocketTCP abandoned;
    abandoned.Open(MakeP("localhost").data(), 9);
    abandoned.Close();
    abandoned.Close();
    EXPECT_TRUE(abandoned.IsDisconnected());
}

TEST(XSocketTCP, MasterAcceptsIntoWorkersMostRecentFirst) {
    UInt16 port = tqtest::FreeTcpPort();
    XSocketTCP master, first, second;
    master.Open(port);
    first.Open(port);
    second.Open(port);
    EXPECT_EQ(master.GetState(), XSocketTCP::kListenMaster);
    EXPECT_EQ(first.GetState(), XSocketTCP::kListenWorker);
    EXPECT_EQ(second.GetState(), XSocketTCP::kListenWorker);
    // A waiting worker answers with its master's address.
    EXPECT_EQ(first.GetLocalPort(), port);
    EXPECT_EQ(first.GetLocalAddress(), 0u);  // the master is bound to any address

    // Two clients queued before the master is asked: one call hands each
    // to a worker, the one opened last first.
    int a = PlainConnect(port);
    int b = PlainConnect(port);
    ASSERT_TRUE(WaitFor([&] { return Queued(master.GetSocketID()) == 2; }));
    EXPECT_TRUE(master.WaitsForClients());
    EXPECT_FALSE(master.IsConnected());
    ASSERT_EQ(second.GetState(), XSocketTCP::kSocketConnected);
    ASSERT_EQ(first.GetState(), XSocketTCP::kSocketConnected);
    EXPECT_EQ(second.GetRemotePort(), LocalPort(a));
    EXPECT_EQ(first.GetRemotePort(), LocalPort(b));
    EXPECT_EQ(second.GetLocalAddress(), kLoopback);
    EXPECT_EQ(second.GetRemoteAddress(), kLoopback);

    // No worker left: the third client waits in the queue, open, and goes
    // to the next worker opened. Meanwhile the master is not worth a wait.
    int c = PlainConnect(port);
    ASSERT_TRUE(WaitFor([&] { return Queued(master.GetSocketID()) == 1; }));
    EXPECT_FALSE(master.WaitsForClients());
    for (int i = 0; i < 3; i++) EXPECT_FALSE(master.IsConnected());
    char byte;
    EXPECT_EQ(recv(c, &byte, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, EAGAIN);
    XSocketTCP third;
    third.Open(port);
    EXPECT_TRUE(master.WaitsForClients());
    master.IsConnected();
    ASSERT_EQ(third.GetState(), XSocketTCP::kSocketConnected);
    EXPECT_EQ(third.GetRemotePort(), LocalPort(c));
    close(a);
    close(b);
    close(c);
    master.Close();
    // A new master can take the port again.
    XSocketTCP again;
    again.Open(port);
    EXPECT_EQ(again.GetState(), XSocketTCP::kListenMaster);
}

TEST(XSocketTCP, ALoneMasterClosesEveryClientAtOnce) {
    UInt16 port = tqtest::FreeTcpPort();
    XSocketTCP master;
    master.Open(port);
    EXPECT_TRUE(master.WaitsForClients());
    for (int i = 0; i < 2; i++) {
        int c = PlainConnect(port);
        char byte;
        ASSERT_TRUE(WaitFor([&] {
            master.IsConnected();
            return recv(c, &byte, 1, MSG_DONTWAIT) == 0;
        }));
        close(c);
    }
    EXPECT_EQ(master.GetState(), XSocketTCP::kListenMaster);
}

TEST(XSocketTCP, WritesToAPeerThatDoesNotReadAreKeptThenDropped) {
    PlainListener peer(2048);
    XSocketTCP s;
    s.Open(kLoopback, peer.port);
    ASSERT_TRUE(WaitFor([&] { return s.IsConnected(); }));
    int other = peer.Accept();
    // Loopback takes a lot before it pushes back: write until it does. The
    // kernel may grow its send buffer and take a first leftover at the next
    // try, so what counts is a try that leaves output buffered.
    std::string data(30000, 'x');
    std::string sent;
    bool pushedBack = false;
    for (int i = 0; i < 500 && !pushedBack; i++) {
        s.Write(data.data(), SInt32(data.size()));
        sent += data;
        pushedBack = !s.CanWrite();
    }
    ASSERT_TRUE(pushedBack);
    EXPECT_GT(s.GetWriteBufferLength(), 0u);
    // More output goes behind what is buffered.
    s.Write("END", 3);
    sent += "END";
    std::string received;
    char buf[65536];
    ASSERT_TRUE(WaitFor([&] {
        for (ssize_t n; (n = recv(other, buf, sizeof buf, MSG_DONTWAIT)) > 0;) received.append(buf, size_t(n));
        return s.CanWrite() && received.size() >= sent.size();
    }));
    EXPECT_TRUE(received == sent);

    // A peer that never drains is dropped at the buffer's limit.
    for (int i = 0; i < 2000 && !s.IsDisconnected(); i++) s.Write(data.data(), SInt32(data.size()));
    EXPECT_EQ(s.GetState(), XSocketTCP::kSocketDisconnected);
    EXPECT_LE(s.GetWriteBufferLength(), XSocketTCP::kMaxWriteBuffer);
    close(other);
}

TEST(XSocketTCP, PrivilegedPortsGoToTheHelper) {
    EXPECT_FALSE(XSocketTCP::IsPrivilegedPort(0));
    EXPECT_TRUE(XSocketTCP::IsPrivilegedPort(1));
    EXPECT_TRUE(XSocketTCP::IsPrivilegedPort(1024));
    EXPECT_FALSE(XSocketTCP::IsPrivilegedPort(1025));
    // Without a helper, port 1024 cannot be had even as root.
    XSocketUtils::SetAuthDaemonPathName("/nonexistent/topowatcherauthd");
    XSocketTCP privileged;
    EXPECT_XTHROW(privileged.Open(UInt16(1024)), -1);
    EXPECT_EQ(privileged.GetState(), XSocketTCP::kSocketInited);
    XSocketUtils::StopAuthDaemon();
}

}  // namespace
