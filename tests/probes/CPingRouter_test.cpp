// The ping device kind on a map: echo replies as the shared ICMP socket
// hands them to the packet dispatcher (routed by sender or by echo
// identifier), the request identifiers of a cycle, the 'Ping' record and
// the placeholder link that follows the device's address. The shared echo
// socket cannot open here (no helper), so nothing leaves the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CLink.h"
#include "CLinkAddr.h"
#include "CListOfLinks.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkServices.h"
#include "CNetworkServicesTCP.h"
#include "CPingRouter.h"
#include "CPingTimeInfo.h"
#include "CPktDispatcher.h"
#include "CTCPProbeInfo.h"
#include "CTCPScriptHandle.h"
#include "CTCPStringMap.h"
#include "TestSupport.h"
#include "XApplicationFlags.h"
#include "XSocketUtils.h"
#include "support/PingMapFixture.h"
#include "support/SocketTestSupport.h"
#include "support/StreamText.h"

namespace {

using tqtest::HeldDatagram;

// Calls back on every change its provider broadcasts, while it is sent.
class Watcher : public CCollaborator {
public:
    void IWatcher(std::function<void(SInt32)> seen) {
        ICollaborator();
        itsSeen = std::move(seen);
    }
    void ProviderChanged(CCollaborator*, SInt32 reason, void*) override { itsSeen(reason); }

protected:
    ~Watcher() override = default;

private:
    std::function<void(SInt32)> itsSeen;
};

class PingRouterTest : public tqtest::PingMapFixture {
protected:
    void SetUp() override { SetUpPing(itsDir.File("no-helper")); }
    // An echo reply as the shared ICMP socket hands it on.
    void Reply(UInt32 from, UInt32 id, SInt32 rtt) {
        HeldDatagram* sock =
            New<HeldDatagram>(&HeldDatagram::IHeldDatagram, CSocket::kIPICMPSocket, SInt32(CNetworkServices::kICMPSocketID));
        sock->Hold(from, UInt16(id), "", FALSE, rtt);
        CNetworkServices::GetICMPSocket()->BroadcastChange(CSocket::kSocketDataReceived, static_cast<CSocket*>(sock));
        CObject::ForgetCObject(&sock);
    }
    // Turns of the map every 10 ticks from the present tick until done()
    // holds; the tick it held at.
    UInt32 RunUntil(const std::function<bool()>& done, UInt32 limit = 4000) {
        for (UInt32 end = itsNow + limit; itsNow <= end; itsNow += 10) {
            TurnAt(itsNow);
            if (done()) return itsNow;
        }
        ADD_FAILURE() << "nothing happened by tick " << itsNow;
        return itsNow;
    }
    static CPingTimeInfo* Record(CRouter* device) {
        return dynamic_cast<CPingTimeInfo*>(device->GetNetAttribute(CPingTimeInfo::kKey));
    }
    // The next cycle's identifier of any history.
    static UInt32 NextCycleID() { return (RPacketHistory::cUniqueID + 1) << 4; }

