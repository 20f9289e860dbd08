// The SNMP poll script on an SNMP device whose script the test steps by
// hand: the built-in table against a listing written apart from
// it, the bursts each kind of device goes through, the route sub-query,
// the walk guards, the 12-hour reset on a clock the test moves, and what
// a table with missing labels does.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CLink.h"
#include "CListOfLinks.h"
#include "CSNMPRouter.h"
#include "CSNMPRouterQuery.h"
#include "CUPSPowerNetInfo.h"
#include "CAirportInfo.h"
#include "CPktTimer.h"
#include "RSNMPScript.h"
#include "TestSupport.h"
#include "UString.h"
#include "support/MapFixture.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// Fixture that walks a device's script without any network. Device makes a router on the map,
// Finish ends its present query as if the reply had come, and Schedule reads from the router's
// timer what the script asked for next. Burst and Bursts turn a run of such steps into one line of
// text, so a test can compare whole polls with a string.
class RSNMPScriptTest : public tqtest::MapFixture {
protected:
    // Probe type numbers that SetUp registers beside kSNMP and kSNMPv2c. kCustom is the one given
    // an entry in itsQueries, which is why customDevice turns up in the expected bursts of that
    // type.
    enum : SInt32 { kAirPort = 8, kAironet = 9, kKarlNet = 10, kCustom = 11 };
    // It must differ from the 120 and 180 ticks that Schedule reads as 2 and 3 seconds, or an
    // untouched poll time would pass for a delay set by the script.
    static constexpr UInt32 kMarker = 1000;  // ticks: "nothing scheduled"

    void SetUp() override {
        MapFixture::SetUp();
        itsProbes->itsTypes[kAirPort] = {"AirPort", "com.quillbay.snmp.airport", kIPTransport, true, false};
        itsProbes->itsTypes[kAironet] = {"Aironet", "com.quillbay.snmp.aironet", kIPTransport, true, false};
        itsProbes->itsTypes[kKarlNet] = {"KarlNet", "com.quillbay.snmp.karlnet", kIPTransport, true, false};
        itsProbes->itsTypes[kCustom] = {"Custom", "com.example.custom", kIPTransport, true, false};
        itsQuery = New<CSNMPRouterQuery>(&CSNMPRouterQuery::ISNMPRouterQuery);
        itsProbes->itsQueries[kCustom] = itsQuery;
        // All six types build a CSNMPRouter, which the dynamic_cast in Device relies on. The
        // tables are filled before MakeMap and before a device is added.
        for (SInt32 type :
             {SInt32(kSNMP), SInt32(kSNMPv2c), SInt32(kAirPort), SInt32(kAironet), SInt32(kKarlNet), SInt32(kCustom)})
            itsProbes->itsKinds[type] = &CSNMPRouter::Alloc;
        MakeMap();
    }
    // The map goes first, then the query registered for its kCustom devices, and the base fixture
    // last, the reverse of the order in SetUp.
    void TearDown() override {
        CObject::ForgetCObject(&itsMap);
        CObject::ForgetCObject(&itsQuery);
        MapFixture::TearDown();
    }
    CSNMPRouter* Device(SInt32 probe = kSNMP) {
        SKNodeAddr addr;
        SInt16 error = 0;
        EXPECT_TRUE(addr->SpecifyAddress(MakeP("10.2.0." + std::to_string(++itsDevices)).data(), &error));
        auto* d = dynamic_cast<CSNMPRouter*>(itsMap->AddRouter(RProbeTypeID(probe), addr, nullptr, 0));
        EXPECT_NE(d, nullptr);
        // 600 ticks is none of the delays Schedule knows, so a poll time set from this interval
        // would show up as "?" and not be mistaken for an untouched one.
        d->GetTimer()->SetPollInterval(600);
        return d;
    }

