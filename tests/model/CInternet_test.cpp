// The map model: new devices and their settings, the map-wide polling
// switch and interval, the spreading of poll times, member changes passed
// on as map changes, probe-kind changes, and the devices that texts from
// outside name.
#include <gtest/gtest.h>

#include "CDeviceUserList.h"
#include "CHandleStream.h"
#include "CLink.h"
#include "CLinkAddr.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CPktTimer.h"
#include "support/MapFixture.h"

namespace {

using tqtest::ChangeRecorder;
using tqtest::MakeP;
using tqtest::MapDevice;

// The tests build a map with MakeMap, act on it or on its members, and then look at two things:
// the state of the devices, links and networks, and the changes that itsRecorder heard from the
// map. Because adding members is itself announced, several tests clear the recorder after their
// preparations, so that the codes they compare belong to the step under test. Time stands still
// unless a test moves itsTicks, which makes poll times exact numbers.
class CInternetTest : public tqtest::MapFixture {};

TEST_F(CInternetTest, NewDevicesTakeTheMapSettingsAndTheirNamesByKind) {
    // Of the two recipients only "Default Sounds", number 77, ends up in the list of a new device,
    // with event filter 3.
    itsUsers->itsUsers = {{"Default Sounds", 77}, {"ops", 5}};
    MakeMap();
    // The values a fresh map starts with; the devices below must show the same interval and the
    // same limit of lost packets.
    EXPECT_TRUE(itsMap->IsPollingEnabled());
    EXPECT_EQ(itsMap->GetPollingInterval(), 30);
    EXPECT_EQ(itsMap->GetMaxLostPkts(), 3);

    MapDevice* named = Add("10.0.0.1", kPing, "www.example.com");
    // Of the two names only the one with points is kept. "printer" leaves the name empty, and the
    // hint then asks for a query by address.
    MapDevice* plain = Add("10.0.0.2", kPing, "printer");
    MapDevice* snmp = Add("10.0.0.3", kSNMP);
    for (MapDevice* d : {named, plain, snmp}) {
        EXPECT_EQ(d->GetPollInterval(), 30);
        EXPECT_EQ(d->GetMaxLostPkts(), 3);
        ASSERT_EQ(d->GetUserList()->GetNumUsers(), 1) << "the default list is copied";
        EXPECT_EQ(d->GetUserList()->NthUserID(1), 77u);
        EXPECT_EQ(d->GetUserList()->NthUserFilter(1).itsEventFilter, 3);
    }
    Str255 name;
    named->GetDNSNBPName(name);
    EXPECT_EQ(tqtest::P(name), "www.example.com");
    EXPECT_EQ(named->GetNameQueryHint(), kNameQueryName);
    plain->GetDNSNBPName(name);
    EXPECT_EQ(tqtest::P(name), "");
    EXPECT_EQ(plain->GetNameQueryHint(), kNameQueryAddress);
    // The SNMP device points to the map's own threshold object, not to a copy of it; a ping device
    // has none.
    EXPECT_EQ(snmp->GetThresh(), (CThresholdLevel*)itsMap->GetSNMPThresholds());
    EXPECT_EQ(named->GetThresh(), nullptr);

    // Each device is announced once, and the settings it takes over while being made cause no
    // further change.
    ASSERT_EQ(itsRecorder->Codes(), (std::vector<SInt32>{0x2000, 0x2000, 0x2000}));
    EXPECT_EQ(itsRecorder->itsChanges[0].info, named);
    EXPECT_EQ(itsMap->GetNumRouters(), 3);
}

TEST_F(CInternetTest, AFailingInitialiserLeavesNoDeviceBehind) {
    MakeMap();
    MapDevice::sFailNextInit = TRUE;
    // The error passes through to the caller, and the map neither counts nor announces the device
    // that failed.
    EXPECT_XTHROW(Add("10.0.0.1"), -108);
    EXPECT_EQ(itsMap->GetNumRouters(), 0);
    EXPECT_TRUE(itsRecorder->itsChanges.empty());
}

TEST_F(CInternetTest, PollingOffLetsTheCycleEndAndOnSpreadsTheDevices) {
    MakeMap();
    std::vector<MapDevice*> d;
    for (const char* a : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}) d.push_back(Add(a));
    // Devices are spread over the interval less one second: 60 * (61 - 1) = 3600 ticks, or 900 for
    // each of the four.
    itsMap->SetPollingInterval(61);
    // The cycles have to be running before polling is switched off, since the next part is about
    // how a running cycle ends.
    TurnAt(0);  // every device sends its first request
    ASSERT_TRUE(d[0]->IsPollingNow());

