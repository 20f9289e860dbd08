// The device's links and networks: identifiers an interface reports,
// the placeholder link, and identifiers spread across switches, also over
// a chain far longer than a recursive walk could take.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>

#include "CLink.h"
#include "CLinkAddr.h"
#include "CListOfLinks.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkList.h"
#include "SKNodeAddr.h"
#include "support/MapFixture.h"

namespace {

using tqtest::MakeP;
using tqtest::MapDevice;
using tqtest::P;

UInt32 IP(UInt32 a, UInt32 b, UInt32 c, UInt32 d) { return a << 24 | b << 16 | c << 8 | d; }

class CRouterLinksTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        MakeMap();
    }
    CNetwork* Net() { return itsMap->AddNetwork(nullptr); }
    static CLink* Link(CRouter* device, CNetwork* net, SInt32 ifIndex, UInt32 ip = 0) {
        CLink* link = New<CLink>([device, net, ifIndex](CLink* l) { l->ILink(device, net, ifIndex); });
        if (ip) {
            SKNodeAddr a;
            a->SetNodeAddr(kIPTransport, ip);
            link->AddLinkAddress(a, 0xFFFF0000u);
        }
        return link;
    }
    MapDevice* Switch(const char* address) {
        MapDevice* d = Add(address);
        d->SetFunction(CRouter::kSwitch);
        return d;
    }
    // In text order: spreading adds in walk order.
    static std::vector<std::string> IDs(CNetwork* net) {
        std::vector<std::string> ids = MapFixture::IDs(net);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

using Strings = std::vector<std::string>;


TEST_F(CRouterLinksTest, SwitchesSpreadTheirNetworksIdentifiersButARouterStopsThem) {
    // N1 - S1 - N2 - S2 - N3 - R - N4, each network numbered by one address.
    CNetwork* n[5] = {nullptr, Net(), Net(), Net(), Net()};
    MapDevice* s1 = Switch("10.9.0.1");
    MapDevice* s2 = Switch("10.9.0.2");
    MapDevice* r = Add("10.9.0.3");
    Link(Add("10.9.0.4"), n[1], 1, IP(10, 1, 0, 4));
    Link(s1, n[1], 1);
    Link(s1, n[2], 2, IP(10, 2, 0, 1));
    Link(s2, n[2], 1);
    Link(s2, n[3], 2, IP(10, 3, 0, 2));
    Link(r, n[3], 1);
    Link(r, n[4], 2, IP(10, 4, 0, 3));
    for (int i = 1; i <= 4; i++) n[i]->LocalEquilibriate();
    const Strings joined{"10.1.0.0/16", "10.2.0.0/16", "10.3.0.0/16"};

    s1->Equilibriate("test");
    for (int i = 1; i <= 3; i++) EXPECT_EQ(IDs(n[i]), joined) << "N" << i;
    EXPECT_EQ(IDs(n[4]), Strings{"10.4.0.0/16"});

    // From the router's side: each switch on its networks spreads; again
    // nothing crosses the router, and spreading twice changes nothing.
    r->Equilibriate("test");
    for (int i = 1; i <= 3; i++) EXPECT_EQ(IDs(n[i]), joined) << "N" << i;
    EXPECT_EQ(IDs(n[4]), Strings{"10.4.0.0/16"});

    // S2 becomes a router: N3 is cut off, and what only spreading gave it
    // goes at the next re-derivation.
    s2->SetFunction(CRouter::kRouter);
    s1->Equilibriate("test");
    EXPECT_EQ(IDs(n[2]), (Strings{"10.1.0.0/16", "10.2.0.0/16"}));
    EXPECT_EQ(IDs(n[3]), Strings{"10.3.0.0/16"});

    CNetworkID* extra = ID("10.7.0.0/16");
    s1->EquilibriateAdd(extra);
    EXPECT_EQ(IDs(n[1]).size(), 3u);
    EXPECT_EQ(IDs(n[3]).size(), 1u);
}

// A chain of 10,000 switches equilibrates on a 1 MB stack, where a walk
// recursing once per switch would not fit.
TEST_F(CRouterLinksTest, ALongChainOfSwitchesSpreadsWithoutDeepRecursion) {
    const int kSwitches = 10000;
    std::vector<CNetwork*> nets{Net()};
    Link(Add("10.200.0.1"), nets[0], 1, IP(10, 1, 0, 1));
    std::vector<MapDevice*> switches;
    CNodeList* list = itsMap->GetNodeList();
    for (int i = 0; i < kSwitches; i++) {
        // Made a switch before it has links: nothing to spread yet.
        MapDevice* s = New<MapDevice>([list](MapDevice* d) { d->IRouter(list, RProbeTypeID(kPing)); });
        s->SetFunction(CRouter::kSwitch);
        nets.push_back(Net());
        Link(s, nets[size_t(i)], 1);
        Link(s, nets[size_t(i) + 1], 2);
        switches.push_back(s);
    }
    struct Job {
        CRouter* start;
    } job{switches.back()};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1 << 20);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* j) -> void* {
                      static_cast<Job*>(j)->start->Equilibriate("test");
                      return nullptr;
                  },
                  &job),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(IDs(nets.back()), Strings{"10.1.0.0/16"});
    EXPECT_EQ(IDs(nets[kSwitches / 2]), Strings{"10.1.0.0/16"});
}

