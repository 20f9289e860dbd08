// Custom SNMP probes read from probe definition texts, asked for their
// requests and fed replies built with the codec, on SNMP devices of a map:
// the variable lines, the requests they make, what each value type shows,
// the reply checks, the thresholds with their reasons, the string cache,
// the limits on outside input and the chart values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../snmp/SNMPAnswer.h"
#include "CCounterCache.h"
#include "CHandleStream.h"
#include "CNetworkServices.h"
#include "CSNMPRouter.h"
#include "CSNMPRouterQuery.h"
#include "CSNMPRouterQueryItem.h"
#include "CStringCache.h"
#include "CThresholdLevel.h"
#include "MacRomanLiteral.h"
#include "RSNMPPkt.h"
#include "TestSupport.h"
#include "UMIB.h"
#include "XByteOrder.h"
#include "XSocketUtils.h"
#include "support/MapFixture.h"
#include "support/ProbeFixture.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// A loopback address. Names are not looked up in these tests, so it also appears wherever a text
// shows the device's name.
constexpr UInt32 kAgent = 0x7F000209;  // 127.0.2.9

// Puts a complete probe text together. Variables, thresholds and properties need a line end of
// their own on each line, because the closing tag follows them directly; the display text gets its
// line end here.
std::string Definition(const std::string& variables, const std::string& thresholds = "",
                       const std::string& properties = "", const std::string& display = "${devicename}") {
    return "<header>\npackage=\"com.test\"\nprobe_name=\"custom\"\nhuman_name=\"Custom\"\ntype=\"custom-snmp\"\n"
           "</header>\n<snmp-device-variables>\n" + variables + "</snmp-device-variables>\n"
           "<snmp-device-thresholds>\n" + thresholds + "</snmp-device-thresholds>\n"
           "<snmp-device-properties>\n" + properties + "</snmp-device-properties>\n"
           "<snmp-device-display>\n" + display + "\n</snmp-device-display>\n";
}

// Takes the length from the handle rather than looking for a terminator, so zero bytes in the
// output are kept. The cast is valid only because the streams used here are handle streams.
std::string Text(CStream* s) {
    Handle h = static_cast<CHandleStream*>(s)->GetStreamHandle();
    return std::string(*h, size_t(XGetHandleSize(h)));
}

// Styled-text markers as plain text, so expectations stay readable.
std::string Plain(std::string text) {
    for (auto [from, to] : {std::pair<std::string, std::string>{"≤"_mr, "<"}, {"≥"_mr, ">"}}) {
        // Searches from the start after each replacement. This ends because the replacement never
        // contains the marker it stands for.
        for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    }
    return text;
}

