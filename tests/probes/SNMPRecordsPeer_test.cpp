// The SNMP device records filled from snmpd's real replies: a pass_persist
// script serves the bridge base and spanning-tree groups with the port
// table, repeater counters, the APC PowerNet group and the AirPort and
// Aironet station tables; the MIB modules read the replies into the
// records, whose printed blocks show the served values. Station walks go
// through the poll script's walk guards: a ten-thousand-row table stops at
// the station cap, a table that repeats one address ends with one loop
// line, and an SNMPv2c walk that reaches endOfMibView ends with none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CAirportInfo.h"
#include "CBridgeInfo.h"
#include "CBridgePortTable.h"
#include "CRepeaterInfo.h"
#include "CUPSPowerNetInfo.h"
#include "RSNMPScript.h"
#include "SnmpAgent.h"
#include "TestSupport.h"
#include "UMIB.h"
#include "UMIB_APCPowerNet.h"
#include "UMIB_Airport.h"
#include "UMIB_Bridge.h"
#include "UMIB_CiscoWireless.h"
#include "UMIB_RFC1573.h"
#include "UMIB_Repeater.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"
#include "support/MapFixture.h"
#include "support/StreamText.h"

namespace {

using tqtest::MakeP;

const char kBridge[] =
    "1.3.6.1.2.1.17.1.1.0 octet 02 00 00 AA BB CC\n"
    "1.3.6.1.2.1.17.1.4.1.2.1 integer 101\n"
    "1.3.6.1.2.1.17.1.4.1.2.2 integer 102\n"
    "1.3.6.1.2.1.17.1.4.1.2.7 integer 107\n"
    "1.3.6.1.2.1.17.2.2.0 integer 32768\n"
    "1.3.6.1.2.1.17.2.5.0 octet 80 00 00 11 22 33 44 55\n"
    "1.3.6.1.2.1.17.2.6.0 integer 19\n"
    "1.3.6.1.2.1.17.2.7.0 integer 3\n"
    "1.3.6.1.2.1.17.2.15.1.3.1 integer 5\n"
    "1.3.6.1.2.1.17.2.15.1.3.2 integer 2\n"
    "1.3.6.1.2.1.17.2.15.1.3.7 integer 5\n"
    "1.3.6.1.2.1.17.2.15.1.4.1 integer 1\n"
    "1.3.6.1.2.1.17.2.15.1.4.2 integer 2\n"
    "1.3.6.1.2.1.17.2.15.1.4.7 integer 1\n";

const char kRepeater[] =
    "1.3.6.1.2.1.22.1.1.1.0 integer 2\n"
    "1.3.6.1.2.1.22.2.1.1.0 counter 50\n"
    "1.3.6.1.2.1.22.2.2.1.1.2.1 counter 1000\n"
    "1.3.6.1.2.1.22.2.2.1.1.2.2 counter 2000\n"
    "1.3.6.1.2.1.22.2.2.1.1.3.1 counter 64000\n"
    "1.3.6.1.2.1.22.2.2.1.1.3.2 counter 128000\n"
    "1.3.6.1.2.1.22.2.2.1.1.4.1 counter 3\n"
    "1.3.6.1.2.1.22.2.2.1.1.4.2 counter 4\n";

const char kAPC[] =
    "1.3.6.1.4.1.318.1.1.1.1.1.1.0 string Smart-UPS 1400 \xC7RM\xC8\n"
    "1.3.6.1.4.1.318.1.1.1.2.1.1.0 integer 2\n"
    "1.3.6.1.4.1.318.1.1.1.2.1.2.0 timeticks 1234\n"
    "1.3.6.1.4.1.318.1.1.1.2.2.1.0 gauge 87\n"
    "1.3.6.1.4.1.318.1.1.1.2.2.2.0 gauge 25\n"
    "1.3.6.1.4.1.318.1.1.1.2.2.3.0 timeticks 4500\n"
    "1.3.6.1.4.1.318.1.1.1.2.2.4.0 integer 1\n"
    "1.3.6.1.4.1.318.1.1.1.3.2.5.0 integer 3\n"
    "1.3.6.1.4.1.318.1.1.1.4.1.1.0 integer 3\n"
    "1.3.6.1.4.1.318.1.1.1.4.2.3.0 gauge 37\n"
    "1.3.6.1.4.1.318.1.1.2.1.1.0 gauge 22\n"
    "1.3.6.1.4.1.318.1.1.2.1.2.0 gauge 40\n";

std::string Hex(const std::vector<UInt8>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (UInt8 b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// An AirPort station table of `rows` stations: named "Station n" (the
// first one with bracket bytes), each with an address of its own.
std::string AirPortTable(UInt32 rows) {
    std::string t = "1.3.6.1.4.1.762.2.5.1.0 integer " + std::to_string(rows) + "\n";
    const std::string entry = "1.3.6.1.4.1.762.2.5.2.1.";
    for (UInt32 n = 1; n <= rows; ++n) {
        const std::string i = tqtest::Cat(".", std::to_string(n));
        t += entry + "3" + i + " string " + (n == 1 ? std::string("Lap\xB2top\xB3") : "Station " + std::to_string(n)) +
             "\n";
        t += entry + "11" + i + " octet " + Hex({0, 0x16, 0xCB, UInt8(n >> 16), UInt8(n >> 8), UInt8(n)}) + "\n";
        t += entry + "32" + i + " integer " + std::to_string(40 + n % 50) + "\n";
        t += entry + "33" + i + " integer " + std::to_string(n % 7) + "\n";
    }
    return t;
}

// Aironet stations; `index` gives each row's table index, `address` the
// address its first column reports.
std::string AironetTable(const std::vector<std::vector<UInt8>>& index, const std::vector<UInt8>& repeated = {}) {
    std::string t = "1.3.6.1.4.1.522.3.12.1.8.0 integer " + std::to_string(index.size()) + "\n";
    const std::string entry = "1.3.6.1.4.1.522.3.12.5.1.", info = "1.3.6.1.4.1.522.3.12.3.1.";
    SInt32 n = 0;
    for (const auto& mac : index) {
        std::string i;
        for (UInt8 b : mac) i += tqtest::Cat(".", std::to_string(b));
        ++n;
        t += entry + "1" + i + " octet " + Hex(repeated.empty() ? mac : repeated) + "\n";
        t += entry + "2" + i + " gauge 3\n";
        t += entry + "3" + i + " integer 1\n";
        t += entry + "9" + i + " gauge " + std::to_string(30 + n) + "\n";
        t += entry + "10" + i + " gauge 0\n";
        t += info + "1" + i + " octet " + Hex(mac) + "\n";
        t += info + "2" + i + " integer 1\n";
        t += info + "16" + i + " ipaddress 10.9.0." + std::to_string(n) + "\n";
    }
    return t;
}

class SNMPRecordsPeerTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        TQ_REQUIRE_TOOL("snmpd");
        MapFixture::SetUp();
        MakeMap();
        UMIB::Initialize();
        itsDevice = Add("10.3.0.1", kSNMP);
    }
    void TearDown() override {
        UMIB::Destroy();
        MapFixture::TearDown();
    }

    // Builds the request, asks the agent and hands the reply to the
    // reader; op names the read for the fuzz target's seeds (written when
    // TQ_SNMP_RECORD_SEEDS names a folder).
    bool Exchange(UInt8 op, const std::function<SInt32(unsigned char*, SInt32*, SInt32)>& request,
                  const char* community = "public") {
        USNMPWriter::SetCommunity(MakeP(community).data());
        const SInt32 id = ++itsID;
        SInt32 length = USNMPWriter::kPktBufferSize;
        unsigned char* buffer = USNMPWriter::GetPacketBuffer();
        if (request(buffer, &length, id) != 0) return false;
        itsReply = itsAgent.Ask(buffer, size_t(length), id);
        if (itsReply.empty()) return false;
        if (const char* seeds = getenv("TQ_SNMP_RECORD_SEEDS")) {
            std::ofstream seed(std::string(seeds) + "/" + std::to_string(op) + "-" + std::to_string(id),
                               std::ios::binary);
            seed.put(char(op)).put(char(itsReply.size() >> 8)).put(char(itsReply.size()));
            seed.write(reinterpret_cast<const char*>(itsReply.data()), std::streamsize(itsReply.size()));
        }
        SInt32 gotID, status, index;
        return USNMPReader::SpecifyReply(itsReply.data(), SInt32(itsReply.size()), &gotID, &status, &index) == 0;
    }

    // The AirPort station walk by row index, through the script's guard.
    SInt32 WalkAirPort(CAirportInfo* airport) {
        RSNMPScript script;
        SInt32 rows = 0;
        for (;;) {
            const SInt32 row = SInt32(script.GetCurrentRowIndex());
            if (!Exchange(6, [row](unsigned char* b, SInt32* l, SInt32 id) {
                    return UMIB_Airport::RequestAirportStationTable(b, l, id, row);
                }))
                return -1;
            MIBAirportStationEntry entry;
            if (!UMIB_Airport::ReadAirportStationTable(&entry)) return rows;
            ++rows;
            airport->UpdateStation(&entry);
            UInt32 next = entry.stationIndex;
            RSNMPScript::IncrementRowIndex(&next);
            if (!script.UpdateCurrentRowIndex(next)) return rows;
        }
    }

    // The Aironet station walk by address, then the details by address.
    SInt32 WalkAironet(CAirportInfo* airport) {
        RSNMPScript script;
        SInt32 rows = 0;
        airport->AgeStations();
        for (;;) {
            UInt8 at[6];
            memcpy(at, script.GetCurrentRowBytes(), 6);
            if (!Exchange(8, [&at](unsigned char* b, SInt32* l, SInt32 id) {
                    return UMIB_CiscoWireless::RequestAironetStationTable(b, l, id, at);
                }))
                return -1;
            MIBCiscoWirelessStationEntry entry;
            if (!UMIB_CiscoWireless::ReadAironetStationTable(&entry)) break;
            ++rows;
            airport->UpdateStation(&entry);
            UInt8 next[6];
            memcpy(next, entry.ethernetAddress, 6);
            RSNMPScript::IncrementRowBytes(next, 6);
            if (!script.UpdateCurrentRowBytes(next, 6)) break;
        }
        UInt8 address[6];
        airport->GetFirstMacAddress(address);
        for (SInt32 n = 0; n < airport->GetNumStations(); ++n) {
            if (!Exchange(9, [&address](unsigned char* b, SInt32* l, SInt32 id) {
                    return UMIB_CiscoWireless::RequestAironetStationInfo(b, l, id, address);
                }))
                return -1;
            MIBCiscoWirelessStationInfo info;
            if (UMIB_CiscoWireless::ReadAironetStationInfo(&info)) airport->UpdateStation(&info);
            if (!airport->GetNextMacAddress(address)) break;
        }
        return rows;
    }

    tqtest::SnmpAgent itsAgent;
    CRouter* itsDevice = nullptr;
    std::vector<unsigned char> itsReply;
    SInt32 itsID = 3000;
};

TEST_F(SNMPRecordsPeerTest, TheModuleReadsFillTheRecordsWithTheServedValues) {
    const std::vector<std::vector<UInt8>> stations = {{0, 0x40, 0x96, 1, 2, 3}, {0, 0x40, 0x96, 1, 2, 9}};
    ASSERT_TRUE(itsAgent.Start({{".1.3.6.1.2.1.17", kBridge},
                                {".1.3.6.1.2.1.22", kRepeater},
                                {".1.3.6.1.4.1.318", kAPC},
                                {".1.3.6.1.4.1.762", AirPortTable(2)},
                                {".1.3.6.1.4.1.522", AironetTable(stations)}}));

    ASSERT_TRUE(Exchange(0, UMIB_Bridge::RequestBridgeInfo));
    MIBBridgeInfo bridgeReading;
    ASSERT_TRUE(UMIB_Bridge::ReadBridgeInfo(&bridgeReading));
    auto* bridge = New<CBridgeInfo>(&CBridgeInfo::IBridgeInfo, itsDevice);
    bridge->Update(&bridgeReading);
    const std::string bridgeText = tqtest::Printed([&](CStream* s) { bridge->Print(s, itsMap); });
    for (const char* shown : {"Base Bridge Address:\xB2"
                              "0\xB3 02-00-00-AA-BB-CC\r",
                              "Spanning Tree Root:\xB2"
                              "0\xB3 80-00-00-11-22-33-44-55\r",
                              "Root Cost:\xB2"
                              "0\xB3 19\r",
                              "Root Port:\xB2"
                              "0\xB3 3\r",
                              "STP Priority:\xB2"
                              "0\xB3 32768\r"})
        EXPECT_NE(bridgeText.find(shown), std::string::npos) << shown << "\n" << bridgeText;

    // The port walk, by port number.
    auto* ports = New<CBridgePortTable>(&CBridgePortTable::IBridgePortTable, itsDevice);
    RSNMPScript script;
    for (;;) {
        const SInt32 row = SInt32(script.GetCurrentRowIndex());
        ASSERT_TRUE(Exchange(1, [row](unsigned char* b, SInt32* l, SInt32 id) {
            return UMIB_Bridge::RequestBridgePortEntry(b, l, row, id);
        }));
        MIBBridgePortEntry entry;
        if (!UMIB_Bridge::ReadBridgePortEntry(&entry)) break;
        ports->AddEntry(&entry);
        if (!script.UpdateCurrentRowIndex(entry.bridgePort + 1)) break;
    }
    EXPECT_EQ(ports->GetNumEntries(), 3);
    EXPECT_EQ(ports->FindIfIndex(7), 107u);
    EXPECT_EQ(ports->FindIfIndex(2), 102u);
    EXPECT_EQ(ports->FindIfIndex(3), 0u);

    ASSERT_TRUE(Exchange(2, UMIB_Repeater::RequestRptrInfo));
    MIBRptrInfo rptr;
    ASSERT_TRUE(UMIB_Repeater::ReadRptrInfo(&rptr));
    auto* repeater = New<CRepeaterInfo>(&CRepeaterInfo::IRepeaterInfo, itsDevice);
    repeater->Update(&rptr);
    rptr.frames[0] += 100;
    rptr.frames[1] += 50;
    rptr.transmitCollisions += 50;
    rptr.sysUpTime += 100;
    repeater->Update(&rptr);
    EXPECT_EQ(repeater->GetRepeaterFrameChange(), 150u);
    EXPECT_EQ(repeater->GetRepeaterCollisionPct().GetWhole(), 25);

    ASSERT_TRUE(Exchange(4, UMIB_APCPowerNet::RequestUPSPowerNet));
    MIBUPSPowerNet upsReading;
    ASSERT_TRUE(UMIB_APCPowerNet::ReadUPSPowerNet(&upsReading));
    auto* ups = New<CUPSPowerNetInfo>(&CUPSPowerNetInfo::IUPSPowerNetInfo, itsDevice);
    ups->Update(&upsReading);
    EXPECT_TRUE(ups->IsUPS());
    EXPECT_FALSE(ups->IsOnLine());
    const std::string upsText = tqtest::Printed([&](CStream* s) { ups->Print(s, itsMap); });
    for (const char* shown : {"UPS Model:\xB2"
                              "0\xB3  Smart-UPS 1400 <RM>\r",
                              "\xB2"
                              "1\xB3onBattery\xB2"
                              "0\xB3 \xB2Gi3\xB3(12.34 seconds)",
                              "Normal \xB2Gi3\xB3(\xB2u#UpsC\xB3"
                              "87",
                              "45.00 seconds\r", "37\xB2p0\xB3 % \xB2Gi3\xB3(of 1400 VA)",
                              "\xB2u2#UpsT\xB3"
                              "25\xB2p0\xB3 \xA1"
                              "Celsius",
                              "\xB2u2#UpMT\xB3"
                              "22",
                              "\xB2u2#UpMH\xB3"
                              "40"})
        EXPECT_NE(upsText.find(shown), std::string::npos) << shown << "\n" << upsText;

    auto* airport = New<CAirportInfo>(&CAirportInfo::IAirportInfo, itsDevice);
    ASSERT_TRUE(Exchange(5, UMIB_Airport::RequestAirportStats));
    MIBAirportStats stats;
    ASSERT_TRUE(UMIB_Airport::ReadAirportStats(&stats));
    airport->UpdateStats(&stats);
    EXPECT_EQ(stats.stationCount, 2u);
    EXPECT_EQ(WalkAirPort(airport), 2);
    EXPECT_EQ(airport->GetNumStations(), 2);
    const std::string airText = tqtest::Printed([&](CStream* s) { airport->Print(s, itsMap); });
    EXPECT_NE(airText.find("\xB2U2#AiUs\xB3"
                           "2\xB2P0\xB3\r"),
              std::string::npos)
        << airText;
    EXPECT_NE(airText.find("\xB2"
                           "4\xB3Lap<top>:           \xB2"
                           "0\xB3 41 % "),
              std::string::npos)
        << airText;
    EXPECT_NE(airText.find("\xB2"
                           "4\xB3Station 2:          \xB2"
                           "0\xB3 42 % \xB2"
                           "3\xB3signal\xB2"
                           "0\xB3 2 % "),
              std::string::npos)
        << airText;

    auto* aironet = New<CAirportInfo>(&CAirportInfo::IAirportInfo, static_cast<CRouter*>(Add("10.3.0.2", kSNMP)));
    ASSERT_TRUE(Exchange(7, UMIB_CiscoWireless::RequestAironetStats));
    MIBCiscoWirelessStats aironetStats;
    ASSERT_TRUE(UMIB_CiscoWireless::ReadAironetStats(&aironetStats));
    aironet->UpdateStats(&aironetStats);
    EXPECT_EQ(WalkAironet(aironet), 2);
    const std::string aironetText = tqtest::Printed([&](CStream* s) { aironet->Print(s, itsMap); });
    EXPECT_NE(aironetText.find("00-40-96-01-02-03:  \xB2"
                               "0\xB3 31 % \xB2"
                               "3\xB3signal (10.9.0.1)"),
              std::string::npos)
        << aironetText;
    EXPECT_NE(aironetText.find("00-40-96-01-02-09:  \xB2"
                               "0\xB3 32 % \xB2"
                               "3\xB3signal (10.9.0.2)"),
              std::string::npos)
        << aironetText;
}

TEST_F(SNMPRecordsPeerTest, ATenThousandStationTableStopsAtTheCap) {
    ASSERT_TRUE(itsAgent.Start({{".1.3.6.1.4.1.762", AirPortTable(10000)}}));
    tqtest::CapturingDebug debug;
    auto* airport = New<CAirportInfo>(&CAirportInfo::IAirportInfo, itsDevice);
    const SInt32 rows = WalkAirPort(airport);
    EXPECT_EQ(rows, 5002) << "the first row and 5001 further ones";
    EXPECT_EQ(airport->GetNumStations(), CAirportInfo::kMaxStations);
    EXPECT_EQ(std::count(debug.itsText.begin(), debug.itsText.end(), '\r'), 1) << debug.itsText;
    EXPECT_NE(debug.itsText.find("5000 stations"), std::string::npos) << debug.itsText;
}

TEST_F(SNMPRecordsPeerTest, ATableRepeatingOneAddressEndsItsWalkWithOneLoopLine) {
    const std::vector<UInt8> m = {0, 0x11, 0x22, 0x33, 0x44, 0x55};
    ASSERT_TRUE(itsAgent.Start({{".1.3.6.1.4.1.522", AironetTable({{0, 0x11, 0x22, 0x33, 0x44, 0x56},
                                                                   {0, 0x11, 0x22, 0x33, 0x44, 0x57},
                                                                   {0, 0x11, 0x22, 0x33, 0x44, 0x58}},
                                                                  m)}}));
    tqtest::CapturingDebug debug;
    auto* aironet = New<CAirportInfo>(&CAirportInfo::IAirportInfo, itsDevice);
    EXPECT_EQ(WalkAironet(aironet), 2) << "the row, and the same row again";
    EXPECT_EQ(aironet->GetNumStations(), 1);
    EXPECT_EQ(debug.itsText, " SNMP traversal appears to loop ([query = 0])\r");
}

TEST_F(SNMPRecordsPeerTest, AnSNMPv2cWalkThatReachesEndOfMibViewEndsWithoutALoopLine) {
    // Only ifDescr is visible: past the last interface every binding is
    // endOfMibView.
    ASSERT_TRUE(itsAgent.Start({}, {{"ifdescr", {".1.3.6.1.2.1.2.2.1.2"}}}));
    tqtest::CapturingDebug debug;
    RSNMPScript script;
    SInt32 rows = 0;
    UInt32 lastIndex = 0;
    for (;;) {
        const SInt32 row = SInt32(script.GetCurrentRowIndex());
        ASSERT_TRUE(Exchange(
            20,
            [row](unsigned char* b, SInt32* l, SInt32 id) { return UMIB_RFC1573::RequestInterfaceInfo(b, l, row, id); },
            "tq-ifdescr"));
        MIBExtInterfaceInfo info;
        if (!UMIB_RFC1573::ReadInterfaceInfo(&info)) break;
        ++rows;
        EXPECT_GT(info.ifIndex, lastIndex);
        lastIndex = info.ifIndex;
        if (!script.UpdateCurrentRowIndex(info.ifIndex + 1)) break;
    }
    EXPECT_EQ(USNMPReader::GetVariableType(1), kASN_EndOfMibView);
    EXPECT_GE(rows, 1) << "the loopback interface at least";
    EXPECT_EQ(debug.itsText, "");
}

}  // namespace
