// Links: their state on creation, speed, status and polling, interface
// addresses and their ageing, the link lists of devices, moving between
// networks and the stored form of every format version.
#include "CLink.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CLinkAddr.h"
#include "CListOfLinks.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkList.h"
#include "CStream.h"
#include "CStripChartDataList.h"
#include "SKNodeAddr.h"
#include "UCollabDestroyer.h"
#include "XMemory.h"
#include "support/MapFixture.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// The first octet lands in the top byte, so IP(10, 1, 0, 1) is 0x0A010001. The octets are ORed in
// without masking and must stay within 0 to 255, or they spill into their neighbour.
UInt32 IP(UInt32 a, UInt32 b, UInt32 c, UInt32 d) { return a << 24 | b << 16 | c << 8 | d; }

class LinkTest : public tqtest::MapFixture {
protected:
    // The order counts: the device and the network are made on the map, and MakeNetwork asks
    // itsMap for its network list, so MakeMap has to come first.
    void SetUp() override {
        MapFixture::SetUp();
        MakeMap();
        itsDevice = Add("10.1.0.1");
        itsNet = MakeNetwork();
    }
    // The new network gets the map's own network list, which is what lets a link later find a
    // network by address. Calls give separate networks, without identifiers until AddID.
    CNetwork* MakeNetwork() {
        CNetworkList* list = itsMap->GetNetworkList();
        return New<CNetwork>([list](CNetwork* n) { n->INetwork(list); });
    }
    // The interface index becomes the link's ID. The values 0 and below have their own meaning: 0
    // makes the placeholder that GetFakeLink returns. The device goes into a local so that the
    // lambda captures the pointer and not the fixture.
    CLink* MakeLink(CNetwork* net, SInt32 ifIndex) {
        CRouter* device = itsDevice;
        return New<CLink>([device, net, ifIndex](CLink* l) { l->ILink(device, net, ifIndex); });
    }
    // The changes a link broadcasts from now on.
    tqtest::ChangeRecorder* Watch(CCollaborator* provider) {
        // The recorder hears nothing sent before DependUpon, so a test that wants the changes of a
        // link's creation must watch the network before it calls MakeLink.
        auto* r = New<tqtest::ChangeRecorder>(&tqtest::ChangeRecorder::IChangeRecorder);
        r->DependUpon(provider);
        itsWatchers.push_back(r);
        return r;
    }
    // The recorders go before the map does, so they are no longer dependents when the base class
    // takes the providers down.
    void TearDown() override {
        for (auto* r : itsWatchers) r->Dispose();
        MapFixture::TearDown();
    }
    // Fills the caller's object and hands the same one back, so the result lives as long as that
    // object and a second call overwrites the first address. Tests that need two addresses at once
    // use two objects.
    static CNodeAddr* Addr(SKNodeAddr& a, UInt32 ip) {
        a->SetNodeAddr(kIPTransport, ip);
        return a;
    }

    tqtest::MapDevice* itsDevice = nullptr;
    CNetwork* itsNet = nullptr;
    std::vector<tqtest::ChangeRecorder*> itsWatchers;
};

// The braces zero the other counters, so two samples differ in just the time and the octets
// received.
LinkTrafficStats Sample(UInt32 upTime, UInt32 inOctets) {
    LinkTrafficStats s{};
    s.sysUpTime = upTime;
    s.inOctetsLo = inOctets;
    return s;
}

TEST_F(LinkTest, NewLinkPollsHasAConnectorIsUpAndTakesThePreferredSpeedFirst) {
    // Watching starts before the link exists, because ILink itself attaches the link to the
    // network and that change must be caught.
    auto* netWatch = Watch(itsNet);
    CLink* link = MakeLink(itsNet, 3);
    EXPECT_EQ(netWatch->Codes(), std::vector<SInt32>{CNetwork::kLinkAttached});
    EXPECT_EQ(itsNet->GetNumLinks(), 1);
    EXPECT_EQ(itsNet->GetNthLink(1), link);
    EXPECT_TRUE(link->IsPolling());
    EXPECT_TRUE(link->HasConnector());
    EXPECT_EQ(link->GetStatus(), kLinkUp);
    EXPECT_FALSE(link->StatsAvailable());
    EXPECT_EQ(link->GetSpeed(), 0u);
    EXPECT_FALSE(link->IsFakeLink());
    EXPECT_EQ(link->GetInternet(), itsMap);

    link->SetReportedSpeed(100000000);
    // The preferred speed is set below the reported one to show that it wins by being set, not by
    // being larger.
    link->SetPreferredSpeed(10000000);
    EXPECT_EQ(link->GetSpeed(), 10000000u);
    // A preferred speed of 0 means that none is set, and the reported 100000000 shows through
    // again.
    link->SetPreferredSpeed(0);
    EXPECT_EQ(link->GetSpeed(), 100000000u);
}

