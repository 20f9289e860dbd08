// Time-server devices against chrony on 127.0.0.1:11123 and against a
// responder of the test's own on loopback that answers with the length and
// originate time stamp a case asks for.
#include <gtest/gtest.h>

#include <string>

#include "TestPeers.h"
#include "TestSupport.h"
#include "XByteOrder.h"
#include "support/DatagramProbeFixture.h"
#include "support/SocketTestSupport.h"

namespace {

// Checks how a CNTPRouter treats replies, first from a real chronyd started on loopback and then
// from a plain UDP socket that forges them. In both tests a turn of the map sends the request,
// whose transmit time also serves as the packet ID in the device's history. The reply's originate
// time is compared with that ID: a match clears it to 0 and gives a round trip time, while a reply
// of bad length leaves it outstanding.
constexpr UInt16 kChronyPort = 11123;

class NTPRouterPeer : public tqtest::DatagramProbeFixture {
protected:
    void SetUp() override { SetUpProbes(); }
};

TEST_F(NTPRouterPeer, ChronyAnswersAndTheDeviceIsUpWithARoundTripTime) {
    TQ_REQUIRE_TOOL("chronyd");
    tqtest::TempDir dir;
    // -x: the clock of this machine is never touched.
    tqtest::WriteFileBytes(dir.File("chrony.conf"), "port " + std::to_string(kChronyPort) +
                                                        "\nbindaddress 127.0.0.1\nallow 127.0.0.1\n"
                                                        "local stratum 8\ncmdport 0\npidfile " +
                                                        dir.File("chronyd.pid") + "\n");
    // With -d chronyd stays in the foreground and logs to its output, which the failure messages
    // print. "local stratum 8" lets it serve time without any upstream source.
    tqtest::PeerProcess chrony({"chronyd", "-d", "-x", "-u", "root", "-f", dir.File("chrony.conf")});
    // The port must be bound before the device's first poll, or that request could go unanswered.
    ASSERT_TRUE(chrony.WaitForUdpPort(kChronyPort)) << chrony.Output();
    CNTPRouter* d = AddProbe<CNTPRouter>("127.0.0.1", kNTP, kChronyPort, {});
    tqtest::CapturingDebug debug;
    Turn(0, 3000, [&] { return d->GetStatus() == kNodeUp; });
    EXPECT_EQ(d->GetStatus(), kNodeUp) << chrony.Output();
    EXPECT_EQ(d->GetPacketHistory().GetCurrentID(), 0u) << "the originate time named the request";
    EXPECT_EQ(debug.itsText.find("unknown packet id"), std::string::npos) << debug.itsText;
    EXPECT_LT(d->GetRoundTripTime(), 1000u);
}

TEST_F(NTPRouterPeer, RepliesOf48To144BytesCountAnOriginateOfNoRequestWithoutATime) {
    tqtest::PlainUDP server;
    struct Case {
        const char* what;
        size_t length;
        bool echo;  // the originate time stamp is the request's transmit time
        bool counted;
    };
    const Case cases[] = {
        {"48 bytes", 48, true, true},      {"144 bytes", 144, true, true}, {"145 bytes", 145, true, false},
        {"47 bytes", 47, true, false},     {"unknown originate", 48, false, true},
    };
    UInt32 tick = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNTPRouter* d = AddProbe<CNTPRouter>("127.0.0.1", kNTP, server.Port(), {});
        Turn(tick, 0);
        UInt16 port = 0;
        std::string request = server.ReceiveFrom(nullptr, &port, 2000);
        ASSERT_EQ(request.size(), 48u);
        // In binary 11 010 011: leap indicator 3 (unsynchronized), version 2, mode 3 (client).
        EXPECT_EQ(UInt8(request[0]), 0xD3);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(request.data());
        UInt32 sent = GetBE32(bytes + 40);
        EXPECT_EQ(sent, XDateTime(XDateTime::kNow).GetSeconds()) << "seconds since 1970, of the test's clock";
        EXPECT_EQ(d->GetPacketHistory().GetCurrentID(), sent);
        // Apart from byte 0 and the seconds at 40 to 43 the request is zero: 39 + 4 = 43 bytes,
        // two hex digits each.
        EXPECT_EQ(tqtest::Hex(request.substr(1, 39) + request.substr(44)), std::string(2 * 43, '0'));

        std::string reply(c.length, '\0');
        reply[0] = char(0x1C);
        unsigned char originate[4];
        PutBE32(originate, c.echo ? sent : sent + 1000);
        // The seconds of the originate time stamp sit at bytes 24 to 27. On a string shorter than
        // 28 bytes, replace could lengthen it and spoil the length under test.
        if (c.length >= 28) reply.replace(24, 4, reinterpret_cast<char*>(originate), 4);
        tqtest::CapturingDebug debug;
        server.SendTo(port, reply);
        // A reply that must be ignored can only be shown by waiting in vain, so those cases get
        // the shorter wait.
        Turn(tick += 10, c.counted ? 2000 : 200, [&] { return d->GetStatus() == kNodeUp; });
        EXPECT_EQ(d->GetStatus(), c.counted ? kNodeUp : kNodeUnknown);
        EXPECT_EQ(d->GetStats().itsPktsReceived, c.counted ? 1u : 0u);
        // The ID is cleared only when length and originate both fit. The 145-byte reply echoes the
        // right time but is dropped, so its ID stays; the unknown originate counts as received,
        // yet its ID stays too.
        bool matched = c.counted && c.echo;
        EXPECT_EQ(d->GetPacketHistory().GetCurrentID() == 0, matched);
        EXPECT_EQ(debug.itsText.find("CNTPRouter::ParsePacket - unknown packet id\r") != std::string::npos,
                  c.counted && !c.echo)
            << debug.itsText;
        // The cases share one server socket, so a device left alive could slip its own request in
        // before the next case's.
        CObject::ForgetCObject(&d);
    }
}

}  // namespace
