// The demo device kind: the down/up decision, the simulated links and
// their networks, the simulated traffic, taking over a former device's
// links, and a demo map left running for ten minutes. Random values are
// scripted; the map runs on the fixture's tick clock.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "CDemoRouter.h"
#include "CHandleStream.h"
#include "CInternetDispatcher.h"
#include "CLink.h"
#include "CLinkAddr.h"
#include "CListOfLinks.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNodeList.h"
#include "CProbeTypeDatabase.h"
#include "CTCPStringMap.h"
#include "SKForgetHandle.h"
#include "SKForgetObject.h"
#include "UProbeTypeRegistrar.h"
#include "XString.h"
#include "support/LineRecorder.h"
#include "support/MapFixture.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

constexpr double kRandMax = 2147483647.0;

// Raw rand() values, consumed in order; a draw nobody scripted fails.
std::deque<int> gScript;
int ScriptedRand() {
    if (gScript.empty()) {
        ADD_FAILURE() << "a random value was drawn that the test did not script";
        return 0;
    }
    int v = gScript.front();
    gScript.pop_front();
    return v;
}
// The largest raw value whose r is at most p, and the next one (above p).
int AtMost(double p) {
    int raw = int(std::floor(p * kRandMax));
    while (raw / kRandMax > p) --raw;
    return raw;
}
int Over(double p) { return AtMost(p) + 1; }

using tqtest::LineRecorder;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CDemoRouterTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        CDemoRouter::cBaseAddr = CDemoRouter::kInitialBaseAddr;
        gScript.clear();
        itsPreviousSource = CDemoRouter::SetRandomSource(&ScriptedRand);
        itsDatabase = New<CProbeTypeDatabase>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
        // The demo probe as shipped, and a kind without interfaces of its
        // own for the devices a demo device takes over from.
        Load(ReadFile(std::string(TQ_SOURCE_DIR) + "/source/daemon/Resources/PrTy/131 demo"), "demo");
        Load("<header>\npackage=\"com.quillbay\"\nprobe_name=\"nonpolling\"\nhuman_name=\"Non-Polling\"\n"
             "version=\"1.0\"\naddress_type=\"IP,AT\"\n</header>\n",
             "nonpolling");
        UProbeTypeRegistrar::RegisterRouters(itsDatabase);
        gProbeTypeDatabase = itsDatabase;
        itsDemo = RProbeTypeID("com.quillbay.demo"_p);
        itsNonPolling = RProbeTypeID("com.quillbay.nonpolling"_p);
        MakeMap();
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsMap);
        gProbeTypeDatabase = itsProbes;
        CObject::ForgetCObject(&itsDatabase);
        CDemoRouter::SetRandomSource(itsPreviousSource);
        EXPECT_TRUE(gScript.empty()) << gScript.size() << " scripted values were left";
        MapFixture::TearDown();
    }
    void Load(const std::string& text, const char* name) {
        SKForgetHandle h(XNewHandle(text.data(), SInt32(text.size())));
        SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(h.Get(), 256));
        ASSERT_TRUE(itsDatabase->LoadProbe(stream.Get(), MakeP(name).data()));
    }
    // Sets (or with NULL removes) a parameter of the demo probe type.
    void SetParam(const char* name, const char* value) {
        Handle params = itsDemo.GetDefaultParameters();
        ASSERT_NE(params, nullptr);
        SKForgetObject<CTCPStringMap> list(
            New<CTCPStringMap>(&CTCPStringMap::ITCPStringMap, params, Boolean(FALSE)));
        if (value)
            list->Add(MakeP(name).data(), MakeP(value).data());
        else
            list->Remove(MakeP(name).data());
    }
    CRouter* AddDevice(RProbeTypeID probe, const char* address) {
        SKNodeAddr addr;
        SInt16 error = 0;
        EXPECT_TRUE(addr->SpecifyAddress(MakeP(address).data(), &error));
        CRouter* device = itsMap->AddRouter(probe, addr, nullptr, 0);
        device->SetNameQueryHint(kNameQueryNever);
        return device;
    }
    CDemoRouter* AddDemo(const char* address) {
        auto* demo = dynamic_cast<CDemoRouter*>(AddDevice(itsDemo, address));
        EXPECT_NE(demo, nullptr);
        return demo;
    }
    // One poll cycle of the device now, with the values scripted.
    void Cycle(CRouter* device, std::initializer_list<int> values) {
        gScript.insert(gScript.end(), values);
        device->ForceImmediateAndCompletePoll();
        device->Poll();
        EXPECT_TRUE(gScript.empty()) << gScript.size() << " scripted values were not drawn";
        gScript.clear();
    }
    static std::vector<std::string> Descriptions(CRouter* device) {
        std::vector<std::string> out;
        for (SInt32 n = 1; n <= device->GetLinks()->GetNumLinks(); ++n) {
            Str255 text;
            device->GetLinks()->NthLink(n)->GetIfDescr(text);
            out.push_back(P(text));
        }
        return out;
    }
    static std::string NetworkOf(CLink* link) {
        if (link->GetNetwork()->NumNetworkID() == 0) return "unnumbered";
        Str255 text;
        link->GetNetwork()->GetNetworkID(1)->GetString(text);
        return P(text);
    }
    static std::string AddressOf(CLink* link, SInt32 n = 1) {
        Str255 text;
        link->GetNthLinkAddress(n)->GetString(text);
        return P(text);
    }
    CNetwork* AddNetwork(const char* text) {
        SKForgetObject<CNetworkID> id(
            New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0u, 0u, 0u));
        EXPECT_TRUE(id->ParseNetworkID(MakeP(text).data())) << text;
        return itsMap->AddNetwork(id.Get());
    }

    void CheckTakeover(const std::function<CRouter*(CRouter*)>& change);

    CProbeTypeDatabase* itsDatabase = nullptr;
    CDemoRouter::RandomSource itsPreviousSource = nullptr;
    RProbeTypeID itsDemo;
    RProbeTypeID itsNonPolling;
};

