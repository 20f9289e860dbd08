// MIB modules: the names each request asks for, and how each read takes
// a reply apart (right shape, end of table, wrong binding counts).
#include "UMIB.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SNMPAnswer.h"
#include "TestSupport.h"
#include "UMIB_APCPowerNet.h"
#include "UMIB_Airport.h"
#include "UMIB_AppleTalk.h"
#include "UMIB_Bridge.h"
#include "UMIB_CiscoWireless.h"
#include "UMIB_Ethernet.h"
#include "UMIB_RFC1213.h"
#include "UMIB_RFC1573.h"
#include "UMIB_Repeater.h"
#include "UMIB_SNMPv2.h"
#include "UMIB_UPS.h"
#include "USNMPWriter.h"

using namespace snmptest;

namespace {

// The defaults stand for "nothing decoded": tag 0 and version -1 match none of the expected
// values, so a request that fails to encode or decode cannot pass by accident.
struct Request {
    SInt32 result = 0;
    UInt8 tag = 0;
    SInt32 version = -1;
    std::string community;
    std::vector<std::string> names;
    std::vector<std::string> values;
};

// Runs a request operation into the writer's buffer and decodes what it
// encoded with a packet of its own.
Request RunRequest(const std::function<SInt32(unsigned char*, SInt32*)>& request) {
    Request r;
    // Length is the buffer's capacity on the way in and the message size on the way out; Decode
    // must get the latter.
    SInt32 length = USNMPWriter::kPktBufferSize;
    unsigned char* buffer = USNMPWriter::GetPacketBuffer();
    r.result = request(buffer, &length);
    if (r.result != 0) return r;
    RSNMPPkt pkt(0);
    // A decoding failure leaves result at 0, so it shows up in the callers' checks on tag, version
    // or names and not in the check on result.
    if (pkt.Decode(buffer, length) != 0) return r;
    r.tag = pkt.GetPDUTag();
    r.version = pkt.GetVersion();
    Str255 community;
    pkt.GetCommunity(community);
    r.community = PText(community);
    for (SInt32 i = 1; i <= pkt.GetVarCount(); ++i) {
        r.names.push_back(OidText(pkt.NthVar(i)->GetName()));
        // The buffer has one byte more than the limit passed, which leaves room for the
        // terminating zero.
        char text[256];
        pkt.NthVar(i)->GetValueAsString(text, 255);
        r.values.push_back(text);
    }
    return r;
}

// Prefixes end in a dot, so a suffix is a column alone ("2") or a column with its row index
// ("2.1").
std::vector<std::string> Names(const std::string& prefix, std::initializer_list<const char*> suffixes) {
    std::vector<std::string> out;
    for (const char* s : suffixes) out.push_back(prefix + s);
    return out;
}

const std::string kIf = "1.3.6.1.2.1.2.2.1.";
const std::string kIfX = "1.3.6.1.2.1.31.1.1.1.";
const std::string kSys = "1.3.6.1.2.1.1.";

TEST(MIBRequestTest, NamesOfTheRequests) {
    SharedPacket shared;
    
    struct Case {
        const char* what;
        std::function<SInt32(unsigned char*, SInt32*)> request;
        std::vector<std::string> names;
        SInt32 version;
    } cases[] = {
        {"system 1", [](auto b, auto l) { return UMIB_RFC1213::RequestSystemInfo1(b, l, 1); },
         {kSys + "5", kSys + "2", kSys + "7", "1.3.6.1.2.1.13.3", "1.3.6.1.2.1.22", "1.3.6.1.2.1.17",
          "1.3.6.1.2.1.10.7"},
         0},
        {"system 2", [](auto b, auto l) { return UMIB_RFC1213::RequestSystemInfo2(b, l, 1); },
         Names(kSys, {"3", "1", "4", "6"}), 0},
        {"if row 0", [](auto b, auto l) { return UMIB_RFC1213::RequestInterfaceInfo(b, l, 0, 1); },
         Names(kIf, {"2", "3", "4", "5", "7", "8", "6"}), 0},
        {"if row 1", [](auto b, auto l) { return UMIB_RFC1213::RequestInterfaceInfo(b, l, 1, 1); },
         Names(kIf, {"2.0", "3.0", "4.0", "5.0", "7.0", "8.0", "6.0"}), 0},
        {"counts row 1", [](auto b, auto l) { return UMIB_RFC1213::RequestInterfaceCounts(b, l, 1, 1); },
         Names(kIf, {"10", "16", "7", "8", "11", "12", "14", "13", "17", "18", "20", "19", "9", "X"}), 0},
        {"counts row 2", [](auto b, auto l) { return UMIB_RFC1213::RequestInterfaceCounts(b, l, 2, 1); },
         Names(kIf, {"10.1", "16.1", "7.1", "8.1", "11.1", "12.1", "14.1", "13.1", "17.1", "18.1", "20.1", "19.1",
                     "9.1", "X"}),
         0},
        {"addr", [](auto b, auto l) { return UMIB_RFC1213::RequestIPAddrEntry(b, l, 0x0A000100, 1); },
         Names("1.3.6.1.2.1.4.20.1.", {"1.10.0.0.255", "2.10.0.0.255", "3.10.0.0.255"}), 0},
        {"addr 0", [](auto b, auto l) { return UMIB_RFC1213::RequestIPAddrEntry(b, l, 0, 1); },
         Names("1.3.6.1.2.1.4.20.1.", {"1", "2", "3"}), 0},
        {"route", [](auto b, auto l) { return UMIB_RFC1213::RequestIPRouteEntry(b, l, 0x0A000000, 1); },
         Names("1.3.6.1.2.1.4.21.1.", {"1.9.255.255.255", "2.9.255.255.255", "7.9.255.255.255", "8.9.255.255.255",
                                       "11.9.255.255.255"}),
         0},
        {"net to media", [](auto b, auto l) { return UMIB_RFC1213::RequestIPNetToMediaEntry(b, l, 300, 0x0A000005, 1); },
         Names("1.3.6.1.2.1.4.22.1.", {"1.300.10.0.0.4", "2.300.10.0.0.4", "3.300.10.0.0.4"}), 0},
        {"net to media 0", [](auto b, auto l) { return UMIB_RFC1213::RequestIPNetToMediaEntry(b, l, 2, 0, 1); },
         Names("1.3.6.1.2.1.4.22.1.", {"1.2", "2.2", "3.2"}), 0},
        {"ext if row 3", [](auto b, auto l) { return UMIB_RFC1573::RequestInterfaceInfo(b, l, 3, 1); },
         {kIf + "2.2", kIf + "3.2", kIf + "4.2", kIf + "5.2", kIf + "7.2", kIf + "8.2", kIf + "6.2", kIfX + "1.2",
          kIfX + "15.2", kIfX + "16.2", kIfX + "17.2", kIfX + "18.2"},
         1},
        {"ext counts row 1", [](auto b, auto l) { return UMIB_RFC1573::RequestInterfaceCounts(b, l, 1, 1); },
         {kIf + "7", kIf + "8", kIf + "11", kIf + "14", kIf + "13", kIf + "17", kIf + "20", kIf + "19", kIf + "9",
          kSys + "3", kIfX + "6", kIfX + "10", kIfX + "2", kIfX + "3", kIfX + "4", kIfX + "5"},
         1},
        {"fdb", [](auto b, auto l) {
             // The last byte is zero, so stepping back must borrow from the byte before it:
             // ...01.00 becomes ...00.255.
             const UInt8 a[6] = {0, 0, 0, 0, 1, 0};
             return UMIB_Bridge::RequestFdbTableEntry(b, l, a, 1);
         },
         Names("1.3.6.1.2.1.17.4.3.1.", {"1.0.0.0.0.0.255", "2.0.0.0.0.0.255", "3.0.0.0.0.0.255"}), 0},
        {"fdb 0", [](auto b, auto l) {
             // An all-zero address cannot be stepped back; without its own case the borrow would
             // wrap round to the highest address and the table would look empty.
             const UInt8 a[6] = {0, 0, 0, 0, 0, 0};
             return UMIB_Bridge::RequestFdbTableEntry(b, l, a, 1);
         },
         Names("1.3.6.1.2.1.17.4.3.1.", {"1", "2", "3"}), 0},
        {"bridge", [](auto b, auto l) { return UMIB_Bridge::RequestBridgeInfo(b, l, 1); },
         {"1.3.6.1.2.1.17.1.1", "1.3.6.1.2.1.17.2.5", "1.3.6.1.2.1.17.2.2", "1.3.6.1.2.1.17.2.6",
          "1.3.6.1.2.1.17.2.7"},
         0},
        {"bridge port 4", [](auto b, auto l) { return UMIB_Bridge::RequestBridgePortEntry(b, l, 4, 1); },
         {"1.3.6.1.2.1.17.1.4.1.2.3", "1.3.6.1.2.1.17.2.15.1.3.3", "1.3.6.1.2.1.17.2.15.1.4.3"}, 0},
        {"repeater", [](auto b, auto l) { return UMIB_Repeater::RequestRptrInfo(b, l, 1); },
         {kSys + "3", "1.3.6.1.2.1.22.1.1.1", "1.3.6.1.2.1.22.2.1.1", "1.3.6.1.2.1.22.2.2.1.1.2",
          "1.3.6.1.2.1.22.2.2.1.1.3", "1.3.6.1.2.1.22.2.2.1.1.4", "1.3.6.1.2.1.22.2.2.1.1.2.1",
          "1.3.6.1.2.1.22.2.2.1.1.3.1", "1.3.6.1.2.1.22.2.2.1.1.4.1"},
         0},
        {"asante", [](auto b, auto l) { return UMIB_Repeater::RequestRptrInfo_Asante(b, l, 1); },
         {kSys + "3", "1.3.6.1.4.1.298.1.3.1.1.6", "1.3.6.1.4.1.298.1.3.3.1.1.12", "1.3.6.1.4.1.298.1.3.3.1.3.1.2",
          "1.3.6.1.4.1.298.1.3.3.1.3.1.18", "1.3.6.1.4.1.298.1.3.3.1.3.1.2.1", "1.3.6.1.4.1.298.1.3.3.1.3.1.18.1"},
         0},
        {"ethernet row 2", [](auto b, auto l) { return UMIB_Ethernet::RequestEthernetStats(b, l, 2, 1); },
         Names("1.3.6.1.2.1.10.7.2.1.", {"2.1", "3.1", "4.1", "5.1", "6.1", "7.1", "8.1", "9.1", "10.1", "11.1",
                                         "13.1", "16.1", "X"}),
         0},
        {"at port", [](auto b, auto l) { return UMIB_AppleTalk::RequestATPort(b, l, 0, 1); },
         Names("1.3.6.1.2.1.13.3.1.1.", {"1", "3", "4", "5", "6", "11", "7"}), 0},
        {"bay port", [](auto b, auto l) { return UMIB_AppleTalk::RequestATPort_Bay(b, l, 2, 1); },
         Names("1.3.6.1.4.1.18.3.5.4.3.1.", {"3.1", "4.1", "17.1", "18.1", "19.1", "20.1"}), 0},
        {"apc", [](auto b, auto l) { return UMIB_APCPowerNet::RequestUPSPowerNet(b, l, 1); },
         {"1.3.6.1.4.1.318.1.1.1.2.1.1", "1.3.6.1.4.1.318.1.1.1.2.1.2", "1.3.6.1.4.1.318.1.1.1.2.2.1",
          "1.3.6.1.4.1.318.1.1.1.2.2.2", "1.3.6.1.4.1.318.1.1.1.2.2.3", "1.3.6.1.4.1.318.1.1.1.2.2.4",
          "1.3.6.1.4.1.318.1.1.1.3.2.5", "1.3.6.1.4.1.318.1.1.1.4.1.1", "1.3.6.1.4.1.318.1.1.1.4.2.3",
          "1.3.6.1.4.1.318.1.1.2.1.1", "1.3.6.1.4.1.318.1.1.2.1.2", "1.3.6.1.4.1.318.1.1.2.1.3",
          "1.3.6.1.4.1.318.1.1.2.1.4", "1.3.6.1.4.1.318.1.1.1.1.1.1", kSys + "2", kSys + "3"},
         0},
        {"ups", [](auto b, auto l) { return UMIB_UPS::RequestUPSInfo(b, l, 1); },
         {"1.3.6.1.2.1.33.1.1.1", "1.3.6.1.2.1.33.1.1.2", "1.3.6.1.2.1.33.1.2.1", "1.3.6.1.2.1.33.1.2.2",
          "1.3.6.1.2.1.33.1.2.3", "1.3.6.1.2.1.33.1.2.4", "1.3.6.1.2.1.33.1.2.7", "1.3.6.1.2.1.33.1.4.1",
          "1.3.6.1.2.1.33.1.9.5", kSys + "3"},
         0},
        {"airport stations", [](auto b, auto l) { return UMIB_Airport::RequestAirportStationTable(b, l, 1, 5); },
         Names("1.3.6.1.4.1.762.2.5.2.1.", {"3.4", "11.4", "32.4", "33.4"}), 0},
        {"aironet stations", [](auto b, auto l) {
             // Three zero bytes at the end make the borrow run up to the third byte: 0x96 is 150,
             // so the request names 0.64.149.255.255.255.
             const UInt8 a[6] = {0, 0x40, 0x96, 0, 0, 0};
             return UMIB_CiscoWireless::RequestAironetStationTable(b, l, 1, a);
         },
         Names("1.3.6.1.4.1.522.3.12.5.1.", {"1.0.64.149.255.255.255", "2.0.64.149.255.255.255",
                                             "3.0.64.149.255.255.255", "9.0.64.149.255.255.255",
                                             "10.0.64.149.255.255.255"}),
         0},
    };
    for (Case& c : cases) {
        // "X" in the lists stands for sysUpTime, which lies outside the table whose prefix Names()
        // puts in front. The whole name is replaced here, which is why the loop takes the cases by
        // non-const reference.
        for (std::string& n : c.names)
            if (n.size() > 2 && n.substr(n.size() - 2) == ".X") n = kSys + "3";
        Request r = RunRequest(c.request);
        EXPECT_EQ(r.result, 0) << c.what;
        // All requests in the table must go out as GetNext; those that name an exact instance are
        // checked separately below.
        EXPECT_EQ(r.tag, RSNMPPkt::kGetNextRequest) << c.what;
        // Version 0 on the wire is SNMPv1 and 1 is SNMPv2c. The two extended interface requests
        // need the latter, since their 64-bit counters do not exist in SNMPv1.
        EXPECT_EQ(r.version, c.version) << c.what;
        EXPECT_EQ(r.names, c.names) << c.what;
    }

    // Gets, and the AirPort sets with their own community.
    Request stats = RunRequest([](auto b, auto l) { return UMIB_Airport::RequestAirportStats(b, l, 1); });
    EXPECT_EQ(stats.tag, RSNMPPkt::kGetRequest);
    EXPECT_EQ(stats.names, std::vector<std::string>{"1.3.6.1.4.1.762.2.5.1.0"});
    Request info = RunRequest([](auto b, auto l) {
        const UInt8 a[6] = {0, 0x40, 0x96, 1, 2, 3};
        return UMIB_CiscoWireless::RequestAironetStationInfo(b, l, 1, a);
    });
    EXPECT_EQ(info.tag, RSNMPPkt::kGetRequest);
    // This is a plain Get, so the station's address is named as it is, with 0x96 as 150 and no
    // step back to a preceding address.
    EXPECT_EQ(info.names, Names("1.3.6.1.4.1.522.3.12.3.1.", {"1.0.64.150.1.2.3", "2.0.64.150.1.2.3",
                                                              "16.0.64.150.1.2.3"}));
    EXPECT_EQ(RunRequest([](auto b, auto l) { return UMIB_CiscoWireless::RequestAironetStats(b, l, 1); }).names,
              std::vector<std::string>{"1.3.6.1.4.1.522.3.12.1.8.0"});

    // These are Pascal strings with the length in front. A hex escape swallows all hex digits that
    // follow it, so this spelling works because "r", and "w" below, are not hex digits; a
    // community starting with a to f would have to be split into two literals.
    USNMPWriter::SetCommunity(reinterpret_cast<const unsigned char*>("\x04read"));
    Request set = RunRequest([](auto b, auto l) {
        return UMIB_Airport::RequestAirportSetRequest(b, l, 9, reinterpret_cast<const unsigned char*>("\x05write"));
    });
    EXPECT_EQ(set.tag, RSNMPPkt::kSetRequest);
    EXPECT_EQ(set.community, "write");
    // Names and values are compared as ordered lists: for each of the three indexes, column 5 with
    // value 50 comes before column 4 with value 3.
    EXPECT_EQ(set.names, Names("1.3.6.1.4.1.762.2.5.", {"5.1", "4.1", "5.2", "4.2", "5.3", "4.3"}));
    EXPECT_EQ(set.values, (std::vector<std::string>{"50", "3", "50", "3", "50", "3"}));
    // The write community went with that message only.
    Str255 community;
    // Read from the writer again, since the set was built with another community; a later read
    // request would otherwise go out with the write community.
    USNMPWriter::GetCommunity(community);
    EXPECT_EQ(PText(community), "read");

    // A station count from a device is taken as 1 to 50.
    for (SInt32 count : {-3, 0, 1, 7, 50, 51, 100000}) {
        Request t = RunRequest([count](auto b, auto l) {
            return UMIB_Airport::RequestAirportSetTestTimeout(b, l, 2, reinterpret_cast<const unsigned char*>("\x01w"),
                                                              count);
        });
        // The clamp is done on the signed value before the conversion to size_t. Thus -3 and 0
        // give 1, 51 and 100000 give 50, and a negative count never turns into a huge unsigned
        // one.
        size_t expected = size_t(count < 1 ? 1 : count > 50 ? 50 : count);
        ASSERT_EQ(t.result, 0) << count;
        EXPECT_EQ(t.community, "w");
        // This has to be an ASSERT: back() below is undefined on an empty vector.
        ASSERT_EQ(t.names.size(), expected) << count;
        // The last name ending in the count, together with the number of names, ties the bindings
        // to station rows numbered from 1.
        EXPECT_EQ(t.names.back(), "1.3.6.1.4.1.762.2.5.2.1.25." + std::to_string(expected));
        EXPECT_EQ(t.values.back(), "1");
    }
    USNMPWriter::GetCommunity(community);
    EXPECT_EQ(PText(community), "read");
}

TEST(MIBReadTest, SystemInformation) {
    SharedPacket shared;
    Answer full;
    // The last four bindings are GetNext answers used to probe for whole MIBs: a MIB counts as
    // present if the answer still lies under the name asked for. The repeater probe,
    // 1.3.6.1.2.1.22, is answered from .23, so it must set no flag, although a value did come
    // back.
    full.Str(kSys + "5.0", "router-1")
        .Oid(kSys + "2.0", "1.3.6.1.4.1.9.1.122")
        .Int(kSys + "7.0", 6)
        .Int("1.3.6.1.2.1.13.3.1.1.1.1", 1)
        .Str("1.3.6.1.2.1.23.1.0", "not the repeater MIB")
        .Int("1.3.6.1.2.1.17.1.2.0", 24)
        .Int("1.3.6.1.2.1.10.7.2.1.1.1", 1);
    ASSERT_EQ(shared.Reply(full), 0);
    MIBSystemInfo1 info;
    // The 0xAA fill makes a field that the read forgets to set show up as a wrong value instead of
    // a lucky zero.
    memset(&info, 0xAA, sizeof info);
    EXPECT_TRUE(UMIB_RFC1213::ReadSystemInfo1(&info));
    EXPECT_EQ(PText(info.sysName), "router-1");
    // The enterprise number is the arc right after 1.3.6.1.4.1 in sysObjectID, here 9; the arcs
    // 1.122 behind it are dropped.
    EXPECT_EQ(info.enterprise, 9u);
    EXPECT_EQ(info.sysServices, 6);
    EXPECT_EQ(info.mibFlags, 1 | 4 | 0x10);

    // genErr adds the bridge and Ethernet flags.
    Answer genErr(RSNMPPkt::kGetResponse, 5, 6);
    // The bindings must still number seven, or the count check would reject the answer before its
    // error status could matter. Status 5 is genErr.
    for (int i = 0; i < 7; ++i) genErr.Null(kSys + "5");
    ASSERT_EQ(shared.Reply(genErr), 0);
    EXPECT_TRUE(UMIB_RFC1213::ReadSystemInfo1(&info));
    // The AppleTalk bit set by the previous read is gone, so the flags start from zero on each of
    // these reads and are not added to the old ones.
    EXPECT_EQ(info.mibFlags, 4 | 0x10);

    // Six bindings: nothing read, the record cleared.
    Answer six;
    six.Str(kSys + "5.0", "x").Oid(kSys + "2.0", "1.3.6.1.4.1.9").Int(kSys + "7.0", 6);
    six.Int("1.3.6.1.2.1.13.3.1.1.1.1", 1).Int("1.3.6.1.2.1.22.1.1.1.0", 1).Int("1.3.6.1.2.1.17.1.2.0", 2);
    ASSERT_EQ(shared.Reply(six), 0);
    // Filled again so that the zeros checked below can have come from nothing but the failed read.
    memset(&info, 0xAA, sizeof info);
    EXPECT_FALSE(UMIB_RFC1213::ReadSystemInfo1(&info));
    EXPECT_EQ(info.sysName[0], 0);
    EXPECT_EQ(info.mibFlags, 0);
    EXPECT_EQ(info.enterprise, 0u);

    Answer two;
    two.Ticks(kSys + "3.0", 12345).Str(kSys + "1.0", "Linux").Str(kSys + "4.0", "ops").Str(kSys + "6.0", "rack 4");
    ASSERT_EQ(shared.Reply(two), 0);
    MIBSystemInfo2 info2;
    EXPECT_TRUE(UMIB_RFC1213::ReadSystemInfo2(&info2));
    EXPECT_EQ(info2.sysUpTime, 12345u);
    EXPECT_EQ(PText(info2.sysDescr), "Linux");
    EXPECT_EQ(PText(info2.sysContact), "ops");
    EXPECT_EQ(PText(info2.sysLocation), "rack 4");
}

// Builds the seven bindings in the order RequestInterfaceInfo asks for them. The caller chooses
// the first name and type, while the other six stay on row 2, so a test case differs from a good
// row in the first binding alone.
Answer& InterfaceRow(Answer& a, const std::string& firstName, UInt8 firstType = kASN_OctetString) {
    if (firstType == kASN_OctetString) {
        a.Str(firstName, "eth0");
    } else {
        a.Exception(firstName, firstType);
    }
    // The speed is the largest 32-bit value, which would come out as -1 if it passed through a
    // signed type on the way to the record or the text.
    a.Int(kIf + "3.2", 6).Int(kIf + "4.2", 1500).Gauge(kIf + "5.2", 4294967295u);
    a.Int(kIf + "7.2", 1).Int(kIf + "8.2", 2).Hex(kIf + "6.2", "00 11 22 33 44 55");
    return a;
}

TEST(MIBReadTest, TablesEndWhereTheAnswerLeavesTheColumn) {
    SharedPacket shared;
    MIBInterfaceInfo info;
    memset(&info, 0, sizeof info);
    Answer row;
    InterfaceRow(row, kIf + "2.2");
    ASSERT_EQ(shared.Reply(row), 0);
    ASSERT_TRUE(UMIB_RFC1213::ReadInterfaceInfo(&info));
    // No binding carries the ifIndex column; the 2 is taken from the end of the first name, kIf +
    // "2.2".
    EXPECT_EQ(info.ifIndex, 2u);
    EXPECT_EQ(PText(info.ifDescr), "eth0");
    EXPECT_EQ(info.ifSpeed, 4294967295u);
    EXPECT_EQ(info.ifOperStatus, 2);
    Str255 text;
    UMIB_RFC1213::InterfaceInfoToString(&info, text);
    EXPECT_EQ(PText(text),
              "ifIndex=2, descr=eth0, type=6, mtu=1500, speed=4294967295, admStat=1, oprStat=2, physAddr=001122334455");

    // Past the column, an exception in binding 1, a wrong count, an end:
    // false and the record untouched.
    memset(&info, 0x5A, sizeof info);
    // The snapshot is taken after the fill, so the memcmp below notices a change to any byte of
    // the record, including one set to zero.
    MIBInterfaceInfo before = info;
    Answer left;
    // Column 2 has run out when GetNext answers with 3.1: the name has moved on to the next
    // column, although the value is a perfectly good string.
    InterfaceRow(left, kIf + "3.1");
    Answer endOfView;
    InterfaceRow(endOfView, kIf + "2", kASN_EndOfMibView);
    Answer noSuch;
    // The name is still inside column 2 here, so the exception type alone has to end the table.
    InterfaceRow(noSuch, kIf + "2.5", kASN_NoSuchInstance);
    Answer eight;
    InterfaceRow(eight, kIf + "2.2");
    eight.Null(kIf + "9.2");
    Answer noSuchName(RSNMPPkt::kGetResponse, 2, 1);
    for (int i = 0; i < 7; ++i) noSuchName.Null(kIf + "2.9");
    // An SNMPv1 error answer is the request sent back; snmpd names the
    // last column that ran out.
    Answer echoed(RSNMPPkt::kGetResponse, 2, 7);
    // The error index is 7, not 1, yet this must end the table as well. What tells it from the
    // optional-column case below is the names: these are the bare columns that were asked for,
    // with no row index behind them.
    for (const char* c : {"2", "3", "4", "5", "7", "8", "6"}) echoed.Null(kIf + c);
    for (Answer* a : {&left, &endOfView, &noSuch, &eight, &noSuchName, &echoed}) {
        // Reply puts the answer into the packet that the MIB readers share, so each pass replaces
        // the answer before it. The ASSERT shows that the answer decoded and that the false below
        // is the reader's own decision.
        ASSERT_EQ(shared.Reply(*a), 0);
        EXPECT_FALSE(UMIB_RFC1213::ReadInterfaceInfo(&info));
        EXPECT_EQ(memcmp(&info, &before, sizeof info), 0);
    }
    // A missing optional column (noSuchName at index 2 or more) still reads.
    Answer optional;
    InterfaceRow(optional, kIf + "2.2");
    optional.Pkt().SetErrorStatus(2);
    // Index 7 is the physical address, the last column asked for. The first binding still names
    // row 2, so the row is accepted.
    optional.Pkt().SetErrorIndex(7);
    ASSERT_EQ(shared.Reply(optional), 0);
    EXPECT_TRUE(UMIB_RFC1213::ReadInterfaceInfo(&info));
    // A reply that did not decode reads as nothing.
    EXPECT_NE(shared.Reply(FromHex("30 05 02 01 00 04 00")), 0);
    // The reply before this one was a readable row, so false also shows that no stale answer is
    // served after a failed decode.
    EXPECT_FALSE(UMIB_RFC1213::ReadInterfaceInfo(&info));
}

TEST(MIBReadTest, ExtendedInterfaceCountersAndFlags) {
    SharedPacket shared;
    Answer a(RSNMPPkt::kGetResponse);
    a.Version(1).Int(kIf + "7.3", 1).Int(kIf + "8.3", 1);
    // Each counter's value is its own column number, so a mix-up of two fields shows at once:
    // ifInErrors must be 14 and ifOutDiscards 19.
    for (const char* c : {"11", "14", "13", "17", "20", "19"}) a.Counter(kIf + c + ".3", UInt32(std::stoul(c)));
    a.Ticks(kIf + "9.3", 99).Ticks(kSys + "3.0", 1000);
    // 0x100000002 does not fit in 32 bits; a reader that cut it short would report 2.
    a.C64(kIfX + "6.3", 0x100000002ull).C64(kIfX + "10.3", 7);
    a.Counter(kIfX + "2.3", 21).Exception(kIfX + "3.3", kASN_NoSuchInstance).Counter(kIfX + "4.3", 41);
    a.Counter(kIfX + "5.3", 51);
    ASSERT_EQ(shared.Reply(a), 0);
    MIBExtInterfaceCounts c;
    memset(&c, 0xAA, sizeof c);
    ASSERT_TRUE(UMIB_RFC1573::ReadInterfaceCounts(&c));
    EXPECT_EQ(c.ifIndex, 3u);
    EXPECT_EQ(c.ifHCInOctets, 0x100000002ull);
    EXPECT_EQ(c.ifHCOutOctets, 7u);
    EXPECT_EQ(c.ifInErrors, 14u);
    EXPECT_EQ(c.ifOutDiscards, 19u);
    EXPECT_EQ(c.ifLastChange, 99u);
    EXPECT_EQ(c.sysUpTime, 1000u);
    EXPECT_EQ(c.ifInMulticastPkts, 21u);
    // The column answered noSuchInstance, so the count reads as 0 in place of the 0xAA fill. A
    // zero alone cannot tell "none" from "not supported"; foundFlags does that.
    EXPECT_EQ(c.ifInBroadcastPkts, 0u);
    EXPECT_EQ(c.ifOutBroadcastPkts, 51u);
    // Column 3 is the one missing and 0x10 the one bit clear. The bits therefore do not follow the
    // order of the bindings, where column 3 is the fourth optional one and would have had 8.
    EXPECT_EQ(c.foundFlags, 1 | 2 | 4 | 8 | 0x20);

    Answer info;
    info.Version(1).Str(kIf + "2.4", "veth0").Int(kIf + "3.4", 6).Int(kIf + "4.4", 1500);
    info.Gauge(kIf + "5.4", 4294967295u).Int(kIf + "7.4", 1).Int(kIf + "8.4", 1).Hex(kIf + "6.4", "02 00 00 00 00 01");
    // ifSpeed above is stuck at its 32-bit maximum for such a fast link, so the real figure, 10000
    // Mbit/s, comes from column 15.
    info.Str(kIfX + "1.4", "veth0").Gauge(kIfX + "15.4", 10000).Int(kIfX + "16.4", 2).Int(kIfX + "17.4", 1);
    info.Exception(kIfX + "18.4", kASN_NoSuchObject);
    ASSERT_EQ(shared.Reply(info), 0);
    MIBExtInterfaceInfo x;
    ASSERT_TRUE(UMIB_RFC1573::ReadInterfaceInfo(&x));
    EXPECT_EQ(x.ifHighSpeed, 10000u);
    // The agent sent 2, which is "false" in an SNMP truth value where 1 is "true". The record
    // holds 0 or 1, so copying the raw value would turn this into a yes.
    EXPECT_EQ(x.promiscuous, 0u);
    EXPECT_EQ(x.connectorPresent, 1u);
    EXPECT_EQ(x.ifAlias[0], 0);
    // The flag for promiscuous (8) is set although its value is 0, because the column was
    // answered; just the alias bit, 2, is missing. The sum 1 + 4 + 8 + 16 is the "vars=29" in the
    // text below.
    EXPECT_EQ(x.foundFlags, 1 | 4 | 8 | 0x10);
    Str255 text;
    UMIB_RFC1573::InterfaceInfoToString(&x, text);
    EXPECT_EQ(PText(text),
              "vars=29, ifIndex=4, descr=veth0, type=6, mtu=1500, speed=4294967295, name=veth0, highSpeed=10000, "
              "connPresent=1, admStat=1, oprStat=1, physAddr=020000000001, alias=");
}

TEST(MIBReadTest, AddressTablesAndBridge) {
    SharedPacket shared;
    const std::string kAddr = "1.3.6.1.2.1.4.20.1.";
    Answer addr;
    // Bindings follow the order of RequestIPAddrEntry: address, interface index, mask. The mask
    // has its top bit set, so it must stay unsigned to print as 255.255.255.0.
    addr.Addr(kAddr + "1.10.0.0.1", 0x0A000001).Int(kAddr + "2.10.0.0.1", 3).Addr(kAddr + "3.10.0.0.1", 0xFFFFFF00);
    ASSERT_EQ(shared.Reply(addr), 0);
    MIBIPAddrEntry e;
    ASSERT_TRUE(UMIB_RFC1213::ReadIPAddrEntry(&e));
    Str255 text;
    UMIB_RFC1213::IPAddrEntryToString(&e, text);
    EXPECT_EQ(PText(text), "ifIndex=3, addr=10.0.0.1, mask=255.255.255.0");

    const std::string kNtm = "1.3.6.1.2.1.4.22.1.";
    Answer ntm;
    ntm.Int(kNtm + "1.2.10.0.0.9", 2).Hex(kNtm + "2.2.10.0.0.9", "00 0A 0B 0C 0D 0E").Addr(kNtm + "3.2.10.0.0.9",
                                                                                           0x0A000009);
    ASSERT_EQ(shared.Reply(ntm), 0);
    MIBIPNetToMediaEntry n;
    ASSERT_TRUE(UMIB_RFC1213::ReadNetToMediaEntry(&n));
    EXPECT_EQ(n.ifIndex, 2u);
    EXPECT_EQ(n.netAddress, 0x0A000009u);
    EXPECT_EQ(ToHex(n.physAddress, 6), "00 0A 0B 0C 0D 0E");

    // Bridge: five bindings fill, any other count clears.
    Answer bridge;
    bridge.Hex("1.3.6.1.2.1.17.1.1.0", "00 01 02 03 04 05").Hex("1.3.6.1.2.1.17.2.5.0", "80 00 00 01 02 03 04 05");
    bridge.Int("1.3.6.1.2.1.17.2.2.0", 32768).Int("1.3.6.1.2.1.17.2.6.0", 4).Int("1.3.6.1.2.1.17.2.7.0", 2);
    ASSERT_EQ(shared.Reply(bridge), 0);
    MIBBridgeInfo b;
    ASSERT_TRUE(UMIB_Bridge::ReadBridgeInfo(&b));
    EXPECT_EQ(ToHex(b.designatedRoot, 8), "80 00 00 01 02 03 04 05");
    EXPECT_EQ(b.priority, 32768u);
    // The same answer grows by a sixth binding and is sent again; its five good values are still
    // in place, so the count alone makes the read fail.
    bridge.Null("1.3.6.1.2.1.17.2.8.0");
    ASSERT_EQ(shared.Reply(bridge), 0);
    EXPECT_FALSE(UMIB_Bridge::ReadBridgeInfo(&b));
    EXPECT_EQ(b.priority, 0u);
    EXPECT_EQ(ToHex(b.baseBridgeAddress, 6), "00 00 00 00 00 00");

    // Bridge ports: the state only when the spanning-tree row is the
    // same port; a wrong count leaves the record untouched.
    const std::string kBase = "1.3.6.1.2.1.17.1.4.1.", kStp = "1.3.6.1.2.1.17.2.15.1.";
    Answer port;
    // The first binding sets the port to 5. The state row is also 5 and is taken, but the enable
    // row has moved on to port 6, so its value 1 must be left out; the match is made for each
    // binding by itself.
    port.Int(kBase + "2.5", 12).Int(kStp + "3.5", 5).Int(kStp + "4.6", 1);
    ASSERT_EQ(shared.Reply(port), 0);
    MIBBridgePortEntry p;
    memset(&p, 0x77, sizeof p);
    ASSERT_TRUE(UMIB_Bridge::ReadBridgePortEntry(&p));
    EXPECT_EQ(p.bridgePort, 5u);
    EXPECT_EQ(p.ifIndex, 12u);
    EXPECT_EQ(p.portState, 5);
    // A 0 here, over the 0x77 fill, means the skipped field is cleared and does not keep what the
    // caller had in it.
    EXPECT_EQ(p.portEnable, 0);
    memset(&p, 0x77, sizeof p);
    port.Null(kStp + "5.5");
    ASSERT_EQ(shared.Reply(port), 0);
    EXPECT_FALSE(UMIB_Bridge::ReadBridgePortEntry(&p));
    // Still the fill pattern: with four bindings the read gives up before it clears anything,
    // unlike ReadBridgeInfo above.
    EXPECT_EQ(p.ifIndex, 0x77777777u);
    Answer beyond;
    // The first name lies past the base port table, in 17.1.5, while the count of three is right.
    // The record is then cleared, which sets this failure apart from a wrong count.
    beyond.Int("1.3.6.1.2.1.17.1.5.0", 1).Int(kStp + "3.5", 5).Int(kStp + "4.5", 1);
    ASSERT_EQ(shared.Reply(beyond), 0);
    EXPECT_FALSE(UMIB_Bridge::ReadBridgePortEntry(&p));
    EXPECT_EQ(p.ifIndex, 0u);  // cleared: three bindings, but past the table
}

TEST(MIBReadTest, RepeaterUPSAndWirelessCounts) {
    SharedPacket shared;
    const std::string kMon = "1.3.6.1.2.1.22.2.2.1.1.";
    Answer hub;
    hub.Ticks(kSys + "3.0", 500).Int("1.3.6.1.2.1.22.1.1.1.0", 2).Counter("1.3.6.1.2.1.22.2.1.1.0", 7);
    hub.Counter(kMon + "2.1", 100).Counter(kMon + "3.1", 6400).Counter(kMon + "4.1", 1);
    // The request asks for columns 2 to 4 bare and again at index 1, so GetNext yields two
    // consecutive rows in one answer. They fill array slots 0 and 1: frames[1] is the 200 of row
    // 2.
    hub.Counter(kMon + "2.2", 200).Counter(kMon + "3.2", 12800).Counter(kMon + "4.2", 2);
    ASSERT_EQ(shared.Reply(hub), 0);
    MIBRptrInfo r;
    ASSERT_TRUE(UMIB_Repeater::ReadRptrInfo(&r));
    EXPECT_EQ(r.sysUpTime, 500u);
    EXPECT_EQ(r.groupCapacity, 2u);
    EXPECT_EQ(r.transmitCollisions, 7u);
    EXPECT_EQ(r.frames[1], 200u);
    EXPECT_EQ(r.octets[0], 6400u);
    EXPECT_EQ(r.errors[1], 2u);
    // An end-of-table answer leaves the record; a wrong count clears it.
    Answer end(RSNMPPkt::kGetResponse, 2, 1);
    // Nine bindings are the right number, so error status 2 is what ends the read here.
    for (int i = 0; i < 9; ++i) end.Null(kSys + "3");
    ASSERT_EQ(shared.Reply(end), 0);
    EXPECT_FALSE(UMIB_Repeater::ReadRptrInfo(&r));
    EXPECT_EQ(r.frames[1], 200u);
    // With the error gone and a tenth binding added, the count is the sole reason left to fail,
    // and this time frames[1] goes to 0.
    end.Pkt().SetErrorStatus(0);
    end.Null(kSys + "3");
    ASSERT_EQ(shared.Reply(end), 0);
    EXPECT_FALSE(UMIB_Repeater::ReadRptrInfo(&r));
    EXPECT_EQ(r.frames[1], 0u);

    // The standard UPS: ten bindings or a cleared record.
    const std::string kUps = "1.3.6.1.2.1.33.1.";
    Answer ups;
    // The model is 80 characters long, more than its field takes; the read must cut it to 63
    // instead of writing on into the next field.
    ups.Str(kUps + "1.1.0", "ACME").Str(kUps + "1.2.0", std::string(80, 'M'));
    ups.Int(kUps + "2.1.0", 2).Int(kUps + "2.2.0", 0).Int(kUps + "2.3.0", 45).Int(kUps + "2.4.0", 100);
    ups.Int(kUps + "2.7.0", 25).Int(kUps + "4.1.0", 3).Int(kUps + "9.5.0", 1500).Ticks(kSys + "3.0", 77);
    ASSERT_EQ(shared.Reply(ups), 0);
    MIBUPSInfo u;
    ASSERT_TRUE(UMIB_UPS::ReadUPSInfo(&u));
    EXPECT_EQ(PText(u.manufacturer), "ACME");
    EXPECT_EQ(PText(u.model), std::string(63, 'M'));
    EXPECT_EQ(u.configuredOutputVA, 1500u);
    EXPECT_EQ(u.sysUpTime, 77u);
    ups.Null(kSys + "4.0");
    ASSERT_EQ(shared.Reply(ups), 0);
    EXPECT_FALSE(UMIB_UPS::ReadUPSInfo(&u));
    EXPECT_EQ(u.manufacturer[0], 0);

    // Station counts: exactly one binding.
    Answer count;
    count.Int("1.3.6.1.4.1.762.2.5.1.0", 4);
    ASSERT_EQ(shared.Reply(count), 0);
    // Starts at 99 so that the 4 checked below must have been written by the read.
    MIBAirportStats stats{99};
    EXPECT_TRUE(UMIB_Airport::ReadAirportStats(&stats));
    EXPECT_EQ(stats.stationCount, 4u);
    count.Int("1.3.6.1.4.1.762.2.5.1.1", 4);
    ASSERT_EQ(shared.Reply(count), 0);
    EXPECT_FALSE(UMIB_Airport::ReadAirportStats(&stats));
    // Runs on the same two-binding reply. The set request built by RequestAirportSetRequest
    // carries six bindings, and this answer must not pass for its reply.
    EXPECT_FALSE(UMIB_Airport::ReadAirportSetRequest());
    Answer aironet;
    aironet.Int("1.3.6.1.4.1.522.3.12.1.8.0", 12);
    ASSERT_EQ(shared.Reply(aironet), 0);
    MIBCiscoWirelessStats cs{0};
    EXPECT_TRUE(UMIB_CiscoWireless::ReadAironetStats(&cs));
    EXPECT_EQ(cs.stationCount, 12u);
}

TEST(MIBReadTest, APCEnvironmentAndModel) {
    SharedPacket shared;
    const std::string kApc = "1.3.6.1.4.1.318.1.1.";
    // Adds the first nine of the sixteen bindings that ReadUPSPowerNet expects. Four environment
    // values follow, then model, sysObjectID and sysUpTime; a case that added another number of
    // environment bindings would fail on the count.
    auto Base = [&](Answer& a) {
        a.Int(kApc + "1.2.1.1.0", 2).Ticks(kApc + "1.2.1.2.0", 0).Gauge(kApc + "1.2.2.1.0", 100);
        a.Gauge(kApc + "1.2.2.2.0", 30).Ticks(kApc + "1.2.2.3.0", 360000).Int(kApc + "1.2.2.4.0", 1);
        a.Int(kApc + "1.3.2.5.0", 3).Int(kApc + "1.4.1.1.0", 2).Gauge(kApc + "1.4.2.3.0", 40);
    };
    struct Case {
        const char* what;
        std::function<void(Answer&)> environment;
        std::string model;
        std::string sysObjectID;
        // Two temperature and humidity pairs, with -1 for "no such probe", since 0 could be a real
        // reading.
        SInt32 t1, h1, t2, h2;
        std::string expectedModel;
    } cases[] = {
        {"two probes",
         [&](Answer& a) {
             a.Gauge(kApc + "2.1.1.0", 21).Gauge(kApc + "2.1.2.0", 40).Gauge(kApc + "2.1.3.0", 22).Gauge(
                 kApc + "2.1.4.0", 41);
         },
         "Smart-UPS 1500", "1.3.6.1.4.1.318.1.3.2.12", 21, 40, 22, 41, "Smart-UPS 1500"},
        {"NULLs",
         [&](Answer& a) {
             for (const char* c : {"1", "2", "3", "4"}) a.Null(kApc + "2.1." + c + ".0");
         },
         "", "1.3.6.1.4.1.318.1.3.5.3", -1, -1, -1, -1, "APC Symmetra 12000 VA (source: sysObjectID)"},
        {"one probe",
         [&](Answer& a) {
             a.Gauge(kApc + "2.1.1.0", 19).Gauge(kApc + "2.1.2.0", 35).Null(kApc + "2.1.3.0").Null(kApc + "2.1.4.0");
         },
         "", "1.3.6.1.4.1.318.1.3.5.9", 19, 35, -1, -1, "APC Symmetra ?? VA (source: sysObjectID)"},
        {"moved past",
         [&](Answer& a) {
             // A unit without probes lets GetNext run on to the next object, so four usable
             // integers arrive under a foreign name. Taking them by position alone would report 5
             // degrees and 5 percent.
             for (int i = 0; i < 4; ++i) a.Int(kApc + "1.1.1.1.0", 5);
         },
         "", "1.3.6.1.4.1.318.1.3.2.12", -1, -1, -1, -1, "1.3.6.1.4.1.318.1.3.2.12"},
    };
    for (const Case& c : cases) {
        Answer a;
        Base(a);
        c.environment(a);
        if (c.model.empty()) {
            a.Null(kApc + "1.1.1.1.0");
        } else {
            a.Str(kApc + "1.1.1.1.0", c.model);
        }
        a.Oid(kSys + "2.0", c.sysObjectID).Ticks(kSys + "3.0", 4321);
        ASSERT_EQ(shared.Reply(a), 0);
        MIBUPSPowerNet ups;
        ASSERT_TRUE(UMIB_APCPowerNet::ReadUPSPowerNet(&ups)) << c.what;
        EXPECT_EQ(ups.ambientTemperature1, c.t1) << c.what;
        EXPECT_EQ(ups.humidity1, c.h1) << c.what;
        EXPECT_EQ(ups.ambientTemperature2, c.t2) << c.what;
        EXPECT_EQ(ups.humidity2, c.h2) << c.what;
        EXPECT_EQ(PText(ups.model), c.expectedModel) << c.what;
        EXPECT_EQ(ups.outputLoad, 40u);
        EXPECT_EQ(ups.runTimeRemaining, 360000u);
        EXPECT_EQ(ups.sysUpTime, 4321u);
    }
    Answer fifteen;
    Base(fifteen);
    // Nine from Base plus six make fifteen, one short of a full answer.
    for (int i = 0; i < 6; ++i) fifteen.Null(kSys + "9");
    ASSERT_EQ(shared.Reply(fifteen), 0);
    MIBUPSPowerNet ups;
    memset(&ups, 0x11, sizeof ups);
    EXPECT_FALSE(UMIB_APCPowerNet::ReadUPSPowerNet(&ups));
    EXPECT_EQ(ups.batteryStatus, 0u);
    // A rejected answer leaves 0 here, not the -1 of a missing probe, so the temperatures mean
    // something only after the read has returned true.
    EXPECT_EQ(ups.ambientTemperature1, 0);
}

TEST(MIBReadTest, AppleTalkPorts) {
    SharedPacket shared;
    const std::string kAt = "1.3.6.1.2.1.13.3.1.1.";
    Answer at;
    // The range start arrives as four bytes and the range end as two; both must end up as the last
    // two bytes, FF 00 and FF 10.
    at.Int(kAt + "1.1", 1).Int(kAt + "3.1", 2).Hex(kAt + "4.1", "00 00 FF 00").Hex(kAt + "5.1", "FF 10");
    at.Hex(kAt + "6.1", "FF 00 2A").Int(kAt + "11.1", 3).Int(kAt + "7.1", 1);
    ASSERT_EQ(shared.Reply(at), 0);
    MIBATPortEntry e;
    ASSERT_TRUE(UMIB_AppleTalk::ReadATPortEntry(&e));
    EXPECT_EQ(ToHex(e.netRangeStart, 2), "FF 00");
    EXPECT_EQ(ToHex(e.netRangeEnd, 2), "FF 10");
    // The agent sent three bytes, network FF 00 and node 2A; the fourth byte of the record is
    // filled with zero.
    EXPECT_EQ(ToHex(e.atAddress, 4), "FF 00 2A 00");
    EXPECT_EQ(e.ifIndex, 3u);

    const std::string kBay = "1.3.6.1.4.1.18.3.5.4.3.1.";
    for (SInt32 state : {1, 2, 7}) {
        Answer bay;
        // This table sends plain integers, which the reader must split into bytes. The node is the
        // low byte of 0x12A, so 2A, and the network 0x1234 goes in front of it, high byte first.
        bay.Int(kBay + "3.4", 4).Int(kBay + "4.4", state).Int(kBay + "17.4", 0x12A).Int(kBay + "18.4", 0x1234);
        bay.Int(kBay + "19.4", 0x1230).Int(kBay + "20.4", 0x123F);
        ASSERT_EQ(shared.Reply(bay), 0);
        ASSERT_TRUE(UMIB_AppleTalk::ReadATPortEntry_Bay(&e));
        EXPECT_EQ(e.portIndex, 4u);
        // The answer has no interface column; the port index is used for the interface index as
        // well.
        EXPECT_EQ(e.ifIndex, 4u);
        // The table's states are mapped to the record's own codes: 1 stays 1, 2 becomes 3, and 7
        // stands for a value outside the mapping, which gives 4.
        EXPECT_EQ(e.status, state == 1 ? 1 : state == 2 ? 3 : 4);
        EXPECT_EQ(ToHex(e.atAddress, 4), "12 34 2A 00");
        EXPECT_EQ(ToHex(e.netRangeStart, 2), "12 30");
        EXPECT_EQ(ToHex(e.netRangeEnd, 2), "12 3F");
        EXPECT_EQ(e.portType, 0u);
    }
}

TEST(MIBTest, InitializeMakesOnePacketForReaderAndWriter) {
    SharedPacket shared;
    RSNMPPkt* pkt = UMIB::GetPacket();
    ASSERT_NE(pkt, nullptr);
    // Reader and writer must hold the very same object, so pointers are compared, not contents.
    EXPECT_EQ(USNMPReader::GetPacket(), pkt);
    EXPECT_EQ(OidText(UMIB_SNMPv2::GetSnmpTrapOID()), "1.3.6.1.6.3.1.1.4");
    EXPECT_EQ(OidText(UMIB_RFC1213::GetEgpNeighEntryOID()), "1.3.6.1.2.1.8.5.1");
    // What the writer builds is what the reader then sees.
    USNMPWriter::BeginGetRequest(5, 1);
    USNMPWriter::AddVariable(UMIB_RFC1213::GetSystemGroupOID(), 3, 0);
    // Nothing is encoded, sent or decoded in between: the variable is visible to the reader purely
    // because both work on one packet. It also means that starting a request discards the answer
    // being read, so values must be copied out first.
    EXPECT_EQ(USNMPReader::GetVariableCount(), 1);
    EXPECT_EQ(USNMPReader::GetRequestID(), 5);
}

}  // namespace
