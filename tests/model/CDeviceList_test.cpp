// The device list of all open maps, following a real event-line
// dispatcher while named map documents of the test open and close: the
// exact membership with interleaved maps, replacement in place, the sorts
// and the summary figures per map and for all.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CDeviceList.h"
#include "CInternetDispatcher.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkList.h"
#include "CTQDaemonApp.h"
#include "NullMapDoc.h"
#include "support/NamedMapDocs.h"
#include "support/MapFixture.h"

namespace {

using tqtest::MakeP;
using tqtest::P;
using tqtest::NamedApp;
using tqtest::NamedDoc;

LinkTrafficStats Sample(UInt32 upTime, UInt32 outOctets, UInt32 outPkts) {
    LinkTrafficStats s{};
    s.sysUpTime = upTime;
    s.outOctetsLo = outOctets;
    s.outUcastPkts = outPkts;
    return s;
}

class DeviceListTest : public tqtest::NamedMapsFixture {
protected:
    void SetUp() override {
        NamedMapsFixture::SetUp();
        CDeviceList::MakeGlobal();
    }
    void DisposeFollowers() override { CDeviceList::DisposeGlobal(); }
    CLink* LinkOf(CInternet* map, CRouter* device, UInt32 outBytes, UInt32 outPkts) {
        CNetworkList* nets = map->GetNetworkList();
        CNetwork* net = New<CNetwork>([nets](CNetwork* n) { n->INetwork(nets); });
        CLink* link = New<CLink>([device, net](CLink* l) { l->ILink(device, net, 1); });
        link->SetPreferredSpeed(1000000000);
        link->SetPrevStats(Sample(100, 0, 0));
        link->SetCurrStats(Sample(200, outBytes, outPkts));
        return link;
    }
    // The names in list order.
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        gDeviceList->DoForDevice1(
            [](CRouter* device, void* out) {
                Str255 name;
                device->GetNickName(name);
                static_cast<std::vector<std::string>*>(out)->push_back(P(name));
            },
            &names);
        return names;
    }
    using Names_t = std::vector<std::string>;
};

TEST_F(DeviceListTest, OpeningAndClosingMapsAddsAndRemovesExactlyTheirDevices) {
    // A map's devices before it opens come in with the opening.
    NamedDoc* early = New<NamedDoc>(&NamedDoc::INamedDoc, "A");
    itsApp.itsDocs.push_back(early);
    CInternet* a = early->itsInternet;
    AddTo(a, "10.0.0.1", "a1");
    AddTo(a, "10.0.0.2", "a2");
    EXPECT_EQ(gDeviceList->GetNumItems(), 0);
    itsDispatcher->DependUponInternet(a);
    EXPECT_EQ(Names(), (Names_t{"a1", "a2"}));

    // Devices of two maps interleave in the order they came.
    CInternet* b = Open("B");
    AddTo(b, "10.0.1.1", "b1");
    CRouter* a3 = AddTo(a, "10.0.0.3", "a3");
    CRouter* b2 = AddTo(b, "10.0.1.2", "b2");
    AddTo(a, "10.0.0.4", "a4");
    EXPECT_EQ(Names(), (Names_t{"a1", "a2", "b1", "a3", "b2", "a4"}));
    EXPECT_EQ(gDeviceList->NthRouter(4), a3);
    EXPECT_EQ(gDeviceList->NthRouter(7), nullptr);

    // A device that goes leaves; the others keep their places.
    b2->Dispose();
    EXPECT_EQ(Names(), (Names_t{"a1", "a2", "b1", "a3", "a4"}));

    // Synchronising appends only what is missing.
    gDeviceList->RmvRouter(a3);
    a->BroadcastChange(CInternet::kSynchronize, nullptr);
    EXPECT_EQ(Names(), (Names_t{"a1", "a2", "b1", "a4", "a3"}));

    // Closing a map removes its devices and only those.
    Close(a);
    EXPECT_EQ(Names(), (Names_t{"b1"}));
    Close(b);
    EXPECT_EQ(gDeviceList->GetNumItems(), 0);

    // Codes the list does not follow change nothing.
    CInternet* c = Open("C");
    AddTo(c, "10.0.2.1", "c1");
    c->BroadcastChange(CInternet::kPollIntervalChanged, nullptr);
    EXPECT_EQ(Names(), (Names_t{"c1"}));
}