TEST_F(CDemoRouterTest, DownDecisionsFollowTheStatusAndTheMapsDownCount) {
    SetParam("Link Count", "0");
    CDemoRouter* d = AddDemo("10.0.0.1");
    CRouter* others[3] = {AddDemo("10.0.0.2"), AddDemo("10.0.0.3"), AddDemo("10.0.0.4")};
    for (CRouter* o : others) o->SetStatusDOWN();

    // Three down: no value is drawn, the device comes up.
    Cycle(d, {});
    EXPECT_EQ(d->GetStatus(), kNodeUp);
    // Two down: it goes down with r <= 0.3 ...
    others[0]->SetStatusUP();
    Cycle(d, {Over(0.3)});
    EXPECT_EQ(d->GetStatus(), kNodeUp);
    Cycle(d, {AtMost(0.3)});
    EXPECT_EQ(d->GetStatus(), kNodeDown);
    EXPECT_EQ(itsMap->GetNumDown(), 3);
    // The re-send turns and the end of that cycle draw and change nothing.
    for (UInt32 tick : {200, 400, 600}) {
        itsTicks.Set(tick);
        d->Poll();
    }
    EXPECT_EQ(d->GetStatus(), kNodeDown);
    EXPECT_FALSE(d->IsPollingNow());
    // ... and stays down with r <= 0.7, three down or not.
    Cycle(d, {AtMost(0.7)});
    EXPECT_EQ(d->GetStatus(), kNodeDown);
    Cycle(d, {Over(0.7)});
    EXPECT_EQ(d->GetStatus(), kNodeUp);
    EXPECT_EQ(itsMap->GetNumDown(), 2);

    // Nothing was sent or lost: the ups were replies.
    EXPECT_EQ(d->GetStats().itsPktsSent, 0u);
    EXPECT_EQ(d->GetStats().itsPktsLost, 0u);
    EXPECT_EQ(d->GetStats().itsPktsReceived, 3u);
}

