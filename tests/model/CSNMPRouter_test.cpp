// The SNMP device kind on a map, its requests kept in the machine (the
// shared UDP socket sends nothing) and its replies built with the codec
// and handed to it as the shared sockets would: the time-out that follows
// the round trip, the echo fallback, which replies are taken, parse errors
// from the agent and from elsewhere, the error status in the long
// information, what interface, address, counter and forwarding rows do
// to the device's links, and which routers route rows report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../snmp/SNMPAnswer.h"
#include "CHandleStream.h"
#include "CLink.h"
#include "CLinkAddr.h"
#include "CListOfLinks.h"
#include "CNetworkServices.h"
#include "CPktTimer.h"
#include "CSNMPRouter.h"
#include "CSocket.h"
#include "RSNMPPkt.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UMIB.h"
#include "XApplicationFlags.h"
#include "XSocketUtils.h"
#include "support/MapFixture.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

constexpr UInt32 kAgent = 0x7F000209;  // 127.0.2.9
constexpr UInt32 kOther = 0x7F000909;

// A datagram as a shared socket hands it on, with the receive time the
// test chooses.
class TimedDatagram : public CSocket {
public:
    void ITimedDatagram(SocketType type) { ISocket(2500, type); }
    // Overwrites the whole datagram, so one socket object can carry many replies, provided
    // ParsePacket runs before the next Hold. pktType means two things in these tests: the sender's
    // port (161) on the UDP socket and the echo's id on the ICMP one.
    void Hold(UInt32 source, UInt16 pktType, const std::string& data, XTimeStamp when, Boolean unreachable = FALSE) {
        itsSource = source;
        itsPktType = pktType;
        itsPktLen = SInt32(data.size());
        std::copy(data.begin(), data.end(), itsPkt);
        itsTimestamp = when;
        itsUnreachable = unreachable;
    }
    Boolean IsUnreachable() override { return itsUnreachable; }

protected:
    // Protected, so a test cannot delete the socket directly or put one on the stack; it goes
    // through CObject::ForgetCObject instead.
    ~TimedDatagram() override = default;

private:
    Boolean itsUnreachable = FALSE;
};

// The router addresses a device reports (0x3008), as they are broadcast.
class RouteLog : public CCollaborator {
public:
    void IRouteLog() { ICollaborator(); }
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
        // The cast of info holds only for this reason code, so the test on reason must come first.
        // The plain address is copied out, and nothing here keeps a pointer to the broadcast's
        // node address.
        if (reason == CSNMPRouter::kRouterRouteFound) itsRouters.push_back(static_cast<CNodeAddr*>(info)->GetAddress());
    }
    std::vector<UInt32> itsRouters;

protected:
    ~RouteLog() override = default;
};

// Adds milliseconds and carries whole seconds over. With 900000 microseconds and 7000 ms the sum
// is 7900000: seconds grow by 7 and 900000 microseconds stay. The sum is 64 bits wide because ms *
// 1000 could overflow 32 bits.
XTimeStamp Later(XTimeStamp t, UInt32 ms) {
    UInt64 us = UInt64(t.microseconds) + UInt64(ms) * 1000;
    t.seconds += UInt32(us / 1000000);
    t.microseconds = UInt32(us % 1000000);
    return t;
}

std::string Bytes(snmptest::Answer& a) {
    snmptest::Bytes b = a.Encode();
    // Built from an iterator range, so zero bytes in the encoded reply are kept instead of ending
    // the string.
    return std::string(b.begin(), b.end());
}

// The ifTable entry prefix with its trailing dot. A column and then ".index" are appended, so
// column 2 of row 7 becomes 1.3.6.1.2.1.2.2.1.2.7.
const std::string kIf = "1.3.6.1.2.1.2.2.1.";

class SNMPRouterTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        // Both SNMP probe types map to the same allocator, so AddRouter gives Device() a
        // CSNMPRouter for version 1 and version 2c alike.
        itsProbes->itsKinds[kSNMP] = &CSNMPRouter::Alloc;
        itsProbes->itsKinds[kSNMPv2c] = &CSNMPRouter::Alloc;
        XSocketUtils::StopAuthDaemon();
        // The path lies in this test's own temporary directory, where the fixture puts no such
        // file.
        XSocketUtils::SetAuthDaemonPathName(itsDir.File("no-helper").c_str());
        CNetworkServices::Initialize();
        CNetworkServices::InitEchoData();
        // The flag is static and outlives the test, so its old value is kept for TearDown. It must
        // be off before a device first sends.
        itsWasSending = CNetworkServices::cUDPEnabled;
        CNetworkServices::cUDPEnabled = FALSE;
        UMIB::Initialize();
        MakeMap();
        itsSock = New<TimedDatagram>(&TimedDatagram::ITimedDatagram, CSocket::kIPUDPSocket);
        itsEcho = New<TimedDatagram>(&TimedDatagram::ITimedDatagram, CSocket::kIPICMPSocket);
    }
    void TearDown() override {
        // Sockets and map go first, while the MIB and the network services that the devices use
        // still exist; those are taken down afterwards.
        CObject::ForgetCObject(&itsSock);
        CObject::ForgetCObject(&itsEcho);
        CObject::ForgetCObject(&itsMap);
        // The test of undesirable types leaves its filter set after its last case. Without this
        // reset, later tests in the process would also refuse links of type 24.
        CSNMPRouter::cUndesirableLinkType = nullptr;
        UMIB::Destroy();
        CNetworkServices::cUDPEnabled = itsWasSending;
        CNetworkServices::DestroyEchoData();
        CNetworkServices::Destroy();
        XSocketUtils::StopAuthDaemon();
        gDebugFlags = 0;
        MapFixture::TearDown();
    }
    // Adds a device to the fixture's map. Tests that need several pass a different address for
    // each one. If the probe type does not yield a CSNMPRouter, the failure is recorded but not
    // fatal, and the caller gets null.
    CSNMPRouter* Device(SInt32 probe = kSNMP, UInt32 address = kAgent) {
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, address);
        auto* d = dynamic_cast<CSNMPRouter*>(itsMap->AddRouter(RProbeTypeID(probe), addr, nullptr, 0));
        EXPECT_NE(d, nullptr);
        if (d) d->SetNameQueryHint(kNameQueryNever);
        return d;
    }
    // The device's present request answered after `ms`, with the bindings
    // `fill` adds; what ParsePacket said.
    Boolean Answer(CSNMPRouter* d, const std::function<void(snmptest::Answer&)>& fill, UInt32 ms = 20,
                   SInt32 errorStatus = 0, SInt32 idOffset = 0) {
        const UInt32 id = d->GetPacketHistory().GetCurrentID();
        // The error index is 1, the first binding, when there is an error status, and 0 otherwise.
        snmptest::Answer a(RSNMPPkt::kGetResponse, errorStatus, errorStatus ? 1 : 0);
        a.Pkt().SetRequestID(SInt32(id + UInt32(idOffset)));
        fill(a);
        // Counting from the recorded send time makes the round trip exactly `ms`, however long the
        // test really takes. The source stays kAgent even when the device has another address; the
        // tests that do this still expect the reply to be taken.
        itsSock->Hold(kAgent, 161, Bytes(a), Later(d->GetPacketHistory().GetTimestamp(id), ms));
        return d->ParsePacket(itsSock);
    }
    // Sends the present query and answers it.
    Boolean Ask(CSNMPRouter* d, const std::function<void(snmptest::Answer&)>& fill) {
        d->Send(0, 3);
        return Answer(d, fill);
    }
    // The device steps one query of its own over and over.
    static void Only(CSNMPRouter* d, const UInt32* word) { d->GetScript() = RSNMPScript(word, 1); }
    // Null when the device has no link with that index; the test of hidden interfaces relies on
    // this.
    static CLink* Link(CSNMPRouter* d, SInt32 index) { return d->GetLinks()->LookupLink(index); }
    static std::string Descr(CLink* link) {
        Str255 text;
        link->GetIfDescr(text);
        return P(text);
    }
    // One ifTable row (ifDescr, type, MTU, speed, admin, oper, address).
    static void IfRow(snmptest::Answer& a, UInt32 index, const std::string& descr, SInt32 type = 6,
                      UInt32 speed = 100000000, SInt32 admin = 1) {
        const std::string i = "." + std::to_string(index);
        a.Str(kIf + "2" + i, descr).Int(kIf + "3" + i, type).Int(kIf + "4" + i, 1500).Gauge(kIf + "5" + i, speed);
        // Column 6 is a six-byte address: eleven fixed hex digits and the last digit of the index.
        // Row 7 gets 020000000007; indexes ten apart would share an address.
        a.Int(kIf + "7" + i, admin).Int(kIf + "8" + i, 1).Hex(kIf + "6" + i, "02000000000" + std::to_string(index % 10));
    }
    // Answers as an agent does when get-next runs off the table: seven bindings, as many as IfRow
    // makes, all with an object that sorts after ifTable.
    static void EndOfTable(snmptest::Answer& a) {
        for (int n = 0; n < 7; ++n) a.Int("1.3.6.1.2.1.2.3.0", 0);
    }

    tqtest::TempDir itsDir;
    TimedDatagram* itsSock = nullptr;
    TimedDatagram* itsEcho = nullptr;
    Boolean itsWasSending = TRUE;
};