    // How a step left the device: the next query goes out at once, in 2 or
    // 3 seconds, or at the next regular poll.
    static std::string Schedule(CSNMPRouter* d, UInt32 before) {
        CPktTimer* timer = d->GetTimer();
        // The state is looked at before the time, since a query due at once needs no particular
        // poll time. The comparisons below are exact, so they count on the clock standing still
        // between Finish reading it and this call.
        if (timer->GetCurrentState() == CPktTimer::POLL_NOW_STATE) return "now";
        const UInt32 next = timer->GetNextPollTime();
        if (next == before + 120) return "2s";
        if (next == before + 180) return "3s";
        if (next == before + kMarker) return "poll";
        return "?";
    }
    // Finishes the present query and says how the script went on.
    static std::string Finish(CSNMPRouter* d) {
        const UInt32 now = XTickCount();
        // Plants a poll time of now + 1000 before the script moves on. If the script leaves it
        // alone, Schedule finds it and answers "poll"; a delay of 3 seconds replaces it with now +
        // 180.
        d->SetNextPollTime(kMarker);
        d->GetScript().NextQueryType(d);
        return Schedule(d, now);
    }
    // One poll: the present query, then every query the script sends at
    // once, each finished after one reply; the burst ends with "|" (the
    // next regular poll), "2s" or "3s".
    static std::string Burst(CSNMPRouter* d) {
        std::string out;
        // The bound keeps a script that never stops sending at once from hanging the test: after
        // 100 queries the text ends in "..." and the comparison fails with the whole path in view.
        for (int n = 0; n < 100; ++n) {
            // The name is taken before Finish, which already moves the script to the following
            // query.
            out += RSNMPScript::GetQueryName(d->GetScript().GetQueryType());
            const std::string next = Finish(d);
            if (next != "now") return out + (next == "poll" ? " |" : " " + next);
            out += " ";
        }
        return out + "...";
    }
    // Counts bursts, not regular polls: a delay ends a burst too. Three bursts of the AirPort case
    // are the first reading up to "3s", then "airportGetStats IfCounts |", then "airportSetRequest
    // 3s".
    static std::string Bursts(CSNMPRouter* d, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            if (i) out += ' ';
            out += Burst(d);
        }
        return out;
    }

    // Held by the test and released in TearDown; itsQueries has the same pointer.
    CSNMPRouterQuery* itsQuery = nullptr;
    int itsDevices = 0;
};

