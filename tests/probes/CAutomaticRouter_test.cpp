// The automatic device kind on a map: its SNMP requests (kept in the
// machine: the shared UDP socket sends nothing here), the replies and
// unreachable reports the shared socket hands to the packet dispatcher,
// and the replacement by an SNMP or a ping device. The map's tick clock
// is the test's.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "../snmp/SNMPAnswer.h"
#include "CAutomaticRouter.h"
#include "CNodeList.h"
#include "CPingRouter.h"
#include "TestSupport.h"
#include "UMIB.h"
#include "XApplicationFlags.h"
#include "support/PingMapFixture.h"
#include "support/SocketTestSupport.h"

namespace {

using tqtest::HeldDatagram;
using tqtest::MakeP;
using tqtest::P;

// The automatic kind with a request that can be made to fail, and a count
// of the hold-offs its poll passes on.
class TestAutomatic : public CAutomaticRouter {
public:
    static CRouter* Alloc() { return new TestAutomatic; }
    void SendSNMP(SInt16 retry) override {
        if (itsFail) XThrow(-6);
        CAutomaticRouter::SendSNMP(retry);
    }
    void InformHoldOffTimerFired() override { itsHoldOffs += 1; }
    Boolean itsFail = FALSE;
    UInt32 itsHoldOffs = 0;

protected:
    ~TestAutomatic() override = default;
};

const UInt32 kDevice = 0x7F000207;     // 127.0.2.7
const UInt32 kElsewhere = 0x7F000909;  // an address no device has

class AutomaticRouterTest : public tqtest::PingMapFixture {
protected:
    void SetUp() override {
        SetUpPing(itsDir.File("no-helper"));
        UseAutomaticKind(&TestAutomatic::Alloc);
        itsWasSending = CNetworkServices::cUDPEnabled;
        CNetworkServices::cUDPEnabled = FALSE;
    }
    void TearDown() override {
        CNetworkServices::cUDPEnabled = itsWasSending;
        PingMapFixture::TearDown();
    }
    // A fresh map in place of the present one, taking datagrams.
    void NewMap() {
        CObject::ForgetCObject(&itsMap);
        MakeMap();
        CPktDispatcher::DependsOnPktInfo(itsMap);
    }
    TestAutomatic* AddAutomatic(const char* address) { return AddKind<TestAutomatic>(address, kAutomatic); }
    // A datagram as the shared UDP socket hands it on.
    void Deliver(UInt32 from, UInt16 port, const std::string& data, Boolean unreachable = FALSE) {
        HeldDatagram* sock = New<HeldDatagram>(&HeldDatagram::IHeldDatagram, CSocket::kIPUDPSocket,
                                               SInt32(CNetworkServices::kUDPSocketID));
        sock->Hold(from, port, data, unreachable);
        CNetworkServices::GetUDPSocket()->BroadcastChange(CSocket::kSocketDataReceived, static_cast<CSocket*>(sock));
        CObject::ForgetCObject(&sock);
    }
    static std::string Reply(UInt32 requestID, UInt8 tag = RSNMPPkt::kGetResponse) {
        snmptest::Answer answer(tag);
        answer.Pkt().SetRequestID(SInt32(requestID));
        answer.Str("1.3.6.1.2.1.1.5.0", "agent");
        snmptest::Bytes b = answer.Encode();
        return std::string(b.begin(), b.end());
    }
    // The device of the map at the address.
    CRouter* At(UInt32 address) {
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, address);
        return itsMap->FindAddress(addr);
    }
    // Turns every 10 ticks from the present tick until done() holds.
    void RunUntil(const std::function<bool()>& done, UInt32 limit = 2000) {
        for (UInt32 end = itsNow + limit; itsNow <= end; itsNow += 10) {
            TurnAt(itsNow);
            if (done()) return;
        }
        ADD_FAILURE() << "nothing happened by tick " << itsNow;
    }

    UInt32 itsNow = 0;
    Boolean itsWasSending = TRUE;
    tqtest::TempDir itsDir;
    tqtest::DispatcherInstalled itsEventLines;
};

