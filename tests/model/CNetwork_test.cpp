// Networks: names, identifiers and their re-derivation from link
// addresses, bracketed changes, utilization notices and the network
// list's look-ups.
#include "CNetwork.h"

#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CLink.h"
#include "CLinkAddr.h"
#include "CList.h"
#include "CNetworkID.h"
#include "CNetworkDiscoveryList.h"
#include "CNetworkList.h"
#include "FakeWebStream.h"
#include "SKNodeAddr.h"
#include "XMemory.h"
#include "support/MapFixture.h"
#include "support/StreamText.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// Gives each test a fresh map and works on that map's own network list, so networks made here can
// be found through itsList. The list pointer is borrowed from the map and means nothing before
// SetUp. Recorders are collected in itsWatchers and disposed here, so a test must not dispose one
// itself.
class NetworkTest : public tqtest::MapFixture {
protected:
    // The base set-up has to come first, then the map, because itsList is read from the map that
    // MakeMap leaves in itsMap.
    void SetUp() override {
        MapFixture::SetUp();
        MakeMap();
        itsList = itsMap->GetNetworkList();
    }
    // The recorders depend upon networks of the map, so they are let go before the base class runs
    // its own teardown.
    void TearDown() override {
        for (auto* r : itsWatchers) r->Dispose();
        MapFixture::TearDown();
    }
    // Without a netid the network starts with no identifier at all, which is how the tests get an
    // unnumbered segment. The order of calls matters to some tests, since look-ups choose between
    // networks that carry the same identifier.
    CNetwork* MakeNetwork(const char* netid = nullptr) {
        CNetworkList* list = itsList;
        const CNetworkID* id = netid ? ID(netid) : nullptr;
        return New<CNetwork>([list, id](CNetwork* n) { n->INetwork(list, id); });
    }
    // A recorder hears only what happens after this call. Tests therefore call it once their
    // set-up is done, so that the codes they compare leave out the identifiers added before.
    tqtest::ChangeRecorder* Watch(CCollaborator* provider) {
        auto* r = New<tqtest::ChangeRecorder>(&tqtest::ChangeRecorder::IChangeRecorder);
        r->DependUpon(provider);
        itsWatchers.push_back(r);
        return r;
    }
    static std::string Nick(CNetwork* net) {
        Str255 s;
        net->GetNickName(s);
        return P(s);
    }

    tqtest::MapDevice* Device(const char* address, SInt32 probe = kPing) { return Add(address, probe); }
    static CLink* Link(CRouter* device, CNetwork* net, SInt32 ifIndex) {
        return New<CLink>([device, net, ifIndex](CLink* l) { l->ILink(device, net, ifIndex); });
    }
    static void AddIP(CLink* link, UInt32 ip, UInt32 mask) {
        SKNodeAddr a;
        a->SetNodeAddr(kIPTransport, ip);
        link->AddLinkAddress(a, mask);
    }
    CNetworkList* itsList = nullptr;
    std::vector<tqtest::ChangeRecorder*> itsWatchers;
};

TEST_F(NetworkTest, NickNamesAndNameMatching) {
    CNetwork* net = MakeNetwork();
    EXPECT_EQ(Nick(net), "<Unnumbered Segment>");
    net->AddID(ID("10.2.0.0/16"));
    EXPECT_EQ(Nick(net), "10.2.0.0/16");
    net->AddID(ID("10.1.0.0/16"));
    EXPECT_EQ(Nick(net), "10.1.0.0/16 ...");
    EXPECT_FALSE(net->MatchesName(MakeP("").data()));
    net->SetUserDefinedName(MakeP("Backbone East").data());
    EXPECT_EQ(Nick(net), "Backbone East");
    EXPECT_TRUE(net->MatchesName(MakeP("backbone").data()));
    EXPECT_FALSE(net->MatchesName(MakeP("east").data()));
}