// Runs one query against devices of a map without a network. Load makes a definition text the
// query of the SNMP probe type, Request encodes what would be asked and decodes it again, Reply
// feeds an answer to the parser, and Show and Info print what was stored. They all work on
// itsQuery, the query loaded last, so a new Load changes what existing devices answer.
class QueryTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        // The dispatcher and its recorder come first, so that the complaints of a definition being
        // read end up in itsLog.
        itsDispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
        gInternetDispatcher = itsDispatcher;
        itsLog = New<tqtest::DbugRecorder>(&tqtest::DbugRecorder::ICollaborator);
        itsLog->DependUpon(itsDispatcher);
        itsProbes->itsKinds[kSNMP] = &CSNMPRouter::Alloc;
        itsProbes->itsKinds[kSNMPv2c] = &CSNMPRouter::Alloc;
        // Any running helper is stopped and the path is pointed at a name in the temporary folder
        // where no file was put, so the tests cannot start one.
        XSocketUtils::StopAuthDaemon();
        XSocketUtils::SetAuthDaemonPathName(itsDir.File("no-helper").c_str());
        CNetworkServices::Initialize();
        // The flag is global. It is remembered for TearDown and then cleared, so devices that are
        // polled send nothing and the only replies are those built by Reply.
        itsWasSending = CNetworkServices::cUDPEnabled;
        CNetworkServices::cUDPEnabled = FALSE;
        UMIB::Initialize();
        MakeMap();
    }
    void TearDown() override {
        // The map goes first, because its devices still use the query of the probe type released
        // next; both go before the MIB and the network services they may rely on.
        CObject::ForgetCObject(&itsMap);
        CObject::ForgetCObject(&itsType);
        UMIB::Destroy();
        CNetworkServices::cUDPEnabled = itsWasSending;
        CNetworkServices::Destroy();
        XSocketUtils::StopAuthDaemon();
        CObject::ForgetCObject(&itsLog);
        // Cleared before the dispatcher is released, so the global never points at an object that
        // is gone.
        gInternetDispatcher = nullptr;
        CObject::ForgetCObject(&itsDispatcher);
        MapFixture::TearDown();
    }
    // The probe type of the SNMP devices becomes the custom one read from
    // the text.
    CSNMPRouterQuery* Load(const std::string& text, bool expectOk = true) {
        if (itsType) {
            // The registered query belongs to the type about to be released, so it is taken out
            // first; the lookup would otherwise hand out a pointer to an object that is gone.
            itsProbes->itsQueries.erase(kSNMP);
            CObject::ForgetCObject(&itsType);
        }
        itsType = New<CProbeType>(&CProbeType::IProbeType, 3);
        Handle h = XNewHandle(text.data(), SInt32(text.size()));
        bool ok = false;
        {
            // The inner block ends the stream before the handle it reads from is disposed.
            SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(h, 2048));
            ok = itsType->Load(stream.Get(), "custom.txt"_p);
        }
        XDisposeHandle(h);
        EXPECT_EQ(ok, expectOk);
        itsQuery = itsType->GetSNMPRouterQuery();
        // Registered only when the text gave a query. Devices look it up by probe type, which is
        // how a device made before this call gets the new one.
        if (itsQuery) itsProbes->itsQueries[kSNMP] = itsQuery;
        return itsQuery;
    }
    CSNMPRouter* Device(UInt32 address = kAgent) {
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, address);
        auto* d = dynamic_cast<CSNMPRouter*>(itsMap->AddRouter(RProbeTypeID(kSNMP), addr, nullptr, 0));
        EXPECT_NE(d, nullptr);
        // Keeps the name from being looked up, so texts that show ${devicename} give the address
        // on any machine.
        if (d) d->SetNameQueryHint(kNameQueryNever);
        return d;
    }
    // The query's request for the device, decoded: the PDU tag and the
    // binding names.
    std::pair<UInt8, std::vector<std::string>> Request(CRouter* d, SInt32 version = 0) {
        unsigned char buffer[2500];
        // Holds the size of the buffer for the call and the length of the message after it; the
        // decoder must get the latter.
        SInt32 length = sizeof buffer;
        EXPECT_EQ(itsQuery->BuildRouterRequest(buffer, &length, 0x40, d, version), 0);
        // The kind given here is only a starting value: Decode replaces it with that of the
        // message, which is what the tests compare.
        RSNMPPkt pkt(RSNMPPkt::kGetResponse);
        EXPECT_EQ(pkt.Decode(buffer, length), 0);
        EXPECT_EQ(pkt.GetVersion(), version);
        std::vector<std::string> names;
        for (SInt32 n = 1; n <= pkt.GetVarCount(); ++n) {
            Str255 text;
            pkt.NthVar(n)->GetName().GetValueAsPString(text);
            names.push_back(P(text));
        }
        return {pkt.GetPDUTag(), names};
    }
    // The reply through the shared reader into the query.
    void Reply(CRouter* d, const std::function<void(snmptest::Answer&)>& fill, SInt32 errorStatus = 0) {
        // A nonzero status is sent with error index 1, the first variable; a reply without error
        // has index 0.
        snmptest::Answer a(RSNMPPkt::kGetResponse, errorStatus, errorStatus ? 1 : 0);
        fill(a);
        // Kept in a member because the shared reader works on these bytes while
        // ParseRouterResponse runs, and that call gets only the device.
        itsBytes = a.Encode();
        SInt32 id, status, index;
        ASSERT_EQ(USNMPReader::SpecifyReply(itsBytes.data(), SInt32(itsBytes.size()), &id, &status, &index), 0);
        // The answer is FALSE for accepted and rejected replies alike. Whether a reply was taken
        // shows only in the stored values and the debug text.
        EXPECT_FALSE(itsQuery->ParseRouterResponse(d));
    }
    // value picks the bare value instead of the styled one with its chart link. plain turns style
    // markers into angle brackets; passing false shows the bytes as they are, which is needed to
    // tell real markers from text.
    std::string Show(CRouter* d, const char* name, bool value = false, bool plain = true) {
        SKForgetObject<CHandleStream> s(CHandleStream::OpenOutputStream(nullptr, 256));
        if (value)
            itsQuery->PrintRouterValue(d, MakeP(name).data(), s.Get());
        else
            itsQuery->PrintRouterVariable(d, MakeP(name).data(), s.Get());
        return plain ? Plain(Text(s.Get())) : Text(s.Get());
    }
    std::string Info(CRouter* d) {
        SKForgetObject<CHandleStream> s(CHandleStream::OpenOutputStream(nullptr, 256));
        itsQuery->PrintRouterInfo(d, s.Get());
        return Plain(Text(s.Get()));
    }

    tqtest::TempDir itsDir;
    CInternetDispatcher* itsDispatcher = nullptr;
    tqtest::DbugRecorder* itsLog = nullptr;
    tqtest::CapturingDebug itsDebug;
    CProbeType* itsType = nullptr;
    CSNMPRouterQuery* itsQuery = nullptr;
    snmptest::Bytes itsBytes;
    Boolean itsWasSending = FALSE;
};

const std::string kUp = "1.3.6.1.2.1.1.3.0";