TEST_F(CDemoRouterTest, TenLinksTakeTheTableRowsAndMadeUpNetworks) {
    CDemoRouter* d = AddDemo("10.0.0.1");
    tqtest::CapturingDebug debug;
    // Up; link 1 finds no network in the map and makes one up; links 2 to
    // 10 each draw v, above "Loop %" 50 (a new network) and not; then one
    // value for each link's traffic.
    std::vector<int> values = {Over(0.3)};
    for (int i = 2; i <= 10; ++i) values.push_back(AtMost(0.99));
    for (int i = 1; i <= 10; ++i) values.push_back(AtMost(0.5));
    gScript.assign(values.begin(), values.end());
    Cycle(d, {});

    ASSERT_EQ(d->GetLinks()->GetNumLinks(), 10);
    struct Row {
        SInt16 type;
        UInt32 speed;
    };
    const Row rows[] = {{6, 1000000000}, {6, 100000000}, {18, 45045000}, {18, 1544000}, {18, 56000},
                        {32, 1544000},   {37, 2500000000u}, {0, 0},      {6, 10000000}, {6, 1000000000}};
    for (SInt32 i = 1; i <= 10; ++i) {
        CLink* link = d->GetLinks()->NthLink(i);
        Str255 text;
        link->GetIfDescr(text);
        EXPECT_EQ(link->GetID(), i);
        EXPECT_EQ(P(text), "Demo link " + std::to_string(i));
        EXPECT_EQ(link->GetType(), rows[i - 1].type) << i;
        EXPECT_EQ(link->GetReportedSpeed(), rows[i - 1].speed) << i;
        EXPECT_EQ(NetworkOf(link), "192.168." + std::to_string(i) + ".0/24");
        EXPECT_EQ(AddressOf(link), "192.168." + std::to_string(i) + ".1");
    }
    EXPECT_NE(debug.itsText.find("MakeUpNetworkID: c0a80101, ffffff00\r"), std::string::npos);
    EXPECT_NE(debug.itsText.find("MakeUpNetworkID: c0a80201, ffffff00\r"), std::string::npos);
    EXPECT_EQ(itsMap->GetNumLinks(), 10);
    EXPECT_EQ(d->GetStatus(), kNodeUp);

    // The next up poll only updates them: no link or network is made.
    std::vector<int> again = {Over(0.3)};
    for (int i = 1; i <= 10; ++i) again.push_back(AtMost(0.5));
    gScript.assign(again.begin(), again.end());
    Cycle(d, {});
    EXPECT_EQ(d->GetLinks()->GetNumLinks(), 10);
    EXPECT_EQ(itsMap->GetNumLinks(), 10);
    EXPECT_EQ(CDemoRouter::cBaseAddr, CDemoRouter::kInitialBaseAddr + 10);
}

TEST_F(CDemoRouterTest, AnUpPollKeepsOnlyTheLinksTheLinkCountAsks) {
    SetParam("Link Count", "3");
    CDemoRouter* d = AddDemo("10.0.0.1");
    Cycle(d, {Over(0.3), AtMost(0.99), AtMost(0.99), AtMost(0.5), AtMost(0.5), AtMost(0.5)});
    ASSERT_EQ(d->GetLinks()->GetNumLinks(), 3);
    SetParam("Link Count", "1");
    Cycle(d, {Over(0.3), AtMost(0.5)});
    EXPECT_EQ(Descriptions(d), std::vector<std::string>{"Demo link 1"});
    SetParam("Link Count", "0");
    Cycle(d, {Over(0.3)});
    EXPECT_EQ(d->GetLinks()->GetNumLinks(), 0);
    EXPECT_EQ(itsMap->GetNumLinks(), 0);
    // Absent counts as 0. (Link 1 now draws one of the map's three old
    // networks, which lost their identifiers with their links, so it makes
    // a network up again.)
    SetParam("Link Count", "2");
    Cycle(d, {Over(0.3), AtMost(0.1), AtMost(0.99), AtMost(0.5), AtMost(0.5)});
    EXPECT_EQ(d->GetLinks()->GetNumLinks(), 2);
    EXPECT_EQ(NetworkOf(d->GetLinks()->NthLink(1)), "192.168.4.0/24");
    SetParam("Link Count", nullptr);
    Cycle(d, {Over(0.3)});
    EXPECT_EQ(d->GetLinks()->GetNumLinks(), 0);
    EXPECT_EQ(d->GetStatus(), kNodeUp);
}

