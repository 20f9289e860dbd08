// The Open Transport datagram back-ends over the stand-in, on loopback: UDP
// datagrams both ways, unreachable reports and their bound, bind errors,
// send errors in the log; ICMP echoes through the raw socket from the
// privileged helper, and the reply records of the data handler.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "CUDPSocketOT.h"
#include "support/FakeTicks.h"
#include "ICMPSocketOT.h"
#include "support/SocketTestSupport.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XByteOrder.h"
#include "XSocketUtils.h"

namespace {

using tqtest::CapturingDebug;

// Polls the socket until it delivers something or two seconds pass.
CSocket* ReceiveSoon(CSocket* socket) {
    for (int i = 0; i < 2000; ++i) {
        if (CSocket* got = socket->Receive()) return got;
        usleep(1000);
    }
    return nullptr;
}

struct UDPOT {
    CUDPSocketOT* socket;
    explicit UDPOT(UInt16 port = 0) : socket(New<CUDPSocketOT>(&CUDPSocketOT::IUDPSocket, port, SInt16(0))) {}
    ~UDPOT() { CObject::ForgetCObject(&socket); }
};

TEST(CUDPSocketOT, ExchangesDatagramsOnLoopback) {
    const SInt32 before = OTCountOpenProviders();
    {
        UDPOT ot;
        const UInt16 port = ot.socket->GetSocketPortNum();
        EXPECT_NE(port, 0);
        tqtest::PlainUDP peer;
        peer.SendTo(port, "request");
        CSocket* got = ReceiveSoon(ot.socket);
        ASSERT_EQ(got, ot.socket);
        EXPECT_FALSE(ot.socket->IsUnreachable());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(got->GetPkt()), size_t(got->GetLength())), "request");
        EXPECT_EQ(got->GetSource(), 0x7F000001u);
        EXPECT_EQ(got->GetType(), peer.Port());
        EXPECT_TRUE(got->GetTimestamp().IsValid());
        EXPECT_EQ(ot.socket->Receive(), nullptr);

        ot.socket->Send(0x7F000001, "reply", 5, peer.Port());
        UInt16 from = 0;
        EXPECT_EQ(peer.ReceiveFrom(nullptr, &from), "reply");
        EXPECT_EQ(from, port);

        // A datagram longer than the 1600-byte buffer is cut to it.
        peer.SendTo(port, std::string(2000, 'x'));
        got = ReceiveSoon(ot.socket);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->GetLength(), 1600);
    }
    EXPECT_EQ(OTCountOpenProviders(), before);
}

TEST(CUDPSocketOT, ReportsUnreachableDestinationsBeforeData) {
    UDPOT ot;
    const UInt16 closed = tqtest::FreeUdpPort();
    ot.socket->Send(0x7F000001, "anyone?", 7, closed);
    CSocket* got = ReceiveSoon(ot.socket);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(ot.socket->IsUnreachable());
    EXPECT_EQ(got->GetLength(), 0);
    EXPECT_EQ(got->GetType(), closed);
    EXPECT_EQ(got->GetSource(), 0x7F000001u);

    // More reports than the queue holds: the later ones are dropped, and
    // every send still leaves (the kernel's pending error is taken first).
    tqtest::PlainUDP peer;
    for (int i = 0; i < 18; ++i) ot.socket->Send(0x7F000001, "x", 1, closed);
    ot.socket->Send(0x7F000001, "after", 5, peer.Port());
    EXPECT_EQ(peer.ReceiveFrom(), "after");
    usleep(50000);
    OTIdle();
    EXPECT_EQ(ot.socket->GetOTSocket()->GetErrorQueueCount(), SInt32(OTSocket::kMaxErrorQueueCount));
    int reports = 0;
    while (ot.socket->Receive() != nullptr && ot.socket->IsUnreachable()) ++reports;
    EXPECT_EQ(reports, SInt32(OTSocket::kMaxErrorQueueCount));
}

TEST(CUDPSocketOT, BindErrorsAreRaised) {
    tqtest::PlainUDP holder;
    EXPECT_XTHROW(New<CUDPSocketOT>(&CUDPSocketOT::IUDPSocket, holder.Port(), SInt16(0)), kOTAddressBusyErr);
    EXPECT_EQ(OTCountOpenProviders(), 0);
}

TEST(CUDPSocketOT, SendErrorsAreLoggedOncePerTick) {
    tqtest::FakeTicks ticks;
    UDPOT ot;
    CapturingDebug debug;
    const std::string big(65535, 'b');
    // Too long for a UDP datagram (EMSGSIZE, -3239 as Open Transport says).
    ot.socket->Send(0x7F000001, big.data(), 65535, 9);
    ot.socket->Send(0x7F000001, big.data(), 65535, 9);
    EXPECT_EQ(debug.itsText, "Error sending udp packet. (Err = -3239)\r");
    ticks.Set(1);
    ot.socket->Send(0x7F000001, big.data(), 65535, 9);
    EXPECT_EQ(debug.itsText, "Error sending udp packet. (Err = -3239)\rError sending udp packet. (Err = -3239)\r");
}

// ---------------------------------------------------------------------------
// ICMP

class ICMPSocketOTTest : public ::testing::Test {
protected:
    void SetUp() override {
        XSocketUtils::StopAuthDaemon();
        XSocketUtils::SetAuthDaemonPathName(TQ_HELPER_PROGRAM);
    }
    void TearDown() override { XSocketUtils::StopAuthDaemon(); }
};