TEST_F(QueryTest, VariableLinesAndTheRequestsTheyMake) {
    Load(Definition("# a comment\n"
                    "  -- another\n"
                    "\n"
                    "in.octets, 1.3.6.1.2.1.2.2.1.10.${ifIndex}, DEFAULT, \"In on ${ifIndex}\"\n"
                    "descr,1.3.6.1.2.1.2.2.1.2.1,string\n"
                    "first, 1.3.6.1.2.1.1.1.1 , TOTAL-VALUE\n"
                    "zero, 1.3.6.1.2.1.1.5.0, INTEGER\n"
                    "next, 1.3.6.1.2.1.1.5+, STRING\n"
                    "what is this, 1, INTEGER\n"
                    "odd_type, 1.3.6.1.4.1.9.2.1.57.0, SPARKLING\n"));
    ASSERT_NE(itsQuery, nullptr);
    // Only the name with blanks in it is reported. The two comment styles and the empty line are
    // passed over in silence, which leaves six of the seven variable lines.
    EXPECT_EQ(itsLog->itsLines, std::vector<std::string>{"custom.txt: Can't match \"what is this, 1, INTEGER\""});
    ASSERT_EQ(itsQuery->GetItemCount(), 6);
    EXPECT_EQ(itsQuery->GetItem(1)->GetDeclaredType(), kSNMPTypeDefault);
    EXPECT_EQ(itsQuery->GetItem(2)->GetDeclaredType(), kSNMPTypeString);
    // A type word that is not known does not cost the line: the variable is kept as DEFAULT and
    // learns its type from the reply.
    EXPECT_EQ(itsQuery->GetItem(6)->GetDeclaredType(), kSNMPTypeDefault);
    EXPECT_TRUE(itsQuery->GetItem(1)->HasLegend());
    EXPECT_FALSE(itsQuery->GetItem(2)->HasLegend());
    // Item numbers start at 1 and are added to a thousand times the query's ID, so the sixth item
    // of a query with ID 3 would be 3006.
    EXPECT_EQ(itsQuery->GetItem(6)->GetID(), itsQuery->GetID() * 1000u + 6);
    EXPECT_TRUE(itsQuery->HasVariable("IN.Octets"_p));

    CSNMPRouter* a = Device();
    CSNMPRouter* b = Device(kAgent + 1);
    // One query serves both devices. ${ifIndex} is filled in from each device's own parameter when
    // the request is built, not when the text is read.
    a->SetTCPProbeParam("ifIndex"_p, "2"_p);
    b->SetTCPProbeParam("ifIndex"_p, "7"_p);
    // Get-next: sysUpTime, then each object just before the one wanted.
    const auto [tag, names] = Request(a);
    EXPECT_EQ(tag, RSNMPPkt::kGetNextRequest);
    // A get-next returns the object after the one named, so the last number is lowered: .10.2
    // becomes .10.1. A last number of 1 or 0 is dropped, .2.1 becoming .2. The plus sign asks for
    // whatever follows, so that name goes out unlowered.
    EXPECT_EQ(names, (std::vector<std::string>{"1.3.6.1.2.1.1.3", "1.3.6.1.2.1.2.2.1.10.1", "1.3.6.1.2.1.2.2.1.2",
                                               "1.3.6.1.2.1.1.1", "1.3.6.1.2.1.1.5", "1.3.6.1.2.1.1.5",
                                               "1.3.6.1.4.1.9.2.1.57"}));
    EXPECT_EQ(Request(b).second[1], "1.3.6.1.2.1.2.2.1.10.6");

    Load(Definition("in.octets, 1.3.6.1.2.1.2.2.1.10.${ifIndex}, DEFAULT\n"
                    "next, 1.3.6.1.2.1.1.5+, STRING\n",
                    "", "pdutype = \"Get-Request\"\n"));
    const auto [getTag, getNames] = Request(b, 1);
    EXPECT_EQ(getTag, RSNMPPkt::kGetRequest);
    // A get names the wanted object itself, so nothing is lowered: sysUpTime keeps its .0 and
    // interface 7 stays 7. The plus sign is simply removed. The property's value matches in either
    // case.
    EXPECT_EQ(getNames, (std::vector<std::string>{kUp, "1.3.6.1.2.1.2.2.1.10.7", "1.3.6.1.2.1.1.5"}));

    Load(Definition("x, 1.3.6.1.2.1.1.5.0, STRING\n", "", "nomib2 = \"TRUE\"\npdutype=\"get-request\"\n"));
    // nomib2 leaves out sysUpTime, so the variable is the first and only binding.
    EXPECT_EQ(Request(a).second, std::vector<std::string>{"1.3.6.1.2.1.1.5.0"});
}