TEST_F(NetworkTest, BracketedChangesGiveOneNoticeAndRemovalIsReported) {
    CNetwork* net = MakeNetwork();
    auto* watch = Watch(net);
    net->BeginNetworkChanges();
    for (const char* text : {"10.1.0.0/16", "10.2.0.0/16", "10.3.0.0/16"}) net->AddID(ID(text));
    EXPECT_TRUE(watch->Codes().empty());
    net->EndNetworkChanges();
    EXPECT_EQ(watch->Codes(), std::vector<SInt32>{CNetwork::kNetIDsChanged});
    // A bracket with no change inside sends nothing, so the count of codes stays at 1 from the
    // three additions before.
    net->BeginNetworkChanges();
    net->EndNetworkChanges();
    EXPECT_EQ(watch->Codes().size(), 1u);

    EXPECT_TRUE(net->RmvID(ID("10.2.0.0/16")));
    EXPECT_FALSE(net->RmvID(ID("10.2.0.0/16")));
    EXPECT_EQ(net->NumNetworkID(), 2);
    EXPECT_EQ(itsList->LookupNetwork(ID("10.2.0.0/16")), nullptr);
    EXPECT_EQ(itsList->LookupNetwork(ID("10.3.0.0/16")), net);
}

TEST_F(NetworkTest, UtilizationNoticesOnCrossingOnly) {
    CNetwork* net = MakeNetwork();
    auto* watch = Watch(net);
    // 90 is normal from the start and sends nothing, 96 sends the high notice, 97 is silent
    // because the network is already high, and 94 sends the normal one. The limit therefore lies
    // above 94 and no higher than 96.
    for (UInt16 p : {90, 96, 97, 94}) net->SetUtilization(p);
    EXPECT_EQ(watch->Codes(), (std::vector<SInt32>{CNetwork::kUtilizationHigh, CNetwork::kUtilizationNormal}));
    EXPECT_EQ(net->GetUtilization(), 94);
}

TEST_F(NetworkTest, LookupTakesTheFirstCarrierAndAddressesTheMostSpecific) {
    CNetwork* first = MakeNetwork("10.1.0.0/16");
    CNetwork* second = MakeNetwork("10.1.0.0/16");
    CNetwork* narrow = MakeNetwork("10.1.2.0/24");
    EXPECT_EQ(itsList->LookupNetwork(ID("10.1.0.0/16")), first);
    SKNodeAddr a;
    a->SetNodeAddr(kIPTransport, 10u << 24 | 1u << 16 | 2u << 8 | 3u);
    EXPECT_EQ(itsList->ContainsAddress(a), narrow);
    a->SetNodeAddr(kIPTransport, 10u << 24 | 1u << 16 | 9u << 8 | 3u);
    EXPECT_EQ(itsList->ContainsAddress(a), second);
    a->SetNodeAddr(kIPTransport, 11u << 24);
    EXPECT_EQ(itsList->ContainsAddress(a), nullptr);

    first->Dispose();
    EXPECT_EQ(itsList->LookupNetwork(ID("10.1.0.0/16")), second);
}

TEST_F(NetworkTest, IdentifiersFollowTheLinksAddressesAndHandEnteredOnesStay) {
    CNetwork* net = MakeNetwork();
    CNetworkID* typed = net->AddID(ID("192.168.0.0/24"));
    typed->SetUserEntered(TRUE);
    net->AddID(ID("172.16.0.0/16"));
    CRouter* device = Add("10.1.0.1");
    CLink* link = New<CLink>([device, net](CLink* l) { l->ILink(device, net, 1); });
    SKNodeAddr a, zero;
    a->SetNodeAddr(kIPTransport, 10u << 24 | 1u << 16 | 1u);
    link->AddLinkAddress(a, 0xFFFF0000u);
    zero->SetNodeAddr(kIPTransport, 10u << 24 | 9u);
    link->AddLinkAddress(zero, 0);  // no mask: defines nothing

    auto* watch = Watch(net);
    net->LocalEquilibriate();
    std::vector<std::string> ids;
    for (SInt32 n = 1; n <= net->NumNetworkID(); ++n) {
        Str255 s;
        net->GetNetworkID(n)->GetString(s);
        ids.push_back(P(s));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"10.1.0.0/16", "192.168.0.0/24"}));
    EXPECT_EQ(watch->Codes(), (std::vector<SInt32>{CNetwork::kNetIDsChanged, CNetwork::kNetIDsChanged}));
    EXPECT_EQ(itsList->LookupNetwork(ID("10.1.0.0/16")), net);

    // The address goes: its identifier goes with it.
    link->AgeLinkAddressList();
    link->CleanLinkAddressList();
    EXPECT_EQ(net->NumNetworkID(), 1);
    EXPECT_EQ(itsList->LookupNetwork(ID("10.1.0.0/16")), nullptr);
}