// One-word scripts for Only(). They have static storage, so the pointer handed to RSNMPScript
// stays valid for as long as a device lives.
const UInt32 kIfInfo[] = {QUERY_IfInfo};
const UInt32 kIfInfoV2c[] = {QUERY_IfInfoV2c};
const UInt32 kIPAddr[] = {QUERY_IPAddr};
const UInt32 kIfCounts[] = {QUERY_IfCounts};
const UInt32 kFdb[] = {QUERY_FdbTableEntry};
const UInt32 kBridge[] = {QUERY_bridgeInfo};
const UInt32 kRoutes[] = {QUERY_RouteInfo};

TEST_F(SNMPRouterTest, TheTimeOutFollowsTheRoundTrip) {
    CSNMPRouter* d = Device();
    CPktTimer* timer = d->GetTimer();
    ASSERT_EQ(timer->GetMinTimeout(), 3);
    EXPECT_EQ(timer->GetTimeout(), 5) << "a new device";
    struct Step {
        UInt32 ms;
        SInt16 timeout;
    } steps[] = {{20, 4}, {20, 3}, {20, 3}, {3000, 6}, {20, 5}, {7000, 10}, {20, 9}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.ms);
        d->Send(0, 3);
        // The same binding answers whichever query the script has reached; the reply has to be
        // accepted, but its content plays no part in the timing.
        EXPECT_TRUE(Answer(d, [](snmptest::Answer& a) { a.Str("1.3.6.1.2.1.1.5.0", "agent"); }, s.ms));
        EXPECT_EQ(timer->GetTimeout(), s.timeout);
    }
}

TEST_F(SNMPRouterTest, TheLastTryOfACycleIsAnEcho) {
    struct Case {
        SInt16 maxReqs;
        std::string echoes;  // one mark per try: s SNMP, e echo
    } cases[] = {{1, "s"}, {3, "sse"}, {5, "sssee"}};
    CSNMPRouter* d = Device();
    for (const Case& c : cases) {
        std::string seen;
        for (SInt16 retry = 0; retry < c.maxReqs; ++retry) {
            // Nothing is answered between the sends, so these are successive tries of one
            // unanswered cycle.
            d->Send(retry, c.maxReqs);
            seen += d->IsEchoSent() ? "e" : "s";
        }
        EXPECT_EQ(seen, c.echoes) << c.maxReqs << " requests";
    }
    // Never while the device reads its routes for auto-discovery.
    d->StartAutoDiscovery(RNetidDiscFlags());
    ASSERT_TRUE(d->IsAutoDiscover());
    d->Send(0, 3);
    d->Send(1, 3);
    // The same third try of three that went out as an echo above; in auto-discovery it must stay
    // an SNMP request.
    d->Send(2, 3);
    EXPECT_FALSE(d->IsEchoSent());
}