TEST_F(QueryTest, EachValueTypeIsStoredAndShown) {
    Load(Definition("octets, 1.3.6.1.2.1.2.2.1.10.1, DEFAULT, \"Octets\"\n"
                    "hc, 1.3.6.1.2.1.31.1.1.1.6.1, DEFAULT\n"
                    "speed, 1.3.6.1.2.1.2.2.1.5.1, DEFAULT\n"
                    "admin, 1.3.6.1.2.1.2.2.1.7.1, DEFAULT\n"
                    "mac, 1.3.6.1.2.1.2.2.1.6.1, DEFAULT\n"
                    "descr, 1.3.6.1.2.1.2.2.1.2.1, DEFAULT\n"
                    "oid, 1.3.6.1.2.1.1.2.0, DEFAULT\n"
                    "addr, 1.3.6.1.2.1.4.20.1.1.127.0.0.1, DEFAULT\n"
                    "up, 1.3.6.1.2.1.1.3.0, DEFAULT\n"
                    "gone, 1.3.6.1.2.1.99.1.0, DEFAULT\n"
                    "v2gone, 1.3.6.1.2.1.99.2.0, INTEGER\n"
                    "flags, 1.3.6.1.2.1.99.3.0, HEXNUMBER\n"
                    "per.minute, 1.3.6.1.2.1.99.4.0, PER-MINUTE\n",
                    "", "", "${descr} at ${deviceaddress}: ${octets}"));
    CSNMPRouter* d = Device();
    // Before any reply the type is not known either, which the bare value shows as type 0.
    EXPECT_EQ(Show(d, "octets"), "[N/A]");
    EXPECT_EQ(Show(d, "octets", true), "***UNKNOWN_TYPE_0***");
    // Answers are matched to the variables by position and then checked by name, so the bindings
    // must follow the order of the definition, after sysUpTime. The arguments are the values that
    // change between the replies.
    auto reply = [&](UInt32 up, UInt32 octets, UInt64 hc, UInt32 perMinute, const std::string& descr) {
        Reply(d, [&](snmptest::Answer& a) {
            a.Ticks(kUp, up)
                .Counter("1.3.6.1.2.1.2.2.1.10.1", octets)
                .C64("1.3.6.1.2.1.31.1.1.1.6.1", hc)
                .Gauge("1.3.6.1.2.1.2.2.1.5.1", 1000000000)
                .Int("1.3.6.1.2.1.2.2.1.7.1", 2)
                .Hex("1.3.6.1.2.1.2.2.1.6.1", "001122334455")
                .Str("1.3.6.1.2.1.2.2.1.2.1", descr)
                .Oid("1.3.6.1.2.1.1.2.0", "1.3.6.1.4.1.8072.3.2.10")
                .Addr("1.3.6.1.2.1.4.20.1.1.127.0.0.1", 0x7F000001)
                .Ticks("1.3.6.1.2.1.1.3.0", up)
                .Null("1.3.6.1.2.1.99.1.0")
                .Exception("1.3.6.1.2.1.99.2.0", kASN_NoSuchObject)
                .Int("1.3.6.1.2.1.99.3.0", 31)
                .Counter("1.3.6.1.2.1.99.4.0", perMinute);
        });
    };
    reply(10000, 5000, 1ull << 40, 100, "eth0");
    // A counter has no rate after its first reading, but is no longer N/A.
    EXPECT_EQ(Show(d, "octets"), "   <2U#c001>n/a<P0>");
    // 1000 hundredths of a second later, or 10 seconds: octets grew by 2000, which is 200 a
    // second; hc by 50000, which is 5000 a second and lies beyond 32 bits; per.minute by 300,
    // which is 1800 a minute.
    reply(11000, 7000, (1ull << 40) + 50000, 400, "lo ≤B≥"_mr);
    // Rates are padded on the left to six characters, totals are not. The link #c001 is the item's
    // number in three digits and doubles as its chart code. Texts and addresses get no link, since
    // they cannot be charted.
    const std::vector<std::pair<const char*, std::string>> shown = {
        {"octets", "   <2U#c001>200<P0>"},
        {"hc", "  <2U#c002>5000<P0>"},
        {"speed", "<2U#c003>1000000000<P0>"},
        {"admin", "<2U#c004>2<P0>"},
        {"mac", "00 11 22 33 44 55"},
        {"oid", "1.3.6.1.4.1.8072.3.2.10"},
        {"addr", "127.0.0.1"},
        {"up", "[N/A]"},
        {"gone", "[noSuchName]"},
        {"v2gone", "[noSuchName]"},
        {"flags", "<2U#c012>0x1f<P0>"},
        {"per.minute", "  <2U#c013>1800<P0>"},
        {"nosuch", "(Undefined: nosuch)"},
    };
    for (const auto& [name, text] : shown) EXPECT_EQ(Show(d, name), text) << name;
    // Agent text cannot open a style section in the device's text.
    EXPECT_EQ(Show(d, "descr", false, false), "lo <B>");
    // The display text with its variables replaced, closed by a return. The octets keep their
    // padding and their link.
    EXPECT_EQ(Info(d), "lo <B> at 127.0.2.9:    <2U#c001>200<P0>\r");
    EXPECT_EQ(Show(d, "octets", true), "   200");
    EXPECT_EQ(Show(d, "flags", true), "0x1f");
    // A missing object is stored as a type of its own, 8, which is different from the 0 of a
    // variable never answered.
    EXPECT_EQ(Show(d, "gone", true), "***UNKNOWN_TYPE_8***");
    EXPECT_NE(itsDebug.itsText.find("SNMPReaderParseVariable: Unrecognized SNMP type: (SNMP_TimeTicks)"),
              std::string::npos);
    // The name is the expected one, but the value is null, and that alone makes the object count
    // as missing; hence the same identifier on both sides of the message.
    EXPECT_NE(itsDebug.itsText.find("OID Error: GetNextRequest from 127.0.2.9 expected 1.3.6.1.2.1.99.1.0; got "
                                    "1.3.6.1.2.1.99.1.0"),
              std::string::npos);
    // The learned types are the device's parameters, kept with it.
    Str255 learned;
    // The type of a DEFAULT variable is learned from its reply and kept under the item's ID: a
    // Counter becomes PER-SECOND.
    EXPECT_TRUE(d->GetTCPProbeParam(MakeP("_!TYPE" + std::to_string(itsQuery->GetItem(1)->GetID())).data(), learned));
    EXPECT_EQ(P(learned), "PER-SECOND");

    // Missing objects come back: a declared type shows its value again.
    Reply(d, [&](snmptest::Answer& a) {
        a.Ticks(kUp, 12000);
        // Ten answers with other names make the first ten variables missing, while the last three
        // still fit. There must be exactly ten, because a reply with a wrong number of bindings
        // would be rejected as a whole.
        for (int n = 1; n <= 10; ++n) a.Null("1.3.6.1.2.1.98." + std::to_string(n));
        a.Int("1.3.6.1.2.1.99.2.0", 5).Int("1.3.6.1.2.1.99.3.0", 31).Counter("1.3.6.1.2.1.99.4.0", 400);
    });
    EXPECT_EQ(Show(d, "octets"), "[noSuchName]");
    EXPECT_EQ(Show(d, "v2gone"), "<2U#c011>5<P0>");

    // Charts: a rate, a total, none for texts or unknown items.
    SInt32 value = 0;
    XDateTime when;
    // The counter was 400 in both of the last replies, so its rate is 0, which is a valid value
    // and different from having none.
    EXPECT_TRUE(itsQuery->GetRouterDataValue(FourCC("c013"), d, &value, &when));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(when.IsValid());
    EXPECT_TRUE(itsQuery->GetRouterDataValue(FourCC("c012"), d, &value, &when));
    EXPECT_EQ(value, 31);
    // Item 6 holds a text and has nothing to chart; there is no item 99.
    EXPECT_FALSE(itsQuery->GetRouterDataValue(FourCC("c006"), d, &value, &when));
    EXPECT_FALSE(itsQuery->GetRouterDataValue(FourCC("c099"), d, &value, &when));
    Str255 title;
    // The legend is the title when there is one; otherwise it is the variable's name with the
    // device's. A code without an item gives a fixed text.
    itsQuery->GetRouterDataTitle(FourCC("c001"), d, title);
    EXPECT_EQ(P(title), "Octets");
    itsQuery->GetRouterDataTitle(FourCC("c003"), d, title);
    EXPECT_EQ(P(title), "speed for 127.0.2.9");
    itsQuery->GetRouterDataTitle(FourCC("c077"), d, title);
    EXPECT_EQ(P(title), "NOT-FOUND");
}