    itsMap->SetPollingEnabled(FALSE);
    EXPECT_TRUE(d[0]->GetTimer()->IsPollingEnabled()) << "a running cycle is not cut short";
    // The answer ends the cycle of the first device only, so the second, still waiting, keeps its
    // timer enabled.
    EXPECT_TRUE(d[0]->Receive(nullptr));
    EXPECT_EQ(d[0]->itsCyclesFinished, 1u);
    EXPECT_FALSE(d[0]->GetTimer()->IsPollingEnabled()) << "the device stops when its cycle ends";
    EXPECT_TRUE(d[1]->GetTimer()->IsPollingEnabled());

    // The clock moves to 100 so that the check below shows the spread starting from the present
    // tick and not from zero.
    itsTicks.Set(100);
    itsMap->SetPollingEnabled(TRUE);
    EXPECT_EQ(d[0]->GetTimer()->GetCurrentState(), CPktTimer::POLL_NOW_STATE) << "the first polls at once";
    for (size_t i = 1; i < d.size(); i++) {
        EXPECT_TRUE(d[i]->GetTimer()->IsPollingEnabled());
        // Device 1 is due at tick 1000, device 2 at 1900 and device 3 at 2800.
        EXPECT_EQ(d[i]->GetTimer()->GetNextPollTime(), itsTicks.At(100 + 900 * i)) << "device " << i;
    }
}

TEST_F(CInternetTest, SpreadingIsComputedInSinglePrecision) {
    MakeMap();
    std::vector<MapDevice*> d;
    // Twelve devices at the default interval of 30 share 60 * 29 = 1740 ticks.
    for (int i = 1; i <= 12; i++) d.push_back(Add(("10.0.1." + std::to_string(i)).c_str()));
    itsMap->SpreadPollTimes();
    // In whole numbers 7 * 1740 / 12 is 1015. As a float 7/12 lies slightly below its true value,
    // the product stays just under 1015, and truncation gives 1014. Changing the arithmetic moves
    // this poll time.
    EXPECT_EQ(d[7]->GetTimer()->GetNextPollTime(), 1014u) << "7/12 of 1740 ticks, truncated in float";
    // One half is exact in a float, so nothing is lost here.
    EXPECT_EQ(d[6]->GetTimer()->GetNextPollTime(), 870u);
    EXPECT_EQ(d[0]->GetTimer()->GetCurrentState(), CPktTimer::POLL_NOW_STATE);
}

TEST_F(CInternetTest, IntervalZeroSwitchesOffAndKeepsTheInterval) {
    MakeMap();
    itsMap->SpreadPollTimes();  // an empty map: nothing to spread
    // Zero works as a switch and is not stored: the interval stays at 30, and the map announces a
    // single change.
    itsMap->ChangePollingInterval(0, true);
    EXPECT_FALSE(itsMap->IsPollingEnabled());
    EXPECT_EQ(itsMap->GetPollingInterval(), 30);
    EXPECT_EQ(itsRecorder->Codes(), (std::vector<SInt32>{0x2011}));

    MapDevice* a = Add("10.0.0.1");
    // An interval above zero switches polling on again and also reaches the devices already in the
    // map.
    itsMap->ChangePollingInterval(45, false);
    EXPECT_TRUE(itsMap->IsPollingEnabled());
    EXPECT_EQ(itsMap->GetPollingInterval(), 45);
    EXPECT_EQ(a->GetPollInterval(), 45);
    // A negative interval is a caller's error and is stopped by an assertion.
    EXPECT_ASSERTION(itsMap->ChangePollingInterval(-1, true), "interval >= 0");
}