TEST_F(LinkTest, SnmpStatusesMapToUpDownAcknowledgedAndAChangeClearsTheSamples) {
    CLink* link = MakeLink(itsNet, 1);
    struct Case {
        SInt32 oper, admin;
        // The pairs are SNMP's 1 for up and 2 for down. An interface switched off by its
        // administrator is acknowledged whatever its operational state; otherwise the operational
        // state decides. The order of the rows matters too: starting from up, the status goes
        // down, acknowledged, up, acknowledged, so every row is a real change and has samples to
        // clear.
        LinkStatus status;
    } cases[] = {{2, 1, kLinkDown}, {1, 2, kLinkAcked}, {1, 1, kLinkUp}, {2, 2, kLinkAcked}};
    for (const Case& c : cases) {
        link->SetPrevStats(Sample(100, 0));
        link->SetCurrStats(Sample(200, 1000));
        link->SetPrevStats(Sample(100, 0));
        // Proves that samples were there, so that their absence after SetStatus can be put down to
        // the status change.
        ASSERT_TRUE(link->StatsAvailable());
        link->SetStatus(c.oper, c.admin);
        EXPECT_EQ(link->GetStatus(), c.status) << c.oper << "," << c.admin;
        EXPECT_FALSE(link->StatsAvailable()) << c.oper << "," << c.admin;
    }
    // The same status again keeps the samples.
    link->SetCurrStats(Sample(200, 1000));
    link->SetPrevStats(Sample(100, 0));
    // The last row was 2,2 and this is 1,2. The operational state differs but both map to
    // acknowledged, so what counts as a change is the mapped status and not the raw pair.
    link->SetStatus(1, 2);
    EXPECT_TRUE(link->StatsAvailable());
}

TEST_F(LinkTest, SwitchingPollingOffStillBroadcastsAndOnDoesNot) {
    CLink* link = MakeLink(itsNet, 1);
    auto* watch = Watch(link);
    link->SetPolling(FALSE);
    EXPECT_EQ(watch->Codes(), std::vector<SInt32>{CLink::kLinkUpdate});
    // Update on a link that is not polled broadcasts nothing. The check after the next line covers
    // both calls, since the list still holds the single entry from switching off.
    link->Update();
    link->SetPolling(TRUE);
    EXPECT_EQ(watch->Codes(), std::vector<SInt32>{CLink::kLinkUpdate});
    EXPECT_TRUE(link->IsPolling());
}

TEST_F(LinkTest, AddressesKeepOneEntryPerAddressAndAgeOut) {
    CLink* link = MakeLink(itsNet, 1);
    SKNodeAddr a, b;
    link->AddLinkAddress(Addr(a, IP(10, 1, 0, 1)), IP(255, 255, 0, 0));
    // The address is already there, so its entry takes the new mask and is returned; the count
    // stays at 1.
    CLinkAddr* again = link->AddLinkAddress(Addr(a, IP(10, 1, 0, 1)), IP(255, 255, 255, 0));
    EXPECT_EQ(link->GetLinkAddressCount(), 1);
    EXPECT_EQ(again->GetIPMask(), IP(255, 255, 255, 0));
    link->AddLinkAddress(Addr(b, IP(10, 2, 0, 1)), IP(255, 0, 0, 0));

    link->AgeLinkAddressList();
    link->AddLinkAddress(Addr(b, IP(10, 2, 0, 1)), IP(255, 0, 0, 0));
    link->CleanLinkAddressList();
    ASSERT_EQ(link->GetLinkAddressCount(), 1);
    // Positions count from 1 and close up after a removal, so the survivor, which was second, is
    // now first.
    EXPECT_EQ(link->GetNthLinkAddress(1)->GetAddress(), IP(10, 2, 0, 1));
    EXPECT_EQ(link->FindLinkAddress(Addr(a, IP(10, 1, 0, 1))), nullptr);
}