TEST_F(QueryTest, RepliesThatDoNotFitStoreNothing) {
    Load(Definition("x, 1.3.6.1.2.1.1.7.0, DEFAULT\n"));
    CSNMPRouter* d = Device();
    // One binding arrives where two are expected, sysUpTime and x. The next reply has the right
    // number but does not begin with sysUpTime. Each fault has its own debug line, and x is still
    // without a value after both.
    Reply(d, [&](snmptest::Answer& a) { a.Int("1.3.6.1.2.1.1.7.0", 4); });
    EXPECT_NE(itsDebug.itsText.find("Wrong number of variables in response"), std::string::npos);
    Reply(d, [&](snmptest::Answer& a) { a.Int("1.3.6.1.2.1.1.7.0", 4).Int("1.3.6.1.2.1.1.7.0", 4); });
    EXPECT_NE(itsDebug.itsText.find("First variable is not sysUpTime."), std::string::npos);
    EXPECT_EQ(Show(d, "x"), "[N/A]");

    // A get answered with noSuchName stores nothing for that poll.
    Load(Definition("x, 1.3.6.1.2.1.1.7.0, DEFAULT\n", "", "pdutype=\"get-request\"\n"));
    // Error status 2 is noSuchName. The reply does carry a value for x, and it must not be taken.
    Reply(d, [&](snmptest::Answer& a) { a.Ticks(kUp, 5).Int("1.3.6.1.2.1.1.7.0", 4); }, 2);
    EXPECT_NE(itsDebug.itsText.find("No Such Name at index: 1"), std::string::npos);
    EXPECT_EQ(Show(d, "x"), "[N/A]");

    // Without sysUpTime the device's last one is the time base of rates.
    Load(Definition("c, 1.3.6.1.2.1.2.2.1.10.1, DEFAULT\n", "", "nomib2=\"true\"\n"));
    // From 1000 to 1500 hundredths are 5 seconds. The counter grew by 500, which makes 100 a
    // second.
    d->ValidateSysUpTime(1000);
    Reply(d, [&](snmptest::Answer& a) { a.Counter("1.3.6.1.2.1.2.2.1.10.1", 100); });
    d->ValidateSysUpTime(1500);
    Reply(d, [&](snmptest::Answer& a) { a.Counter("1.3.6.1.2.1.2.2.1.10.1", 600); });
    EXPECT_EQ(Show(d, "c", true), "   100");
}

