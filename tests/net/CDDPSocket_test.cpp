/*
 * Checks DDP sockets in both of their modes: native, which must fail where the kernel has no
 * AppleTalk, and carried over UDP on loopback. In the second mode a datagram goes from the socket
 * to a plain UDP responder, and the answers come back through Poll to a listening dependent. The
 * mode is one setting shared by the whole program, with 0 for native. The fixture therefore sets a
 * base port before any socket is opened and puts 0 back afterwards, which the native test relies
 * on.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

#include "CDDPSocket.h"
#include "TestSupport.h"
#include "XByteOrder.h"
#include "XSocketDDP.h"
#include "support/SocketTestSupport.h"

namespace {

using tqtest::Datagram;
using tqtest::Listening;
using tqtest::PlainUDP;

CDDPSocketX* OpenDDP(SInt16 socketNumber) {
    return New<CDDPSocketX>(&CDDPSocketX::IDDPSocket, socketNumber, SInt16(32767));
}

TEST(CDDPSocketX, NativeSocketFailsWithoutAppleTalkInTheKernel) {
    ASSERT_EQ(XSocketDDP::GetOverUDP(), 0) << "native is the default";
    EXPECT_XTHROW(OpenDDP(0), EAFNOSUPPORT);
}

TEST(XSocketDDP, HeaderCarriesLengthTypeAndDestination) {
    unsigned char h[13];
    XSocketDDP::BuildHeader(h, 0x12345602, 4, 100);
    // The destination 0x12345602 is network 0x1234, node 0x56, socket 2, found at offsets 4, 8 and
    // 10. The length 0x71 is 113: 100 data bytes and the 13 of the header. The type is the last
    // byte.
    const unsigned char expected[13] = {0x00, 0x71, 1, 0, 0x12, 0x34, 0, 0, 0x56, 0, 0x02, 0, 4};
    // Both strings are built with an explicit length, since the header contains zero bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h), 13), std::string(reinterpret_cast<const char*>(expected), 13));
}

// DDP over UDP on loopback, with a responder standing for node 7.9.
class DDPOverUDP : public testing::Test {
protected:
    void SetUp() override {
        // A base of our own, so that parallel test programs do not meet.
        base = UInt16(20000 + (getpid() % 2000) * 20);
        ASSERT_TRUE(XSocketDDP::SetOverUDP(base));
    }
    void TearDown() override { XSocketDDP::SetOverUDP(0); }
    UInt16 base = 0;
};

TEST_F(DDPOverUDP, DatagramsCarryTheUnchangedHeaderBothWays) {
    CDDPSocketX* s = OpenDDP(0);
    UInt16 mine = s->GetSocketPortNum();
    // Asking for socket 0 lets the socket choose a free number, which must fall in 128 to 254.
    EXPECT_GE(mine, 128);
    EXPECT_LE(mine, 254);
    EXPECT_TRUE(s->IsAT_DDP());
    EXPECT_EQ(s->GetMaxPktLen(), 586);

    // The responder: node 7.9 is 127.0.7.9, its socket 4 is base + 4.
    PlainUDP responder(0x7F000709, UInt16(base + 4));
    std::string data(100, 'x');
    s->Send(0x00070904, data.data(), UInt16(data.size()), 4);
    UInt32 from = 0;
    UInt16 fromPort = 0;
    std::string request = responder.ReceiveFrom(&from, &fromPort);
    ASSERT_EQ(request.size(), 113u);
    const unsigned char* h = reinterpret_cast<const unsigned char*>(request.data());
    EXPECT_EQ(h[0], 0x00);
    EXPECT_EQ(h[1], 0x71);
    EXPECT_EQ(GetBE16(h + 4), 7);
    EXPECT_EQ(h[8], 9);
    EXPECT_EQ(h[10], 4);
    EXPECT_EQ(h[12], 4);
    EXPECT_EQ(request.substr(13), data);
    EXPECT_EQ(from, 0x7F000001u) << "our own node is 0.1";
    EXPECT_EQ(fromPort, base + mine);

    // The reply: a DDP type of its own and 5 data bytes.
    unsigned char header[13];
    // Addressed to network 0, node 1 and the socket's own number. BuildHeader leaves the source
    // fields zero, so the source 7.9, socket 4, expected below has to come from the UDP sender's
    // address and port.
    XSocketDDP::BuildHeader(header, 0x00000100 | mine, 2, 5);
    std::string reply = std::string(reinterpret_cast<char*>(header), 13) + "hello";
    responder.SendTo(fromPort, reply);
    // Too short for a header, and from outside the mapping: both dropped.
    responder.SendTo(fromPort, reply.substr(0, 12));
    PlainUDP stranger;
    stranger.SendTo(fromPort, reply);

    Listening dependent(s);
    // One turn for each of the three datagrams sent, so the two bad ones have their chance to be
    // delivered wrongly.
    for (int i = 0; i < 3; ++i) s->Poll();
    std::vector<Datagram> seen = dependent.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].data, "hello");
    EXPECT_EQ(seen[0].type, 2);
    EXPECT_EQ(seen[0].source, 0x00070904u);
    EXPECT_TRUE(seen[0].when.IsValid());
    CObject::ForgetCObject(&s);
}

TEST_F(DDPOverUDP, SocketNumbersMapToPortsAndOversizedSendsAreRefused) {
    // 0x0105 becomes socket 5, so the next open, for 5 itself, finds the port base + 5 taken.
    CDDPSocketX* s = OpenDDP(0x0105);  // only the low 8 bits count
    EXPECT_EQ(s->GetSocketPortNum(), 5);
    EXPECT_XTHROW(OpenDDP(5), EADDRINUSE);
    tqtest::CapturingDebug debug;
    // One byte over the limit of 586. Send does not throw for this; the error appears only in the
    // debug output.
    std::string big(587, 'x');
    s->Send(0x00070904, big.data(), UInt16(big.size()), 4);
    EXPECT_EQ(debug.itsText, "XSocketDDP_BSD: sendto errno " + std::to_string(EMSGSIZE) + "\n");
    CObject::ForgetCObject(&s);
    // 65281 + 255 is 65536, one past the last UDP port. The refused base must leave the present
    // one in force.
    EXPECT_FALSE(XSocketDDP::SetOverUDP(65281));
    EXPECT_EQ(XSocketDDP::GetOverUDP(), base);
}

}  // namespace