// Each part must be 0 to 255, since nothing is masked and a larger one would run into its
// neighbour. IP(10, 2, 0, 1) is 0x0A020001.
UInt32 IP(UInt32 a, UInt32 b, UInt32 c, UInt32 d) { return a << 24 | b << 16 | c << 8 | d; }

// The styled-text brackets written as the Mac Roman bytes they stand for.
std::string Styled(std::string text) {
    // Each bracket takes several bytes in the source text, so strlen(from) bytes are replaced by
    // one. The search starts over after every replacement and ends because the single byte put in
    // can't form the bracket again.
    for (auto [from, to] : {std::pair<const char*, char>{"≤", '\xB2'}, {"≥", '\xB3'}}) {
        for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, strlen(from), 1, to);
    }
    return text;
}

// A sample pair giving the rates of a 10-second period.
void GiveTraffic(CLink* link, UInt32 inPkts, UInt32 inOctets, UInt32 inErrs, UInt32 outPkts, UInt32 outOctets,
                 UInt32 outErrs) {
    // Up time counts in hundredths of a second, so 100 to 1100 is 10 seconds. The earlier counters
    // are all zero, which makes each argument the growth over that period: 50 packets are 5 a
    // second, and 1 error is 6 a minute.
    LinkTrafficStats prev{}, curr{};
    prev.sysUpTime = 100;
    curr.sysUpTime = 1100;
    curr.inUcastPkts = inPkts;
    curr.inOctetsLo = inOctets;
    curr.inErrors = inErrs;
    curr.outUcastPkts = outPkts;
    curr.outOctetsLo = outOctets;
    curr.outErrors = outErrs;
    link->SetPrevStats(prev);
    link->SetCurrStats(curr);
    // Setting the earlier sample again makes sure that the pair ends as prev and curr, whatever
    // storing the current one did to it.
    link->SetPrevStats(prev);
}

TEST_F(NetworkTest, TrafficSumsAreWhatTheDevicesSendAndReceive) {
    CNetwork* net = MakeNetwork("10.1.0.0/16");
    CLink* a = Link(Device("10.1.0.1"), net, 1);
    CLink* b = Link(Device("10.1.0.2"), net, 1);
    Link(Device("10.1.0.3"), net, 1);  // no samples: adds nothing
    GiveTraffic(a, 50, 6000, 1, 100, 5000, 6);
    GiveTraffic(b, 20, 4000, 0, 30, 1000, 3);
    SInt32 pkts, bytes, errs;
    // What enters the network is what its devices send, so Sum In adds the links' out counters:
    // (100 + 30) / 10 = 13 packets and (5000 + 1000) / 10 = 600 bytes a second, and (6 + 3) errors
    // in 10 seconds = 54 a minute. Sum Out adds the in counters the same way: 7, 1000 and 6.
    net->SumInTraffic(&pkts, &bytes, &errs);
    EXPECT_EQ(std::vector<SInt32>({pkts, bytes, errs}), std::vector<SInt32>({13, 600, 54}));
    net->SumOutTraffic(&pkts, &bytes, &errs);
    EXPECT_EQ(std::vector<SInt32>({pkts, bytes, errs}), std::vector<SInt32>({7, 1000, 6}));

    // The packet field is six wide after "Sum In:" and five after "Sum Out:", which makes up for
    // the longer label and keeps the columns in line.
    EXPECT_EQ(tqtest::Printed([net](CStream* s) { net->PrintShortInfo(s); }),
              Styled("≤4≥Sum In:≤0≥    13 pkt/sec    600 byte/sec    54 error/min\r"
                     "≤4≥Sum Out:≤0≥    7 pkt/sec   1000 byte/sec     6 error/min\r"));
}