TEST_F(CInternetTest, MemberChangesBecomeMapChanges) {
    MakeMap();
    MapDevice* a = Add("10.0.0.1");
    itsRecorder->itsChanges.clear();
    // Each pair holds the code a member reports and the code the map passes on. The first three
    // keep their number. The device codes follow no fixed offset: 0x3006 becomes 0x200C, but
    // 0x3009 becomes 0x200B.
    const std::pair<SInt32, SInt32> table[] = {
        {0x2003, 0x2003}, {0x2004, 0x2004}, {0x2005, 0x2005}, {0x3001, 0x2008}, {0x3002, 0x2009},
        {0x3003, 0x200A}, {0x3006, 0x200C}, {0x3009, 0x200B}, {0x300B, 0x200D}, {0x300C, 0x200E},
        {0x3013, 0x200F}};
    for (auto [member, map] : table) {
        // The list is emptied in each round, so a size of one proves that a change is passed on
        // exactly once.
        itsRecorder->itsChanges.clear();
        itsMap->ComponentChange(member, a);
        ASSERT_EQ(itsRecorder->itsChanges.size(), 1u) << std::hex << member;
        EXPECT_EQ(itsRecorder->itsChanges[0].code, map) << std::hex << member;
        EXPECT_EQ(itsRecorder->itsChanges[0].info, a) << "the info passes unchanged";
    }
    itsRecorder->itsChanges.clear();
    itsMap->ComponentChange(0x3004, a);
    EXPECT_TRUE(itsRecorder->itsChanges.empty()) << "known and up is not passed on";
    // 0x3004 is known and dropped in silence, while a code the map does not expect ends in an
    // assertion, and so does a change without info. Neither reaches the dependents.
    EXPECT_ASSERTION(itsMap->ComponentChange(0x3005, a), "_IMPOSSIBLE_");
    EXPECT_ASSERTION(itsMap->ComponentChange(0x3001, nullptr), "info != NULL");
    EXPECT_TRUE(itsRecorder->itsChanges.empty());
}

