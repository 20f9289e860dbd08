// Subnet scans on a map whose clock the test moves: the method names, the
// pacing and walk of the probes (read from the debug lines of flag 4; the
// UDP and DDP sockets send nothing and echo requests go to the loopback
// network only), the replies that add devices, and how scans end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../snmp/SNMPAnswer.h"
#include "CNameResolutionTaskList.h"
#include "CDNSServerList.h"
#include "CNetworkDiscoveryItem.h"
#include "CNetworkDiscoveryList.h"
#include "CNetworkID.h"
#include "CNetworkList.h"
#include "CNetworkServices.h"
#include "DNSMessage.h"
#include "UMIB.h"
#include "XApplicationFlags.h"
#include "support/SocketTestSupport.h"
#include "support/FakePrefs.h"
#include "support/MapFixture.h"

namespace {

using tqtest::HeldDatagram;
using tqtest::MakeP;
using tqtest::P;

// The probe type id whose slot SetUp fills in. Devices found by echo or reverse DNS are expected
// to carry it, while those found by SNMP carry 4.
constexpr SInt32 kAutomatic = 8;

std::string Flags(const char* list) { return std::to_string(RNetidDiscFlags::ParseNetworkDiscoverFlagList(MakeP(list).data()).Get()); }

TEST(NetidDiscFlags, NamesAndProbeTypes) {
    // ACTIVE is 0x1, NAMED 0x2, SNMP 0x4 and AIRPORT 0x80, matched without regard to case, so
    // "snmp,Active" gives 4 + 1 = 5. Unknown names and empty entries between commas add nothing.
    // In "snmp, active" the leading blank makes " active" an unknown name, which leaves 4.
    const std::pair<const char*, UInt32> cases[] = {
        {"snmp,Active", 0x5}, {"ACTIVE,NAMED,SNMP,AIRPORT,", 0x87}, {"airport", 0x80}, {"bogus", 0},
        {"", 0},             {"snmp, active", 0x4} /* no blanks are trimmed */, {",,named,", 0x2}};
    for (auto [list, bits] : cases) EXPECT_EQ(Flags(list), std::to_string(bits)) << list;
    Str255 text;
    // The text written ends in a comma, and the second case above shows that the parser takes this
    // very string back, as 0x87.
    RNetidDiscFlags::GetNetworkDiscoveryFlagList(text);
    EXPECT_EQ(P(text), "ACTIVE,NAMED,SNMP,AIRPORT,");
}

class DiscoveryTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        itsProbes->itsTypes[kAutomatic] = {"Automatic", "com.quillbay.automatic",
                                           kAppleTalkTransport | kIPTransport, false, false};
        CNetworkServices::Initialize();
        CNetworkServices::InitEchoData();
        // Nothing leaves: the probes are read from the debug lines.
        CNetworkServices::cUDPEnabled = FALSE;
        CNetworkServices::cDDPEnabled = FALSE;
        UMIB::Initialize();
        gNameResolverTasks = New<CNameResolutionTaskList>(&CNameResolutionTaskList::INameResolutionTaskList, FALSE);
        gNameResolverTasks->GetDNSServers()->RemoveAllDNSServers();
        gNameResolverTasks->GetDNSServers()->AddDNSServer(0x0A000035);
        MakeMap();
        itsList = itsMap->GetNetworkDiscoveryList();
        itsScans = New<tqtest::ChangeRecorder>(&tqtest::ChangeRecorder::IChangeRecorder);
        // The recorder has to follow the list before a scan starts, or the 0x6500 of the first
        // scan would be missed.
        itsScans->DependUpon(itsList);
        gDebugFlags = 4;
    }
    void TearDown() override {
        // Takes things down in the reverse of SetUp: the recorder and the identifiers go before
        // the map, the resolver and the network services after it.
        gDebugFlags = 0;
        CObject::ForgetCObject(&itsScans);
        for (CNetworkID*& id : itsIDs) CObject::ForgetCObject(&id);
        MapFixture::TearDown();
        CObject::ForgetCObject(&gNameResolverTasks);
        UMIB::Destroy();
        CNetworkServices::cUDPEnabled = TRUE;
        CNetworkServices::cDDPEnabled = TRUE;
        CNetworkServices::DestroyEchoData();
        CNetworkServices::Destroy();
    }
    // The fixture keeps the identifier and releases it in TearDown, so callers must not dispose
    // it. The zeros are placeholders that parsing replaces; a text that does not parse fails the
    // test but still yields an object.
    CNetworkID* ID(const char* text) {
        CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0u, 0u, 0u);
        EXPECT_TRUE(id->ParseNetworkID(MakeP(text).data())) << text;
        itsIDs.push_back(id);
        return id;
    }
    // The list's turn at `tick`; the probe lines it wrote, without time
    // stamps ("ICMP 127.0.0.1").
    std::vector<std::string> PollAt(UInt32 tick) {
        // The clock is set before the poll because the pacing depends on it. The capture covers
        // just this one poll, so the lines of earlier turns cannot mix in.
        itsTicks.Set(tick);
        tqtest::CapturingDebug debug;
        itsList->Poll();
        return Probes(debug.itsText);
    }
    static std::vector<std::string> Probes(const std::string& text) {
        std::vector<std::string> out;
        const std::string mark = " Send ";
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
            size_t end = text.find('\r', at);
            std::string line = text.substr(at + mark.size(), end - at - mark.size());
            size_t probe = line.find(" discovery probe to ");
            out.push_back(line.substr(0, probe) + " " + line.substr(probe + 20));
        }
        return out;
    }
    // Offers a datagram as the dispatcher does: the number of scans that
    // took it.
    SInt32 Offer(CSocket::SocketType type, UInt32 source, UInt16 pktType, const std::string& data) {
        // The socket serves a single offer: it is created, filled, shown to the list and released
        // before the count is returned.
        HeldDatagram* sock = New<HeldDatagram>(&HeldDatagram::IHeldDatagram, type, 0);
        sock->Hold(source, pktType, data, FALSE);
        SInt32 taken = itsList->Receive(sock);
        CObject::ForgetCObject(&sock);
        return taken;
    }
    // The scan codes (the list's own array changes left out).
    std::vector<SInt32> ScanCodes() const {
        std::vector<SInt32> codes = itsScans->Codes();
        // Of the codes kept, 0x6500 comes when a scan starts and 0x6501 when it ends. 0x6502
        // reports a device added by a router scan (flag 0x8), 0x6503 one added by the other
        // methods.
        std::erase_if(codes, [](SInt32 c) { return c < 0x6500; });
        return codes;
    }

    CNetworkDiscoveryList* itsList = nullptr;
    tqtest::ChangeRecorder* itsScans = nullptr;
    std::vector<CNetworkID*> itsIDs;
    tqtest::MemoryPrefs itsPrefs;
};