TEST_F(NetworkTest, InformationTextAndWebPages) {
    CNetwork* net = MakeNetwork("10.1.0.0/16");
    net->AddID(ID("5 - 9"));
    EXPECT_EQ(tqtest::Printed([net](CStream* s) { net->PrintLongInfo(s); }),
              Styled("≤2B≥Network Information≤0P≥\r"
                     "  ≤4≥IP Net:≤0≥ 10.1.0.0/16 (255.255.0.0)\r"
                     "  ≤4≥AT Net:≤0≥ 5 - 9\r"
                     "  ≤4≥Sum In:≤0≥     0 pkt/sec      0 byte/sec     0 error/min\r"
                     "  ≤4≥Sum Out:≤0≥    0 pkt/sec      0 byte/sec     0 error/min\r"));

    net->SetUserDefinedName(MakeP("Lab").data());
    net->SetUtilization(42);
    for (UInt32 n = 2; n <= 10; ++n) net->AddIDOld(CNetworkID::kNetIDIP, IP(10, n, 0, 0), 0, 0xFFFF0000u);
    const char comment[] = "See http://lab.example/x now\rftp:f";
    Handle h = XNewHandle(comment, SInt32(strlen(comment)));
    net->SetUserComment(h);
    // The caller gives up its handle at once, and the comment must still print below, so the
    // network can't be relying on this one.
    XForgetHandle(&h);
    std::string text = tqtest::Printed([net](CStream* s) { net->PrintLongInfo(s); });
    EXPECT_NE(text.find(Styled("≤2B≥Network Information≤0P≥\r  ≤4≥Name:≤0≥   Lab\r")), std::string::npos);
    EXPECT_NE(text.find(Styled("10.10.0.0/16 (255.255.0.0)\r  ≤1G≥(11 subnets total; only 10 displayed)≤M0≥\r")),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("5 - 9"), std::string::npos) << "only the first ten are shown";
    EXPECT_NE(text.find(Styled("  ≤4≥Percent Busy:≤0≥ 42%\r\r≤B5≥Comment:\r≤G0P≥"
                               "See ≤U2≥http://lab.example/x≤P0≥ now\r≤U2≥ftp:f≤P0≥")),
              std::string::npos)
        << text;

    // The two methods answer differently. The pop-up writes its text straight into the body and
    // asks for no page, while "!network.html" is passed on as a page and sets the title to the
    // network's name. The body is taken before the second request, so it holds the pop-up alone.
    auto* web = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    EXPECT_TRUE(net->DoHTMLMethod(web, MakeP("*PopupText.html").data()));
    EXPECT_TRUE(web->itsPages.empty());
    const std::string body = web->Body();
    EXPECT_EQ(body.rfind("<pre>", 0), 0u) << "a network's pop-up keeps its layout";
    EXPECT_NE(body.find("Network Information"), std::string::npos);
    EXPECT_NE(body.find("<A HREF=\"http://lab.example/x\">"), std::string::npos) << body;
    EXPECT_EQ(body.find('\xB2'), std::string::npos) << "the markup became HTML";

    EXPECT_TRUE(net->DoHTMLMethod(web, MakeP("!network.html").data()));
    EXPECT_EQ(web->itsPages, std::vector<std::string>{"!network.html"});
    Str255 title;
    web->GetTitle(title);
    EXPECT_EQ(P(title), "Lab");
    web->Dispose();
}