TEST_F(CInternetTest, ChangingTheProbeKind) {
    MakeMap();
    MapDevice* snmp = Add("10.0.0.1", kSNMP);
    ChangeRecorder* watcher = New<ChangeRecorder>(&ChangeRecorder::IChangeRecorder);
    // The watcher listens to the device and itsRecorder to the map, so the test can tell which of
    // the two announced something.
    watcher->DependUpon(snmp);
    itsRecorder->itsChanges.clear();

    // SNMP to SNMP keeps the device.
    EXPECT_EQ(itsMap->CopyRouter(RProbeTypeID(kSNMPv2c), snmp), snmp);
    EXPECT_EQ(snmp->GetProbeTypeID(), RProbeTypeID(kSNMPv2c));
    // The device is changed in place: its own dependents are told, and the map has nothing to
    // report because its members are the same.
    ASSERT_EQ(watcher->Codes(), (std::vector<SInt32>{0x300A}));
    EXPECT_EQ(watcher->itsChanges[0].info, snmp);
    EXPECT_TRUE(itsRecorder->itsChanges.empty());

    // Ping to SNMP replaces it, also when the old device still has
    // providers; its dependents move to the new one.
    CObject::ForgetCObject(&watcher);
    MapDevice* ping = Add("10.0.0.2", kPing, "www.example.com");
    // The warning level is set so that the count of warnings has to drop when this device goes.
    ping->SetThreshLevel(kThresholdWarning);
    ChangeRecorder* provider = New<ChangeRecorder>(&ChangeRecorder::IChangeRecorder);
    // This gives the old device a provider, which is what the debug text checked below reports.
    ping->DependUpon(provider);
    watcher = New<ChangeRecorder>(&ChangeRecorder::IChangeRecorder);
    watcher->DependUpon(ping);
    itsRecorder->itsChanges.clear();
    // The capture has to be in place before the copy, which writes that text.
    tqtest::CapturingDebug debug;

    // From here on ping may only be compared as a pointer, because its device has been replaced.
    CRouter* replaced = itsMap->CopyRouter(RProbeTypeID(kSNMP), ping);
    ASSERT_NE(replaced, nullptr);
    ASSERT_NE(replaced, ping);
    EXPECT_EQ(replaced->GetProbeTypeID(), RProbeTypeID(kSNMP));
    EXPECT_EQ(replaced->GetAddress()->GetAddress(), 0x0A000002u);
    Str255 name;
    replaced->GetDNSNBPName(name);
    EXPECT_EQ(tqtest::P(name), "www.example.com");
    ASSERT_EQ(watcher->Codes(), (std::vector<SInt32>{0x300A}));
    // The watcher, which depended on the old device, is handed the new one as info and depends on
    // it from then on.
    EXPECT_EQ(watcher->itsChanges[0].info, replaced);
    // The map reports one replacement with both devices in a pair, not a removal and an addition.
    ASSERT_EQ(itsRecorder->Codes(), (std::vector<SInt32>{0x2007}));
    ASSERT_EQ(itsRecorder->itsPairs.size(), 1u);
    EXPECT_EQ(itsRecorder->itsPairs[0].oldRouter, ping);
    EXPECT_EQ(itsRecorder->itsPairs[0].newRouter, replaced);
    EXPECT_TRUE(watcher->IsProvider(replaced));
    // The old device has also let go of its provider, which would otherwise still count it as a
    // dependent.
    EXPECT_EQ(provider->GetDependentCount(), 0);
    EXPECT_NE(debug.itsText.find(" CInternet::CopyRouter: router has 1 providers, Probe type = \"Ping\".\r"),
              std::string::npos)
        << debug.itsText;
    // The SNMP device and the replacement: the old device is neither left in the list nor counted
    // twice.
    EXPECT_EQ(itsMap->GetNumRouters(), 2);
    EXPECT_EQ(itsMap->GetNumWarnings(), 0) << "the old device's level left the counts";

    // A kind that cannot use the address's transport changes nothing.
    itsRecorder->itsChanges.clear();
    // A null result means that no change was made, so the caller goes on with the device it had.
    EXPECT_EQ(itsMap->CopyRouter(RProbeTypeID(kCampus), replaced), nullptr);
    EXPECT_EQ(replaced->GetProbeTypeID(), RProbeTypeID(kSNMP));
    EXPECT_TRUE(itsRecorder->itsChanges.empty());
    CObject::ForgetCObject(&watcher);
    CObject::ForgetCObject(&provider);
}

// Records the value of the copying flag when a link announces its end.
class CopyingWatcher : public CCollaborator {
public:
    void ICopyingWatcher() { ICollaborator(); }
    void ProviderChanged(CCollaborator*, SInt32 code, void*) override {
        // The flag is read at the moment of the announcement, because it is cleared again by the
        // time CopyRouter returns.
        if (code == CLink::kLinkDisposed) itsSeen.push_back(CLink::cCopyingOfRouter);
    }
    std::vector<Boolean> itsSeen;

protected:
    // The protected destructor keeps the watcher off the stack and away from a plain delete; the
    // test ends it with Dispose.
    ~CopyingWatcher() override = default;
};