// A GetResponse to the discovery request with the given sysObjectID.
std::string SNMPReply(const char* sysObjectID) {
    // The system group of the standard MIB: 5.0 is the name, 2.0 the object identifier and 7.0 the
    // services. Four null variables follow, so the reply holds seven in all.
    const std::string sys = "1.3.6.1.2.1.1.";
    snmptest::Answer a;
    a.Str(sys + "5.0", "agent").Oid(sys + "2.0", sysObjectID).Int(sys + "7.0", 72);
    for (int i = 0; i < 4; ++i) a.Null(sys + "9");
    snmptest::Bytes b = a.Encode();
    return std::string(b.begin(), b.end());
}

// A reverse DNS answer for 127.0.0.<host>: identifier 0, the PTR question
// and, when name is given, one PTR answer.
std::string DNSAnswer(int host, const char* name, UInt32 ttl) {
    DNSMessage m;
    m.SetID(0);
    // Without a name the message is a response with the name error code; it repeats the question
    // but has no answer record.
    m.SetFlags(kDNSFlagQR | (name ? 0 : kDNSRCodeNameError));
    Str255 q;
    DNSMessage::ConvertToInAddrDotArpa(0x7F000000 | UInt32(host), q);
    m.PushQuestion(q, kDNSTypePTR, kDNSClassIN);
    if (name) {
        DNSRecord r;
        UString::CopyPString(q, r.name);
        r.type = kDNSTypePTR;
        r.rrClass = kDNSClassIN;
        r.ttl = ttl;
        // A scratch message encodes the target name. Nothing but the header precedes the name, so
        // the length less the header size is the record's data length: "host5.test" takes 1 + 5 +
        // 1 + 4 + 1 = 12 bytes as labels.
        DNSMessage target;
        target.PushDomainName(MakeP(name).data());
        r.dataLength = UInt16(target.GetLength() - DNSMessage::kHeaderSize);
        memcpy(r.data, target.GetBuffer() + DNSMessage::kHeaderSize, r.dataLength);
        m.PushAnswer(r);
    }
    return std::string(reinterpret_cast<const char*>(m.GetBuffer()), size_t(m.GetLength()));
}