// A scheme is matched in any case and is marked even with nothing after it, as in "ping:". A
// space, a tab or the end of the text closes the mark. "htt" ends before a scheme is complete and
// comes out unchanged.
TEST_F(NetworkTest, CommentUrlsAreMarkedUpToTheNextWhiteSpace) {
    struct Case {
        const char* text;
        const char* marked;
    } cases[] = {
        {"", ""},
        {"no links here", "no links here"},
        {"HTTP://a b", "≤U2≥HTTP://a≤P0≥ b"},
        {"x telnet:h\ttraceroute:t", "x ≤U2≥telnet:h≤P0≥\t≤U2≥traceroute:t≤P0≥"},
        {"ping:", "≤U2≥ping:≤P0≥"},
        {"mailto:a http:", "mailto:a ≤U2≥http:≤P0≥"},
        {"htt", "htt"},
    };
    for (const Case& c : cases) {
        std::string printed = tqtest::Printed(
            [&c](CStream* s) { CRouter::MarkupURLsInString(c.text, SInt32(strlen(c.text)), s); });
        EXPECT_EQ(printed, Styled(c.marked)) << c.text;
    }
}

TEST_F(NetworkTest, SwitchesSpreadTheIdentifiersAndTheirAddressesAreCounted) {
    // N1 - S1 - N2 - S2 - N3 - R (a router) - N4
    CNetwork* n1 = MakeNetwork();
    CNetwork* n2 = MakeNetwork();
    CNetwork* n3 = MakeNetwork();
    CNetwork* n4 = MakeNetwork();
    tqtest::MapDevice* s1 = Device("10.9.0.1");
    tqtest::MapDevice* s2 = Device("10.9.0.2");
    tqtest::MapDevice* r = Device("10.9.0.3");
    CLink* host = Link(Device("10.9.0.4"), n1, 1);
    CLink* s1a = Link(s1, n1, 1);
    Link(s1, n2, 2);
    CLink* s2a = Link(s2, n2, 1);
    CLink* s2b = Link(s2, n3, 2);
    CLink* ra = Link(r, n3, 1);
    CLink* rb = Link(r, n4, 2);

    s1->SetFunction(CRouter::kSwitch);
    EXPECT_TRUE(s1->HasAttribute(0x4)) << "a switch shows its unnumbered interfaces";
    EXPECT_EQ(s1->itsEquilibriates, std::vector<std::string>{"CRouter::SetFunction"});
    s1->SetFunction(CRouter::kSwitch);
    EXPECT_EQ(s1->itsEquilibriates.size(), 1u) << "the same function again changes nothing";
    r->SetFunction(CRouter::kSwitch);
    r->SetFunction(CRouter::kRouter);
    EXPECT_FALSE(r->HasAttribute(0x4));
    // The detour through kSwitch has left entries in r's record, so it is emptied here; only then
    // does an empty record show that n4 spread nothing through the router.
    r->itsEquilibriates.clear();
    s2->SetFunction(CRouter::kSwitch);

    // The first link on a switch spreads; a network without one does not.
    n1->GlobalEquilibriate();
    EXPECT_EQ(s1->itsEquilibriates.back(), "CNetwork::GlobalEquilibriate");
    auto* id = ID("10.7.0.0/16");
    n3->GlobalEquilibriateAdd(id);
    EXPECT_EQ(s2->itsEquilibriates.back(), "add");
    n4->GlobalEquilibriate();
    EXPECT_TRUE(r->itsEquilibriates.empty());

    // A switch's link that goes with addresses re-spreads.
    AddIP(s2b, IP(10, 3, 0, 2), 0xFFFF0000u);
    s2b->Dispose();
    EXPECT_EQ(s2->itsEquilibriates.back(), "CLink::Dispose");
    // The link is made anew so that the chain from n1 to n3 is whole again for the counts below.
    s2b = Link(s2, n3, 2);

    // Addresses that define 10.1.0.0/16, counted here and across switches
    // but not across the router.
    auto* counted = ID("10.1.0.0/16");
    AddIP(host, IP(10, 1, 0, 4), 0xFFFF0000u);
    AddIP(s1a, IP(10, 1, 0, 1), 0xFFFF0000u);
    AddIP(s1a, IP(10, 1, 0, 9), 0xFFFFFF00u);  // another identifier
    AddIP(s2a, IP(10, 1, 0, 2), 0xFFFF0000u);
    AddIP(s2b, IP(10, 1, 0, 3), 0xFFFF0000u);
    AddIP(ra, IP(10, 1, 0, 5), 0xFFFF0000u);
    AddIP(rb, IP(10, 1, 0, 6), 0xFFFF0000u);
    EXPECT_EQ(n1->GetLocalNetIDAddressCount(counted), 2);
    EXPECT_EQ(n1->GetGlobalNetIDAddressCount(counted), 5);
    EXPECT_EQ(n4->GetGlobalNetIDAddressCount(counted), 1);
    // The flags mark the networks met by the latest walk only: n2 was counted in the walk from n1,
    // yet its flag is clear again after the walk from n4.
    EXPECT_TRUE(n2->GetOnceOnlyFlag() == FALSE && n4->GetOnceOnlyFlag() == TRUE);
    itsList->ClearOnceOnlyFlags();
    EXPECT_FALSE(n4->GetOnceOnlyFlag());
}

