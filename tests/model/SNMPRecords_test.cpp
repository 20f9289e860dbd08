// The records an SNMP device keeps of what its agent says: bridge, bridge
// ports, repeater counters, APC UPS, wireless stations and 64-bit counters.
// Their figures, their printed blocks as exact Mac Roman bytes (outside
// text neutralised), their place in the device's long text, and the chart
// points their figures give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CAirportInfo.h"
#include "CBridgeInfo.h"
#include "CBridgePortTable.h"
#include "CCounter64Cache.h"
#include "CCounterCache.h"
#include "CRepeaterInfo.h"
#include "CStripChartDataList.h"
#include "CUPSPowerNetInfo.h"
#include "MacRomanLiteral.h"
#include "TestSupport.h"
#include "UString.h"
#include "support/ChartMapFixture.h"
#include "support/ChartPoints.h"
#include "support/StreamText.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// Expected texts are written in UTF-8 (≤ ≥ ° … and the rest); the records
// write single Mac Roman bytes.
std::string MacRoman(const std::string& utf8) {
    // Decodes one UTF-8 character per turn and appends one byte for it. "≤" is E2 89 A4: the lead
    // byte leaves 2, then 2·64 + 9 = 0x89, then 0x89·64 + 0x24 = U+2264. The literal must be
    // well-formed, because the lead byte alone decides how many bytes are read.
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        UInt32 u = c;
        size_t more = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // The mask drops the length bits of the lead byte: 0x1F for a two-byte character, 0x0F for
        // three, 0x07 for four.
        if (more) u = c & (0x3F >> more);
        for (size_t k = 1; k <= more; ++k) u = (u << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += char(macroman_literal::FromUnicode(u));
        i += more + 1;
    }
    return out;
}

// Shortens the stream-capturing helper for one record. The map may be null, in which case a record
// has no other devices to look names up in.
std::string Printed(CNetAttribute* record, CInternet* map) {
    return tqtest::Printed([&](CStream* s) { record->Print(s, map); });
}

// The copies have fixed sizes, so `base` must hold at least 6 bytes and `root` at least 8. A root
// identifier is two priority bytes followed by the six-byte address of the root bridge.
MIBBridgeInfo Bridge(std::vector<UInt8> base, std::vector<UInt8> root, UInt32 priority, UInt32 cost, UInt32 port) {
    MIBBridgeInfo info = {};
    memcpy(info.baseBridgeAddress, base.data(), 6);
    memcpy(info.designatedRoot, root.data(), 8);
    info.priority = priority;
    info.rootCost = cost;
    info.rootPort = port;
    return info;
}

// Both groups get the same octets and errors but their own frames, so a sum over the groups
// doubles the first two: octets rising from 500 to 2000 count as 3000 bytes. `upTime` is in
// hundredths of a second.
MIBRptrInfo Repeater(UInt32 upTime, UInt32 collisions, UInt32 frames1, UInt32 frames2, UInt32 octets, UInt32 errors) {
    MIBRptrInfo info = {};
    info.sysUpTime = upTime;
    info.groupCapacity = 2;
    info.transmitCollisions = collisions;
    info.frames[0] = frames1;
    info.frames[1] = frames2;
    info.octets[0] = octets;
    info.octets[1] = octets;
    info.errors[0] = errors;
    info.errors[1] = errors;
    return info;
}

// Fields not set here stay zero, so a test fills in only what it looks at.
MIBUPSPowerNet UPS(const std::string& model, UInt32 output) {
    MIBUPSPowerNet ups = {};
    UString::CopyPString(MakeP(model).data(), ups.model, 63);
    ups.outputStatus = output;
    // -1 marks a probe value as absent. Zero would not do, as 0 °C is a real reading, and the
    // block would then speak of a second probe.
    ups.ambientTemperature1 = ups.humidity1 = ups.ambientTemperature2 = ups.humidity2 = -1;
    return ups;
}

// `address` must hold at least 6 bytes. The default signal and noise are the figures expected in
// print for rows that don't pass their own.
MIBAirportStationEntry AirPortRow(UInt32 index, std::vector<UInt8> address, const std::string& name, SInt32 signal = 60,
                                  SInt32 noise = 5) {
    MIBAirportStationEntry row = {};
    row.stationIndex = index;
    UString::CopyPString(MakeP(name).data(), row.stationName);
    memcpy(row.ethernetAddress, address.data(), 6);
    row.signal = signal;
    row.noise = noise;
    return row;
}