// A device without a community asks with the default one, and the SNMP
// device it becomes keeps that one.
TEST_F(AutomaticRouterTest, AReplyToTheSecondRequestMakesAnSNMPDeviceWithTheSameIdentity) {
    struct Case {
        UInt32 from;
        const char* community;  // the device's own
        const char* asked;      // what the requests and the SNMP device carry
    } cases[] = {
        {kDevice, "tq-auto", "tq-auto"},
        {kElsewhere, "tq-auto", "tq-auto"},
        {kDevice, "", "tq-default"},
    };
    for (const Case& c : cases) {
        const UInt32 from = c.from;
        SCOPED_TRACE(std::string(from == kDevice ? "from the device" : "from another address, by identifier") +
                     ", community \"" + c.community + "\"");
        // The tick count never goes back: each round starts later.
        const UInt32 start = itsNow = itsNow + 1000;
        itsTicks.Set(start);
        NewMap();
        TestAutomatic* device = AddAutomatic("127.0.2.7");
        device->SetUserDefinedName("core"_p);
        device->SetUniqueID(55);
        device->SetCommunity(MakeP(c.community).data());
        device->SetHoldOffTimer(1);
        tqtest::CapturingDebug debug;
        gDebugFlags = 4;
        TurnAt(start);
        UInt32 x = device->GetPacketHistory().GetCurrentID();
        RunUntil([&] { return device->GetPacketHistory().GetCurrentID() != x; });
        gDebugFlags = 0;
        EXPECT_EQ(device->GetPacketHistory().GetCurrentID(), x + 1) << "a re-send is one more";
        EXPECT_EQ(itsNow - start, 180u) << "the first request's three seconds";
        EXPECT_NE(debug.itsText.find("core: Send SNMP automatic probe.  comm = ****(" +
                                     std::to_string(strlen(c.asked)) + ")\r"),
                  std::string::npos)
            << debug.itsText;
        EXPECT_EQ(debug.itsText.find(c.asked), std::string::npos) << "the community is never logged";
        EXPECT_EQ(device->itsHoldOffs, 0u) << "the hold-off is not this kind's";
        EXPECT_EQ(device->GetStats().itsPktsSent, 0u);
        EXPECT_EQ(device->GetStats().itsPktsLost, 0u) << "the lost first request is not counted";

        Deliver(from, 161, Reply(x + 1));
        CRouter* snmp = At(kDevice);
        ASSERT_NE(snmp, nullptr);
        EXPECT_EQ(snmp->GetProbeTypeID(), RProbeTypeID(kSNMP));
        EXPECT_EQ(itsMap->GetNumRouters(), 1);
        EXPECT_EQ(snmp->GetStoredUniqueID(), 55u);
        Str255 text;
        snmp->GetUserDefinedName(text);
        EXPECT_EQ(P(text), "core");
        snmp->GetCommunity(text);
        EXPECT_EQ(P(text), c.asked);
        EXPECT_EQ(snmp->GetStatus(), kNodeUnknown) << "the reply changes no status";
        ASSERT_EQ(itsRecorder->itsPairs.size(), 1u);
        EXPECT_EQ(itsRecorder->itsPairs[0].newRouter, snmp);
        itsRecorder->itsPairs.clear();
        CObject::ForgetCObject(&itsMap);
    }
}