TEST_F(CInternetTest, LinksAreMadeOnTheNetworkOfTheirIdentifierAndCounted) {
    MakeMap();
    MapDevice* a = Add("10.1.0.1");
    MapDevice* b = Add("10.1.0.2");
    itsRecorder->itsChanges.clear();
    CNetworkID* netid = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x0A010000u, 0u,
                                        0xFFFF0000u);

    CLink* la = itsMap->CreateLink(a, netid, 1);
    CLink* lb = itsMap->CreateLink(b, netid, 2);
    // A link without an identifier gets a network of its own, which has no identifier either.
    CLink* unnumbered = itsMap->CreateUnnumberedLink(a, 7);
    CNetwork* net = la->GetNetwork();
    EXPECT_EQ(lb->GetNetwork(), net) << "the second link finds the identifier's network";
    EXPECT_EQ(itsMap->LookupNetwork(netid), net);
    EXPECT_NE(unnumbered->GetNetwork(), net);
    EXPECT_EQ(unnumbered->GetNetwork()->NumNetworkID(), 0);
    // The first link brings a network change and a link change, the second only a link change
    // because its network is found, and the unnumbered one brings both again.
    EXPECT_EQ(itsRecorder->Codes(), (std::vector<SInt32>{0x2001, 0x2002, 0x2002, 0x2001, 0x2002}));
    EXPECT_EQ(itsRecorder->itsChanges[0].info, net);
    EXPECT_EQ(itsRecorder->itsChanges[1].info, la);
    EXPECT_EQ(itsMap->GetNumLinks(), 3);
    EXPECT_EQ(itsMap->GetNumNetworks(), 2);

    std::vector<CObject*> walked;
    itsMap->DoForLinks1([](CObject* l, void* v) { static_cast<std::vector<CObject*>*>(v)->push_back(l); }, &walked);
    // The walk goes device by device, so the unnumbered link made last comes before the link of
    // the second device.
    EXPECT_EQ(walked, (std::vector<CObject*>{la, unnumbered, lb}));

    // Broadcasting off for the map silences its links too.
    itsMap->SetBroadcastOn(FALSE);
    EXPECT_FALSE(la->IsBroadcastOn());
    itsMap->SetBroadcastOn(TRUE);
    EXPECT_TRUE(lb->IsBroadcastOn());

    itsRecorder->itsChanges.clear();
    // One link goes with one change, and the count follows at once.
    lb->Dispose();
    EXPECT_EQ(itsRecorder->Codes(), (std::vector<SInt32>{0x2005}));
    EXPECT_EQ(itsMap->GetNumLinks(), 2);
    // The identifier was passed to two links, so neither took it over and the test that made it
    // disposes of it.
    netid->Dispose();

    // A device replaced by another probe kind takes its links with it;
    // their views see the copying flag while they go, and only then.
    auto* watcher = New<CopyingWatcher>(&CopyingWatcher::ICopyingWatcher);
    // Only la is watched, so just one value is expected although two links go with the device.
    watcher->DependUpon(la);
    ASSERT_NE(itsMap->CopyRouter(RProbeTypeID(kSNMP), a), nullptr);
    EXPECT_EQ(watcher->itsSeen, std::vector<Boolean>{TRUE});
    EXPECT_FALSE(CLink::cCopyingOfRouter);
    // The second device's link was disposed of above and the first device took its two along, so
    // none is left.
    EXPECT_EQ(itsMap->GetNumLinks(), 0);
    watcher->Dispose();
}

