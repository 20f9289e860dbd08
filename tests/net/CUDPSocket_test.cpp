#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "CUDPSocket.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XSocketUDP.h"
#include "XWaitSet.h"
#include "support/SocketTestSupport.h"

namespace {

using tqtest::Datagram;
using tqtest::Listening;
using tqtest::PlainUDP;

CUDPSocketX* OpenUDP(UInt16 port) { return New<CUDPSocketX>(&CUDPSocketX::IUDPSocket, port, SInt16(5000)); }

TEST(CUDPSocketX, AClosedPortIsReportedAndCostsNoLaterDatagram) {
    CUDPSocketX* s = OpenUDP(0);
    const UInt16 closed = tqtest::FreeUdpPort();
    s->Send(0x7F000001, "lost", 4, closed);
    usleep(50000);  // the kernel's port unreachable comes back at once
    // The kernel hands the report's error to the next send as well; the
    // datagram still goes out.
    PlainUDP peer;
    s->Send(0x7F000001, "after", 5, peer.Port());
    EXPECT_EQ(peer.ReceiveFrom(), "after");

    peer.SendTo(s->GetSocketPortNum(), "reply");
    Listening dependent(s);
    s->Poll();
    std::vector<Datagram> seen = dependent.Take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].unreachable) << "the report comes first";
    EXPECT_EQ(seen[0].source, 0x7F000001u);
    EXPECT_EQ(seen[0].type, closed);
    EXPECT_EQ(seen[0].data, "");
    EXPECT_FALSE(seen[1].unreachable);
    EXPECT_EQ(seen[1].data, "reply");
    EXPECT_EQ(seen[1].type, peer.Port());
    CObject::ForgetCObject(&s);
}

TEST(CUDPSocketX, ExchangesDatagramsWithKernelTimeStampsOnAPortTheKernelChose) {
    CUDPSocketX* s = OpenUDP(0);
    UInt16 port = s->GetSocketPortNum();
    EXPECT_GT(port, 1024);
    EXPECT_EQ(s->GetMaxPktLen(), 1600) << "the length asked for is not used";
    EXPECT_TRUE(s->IsIP_UDP());
    PlainUDP peer;

    s->Send(0x7F000001, "ping", 4, peer.Port());
    UInt32 from = 0;
    UInt16 fromPort = 0;
    EXPECT_EQ(peer.ReceiveFrom(&from, &fromPort), "ping");
    EXPECT_EQ(fromPort, port);

    timeval before;
    gettimeofday(&before, nullptr);
    peer.SendTo(port, std::string("pong\0!", 6));
    Listening dependent(s);
    s->Poll();
    timeval after;
    gettimeofday(&after, nullptr);
    std::vector<Datagram> seen = dependent.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].data, std::string("pong\0!", 6));
    EXPECT_EQ(seen[0].source, 0x7F000001u);
    EXPECT_EQ(seen[0].type, peer.Port());
    EXPECT_FALSE(s->IsUnreachable());
    // The kernel's receive time, not a time before the sending or after
    // the poll; never zero.
    EXPECT_TRUE(seen[0].when.IsValid());
    EXPECT_LE(UInt32(before.tv_sec), seen[0].when.seconds);
    EXPECT_LE(seen[0].when.seconds, UInt32(after.tv_sec));

    // Without the kernel's stamp the time stamp is 0/0.
    int off = 0;
    ASSERT_EQ(setsockopt(s->GetXSocket()->GetSocketID(), SOL_SOCKET, SO_TIMESTAMP, &off, sizeof(off)), 0);
    peer.SendTo(port, "late");
    s->Poll();
    seen = dependent.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].when.IsValid());
    CObject::ForgetCObject(&s);
}