TEST_F(QueryTest, Thresholds) {
    Load(Definition("cpu, 1.3.6.1.4.1.9.2.1.57.0, INTEGER\n"
                    "name, 1.3.6.1.2.1.1.5.0, STRING\n"
                    "flags, 1.3.6.1.2.1.99.3.0, HEXNUMBER\n"
                    "big, 1.3.6.1.2.1.99.4.0, TOTAL-VALUE\n",
                    "ALARM: ${cpu} > 90\n"
                    "warning: ${cpu} >= 80 \"CPU at ${cpu} on ${devicename}\"\n"
                    "Note: ${cpu} > 0 \"never decides\"\n"
                    "alarm: ${name} = \"core\" \"the core\"\n"));
    ASSERT_EQ(itsQuery->GetThresholdCount(), 4);
    Str255 test, reason;
    itsQuery->GetThreshold(1, test, reason);
    // A line without a text of its own gets its expression as the reason, with the ${} marks taken
    // off.
    EXPECT_EQ(P(reason), "cpu > 90");
    itsQuery->GetThreshold(3, test, reason);
    // Byte 0 of a Pascal string is its length, so this is the first letter. A level word that is
    // neither alarm nor warning is stored under one beginning with O and counts as okay.
    EXPECT_EQ(test[1], 'O');

    CSNMPRouter* d = Device();
    d->SetTCPProbeParam("limit"_p, "10"_p);
    auto set = [&](SInt32 cpu, const std::string& name, SInt32 flags, UInt32 big) {
        Reply(d, [&](snmptest::Answer& a) {
            a.Ticks(kUp, 1)
                .Int("1.3.6.1.4.1.9.2.1.57.0", cpu)
                .Str("1.3.6.1.2.1.1.5.0", name)
                .Int("1.3.6.1.2.1.99.3.0", flags)
                .Gauge("1.3.6.1.2.1.99.4.0", big);
        });
    };
    auto level = [&](SInt16* reason) { return itsQuery->CheckRouterThresholdLevel(d, reason); };
    SInt16 n = 0;
    set(50, "edge", 31, 1);
    // Only the third line holds for 50, and an okay line neither sets a level nor a number.
    EXPECT_EQ(level(&n), 0);
    set(85, "edge", 31, 1);
    EXPECT_EQ(level(&n), 1);
    // The number of the deciding line, counted from 1, is reported beside the level.
    EXPECT_EQ(n, 2);
    itsQuery->GetRouterThresholdReason(n, d, reason);
    EXPECT_EQ(P(reason), "CPU at 85 on 127.0.2.9");
    set(95, "edge", 31, 1);
    // 95 meets both the first and the second line; the alarm decides.
    EXPECT_EQ(level(&n), 2);
    EXPECT_EQ(n, 1);
    set(10, "core", 31, 1);
    // The third line holds for 10 as well but does not end the search: the fourth is still reached
    // and gives the alarm.
    EXPECT_EQ(level(&n), 2);
    EXPECT_EQ(n, 4);
    // The length byte is set to 3 beforehand to show that a number past the last line leaves the
    // caller's string untouched.
    reason[0] = 3;
    itsQuery->GetRouterThresholdReason(5, d, reason);
    EXPECT_EQ(reason[0], 3);

    // The device's threshold test reports 1000 + n and its text.
    set(85, "edge", 31, 1);
    auto* snmp = dynamic_cast<CThresholdLevelSNMP*>(d->GetThresh());
    ASSERT_NE(snmp, nullptr);
    SInt16 code = 0;
    EXPECT_EQ(snmp->TestThreshold(d, &code), 1);
    EXPECT_EQ(code, 1002);
    Str255 text = {0};
    snmp->GetThresholdReason(d, code, text);
    EXPECT_EQ(P(text), "CPU at 85 on 127.0.2.9");

    // One expression at a time against the values now set.
    set(12, "Core", 31, 0x80000000u);
    struct Case {
        const char* expr;
        bool holds;
    };
    // Texts compare and match patterns with regard to case. Numbers compare by value: 12.0 equals
    // 12, and hexadecimal can be written on either side. big is taken as a signed 32-bit number,
    // so 0x80000000 is below zero. A name that is no variable can be a device parameter, as limit
    // is; an unknown name or operator makes the test false.
    const std::vector<Case> cases = {
        {"${name} = \"Core\"", true},  {"${name} = \"core\"", false},       {"${name} != \"core\"", true},
        {"${cpu} = 12", true},         {"${cpu} == 12.0", true},            {"${cpu} <> 12", false},
        {"${flags} = 31", true},       {"${flags} > 30", true},             {"${flags} = 0x1F", true},
        {"${big} < 0", true},          {"${cpu} > -5", true},               {"${cpu} < -5", false},
        {"-7 < -6", false},             {"${name} =~ \"^C.r\"", true},       {"${name} =~ \"^c.r\"", false},
        {"${name} !~ \"x\"", true},    {"${limit} < ${cpu}", true},         {"${cpu} =! 3", false},
        {"${cpu} < ${nothing}", false},
    };
    for (const Case& c : cases) {
        // A new query starts without values, so the reply has to be given again after each Load.
        // The four variables stay the same so that the same reply fits.
        Load(Definition("cpu, 1.3.6.1.4.1.9.2.1.57.0, INTEGER\nname, 1.3.6.1.2.1.1.5.0, STRING\n"
                        "flags, 1.3.6.1.2.1.99.3.0, HEXNUMBER\nbig, 1.3.6.1.2.1.99.4.0, TOTAL-VALUE\n",
                        std::string("alarm: ") + c.expr + "\n"));
        ASSERT_EQ(itsQuery->GetThresholdCount(), 1) << c.expr;
        set(12, "Core", 31, 0x80000000u);
        // The only line is an alarm, so level 2 means that the expression held.
        EXPECT_EQ(itsQuery->CheckRouterThresholdLevel(d, &n) == 2, c.holds) << c.expr;
    }

    // Lines without an operand, or that are no comparison, are dropped.
    Load(Definition("cpu, 1.3.6.1.4.1.9.2.1.57.0, INTEGER\n",
                    "alarm: ${cpu} >\nalarm: just words\nalarm: > 3\nwarning: ${cpu} > 1 \"ok\"\n"));
    EXPECT_EQ(itsQuery->GetThresholdCount(), 1);
}