TEST_F(LinkTest, AnAddressFormsItsNetworkIdentifierOrIsRefused) {
    CNetworkID* id = New<CNetworkID>([](CNetworkID* n) { n->SetNetworkAT(1, 1); });
    struct Case {
        NodeAddrType kind;
        // For IP the second number is a mask. For AppleTalk the value holds the network above bit
        // 16 and the node above bit 8, and the range holds its start in the upper half and its end
        // in the lower: 7 << 16 | 9 is 7 to 9, and an end of 0 means the single network 7. A range
        // of 9 to 7 is refused, as is a transport that has no such identifier.
        UInt32 value, maskOrRange;
        const char* text;  // NULL: refused
    } cases[] = {
        {kIPTransport, IP(10, 1, 2, 3), IP(255, 255, 0, 0), "10.1.0.0/16"},
        {kAppleTalkTransport, 7 << 16 | 5 << 8, 7 << 16 | 9, "7 - 9"},
        {kAppleTalkTransport, 7 << 16 | 5 << 8, 7 << 16, "7"},
        {kAppleTalkTransport, 9 << 16 | 5 << 8, 9 << 16 | 7, nullptr},
        {kCampusTransport, 5, 0, nullptr},
    };
    for (const Case& c : cases) {
        CLinkAddr* addr = New<CLinkAddr>([&c](CLinkAddr* a) { a->ILinkAddr(c.kind, c.value, c.maskOrRange); });
        // Every case starts from network 1, so a refused address must leave the text at "1". That
        // shows a refusal does not touch the caller's identifier.
        id->SetNetworkAT(1, 1);
        EXPECT_EQ(addr->GetNetworkID(id), c.text != nullptr) << c.value;
        Str255 s;
        id->GetString(s);
        EXPECT_EQ(P(s), c.text ? c.text : "1") << c.value;
        addr->Dispose();
    }
    id->Dispose();
}

TEST_F(LinkTest, ListsFindSortAndRemoveOldLinks) {
    CListOfLinks* list = itsDevice->GetLinks();
    CLink* plain = MakeLink(itsNet, 5);
    CLink* withAddr = MakeLink(itsNet, 2);
    CLink* fake = MakeLink(itsNet, 0);
    CLink* camar = MakeLink(itsNet, -3);
    // Before SortByID the links stand in the order of their creation, so the first is the one with
    // index 5.
    EXPECT_EQ(itsDevice->GetFirstLink(), plain);
    EXPECT_EQ(itsDevice->FindPortNum(-3), camar);
    SKNodeAddr a;
    withAddr->AddLinkAddress(Addr(a, IP(10, 1, 0, 1)), IP(255, 255, 0, 0));

    EXPECT_EQ(list->GetFakeLink(), fake);
    EXPECT_EQ(list->LookupLink(2), withAddr);
    EXPECT_EQ(list->LookupLink(9), nullptr);
    EXPECT_EQ(list->FindAddress(a), withAddr);
    // The sort is by signed ID, which puts -3 ahead of the placeholder's 0.
    list->SortByID();
    std::vector<SInt32> ids;
    for (SInt32 n = 1; n <= list->GetNumLinks(); ++n) ids.push_back(list->NthLink(n)->GetID());
    EXPECT_EQ(ids, (std::vector<SInt32>{-3, 0, 2, 5}));

    // A poll that saw only the CAMar link and re-added no address.
    list->AgeLinks(itsDevice);
    camar->SetAgeFlagUpdated(TRUE);
    withAddr->SetAgeFlagUpdated(TRUE);
    // withAddr's address was not seen again: it goes, the link stays.
    list->RemoveOldLinks(itsDevice, FALSE);
    // The links 5 and 0 were not seen either, but they have no address, and with FALSE such links
    // are kept.
    EXPECT_EQ(list->GetNumLinks(), 4);
    EXPECT_EQ(withAddr->GetLinkAddressCount(), 0);

    // An unseen link with an address goes even when not all go.
    plain->AddLinkAddress(Addr(a, IP(10, 1, 0, 9)), IP(255, 255, 0, 0));
    // No new ageing is needed: link 5 is still unmarked from AgeLinks above, and now that it has
    // an address it no longer falls under the exception for links without one.
    list->RemoveOldLinks(itsDevice, FALSE);
    EXPECT_EQ(list->GetNumLinks(), 3);
    EXPECT_EQ(list->LookupLink(5), nullptr);
    // Removal also detaches the link from its network, so the two counts must agree.
    EXPECT_EQ(itsNet->GetNumLinks(), 3);

    list->AgeLinks(itsDevice);
    camar->SetAgeFlagUpdated(TRUE);
    // With TRUE the links without addresses go as well. The placeholder and link 2 were not marked
    // after the new ageing, so -3 is left alone.
    list->RemoveOldLinks(itsDevice, TRUE);
    EXPECT_EQ(list->GetNumLinks(), 1);
    EXPECT_EQ(itsNet->GetNumLinks(), 1);
    // The device takes its last link with it.
    auto* watch = Watch(itsNet);
    // The device pointer is dead after this line; the checks that follow look at the network,
    // which outlives it.
    itsDevice->Dispose();
    EXPECT_EQ(itsNet->GetNumLinks(), 0);
    EXPECT_EQ(watch->Codes(), std::vector<SInt32>{CNetwork::kLinkDetached});
}

