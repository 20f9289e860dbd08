// Automatic devices on the real network layer: the shared UDP socket (its
// error queue reporting ICMP errors), the raw echo socket from the
// privileged helper, the packet dispatcher, and a map whose tick clock the
// test moves while the datagrams travel in real time. Peers: snmpd on
// 127.0.0.2 with its own configuration, the kernel's port unreachable for
// 127.0.0.3, and a namespace that answers nothing at the end of a veth
// pair. tshark watches the requests on the loopback interface.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../snmp/SNMPTestHelpers.h"
#include "CAutomaticRouter.h"
#include "CICMPSocket.h"
#include "CNetworkServices.h"
#include "CPingRouter.h"
#include "CSocketEnvelope.h"
#include "RSNMPPkt.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UMIB.h"
#include "UMIB_RFC1213.h"
#include "USNMPWriter.h"
#include "support/PacketCapture.h"
#include "support/PingMapFixture.h"
#include "support/SocketTestSupport.h"

namespace {

using tqtest::MakeP;
using tqtest::P;
using tqtest::PeerProcess;

class AutomaticRouterPeer : public tqtest::PingMapFixture {
protected:
    void SetUp() override {
        SetUpPing(TQ_HELPER_PROGRAM);
        CICMPSocket::SetICMPLoopback(TRUE);
        UseAutomaticKind(&CAutomaticRouter::Alloc);
    }
    CAutomaticRouter* AddAutomatic(const std::string& address) {
        return AddKind<CAutomaticRouter>(address, kAutomatic);
    }
    // One turn of the map at `tick`, then the shared sockets are read for
    // up to `ms` of real time, or until the device was replaced.
    void Turn(UInt32 tick, int ms) {
        PingMapFixture::Turn(tick, ms, [&] { return !itsRecorder->itsPairs.empty(); });
    }
    // Turns every 10 ticks until the device is replaced; the replacement
    // and the tick of the turn that replaced it.
    CRouter* RunToReplacement(UInt32* tick, int msPerTurn) {
        for (*tick = 0; *tick <= 1200; *tick += 10) {
            Turn(*tick, msPerTurn);
            if (!itsRecorder->itsPairs.empty()) return itsRecorder->itsPairs[0].newRouter;
        }
        return nullptr;
    }
    static std::string Hex(const unsigned char* bytes, SInt32 n) {
        std::string out;
        char two[3];
        for (SInt32 i = 0; i < n; ++i) {
            snprintf(two, sizeof two, "%02x", bytes[i]);
            out += two;
        }
        return out;
    }
};

TEST_F(AutomaticRouterPeer, ADeviceAnsweringSNMPBecomesAnSNMPDeviceKeepingItsIdentity) {
    TQ_REQUIRE_TOOL("snmpd");
    TQ_REQUIRE_TOOL("tshark");
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("snmpd.conf"),
                           "agentAddress udp:127.0.0.2:161\nrocommunity tq-auto 127.0.0.0/8\n");
    PeerProcess agent(
        {"snmpd", "-f", "-Lo", "-C", "-c", dir.File("snmpd.conf")},
        PeerProcess::Options{.env = {"MIBS=", "MIBDIRS=/dev/null", "SNMP_PERSISTENT_DIR=" + dir.File("p")}});
    ASSERT_TRUE(agent.WaitForOutput("NET-SNMP version", 10000)) << agent.Output();
    tqtest::PacketCapture requests("lo", "udp and dst host 127.0.0.2 and dst port 161", {"ip.src", "udp.payload"});

    CAutomaticRouter* device = AddAutomatic("127.0.0.2");
    device->SetUserDefinedName("agent"_p);
    device->SetCommunity("tq-auto"_p);
    device->SetUniqueID(71);
    // Only the turn: reading the sockets here could already take the
    // reply and replace (dispose) the device before its identifier is read.
    TurnAt(0);
    const UInt32 id = device->GetPacketHistory().GetCurrentID();
    ASSERT_NE(id, 0u);
    UInt32 tick = 0;
    // The first turn waits for the agent's reply as long as a busy machine
    // may take to give it: the map's clock stands still meanwhile, so the
    // reply answers the first request whenever it comes.
    CRouter* snmp = RunToReplacement(&tick, 60000);
    ASSERT_NE(snmp, nullptr) << agent.Output();
    EXPECT_EQ(tick, 0u) << "the first request's reply";
    EXPECT_EQ(snmp->GetProbeTypeID(), RProbeTypeID(kSNMP));
    EXPECT_EQ(snmp->GetStoredUniqueID(), 71u);
    Str255 text;
    snmp->GetUserDefinedName(text);
    EXPECT_EQ(P(text), "agent");
    snmp->GetCommunity(text);
    EXPECT_EQ(P(text), "tq-auto");
    snmp->GetAddressStr(text);
    EXPECT_EQ(P(text), "127.0.0.2");
    EXPECT_EQ(snmp->GetStatus(), kNodeUnknown);

