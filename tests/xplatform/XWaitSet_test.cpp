// The main loop's wait: ticks turned into the poll time-out against the
// tick clock, the bounds, and real descriptors that end the wait at once;
// and the turn after it, where what the wait saw decides which sockets
// are read and which listeners accept.
#include "XWaitSet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TestPeers.h"
#include "XDateTime.h"
#include "XSocketTCP.h"
#include "XSocketUDP.h"

namespace {

UInt64 gNanoseconds = 0;
UInt64 FakeClock() { return gNanoseconds; }

class WaitSetTest : public testing::Test {
protected:
    void SetUp() override {
        gNanoseconds = 4000000000;
        XSetTickClock(FakeClock);
        XTickCount();  // tick 0 starts here
        gNanoseconds = 5000000000;
        now = XTickCount();
    }
    void TearDown() override {
        XSetTickClock(nullptr);
        XWaitSet::SetPollFunction(nullptr);
    }
    UInt32 now = 0;
};

}  // namespace

TEST_F(WaitSetTest, TheNearestTickBecomesTheTimeOut) {
    struct Case {
        const char* what;
        void (*add)(XWaitSet&, UInt32 now);
        UInt64 clockPastTick;  // nanoseconds into the current tick
        int milliseconds;
    } cases[] = {
        {"nothing: the longest wait", [](XWaitSet&, UInt32) {}, 0, 1000},
        {"work now", [](XWaitSet& w, UInt32 n) { w.WakeAt(n + 30); w.WakeNow(); }, 0, 0},
        {"due now", [](XWaitSet& w, UInt32 n) { w.WakeAt(n); }, 0, 0},
        {"overdue", [](XWaitSet& w, UInt32 n) { w.WakeAt(n - 5); }, 0, 0},
        {"500 ms", [](XWaitSet& w, UInt32 n) { w.WakeAt(n + 30); }, 0, 500},
        {"the nearer of two", [](XWaitSet& w, UInt32 n) { w.WakeAt(n + 45); w.WakeAt(n + 30); }, 0, 500},
        {"past a tick: one later", [](XWaitSet& w, UInt32 n) { w.WakePast(n + 29); }, 0, 500},
        {"past 0 is at once", [](XWaitSet& w, UInt32) { w.WakePast(0); }, 0, 0},
        {"beyond the longest", [](XWaitSet& w, UInt32 n) { w.WakeAt(n + 600); }, 0, 1000},
        {"soon", [](XWaitSet& w, UInt32) { w.WakeSoon(); }, 0, 17},
        // Part of the tick has gone: the wait ends when the tick begins.
        {"mid-tick", [](XWaitSet& w, UInt32 n) { w.WakeAt(n + 1); }, 10000000, 7},
    };
    for (const Case& c : cases) {
        gNanoseconds = 5000000000 + c.clockPastTick;
        XWaitSet wait(now, 60);
        c.add(wait, now);
        EXPECT_EQ(wait.GetTimeoutMilliseconds(), c.milliseconds) << c.what;
    }
    // At tick 0 itself, 0 is not yet past.
    XWaitSet atZero(0, 60);
    atZero.WakePast(0);
    EXPECT_EQ(atZero.GetWaitTicks(), 1u);
}

TEST_F(WaitSetTest, TheWaitEndsWhenTheTickHasComeOrADescriptorIsReady) {
    static int sTimeout;
    static nfds_t sCount;
    XWaitSet::SetPollFunction([](pollfd*, nfds_t count, int ms) {
        sTimeout = ms;
        sCount = count;
        gNanoseconds += UInt64(ms) * 1000000;
        return 0;
    });
    XWaitSet wait(now, 60);
    wait.AddDescriptor(-1);  // ignored
    wait.AddDescriptor(0);
    wait.WakeAt(now + 30);
    EXPECT_EQ(wait.Wait(), 0);
    EXPECT_EQ(sTimeout, 500);
    EXPECT_EQ(sCount, 1u);
    EXPECT_EQ(XTickCount(), now + 30);

    // The real poll: a readable pipe ends a wait of the longest time at once.
    XWaitSet::SetPollFunction(nullptr);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    XWaitSet ready(XTickCount(), 600000);
    ready.AddDescriptor(fds[0]);
    EXPECT_EQ(ready.Wait(), 1);
    XWaitSet none(XTickCount(), 600000);
    int empty[2];
    ASSERT_EQ(pipe(empty), 0);
    none.AddDescriptor(empty[0]);
    none.WakeNow();
    EXPECT_EQ(none.Wait(), 0);
    for (int fd : {fds[0], fds[1], empty[0], empty[1]}) close(fd);
}

// ---------------------------------------------------------------------------
// The turn after a wait