TEST_F(NetworkTest, SpreadingAddsAndRemovesIdentifiers) {
    CNetwork* net = MakeNetwork("10.1.0.0/16");
    auto* watch = Watch(net);
    CList* list = New<CList>(&CList::IList);
    list->Append(ID("10.1.0.0/16"));
    list->Append(ID("10.2.0.0/16"));
    // One of the two identifiers is new, which is enough for TRUE; the second call finds both
    // present and returns FALSE.
    EXPECT_TRUE(net->SpreadUnionList(list));
    EXPECT_FALSE(net->SpreadUnionList(list));
    list->Dispose();
    EXPECT_FALSE(net->SpreadNetid(ID("10.2.0.0/16")));
    EXPECT_TRUE(net->SpreadNetid(ID("10.3.0.0/16")));
    EXPECT_TRUE(net->UnspreadNetid(ID("10.1.0.0/16")));
    EXPECT_FALSE(net->UnspreadNetid(ID("10.1.0.0/16")));
    EXPECT_EQ(IDs(net), (std::vector<std::string>{"10.2.0.0/16", "10.3.0.0/16"}));
    // Three calls changed something: the union added 10.2, one spread added 10.3 and one removal
    // took 10.1. The calls that returned FALSE sent no notice.
    EXPECT_EQ(watch->Codes().size(), 3u);
}