TEST_F(SNMPRouterTest, AnEchoReplyKeepsTheDeviceUpOnlyWhileAnEchoIsPending) {
    CSNMPRouter* d = Device();
    d->Send(0, 3);
    // Cut to 16 bits, the width of an ICMP echo's id field.
    const UInt16 id = UInt16(d->GetPacketHistory().GetCurrentID());
    // Address and id both match here, so the refusal can only come from the fact that no echo is
    // pending.
    itsEcho->Hold(kAgent, id, "echo", Later(d->GetPacketHistory().GetTimestamp(id), 5));
    EXPECT_FALSE(d->ParsePacket(itsEcho)) << "no echo was sent";
    d->Send(1, 3);
    d->Send(2, 3);
    ASSERT_TRUE(d->IsEchoSent());
    // Sixteen ids away falls outside the present cycle, whereas neighbouring tries of one cycle
    // differ by one. This refusal must leave the echo pending, or the matching reply below would
    // fail too.
    itsEcho->Hold(kAgent, UInt16(d->GetPacketHistory().GetCurrentID() + 16), "echo", XTimeStamp{1, 0});
    EXPECT_FALSE(d->ParsePacket(itsEcho)) << "another cycle's echo";
    itsEcho->Hold(kAgent, UInt16(d->GetPacketHistory().GetCurrentID()), "echo", XTimeStamp{1, 0});
    EXPECT_TRUE(d->ParsePacket(itsEcho));
    EXPECT_TRUE(d->AcceptedICMPReply());
    Str255 reason;
    // The reason is set by hand, so only its wording is checked, not how the device arrives at it.
    d->SetThreshReasonCode(CSNMPRouter::kReasonNoSNMP);
    d->GetThreshReason(reason);
    EXPECT_EQ(P(reason), "No SNMP response.");

    // A switch that never answers its bridge queries moves past them.
    Only(d, kBridge);
    // Goes straight to the try that a cycle of three sends as an echo.
    d->Send(2, 3);
    tqtest::CapturingDebug debug;
    itsEcho->Hold(kAgent, UInt16(d->GetPacketHistory().GetCurrentID()), "echo", XTimeStamp{1, 0});
    EXPECT_TRUE(d->ParsePacket(itsEcho));
    EXPECT_NE(debug.itsText.find("SNMP operation skipped [[query = 0]]"), std::string::npos) << debug.itsText;
}