TEST(CUDPSocketX, SeventySevenQueuedDatagramsTakeTwoPolls) {
    CUDPSocketX* s = OpenUDP(0);
    PlainUDP peer;
    for (int i = 0; i < 77; ++i) peer.SendTo(s->GetSocketPortNum(), std::to_string(i));
    Listening dependent(s);
    s->Poll();
    std::vector<Datagram> first = dependent.Take();
    ASSERT_EQ(first.size(), 76u);
    for (int i = 0; i < 76; ++i) {
        EXPECT_EQ(first[i].reason, 0x7000);
        EXPECT_EQ(first[i].holder, s);
        EXPECT_EQ(first[i].data, std::to_string(i));
    }
    s->Poll();
    std::vector<Datagram> second = dependent.Take();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].data, "76");
    s->Poll();
    EXPECT_TRUE(dependent.Take().empty());
    CObject::ForgetCObject(&s);
}

TEST(CUDPSocketX, KernelDropsAreCountedFromTheDatagramsThatFollow) {
    CUDPSocketX* s = OpenUDP(0);
    int small = 4096;
    ASSERT_EQ(setsockopt(s->GetXSocket()->GetSocketID(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    PlainUDP peer;
    const int sent = 500;
    for (int i = 0; i < sent; ++i) peer.SendTo(s->GetSocketPortNum(), std::string(200, 'd'));
    Listening dependent(s);
    size_t received = 0;
    for (int turn = 0; turn < 20; ++turn) {
        s->Poll();
        received += dependent.Take().size();
    }
    ASSERT_GT(received, 0u);
    ASSERT_LT(received, size_t(sent)) << "the buffer should have overflowed";
    // Drops after the last datagram queued are told by the next one.
    peer.SendTo(s->GetSocketPortNum(), "last");
    s->Poll();
    ASSERT_EQ(dependent.Take().size(), 1u);
    EXPECT_EQ(s->TakeDropCount(), UInt32(sent) - UInt32(received));
    EXPECT_EQ(s->TakeDropCount(), 0u);
    CObject::ForgetCObject(&s);
}

// The replies to a map's burst of requests can come faster than a turn of
// the loop reads them: 2,000 replies of SNMP size, queued before the first
// read, are all held (the system's default buffer holds a few hundred).
TEST(CUDPSocketX, HoldsTheRepliesOfAWholeBurstBeforeItIsRead) {
    CUDPSocketX* s = OpenUDP(0);
    PlainUDP peer;
    const int sent = 2000;
    for (int i = 0; i < sent; ++i) peer.SendTo(s->GetSocketPortNum(), std::string(300, 'r'));
    Listening dependent(s);
    size_t received = 0;
    for (int turn = 0; turn < sent / 76 + 2; ++turn) {
        s->Poll();
        received += dependent.Take().size();
    }
    EXPECT_EQ(received, size_t(sent));
    EXPECT_EQ(s->TakeDropCount(), 0u);
    CObject::ForgetCObject(&s);
}

// Datagrams read ahead are held in the socket: the loop must not sleep on
// them while the descriptor shows nothing.
TEST(CUDPSocketX, HeldDatagramsEndTheLoopsWaitAtOnce) {
    CUDPSocketX* s = OpenUDP(0);
    PlainUDP peer;
    for (const char* text : {"a", "b", "c"}) peer.SendTo(s->GetSocketPortNum(), text);
    XWaitSet first(XTickCount(), 600);
    s->AddWaits(first);
    ASSERT_EQ(first.Wait(), 1);
    ASSERT_EQ(s->Receive(), s);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s->GetPkt()), size_t(s->GetLength())), "a");

    XWaitSet second(XTickCount(), 600);
    s->AddWaits(second);
    EXPECT_EQ(second.GetWaitTicks(), 0u) << "two datagrams are held";
    second.Wait();
    Listening dependent(s);
    s->Poll();
    std::vector<Datagram> seen = dependent.Take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].data, "b");
    EXPECT_EQ(seen[1].data, "c");

    XWaitSet idle(XTickCount(), 600);
    s->AddWaits(idle);
    EXPECT_EQ(idle.GetWaitTicks(), 600u);
    CObject::ForgetCObject(&s);
}