    UInt32 itsNow = 0;
    tqtest::TempDir itsDir;
    // The shut echo socket's start-up report goes here.
    tqtest::DispatcherInstalled itsEventLines;
};

const UInt32 kPingDevice = 0x7F000205;    // 127.0.2.5
const UInt32 kNoDevice = 0x7F000909;  // an address no device has

TEST_F(PingRouterTest, OnlyRepliesOfThePresentCycleAreTakenAndCopiesCountAsDuplicates) {
    CPingRouter* device = AddPing("127.0.2.5");
    UInt32 x = NextCycleID();
    // Before the first request the history is clear: not even the
    // identifier the first request will carry is taken.
    Reply(kPingDevice, x, 1);
    Reply(kNoDevice, x, 1);
    EXPECT_EQ(device->GetStatus(), kNodeUnknown);
    EXPECT_EQ(Record(device), nullptr);

    TurnAt(0);
    EXPECT_EQ(device->GetPacketHistory().GetCurrentID(), x);
    itsNow = RunUntil([&] { return device->GetStats().itsPktsSent == 2; });
    EXPECT_EQ(device->GetPacketHistory().GetCurrentID(), x + 1) << "a re-send is one more";

    struct Step {
        const char* what;
        UInt32 from;
        UInt32 id;
        SInt32 rtt;
        bool taken;
        UInt32 last, min, max, dups;
    };
    const Step steps[] = {
        {"the second request's reply", kPingDevice, x + 1, 42, true, 42, 42, 42, 0},
        {"a copy of it", kPingDevice, x + 1, 57, true, 42, 42, 42, 1},
        {"the next cycle's identifier", kPingDevice, x + 16, 5, false, 42, 42, 42, 1},
        {"the last cycle's identifier", kPingDevice, x - 16, 5, false, 42, 42, 42, 1},
        {"the third request's, from another address", kNoDevice, x + 2, 7, true, 7, 7, 42, 0},
        {"the next cycle's, from another address", kNoDevice, x + 16, 5, false, 7, 7, 42, 0},
    };
    UInt32 received = 0;
    for (const Step& s : steps) {
        tqtest::CapturingDebug debug;
        gDebugFlags = 4;
        Reply(s.from, s.id, s.rtt);
        gDebugFlags = 0;
        if (s.taken) received += 1;
        EXPECT_EQ(device->GetStats().itsPktsReceived, received) << s.what;
        EXPECT_EQ(device->GetStatus(), kNodeUp) << s.what;
        CPingTimeInfo* record = Record(device);
        ASSERT_NE(record, nullptr) << s.what;
        EXPECT_EQ(record->GetRTT(), s.last) << s.what;
        EXPECT_EQ(record->GetMinRTT(), s.min) << s.what;
        EXPECT_EQ(record->GetMaxRTT(), s.max) << s.what;
        EXPECT_EQ(record->GetDupCount(), s.dups) << s.what;
        char refused[160];
        snprintf(refused, sizeof refused, "CPingRouter::ParsePacket - do not recognize pkt ID = %x; expected id is %x\r",
                 unsigned(UInt16(s.id)), unsigned(x + 1));
        bool sender = s.from == kPingDevice;
        EXPECT_EQ(debug.itsText.find(refused) != std::string::npos, sender && !s.taken) << s.what << debug.itsText;
        EXPECT_EQ(debug.itsText.find(" ICMP pkt not handled from 127.0.9.9") != std::string::npos, !sender && !s.taken)
            << s.what << debug.itsText;
    }
    EXPECT_EQ(device->GetStats().itsRoundTripTime, 0u) << "the ping probe keeps its times in its record";
}

// More devices than 16-bit cycle groups (4,096 under the mask 0xFFF0):
// identifiers repeat across devices, yet each reply from a device's own
// address is taken by that device alone, and one from elsewhere by the
// first device of its group in map order only.
TEST_F(PingRouterTest, DevicesSharingIdentifierGroupsTakeOnlyTheirOwnReplies) {
    const UInt32 count = 9000;
    std::vector<CPingRouter*> devices;
    for (UInt32 i = 0; i < count; ++i) {
        UInt32 a = 0x0A400001 + i;
        devices.push_back(AddPing(std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
                                  std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255)));
    }
    // A turn polls a bounded number of devices: the rest follow in the
    // next turns.
    TurnAt(0);
    for (int more = 0; more < 1000 && itsMap->GetNodeList()->HasDueDevices(XTickCount()); ++more) itsMap->Poll();
    std::vector<UInt32> groups(4096, 0);
    for (CPingRouter* d : devices) {
        ASSERT_EQ(d->GetStats().itsPktsSent, 1u);
        groups[(d->GetPacketHistory().GetCurrentID() & 0xFFF0) >> 4] += 1;
    }
    EXPECT_GE(*std::max_element(groups.begin(), groups.end()), 2u) << "no group is shared";
    // Every second device answers, from its own address, in reverse order.
    for (UInt32 i = count; i-- > 0;)
        if (i % 2 == 0) Reply(devices[i]->GetAddress()->GetAddress(), devices[i]->GetPacketHistory().GetCurrentID(), 3);
    for (UInt32 i = 0; i < count; ++i) {
        ASSERT_EQ(devices[i]->GetStats().itsPktsReceived, i % 2 == 0 ? 1u : 0u) << i;
        ASSERT_EQ(devices[i]->GetStatus(), i % 2 == 0 ? kNodeUp : kNodeUnknown) << i;
    }
    // A reply from elsewhere with the last device's identifier: the first
    // device of that group in map order takes it, and no other.
    UInt16 shared = UInt16(devices[count - 1]->GetPacketHistory().GetCurrentID());
    CPingRouter* first = nullptr;
    for (UInt32 i = 0; i < count && !first; ++i)
        if (UInt16(devices[i]->GetPacketHistory().GetCurrentID() & 0xFFF0) == (shared & 0xFFF0)) first = devices[i];
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, devices[count - 1]) << "the group is shared";
    UInt32 before = first->GetStats().itsPktsReceived;
    Reply(kNoDevice, shared, 3);
    UInt32 taken = 0;
    for (CPingRouter* d : devices) taken += d->GetStats().itsPktsReceived;
    EXPECT_EQ(taken, count / 2 + 1);
    EXPECT_EQ(first->GetStats().itsPktsReceived, before + 1);
}