TEST_F(SNMPRouterTest, OnlyRepliesToTheOutstandingRequestAreTaken) {
    CSNMPRouter* d = Device();
    // The test depends on where a new device's script starts, because the bindings in `system` are
    // meant for this query.
    ASSERT_EQ(d->GetScript().GetQueryType(), QUERY_SysInfo2);
    auto system = [](snmptest::Answer& a) {
        a.Ticks("1.3.6.1.2.1.1.3.0", 500).Str("1.3.6.1.2.1.1.1.0", "Linux agent");
        a.Str("1.3.6.1.2.1.1.4.0", "ops").Str("1.3.6.1.2.1.1.6.0", "rack 4");
    };
    gDebugFlags = 4;
    tqtest::CapturingDebug debug;
    d->Send(0, 3);
    d->Send(1, 3);
    // The receive time is plausible and the source is right; the id alone makes this reply a
    // stranger.
    EXPECT_FALSE(Answer(d, system, 20, 0, -16)) << "an older request group";
    EXPECT_NE(debug.itsText.find("Don't remember SNMP packet ID = "), std::string::npos) << debug.itsText;
    // Two tries are out, so one id back is the first of them. A late answer to an earlier try
    // still counts, as both tries ask the same question.
    EXPECT_TRUE(Answer(d, system, 20, 0, -1)) << "the cycle's first try";
    Str255 text;
    d->GetSysText(CRouter::kSysDescr, text);
    EXPECT_EQ(P(text), "Linux agent");
    d->GetSysText(CRouter::kSysLocation, text);
    EXPECT_EQ(P(text), "rack 4");
    EXPECT_EQ(d->GetScript().GetQueryType(), QUERY_SysInfo1) << "the script moved on";
    // The id is the latest one sent, but the cycle was closed by the reply already taken. A
    // duplicate must not step the script a second time.
    EXPECT_FALSE(Answer(d, system, 20, 0, 0)) << "a second copy";
    d->Send(0, 3);
    // The offset is minus the current id, so the sum in Answer comes to exactly 0.
    EXPECT_FALSE(Answer(d, system, 20, 0, 0 - SInt32(d->GetPacketHistory().GetCurrentID()))) << "id 0";
    EXPECT_NE(debug.itsText.find("Ignored reply with SNMP ID = 0"), std::string::npos);
    EXPECT_EQ(d->GetScript().GetQueryType(), QUERY_SysInfo1);
    // The community shows only as its length.
    d->SetCommunity("s3cret"_p);
    d->Send(0, 3);
    EXPECT_NE(debug.itsText.find("Send SysInfo1.  id = "), std::string::npos);
    EXPECT_NE(debug.itsText.find("comm = ****(6)\r"), std::string::npos) << debug.itsText;
    EXPECT_EQ(debug.itsText.find("s3cret"), std::string::npos);
}

TEST_F(SNMPRouterTest, AReplyTheCodecCannotReadCountsOnlyFromTheAgent) {
    CSNMPRouter* d = Device();
    // The length is given explicitly because the data contains a zero byte, at which a plain C
    // string would end.
    const std::string garbage("\x30\x06\x02\x01\x00\x04\x09", 7);
    struct Case {
        const char* what;
        UInt32 from;
        UInt16 port;
        bool taken;
    } cases[] = {{"another address", kOther, 161, false}, {"another port", kAgent, 1161, false},
                 {"the agent", kAgent, 161, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d->Send(0, 3);
        const RSNMPQueryType before = d->GetScript().GetQueryType();
        itsSock->Hold(c.from, c.port, garbage, XTimeStamp{1, 0});
        tqtest::CapturingDebug debug;
        EXPECT_EQ(bool(d->ParsePacket(itsSock)), c.taken);
        EXPECT_EQ(d->GetScript().GetQueryType() != before, c.taken);
        if (c.taken) {
            EXPECT_NE(debug.itsText.find("SNMP parse error [[query = 0]]"), std::string::npos) << debug.itsText;
            EXPECT_EQ(d->GetTimer()->GetCurrentState(), CPktTimer::POLL_NOW_STATE) << "the next query at once";
        }
    }
}

TEST_F(SNMPRouterTest, AnErrorStatusOtherThanNoSuchNameIsAnAlert) {
    struct Case {
        SInt32 status;
        std::string alert;
    } cases[] = {{0, ""}, {2, ""}, {5, "\"genErr\" (5)"}, {40, "\"40\" (40)"}};
    for (const Case& c : cases) {
        // A fresh device per status, at kAgent plus status plus 1, so no error status carries over
        // from the case before. The reply is built by hand because Answer would give kAgent as its
        // source.
        CSNMPRouter* d = Device(kSNMP, kAgent + UInt32(c.status) + 1);
        d->Send(0, 3);
        const UInt32 id = d->GetPacketHistory().GetCurrentID();
        snmptest::Answer a(RSNMPPkt::kGetResponse, c.status, 1);
        a.Pkt().SetRequestID(SInt32(id));
        a.Str("1.3.6.1.2.1.1.5.0", "agent");
        itsSock->Hold(kAgent + UInt32(c.status) + 1, 161, Bytes(a), Later(d->GetPacketHistory().GetTimestamp(id), 1));
        EXPECT_TRUE(d->ParsePacket(itsSock));
        EXPECT_EQ(d->GetErrorStatus(), c.status);
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2048);
        d->PrintLongInfo(out);
        Handle h = out->GetStreamHandle();
        // The text is copied out before the stream that supplied the handle is released.
        const std::string text(*h, size_t(XGetHandleSize(h)));
        CObject::ForgetCObject(&out);
        const size_t at = text.find("ALERT: SNMP responses contain an error status value of ");
        EXPECT_EQ(at == std::string::npos, c.alert.empty()) << c.status;
        if (at != std::string::npos) {
            EXPECT_NE(text.find(c.alert, at), std::string::npos) << text;
        }
    }
}