TEST_F(CInternetTest, PlaceholderLinkIsGuessedFromTheDevicesAddress) {
    MakeMap();
    MapDevice* typed = Add("10.2.0.5");
    MapDevice* device = Add("10.2.3.4");
    MapDevice* stranger = Add("192.168.1.1");
    CNetworkID* wide = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x0A020000u, 0u,
                                       0xFFFF0000u);
    CNetwork* net = itsMap->AddNetwork(wide);
    // The network keeps an identifier of its own, which the call of GetNetworkID(1) further down
    // relies on.
    wide->Dispose();

    // A network that does not know its medium: the link has no address.
    CLink* bare = itsMap->CreateFakeLink(device);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetNetwork(), net);
    EXPECT_TRUE(bare->IsFakeLink());
    EXPECT_EQ(bare->GetLinkAddressCount(), 0);
    Str255 text;
    bare->GetIfDescr(text);
    EXPECT_EQ(tqtest::P(text), "Guessed from address");
    NetTypeInfo info;
    EXPECT_FALSE(net->GetNetTypeInfo(&info)) << "its one link is of unknown type";
    // The link without a type has to go first: the next guess is for the same device and needs a
    // network whose medium is known.
    bare->Dispose();

    CLink* known = itsMap->CreateLink(typed, net->GetNetworkID(1), 4);
    // A real link with type, speed and MTU tells the network its medium, and the guessed link
    // takes over all three values.
    known->SetType(6);
    known->SetReportedSpeed(100000000);
    known->SetMTU(1500);
    CLink* guessed = itsMap->CreateFakeLink(device);
    ASSERT_NE(guessed, nullptr);
    EXPECT_EQ(guessed->GetType(), 6);
    EXPECT_EQ(guessed->GetReportedSpeed(), 100000000u);
    EXPECT_EQ(guessed->GetMTU(), 1500u);
    ASSERT_EQ(guessed->GetLinkAddressCount(), 1);
    EXPECT_EQ(guessed->GetNthLinkAddress(1)->GetAddress(), 0x0A020304u);
    EXPECT_EQ(itsMap->FindLinkAddress(device->GetAddress()), guessed);
    EXPECT_TRUE(device->HasAddress(device->GetAddress()));

    EXPECT_EQ(itsMap->CreateFakeLink(stranger), nullptr) << "no network holds its address";
}

TEST_F(CInternetTest, ProtocolTransportTable) {
    const char* table[] = {"C", "AI", "A", "I", "A", "AIC", "AIC", "I", "AIC", "I", "I", "I", "I", "I", "I", "I"};
    for (SInt16 p = 1; p <= 16; p++) {
        std::string legal = table[p - 1];
        EXPECT_EQ(CInternet::IsProtocolTransportLegal(p, kAppleTalkTransport), legal.find('A') != std::string::npos) << p;
        EXPECT_EQ(CInternet::IsProtocolTransportLegal(p, kIPTransport), legal.find('I') != std::string::npos) << p;
        EXPECT_EQ(CInternet::IsProtocolTransportLegal(p, kCampusTransport), legal.find('C') != std::string::npos) << p;
    }
    // The table ends at 16, and the next number is met with an assertion and not with a plain
    // "no".
    EXPECT_ASSERTION(CInternet::IsProtocolTransportLegal(17, kIPTransport), "_IMPOSSIBLE_");
}

int sLookups = 0;
SInt32 CountingLookup(unsigned char*, UInt32* address) {
    sLookups += 1;
    *address = 0x0A000001;
    return 0;
}