    // On the wire: one system-information request with the device's
    // community and the cycle's identifier.
    std::vector<std::string> lines = requests.Lines(1);
    ASSERT_EQ(lines.size(), 1u) << requests.Text();
    std::string hex = lines[0].substr(lines[0].find('\t') + 1);
    snmptest::Bytes wire = snmptest::FromHex(hex);
    RSNMPPkt decoded(RSNMPPkt::kGetRequest);
    ASSERT_EQ(decoded.Decode(wire.data(), SInt32(wire.size())), 0) << hex;
    EXPECT_EQ(decoded.GetPDUTag(), RSNMPPkt::kGetNextRequest);
    EXPECT_EQ(decoded.GetVersion(), 0);
    decoded.GetCommunity(text);
    EXPECT_EQ(P(text), "tq-auto");
    EXPECT_EQ(UInt32(decoded.GetRequestID()), id);
    USNMPWriter::SetCommunity("tq-auto"_p);
    SInt32 length = USNMPWriter::kPktBufferSize;
    ASSERT_EQ(UMIB_RFC1213::RequestSystemInfo1(USNMPWriter::GetPacketBuffer(), &length, SInt32(id)), 0);
    EXPECT_EQ(hex, Hex(USNMPWriter::GetPacketBuffer(), length)) << "exactly the system-information request";
}

TEST_F(AutomaticRouterPeer, APortUnreachableMakesAPingDeviceAtOnce) {
    // The raw echo socket, once open (the first echo request of a run opens
    // it), hears of it as well and tells it the same way.
    CNetworkServices::GetICMPSocket()->CreateRealSocket();
    ASSERT_TRUE(CNetworkServices::GetICMPSocket()->IsOpened());
    tqtest::Listening icmp(CNetworkServices::GetICMPSocket());
    AddAutomatic("127.0.0.3");
    // The tick clock stays at 0: no time-out can run out.
    Turn(0, 3000);
    ASSERT_EQ(itsRecorder->itsPairs.size(), 1u) << "the kernel's port unreachable came back";
    std::vector<tqtest::Datagram> heard;
    for (int waited = 0; waited < 2000 && heard.empty(); waited += 10) {
        CNetworkServices::Poll();
        heard = icmp.Take();
        usleep(10000);
    }
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].source, 0x7F000003u);
    EXPECT_EQ(heard[0].type, 161);
    CRouter* ping = itsRecorder->itsPairs[0].newRouter;
    EXPECT_NE(dynamic_cast<CPingRouter*>(ping), nullptr);
    EXPECT_EQ(ping->GetStatus(), kNodeUnknown);
    EXPECT_EQ(ping->GetStats().itsPktsLost, 0u);
}

TEST_F(AutomaticRouterPeer, ADeviceBehindANamespaceThatDropsEverythingBecomesAPingDeviceAfterOneCycle) {
    tqtest::NetNamespace ns("autodrop");
    ASSERT_TRUE(ns.Ok());
    ASSERT_TRUE(ns.AddVeth());
    // Nothing the namespace sends reaches the host: no reply, no ICMP.
    ASSERT_EQ(ns.Run({"ip", "route", "add", "blackhole", ns.HostAddress() + "/32"}), 0);
    AddAutomatic(ns.InsideAddress());
    UInt32 tick = 0;
    CRouter* ping = RunToReplacement(&tick, 4);
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(tick, 540u) << "three requests, three seconds each, from tick 0";
    EXPECT_NE(dynamic_cast<CPingRouter*>(ping), nullptr);
    EXPECT_EQ(ping->GetStats().itsPktsLost, 0u);
    EXPECT_EQ(ping->GetStatus(), kNodeUnknown);
}

}  // namespace