TEST_F(DeviceListTest, ADeviceOfAnotherProbeKindKeepsItsPlace) {
    CInternet* a = Open("A");
    AddTo(a, "10.0.0.1", "first");
    CRouter* middle = AddTo(a, "10.0.0.2", "middle");
    AddTo(a, "10.0.0.3", "last");
    CRouter* successor = a->CopyRouter(RProbeTypeID(kHTTP), middle);
    ASSERT_NE(successor, nullptr);
    ASSERT_NE(successor, middle);
    EXPECT_EQ(gDeviceList->GetNumItems(), 3);
    EXPECT_EQ(gDeviceList->NthRouter(2), successor);
    EXPECT_EQ(gDeviceList->FindIndex(middle), 0);

    // An old device that is not listed leaves the list as it is.
    std::vector<CObject*> before;
    for (SInt32 i = 1; i <= gDeviceList->GetNumItems(); ++i) before.push_back(gDeviceList->NthItem(i));
    gDeviceList->ChangeRouter(middle, gDeviceList->NthRouter(1));
    for (SInt32 i = 1; i <= gDeviceList->GetNumItems(); ++i) EXPECT_EQ(gDeviceList->NthItem(i), before[size_t(i - 1)]);
}

TEST_F(DeviceListTest, SortsByNameOnlyWhenTheOrderMayHaveChanged) {
    CInternet* a = Open("A");
    AddTo(a, "10.0.0.1", "Charlie");
    CRouter* al = AddTo(a, "10.0.0.2", "alpha");
    CRouter* b = AddTo(a, "10.0.0.3", "Bravo");
    gDeviceList->SortByName();
    EXPECT_EQ(Names(), (Names_t{"alpha", "Bravo", "Charlie"}));

    // Moved by hand: a second sort by name does not sort.
    gDeviceList->MoveToIndex(al, 3);
    gDeviceList->SortByName();
    EXPECT_EQ(Names(), (Names_t{"Bravo", "Charlie", "alpha"}));

    // Each of these makes the next sort by name sort again.
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"status sort", [] { gDeviceList->SortByStatusLevel(); }},
        {"down-time sort", [] { gDeviceList->SortByDownTime(); }},
        {"rename", [b] { b->SetUserDefinedName("Bravo"_p); }},
        {"device added", [&] { AddTo(a, "10.0.0.9", "zulu"); }},
    };
    for (const Case& k : cases) {
        gDeviceList->SortByName();
        gDeviceList->MoveToIndex(al, 3);
        k.change();
        EXPECT_FALSE(gDeviceList->IsSortedByName()) << k.what;
        gDeviceList->SortByName();
        Names_t names = Names();
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                                   [](const std::string& x, const std::string& y) {
                                       return strcasecmp(x.c_str(), y.c_str()) < 0;
                                   }))
            << k.what;
        EXPECT_EQ(names.front(), "alpha") << k.what;
    }
}

TEST_F(DeviceListTest, SortsByStatusLevelAndByTheLastOutage) {
    CInternet* a = Open("A");
    CRouter* up = AddTo(a, "10.0.0.1", "up");
    CRouter* early = AddTo(a, "10.0.0.2", "early");
    CRouter* late = AddTo(a, "10.0.0.3", "late");
    CRouter* unknown = AddTo(a, "10.0.0.4", "unknown");
    up->SetStatusUP();
    itsTicks.Set(60 * 60);
    early->SetStatusDOWN();
    early->Acknowledge("seen"_p);
    itsTicks.Set(60 * 120);
    late->SetStatusDOWN();
    unknown->SetStatusUNKNOWN();

    gDeviceList->SortByStatusLevel();
    std::vector<SInt16> levels;
    for (SInt32 i = 1; i <= gDeviceList->GetNumItems(); ++i) levels.push_back(gDeviceList->NthRouter(i)->GetStatusLevel());
    EXPECT_EQ(levels, (std::vector<SInt16>{CRouter::kLevelDown, CRouter::kLevelDownAcked, CRouter::kLevelOK,
                                           CRouter::kLevelUnknown}));

    gDeviceList->SortByDownTime();
    EXPECT_EQ(gDeviceList->NthRouter(1), late);
    EXPECT_EQ(gDeviceList->NthRouter(2), early);
}