TEST_F(SNMPRouterTest, TheInterfaceTableMarksTheLinksItSkips) {
    CSNMPRouter* d = Device();
    // Six links but rows for 1, 2 and 5 only: 3 and 4 fall in the gap before row 5, and 6 lies
    // beyond the last row.
    for (UInt32 i = 1; i <= 6; ++i) d->CreateUnnumberedLink(i);
    Only(d, kIfInfo);
    for (UInt32 index : {1u, 2u, 5u}) {
        // The agent's bracket byte cannot open a style of the link's text.
        const std::string descr = index == 5 ? "eth5 \xB2" "1\xB3" : "eth" + std::to_string(index);
        EXPECT_TRUE(Ask(d, [&](snmptest::Answer& a) { IfRow(a, index, descr); }));
    }
    // Until the walk runs off the table, link 6 could still get a row, so the end has to be seen
    // before the marks are compared.
    EXPECT_TRUE(Ask(d, [](snmptest::Answer& a) { EndOfTable(a); }));
    const std::string notIn = "\xB2" "1\xB3[[[Not in IfTable]]]\xB2" "0\xB3";
    std::vector<std::string> descr;
    for (SInt32 i = 1; i <= 6; ++i) descr.push_back(Descr(Link(d, i)));
    EXPECT_EQ(descr, (std::vector<std::string>{"eth1", "eth2", notIn, notIn, "eth5 <1>", notIn}));
}

TEST_F(SNMPRouterTest, AnInterfaceWithoutALinkGetsOneOnlyWhenUnnumberedOnesAreShown) {
    struct Case {
        const char* what;
        bool shown;
        SInt32 admin;
        bool undesirable;
        bool made;
    } cases[] = {{"unnumbered interfaces hidden", false, 1, false, false},
                 {"shown", true, 1, false, true},
                 {"shown, administratively down", true, 2, false, false},
                 {"shown, an undesirable type", true, 1, true, false}};
    UInt32 host = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case takes the next address from 20 up, so a link made for one device cannot be
        // found on another.
        CSNMPRouter* d = Device(kSNMP, kAgent + host++);
        d->SetAttribute(CRouter::kAttrDisplayUnnumbered, c.shown);
        CSNMPRouter::cUndesirableLinkType = nullptr;
        // Refuses just type 24, the type the row below carries. It captures nothing, which lets it
        // convert to the plain function pointer.
        if (c.undesirable) CSNMPRouter::cUndesirableLinkType = [](SInt16 type, UInt32) -> Boolean { return type == 24; };
        Only(d, kIfInfo);
        EXPECT_TRUE(Ask(d, [&](snmptest::Answer& a) { IfRow(a, 7, "lo", 24, 10000000, c.admin); }));
        EXPECT_EQ(Link(d, 7) != nullptr, c.made);
    }
}