// A map gives each device its own count (the sample map asks for 3 where
// the definition says 10); a device without one takes the definition's.
TEST_F(CDemoRouterTest, ADevicesOwnLinkCountComesBeforeTheProbeTypes) {
    SetParam("Link Count", "3");
    CDemoRouter* plain = AddDemo("10.0.0.1");
    Cycle(plain, {Over(0.3), AtMost(0.99), AtMost(0.99), AtMost(0.5), AtMost(0.5), AtMost(0.5)});
    EXPECT_EQ(plain->GetLinks()->GetNumLinks(), 3);

    CDemoRouter* own = AddDemo("10.0.0.2");
    Handle params = CTCPStringMap::NewEmptyHandle();
    CTCPStringMap::AddToHandle(params, "Link Count"_p, "0"_p);
    own->SetTCPProbeInfo(0, own->GetProbeTypeID(), params);
    XDisposeHandle(params);
    Cycle(own, {Over(0.3)});
    EXPECT_EQ(own->GetLinks()->GetNumLinks(), 0);
    EXPECT_EQ(own->GetStatus(), kNodeUp);
}

TEST_F(CDemoRouterTest, TheFirstLinkJoinsAnExistingNetworkAndLaterOnesFollowTheLoopPercentage) {
    SetParam("Link Count", "4");
    AddNetwork("10.1.0.0/16");
    AddNetwork("10.2.0.0/16");
    CDemoRouter* d = AddDemo("10.0.0.1");
    tqtest::CapturingDebug debug;
    // Two networks: r 0.6 picks the second (k = (int)(r x 2 + 1)).
    // Link 2: v 50 is not above "Loop %" 50, so an existing network is
    // tried: the second again, which the device is on, so one is made up.
    // Link 3: v 50 again, and r 0.1 picks the first, which it is not on.
    // Link 4: v 51, a made-up network.
    Cycle(d, {Over(0.3), AtMost(0.6), AtMost(0.505), AtMost(0.6), AtMost(0.505), AtMost(0.1), AtMost(0.515),
              AtMost(0.5), AtMost(0.5), AtMost(0.5), AtMost(0.5)});
    ASSERT_EQ(d->GetLinks()->GetNumLinks(), 4);
    CListOfLinks* links = d->GetLinks();
    EXPECT_EQ(NetworkOf(links->NthLink(1)), "10.2.0.0/16");
    EXPECT_EQ(AddressOf(links->NthLink(1)), "10.2.0.0");
    EXPECT_EQ(links->NthLink(1)->GetNthLinkAddress(1)->GetIPMask(), 0xFFFF0000u);
    EXPECT_EQ(NetworkOf(links->NthLink(2)), "192.168.1.0/24");
    EXPECT_EQ(NetworkOf(links->NthLink(3)), "10.1.0.0/16");
    EXPECT_EQ(NetworkOf(links->NthLink(4)), "192.168.2.0/24");
    EXPECT_EQ(itsMap->GetNumNetworks(), 4);
    // The joined networks are the map's own, not copies.
    EXPECT_EQ(links->NthLink(3)->GetNetwork()->GetNumLinks(), 1);
    size_t first = debug.itsText.find("MakeUpNetworkID: c0a80101, ffffff00\r");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(debug.itsText.find("MakeUpNetworkID: c0a80201, ffffff00\r", first), std::string::npos);
}

TEST_F(CDemoRouterTest, ANetworkNumberedOnlyForAppleTalkIsNotJoinedAsAnIPNetwork) {
    SetParam("Link Count", "1");
    SKForgetObject<CNetworkID> at(
        New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDAppleTalk, 5u << 16, 5u << 16,
                        UInt32(CNetworkID::kATMask)));
    itsMap->AddNetwork(at.Get());
    CDemoRouter* d = AddDemo("10.0.0.1");
    Cycle(d, {Over(0.3), AtMost(0.5), AtMost(0.5)});
    EXPECT_EQ(NetworkOf(d->GetLinks()->NthLink(1)), "192.168.1.0/24");
    EXPECT_EQ(itsMap->GetNumNetworks(), 2);
}

