// Auto-discovery on a map whose clock the test moves, with devices that
// report routes as the SNMP kind does (0x300D, 0x3008 for each router
// address, 0x300E) and send nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CMapMaker.h"
#include "CNameResolutionTaskList.h"
#include "CNetworkServices.h"
#include "CNetwork.h"
#include "CNetworkDiscoveryList.h"
#include "CNetworkID.h"
#include "XApplicationFlags.h"
#include "support/FakePrefs.h"
#include "support/MapFixture.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// The probe type the tests register in SetUp, and the one that devices added by discovery must
// carry.
constexpr SInt32 kAutomatic = 8;

// A device that reads routes when the test says so.
class RouteDevice : public tqtest::MapDevice {
public:
    // True between BeginRoutes and EndRoutes, which is how discovery learns that its request to
    // start has been taken up.
    Boolean IsAutoDiscover() override { return itsReading; }
    // Just counts the request and keeps the flags. Nothing is read until the test calls
    // BeginRoutes, so a test can hold a device in the state between being asked and starting.
    void StartAutoDiscovery(RNetidDiscFlags flags) override {
        itsStarts += 1;
        itsFlags = flags;
    }
    void EndAutoDiscovery() override { itsEnds += 1; }
    Boolean IsPollingNow() const override { return itsPollingNow; }

    void BeginRoutes() {
        // The flag changes before the broadcast, so a listener that asks the device while handling
        // the change gets the new state. EndRoutes keeps the same order.
        itsReading = TRUE;
        BroadcastChange(CMapMaker::kDeviceRoutesBegin, this);
    }
    void Report(const char* address) {
        SKNodeAddr addr;
        SInt16 error = 0;
        EXPECT_TRUE(addr->SpecifyAddress(MakeP(address).data(), &error));
        // The address is a local that is gone when Report returns, so a listener must take what it
        // needs during the broadcast.
        BroadcastChange(CMapMaker::kDeviceRouteFound, addr.Get());
    }
    void EndRoutes() {
        itsReading = FALSE;
        BroadcastChange(CMapMaker::kDeviceRoutesEnd, this);
    }

    Boolean itsReading = FALSE;
    Boolean itsPollingNow = FALSE;
    int itsStarts = 0;
    int itsEnds = 0;
    RNetidDiscFlags itsFlags;

protected:
    ~RouteDevice() override = default;
};

// Makes a RouteDevice for all registered probe types, so devices that discovery adds on its own
// can be driven by the test as well. The casts in Device and At depend on this.
class RouteProbes : public tqtest::FakeProbeDatabase {
public:
    CRouter* AllocRouter(SInt32 id) override {
        XAssertText(itsTypes.count(id) != 0, "probe type exists");
        return new RouteDevice;
    }

protected:
    ~RouteProbes() override = default;
};

class MapMakerTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        // The base class has already set up a probe database; it is replaced before MakeMap so
        // that the map works with this one from the start.
        CObject::ForgetCObject(&itsProbes);
        itsProbes = New<RouteProbes>(&RouteProbes::IFakeProbeDatabase);
        gProbeTypeDatabase = itsProbes;
        itsProbes->itsTypes[kAutomatic] = {"Automatic", "com.quillbay.automatic",
                                           kAppleTalkTransport | kIPTransport, false, false};
        // New devices look their names up: no server, nothing sent.
        CNetworkServices::Initialize();
        CNetworkServices::cUDPEnabled = FALSE;
        gNameResolverTasks = New<CNameResolutionTaskList>(&CNameResolutionTaskList::INameResolutionTaskList, FALSE);
        MakeMap();
        itsWatch = New<tqtest::ChangeRecorder>(&tqtest::ChangeRecorder::IChangeRecorder);
    }
    // The recorder goes first, then the map with its devices, and last the name resolver and
    // network services those devices were set up with. The debug flags and the UDP switch are
    // globals, so they are put back for the tests that follow.
    void TearDown() override {
        gDebugFlags = 0;
        CObject::ForgetCObject(&itsWatch);
        MapFixture::TearDown();
        CObject::ForgetCObject(&gNameResolverTasks);
        CNetworkServices::cUDPEnabled = TRUE;
        CNetworkServices::Destroy();
    }
    RouteDevice* Device(const char* address, SInt32 probe = kSNMP) {
        return static_cast<RouteDevice*>(Add(address, probe));
    }
    // Gives NULL when no device has the address, which the tests use to show that an address was
    // dropped.
    RouteDevice* At(const char* address) {
        SKNodeAddr addr;
        SInt16 error = 0;
        addr->SpecifyAddress(MakeP(address).data(), &error);
        return static_cast<RouteDevice*>(itsMap->FindAddress(addr));
    }
    CMapMaker* StartFrom(CRouter* start, SInt32 hops) {
        CMapMaker* m = itsMap->StartAutoDiscovery(start, hops, "tq-public"_p, 0x1);
        // The recorder joins after discovery has started, so changes sent during the start itself
        // are not in Codes.
        itsWatch->DependUpon(m);
        return m;
    }
    // Returns the changes since the previous call and empties the record. Progress notes are left
    // out, so the tests need not know how many there are.
    std::vector<SInt32> Codes() {
        std::vector<SInt32> codes = itsWatch->Codes();
        std::erase(codes, SInt32(CMapMaker::kDiscoveryProgress));
        itsWatch->itsChanges.clear();
        return codes;
    }
    UInt32 itsTick = 0;
    // Each turn is one tick later than the one before, so the map sees a clock that moves forward.
    void Turn() { TurnAt(itsTick += 1); }

    tqtest::ChangeRecorder* itsWatch = nullptr;
    tqtest::MemoryPrefs itsPrefs;
};