TEST_F(QueryTest, StringCacheKeepsOneEntryPerKey) {
    SKForgetObject<CStringCache> cache(New<CStringCache>(&CStringCache::IStringCache));
    cache->UpdateString(1, "twenty characters!!!"_p);
    cache->UpdateString(2, ""_p);
    cache->UpdateString(3, "third"_p);
    cache->UpdateString(1, "abc"_p);
    // Each entry takes five bytes besides its text, and a text may be empty. Changing key 1 from
    // 20 characters to 3 shrinks its entry rather than adding one: 15 + 3 + 0 + 5 is 23 bytes.
    EXPECT_EQ(cache->GetDataSize(), 3 * 5 + 3 + 0 + 5);
    cache->UpdateString(1, "twenty characters!!!"_p);
    EXPECT_EQ(cache->GetDataSize(), 3 * 5 + 20 + 0 + 5);
    Str255 out;
    // The entries behind key 1 moved twice, when its text shrank and when it grew again, and must
    // still be found whole.
    for (auto [key, text] : {std::pair<UInt32, const char*>{1, "twenty characters!!!"}, {2, ""}, {3, "third"}}) {
        EXPECT_TRUE(cache->FetchString(key, out));
        EXPECT_EQ(P(out), text);
    }
    EXPECT_FALSE(cache->FetchString(4, out));
    // A key that is not there also empties the caller's string, so an old text cannot be taken for
    // the answer.
    EXPECT_EQ(out[0], 0);

    // An empty text as the last entry is found again, not appended.
    SKForgetObject<CStringCache> last(New<CStringCache>(&CStringCache::IStringCache));
    last->UpdateString(9, "x"_p);
    last->UpdateString(7, ""_p);
    last->UpdateString(7, ""_p);
    // The one-letter text takes 6 bytes and the empty one 5. The second update of key 7 adds
    // nothing.
    EXPECT_EQ(last->GetDataSize(), 6 + 5);
    last->UpdateString(7, "now"_p);
    // The last entry grows in place from 5 to 8 bytes.
    EXPECT_EQ(last->GetDataSize(), 6 + 8);
    EXPECT_TRUE(last->FetchString(7, out));
    EXPECT_EQ(P(out), "now");

    // Stored and read back; a stored block cut short is bad data.
    SKForgetObject<CHandleStream> saved(CHandleStream::OpenOutputStream(nullptr, 256));
    cache->Save(saved.Get());
    Handle h = saved->GetStreamHandle();
    SKForgetObject<CStringCache> copy(New<CStringCache>(&CStringCache::IStringCache));
    {
        // Reading back through a new input stream on the same handle starts at its beginning, and
        // the block ends before the handle is used again below.
        SKForgetObject<CHandleStream> in(CHandleStream::OpenInputStream(h, 256));
        copy->Load(in.Get());
    }
    EXPECT_TRUE(copy->FetchString(3, out));
    EXPECT_EQ(P(out), "third");
    // The block's length says two bytes fewer: the last entry runs past it.
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    bytes = bytes.substr(0, bytes.size() - 2);
    // The length is big-endian and follows one leading byte. It is lowered together with the
    // block, so the stream itself reads to its end without an error and only the last entry's own
    // length is too large.
    const UInt32 stored = GetBE32(reinterpret_cast<const unsigned char*>(bytes.data()) + 1) - 2;
    PutBE32(reinterpret_cast<unsigned char*>(bytes.data()) + 1, stored);
    Handle shortened = XNewHandle(bytes.data(), SInt32(bytes.size()));
    // The code is kept rather than just expecting an exception, since a failure of another kind
    // must not pass for bad data.
    SInt32 error = 0;
    {
        SKForgetObject<CHandleStream> in(CHandleStream::OpenInputStream(shortened, 256));
        try {
            copy->Load(in.Get());
        } catch (const XPlatform_Exception& e) {
            error = e.code;
        }
    }
    XDisposeHandle(shortened);
    EXPECT_EQ(error, 2052);
    // The failed Load leaves the earlier content in place: copy still answers from what it read
    // before.
    EXPECT_TRUE(copy->FetchString(1, out));
    EXPECT_EQ(P(out), "twenty characters!!!");
}