TEST_F(LinkTest, ReattachingMovesTheLinkAndALabelRequestReachesTheNetwork) {
    CNetwork* other = MakeNetwork();
    CLink* link = MakeLink(itsNet, 1);
    // Three watchers see one move from its three sides: the link, the network it leaves and the
    // network it joins.
    auto* linkWatch = Watch(link);
    auto* oldWatch = Watch(itsNet);
    auto* newWatch = Watch(other);
    link->ReattachNet(other);
    EXPECT_EQ(link->GetNetwork(), other);
    EXPECT_EQ(itsNet->GetNumLinks(), 0);
    EXPECT_EQ(other->GetNthLink(1), link);
    EXPECT_EQ(linkWatch->Codes(), std::vector<SInt32>{CLink::kLinkMoved});
    EXPECT_EQ(oldWatch->Codes(), std::vector<SInt32>{CNetwork::kLinkDetached});
    EXPECT_EQ(newWatch->Codes(), std::vector<SInt32>{CNetwork::kLinkAttached});
    // Moving to the network the link is already on does nothing, so the count of changes stays at
    // 1.
    link->ReattachNet(other);
    EXPECT_EQ(linkWatch->Codes().size(), 1u);

    link->InformNetworkLabelUpdate();
    EXPECT_EQ(newWatch->Codes().back(), CNetwork::kLinkLabelChanged);

    // Clears what building the map and moving the link recorded, so the check below sees just the
    // change from Dispose.
    itsRecorder->itsChanges.clear();
    link->Dispose();
    // The recorder outlives the link it watched, so the last code can still be read after the link
    // is gone.
    EXPECT_EQ(linkWatch->Codes().back(), CLink::kLinkDisposed);
    EXPECT_EQ(newWatch->Codes().back(), CNetwork::kLinkDetached);
    EXPECT_EQ(itsRecorder->Codes(), std::vector<SInt32>{CInternet::kLinkGoing});
    EXPECT_EQ(other->GetNumLinks(), 0);
}