TEST_F(CInternetTest, TextsNameDevicesAndLinksWithoutLookingUpNames) {
    MakeMap();
    MapDevice* ping = Add("10.0.0.1", kPing);
    // Two devices share one address and differ only in their probe, so a text with the address
    // alone is ambiguous and the index decides.
    MapDevice* http = Add("10.0.0.1", kHTTP);
    MapDevice* at = Add("12/34", kPing);
    MapDevice* campus = Add("Node 17", kCampus);
    // Sets the port that the texts below name: 8080 matches this device, 80 does not.
    http->SetTCPProbeInfo(8080, RProbeTypeID(kHTTP), nullptr);
    CLink* firstLink = itsMap->CreateUnnumberedLink(ping, 3);
    CLink* secondLink = itsMap->CreateUnnumberedLink(ping, 5);
    SKNodeAddr linkAddr;
    linkAddr->SetNodeAddr(kIPTransport, 0x0A000063);  // 10.0.0.99
    secondLink->AddLinkAddress(linkAddr, 0xFFFFFF00);
    sLookups = 0;
    // The lookup is shared by the whole process, so the former one is kept and put back at the
    // end.
    auto previous = CNodeAddr::SetHostLookup(CountingLookup);
    tqtest::CapturingDebug debug;

    struct Case {
        const char* text;
        CRouter* want;
    } cases[] = {
        {"10.0.0.1", http},  // the index's first device under the address
        {"10.0.0.1:ping", ping},
        {"10.0.0.1:HTTP:8080", http},
        {"10.0.0.1:HTTP:80", nullptr},     // the device's probe uses another port
        {"10.0.0.1:HTTP:8080:1f", nullptr},  // and no parameter list of that hash code
        {"10.0.0.1:unknown", nullptr},
        {"10.0.0.1:ping:80x", nullptr},
        {"12/34", at},
        {"Node 17", campus},
        {"10.0.0.9", nullptr},
        {"router.example.com", nullptr},
        {"router.example.com:ping", nullptr},
        {"", nullptr},
    };
    // A text is an address, which may be followed by the probe's name, a port and a hash code,
    // parted by colons. Each further part narrows the choice, and a part that does not fit gives
    // no device instead of being passed over.
    for (const Case& c : cases) EXPECT_EQ(itsMap->FindRouterInstance(MakeP(c.text).data()), c.want) << c.text;
    // A host name is not an address in this parser: it is reported in the debug text and gives no
    // device.
    EXPECT_NE(debug.itsText.find("CInternet::FindRouterInstance -- error parsing router.example.com\r"),
              std::string::npos);

    // NA, in capitals or not, gives the first link, which unlike the second has no address. A
    // number is compared with the index the link was made with: 3 and 5 fit, 4 does not.
    EXPECT_EQ(itsMap->FindLinkInstance(MakeP("10.0.0.1:ping:NA").data()), firstLink);
    EXPECT_EQ(itsMap->FindLinkInstance(MakeP("10.0.0.1:ping:na").data()), firstLink);
    EXPECT_EQ(itsMap->FindLinkInstance(MakeP("10.0.0.1:ping:3").data()), firstLink);
    EXPECT_EQ(itsMap->FindLinkInstance(MakeP("10.0.0.1:ping:4").data()), nullptr);
    EXPECT_EQ(itsMap->FindLinkInstance(MakeP("10.0.0.1:ping:5").data()), secondLink);
    // An address alone can also name a link, by the address that the link itself holds.
    EXPECT_EQ(itsMap->FindLinkInstance(MakeP("10.0.0.99").data()), secondLink);
    EXPECT_EQ(itsMap->FindLinkInstance(MakeP("10.0.0.98").data()), nullptr);
    // A link that is not polled is not named.
    firstLink->SetPolling(FALSE);
    // The second link is still polled, but it is not offered in place of the first.
    EXPECT_EQ(itsMap->FindLinkInstance(MakeP("10.0.0.1:ping:NA").data()), nullptr);
    EXPECT_EQ(itsMap->FindLinkInstance(MakeP("10.0.0.1:ping:3").data()), nullptr);
    EXPECT_EQ(itsMap->FindLinkInstance(MakeP("host.example.com:NA").data()), nullptr);
    // Checked after all the texts, so the count covers both the device and the link searches.
    EXPECT_EQ(sLookups, 0) << "no text from outside starts a host-name lookup";
    CNodeAddr::SetHostLookup(previous);
}

TEST_F(CInternetTest, DisposingAMapBroadcastsOnlyItsOwnGoing) {
    MakeMap();
    Add("10.0.0.1");
    Add("10.0.0.2", kSNMP);
    itsRecorder->itsChanges.clear();
    CObject::ForgetCObject(&itsMap);
    // The two devices go with the map, and their going is not announced one by one; a dependent
    // has to drop them when it hears of the map's end.
    EXPECT_EQ(itsRecorder->Codes(), (std::vector<SInt32>{0x2006}));
}

TEST_F(CInternetTest, ThresholdSettings) {
    MakeMap();
    InterThreshSettings s;
    itsMap->GetThresholds(&s);
    EXPECT_EQ(s.version, 1);
    EXPECT_EQ(s.maxLostPkts, 3);
    EXPECT_EQ(s.alarmInterfaceErrors, 10u);
    EXPECT_EQ(s.warningInterfaceErrors, 2u);
    MapDevice* a = Add("10.0.0.1");
    // The fields stand in the order version, lost packets, alarm errors, warning errors.
    s = {1, 5, 20, 4};
    itsMap->SetThresholds(&s);
    // The new limit reaches a device that was already in the map, not only later ones.
    EXPECT_EQ(a->GetMaxLostPkts(), 5);
    InterThreshSettings back;
    itsMap->GetThresholds(&back);
    EXPECT_EQ(back.alarmInterfaceErrors, 20u);
    EXPECT_EQ(back.warningInterfaceErrors, 4u);
    // A record of another version is refused by the assertion, since its fields might mean
    // something else.
    s.version = 2;
    EXPECT_ASSERTION(itsMap->SetThresholds(&s), "settings->version == kInternetThreshVersion");
}

}  // namespace