TEST_F(MapMakerTest, FollowsRoutesUpToTheHopLimit) {
    RouteDevice* r = Device("10.0.0.1");
    CMapMaker* m = StartFrom(r, 1);
    EXPECT_FALSE(itsMap->IsPollingEnabled()) << "the map's polling rests while discovery runs";
    r->itsPollingNow = TRUE;
    Turn();
    EXPECT_EQ(r->itsStarts, 0) << "not while it waits for its answers";
    r->itsPollingNow = FALSE;
    Turn();
    EXPECT_EQ(r->itsStarts, 1);
    EXPECT_EQ(r->itsFlags, RNetidDiscFlags(0x1));
    r->BeginRoutes();
    EXPECT_FALSE(m->IsCurrentRouter(r));
    for (const char* a : {"10.0.1.1", "224.0.0.5", "127.0.0.1", "10.0.1.2", "10.0.1.1", "0.0.0.0"}) r->Report(a);
    EXPECT_EQ(m->GetDiscoveryQueuedCount(), 3) << "one reading, two queued";
    r->EndRoutes();
    // One 0x6002 for the device that began its routes and one 0x6000 for each address queued.
    EXPECT_EQ(Codes(), (std::vector<SInt32>{0x6002, 0x6000, 0x6000}));
    Turn();
    Turn();
    RouteDevice* a = At("10.0.1.1");
    RouteDevice* b = At("10.0.1.2");
    ASSERT_TRUE(a && b);
    // An address leaving the queue sends 0x6001, whether it becomes a device, as here, or is
    // dropped, as further down.
    EXPECT_EQ(Codes(), (std::vector<SInt32>{0x6001, 0x6001}));
    EXPECT_EQ(a->GetProbeTypeID(), RProbeTypeID(kAutomatic));
    EXPECT_EQ(a->GetHopCount(), 1);
    EXPECT_EQ(b->GetHopCount(), 1);
    Str255 community;
    a->GetCommunity(community);
    EXPECT_EQ(P(community), "tq-public");
    EXPECT_EQ(a->GetNameQueryHint(), kNameQueryAddress);
    EXPECT_EQ(m->GetRouterCount(), 2);
    EXPECT_FALSE(m->IsProvider(r)) << "a device that finished its routes is let go";
    // Asked to start on every turn until it begins reading its routes.
    EXPECT_EQ(a->itsStarts, 1);
    EXPECT_EQ(b->itsStarts, 0);
    // Hop 2 is beyond the limit: dropped when its turn comes.
    a->BeginRoutes();
    a->Report("10.0.2.1");
    a->Report("10.0.1.2");  // known at hop 1: stays
    a->EndRoutes();
    Turn();
    EXPECT_EQ(Codes(), (std::vector<SInt32>{0x6002, 0x6000, 0x6001}));
    EXPECT_EQ(At("10.0.2.1"), nullptr);
    EXPECT_EQ(b->GetHopCount(), 1);
    EXPECT_EQ(itsMap->GetNumRouters(), 3);

    // Going: every followed device ends its discovery; 0x6005.
    itsMap->EndAutoDiscovery();
    EXPECT_EQ(b->itsEnds, 1);
    EXPECT_EQ(Codes(), (std::vector<SInt32>{0x6005}));
    EXPECT_EQ(itsMap->GetMapMaker(), nullptr);
    EXPECT_TRUE(itsMap->IsPollingEnabled());
}