TEST_F(NetworkTest, MergingMovesIdentifiersLinksAndScans) {
    CNetwork* net = MakeNetwork("10.1.0.0/16");
    CNetwork* old = MakeNetwork("10.2.0.0/16");
    old->AddID(ID("10.1.0.0/16"))->SetUserEntered(TRUE);
    CLink* link = Link(Device("10.2.0.1"), old, 1);
    AddIP(link, IP(10, 2, 0, 1), 0xFFFF0000u);
    old->SetNetidDiscoveryFlags(ID("10.2.0.0/16"), 0x4);
    EXPECT_TRUE(old->IsAnyNetidInDiscovery());
    auto* watch = Watch(net);
    tqtest::CapturingDebug debug;

    net->Merge(old);
    EXPECT_NE(debug.itsText.find("CNetwork::MyCopyNetID's called\r"), std::string::npos);
    EXPECT_EQ(IDs(net), (std::vector<std::string>{"10.1.0.0/16", "10.2.0.0/16"}));
    EXPECT_TRUE(net->GetNetworkID(1)->IsUserEntered()) << "the mark of the copy that went is kept";
    EXPECT_EQ(old->NumNetworkID(), 0);
    EXPECT_EQ(old->GetNumLinks(), 0);
    EXPECT_EQ(link->GetNetwork(), net);
    EXPECT_EQ(itsList->LookupNetwork(ID("10.2.0.0/16")), net);
    EXPECT_EQ(itsList->LookupNetwork(ID("10.1.0.0/16")), net);
    EXPECT_EQ(net->GetNetidDiscoveryFlags(ID("10.2.0.0/16")), RNetidDiscFlags(0x4)) << "the scan goes on";
    EXPECT_EQ(watch->Codes().front(), CNetwork::kNetIDsChanged);
    EXPECT_EQ(watch->Codes()[1], CNetwork::kLinkAttached);
    old->Dispose();
    EXPECT_EQ(net->GetNetidDiscoveryFlags(ID("10.2.0.0/16")), RNetidDiscFlags(0x4));

    // Scans: every carrier hears of a change; the last carrier's removal
    // ends the scan.
    CNetwork* other = MakeNetwork("10.2.0.0/16");
    auto* otherWatch = Watch(other);
    net->SetNetidDiscoveryFlags(ID("10.2.0.0/16"), 0x3);
    EXPECT_EQ(otherWatch->Codes(), std::vector<SInt32>{CNetwork::kDiscoveryChanged});
    EXPECT_TRUE(otherWatch->itsChanges[0].info != nullptr);
    net->SetNetidDiscoveryFlags(ID("10.2.0.0/16"), 0x3);
    EXPECT_EQ(otherWatch->Codes().size(), 1u) << "the same flags change nothing";
    EXPECT_TRUE(other->RmvID(ID("10.2.0.0/16")));
    EXPECT_EQ(net->GetNetidDiscoveryFlags(ID("10.2.0.0/16")), RNetidDiscFlags(0x3));
    EXPECT_TRUE(net->RmvID(ID("10.2.0.0/16")));
    EXPECT_TRUE(net->GetNetidDiscoveryFlags(ID("10.2.0.0/16")).IsEmpty());
    EXPECT_FALSE(net->IsAnyNetidInDiscovery());

    net->StartAdjacentDiscovery(0x8);
    EXPECT_EQ(net->GetNetidDiscoveryFlags(ID("10.1.0.0/16")), RNetidDiscFlags(0x8));
    itsMap->StopNetworkDiscovery(0x1);
    EXPECT_FALSE(net->IsAnyNetidInDiscovery()) << "a stop ends every scan using method 0x8";
}

TEST_F(NetworkTest, ListCountsWalksAndResolvesHardwareAddresses) {
    CNetwork* net = MakeNetwork("10.1.0.0/16");
    CNetwork* other = MakeNetwork("10.1.0.0/16");
    MakeNetwork();
    tqtest::CapturingDebug debug;
    EXPECT_EQ(itsList->GetNumNetworks(), 3);
    EXPECT_NE(debug.itsText.find("CNetworkList::GetNumNetworks called (inefficient impl.)\r"), std::string::npos);
    std::vector<CObject*> carriers;
    itsList->DoForNetworks1(ID("10.1.0.0/16"),
                            [](CObject* n, void* v) { static_cast<std::vector<CObject*>*>(v)->push_back(n); },
                            &carriers);
    EXPECT_EQ(carriers.size(), 2u);
    // Either order is accepted, since the test holds DoForNetworks1 to finding both carriers and
    // not to a sequence.
    EXPECT_TRUE((carriers == std::vector<CObject*>{net, other} || carriers == std::vector<CObject*>{other, net}));

    tqtest::MapDevice* snmp = Device("10.1.0.1", kSNMP);
    tqtest::MapDevice* ping = Device("10.1.0.2", kPing);
    Link(snmp, net, 4);
    Link(ping, net, 5);
    Link(snmp, net, 6);
    net->ResolveEthernetAddresses();
    // Only the device probed with SNMP is asked, once for each of its interfaces here, and
    // interface 6 comes before 4 although it was linked later.
    EXPECT_EQ(snmp->itsResolved, (std::vector<SInt32>{6, 4}));
    EXPECT_TRUE(ping->itsResolved.empty());
    std::vector<CObject*> devices;
    net->DoForAdjacentDevices1([](CObject* d, void* v) { static_cast<std::vector<CObject*>*>(v)->push_back(d); },
                               &devices);
    // A device comes once for each link it has on the network, so snmp appears twice; a caller
    // that wants distinct devices must drop the repeats.
    EXPECT_EQ(devices, (std::vector<CObject*>{snmp, ping, snmp}));
}