TEST_F(DiscoveryTest, ThreeProbesPerHalfSecondThenDoneAndGone240TicksLater) {
    CNetworkID* net = ID("127.0.0.0/29");
    itsList->SetNetidDiscoveryFlags(net, 0x84);
    EXPECT_EQ(ScanCodes(), std::vector<SInt32>{0x6500});
    EXPECT_EQ(itsList->GetAddressesLeft(), 6u);
    Add("127.0.0.2");  // already on the map: skipped
    EXPECT_EQ(PollAt(0), (std::vector<std::string>{"SNMP 127.0.0.1", "SNMP 127.0.0.3", "SNMP 127.0.0.4"}))
        << "one SNMP request serves SNMP and AIRPORT";
    EXPECT_TRUE(PollAt(29).empty());
    EXPECT_EQ(PollAt(30), (std::vector<std::string>{"SNMP 127.0.0.5", "SNMP 127.0.0.6"}));
    CNetworkDiscoveryItem* item = itsList->FindDiscoveryItem(net);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsDone());
    EXPECT_EQ(itsList->GetAddressesLeft(), 0u);
    EXPECT_TRUE(PollAt(60).empty()) << "a finished walk sends nothing";
    // The last probes went out at tick 30, so at 240 just 210 ticks have passed and the scan is
    // still listed.
    PollAt(240);
    EXPECT_EQ(ScanCodes(), std::vector<SInt32>{0x6500});
    // The 240 ticks count from the last probes: 30 + 239 is one short, and the poll at 270 ends
    // the scan with 0x6501.
    itsTicks.Set(30 + 239);
    EXPECT_FALSE(item->IsReallyDone());
    PollAt(270);
    EXPECT_EQ(ScanCodes(), (std::vector<SInt32>{0x6500, 0x6501}));
    EXPECT_EQ(itsList->GetNumItems(), 0);
}