TEST_F(RSNMPScriptTest, TheBuiltInTableIsTheListedOne) {
    std::ifstream listing(std::string(TQ_SOURCE_DIR) + "/tests/model/data/poll_script_words.txt");
    ASSERT_TRUE(listing.good());
    std::string line;
    SInt32 count = 0;
    while (std::getline(listing, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        SInt32 pos;
        std::string word;
        fields >> pos >> word;
        // Positions must run 0, 1, 2 without a gap, so a skipped or repeated line stops the test
        // before the number is used as an index. The count after the loop catches a listing that
        // ends early.
        ASSERT_EQ(pos, count) << line;
        // Base 0 lets the listing give a word in decimal or, with 0x in front, in hexadecimal.
        EXPECT_EQ(RSNMPScript::cSNMPScript[pos], UInt32(std::stoul(word, nullptr, 0))) << "position " << pos;
        ++count;
    }
    EXPECT_EQ(count, RSNMPScript::kScriptLength);
}

// What a device reports about itself, and the text Bursts must give for it. A 0 in flags,
// enterprise or services leaves the script nothing to branch on there.
struct KindCase {
    const char* what;
    SInt32 probe;
    UInt32 flags;
    SInt16 enterprise;
    SInt16 services;
    const char* bursts;  // three polls
};

// The first burst is the full reading, the later ones the loop that remains. Some branches are
// taken once, such as bridgeInfo and bridgePortInfo, others stay in the loop, such as rptrInfo.
// The paired cases show that one value is not enough: enterprise 298 gets rptrInfoAsante with
// services 1 but not 3, and the AirPort probe needs a fitting enterprise where KarlNet does not.
TEST_F(RSNMPScriptTest, EachKindOfDeviceHasItsReadingAndItsSteadyLoop) {
    const KindCase cases[] = {
        {"plain", kSNMP, 0, 0, 0, "SysInfo2 SysInfo1 IPAddr IfInfo IfCounts | IfCounts | IfCounts |"},
        {"SNMPv2c", kSNMPv2c, CSNMPRouter::kMIBSNMPv2c, 0, 0,
         "SysInfo2 SysInfo1 IPAddr IfInfoV2c IfCountsV2c | IfCountsV2c | IfCountsV2c |"},
        {"custom variables", kCustom, 0, 0, 0,
         "SysInfo2 SysInfo1 IPAddr IfInfo IfCounts customDevice | IfCounts customDevice | IfCounts customDevice |"},
        {"AppleTalk", kSNMP, CSNMPRouter::kMIBAppleTalk, 0, 0,
         "SysInfo2 SysInfo1 IPAddr ATPort IfInfo IfCounts | IfCounts | IfCounts |"},
        {"Wellfleet", kSNMP, 0, 18, 0, "SysInfo2 SysInfo1 IPAddr ATPort_Bay IfInfo IfCounts | IfCounts | IfCounts |"},
        {"bridge", kSNMP, CSNMPRouter::kMIBBridge, 0, 0,
         "SysInfo2 SysInfo1 IPAddr IfInfo bridgeInfo bridgePortInfo IfCounts | IfCounts | IfCounts |"},
        {"repeater", kCustom, CSNMPRouter::kMIBRepeater, 0, 0,
         "SysInfo2 SysInfo1 IPAddr IfInfo rptrInfo IfCounts customDevice | rptrInfo IfCounts customDevice | "
         "rptrInfo IfCounts customDevice |"},
        {"Asante hub", kSNMP, 0, 298, 1,
         "SysInfo2 SysInfo1 IPAddr IfInfo rptrInfoAsante IfCounts | rptrInfoAsante IfCounts | rptrInfoAsante IfCounts "
         "|"},
        {"Asante, not a hub", kSNMP, 0, 298, 3, "SysInfo2 SysInfo1 IPAddr IfInfo IfCounts | IfCounts | IfCounts |"},
        {"APC UPS", kSNMP, 0, 318, 0,
         "SysInfo2 SysInfo1 IPAddr IfInfo upsPowerNetInfo | upsPowerNetInfo | upsPowerNetInfo |"},
        {"AirPort", kAirPort, 0, 762, 0,
         "SysInfo2 SysInfo1 IPAddr IfInfo airportSetRequest 3s airportGetStats IfCounts | airportSetRequest 3s"},
        {"AirPort probe, other agent", kAirPort, 0, 63, 0,
         "SysInfo2 SysInfo1 IPAddr IfInfo IfCounts | IfCounts | IfCounts |"},
        {"KarlNet, any agent", kKarlNet, 0, 63, 0,
         "SysInfo2 SysInfo1 IPAddr IfInfo airportSetRequest 3s airportGetStats IfCounts | airportSetRequest 3s"},
        {"Aironet", kAironet, 0, 522, 0,
         "SysInfo2 SysInfo1 IPAddr IfInfo ciscoWirelessStats ciscoWirelessStationTable ciscoWirelessStationInfo "
         "IfCounts | ciscoWirelessStats ciscoWirelessStationTable ciscoWirelessStationInfo IfCounts | "
         "ciscoWirelessStats ciscoWirelessStationTable ciscoWirelessStationInfo IfCounts |"},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSNMPRouter* d = Device(c.probe);
        // The values are set before the first step, because the script looks at them as it passes
        // its branches.
        d->SetMIBFlags(c.flags);
        d->SetSysEnterprise(c.enterprise);
        d->SetSysServices(c.services);
        EXPECT_EQ(Bursts(d, 3), c.bursts);
        d->Dispose();
    }
}

TEST_F(RSNMPScriptTest, WhatTheDeviceSaysChangesTheWay) {
    // An Open Transport agent only ever gets echoes after SysInfo2.
    CSNMPRouter* mac = Device();
    mac->SetSysText(CRouter::kSysDescr, "MacOS 9.0.4 OpenTransport SNMP"_p);
    EXPECT_EQ(Bursts(mac, 2), "SysInfo2 ppingOnly | ppingOnly |");

    // Ignoring AppleTalk: no AppleTalk port query, whatever the MIB says.
    CSNMPRouter* at = Device();
    at->SetMIBFlags(CSNMPRouter::kMIBAppleTalk);
    at->SetAttribute(CRouter::kAttrIgnoreAppleTalk, TRUE);
    EXPECT_EQ(Burst(at), "SysInfo2 SysInfo1 IPAddr IfInfo IfCounts |");

    // An APC agent whose record says it is no UPS goes to the plain loop,
    // at once or after the UPS query that made the record.
    CSNMPRouter* apc = Device();
    apc->SetSysEnterprise(318);
    auto* ups = New<CUPSPowerNetInfo>(&CUPSPowerNetInfo::IUPSPowerNetInfo, static_cast<CRouter*>(apc));
    MIBUPSPowerNet reading = {};
    // The model is the field that tells this agent from a UPS here; the rest of the reading stays
    // zero.
    UString::CopyPString("1.3.6.1.4.1.318.1.3.4.6"_p, reading.model, 63);
    ups->Update(&reading);
    EXPECT_EQ(Burst(apc), "SysInfo2 SysInfo1 IPAddr IfInfo IfCounts |") << "never asked for UPS values";
    CSNMPRouter* unit = Device();
    unit->SetSysEnterprise(318);
    // Four steps pass SysInfo2, SysInfo1, IPAddr and IfInfo, leaving the UPS query as the present
    // one, not yet finished.
    for (int i = 0; i < 4; ++i) Finish(unit);
    ASSERT_EQ(unit->GetScript().GetQueryType(), QUERY_upsPowerNetInfo);
    // Its first reply makes the record.
    ups = New<CUPSPowerNetInfo>(&CUPSPowerNetInfo::IUPSPowerNetInfo, static_cast<CRouter*>(unit));
    ups->Update(&reading);
    // The branch is decided again when the query finishes, so the new record sends the script on
    // to IfCounts in the same burst, and the UPS query does not come back.
    EXPECT_EQ(Bursts(unit, 2), "upsPowerNetInfo IfCounts | IfCounts |");

    // A base station with stations tests them, two seconds after the set.
    CSNMPRouter* air = Device(kAirPort);
    air->SetSysEnterprise(1751);
    // Without a record of stations, the burst after the 3 seconds goes straight from
    // airportGetStats to IfCounts.
    EXPECT_EQ(Bursts(air, 2), "SysInfo2 SysInfo1 IPAddr IfInfo airportSetRequest 3s airportGetStats IfCounts |");
    auto* airport = New<CAirportInfo>(&CAirportInfo::IAirportInfo, static_cast<CRouter*>(air));
    MIBAirportStats stats = {2};
    airport->UpdateStats(&stats);
    // Three bursts make one round now: the set request with its 3 seconds, the statistics and
    // timeout with 2 seconds, then the station table and the counts.
    EXPECT_EQ(Bursts(air, 3),
              "airportSetRequest 3s airportGetStats airportSetTestTimeout 2s "
              "airportStationTable IfCounts |");
}

TEST_F(RSNMPScriptTest, TheLinkActionsAgeAndRemoveLinks) {
    CSNMPRouter* d = Device();
    CNetwork* net = New<CNetwork>([this](CNetwork* n) { n->INetwork(itsMap->GetNetworkList()); });
    for (SInt32 id : {3, 1, 2}) New<CLink>([d, net, id](CLink* l) { l->ILink(d, net, id); });
    ASSERT_EQ(d->GetNumLinks(), 3);
    Finish(d);  // SysInfo2 done: now SysInfo1
    Finish(d);  // action 0 ages the links on the way to IPAddr
    // The interface walk sees link 2 again; the others go after it.
    d->GetLinks()->LookupLink(2)->SetAgeFlagUpdated(TRUE);
    Finish(d);  // IPAddr done: IfInfo
    Finish(d);  // IfInfo done: action 1 removes the unseen links
    EXPECT_EQ(d->GetNumLinks(), 1);
    // NthLink counts from 1, so this is the one link left.
    EXPECT_EQ(d->GetLinks()->NthLink(1)->GetID(), 2);
}

TEST_F(RSNMPScriptTest, TheRouteSubQueryReturnsToTheStartOfTheInterruptedQuery) {
    CSNMPRouter* d = Device();
    Bursts(d, 1);
    ASSERT_EQ(d->GetScript().GetQueryType(), QUERY_IfCounts);
    // Rows 4 and 9 give the walk a position and a count, so the zeros expected after the sub-query
    // show that both were dropped and not restored.
    EXPECT_TRUE(d->GetScript().UpdateCurrentRowIndex(4));
    EXPECT_TRUE(d->GetScript().UpdateCurrentRowIndex(9));
    itsRecorder->DependUpon(d);
    // Drops what was noted so far, so the codes checked below come from the sub-query alone.
    itsRecorder->itsChanges.clear();

    d->SetNextPollTime(kMarker);
    d->GetScript().StartSubQuery(d, QUERY_RouteInfo);
    EXPECT_EQ(d->GetTimer()->GetCurrentState(), CPktTimer::POLL_NOW_STATE);
    EXPECT_EQ(d->GetScript().GetQueryType(), QUERY_RouteInfo);
    EXPECT_EQ(d->GetScript().GetCurrentRowIndex(), 0u);
    EXPECT_TRUE(d->GetScript().UpdateCurrentRowIndex(17));
    EXPECT_EQ(Finish(d), "now");
    EXPECT_EQ(d->GetScript().GetQueryType(), QUERY_IfCounts);
    EXPECT_EQ(d->GetScript().GetCurrentRowIndex(), 0u) << "from its first row";
    EXPECT_EQ(d->GetScript().GetRowCount(), 0);
    std::vector<SInt32> routes;
    // Other changes may be announced in between; what counts is that these two come once each and
    // in this order.
    for (SInt32 code : itsRecorder->Codes())
        if (code == 0x300D || code == 0x300E) routes.push_back(code);
    EXPECT_EQ(routes, (std::vector<SInt32>{0x300D, 0x300E}));
    EXPECT_EQ(Burst(d), "IfCounts |") << "and the steady loop goes on";

    // Aborted: the route walk ends early, through the same way back.
    d->GetScript().StartSubQuery(d, QUERY_RouteInfo);
    d->GetScript().AbortSubQuery(d, QUERY_IfCounts);
    EXPECT_EQ(d->GetScript().GetQueryType(), QUERY_RouteInfo) << "another type leaves it";
    d->GetScript().AbortSubQuery(d, QUERY_RouteInfo);
    EXPECT_EQ(d->GetScript().GetQueryType(), QUERY_IfCounts);

    // The forwarding and address-translation reads have no routine: the
    // script only moves on.
    CSNMPRouter* bridge = Device();
    bridge->SetMIBFlags(CSNMPRouter::kMIBBridge);
    for (int i = 0; i < 4; ++i) Finish(bridge);
    ASSERT_EQ(bridge->GetScript().GetQueryType(), QUERY_bridgeInfo);
    bridge->GetScript().StartSubQuery(bridge, QUERY_FdbTableEntry);
    // Unlike the route walk, this does not return to the interrupted bridgeInfo: the script is
    // already at the query after it.
    EXPECT_EQ(bridge->GetScript().GetQueryType(), QUERY_bridgePortInfo);
}

TEST_F(RSNMPScriptTest, WalksEndWhenTheAgentRepeatsAndAfterTheirRowLimit) {
    CSNMPRouter* d = Device();
    tqtest::CapturingDebug debug;
    Finish(d);
    Finish(d);
    ASSERT_EQ(d->GetScript().GetQueryType(), QUERY_IPAddr);
    RSNMPScript& s = d->GetScript();
    EXPECT_TRUE(s.UpdateCurrentRowIndex(3));
    // A row equal to the last one would make the walk ask the same thing forever, so it is refused
    // and reported. The wrap from 0xFFFFFFFF to 0 further down is refused as well, but as a normal
    // end of the table, with no message.
    EXPECT_FALSE(s.UpdateCurrentRowIndex(3));
    EXPECT_EQ(debug.itsText, " SNMP traversal appears to loop ([query = 5])\r");
    s.ResetCurrentRow();
    EXPECT_TRUE(s.UpdateCurrentRowIndex(0xFFFFFFFF));
    EXPECT_FALSE(s.UpdateCurrentRowIndex(0)) << "a wrap to 0";
    EXPECT_EQ(debug.itsText, " SNMP traversal appears to loop ([query = 5])\r") << "ends silently";

    // 5001 further rows, then the walk stops.
    s.ResetCurrentRow();
    // asked counts the rows accepted since the reset; the refusal that ends the loop is not in it.
    UInt32 row = 0, asked = 0;
    for (;;) {
        RSNMPScript::IncrementRowIndex(&row);
        if (!s.UpdateCurrentRowIndex(row)) break;
        ++asked;
    }
    EXPECT_EQ(asked, 5001u);

    // Walks by address: the same guards.
    s.ResetCurrentRow();
    UInt8 address[6] = {0, 0x11, 0x22, 0x33, 0x44, 0xFF};
    // The last byte is the lowest: 0xFF turns to 0 and carries, so 44 FF becomes 45 00.
    RSNMPScript::IncrementRowBytes(address, 6);
    EXPECT_EQ(std::vector<UInt8>(address, address + 6), (std::vector<UInt8>{0, 0x11, 0x22, 0x33, 0x45, 0}));
    EXPECT_TRUE(s.UpdateCurrentRowBytes(address, 6));
    EXPECT_EQ(std::vector<UInt8>(s.GetCurrentRowBytes(), s.GetCurrentRowBytes() + 6),
              std::vector<UInt8>(address, address + 6));
    // The captured text accumulates, so it is emptied to show that the repeated address adds
    // exactly one message and the wrapped one below adds none.
    debug.itsText.clear();
    EXPECT_FALSE(s.UpdateCurrentRowBytes(address, 6)) << "the same address again";
    EXPECT_EQ(debug.itsText, " SNMP traversal appears to loop ([query = 5])\r");
    UInt8 top[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    s.ResetCurrentRow();
    EXPECT_TRUE(s.UpdateCurrentRowBytes(top, 6));
    RSNMPScript::IncrementRowBytes(top, 6);
    EXPECT_FALSE(s.UpdateCurrentRowBytes(top, 6)) << "past the last address";
    EXPECT_EQ(debug.itsText, " SNMP traversal appears to loop ([query = 5])\r");
    s.ResetCurrentRow();
    UInt8 mac[6] = {};
    asked = 0;
    for (;;) {
        RSNMPScript::IncrementRowBytes(mac, 6);
        if (!s.UpdateCurrentRowBytes(mac, 6)) break;
        ++asked;
    }
    EXPECT_EQ(asked, 5001u);

    // The route table takes ten times more.
    s.StartSubQuery(d, QUERY_RouteInfo);
    row = asked = 0;
    for (;;) {
        RSNMPScript::IncrementRowIndex(&row);
        if (!s.UpdateCurrentRowIndex(row)) break;
        ++asked;
    }
    EXPECT_EQ(asked, 50001u);
}

TEST_F(RSNMPScriptTest, TwelveHoursAfterTheResetTheNextPollReadsEverythingAgain) {
    CSNMPRouter* d = Device();
    EXPECT_EQ(Burst(d), "SysInfo2 SysInfo1 IPAddr IfInfo IfCounts |");
    itsTicks.Set(RSNMPScript::kResetTicks - 1);
    EXPECT_EQ(Burst(d), "IfCounts |");
    itsTicks.Set(RSNMPScript::kResetTicks + 1);
    // The age is noticed when a query finishes, not before: this poll still reads the counts, and
    // the script then waits at SysInfo2 for the next regular poll instead of sending it at once.
    EXPECT_EQ(Burst(d), "IfCounts |");
    EXPECT_EQ(d->GetScript().GetQueryType(), QUERY_SysInfo2);
    EXPECT_EQ(Burst(d), "SysInfo2 SysInfo1 IPAddr IfInfo IfCounts |");
}

TEST_F(RSNMPScriptTest, MissingLabelsAreReportedAndNeverStopTheScript) {
    static const UInt32 table[] = {
        QUERY_SysInfo2,
        0x1A000009,  // goto L9: there is none
        QUERY_SysInfo1,
        0x00040001,  // L1
        QUERY_IfCounts,
        0x1B000007,  // loop to L7: there is none
        QUERY_IPAddr,
        0x1B000001,  // loop to L1
    };
    CSNMPRouter* d = Device();
    // Replaces the device's script before its first step; the 8 must match the number of words in
    // the table.
    d->GetScript() = RSNMPScript(table, 8);
    tqtest::CapturingDebug debug;
    // A goto without its label falls through to the next word, here SysInfo1. A loop without its
    // label still ends the burst, and the script waits at the word after it, IPAddr.
    EXPECT_EQ(Burst(d), "SysInfo2 SysInfo1 IfCounts |");
    EXPECT_EQ(debug.itsText, "RSNMPScript - can't find goto 1a000009\rRSNMPScript - can't find loop 1b000007\r");
    // IPAddr is followed by the loop whose label exists, so the script goes back to L1 and the
    // next burst starts with IfCounts.
    EXPECT_EQ(Burst(d), "IPAddr |");
    EXPECT_EQ(Burst(d), "IfCounts |");
}

}  // namespace