std::string SaveNet(CNetwork* net) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
    net->Save(out);
    Handle h = out->GetStreamHandle();
    // The bytes are copied while the stream is still there, because the handle came from it and is
    // not used after Dispose.
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    out->Dispose();
    return bytes;
}

// True when the whole of bytes was read.
bool LoadNet(CNetwork* net, const std::string& bytes, SInt32 version) {
    // The handle stays the caller's: it has to outlast the stream reading from it and is released
    // only after that stream is disposed. The position is compared before then, which catches a
    // Load that stops short of the end.
    Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
    CHandleStream* in = CHandleStream::OpenInputStream(h, 64);
    net->Load(in, version);
    bool all = in->Position() == in->Size();
    in->Dispose();
    XForgetHandle(&h);
    return all;
}

TEST_F(NetworkTest, StoredNetworksRoundTripAndOldOnesHaveNoComment) {
    CNetwork* net = MakeNetwork("10.1.0.0/16");
    net->AddID(ID("5 - 9"))->SetUserEntered(TRUE);
    net->SetUserDefinedName(MakeP("Lab").data());
    Handle comment = XNewHandle("see http://lab/", 15);
    net->SetUserComment(comment);
    XForgetHandle(&comment);
    const std::string saved = SaveNet(net);

    CNetwork* copy = MakeNetwork();
    auto* watch = Watch(copy);
    EXPECT_TRUE(LoadNet(copy, saved, 7));
    EXPECT_EQ(SaveNet(copy), saved);
    // The name is reported first and then each of the two identifiers; restoring the comment adds
    // no code of its own.
    EXPECT_EQ(watch->Codes(), (std::vector<SInt32>{CNetwork::kNameChanged, CNetwork::kNetIDsChanged,
                                                   CNetwork::kNetIDsChanged}));
    EXPECT_TRUE(copy->GetNetworkID(2)->IsUserEntered());
    // The copy now carries "5 - 9" as well, but net had it first and is still the one found.
    EXPECT_EQ(itsList->LookupNetwork(ID("5 - 9")), net);

    // Version 6 stops before the comment; an identifier stored twice is
    // skipped.
    std::string old = saved.substr(0, saved.size() - (4 + 15));
    CNetwork* dup = MakeNetwork();
    // The stored form is a length byte, the 3 letters of "Lab", a 4-byte count and the
    // identifiers. The count is stored high byte first, so its low byte is at 1 + 3 + 3 = 7.
    std::string doubled = old;
    // Count 2 -> 3, the first identifier repeated at the end.
    doubled[1 + 3 + 3] = 3;
    // Halving what follows the count gives the size of one identifier, which holds only because
    // both take up the same number of bytes.
    const size_t idStart = 1 + 3 + 4, idSize = (old.size() - idStart) / 2;
    doubled += old.substr(idStart, idSize);
    // The repeated identifier is read to its end before it is skipped, so the whole input is used
    // up although only two are kept.
    EXPECT_TRUE(LoadNet(dup, doubled, 6));
    EXPECT_EQ(dup->NumNetworkID(), 2);
    EXPECT_EQ(dup->GetUserComment(), nullptr);
}

}  // namespace