TEST_F(LinkTest, PlaceholderLinkFollowsTheAnsweringAddressOrGoes) {
    CNetwork* other = MakeNetwork();
    CNetworkID* id = New<CNetworkID>([](CNetworkID* n) { n->SetNetworkIP(IP(10, 5, 0, 0), IP(255, 255, 0, 0)); });
    other->AddID(id);
    id->Dispose();
    // This ordinary link on the target network is where the placeholder gets its type, speed and
    // MTU from.
    CLink* known = MakeLink(other, 4);
    known->SetType(6);
    known->SetReportedSpeed(100000000);
    known->SetMTU(1500);

    CLink* fake = MakeLink(itsNet, 0);
    SKNodeAddr a;
    fake->AddLinkAddress(Addr(a, IP(10, 9, 0, 1)), 0);
    auto* watch = Watch(fake);
    fake->UpdateFakeLink(Addr(a, IP(10, 5, 0, 7)));
    EXPECT_EQ(fake->GetNetwork(), other);
    EXPECT_EQ(fake->GetType(), 6);
    EXPECT_EQ(fake->GetSpeed(), 100000000u);
    EXPECT_EQ(fake->GetMTU(), 1500u);
    EXPECT_EQ(watch->Codes(), (std::vector<SInt32>{CLink::kLinkMoved, CLink::kLinkUpdate}));
    ASSERT_EQ(fake->GetLinkAddressCount(), 1);
    EXPECT_EQ(fake->GetNthLinkAddress(1)->GetAddress(), IP(10, 5, 0, 7));
    // The mask stays at 0; the mask of the network it matched is not taken over.
    EXPECT_EQ(fake->GetNthLinkAddress(1)->GetIPMask(), 0u);

    // Nowhere on the map: the link goes at the next turn, not at once.
    fake->UpdateFakeLink(Addr(a, IP(11, 0, 0, 1)));
    EXPECT_EQ(itsDevice->GetLinks()->GetNumLinks(), 2);
    // Removal is queued, so both links are still counted until the destroyer has its turn here.
    UCollabDestroyer::Poll();
    EXPECT_EQ(itsDevice->GetLinks()->GetNumLinks(), 1);
    EXPECT_EQ(other->GetNumLinks(), 1);
}

TEST_F(LinkTest, PhysicalAddressAndTypeDefaults) {
    CLink* link = MakeLink(itsNet, 1);
    EXPECT_FALSE(link->HasPhysAddress());
    const UInt8 mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    link->SetPhysAddress(mac);
    EXPECT_TRUE(link->HasPhysAddress());
    Str255 s;
    link->GetPhysAddressString(s);
    // The bytes come out as two upper-case digits with a leading zero where needed, joined by
    // hyphens.
    EXPECT_EQ(P(s), "00-1A-2B-3C-4D-5E");

    link->SetType(23);  // ppp
    // A change of type sets the duplex default for the new type, and for 23 that is full duplex.
    EXPECT_TRUE(link->IsFullDuplex());
    link->SetFullDuplex(FALSE);
    link->SetType(23);  // unchanged: the user's choice stays
    EXPECT_FALSE(link->IsFullDuplex());
    link->SetType(6);  // ethernetCsmacd
    EXPECT_FALSE(link->IsFullDuplex());
    EXPECT_FALSE(CLink::IsLinkTypeFullDuplex(-2));

    EXPECT_FALSE(link->IgnoreErrors() || link->IgnoreDiscards());
    // The attribute is set on the device after the link was made and still takes effect, so the
    // link asks its device when queried and keeps no copy from its creation.
    itsDevice->SetAttributes(CRouter::kAttrIgnoreErrors);
    EXPECT_TRUE(link->IgnoreErrors());
    EXPECT_FALSE(link->IgnoreDiscards());
}

// --- Storage

Handle SaveLink(CLink* link) {
    CHandleStream* s = CHandleStream::OpenOutputStream(nullptr, 64);
    link->Save(s);
    // The bytes are copied before the stream goes, so the result does not depend on it. The caller
    // releases the copy with XForgetHandle.
    Handle h = XNewHandle(s->GetStreamHandle());
    s->Dispose();
    return h;
}

// Loads version `version` from h; true when the whole stream was read.
bool LoadLink(CLink* link, Handle h, SInt32 version) {
    CHandleStream* in = CHandleStream::OpenInputStream(h, 64);
    link->Load(in, version);
    // The position is read before the stream is disposed. Comparing it with the size catches a
    // version whose fields are read short, which the getters alone might not show. The handle
    // stays with the caller.
    bool all = in->Position() == in->Size();
    in->Dispose();
    return all;
}

// The length is passed explicitly because the bytes contain zeros, at which a plain C string would
// end.
std::string HandleBytes(Handle h) { return std::string(*h, size_t(XGetHandleSize(h))); }