TEST_F(SNMPRouterTest, ASaturatedSpeedTakesTheHighSpeedColumn) {
    CSNMPRouter* d = Device(kSNMPv2c);
    d->CreateUnnumberedLink(4);
    Only(d, kIfInfoV2c);
    const std::string x = "1.3.6.1.2.1.31.1.1.1.";
    EXPECT_TRUE(Ask(d, [&](snmptest::Answer& a) {
        // All ones is the most a 32-bit speed gauge can show. The true figure is then in
        // ifHighSpeed, column 15 below, counted in millions of bits per second: 10000 is 10
        // Gbit/s.
        IfRow(a, 4, "veth0", 6, 0xFFFFFFFF);
        a.Str(x + "1.4", "veth0").Gauge(x + "15.4", 10000).Int(x + "16.4", 2).Int(x + "17.4", 1);
        a.Str(x + "18.4", "uplink");
    }));
    CLink* link = Link(d, 4);
    // The reported speed stays in the unit of the high speed column, so it has to be read together
    // with HasHighSpeedLink.
    EXPECT_EQ(link->GetReportedSpeed(), 10000u);
    EXPECT_TRUE(link->HasHighSpeedLink());
    Str255 alias;
    link->GetIfAlias(alias);
    EXPECT_EQ(P(alias), "uplink");
}

TEST_F(SNMPRouterTest, AnEnterprise18AddressLandsOnTheLinkAThousandApart) {
    CSNMPRouter* d = Device();
    // Must be set before the address row arrives, as it decides how the row's interface index is
    // matched to a link.
    d->SetSysEnterprise(18);
    d->CreateUnnumberedLink(3);
    Only(d, kIPAddr);
    EXPECT_TRUE(Ask(d, [](snmptest::Answer& a) {
        // The row names interface 1003 and the device has link 3: 1003 - 1000 = 3.
        a.Addr("1.3.6.1.2.1.4.20.1.1.10.5.0.1", 0x0A050001)
            .Int("1.3.6.1.2.1.4.20.1.2.10.5.0.1", 1003)
            .Addr("1.3.6.1.2.1.4.20.1.3.10.5.0.1", 0xFFFFFF00);
    }));
    // A count of one shows that the row was matched to the existing link and did not add a link
    // 1003.
    ASSERT_EQ(d->GetNumLinks(), 1);
    CLink* link = Link(d, 3);
    ASSERT_NE(link, nullptr);
    SKNodeAddr addr;
    addr->SetNodeAddr(kIPTransport, 0x0A050001);
    EXPECT_NE(link->FindLinkAddress(addr), nullptr);
}

TEST_F(SNMPRouterTest, WithoutPolledLinksOneCountersRequestStillGoesOut) {
    CSNMPRouter* d = Device();
    CLink* link = d->CreateUnnumberedLink(1);
    link->SetPolling(FALSE);
    Only(d, kIfCounts);
    gDebugFlags = 4;
    tqtest::CapturingDebug debug;
    d->Send(0, 3);
    // Row index 0 means the columns go out without a row number, and get-next on a bare column
    // returns the first row. That is why the answer below is for row 1.
    EXPECT_EQ(d->GetScript().GetCurrentRowIndex(), 0u) << "the bare columns: the agent's first row";
    EXPECT_TRUE(Answer(d, [](snmptest::Answer& a) {
        const std::vector<UInt32> columns = {10, 16, 7, 8, 11, 12, 14, 13, 17, 18, 20, 19};
        for (UInt32 c : columns) {
            // Columns 7 and 8 are the admin and oper status, which are integers; the other columns
            // in the list are counters.
            if (c == 7 || c == 8)
                a.Int(kIf + std::to_string(c) + ".1", 1);
            else
                a.Counter(kIf + std::to_string(c) + ".1", 1000 + c);
        }
        a.Ticks(kIf + "9.1", 5).Ticks("1.3.6.1.2.1.1.3.0", 123456);
    }));
    LinkTrafficStats stats;
    link->GetCurrStats(&stats);
    // Each counter holds 1000 plus its column number, so a value stored in the wrong field would
    // show. Column 10, the octets received, gives 1010.
    EXPECT_EQ(stats.inOctetsLo, 1010u);
    EXPECT_NE(debug.itsText.find("Receive IfCounts [DONE]\r"), std::string::npos) << "the walk ended with that reply";
}