TEST_F(CRouterLinksTest, AnIdentifierAnInterfaceReportsJoinsMergesOrMovesNetworks) {
    MapDevice* d = Add("10.0.0.1");
    CLink* a = d->CreateUnnumberedLink(1);
    SKNodeAddr addr;
    addr->SetNodeAddr(kIPTransport, IP(10, 1, 0, 1));
    a->AddLinkAddress(addr, 0xFFFF0000u);
    CNetwork* net = a->GetNetwork();
    EXPECT_EQ(d->GetNumLinks(), 1);

    // Unknown to the map: the link's network takes it.
    d->UpdateNetwork(a, ID("10.1.0.0/16"));
    EXPECT_EQ(IDs(net), Strings{"10.1.0.0/16"});
    d->UpdateNetwork(a, ID("10.1.0.0/16"));
    EXPECT_EQ(IDs(net), Strings{"10.1.0.0/16"});

    // Another network has it, and ours has no identifier of its kind: the
    // other one merges into ours and goes.
    CNetwork* other = itsMap->AddNetwork(ID("5 - 9"));
    other->GetNetworkID(1)->SetUserEntered(TRUE);
    CLink* b = Link(Add("10.0.0.2"), other, 1);
    d->UpdateNetwork(a, ID("5 - 9"));
    EXPECT_EQ(IDs(net), (Strings{"10.1.0.0/16", "5 - 9"}));
    EXPECT_EQ(b->GetNetwork(), net);
    EXPECT_EQ(itsMap->GetNumNetworks(), 1);

    // Ours already has one of its kind: the link moves instead, and its
    // address's identifier with it.
    CNetwork* third = itsMap->AddNetwork(ID("10.3.0.0/16"));
    third->GetNetworkID(1)->SetUserEntered(TRUE);
    d->UpdateNetwork(a, ID("10.3.0.0/16"));
    EXPECT_EQ(a->GetNetwork(), third);
    EXPECT_EQ(IDs(third), (Strings{"10.1.0.0/16", "10.3.0.0/16"}));
    EXPECT_EQ(IDs(net), Strings{"5 - 9"});
    EXPECT_EQ(b->GetNetwork(), net);

    // The map files the identifier under the link's own network although
    // its list lacks it: reported and left alone.
    CNetworkID* stray = ID("10.4.0.0/16");
    itsMap->GetNetworkList()->AddNetworkID(stray, third);
    tqtest::CapturingDebug debug;
    d->UpdateNetwork(a, stray);
    EXPECT_EQ(debug.itsText, "ASSERT(oldNet != net)#CRouter.cp#UpdateNetwork(10.4.0.0/16)\r");
    EXPECT_EQ(IDs(third), (Strings{"10.1.0.0/16", "10.3.0.0/16"}));
    itsMap->GetNetworkList()->RmvNetworkID(stray, third);
}

TEST_F(CRouterLinksTest, PlaceholderLinkIsMadeOnceAndFollowsTheAddress) {
    itsMap->AddNetwork(ID("10.5.0.0/16"));
    CNetwork* other = itsMap->AddNetwork(ID("10.6.0.0/16"));
    MapDevice* d = Add("10.5.0.9");
    d->SetAddressUnknown();
    d->UpdateFakeLink();
    EXPECT_EQ(d->GetNumLinks(), 0) << "nothing while the address is unknown";
    SKNodeAddr addr;
    addr->SetNodeAddr(kIPTransport, IP(10, 5, 0, 9));
    d->SetAddress(addr);
    d->UpdateFakeLink();
    d->UpdateFakeLink();
    ASSERT_EQ(d->GetNumLinks(), 1);
    addr->SetNodeAddr(kIPTransport, IP(10, 6, 0, 9));
    d->SetAddress(addr);
    d->UpdateFakeLink();
    ASSERT_EQ(d->GetNumLinks(), 1);
    EXPECT_EQ(d->GetLinks()->GetFakeLink()->GetNetwork(), other);
}

}  // namespace