TEST_F(ICMPSocketOTTest, EchoesComeBackThroughTheRawEndpoint) {
    ICMPSocketOT icmp;
    ASSERT_EQ(icmp.GetError(), 0);
    std::string data(20, '\0');
    ASSERT_EQ(icmp.SetEchoData(data.data(), UInt32(data.size())), 0);
    ASSERT_TRUE(icmp.Send(0x7F000001, 0x2345));
    // The request on the wire: ICMPSocketX's layout with the handler's tag.
    const unsigned char* r = icmp.GetRequest();
    EXPECT_EQ(icmp.GetRequestLength(), 28u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 8), 4), "tQ!r");
    EXPECT_EQ(GetBE32(r + 12), UInt32(icmp.GetHandler()->GetPacketDataID()));
    EXPECT_EQ(ChecksumIP(r, 28, 0), 0);
    UInt32 addr = 0, rtt = 99999;
    UInt16 id = 0;
    Boolean got = FALSE;
    for (int i = 0; i < 2000 && !got; ++i) {
        got = icmp.Receive(addr, id, rtt);
        if (!got) usleep(1000);
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(addr, 0x7F000001u);
    EXPECT_EQ(id, 0x2345);
    EXPECT_LT(rtt, 1000u);
    EXPECT_FALSE(icmp.Receive(addr, id, rtt));
}

TEST_F(ICMPSocketOTTest, WithoutTheHelperTheErrorIsKept) {
    tqtest::TempDir dir;
    XSocketUtils::StopAuthDaemon();
    XSocketUtils::SetAuthDaemonPathName(dir.File("missing").c_str());
    ICMPSocketOT icmp;
    EXPECT_EQ(icmp.GetError(), kOTAccessErr);
    EXPECT_EQ(OTCountOpenProviders(), 1);
}

// An echo reply to a request of the handler, as the raw socket reads it.
std::vector<unsigned char> Reply(const ICMPSocketDataHandler& handler, UInt16 id, UInt32 requestLen) {
    std::vector<unsigned char> d(20 + requestLen, 0);
    d[0] = 0x45;
    d[9] = 1;
    unsigned char* m = &d[20];
    OTTimeStamp sent;
    OTGetTimeStamp(&sent);
    sent -= 5000;  // sent 5 ms ago
    PutBE32(m + 16, UInt32(sent >> 32));
    PutBE32(m + 20, UInt32(sent));
    ICMPSocketX::SealRequest(m, requestLen, id, handler.GetPacketDataID());
    m[0] = 0;
    PutBE16(m + 2, 0);
    PutBE16(m + 2, ChecksumIP(m, requestLen, 0));
    return d;
}

TEST(ICMPSocketDataHandler, KeepsOurRepliesOldestFirstInReusedRecords) {
    CapturingDebug debug;
    ICMPSocketDataHandler handler;
    EXPECT_EQ(handler.GetReplyRecordCount(), 10);
    EXPECT_EQ(handler.GetFreeReplyCount(), 10);
    for (UInt16 id = 1; id <= 12; ++id) {
        std::vector<unsigned char> d = Reply(handler, id, 72);
        ASSERT_TRUE(handler.AcceptReply(d.data(), SInt32(d.size()), 0x0A000000u + id));
    }
    // Others' replies, a damaged one and one of another length are refused.
    std::vector<unsigned char> foreign = Reply(handler, 99, 72);
    foreign[20 + 15] ^= 1;
    PutBE16(&foreign[22], 0);
    PutBE16(&foreign[22], ChecksumIP(&foreign[20], 72, 0));
    EXPECT_FALSE(handler.AcceptReply(foreign.data(), SInt32(foreign.size()), 1));
    std::vector<unsigned char> damaged = Reply(handler, 98, 72);
    damaged[60] ^= 0x10;
    EXPECT_FALSE(handler.AcceptReply(damaged.data(), SInt32(damaged.size()), 1));
    std::vector<unsigned char> longer = Reply(handler, 97, 80);
    EXPECT_FALSE(handler.AcceptReply(longer.data(), SInt32(longer.size()), 1));
    EXPECT_FALSE(handler.AcceptReply(longer.data(), 27, 1));

    EXPECT_EQ(handler.GetReplyRecordCount(), 12);
    EXPECT_EQ(handler.GetFreeReplyCount(), 0);
    UInt32 addr, rtt;
    UInt16 id;
    for (UInt16 expected = 1; expected <= 6; ++expected) {
        ASSERT_TRUE(handler.Receive(addr, id, rtt));
        EXPECT_EQ(id, expected);
        EXPECT_EQ(addr, 0x0A000000u + expected);
        EXPECT_GE(rtt, 5u);
        EXPECT_LT(rtt, 1000u);
    }
    // Replies arriving while older ones wait come out after them.
    std::vector<unsigned char> late = Reply(handler, 13, 72);
    ASSERT_TRUE(handler.AcceptReply(late.data(), SInt32(late.size()), 13));
    for (UInt16 expected = 7; expected <= 13; ++expected) {
        ASSERT_TRUE(handler.Receive(addr, id, rtt));
        EXPECT_EQ(id, expected);
    }
    EXPECT_FALSE(handler.Receive(addr, id, rtt));
    EXPECT_EQ(handler.GetReplyRecordCount(), 12);
    EXPECT_EQ(handler.GetFreeReplyCount(), 12);
}

}  // namespace