TEST_F(CDemoRouterTest, TrafficReadsAsRatesPerSecondAndALinkFailsFromR085) {
    SetParam("Link Count", "1");  // row 1: Ethernet at 1 Gbit/s, half duplex
    CDemoRouter* d = AddDemo("10.0.0.1");
    itsTicks.Set(600);
    Cycle(d, {Over(0.3), AtMost(0.5)});
    CLink* link = d->GetLinks()->NthLink(1);
    EXPECT_FALSE(link->StatsAvailable());
    // 1800 ticks later: r = 0.5 gives 25 packets, 2 errors and
    // 0.5 x 0.125 x 10^9 x 0.5 octets each way.
    itsTicks.Set(2400);
    Cycle(d, {Over(0.3), Over(0.5)});
    EXPECT_EQ(link->GetInBytes().GetValue(), 31250000u);
    EXPECT_EQ(link->GetOutBytes().GetValue(), 31250000u);
    EXPECT_EQ(link->GetInPkts().GetValue(), 25u);
    EXPECT_EQ(link->GetOutPkts().GetValue(), 25u);
    EXPECT_EQ(link->GetInTotalErrors(), 2u);
    EXPECT_EQ(link->GetSamplePeriod(), 180000u);
    EXPECT_EQ(link->GetStatus(), kLinkUp);
    // Whatever the interval, the rate stays per second.
    itsTicks.Set(2430);
    Cycle(d, {Over(0.3), Over(0.5)});
    EXPECT_EQ(link->GetInBytes().GetValue(), 31250000u);
    EXPECT_EQ(link->GetStatus(), kLinkUp);

    Cycle(d, {Over(0.3), AtMost(0.85)});
    EXPECT_EQ(link->GetStatus(), kLinkUp);
    Cycle(d, {Over(0.3), Over(0.85)});
    EXPECT_EQ(link->GetStatus(), kLinkDown);
}

TEST_F(CDemoRouterTest, LinkEightHasNoSpeedAndSoNoOctets) {
    SetParam("Link Count", "8");
    CDemoRouter* d = AddDemo("10.0.0.1");
    std::vector<int> values = {Over(0.3)};
    for (int i = 2; i <= 8; ++i) values.push_back(AtMost(0.99));
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 1; i <= 8; ++i) values.push_back(Over(0.8));
        gScript.assign(values.begin(), values.end());
        itsTicks.Set(600 * (pass + 1));
        Cycle(d, {});
        values = {Over(0.3)};
    }
    CLink* eight = d->GetLinks()->NthLink(8);
    EXPECT_EQ(eight->GetSpeed(), 0u);
    EXPECT_EQ(eight->GetInBytes().GetValue(), 0u);
    EXPECT_EQ(eight->GetInPkts().GetValue(), 40u);
    // With a preferred speed it carries traffic.
    eight->SetPreferredSpeed(8000000);
    gScript.assign({Over(0.3)});
    for (int i = 1; i <= 8; ++i) gScript.push_back(Over(0.8));
    itsTicks.Set(1800);
    Cycle(d, {});
    EXPECT_EQ(eight->GetInBytes().GetValue(), 400000u);
}