TEST_F(DiscoveryTest, MethodsByTransportAndRoundRobin) {
    CNetworkID* at = ID("7");  // AppleTalk network 7: no reverse DNS
    CNetworkID* ip = ID("127.0.0.0/30");
    itsList->SetNetidDiscoveryFlags(at, 0x3);
    itsList->SetNetidDiscoveryFlags(ip, 0x6);
    EXPECT_EQ(PollAt(0), (std::vector<std::string>{"AEP 7/1", "DNS 127.0.0.1", "AEP 7/2"}));
    EXPECT_EQ(PollAt(30), (std::vector<std::string>{"SNMP 127.0.0.1", "AEP 7/3", "DNS 127.0.0.2"}));
    // New flags restart the walk; the same flags change nothing.
    itsList->SetNetidDiscoveryFlags(ip, 0x6);
    EXPECT_EQ(itsList->FindDiscoveryItem(ip)->GetAddressesLeft(), 1u);
    itsList->SetNetidDiscoveryFlags(ip, 0x4);
    EXPECT_EQ(itsList->FindDiscoveryItem(ip)->GetAddressesLeft(), 2u);
    // A /31 has no host addresses: done at its first turn, nothing sent.
    CNetworkID* none = ID("127.0.1.0/31");
    itsList->SetNetidDiscoveryFlags(none, 0x1);
    // The paused poll at tick 60 does not use up the turn: once resumed, a poll at the same tick
    // sends at once.
    itsList->PauseNetworkDiscovery(TRUE);
    EXPECT_TRUE(PollAt(60).empty());
    itsList->PauseNetworkDiscovery(FALSE);
    std::vector<std::string> sent = PollAt(60);
    EXPECT_EQ(sent, (std::vector<std::string>{"AEP 7/4", "SNMP 127.0.0.1"})) << "the /31 took its turn";
    EXPECT_TRUE(itsList->FindDiscoveryItem(none)->IsDone());
}