TEST(CUDPSocketX, OversizedDatagramIsDroppedAndEndsThePollForThisTurn) {
    CUDPSocketX* s = OpenUDP(0);
    PlainUDP peer;
    peer.SendTo(s->GetSocketPortNum(), std::string(1600, 'a'));
    peer.SendTo(s->GetSocketPortNum(), std::string(1601, 'b'));
    peer.SendTo(s->GetSocketPortNum(), "after");
    Listening dependent(s);
    tqtest::CapturingDebug debug;
    s->Poll();
    std::vector<Datagram> seen = dependent.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].data, std::string(1600, 'a'));
    EXPECT_NE(debug.itsText.find("XSocketUDP_BSD: UDP packet is too big. Data ignored. 1600\r"), std::string::npos)
        << debug.itsText;
    s->Poll();
    seen = dependent.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].data, "after");
    CObject::ForgetCObject(&s);
}

// One system call takes what is waiting, up to a batch; the rest stays in
// the kernel's queue until the batch is handed out.
TEST(XSocketUDP, ABurstIsReadABatchAtATimeAndHandedOutInOrder) {
    XSocketUDP udp;
    udp.Open(0);
    PlainUDP peer;
    const int sent = XSocketUDP::kBatchDatagrams + 1;
    for (int i = 0; i < sent; ++i) peer.SendTo(udp.GetLocalPort(), std::to_string(i));
    auto receive = [&udp] { return tqtest::ReceiveText(udp); };
    // The first datagram the kernel still holds.
    auto nextQueued = [&udp] {
        char buffer[64];
        ssize_t n = recv(udp.GetSocketID(), buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
        return n < 0 ? std::string("(none)") : std::string(buffer, size_t(n));
    };
    EXPECT_FALSE(udp.HasHeld());
    EXPECT_EQ(receive(), "0");
    EXPECT_EQ(nextQueued(), std::to_string(sent - 1)) << "a whole batch was read at once";
    for (int i = 1; i < sent - 1; ++i) {
        EXPECT_TRUE(udp.HasHeld());
        EXPECT_EQ(receive(), std::to_string(i));
    }
    EXPECT_FALSE(udp.HasHeld());
    EXPECT_EQ(nextQueued(), std::to_string(sent - 1));
    EXPECT_EQ(receive(), std::to_string(sent - 1));
    EXPECT_EQ(receive(), "(none)");
}

TEST(XSocketUDP, OpenFailuresRaiseTheSystemErrorAndLeaveTheSocketClosed) {
    PlainUDP holder;
    // Holding the port on the loopback address keeps a wildcard bind out.
    XSocketUDP udp;
    EXPECT_XTHROW(udp.Open(holder.Port()), EADDRINUSE);
    EXPECT_EQ(udp.GetSocketID(), XSocketUDP::kNullSocketID);
    // The adapter raises it from its initialiser, so New disposes it.
    EXPECT_XTHROW(OpenUDP(holder.Port()), EADDRINUSE);
    udp.Open(0);
    EXPECT_NE(udp.GetSocketID(), XSocketUDP::kNullSocketID);
    EXPECT_ASSERTION(udp.Open(0), "itsSocketID == kNullSocketID");
}

TEST(XSocketUDP, SendFailuresGoToTheDebugOutputOnly) {
    XSocketUDP udp;
    udp.Send(0x7F000001, 9, "x", 1);  // closed: nothing at all
    udp.Open(0);
    tqtest::CapturingDebug debug;
    udp.Send(0x7F000001, 0, "x", 1);  // port 0 is no destination
    EXPECT_EQ(debug.itsText, "XSocketUDP_BSD: sendto errno " + std::to_string(EINVAL) + "\r");
}

TEST(XSocketUDP, MulticastGroupsMustBeMulticastAddresses) {
    XSocketUDP udp;
    udp.AddMulticast(0x0A000001);  // closed: nothing
    udp.Open(0);
    EXPECT_ASSERTION(udp.AddMulticast(0x0A000001), "IN_MULTICAST( addr)");
    EXPECT_ASSERTION(udp.DropMulticast(0xF0000001), "IN_MULTICAST( addr)");
}

}  // namespace