TEST_F(LinkTest, SavedLinkLoadsIntoAnIdenticalOne) {
    CLink* link = MakeLink(itsNet, 7);
    link->SetType(6);
    link->SetReportedSpeed(1000);
    link->SetHighSpeedLink(TRUE);
    link->SetPreferredSpeed(100);
    link->SetMTU(1500);
    link->SetIfDescr(MakeP("eth0 port").data());
    link->SetIfName(MakeP("eth0").data());
    link->SetIfAlias(MakeP("uplink").data());
    const UInt8 mac[6] = {1, 2, 3, 4, 5, 6};
    link->SetPhysAddress(mac);
    SKNodeAddr a;
    link->AddLinkAddress(Addr(a, IP(10, 1, 0, 1)), IP(255, 255, 0, 0));
    link->SetFullDuplex(TRUE);
    link->SetHas64BitCounters(TRUE);
    // Connector, status and polling are moved away from what a new link has, so a field that was
    // not stored or not read back would show up as a difference.
    link->SetHasConnector(FALSE);
    link->SetStatus(kLinkAcked);
    link->SetPolling(FALSE);
    Handle saved = SaveLink(link);

    CLink* copy = MakeLink(itsNet, 0);
    EXPECT_TRUE(LoadLink(copy, saved, 23));
    Handle again = SaveLink(copy);
    // Comparing the bytes of a second save covers the stored fields that have no check of their
    // own here.
    EXPECT_EQ(HandleBytes(again), HandleBytes(saved));
    EXPECT_EQ(copy->GetUniqueID(), 0u);  // a map without a document numbers nothing
    EXPECT_EQ(copy->GetStatus(), kLinkAcked);
    XForgetHandle(&saved);
    XForgetHandle(&again);
}

// Stored links and networks of several format versions, written by an
// independent Python struct writer from the field layout: kind -> version
// -> bytes.
std::map<std::string, std::map<SInt32, std::string>> IndependentStreams() {
    std::map<std::string, std::map<SInt32, std::string>> streams;
    std::istringstream lines(tqtest::RunOracle("/usr/bin/python3 " TQ_TEST_DATA_DIR "/link_streams.py"));
    std::string kind, hex;
    SInt32 version;
    // A line holds the kind, the version and the bytes in hex. Two digits make one byte, so "0a17"
    // becomes 10 and 23. Reading stops at the end of the output or at a line that does not fit.
    while (lines >> kind >> version >> hex) {
        std::string bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        streams[kind][version] = bytes;
    }
    return streams;
}