namespace {

// poll() that finds nothing ready, whatever is queued.
int NothingReady(pollfd* fds, nfds_t count, int) {
    for (nfds_t i = 0; i < count; ++i) fds[i].revents = 0;
    return 0;
}

// One wait of the main loop on the sockets. idle: poll() finds nothing
// ready, as when the bytes come just after it; else the real poll(),
// which ends at once on what is already queued.
void Turn(const std::vector<std::pair<int, XReadiness*>>& sockets, bool idle) {
    XWaitSet::PollFunction before = XWaitSet::SetPollFunction(idle ? NothingReady : nullptr);
    XWaitSet wait(XTickCount(), 60);
    for (const auto& [fd, readiness] : sockets) wait.AddDescriptor(fd, POLLIN, readiness);
    wait.Wait();
    XWaitSet::SetPollFunction(before);
}

// The clients in a listening socket's accept queue.
UInt32 QueuedClients(int listening) {
    tcp_info info{};
    socklen_t len = sizeof info;
    if (getsockopt(listening, IPPROTO_TCP, TCP_INFO, &info, &len) < 0) return ~0u;
    return info.tcpi_unacked;
}

}  // namespace

TEST(WaitSetTurn, ADatagramSocketIsReadOnlyWhenTheWaitSawIt) {
    XSocketUDP socket;
    socket.Open(0);
    int sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sender, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(socket.GetLocalPort());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto send = [&](const char* text) {
        ASSERT_EQ(sendto(sender, text, strlen(text), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  ssize_t(strlen(text)));
    };
    auto receive = [&]() { return tqtest::ReceiveText(socket); };
    std::vector<std::pair<int, XReadiness*>> watched = {{socket.GetSocketID(), socket.GetReadiness()}};

    // Not watched yet: read whenever asked, as before any wait.
    send("first");
    EXPECT_EQ(receive(), "first");

    // QueuedClients after the wait looked: left for the next turn, not lost.
    send("late");
    Turn(watched, true);
    EXPECT_EQ(receive(), "(none)");
    EXPECT_EQ(receive(), "(none)");
    Turn(watched, false);
    EXPECT_EQ(receive(), "late");

    // Read empty once in a turn: what comes later in that turn waits for
    // the next wait.
    EXPECT_EQ(receive(), "(none)");
    send("after");
    EXPECT_EQ(receive(), "(none)");
    Turn(watched, false);
    EXPECT_EQ(receive(), "after");
    close(sender);
}

TEST(WaitSetTurn, AListenerAcceptsOnlyWhenTheWaitSawAClient) {
    UInt16 port = tqtest::FreeTcpPort();
    XSocketTCP master, first, second;
    master.Open(port);
    first.Open(port);
    second.Open(port);
    std::vector<std::pair<int, XReadiness*>> watched = {{master.GetSocketID(), master.GetReadiness()}};

    // Nothing pending as far as the wait saw: the queue is not looked at.
    int a = tqtest::ConnectLoopbackTcp(port);
    ASSERT_GE(a, 0);
    Turn(watched, true);
    EXPECT_FALSE(master.IsConnected());
    EXPECT_EQ(QueuedClients(master.GetSocketID()), 1u) << "the client is still queued";
    EXPECT_FALSE(second.IsConnected());
    EXPECT_FALSE(first.IsConnected());

    // The wait sees it: taken, and the queue is found empty.
    Turn(watched, false);
    EXPECT_FALSE(master.IsConnected());
    EXPECT_TRUE(second.IsConnected()) << "the worker opened last is served first";
    EXPECT_FALSE(first.IsConnected());

    // A client after that, in the same turn, waits for the next wait.
    int b = tqtest::ConnectLoopbackTcp(port);
    ASSERT_GE(b, 0);
    EXPECT_FALSE(master.IsConnected());
    EXPECT_FALSE(first.IsConnected());
    Turn(watched, false);
    EXPECT_FALSE(master.IsConnected());
    EXPECT_TRUE(first.IsConnected());
    close(a);
    close(b);
}

TEST(WaitSetTurn, AConnectionIsReadAndItsPeerLookedAtOnlyWhenTheWaitSawIt) {
    UInt16 port = tqtest::FreeTcpPort();
    XSocketTCP master, worker;
    master.Open(port);
    worker.Open(port);
    int peer = tqtest::ConnectLoopbackTcp(port);
    ASSERT_GE(peer, 0);
    Turn({{master.GetSocketID(), master.GetReadiness()}}, false);
    master.IsConnected();
    ASSERT_TRUE(worker.IsConnected());
    std::vector<std::pair<int, XReadiness*>> watched = {{worker.GetSocketID(), worker.GetReadiness()}};
    char buffer[64];

    // Accepted in this turn, never waited on: read at once.
    ASSERT_EQ(send(peer, "hello", 5, 0), 5);
    EXPECT_EQ(worker.Read(buffer, sizeof buffer), 5);

    // Bytes and the peer's end after the wait: neither is seen in the turn.
    Turn(watched, true);
    ASSERT_EQ(send(peer, "more", 4, 0), 4);
    shutdown(peer, SHUT_WR);
    EXPECT_EQ(worker.Read(buffer, sizeof buffer), -1);
    EXPECT_TRUE(worker.IsConnected());
    EXPECT_FALSE(worker.IsDisconnected());

    // The next wait sees both: the bytes, then the end.
    Turn(watched, false);
    EXPECT_EQ(worker.Read(buffer, sizeof buffer), 4);
    EXPECT_EQ(worker.Read(buffer, sizeof buffer), -1);
    EXPECT_TRUE(worker.IsDisconnected());
    close(peer);
}