TEST_F(DeviceListTest, StatisticsCountOneMapOrAllWhileTheDeviceCountCoversEveryMap) {
    CInternet* a = Open("A");
    CInternet* b = Open("B");
    CRouter* a1 = AddTo(a, "10.0.0.1", "a1");
    CRouter* b1 = AddTo(b, "10.0.1.1", "b1");
    CRouter* aDown = AddTo(a, "10.0.0.2", "a-down");
    CRouter* b2 = AddTo(b, "10.0.1.2", "b2");
    a1->SetStatusUP();
    b1->SetStatusUP();
    b2->SetStatusUP();
    aDown->SetStatusDOWN();
    // One second between the samples: the counts are the rates.
    LinkOf(a, a1, 5000, 50);
    CLink* aDownLink = LinkOf(a, a1, 3000, 30);
    aDownLink->SetStatus(kLinkDown);
    // The down device's link adds to the link count only.
    CLink* hidden = LinkOf(a, aDown, 7000, 70);
    hidden->SetStatus(kLinkDown);
    LinkOf(b, b1, 100, 1);
    CLink* bDown = LinkOf(b, b2, 200, 2);
    bDown->SetStatus(kLinkDown);
    // A link with no sample period yet: its rates are not available.
    CNetworkList* nets = b->GetNetworkList();
    CNetwork* net = New<CNetwork>([nets](CNetwork* n) { n->INetwork(nets); });
    New<CLink>([b2, net](CLink* l) { l->ILink(b2, net, 2); });

    struct Case {
        const char* name;
        DeviceListStats want;
        CInternet* filter;
    };
    const Case cases[] = {
        {"A", {4, 3, 1, 1, 80, 8000}, a},
        {"B", {4, 3, 0, 1, 3, 300}, b},
        {"", {4, 6, 1, 2, 83, 8300}, nullptr},
        {"no such map", {4, 6, 1, 2, 83, 8300}, nullptr},
    };
    for (const Case& k : cases) {
        DeviceListStats s{};
        gDeviceList->GetStats(&s, MakeP(k.name).data());
        EXPECT_EQ(std::vector<UInt32>({s.devices, s.links, s.devicesDown, s.linksDown, s.packetRate, s.byteRate}),
                  std::vector<UInt32>({k.want.devices, k.want.links, k.want.devicesDown, k.want.linksDown,
                                       k.want.packetRate, k.want.byteRate}))
            << k.name;
        EXPECT_EQ(CDeviceList::GetFilterInternet(), k.filter) << k.name;
    }
}

TEST_F(DeviceListTest, RatesAddUpInSixtyFourBitsAndStopAtTheTop) {
    CInternet* a = Open("A");
    CRouter* d = AddTo(a, "10.0.0.1", "d");
    d->SetStatusUP();
    // Two links of 3 GB/s each: over 32 bits together.
    for (int i = 0; i < 2; ++i) {
        CLink* link = LinkOf(a, d, 0xC0000000u, 0xC0000000u);
        ASSERT_EQ(link->GetOutBytes().GetValue(), 0xC0000000u);
    }
    DeviceListStats s{};
    gDeviceList->GetStats(&s, ""_p);
    EXPECT_EQ(s.byteRate, 0xFFFFFFFFu);
    EXPECT_EQ(s.packetRate, 0xFFFFFFFFu);
    EXPECT_EQ(s.links, 2u);
}

}  // namespace