TEST_F(AutomaticRouterTest, AReplyIsTakenOnceAndOnlyForThePresentCycle) {
    TestAutomatic* device = AddAutomatic("127.0.2.7");
    HeldDatagram* sock = New<HeldDatagram>(&HeldDatagram::IHeldDatagram, CSocket::kIPUDPSocket,
                                           SInt32(CNetworkServices::kUDPSocketID));
    struct Case {
        const char* what;
        SInt32 offset;
        UInt8 tag;
        std::string bytes;  // when not empty, in place of a reply
        bool taken;
    } cases[] = {
        {"the reply", 0, RSNMPPkt::kGetResponse, "", true},
        {"the next cycle's identifier", 16, RSNMPPkt::kGetResponse, "", false},
        {"the last cycle's identifier", -16, RSNMPPkt::kGetResponse, "", false},
        {"a request, not a reply", 0, RSNMPPkt::kGetRequest, "", false},
        {"a cut-off message", 0, RSNMPPkt::kGetResponse, "\x30\x10\x02\x01", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device->ForceImmediateAndCompletePoll();
        device->Poll();
        UInt32 x = device->GetPacketHistory().GetCurrentID();
        ASSERT_NE(x, 0u);
        std::string bytes = c.bytes.empty() ? Reply(x + UInt32(c.offset), c.tag) : c.bytes;
        sock->Hold(kDevice, 161, bytes, FALSE);
        EXPECT_EQ(bool(device->ParsePacket(sock)), c.taken);
        // Any SNMP datagram ends the request: its copy is refused.
        EXPECT_EQ(device->GetPacketHistory().GetCurrentID(), 0u);
        sock->Hold(kDevice, 161, Reply(x), FALSE);
        EXPECT_FALSE(device->ParsePacket(sock));
        EXPECT_FALSE(device->AcceptPacketID(SInt32(x)));
    }
    // Not SNMP at all: a DNS answer leaves the request open.
    device->ForceImmediateAndCompletePoll();
    device->Poll();
    sock->Hold(kDevice, 53, "\x12\x34", FALSE);
    EXPECT_FALSE(device->ParsePacket(sock));
    EXPECT_NE(device->GetPacketHistory().GetCurrentID(), 0u);
    CObject::ForgetCObject(&sock);
}

TEST_F(AutomaticRouterTest, APortUnreachableToItsRequestMakesAPingDeviceAtOnce) {
    struct Case {
        const char* what;
        UInt16 port;
        bool ping;
    } cases[] = {
        {"another port's report", 53, false},
        {"the agent port's report", 161, true},
    };
    TestAutomatic* device = AddAutomatic("127.0.2.7");
    TurnAt(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Deliver(kDevice, c.port, "", TRUE);
        CRouter* now = At(kDevice);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->GetProbeTypeID() == RProbeTypeID(kPing), c.ping);
        if (!c.ping) {
            EXPECT_EQ(now, device);
        }
    }
    CRouter* ping = At(kDevice);
    EXPECT_NE(dynamic_cast<CPingRouter*>(ping), nullptr);
    EXPECT_EQ(ping->GetStatus(), kNodeUnknown);
    // A second report finds the ping device, which takes no notice.
    Deliver(kDevice, 161, "", TRUE);
    EXPECT_EQ(At(kDevice), ping);
}

TEST_F(AutomaticRouterTest, ACycleWithoutAReplyMakesAPingDeviceWithoutCountingALoss) {
    for (bool known : {true, false}) {
        SCOPED_TRACE(known ? "address known" : "address unknown");
        // The tick count never goes back: each round starts later.
        const UInt32 start = itsNow = itsNow + 1000;
        itsTicks.Set(start);
        NewMap();
        TestAutomatic* device = AddAutomatic("127.0.2.7");
        if (!known) device->SetAddressUnknown();
        tqtest::CapturingDebug debug;
        gDebugFlags = 4;
        SInt32 before = itsMap->GetNumRouters();
        CNodeList* list = device->GetNodeList();
        RunUntil([&] { return itsRecorder->itsPairs.size() == 1; });
        gDebugFlags = 0;
        EXPECT_EQ(itsNow - start, 540u) << "three requests, three seconds each";
        EXPECT_EQ(debug.itsText.find("Send SNMP automatic probe") != std::string::npos, known);
        ASSERT_EQ(itsRecorder->itsPairs.size(), 1u);
        CRouter* ping = itsRecorder->itsPairs[0].newRouter;
        EXPECT_NE(dynamic_cast<CPingRouter*>(ping), nullptr);
        EXPECT_EQ(itsMap->GetNumRouters(), before);
        EXPECT_EQ(ping->GetStatus(), kNodeUnknown);
        EXPECT_EQ(ping->GetStats().itsPktsSent, 0u);
        EXPECT_EQ(ping->GetStats().itsPktsLost, 0u);
        EXPECT_EQ(list->GetNumDown(), 0);
        itsRecorder->itsPairs.clear();
        CObject::ForgetCObject(&itsMap);
    }
}

TEST_F(AutomaticRouterTest, ARequestThatCannotBeEncodedIsLoggedAndTheTurnGoesOn) {
    TestAutomatic* failing = AddAutomatic("127.0.2.7");
    failing->SetUserDefinedName("broken"_p);
    TestAutomatic* next = AddAutomatic("127.0.2.8");
    next->SetUserDefinedName("next"_p);
    failing->itsFail = TRUE;
    tqtest::CapturingDebug debug;
    gDebugFlags = 4;
    EXPECT_NO_THROW(TurnAt(0));
    gDebugFlags = 0;
    EXPECT_NE(debug.itsText.find("broken: CAutomaticRouter::Poll - SNMP request not sent. error = -6\r"),
              std::string::npos)
        << debug.itsText;
    EXPECT_NE(debug.itsText.find("next: Send SNMP automatic probe.  comm = ****(10)\r"), std::string::npos)
        << "the device after it is polled in the same turn, with the default community";
    EXPECT_NE(next->GetPacketHistory().GetCurrentID(), 0u);
}

}  // namespace