TEST_F(MapMakerTest, TheSmallerHopCountWins) {
    RouteDevice* r = Device("10.0.0.1");
    RouteDevice* far = Device("10.0.9.1");
    // The reporter's hop count plus one is what a found address gets: 3 through this device, 1
    // through the starting one. A limit of -1 lets hop 3 through.
    far->SetHopCount(2);
    CMapMaker* m = StartFrom(r, -1);
    m->DependUpon(far);  // as if it were followed
    Turn();
    r->BeginRoutes();
    far->BeginRoutes();
    far->Report("10.0.1.1");  // hop 3 while queued...
    r->Report("10.0.1.1");    // ...then hop 1
    r->Report("10.0.1.2");
    far->Report("10.0.1.2");  // the other order
    far->EndRoutes();
    r->EndRoutes();
    Turn();
    Turn();
    ASSERT_TRUE(At("10.0.1.1") && At("10.0.1.2"));
    EXPECT_EQ(At("10.0.1.1")->GetHopCount(), 1);
    EXPECT_EQ(At("10.0.1.2")->GetHopCount(), 1);
    // An address on the map already has its hop count lowered.
    At("10.0.1.2")->SetHopCount(5);
    m->DependUpon(far);  // let go when it finished: followed again
    far->BeginRoutes();
    far->Report("10.0.1.2");
    EXPECT_EQ(At("10.0.1.2")->GetHopCount(), 3);
    // A reporter that goes takes its queued addresses along.
    far->Report("10.0.3.3");
    // Throws away the changes so far, so the next check sees just what disposing the reporter
    // causes.
    Codes();
    far->Dispose();
    EXPECT_EQ(Codes(), std::vector<SInt32>{0x6001}) << "counted out of the queue";
    // Two more turns give the queue the chance to add the address, which must not happen.
    Turn();
    Turn();
    EXPECT_EQ(At("10.0.3.3"), nullptr);
}

TEST_F(MapMakerTest, AnEleventhRouterFromASubnetScanIsNotFollowed) {
    CNetworkID* netid = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0u, 0u, 0u);
    ASSERT_TRUE(netid->ParseNetworkID("10.0.5.0/24"_p));
    itsMap->AddNetwork(netid);
    CMapMaker* m = itsMap->StartAutoDiscovery(netid, 3, "tq-public"_p, 0x4);
    itsWatch->DependUpon(m);
    // Discovery was started with 0x4, and the scan it sets up for the network carries 0x8.
    EXPECT_EQ(itsMap->GetNetworkDiscoveryList()->GetNetidDiscoveryFlags(netid), RNetidDiscFlags(0x8));
    EXPECT_EQ(m->GetDiscoverySubnetsCount(), 1);
    Str255 status;
    m->GetDiscoveryStatus(status);
    EXPECT_EQ(P(status), "Scanning subnets...");
    std::vector<RouteDevice*> found;
    // Has to exist before the loop, since the message looked for below is written when the
    // eleventh device is reported.
    tqtest::CapturingDebug debug;
    for (int i = 1; i <= 11; ++i) {
        RouteDevice* d = Device(("10.0.5." + std::to_string(i)).c_str());
        found.push_back(d);
        // Stands for the subnet scan finding a device; the test reports them by hand because
        // nothing is sent.
        itsMap->GetNetworkDiscoveryList()->InformRouterDiscovered(d);
    }
    EXPECT_EQ(m->NumCurrentRouters(), 10);
    EXPECT_EQ(m->GetRouterCount(), 10);
    // The list of current routers holds ten, so the eleventh counts as found but is not followed:
    // 10 + 11 = 21.
    EXPECT_EQ(m->GetDiscoveryTotalCount(), 21) << "ten followed, eleven found";
    EXPECT_FALSE(m->IsProvider(found[10]));
    EXPECT_NE(debug.itsText.find("CMapMaker::AddNetDiscoveredRouter -- No empty slot in current router list..."),
              std::string::npos);
    m->GetDiscoveryStatus(status);
    EXPECT_EQ(P(status), "Discovering routers...");
    // Ending stops the router scan it started.
    itsMap->EndAutoDiscovery();
    EXPECT_TRUE(itsMap->GetNetworkDiscoveryList()->GetNetidDiscoveryFlags(netid).IsEmpty());
    // The identifier is still the test's own after AddNetwork and the scan, so it is released
    // here, once the last check has used it.
    CObject::ForgetCObject(&netid);
}

TEST_F(MapMakerTest, ADuplicateOfACurrentDeviceGoes) {
    // The device the map finds first at the address is another one: it
    // goes.
    RouteDevice* r = Device("10.0.0.1");
    RouteDevice* twin = Device("10.0.0.1", kPing);
    // The case depends on the lookup giving the later device; if it gave the first one there would
    // be no duplicate to remove.
    ASSERT_EQ(itsMap->FindAddress(r->GetAddress()), twin);
    CMapMaker* m = StartFrom(r, -1);
    tqtest::CapturingDebug debug;
    // The twin is disposed during this turn, so its pointer must not be used afterwards.
    Turn();
    EXPECT_EQ(itsMap->GetNumRouters(), 1);
    EXPECT_EQ(itsMap->FindAddress(r->GetAddress()), r);
    EXPECT_NE(debug.itsText.find("Remove duplicate device.\r"), std::string::npos);
    EXPECT_EQ(m->GetRouterCount(), 0) << "it was not one this discovery added";
    // Found at its own address: it stays.
    Turn();
    EXPECT_EQ(itsMap->GetNumRouters(), 1);
}

}  // namespace