TEST_F(PingRouterTest, ACycleNeverUsesTheDiscoveryIdentifierZero) {
    // The next identifier would be 0x10000: 0 in the echo header's 16 bits,
    // which marks network discovery's requests.
    UInt32 saved = RPacketHistory::cUniqueID;
    RPacketHistory::cUniqueID = 0xFFF;
    CPingRouter* device = AddPing("127.0.2.5");
    TurnAt(0);
    UInt32 id = device->GetPacketHistory().GetCurrentID();
    EXPECT_EQ(id, 0x10010u);
    Reply(kNoDevice, id, 3);
    EXPECT_EQ(device->GetStatus(), kNodeUp);
    RPacketHistory::cUniqueID = saved;
}

TEST_F(PingRouterTest, AppleTalkEchoRepliesCountWithoutATime) {
    CPingRouter* device = AddPing("12/34");
    ASSERT_TRUE(device->GetAddress()->IsAppleTalk());
    TurnAt(0);
    HeldDatagram* sock = New<HeldDatagram>(&HeldDatagram::IHeldDatagram, CSocket::kATDDPSocket,
                                           SInt32(CNetworkServices::kDDPSocketID));
    sock->Hold(device->GetAddress()->GetAddress(), 5, std::string("\x02r", 2), FALSE);
    EXPECT_FALSE(device->Receive(sock)) << "DDP type 5 is no echo";
    sock->Hold(device->GetAddress()->GetAddress(), CNetworkServices::kATEchoDDPType, std::string("\x02r", 2), FALSE);
    EXPECT_TRUE(device->Receive(sock));
    EXPECT_EQ(device->GetStatus(), kNodeUp);
    EXPECT_EQ(Record(device), nullptr);
    // Without a 'Ping' record the printout's round-trip line is the
    // statistics', not available while that is 0.
    std::string text = tqtest::Printed([&](CStream* s) { device->PrintLongInfo(s); });
    EXPECT_NE(text.find("  \xB2" "4\xB3NBP Name:\xB2" "0\xB3  \r"), std::string::npos) << text;
    EXPECT_NE(text.find("  \xB2" "4\xB3Round-trip time:\xB2" "0\xB3  \xB2U2#BiRt\xB3n/a\xB2P0\xB3 msec\r"),
              std::string::npos)
        << text;
    HeldDatagram* udp = New<HeldDatagram>(&HeldDatagram::IHeldDatagram, CSocket::kIPUDPSocket,
                                          SInt32(CNetworkServices::kUDPSocketID));
    udp->Hold(device->GetAddress()->GetAddress(), CNetworkServices::kATEchoDDPType, "x", FALSE);
    EXPECT_FALSE(device->Receive(udp));
    CObject::ForgetCObject(&sock);
    CObject::ForgetCObject(&udp);
}

TEST_F(PingRouterTest, ThePlaceholderLinkFollowsTheAddressBeforeEachBroadcast) {
    CNetwork* nets[2];
    for (UInt32 i = 0; i < 2; i++) {
        CNetworkID* id =
            New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x7F000200u + (i << 8), 0u, 0xFFFFFF00u);
        nets[i] = itsMap->AddNetwork(id);
        id->Dispose();
    }
    CPingRouter* device = AddPing("127.0.2.5");
    // Where the placeholder link stands at each down (0x3001) and update
    // (0x3000) broadcast, while it is being sent.
    std::vector<std::string> seen;
    Watcher* watcher = New<Watcher>(&Watcher::IWatcher, [&](SInt32 code) {
        if (code != CRouter::kRouterDown && code != CRouter::kRouterUpdate) return;
        CLink* fake = device->GetLinks()->GetFakeLink();
        std::string where = !fake ? "none" : fake->GetNetwork() == nets[0] ? "A" : fake->GetNetwork() == nets[1] ? "B" : "?";
        seen.push_back((code == CRouter::kRouterDown ? "down " : "update ") + where);
    });
    watcher->DependUpon(device);

    TurnAt(0);
    Reply(kPingDevice, device->GetPacketHistory().GetCurrentID(), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"update A"}));

    // The address moves to the other network; the next reply's update
    // finds the link there already, carrying the new address alone.
    SKNodeAddr moved;
    moved->SetNodeAddr(kIPTransport, 0x7F000305);
    device->SetAddress(moved);
    UInt32 before = device->GetPacketHistory().GetCurrentID();
    itsNow = RunUntil([&] { return device->GetPacketHistory().GetCurrentID() != before; });
    Reply(0x7F000305, device->GetPacketHistory().GetCurrentID(), 1);
    EXPECT_EQ(seen.back(), "update B");
    CLink* fake = device->GetLinks()->GetFakeLink();
    ASSERT_NE(fake, nullptr);
    ASSERT_EQ(fake->GetLinkAddressCount(), 1);
    EXPECT_EQ(fake->GetNthLinkAddress(1)->GetAddress(), 0x7F000305u);
    EXPECT_EQ(device->GetLinks()->GetNumLinks(), 1);
    EXPECT_EQ(itsMap->GetNumLinks(), 1);

    // Back again, and silent: the down broadcast 9 seconds after the cycle
    // began (three requests, three seconds each) finds it back on A.
    moved->SetNodeAddr(kIPTransport, kPingDevice);
    device->SetAddress(moved);
    before = device->GetPacketHistory().GetCurrentID();
    UInt32 start = RunUntil([&] { return device->GetPacketHistory().GetCurrentID() != before; });
    UInt32 down = RunUntil([&] { return device->GetStatus() == kNodeDown; });
    EXPECT_EQ(down - start, 540u);
    EXPECT_EQ(seen.back(), "down A");
    EXPECT_EQ(device->GetLinks()->GetNumLinks(), 1);

    watcher->CancelDependency(device);
    watcher->Dispose();
}