// A device with two links, one on a numbered network and one unnumbered
// that a second device shares, is changed to the demo kind by `change`:
// the demo device keeps both links and simulates traffic on them.
void CDemoRouterTest::CheckTakeover(const std::function<CRouter*(CRouter*)>& change) {
    CRouter* former = AddDevice(itsNonPolling, "10.1.2.3");
    SKForgetObject<CNetworkID> id(New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0u, 0u, 0u));
    ASSERT_TRUE(id->ParseNetworkID("10.1.0.0/16"_p));
    CLink* eth = itsMap->CreateLink(former, id.Get(), 3);
    SKNodeAddr addr;
    SInt16 error = 0;
    ASSERT_TRUE(addr->SpecifyAddress("10.1.2.3"_p, &error));
    eth->AddLinkAddress(addr, 0xFFFF0000);
    eth->SetIfDescr("eth0"_p);
    eth->SetType(6);
    eth->SetReportedSpeed(100000000);
    eth->SetMTU(1500);
    const UInt8 phys[6] = {0, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    eth->SetPhysAddress(phys);
    CLink* ppp = itsMap->CreateUnnumberedLink(former, 7);
    ppp->SetIfDescr("ppp0"_p);
    ppp->SetType(23);
    CNetwork* unnumbered = ppp->GetNetwork();
    // A second device on the same unnumbered segment.
    CRouter* peer = AddDevice(itsNonPolling, "10.9.9.9");
    itsMap->MyCreateLink(peer, unnumbered, 1);

    CRouter* demo = change(former);
    ASSERT_NE(dynamic_cast<CDemoRouter*>(demo), nullptr);
    EXPECT_EQ(itsMap->GetNumRouters(), 2);
    EXPECT_EQ(itsMap->GetNumLinks(), 3);
    ASSERT_EQ(demo->GetLinks()->GetNumLinks(), 2);
    CLink* copy = demo->GetLinks()->NthLink(1);
    EXPECT_EQ(copy->GetID(), 3);
    EXPECT_EQ(NetworkOf(copy), "10.1.0.0/16");
    EXPECT_EQ(AddressOf(copy), "10.1.2.3");
    EXPECT_EQ(copy->GetNthLinkAddress(1)->GetIPMask(), 0xFFFF0000u);
    EXPECT_EQ(copy->GetType(), 6);
    EXPECT_FALSE(copy->IsFullDuplex());
    EXPECT_EQ(copy->GetReportedSpeed(), 100000000u);
    EXPECT_EQ(copy->GetMTU(), 1500u);
    Str255 text;
    copy->GetPhysAddressString(text);
    EXPECT_EQ(P(text), "00-1A-2B-3C-4D-5E");
    CLink* copy7 = demo->GetLinks()->NthLink(2);
    EXPECT_EQ(copy7->GetID(), 7);
    EXPECT_TRUE(copy7->IsFullDuplex());
    // The copy stays on the unnumbered segment it shared with the peer.
    EXPECT_EQ(copy7->GetNetwork(), unnumbered);
    EXPECT_EQ(unnumbered->GetNumLinks(), 2);
    EXPECT_EQ(Descriptions(demo), (std::vector<std::string>{"eth0", "ppp0"}));

    // Up polls keep them and give them traffic: one value per link.
    itsTicks.Set(600);
    Cycle(demo, {Over(0.3), AtMost(0.5), AtMost(0.5)});
    itsTicks.Set(1200);
    Cycle(demo, {Over(0.3), AtMost(0.5), AtMost(0.5)});
    EXPECT_EQ(Descriptions(demo), (std::vector<std::string>{"eth0", "ppp0"}));
    EXPECT_EQ(AddressOf(demo->GetLinks()->NthLink(1)), "10.1.2.3");
    // 0.5 x 0.125 x 10^8 x 0.5 octets per second on the half-duplex one.
    EXPECT_EQ(demo->GetLinks()->NthLink(1)->GetInBytes().GetValue(), 3124999u);
    EXPECT_EQ(demo->GetLinks()->NthLink(2)->GetInPkts().GetValue(), 24u);
    EXPECT_EQ(itsMap->GetNumLinks(), 3);
}

TEST_F(CDemoRouterTest, ADeviceCopiedToDemoByTheMapKeepsItsLinksAndSimulatesTrafficOnThem) {
    CheckTakeover([this](CRouter* former) { return itsMap->CopyRouter(itsDemo, former); });
}

TEST_F(CDemoRouterTest, ADeviceChangingItsProbeToDemoKeepsItsLinksAndSimulatesTrafficOnThem) {
    CheckTakeover([this](CRouter* former) { return former->ChangeProtocol(itsDemo); });
}