namespace {

// The map's default notification list in its stored form.
TEST_F(CInternetTest, StoredNotificationListDropsRepeatedAndVanishedRecipients) {
    // Only the numbers 5 and 6 exist, so the stored recipient 99 below has nobody to belong to.
    itsUsers->itsUsers = {{"ops", 5}, {"pager", 6}};
    MakeMap();
    // Builds one stored recipient of 14 bytes, highest byte first: filter 2, repeat 2, user 4,
    // delay 4 and count 2. The cast to char keeps the lowest eight bits after the shift, so filter
    // 0x103 becomes the bytes 01 and 03.
    auto entry = [](UInt16 filter, UInt16 repeat, UInt32 user, UInt32 delay, UInt16 count) {
        std::string e;
        for (int shift : {8, 0}) e += char(filter >> shift);
        for (int shift : {8, 0}) e += char(repeat >> shift);
        for (int shift : {24, 16, 8, 0}) e += char(user >> shift);
        for (int shift : {24, 16, 8, 0}) e += char(delay >> shift);
        for (int shift : {8, 0}) e += char(count >> shift);
        return e;
    };
    // The length 4 is given because the count contains zero bytes, at which a plain C string would
    // end.
    std::string stored = std::string("\0\0\0\4", 4) + entry(0x103, 300, 5, 60, 2) + entry(1, 0, 99, 0, 0) +
                         entry(2, 0, 5, 0, 0) + entry(0x40, 0, 6, 0, 1);
    Handle h = XNewHandle(stored.data(), SInt32(stored.size()));
    CHandleStream* in = CHandleStream::OpenInputStream(h, 64);
    itsMap->Load(in, nullptr);
    // The stream goes before the handle it reads from.
    CObject::ForgetCObject(&in);
    XForgetHandle(&h);
    CDeviceUserList* list = itsMap->GetDefaultUserList();
    ASSERT_EQ(list->GetNumUsers(), 2) << "recipient 99 is gone and 5 is listed once";
    Str255 name;
    list->NthUserName(2, name);
    EXPECT_EQ(tqtest::P(name), "pager");
    // The first entry for recipient 5 wins: its delay of 60 stays, and the later one with delay 0
    // is dropped.
    EXPECT_EQ(list->NthUserFilter(1).itsDelay, 60u);

    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
    itsMap->Save(out);
    Handle written = out->GetStreamHandle();
    // What is written back is the cleaned list: a count of 2 and the first and last of the four
    // entries, unchanged. The bytes are compared before the stream, and with it its handle, is let
    // go.
    EXPECT_EQ(std::string(*written, size_t(XGetHandleSize(written))),
              std::string("\0\0\0\2", 4) + entry(0x103, 300, 5, 60, 2) + entry(0x40, 0, 6, 0, 1));
    CObject::ForgetCObject(&out);

    // A count the data cannot hold is refused before anything is read.
    std::string cut = std::string("\0\0\0\3", 4) + entry(1, 0, 5, 0, 0);
    h = XNewHandle(cut.data(), SInt32(cut.size()));
    in = CHandleStream::OpenInputStream(h, 64);
    EXPECT_XTHROW(itsMap->Load(in, nullptr), kStreamErrBadData);
    // The recipients of the earlier load are gone too, so a failed load leaves an empty list and
    // not the old one.
    EXPECT_EQ(list->GetNumUsers(), 0);
    CObject::ForgetCObject(&in);
    XForgetHandle(&h);
}

}  // namespace