TEST_F(PingRouterTest, TheInformationTextHasNoScriptOutput) {
    // Both probe types have a script whose output a plain device prints.
    CTCPScriptHandle* script = New<CTCPScriptHandle>(&CTCPScriptHandle::ITCPScriptHandle);
    const std::string output = "Script output: ${devicename}\r";
    script->SetScriptOutput(XNewHandle(output.data(), SInt32(output.size())));
    itsProbes->itsScripts[kPing] = script;
    itsProbes->itsScripts[kHTTP] = script;
    CPingRouter* ping = AddPing("127.0.2.5");
    tqtest::MapDevice* plain = static_cast<tqtest::MapDevice*>(Add("127.0.2.6", kHTTP));
    const std::string comment = "See http://127.0.2.5/status or PING:127.0.2.5 now";
    for (CRouter* device : {static_cast<CRouter*>(ping), static_cast<CRouter*>(plain)}) {
        Handle text = XNewHandle(comment.data(), SInt32(comment.size()));
        device->SetUserComment(text);
        XDisposeHandle(text);
    }
    TurnAt(0);
    Reply(kPingDevice, ping->GetPacketHistory().GetCurrentID(), 12);

    // In order: device information with the 'Ping' record's lines, last
    // update, comment with its two URLs marked up; no script output.
    std::string text = tqtest::Printed([&](CStream* s) { ping->PrintLongInfo(s); });
    std::vector<std::string> order = {"\xB2" "B5\xB3" "Device Information",
                                      "Status:\xB2" "0\xB3    UP ",
                                      "Protocol:\xB2" "0\xB3  Ping\r",
                                      "Packet Loss:",
                                      "Round-trip time:\xB2" "0\xB3  \xB2U2#PgRt\xB3" "12",
                                      "Last updated ",
                                      "\r\xB2" "B5\xB3" "Comment:\r\xB2G0P\xB3" "See \xB2U2\xB3http://127.0.2.5/status\xB2P0\xB3"
                                      " or \xB2U2\xB3PING:127.0.2.5\xB2P0\xB3 now"};
    size_t at = 0;
    for (const std::string& part : order) {
        size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << "\nin\n" << text;
        at = found + part.size();
    }
    EXPECT_EQ(at, text.size()) << "the comment ends the text";
    EXPECT_EQ(text.find("Script output"), std::string::npos) << text;

    // A device of a kind with script output prints it, filled, before the
    // last update, once a run has left its values.
    Handle ran = CTCPStringMap::NewEmptyHandle();
    CTCPStringMap::AddToHandle(ran, "_!_"_p, ""_p);
    plain->GetTCPProbeInfo()->SetTCPData(ran);
    std::string other = tqtest::Printed([&](CStream* s) { plain->PrintLongInfo(s); });
    size_t scriptAt = other.find("Script output: 127.0.2.6\r");
    ASSERT_NE(scriptAt, std::string::npos) << other;
    EXPECT_LT(scriptAt, other.find("Last updated ")) << other;
    EXPECT_NE(other.find("TCP Failures:"), std::string::npos) << other;

    itsProbes->itsScripts.clear();
    CObject::ForgetCObject(&script);
}

}  // namespace