TEST_F(CDemoRouterTest, AFormerObjectThatIsNoDeviceGivesOnlyItsDependents) {
    CDemoRouter* d = AddDemo("10.0.0.1");
    CNetwork* net = AddNetwork("10.1.0.0/16");
    tqtest::ChangeRecorder* watcher = New<tqtest::ChangeRecorder>(&tqtest::ChangeRecorder::IChangeRecorder);
    watcher->DependUpon(net);
    const SInt32 before = d->GetDependentCount(), moving = net->GetDependentCount();
    tqtest::CapturingDebug debug;
    d->CopyDependents(net);
    EXPECT_EQ(d->GetDependentCount(), before + moving);
    EXPECT_EQ(net->GetDependentCount(), 0);
    EXPECT_EQ(d->GetLinks()->GetNumLinks(), 0);
    EXPECT_NE(debug.itsText.find("CDemoRouter::CopyDependents"), std::string::npos);
    CObject::ForgetCObject(&watcher);
}

// Ten demo devices with the shipped parameters run for ten minutes.
class CDemoMapTest : public CDemoRouterTest {
protected:
    static int Generated() { return int(sGenerator() - 1); }
    static inline std::minstd_rand sGenerator{20261213};
};

TEST_F(CDemoMapTest, TenMinutesOfATenDeviceMapWriteDownAndUpLinesAndKeepTheCounts) {
    CDemoRouter::SetRandomSource(&Generated);
    CInternetDispatcher* dispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
    gInternetDispatcher = dispatcher;
    LineRecorder* lines = New<LineRecorder>(&LineRecorder::ICollaborator);
    lines->DependUpon(dispatcher);
    dispatcher->DependUponInternet(itsMap);
    tqtest::CapturingDebug debug;

    std::vector<CRouter*> devices;
    for (int i = 1; i <= 10; ++i) devices.push_back(AddDemo(("10.0.0." + std::to_string(i)).c_str()));
    std::map<std::string, std::string> lastKind;
    int downLines = 0, upLines = 0, mostDown = 0;
    size_t seen = 0;
    for (UInt32 second = 0; second <= 600; ++second) {
        TurnAt(second * 60);
        SInt32 down = 0, deviceLinks = 0, networkLinks = 0;
        for (CRouter* d : devices) {
            if (d->GetStatus() == kNodeDown) down += 1;
            deviceLinks += d->GetLinks()->GetNumLinks();
        }
        itsMap->DoForNetworks1([](CObject* net, void* sum) { *static_cast<SInt32*>(sum) += static_cast<CNetwork*>(net)->GetNumLinks(); },
                               &networkLinks);
        ASSERT_EQ(itsMap->GetNumDown(), down) << "at " << second << " s";
        ASSERT_LE(down, 3);
        ASSERT_EQ(itsMap->GetNumLinks(), deviceLinks);
        ASSERT_EQ(networkLinks, deviceLinks);
        mostDown = std::max(mostDown, int(down));
        for (; seen < lines->itsLines.size(); ++seen) {
            const std::string& line = lines->itsLines[seen];
            std::string kind = line.substr(16, 4);
            std::string name = line.substr(22, line.find("::") - 22);
            ASSERT_TRUE(kind == "DOWN" || kind == "UP  ") << line;
            // A device's lines alternate, beginning with DOWN.
            ASSERT_EQ(lastKind.count(name) ? lastKind[name] : "UP  ", kind == "DOWN" ? "UP  " : "DOWN") << line;
            lastKind[name] = kind;
            (kind == "DOWN" ? downLines : upLines) += 1;
        }
    }
    EXPECT_GT(downLines, 0);
    EXPECT_GT(upLines, 0);
    EXPECT_EQ(mostDown, 3);
    // Each up device holds the shipped ten links.
    for (CRouter* d : devices) {
        if (d->GetStatus() == kNodeUp) {
            EXPECT_EQ(d->GetLinks()->GetNumLinks(), 10);
        }
    }
    CDemoRouter::SetRandomSource(&ScriptedRand);
    CObject::ForgetCObject(&itsMap);
    CObject::ForgetCObject(&lines);
    gInternetDispatcher = nullptr;
    CObject::ForgetCObject(&dispatcher);
}

}  // namespace