TEST_F(DiscoveryTest, RepliesAddDevicesOfTheMethodsType) {
    // The two replies differ only in their object identifier. The SNMP method takes the first,
    // whereas the AIRPORT method refuses it and accepts the second, as well as one of "0.0".
    const std::string snmp = SNMPReply("1.3.6.1.4.1.9.1.1");
    const std::string airport = SNMPReply("1.3.6.1.4.1.762.2.5");
    struct Case {
        const char* what;
        UInt32 flags;
        CSocket::SocketType type;
        // For echo and SNMP this is the device's own address. For reverse DNS it is the server's,
        // and the device's address comes from the question inside the answer.
        UInt32 source;
        // For UDP the port of the service, 161 or 53. For an echo reply it is the identifier, and
        // one other than 0 is refused.
        UInt16 pktType;
        std::string data;
        SInt32 taken;
        // Attributes are in hexadecimal. An empty name leaves two blanks in a row, so "8 20  0" is
        // type 8, attributes 0x20, no name, ttl 0.
        std::string added;  // "probe type id, attributes, name, ttl"
        std::vector<SInt32> codes;
    } cases[] = {
        {"echo reply", 0x1, CSocket::kIPICMPSocket, 0x7F000003, 0, "echo", 1, "8 20  0", {0x6503}},
        {"echo reply with an identifier", 0x1, CSocket::kIPICMPSocket, 0x7F000003, 9, "echo", 0, "", {}},
        {"echo reply from outside the subnet", 0x1, CSocket::kIPICMPSocket, 0x7F000103, 0, "echo", 0, "", {}},
        {"SNMP", 0x4, CSocket::kIPUDPSocket, 0x7F000003, 161, snmp, 1, "4 20  0", {0x6503}},
        {"SNMP before AIRPORT", 0x84, CSocket::kIPUDPSocket, 0x7F000003, 161, snmp, 1, "4 20  0", {0x6503}},
        {"router scan", 0x8, CSocket::kIPUDPSocket, 0x7F000003, 161, snmp, 1, "4 1  0", {0x6502}},
        {"AIRPORT of another maker", 0x80, CSocket::kIPUDPSocket, 0x7F000003, 161, snmp, 0, "", {}},
        {"AIRPORT", 0x80, CSocket::kIPUDPSocket, 0x7F000003, 161, airport, 1, "4 20  0", {0x6503}},
        {"AIRPORT without a maker", 0x80, CSocket::kIPUDPSocket, 0x7F000003, 161, SNMPReply("0.0"), 1, "4 20  0",
         {0x6503}},
        {"reverse DNS answer", 0x2, CSocket::kIPUDPSocket, 0x0A000035, 53, DNSAnswer(5, "host5.test", 600), 1,
         "8 20 host5.test. 600", {0x6503}},
        {"reverse DNS answer without a name", 0x2, CSocket::kIPUDPSocket, 0x0A000035, 53,
         DNSAnswer(5, nullptr, 0), 0, "", {}},
        {"reverse DNS answer outside the subnet", 0x2, CSocket::kIPUDPSocket, 0x0A000035, 53,
         DNSAnswer(0x105, "far.test", 1), 0, "", {}},
        {"malformed DNS answer", 0x2, CSocket::kIPUDPSocket, 0x0A000035, 53,
         DNSAnswer(5, "host5.test", 600).substr(0, 20), 0, "", {}},
        {"DNS answer to an echo scan", 0x1, CSocket::kIPUDPSocket, 0x0A000035, 53, DNSAnswer(5, "h.test", 1), 0,
         "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNetworkID* net = ID("127.0.0.0/29");
        itsList->SetNetidDiscoveryFlags(net, c.flags);
        // Forgets the 0x6500 of the start and the 0x6501 of the previous case's end, so that the
        // codes compared below come from the reply alone.
        itsScans->itsChanges.clear();
        EXPECT_EQ(Offer(c.type, c.source, c.pktType, c.data), c.taken);
        std::string added;
        // The predicate accepts any device, so this finds the one just added, or null if the reply
        // added none.
        CRouter* device = itsMap->FindRouter1([](CObject*, void*) -> Boolean { return TRUE; }, nullptr);
        if (device) {
            char text[300];
            Str255 name;
            device->GetDNSNBPName(name);
            snprintf(text, sizeof text, "%d %x %s %u", int(device->GetProbeTypeID().GetProbeTypeID()),
                     unsigned(device->GetAttributes()), P(name).c_str(), unsigned(device->GetTTL()));
            added = text;
        }
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(ScanCodes(), c.codes);
        if (device) {
            // A second answer from the new device adds nothing.
            EXPECT_EQ(Offer(c.type, c.source, c.pktType, c.data), c.taken);
            // The second reply is still counted as taken; what must not change is the number of
            // devices.
            EXPECT_EQ(itsMap->GetNumRouters(), 1);
            device->Dispose();
        }
        // Flags of 0 end the scan. With the device disposed as well, the next case starts with an
        // empty map and no scan on the same subnet.
        itsList->SetNetidDiscoveryFlags(net, 0);
    }
}

TEST_F(DiscoveryTest, StopsEndRouterScansAndScansWithTheFlags) {
    const char* nets[] = {"127.0.0.0/30", "127.0.1.0/30", "127.0.2.0/30", "127.0.3.0/30"};
    const UInt32 flags[] = {0x1, 0x8, 0x5, 0x9};
    for (int i = 0; i < 4; ++i) itsList->SetNetidDiscoveryFlags(ID(nets[i]), flags[i]);
    itsScans->itsChanges.clear();
    // Scans with 0x8 end whatever is asked for, which takes 0x8 and 0x9. The scan with 0x5 ends by
    // its flags, but the one with 0x1 stays: sharing a single bit with 0x5 is not enough.
    itsList->StopNetworkDiscovery(0x5);
    EXPECT_EQ(ScanCodes(), (std::vector<SInt32>{0x6501, 0x6501, 0x6501}));
    EXPECT_EQ(itsList->GetNumItems(), 1);
    // A new identifier object with the same text finds the scan, so scans are looked up by value
    // and not by pointer.
    EXPECT_EQ(itsList->GetNetidDiscoveryFlags(ID(nets[0])), RNetidDiscFlags(0x1));
    itsList->SetNetidDiscoveryFlags(ID(nets[0]), 0);
    EXPECT_EQ(itsList->GetNumItems(), 0);
    // No scan is left for this subnet, so clearing its flags again announces nothing, and the
    // codes stay at three from the stop and one from the call before.
    itsList->SetNetidDiscoveryFlags(ID(nets[0]), 0);
    EXPECT_EQ(ScanCodes(), (std::vector<SInt32>{0x6501, 0x6501, 0x6501, 0x6501}));
}

}  // namespace