class SNMPRecordsTest : public tqtest::ChartMapFixture {
protected:
    CAirportInfo* Airport(CRouter* device) { return New<CAirportInfo>(&CAirportInfo::IAirportInfo, device); }
    // Lists the station names in the record's own order, so that order and removal can be checked
    // in one comparison. Station numbers start at 1.
    std::vector<std::string> Stations(CAirportInfo* airport) {
        std::vector<std::string> names;
        for (SInt32 n = 1; n <= airport->GetNumStations(); ++n) {
            CAirportInfo::Station s = airport->GetStation(n);
            // A name is a handle without a terminating zero, so its length comes from the handle's
            // size. A station with no name handle shows as "-".
            names.push_back(s.name ? std::string(*s.name, size_t(XGetHandleSize(s.name))) : "-");
        }
        return names;
    }
};

TEST_F(SNMPRecordsTest, BridgeRootsAreNamedAfterTheMapsBridgeOfThatAddress) {
    // The root's device is labelled with bracket bytes: printed plainly.
    CRouter* root = Add("10.1.0.2", kSNMP);
    // B2 and B3 are ≤ and ≥ in Mac Roman, C7 and C8 are « and ». The first pair delimits style
    // codes in printed text, so a name that kept them could pass for styling; they come out as <
    // and >.
    root->SetUserDefinedName(MakeP("Root \xB2x\xB3 \xC7y\xC8").data());
    auto* rootInfo = New<CBridgeInfo>(&CBridgeInfo::IBridgeInfo, root);
    // This bridge is its own root: the last six bytes of the root identifier equal its base
    // address. That shared address is what lets the leaf's record find this device.
    MIBBridgeInfo info = Bridge({0, 0x11, 0x22, 0x33, 0x44, 0x55}, {0x80, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55}, 0, 0, 0);
    rootInfo->Update(&info);

    CRouter* leaf = Add("10.1.0.3", kSNMP);
    auto* bridge = New<CBridgeInfo>(&CBridgeInfo::IBridgeInfo, leaf);
    // The initialiser attaches the record to the device by itself; no AddNetAttribute call is
    // needed.
    EXPECT_EQ(leaf->GetNetAttribute(CBridgeInfo::kKey), bridge);
    info = Bridge({2, 0, 0, 0xAA, 0xBB, 0xCC}, {0x80, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55}, 32768, 19, 3);
    bridge->Update(&info);
    EXPECT_EQ(Printed(bridge, itsMap), MacRoman("≤B5≥Bridge Information≤0P≥\r"
                                                "  ≤4≥Base Bridge Address:≤0≥ 02-00-00-AA-BB-CC\r"
                                                "  ≤4≥ Spanning Tree Root:≤0≥ Root <x> <y>\r"
                                                "  ≤4≥          Root Cost:≤0≥ 19\r"
                                                "  ≤4≥          Root Port:≤0≥ 3\r"
                                                "  ≤4≥       STP Priority:≤0≥ 32768\r"));
    // The lookup takes the full eight-byte identifier as text and still finds the device, whose
    // record holds only the six address bytes.
    EXPECT_EQ(CBridgeInfo::FindBridgeID(itsMap, MakeP("80-00-00-11-22-33-44-55").data()), root);
    EXPECT_EQ(CBridgeInfo::FindBridgeID(nullptr, MakeP("80-00-00-11-22-33-44-55").data()), nullptr);
    // Without the map, or a root no device has, the root prints as text.
    EXPECT_NE(Printed(bridge, nullptr).find(MacRoman("Root:≤0≥ 80-00-00-11-22-33-44-55\r")), std::string::npos);

    // All-zero values print as None; a zero base is no bridge at all.
    info = Bridge({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0);
    bridge->Update(&info);
    EXPECT_FALSE(bridge->HasBridgeInfo());
    Str255 text;
    // A false result does not leave the buffer untouched: the zero identifier is still written as
    // text, so callers must test the result and not the string.
    EXPECT_FALSE(bridge->GetStpDesignatedRoot(text));
    EXPECT_EQ(P(text), "00-00-00-00-00-00-00-00");
    const std::string none = Printed(bridge, itsMap);
    EXPECT_NE(none.find(MacRoman("Base Bridge Address:≤0≥ ≤I≥None≤P≥\r")), std::string::npos) << none;
    EXPECT_NE(none.find(MacRoman("Spanning Tree Root:≤0≥ ≤I≥None≤P≥\r")), std::string::npos) << none;
    // The leaf's record now has an all-zero base, so a plain comparison of addresses would return
    // the leaf here.
    EXPECT_EQ(CBridgeInfo::FindBridgeID(itsMap, MakeP("00-00-00-00-00-00").data()), nullptr)
        << "a zero base address names no bridge";
}

TEST_F(SNMPRecordsTest, BridgePortsKeepTheirFirstPlaceAndTheLastValues) {
    auto* ports = New<CBridgePortTable>(&CBridgePortTable::IBridgePortTable, static_cast<CRouter*>(itsDevice));
    // The first value is the bridge port, which is the key, and the second is the interface index
    // that FindIfIndex returns.
    MIBBridgePortEntry entry = {3, 103, 5, 1};
    ports->AddEntry(&entry);
    entry = {7, 107, 5, 1};
    ports->AddEntry(&entry);
    // Port 3 comes a second time with other values. It overwrites the entry in place, so the count
    // stays 2, port 7 keeps position 2 and the index changes from 103 to 203.
    entry = {3, 203, 2, 2};
    ports->AddEntry(&entry);
    EXPECT_EQ(ports->GetNumEntries(), 2);
    EXPECT_EQ(ports->FindBridgePort(3), 1);
    EXPECT_EQ(ports->FindBridgePort(7), 2);
    // The two lookups report a missing port differently: the position is -1, since positions start
    // at 1, while the interface index is 0.
    EXPECT_EQ(ports->FindBridgePort(9), -1);
    EXPECT_EQ(ports->FindIfIndex(3), 203u);
    EXPECT_EQ(ports->FindIfIndex(9), 0u);
}

TEST_F(SNMPRecordsTest, RepeaterCountersSumBothGroupsInTheDevicesCounterCache) {
    auto* repeater = New<CRepeaterInfo>(&CRepeaterInfo::IRepeaterInfo, static_cast<CRouter*>(itsDevice));
    // The figures are kept in a counter cache on the device, which the repeater record creates if
    // there is none and then reads from.
    auto* cache = static_cast<CCounterCache*>(itsDevice->GetNetAttribute(CCounterCache::kKey));
    ASSERT_NE(cache, nullptr) << "made with the record";
    EXPECT_EQ(repeater->GetCounterCache(), cache);
    EXPECT_FALSE(repeater->GetRepeaterFrameRate().IsAvailable());
    EXPECT_FALSE(repeater->GetRepeaterTime().IsValid());

    // The first reading is only a baseline; the second gives the changes. Time moves by 100
    // hundredths, one second. Frames change by 100 + 50 = 150, octets by 2 · 1500 = 3000, errors
    // by 2 · 5 = 10 and collisions by 50.
    MIBRptrInfo info = Repeater(1000, 10, 1000, 2000, 500, 7);
    repeater->Update(&info);
    info = Repeater(1100, 60, 1100, 2050, 2000, 12);
    repeater->Update(&info);
    EXPECT_EQ(repeater->GetRepeaterFrameChange(), 150u);
    EXPECT_EQ(repeater->GetRepeaterCollisionChange(), 50u);
    EXPECT_EQ(repeater->GetRepeaterByteChange(), 3000u);
    EXPECT_EQ(repeater->GetRepeaterErrorChange(), 10u);
    EXPECT_EQ(repeater->GetRepeaterTimeChange().GetValue(), 100u);
    EXPECT_EQ(repeater->GetRepeaterFrameRate(cache).GetValue(), 150u);
    // Errors are rated per minute, unlike frames and bytes: 10 in one second make 600.
    EXPECT_EQ(repeater->GetRepeaterErrorRate().GetValue(), 600u);
    // Collisions are taken as a share of frames plus collisions: 50 / (150 + 50) = 25 %. The error
    // share printed below follows the same pattern, 10 / (150 + 10) = 6.25 %.
    RPercent collisions = repeater->GetRepeaterCollisionPct();
    EXPECT_EQ(collisions.GetWhole(), 25);
    EXPECT_EQ(collisions.GetHundredths(), 0);
    EXPECT_TRUE(repeater->GetRepeaterTime().IsValid());

    // The four letters after # inside the style codes name the chart a figure belongs to; RFPs and
    // RCol are the same codes that GetChartDataSet is asked for in the last test.
    EXPECT_EQ(Printed(repeater, itsMap),
              MacRoman("≤B5≥Repeater Statistics≤0P≥\r"
                       "  ≤4≥Frames/Second:≤0≥        ≤2U#RFPs≥150≤P0≥   ≤I3G≥(150 frames)≤P0M≥\r"
                       "  ≤4≥Bytes/Second:≤0≥        ≤2U#RBPs≥3000≤P0≥\r"
                       "  ≤4≥Errors/Minute:≤0≥        ≤2U#REPm≥600≤P0≥\r"
                       "  ≤4≥Percent Collisions:≤0≥  ≤2U#RCol≥25.0≤P0≥ % ≤I3G≥(50 collisions)≤P0M≥\r"
                       "  ≤4≥Percent Errors:≤0≥      ≤2U#RErr≥6.25≤P0≥ % ≤I3G≥(10 errors)≤P0M≥\r"));

    // A device that already has a counter cache keeps that one.
    CRouter* other = Add("10.1.0.9", kSNMP);
    // The cache must be on the device before the repeater record is initialised, because that is
    // when the record chooses between an existing cache and a new one.
    auto* own = New<CCounterCache>(&CCounterCache::ICounterCache);
    other->AddNetAttribute(own);
    auto* second = New<CRepeaterInfo>(&CRepeaterInfo::IRepeaterInfo, other);
    EXPECT_EQ(second->GetCounterCache(), own);
}

TEST_F(SNMPRecordsTest, UPSValuesAndTheirBlock) {
    auto* ups = New<CUPSPowerNetInfo>(&CUPSPowerNetInfo::IUPSPowerNetInfo, static_cast<CRouter*>(itsDevice));
    EXPECT_TRUE(ups->IsOnLine()) << "not read yet";
    EXPECT_FALSE(ups->GetTimeUpdated().IsValid());

    struct Output {
        UInt32 status;
        const char* text;
        bool onLine;
    };
    // Status 0 counts as on line, like a record never read, so a missing reading raises no false
    // alarm. A number outside the known codes counts as not on line and is shown with its value.
    for (const Output& c : {Output{3, "onBattery", false}, Output{2, "onLine", true}, Output{12, "onSmartTrim", false},
                            Output{0, "Not connected to UPS (0)", true}, Output{13, "INVALID (13)", false}}) {
        MIBUPSPowerNet reading = UPS("Smart-UPS 1400", c.status);
        ups->Update(&reading);
        Str255 text;
        ups->GetOutputStatus(text);
        EXPECT_EQ(P(text), c.text);
        EXPECT_EQ(bool(ups->IsOnLine()), c.onLine) << c.text;
    }

    struct Model {
        const char* model;
        SInt32 va;
        bool ups;
    };
    // The rating is the first run of digits in the model text: 1400, 12000, or 0 where there is
    // none. A bare object identifier gives 1 by the same rule, so the rating alone does not tell a
    // UPS; IsUPS does.
    for (const Model& c : {Model{"Smart-UPS 1400", 1400, true}, Model{"Back-UPS", 0, true},
                           Model{"APC Symmetra 12000 VA (source: sysObjectID)", 12000, true},
                           Model{"1.3.6.1.4.1.318.1.3.4.5", 1, false}}) {
        MIBUPSPowerNet reading = UPS(c.model, 2);
        ups->Update(&reading);
        EXPECT_EQ(ups->GetRatedCapacityVA(), c.va) << c.model;
        EXPECT_EQ(bool(ups->IsUPS()), c.ups) << c.model;
    }

    struct Temperature {
        UInt32 celsius;
        SInt16 fahrenheit;
    };
    // The conversion is in whole numbers and cuts towards zero: -1 · 9 / 5 is -1, not -1.8, which
    // gives 31. The battery field is unsigned, so negative degrees arrive as large values and must
    // be read as signed before the multiplication.
    for (const Temperature& c :
         {Temperature{25, 77}, Temperature{UInt32(-1), 31}, Temperature{0, 32}, Temperature{UInt32(-40), -40}}) {
        MIBUPSPowerNet reading = UPS("x", 2);
        reading.batteryTemperature = c.celsius;
        reading.ambientTemperature1 = SInt32(c.celsius);
        ups->Update(&reading);
        EXPECT_EQ(ups->GetTemperatureFahrenheit(), c.fahrenheit) << SInt32(c.celsius);
        EXPECT_EQ(ups->GetAmbientTemperatureFahrenheit(), c.fahrenheit);
    }

    // The model carries both pairs of bracket bytes. The literal is split before the 1 because a
    // hex escape takes in every hex digit that follows, and \xB21 would be a single escape.
    MIBUPSPowerNet reading =
        UPS("Smart-UPS 1400 \xC7RM\xC8 \xB2"
            "1\xB3",
            3);
    // Both times are in hundredths of a second: 1234 prints as 12.34 seconds and 4500 as 45.00.
    // The ambient 22 °C becomes 39 + 32 = 71 °F, as 39.6 is cut.
    reading.timeOnBattery = 1234;
    reading.batteryStatus = 2;
    reading.batteryCapacity = 87;
    reading.runTimeRemaining = 4500;
    reading.outputLoad = 37;
    reading.batteryTemperature = 25;
    reading.ambientTemperature1 = 22;
    reading.humidity1 = 40;
    ups->Update(&reading);
    // Update sets this time; before the first one it was not valid, which is how an unread record
    // can be told from one read as zeros.
    EXPECT_TRUE(ups->GetTimeUpdated().IsValid());
    const std::string block = MacRoman(
        "≤B5≥Power Supply Information≤P0≥\r"
        "  ≤4≥UPS Model:≤0≥  Smart-UPS 1400 <RM> <1>\r"
        "  ≤4≥UPS Status:≤0≥  ≤1≥onBattery≤0≥ ≤Gi3≥(12.34 seconds)≤PM0≥\r"
        "  ≤4≥Battery Status:≤0≥  Normal ≤Gi3≥(≤u#UpsC≥87≤pi≥ % capacity)≤PM0≥\r"
        "  ≤4≥Runtime Remaining:≤0≥  45.00 seconds\r"
        "  ≤4≥Output Load:≤0≥  ≤u2#UpsL≥37≤p0≥ % ≤Gi3≥(of 1400 VA)≤PM0≥\r"
        "  ≤4≥Temperature:≤0≥  ≤u2#UpsT≥25≤p0≥ °Celsius ≤Gi3≥(≤u#UpsF≥77≤pi≥ °F)≤PM0≥\r"
        "  ≤4≥Ambient Temperature:≤0≥  ≤u2#UpMT≥22≤p0≥ °Celsius ≤Gi3≥(≤u#UpMF≥71≤pi≥ °F)≤PM0≥\r"
        "  ≤4≥Relative Humidity:≤0≥    ≤u2#UpMH≥40≤p0≥ %\r");
    EXPECT_EQ(Printed(ups, itsMap), block);

    // On line, not on battery, with the second probe.
    reading.outputStatus = 2;
    // With no time on battery the status line says so in words instead of printing 0.00 seconds.
    reading.timeOnBattery = 0;
    reading.batteryStatus = 4;
    // Any value other than -1 makes the second probe present, even a negative one: -5 °C is shown,
    // as -9 + 32 = 23 °F.
    reading.ambientTemperature2 = -5;
    reading.humidity2 = 80;
    ups->Update(&reading);
    const std::string second = Printed(ups, itsMap);
    EXPECT_NE(second.find(MacRoman("  ≤4≥UPS Status:≤0≥  onLine ≤Gi3≥(Not on battery)≤PM0≥\r"
                                   "  ≤4≥Battery Status:≤0≥  INVALID (4) ≤Gi3≥")),
              std::string::npos)
        << second;
    // The search begins at the note because the first probe prints lines of the same form, with
    // the same chart codes; the note ties the match to the second probe.
    EXPECT_NE(second.find(MacRoman("  ≤3≥Note: This device supports a second environmental probe.≤0≥\r"
                                   "  ≤4≥Ambient Temperature:≤0≥  ≤u2#UpMT≥-5≤p0≥ °Celsius ≤Gi3≥(≤u#UpMF≥23≤pi≥ °F)"
                                   "≤PM0≥\r  ≤4≥Relative Humidity:≤0≥    ≤u2#UpMH≥80≤p0≥ %\r")),
              std::string::npos)
        << second;
}

TEST_F(SNMPRecordsTest, WirelessStationsAgeOverWalksAndPrintTheirSignal) {
    CAirportInfo* airport = Airport(itsDevice);
    const std::vector<UInt8> a = {0, 0x11, 0x22, 0x33, 0x44, 0x55}, b = {0, 0x11, 0x22, 0x33, 0x44, 0x66};
    airport->AgeStations();  // nothing to age: nothing happens
    // The count the station reports is kept apart from the rows received: it is 2 here although no
    // row has come yet, and GetNumStations counts the rows.
    MIBAirportStats stats = {2};
    airport->UpdateStats(&stats);
    EXPECT_EQ(airport->GetStationCount(), 2);

    // Walk 1 sees both; walks 2 and 3 only a; walk 4 begins without b.
    auto walk = [&](bool withB) {
        // Station a opens every walk. Nothing calls AgeStations between walks, so ageing happens
        // inside UpdateStation when this row comes round again; leaving it out would stop the
        // others from ageing.
        MIBAirportStationEntry row = AirPortRow(1, a, "Laptop");
        airport->UpdateStation(&row);
        if (!withB) return;
        row = AirPortRow(2, b, "Desk");
        airport->UpdateStation(&row);
    };
    walk(true);
    EXPECT_EQ(Stations(airport), (std::vector<std::string>{"Laptop", "Desk"}));
    walk(false);
    walk(false);
    EXPECT_EQ(Stations(airport), (std::vector<std::string>{"Laptop", "Desk"})) << "missed twice: still listed";
    // A row seen has age 3 and each walk without it takes off one, so two misses leave 1.
    EXPECT_EQ(airport->GetStation(2).age, 1);
    // Seen again in between: back to age 3, and three more walks to go.
    walk(true);
    EXPECT_EQ(airport->GetStation(2).age, 3);
    // These three walks take b from 3 to 2, 1 and 0, and at 0 it leaves the list.
    walk(false);
    walk(false);
    walk(false);
    EXPECT_EQ(Stations(airport), (std::vector<std::string>{"Laptop"})) << "removed as the third walk began";

    // A reported count of 0 ages at once.
    stats.stationCount = 0;
    // No row will arrive to start a walk when there are no stations, so the zero count does the
    // ageing itself: a goes from 3 to 2.
    airport->UpdateStats(&stats);
    EXPECT_EQ(airport->GetStation(1).age, 2);

    // The address walk of the Aironet details.
    walk(true);
    UInt8 address[6];
    // The buffer is both position and result: GetNextMacAddress reads the last address from it and
    // writes the following one. At the end it returns false and fills the buffer with FF.
    airport->GetFirstMacAddress(address);
    EXPECT_EQ(std::vector<UInt8>(address, address + 6), a);
    EXPECT_TRUE(airport->GetNextMacAddress(address));
    EXPECT_EQ(std::vector<UInt8>(address, address + 6), b);
    EXPECT_FALSE(airport->GetNextMacAddress(address));
    EXPECT_EQ(std::vector<UInt8>(address, address + 6), std::vector<UInt8>(6, 0xFF));
    CAirportInfo* empty = Airport(Add("10.1.0.5", kSNMP));
    // GetFirstMacAddress returns nothing to test, so with no stations the FF address is the only
    // sign of the end.
    empty->GetFirstMacAddress(address);
    EXPECT_EQ(std::vector<UInt8>(address, address + 6), std::vector<UInt8>(6, 0xFF));
}

TEST_F(SNMPRecordsTest, AironetRowsAndTheWirelessBlock) {
    CAirportInfo* airport = Airport(itsDevice);
    MIBCiscoWirelessStationEntry row = {};
    const UInt8 c[6] = {0, 0x11, 0x22, 0x33, 0x44, 0x66};
    memcpy(row.ethernetAddress, c, 6);
    // Only this value keeps the row out: the same row with 3 in this column is accepted below.
    row.column2 = 2008;
    row.signal = 42;
    airport->UpdateStation(&row);
    EXPECT_EQ(airport->GetNumStations(), 0) << "column 2 = 2008 is no station";
    row.column2 = 3;
    MIBCiscoWirelessStationEntry zero = row;
    memset(zero.ethernetAddress, 0, 6);
    airport->UpdateStation(&zero);
    EXPECT_EQ(airport->GetNumStations(), 0) << "nor is an all-zero address";
    airport->UpdateStation(&row);
    MIBCiscoWirelessStationInfo details = {};
    memcpy(details.ethernetAddress, c, 6);
    // The details add an IP address to a station already listed, found by its Ethernet address.
    // 0x0A000007 prints as 10.0.0.7.
    details.ipAddress = 0x0A000007;
    airport->UpdateStation(&details);
    memset(details.ethernetAddress, 0x77, 6);
    airport->UpdateStation(&details);  // no such station: nothing

    // Names come from the agent: cut, neutralised, padded.
    MIBAirportStationEntry named = AirPortRow(2, {0, 0, 0, 0, 0, 1}, "ABCDEFGHIJKLMNOPQRSTUVWXY");
    airport->UpdateStation(&named);
    named = AirPortRow(3, {0, 0, 0, 0, 0, 2}, "Lap\xB2top\xC8");
    airport->UpdateStation(&named);
    named = AirPortRow(4, {0, 0, 0, 0, 0, 3}, "Gone");
    airport->UpdateStation(&named);
    MIBAirportStats stats = {4};
    airport->UpdateStats(&stats);
    ASSERT_EQ(airport->GetNumStations(), 4);
    // Starts a new walk by hand. Rows 2 and 3 are sent again and print fresh figures; the Aironet
    // station and "Gone" are not, so they stay listed but show dashes in place of their last
    // figures.
    airport->AgeStations();
    named = AirPortRow(2, {0, 0, 0, 0, 0, 1}, "ABCDEFGHIJKLMNOPQRSTUVWXY");
    airport->UpdateStation(&named);
    named = AirPortRow(3, {0, 0, 0, 0, 0, 2}, "Lap\xB2top\xC8", 55, 7);
    airport->UpdateStation(&named);

    EXPECT_EQ(Printed(airport, itsMap), MacRoman("≤B5≥Wireless Base Station Information≤P0≥\r"
                                                 "  ≤4≥Number of Active Stations:≤0≥  ≤U2#AiUs≥4≤P0≥\r"
                                                 "    ≤1≥00-11-22-33-44-66:  ≤0≥ ≤3≥-- % signal≤0≥ (10.0.0.7)\r"
                                                 "    ≤4≥ABCDEFGHIJKLMNOPQR…:≤0≥ 60 % ≤3≥signal≤0≥ 5 % ≤3≥noise≤0≥\r"
                                                 "    ≤4≥Lap<top>:           ≤0≥ 55 % ≤3≥signal≤0≥ 7 % ≤3≥noise≤0≥\r"
                                                 "    ≤1≥Gone:               ≤0≥ ≤3≥-- % signal -- % noise≤0≥\r"));
    // The station with an address, seen in the latest walk.
    airport->UpdateStation(&row);
    // The new row brings the signal of 42 back, and the IP address from the earlier details has
    // survived both the ageing and the update. An Aironet row has no noise figure to print.
    EXPECT_NE(Printed(airport, itsMap).find(MacRoman("    ≤4≥00-11-22-33-44-66:  ≤0≥ 42 % ≤3≥signal (10.0.0.7)≤0≥\r")),
              std::string::npos);
}

TEST_F(SNMPRecordsTest, TheStationArrayStopsAtItsCap) {
    // Must exist before the loop, as it collects the debug text the refused rows cause.
    tqtest::CapturingDebug debug;
    CAirportInfo* airport = Airport(itsDevice);
    for (UInt32 i = 1; i <= CAirportInfo::kMaxStations + 20; ++i) {
        // The index is spread over the last three address bytes, so every row is a different
        // station: 258 gives 1 and 2 in the last two. Repeated addresses would update old entries
        // and never reach the cap.
        MIBAirportStationEntry row =
            AirPortRow(i, {0, 0, 0, UInt8(i >> 16), UInt8(i >> 8), UInt8(i)}, i == 1 ? "first" : "");
        airport->UpdateStation(&row);
    }
    EXPECT_EQ(airport->GetNumStations(), CAirportInfo::kMaxStations);
    // Twenty rows are refused but one line is written, so an agent with a huge table cannot fill
    // the debug text.
    EXPECT_EQ(std::count(debug.itsText.begin(), debug.itsText.end(), '\r'), 1) << debug.itsText;
}

TEST_F(SNMPRecordsTest, Counter64ChangesWrapAt64Bits) {
    auto* cache = New<CCounter64Cache>(&CCounter64Cache::ICounter64Cache);
    itsDevice->AddNetAttribute(cache);
    // Starts as a real rate so that the check below shows the failed call overwrote it with -1,
    // the value for no rate.
    RRatePerSec rate(5, 1.0);
    EXPECT_FALSE(cache->GetRatePerSecond(FourCC("c001"), &rate));
    EXPECT_EQ(SInt32(rate.GetValue()), -1);
    EXPECT_EQ(cache->FindEntry(FourCC("c001")), -1);

    // The first update of each counter is its baseline. The two are interleaved to show that each
    // keeps its own value and time.
    cache->UpdateCounter64(FourCC("c001"), 10, 100);
    cache->UpdateCounter64(FourCC("c002"), 1000, 100);
    cache->UpdateCounter64(FourCC("c001"), 4, 200);
    cache->UpdateCounter64(FourCC("c002"), 0x100000000ull + 1000, 300);
    EXPECT_EQ(cache->FindEntry(FourCC("c002")), 2);
    Counter64CacheEntry entry;
    ASSERT_TRUE(cache->GetEntry(FourCC("c001"), &entry));
    // 4 - 10 is taken modulo 2^64, so a smaller new value reads as a wrap and never as a negative
    // change.
    EXPECT_EQ(entry.change, ~UInt64(0) - 5) << "2^64 - 6";
    EXPECT_EQ(entry.timeChange, 100u);
    EXPECT_TRUE(cache->GetRatePerSecond(FourCC("c002"), &rate));
    // The time moved from 100 to 300 hundredths, two seconds, so 2^32 / 2 = 2^31. The change
    // itself would not fit in 32 bits, so the division has to be done in 64.
    EXPECT_EQ(rate.GetValue(), 0x80000000u) << "2^32 in 2 seconds";
    EXPECT_TRUE(cache->GetTimeWhenStatsUpdated().IsValid());

    // Time bases wrap at 32 bits.
    cache->UpdateCounter64(FourCC("c003"), 0, 0xFFFFFF9C);
    // 0xFFFFFF9C is 100 short of 2^32, so the time change is 100 + 200 = 300 hundredths. 300
    // counts in 3 seconds give 100.
    cache->UpdateCounter64(FourCC("c003"), 300, 200);
    EXPECT_TRUE(cache->GetRatePerSecond(FourCC("c003"), &rate));
    EXPECT_EQ(rate.GetValue(), 100u);
}

TEST_F(SNMPRecordsTest, RecordsPrintInTheLongTextAfterTheRoundTripTime) {
    MIBBridgeInfo bridge = Bridge({2, 0, 0, 0xAA, 0xBB, 0xCC}, {0, 0, 0, 0, 0, 0, 0, 0}, 1, 2, 3);
    // The records are made in the reverse of the order expected in print, so text that followed
    // their creation would fail. This one and the repeater are never updated, yet their headings
    // must still appear.
    New<CAirportInfo>(&CAirportInfo::IAirportInfo, static_cast<CRouter*>(itsDevice));
    auto* ups = New<CUPSPowerNetInfo>(&CUPSPowerNetInfo::IUPSPowerNetInfo, static_cast<CRouter*>(itsDevice));
    MIBUPSPowerNet reading = UPS("Smart-UPS 700", 2);
    ups->Update(&reading);
    New<CRepeaterInfo>(&CRepeaterInfo::IRepeaterInfo, static_cast<CRouter*>(itsDevice));
    New<CBridgeInfo>(&CBridgeInfo::IBridgeInfo, static_cast<CRouter*>(itsDevice))->Update(&bridge);
    const std::string text = tqtest::Printed([this](CStream* s) { itsDevice->PrintLongInfo(s); });
    // Each search starts where the last heading was found, which is what checks the order. If the
    // round trip time is missing, `at` is npos and the first search fails too.
    size_t at = text.find(" msec\r");
    for (const char* head : {"Bridge Information", "Repeater Statistics", "Power Supply Information",
                             "Wireless Base Station Information"}) {
        size_t next = text.find(head, at);
        ASSERT_NE(next, std::string::npos) << head << "\n" << text;
        at = next;
    }
}

TEST_F(SNMPRecordsTest, UpdatesOfTheRecordsGiveChartPoints) {
    // The order matters: `sets` and `expected` are matched to these codes by position.
    const UInt32 codes[] = {FourCC("RFPs"), FourCC("RCol"), FourCC("UpsC"),
                            FourCC("UpsT"), FourCC("UpMT"), FourCC("AiUs")};
    std::vector<CStripChartData*> sets;
    for (UInt32 code : codes) {
        sets.push_back(itsDevice->GetChartDataSet(code));
        ASSERT_NE(sets.back(), nullptr);
    }
    // The broadcast is what makes the charts take a sample; it is sent once without records, once
    // with unread ones and once with figures.
    itsDevice->BroadcastChange(CRouter::kRouterUpdate, nullptr);
    for (CStripChartData* set : sets) EXPECT_EQ(tqtest::ChartValues(set).size(), 0u) << "no records yet";

    auto* repeater = New<CRepeaterInfo>(&CRepeaterInfo::IRepeaterInfo, static_cast<CRouter*>(itsDevice));
    auto* ups = New<CUPSPowerNetInfo>(&CUPSPowerNetInfo::IUPSPowerNetInfo, static_cast<CRouter*>(itsDevice));
    auto* airport = Airport(itsDevice);
    itsDevice->BroadcastChange(CRouter::kRouterUpdate, nullptr);
    EXPECT_EQ(tqtest::ChartValues(sets[0]).size(), 0u) << "repeater counters not read yet";
    EXPECT_EQ(tqtest::ChartValues(sets[2]).size(), 0u) << "UPS not read yet";
    EXPECT_EQ(tqtest::ChartValues(sets[5]).size(), 0u) << "no station count yet";

    MIBRptrInfo info = Repeater(1000, 10, 1000, 2000, 500, 7);
    repeater->Update(&info);
    // Two readings are needed before the repeater has a rate, but they add no points of their own:
    // its charts hold one value after the broadcast.
    info = Repeater(1100, 60, 1100, 2050, 2000, 12);
    repeater->Update(&info);
    MIBUPSPowerNet reading = UPS("Smart-UPS 1400", 2);
    reading.batteryCapacity = 87;
    reading.batteryTemperature = 31;
    reading.ambientTemperature1 = 22;
    ups->Update(&reading);
    MIBAirportStats stats = {3};
    airport->UpdateStats(&stats);
    itsDevice->BroadcastChange(CRouter::kRouterUpdate, nullptr);
    // The collision share is charted in hundredths of a percent, so 25 % is 2500; the other
    // figures are charted as they are. One value in each set also shows that the earlier
    // broadcasts left no zero points behind.
    const std::vector<std::vector<SInt32>> expected = {{150}, {2500}, {87}, {31}, {22}, {3}};
    for (size_t i = 0; i < sets.size(); ++i) EXPECT_EQ(tqtest::ChartValues(sets[i]), expected[i]) << i;
}

}  // namespace