TEST_F(SNMPRouterTest, AForwardingEntryWithoutAStationChangesNothing) {
    CSNMPRouter* d = Device();
    d->CreateUnnumberedLink(1);
    d->CreateUnnumberedLink(2);
    CLink* station = Device(kSNMP, kOther)->CreateUnnumberedLink(1);
    // The last byte, 0x42, is 66 in decimal. The forwarding row below therefore has 66 in its
    // index and 42 in its hex value.
    const UInt8 mac[6] = {2, 0, 0, 0, 0, 0x42};
    station->SetPhysAddress(mac);
    // The station starts on the network of port 1, so a row that names port 2 has something to
    // move.
    station->ReattachNet(Link(d, 1)->GetNetwork());
    Only(d, kFdb);
    const std::string fdb = "1.3.6.1.2.1.17.4.3.1.";
    auto row = [&](const std::string& idx, const std::string& hex, SInt32 port) {
        // The inner lambda copies its captures because it is returned and outlives the parameters
        // it uses. The 3 in the third column is the status "learned".
        return [=](snmptest::Answer& a) { a.Hex(fdb + "1." + idx, hex).Int(fdb + "2." + idx, port).Int(fdb + "3." + idx, 3); };
    };
    EXPECT_TRUE(Ask(d, row("2.0.0.0.0.7", "020000000007", 2)));
    EXPECT_EQ(station->GetNetwork(), Link(d, 1)->GetNetwork()) << "no station has that address";
    EXPECT_TRUE(Ask(d, row("2.0.0.0.0.66", "020000000042", 2)));
    EXPECT_EQ(station->GetNetwork(), Link(d, 2)->GetNetwork()) << "learned on port 2";
}

TEST_F(SNMPRouterTest, RouteRowsReportTheirNextHopsAndHostRoutesOutOfAnInterface) {
    struct Case {
        const char* what;
        UInt32 destination, nextHop, type, mask;
        std::vector<UInt32> reported;
    } cases[] = {
        {"a route via a gateway", 0x0A080000, 0x0A4D0002, 4, 0xFFFF0000, {0x0A4D0002}},
        {"a host route out of an interface", 0x0A090909, 0, 3, 0xFFFFFFFF, {0x0A090909}},
        {"a network route out of an interface", 0x0A4D0000, 0, 3, 0xFFFF0000, {}},
        {"an invalid route", 0x0A080000, 0x0A4D0002, 2, 0xFFFF0000, {}},
    };
    const std::string r = "1.3.6.1.2.1.4.21.1.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pointer difference is the index of the case, so the four devices get addresses from
        // kAgent + 100 to kAgent + 103.
        CSNMPRouter* d = Device(kSNMP, kAgent + 100 + UInt32(&c - cases));
        auto* log = New<RouteLog>(&RouteLog::IRouteLog);
        // The log has to be attached before the reply is parsed, because the routers are broadcast
        // during parsing and not kept for later listeners here.
        log->DependUpon(d);
        Only(d, kRoutes);
        const std::string idx = "." + tqtest::Dotted(c.destination);
        EXPECT_TRUE(Ask(d, [&](snmptest::Answer& a) {
            a.Addr(r + "1" + idx, c.destination).Int(r + "2" + idx, 2).Addr(r + "7" + idx, c.nextHop);
            a.Int(r + "8" + idx, SInt32(c.type)).Addr(r + "11" + idx, c.mask);
        }));
        EXPECT_EQ(log->itsRouters, c.reported);
        CObject::ForgetCObject(&log);
    }
}

}  // namespace