TEST_F(QueryTest, ProbeFilesCannotBreakTheLimits) {
    // A first line longer than the 8192 bytes read of a line: its legend's
    // closing quote is cut off.
    std::string variables = "long, 1.3.6.1.2.1.1.5.0, STRING, \"" + std::string(9000, 'a') + "\"\n", thresholds;
    // Together with the long line these make 61 variables. The limit is 49, so v48 is the last one
    // kept and v49 is the one named in the log.
    for (int n = 1; n <= 60; ++n)
        variables.append("v").append(std::to_string(n)).append(", 1.3.6.1.2.1.99.").append(std::to_string(n)).append(".0, INTEGER\n");
    // Six more than the 999 that are kept. A line's number has to stay below 1000, because the
    // device's threshold code adds 1000 to it.
    for (int n = 1; n <= 1005; ++n) thresholds.append("warning: ${v1} > ").append(std::to_string(n)).append("\n");
    Load(Definition(variables, thresholds));
    EXPECT_EQ(itsQuery->GetItemCount(), CSNMPRouterQuery::kMaxItems);
    EXPECT_EQ(itsQuery->GetThresholdCount(), CSNMPRouterQuery::kMaxThresholds);
    // One line for each limit, not one for each line ignored.
    ASSERT_EQ(itsLog->itsLines.size(), 2u);
    EXPECT_EQ(itsLog->itsLines[0], "custom.txt: More than 49 variables: \"v49, 1.3.6.1.2.1.99.49.0, INTEGER\" and the "
                                   "lines after it are ignored");
    // Without its closing quote the legend is dropped, but the variable itself is kept and still
    // counts toward the limit.
    EXPECT_FALSE(itsQuery->GetItem(1)->HasLegend());
    EXPECT_EQ(itsLog->itsLines[1].substr(0, 38), "custom.txt: More than 999 thresholds: ");
    // Its request still fits one message with sysUpTime.
    CSNMPRouter* d = Device();
    // 49 variables and sysUpTime.
    EXPECT_EQ(Request(d).second.size(), 50u);
    SInt16 n = 0;
    Reply(d, [&](snmptest::Answer& a) {
        a.Ticks(kUp, 1).Str("1.3.6.1.2.1.1.5.0", "x");
        for (int k = 1; k <= 48; ++k) a.Int("1.3.6.1.2.1.99." + std::to_string(k) + ".0", 2000);
    });
    // 2000 is above each of the limits 1 to 999, so all the lines hold, and the first of them is
    // the one reported.
    EXPECT_EQ(itsQuery->CheckRouterThresholdLevel(d, &n), 1);
    EXPECT_EQ(n, 1);

    // Identifiers too long for the codec, also from a parameter, are cut
    // to what a message can carry, and the agent's answer to something
    // else leaves the variables missing.
    std::string longOID = "1.3";
    // Each round adds seven characters, which gives an identifier of 1403 in all.
    for (int k = 0; k < 200; ++k) longOID += ".300000";
    Load(Definition("a, " + longOID + ", INTEGER\nb, 1.3.6.1.${p}, INTEGER\n"));
    // The second way in: b is short in the file and becomes too long only when the device's
    // parameter is put in.
    d->SetTCPProbeParam("p"_p, MakeP(longOID).data());
    const std::vector<std::string> names = Request(d).second;
    ASSERT_EQ(names.size(), 3u);
    EXPECT_LT(names[1].size(), longOID.size());
    EXPECT_LT(names[2].size(), longOID.size());
    // The number of bindings is right and sysUpTime comes first, so the reply is not rejected as a
    // whole; the two names are simply not the ones asked for.
    Reply(d, [&](snmptest::Answer& a) { a.Ticks(kUp, 1).Int("1.3.6.1.2.1.1.5.0", 1).Int("1.3.6.1.2.1.1.5.0", 1); });
    EXPECT_EQ(Show(d, "a"), "[noSuchName]");
    EXPECT_EQ(Show(d, "b"), "[noSuchName]");

    // Without sysUpTime and without a variable that parsed there is
    // nothing to ask: no empty message, and the poll script passes it by.
    Load(Definition("no variable here\n", "", "nomib2=\"true\"\n"));
    EXPECT_FALSE(itsQuery->HasRequest());
    unsigned char buffer[100];
    SInt32 length = sizeof buffer;
    // The refusal comes from having nothing to ask, not from the buffer, which has 100 bytes. The
    // script asks HasCustomRouterQuery first and so never gets this far with such a device.
    EXPECT_EQ(itsQuery->BuildRouterRequest(buffer, &length, 16, d, 0), -1);
    EXPECT_FALSE(RSNMPScript::HasCustomRouterQuery(d));
}

}  // namespace