TEST_F(LinkTest, StreamsOfAnIndependentWriterLoadWithTheirVersionsDefaults) {
    struct Case {
        SInt32 version;
        UInt32 speed;
        Boolean polling, duplex, connector;
        // The rows bracket the versions where something changes: after version 0 the stored speed
        // and polling state count, full duplex shows from the row for 3, the unique ID from 22 and
        // the missing connector at 23. What an older form lacks must come out as its default.
        UInt32 uniqueID;
    } cases[] = {
        {0, 230400, TRUE, FALSE, TRUE, 0},   {2, 115200, FALSE, FALSE, TRUE, 0},
        {3, 115200, FALSE, TRUE, TRUE, 0},   {18, 115200, FALSE, TRUE, TRUE, 0},
        {22, 115200, FALSE, TRUE, TRUE, 42}, {23, 115200, FALSE, TRUE, FALSE, 42},
    };
    auto streams = IndependentStreams();
    // Fails when the writer gave no output, and also when it writes a version that has no row
    // here.
    ASSERT_EQ(streams["link"].size(), std::size(cases));
    for (const Case& c : cases) {
        const std::string& bytes = streams["link"][c.version];
        Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
        // The link starts with index 0 and no addresses, so the ID 4 and both addresses found
        // below must have come from the stream.
        CLink* link = MakeLink(itsNet, 0);
        EXPECT_TRUE(LoadLink(link, h, c.version)) << c.version;
        ASSERT_EQ(link->GetLinkAddressCount(), 2) << c.version;
        EXPECT_EQ(link->GetNthLinkAddress(1)->GetAddress(), IP(10, 1, 2, 3));
        EXPECT_EQ(link->GetNthLinkAddress(1)->GetIPMask(), IP(255, 255, 0, 0));
        EXPECT_EQ(link->GetNthLinkAddress(1)->GetAge(), 1);
        EXPECT_EQ(link->GetNthLinkAddress(2)->GetTransport(), kAppleTalkTransport);
        EXPECT_EQ(link->GetNthLinkAddress(2)->GetATNetStart(), 7u);
        EXPECT_EQ(link->GetNthLinkAddress(2)->GetATNetEnd(), 9u);
        Str255 descr;
        link->GetIfDescr(descr);
        EXPECT_EQ(P(descr), "lt0");
        EXPECT_EQ(link->GetMTU(), 600u);
        EXPECT_EQ(link->GetID(), 4) << c.version;
        EXPECT_EQ(link->GetType(), -2) << c.version;
        EXPECT_EQ(link->GetSpeed(), c.speed) << c.version;
        EXPECT_EQ(link->IsPolling(), c.polling) << c.version;
        EXPECT_EQ(link->IsFullDuplex(), c.duplex) << c.version;
        EXPECT_EQ(link->HasConnector(), c.connector) << c.version;
        // Status and alias are not in the rows before 23, so those links come out up and with an
        // empty alias.
        EXPECT_EQ(link->GetStatus(), c.version >= 23 ? kLinkDown : kLinkUp) << c.version;
        Str255 s;
        link->GetIfAlias(s);
        EXPECT_EQ(P(s), c.version >= 23 ? "alias" : "") << c.version;
        if (c.version >= 19) {
            EXPECT_EQ(link->GetUniqueID(), c.uniqueID) << c.version;
        }
        if (c.version == 23) {
            // The newest form saves back to the same bytes.
            Handle again = SaveLink(link);
            EXPECT_EQ(HandleBytes(again), bytes);
            XForgetHandle(&again);
        }
        link->Dispose();
        XForgetHandle(&h);
    }

    // Networks: version 6 has no comment, version 7 has one.
    for (SInt32 version : {6, 7}) {
        const std::string& bytes = streams["net"][version];
        // Looking up a missing version in the map quietly makes an empty string, so this has to be
        // checked before the bytes are loaded.
        ASSERT_FALSE(bytes.empty()) << version;
        CNetwork* net = MakeNetwork();
        Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
        CHandleStream* in = CHandleStream::OpenInputStream(h, 64);
        net->Load(in, version);
        EXPECT_EQ(in->Position(), in->Size()) << version;
        in->Dispose();
        XForgetHandle(&h);
        Str255 text;
        net->GetNickName(text);
        EXPECT_EQ(P(text), "Lab");
        ASSERT_EQ(net->NumNetworkID(), 2);
        net->GetNetworkID(1)->GetString(text);
        EXPECT_EQ(P(text), "10.1.0.0/16");
        net->GetNetworkID(2)->GetString(text);
        EXPECT_EQ(P(text), "5 - 9");
        EXPECT_TRUE(net->GetNetworkID(2)->IsUserEntered());
        Handle comment = net->GetUserComment();
        // A network without a comment may return NULL, which counts as empty text here.
        EXPECT_EQ(comment ? std::string(*comment, size_t(XGetHandleSize(comment))) : "",
                  version >= 7 ? "see http://lab/" : "");
        if (version == 7) {
            CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
            net->Save(out);
            Handle saved = out->GetStreamHandle();
            // The handle still belongs to the output stream and is not copied, so the comparison
            // has to come before the stream is disposed.
            EXPECT_EQ(HandleBytes(saved), bytes);
            out->Dispose();
        }
        net->Dispose();
    }
}

TEST_F(LinkTest, ChartSetsBelongToTheLink) {
    CLink* link = MakeLink(itsNet, 1);
    CStripChartDataList* charts = link->GetChartDataList();
    ASSERT_NE(charts, nullptr);
    tqtest::TempDir dir;
    const XFile file(dir.File("set").c_str());
    EXPECT_EQ(charts->FindDataSet(FourCC("InBt")), nullptr);
    auto* in = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("InBt"), &file);
    auto* out = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("OuBt"), &file);
    // A second set with a code that is already in the list; lookup must go on returning the one
    // appended first.
    auto* again = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("InBt"), &file);
    for (auto* set : {in, out, again}) charts->Append(set);
    EXPECT_EQ(charts->FindDataSet(FourCC("InBt")), in);
    EXPECT_EQ(charts->FindDataSet(FourCC("OuBt")), out);
    link->Dispose();  // the sets go with it (the sanitizer reports any left)
}

}  // namespace
