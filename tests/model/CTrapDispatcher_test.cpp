// The trap dispatcher's switches: the preferences read at start (1602
// stored inverted), the second port opened, moved and closed, a port that
// cannot be opened, and the settings operations with and without an
// instance; what is not logged, counted and summed once a minute. Traps
// themselves travel in the peer test against snmptrap.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkServices.h"
#include "CTrapDispatcher.h"
#include "RSNMPPkt.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UMIB.h"
#include "XPrefsReader.h"
#include "support/FakeMap.h"
#include "support/LoggedMapFixture.h"
#include "support/FakePrefs.h"
#include "support/FakeTicks.h"
#include "support/SocketTestSupport.h"

namespace {

class TrapDispatcher : public testing::Test {
protected:
    void SetUp() override {
        // Port 162 needs the privileged helper: the unit tests keep it off.
        prefs.itsValues[XPrefsReader::kPrefNoTrapListen] = 1;
        CNetworkServices::Initialize();
    }
    void TearDown() override {
        CTrapDispatcher::Destroy();
        CNetworkServices::Destroy();
    }
    static Boolean Listening(UInt16 port) { return CTrapDispatcher::IsSetOtherTrapListen(port); }

    tqtest::MemoryPrefs prefs;
    tqtest::DispatcherInstalled dispatcher;
};

}  // namespace

TEST_F(TrapDispatcher, PreferencesAtStart) {
    UInt16 port = tqtest::FreeUdpPort();
    prefs.itsValues[XPrefsReader::kPrefOtherTrapListen] = 1;
    prefs.itsValues[XPrefsReader::kPrefOtherTrapPort] = port;
    std::vector<std::string> asked;
    tqtest::FakeMap* map = New<tqtest::FakeMap>(&tqtest::FakeMap::IFakeMap, "A", &asked);
    CTrapDispatcher::DependsOnTrapInfo(map);
    CTrapDispatcher* d = CTrapDispatcher::GetDispatcher();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(map->IsProvider(d));
    // 1602 true: the switch is off and port 162 is never opened.
    EXPECT_FALSE(d->GetDefaultTrapListen());
    EXPECT_FALSE(CNetworkServices::GetUDPTrapSocket()->IsOpened());
    UInt16 got = 0;
    EXPECT_TRUE(d->GetOtherTrapListen(&got));
    EXPECT_EQ(got, port);
    EXPECT_TRUE(Listening(port));
    EXPECT_EQ(CNetworkServices::FindIP_UDP_Custom(0, port)->GetImplementation()->GetSocketID(),
              CNetworkServices::kUDPTrapAltSocketID);
    CObject::ForgetCObject(&map);
    CTrapDispatcher::Destroy();
    EXPECT_FALSE(Listening(port)) << "the listener closes with its last dependent";

    // The second switch without a port stays off and reports 161.
    prefs.itsValues[XPrefsReader::kPrefOtherTrapPort] = 0;
    CTrapDispatcher::Initialize();
    EXPECT_FALSE(CTrapDispatcher::GetOtherListenForTraps(&got));
    EXPECT_EQ(got, 161);
    EXPECT_ASSERTION(CTrapDispatcher::Initialize(), "cDispatcher == NULL");
}

TEST_F(TrapDispatcher, SecondPortSwitch) {
    UInt16 p1 = tqtest::FreeUdpPort(), p2 = tqtest::FreeUdpPort();
    ASSERT_NE(p1, p2);
    // No instance yet: false, the port left as it was.
    UInt16 got = 77;
    EXPECT_FALSE(CTrapDispatcher::GetOtherListenForTraps(&got));
    EXPECT_EQ(got, 77);
    EXPECT_FALSE(CTrapDispatcher::GetDefaultListenForTraps());

    CTrapDispatcher::SetOtherListenForTraps(TRUE, p1);
    EXPECT_TRUE(Listening(p1));
    EXPECT_EQ(prefs.itsValues[XPrefsReader::kPrefOtherTrapListen], 1);
    EXPECT_EQ(UInt16(prefs.itsValues[XPrefsReader::kPrefOtherTrapPort]), p1);
    CSocketEnvelope* first = CNetworkServices::FindIP_UDP_Custom(0, p1);

    // On again with the same port: nothing at all.
    CTrapDispatcher::SetOtherListenForTraps(TRUE, p1);
    EXPECT_EQ(CNetworkServices::FindIP_UDP_Custom(0, p1), first);

    // Another port: the old listener goes, the new one opens.
    CTrapDispatcher::SetOtherListenForTraps(TRUE, p2);
    EXPECT_FALSE(Listening(p1));
    EXPECT_TRUE(Listening(p2));
    EXPECT_TRUE(CTrapDispatcher::GetOtherListenForTraps(&got));
    EXPECT_EQ(got, p2);

    // Off closes it; changing the port while off opens nothing.
    CTrapDispatcher::SetOtherListenForTraps(FALSE, p2);
    EXPECT_FALSE(Listening(p2));
    CTrapDispatcher::SetOtherListenForTraps(FALSE, p1);
    EXPECT_FALSE(Listening(p1));
    EXPECT_FALSE(CTrapDispatcher::GetOtherListenForTraps(&got));
    EXPECT_EQ(got, p1);

    // On with no port: the switch stays off rather than listen nowhere.
    CTrapDispatcher::SetOtherListenForTraps(TRUE, 0);
    EXPECT_FALSE(CTrapDispatcher::GetOtherListenForTraps(&got));
    EXPECT_EQ(got, 161);

    // The standard port's switch is stored inverted.
    CTrapDispatcher::SetDefaultListenForTraps(FALSE);
    EXPECT_EQ(prefs.itsValues[XPrefsReader::kPrefNoTrapListen], 1);
    EXPECT_FALSE(CNetworkServices::GetUDPTrapSocket()->IsOpened());
}

TEST_F(TrapDispatcher, APortThatCannotBeOpened) {
    // Bound to every address: nothing else can bind the port.
    auto holder = std::make_unique<tqtest::PlainUDP>(0);
    UInt16 port = holder->Port();
    tqtest::CapturingDebug debug;
    CTrapDispatcher::SetOtherListenForTraps(TRUE, port);
    EXPECT_FALSE(CTrapDispatcher::IsSetOtherTrapListen(port)) << "what the settings code reports";
    UInt16 got = 0;
    EXPECT_TRUE(CTrapDispatcher::GetOtherListenForTraps(&got)) << "the switch stays on";
    debug.itsText.clear();
    CTrapDispatcher::SetOtherListenForTraps(FALSE, port);
    EXPECT_EQ(debug.itsText, "CNetworkServices::CancelIP_UDP_Custom -- unknown UDP socket. port = " +
                                 std::to_string(port) + "\r");
    EXPECT_FALSE(CTrapDispatcher::GetOtherListenForTraps(&got));

    // Turning it on again tries again.
    holder.reset();
    CTrapDispatcher::SetOtherListenForTraps(TRUE, port);
    EXPECT_TRUE(CTrapDispatcher::IsSetOtherTrapListen(port));
}

namespace {

// A held datagram whose socket reports kernel drops once.
class DroppingDatagram : public tqtest::HeldDatagram {
public:
    UInt32 TakeDropCount() override { return std::exchange(itsDrops, 0u); }
    UInt32 itsDrops = 0;

protected:
    ~DroppingDatagram() override = default;
};

}  // namespace

TEST_F(TrapDispatcher, WhatIsNotLoggedIsCountedAndSummedOnceAMinute) {
    tqtest::FakeTicks ticks(5000);
    UMIB::Initialize();
    CTrapDispatcher::Initialize();
    CTrapDispatcher* d = CTrapDispatcher::GetDispatcher();
    DroppingDatagram* sock = New<DroppingDatagram>([](DroppingDatagram* s) {
        s->IHeldDatagram(CSocket::kIPUDPSocket, CNetworkServices::kUDPTrapSocketID);
    });
    RSNMPPkt v2(RSNMPPkt::kTrapV2);
    v2.SetVersion(1);
    v2.AddVariable("1.3.6.1.2.1.1.3.0");
    unsigned char bytes[200];
    SInt32 length = sizeof bytes;
    ASSERT_EQ(v2.Encode(bytes, length), 0);
    const std::string v2Trap(reinterpret_cast<char*>(bytes), size_t(length));
    auto deliver = [&](const std::string& data, UInt32 drops) {
        sock->itsDrops = drops;
        sock->Hold(0x7F000001, 40000, data, FALSE);
        d->ProviderChanged(sock, CSocket::kSocketDataReceived, sock);
    };

    tqtest::CapturingDebug debug;
    deliver(v2Trap, 0);
    deliver("\x30\x03\x02\x01", 5);
    for (int i = 0; i < 1000; ++i) deliver("junk", 0);
    CTrapDispatcher::IntakeCounts t = CTrapDispatcher::GetIntakeTotals();
    EXPECT_EQ(t.traps, 0u);
    EXPECT_EQ(t.notV1, 1u);
    EXPECT_EQ(t.undecodable, 1001u);
    EXPECT_EQ(t.kernelDrops, 5u);
    EXPECT_TRUE(dispatcher.Lines().empty());

    // Nothing until the minute that began with the first count is over.
    ticks.Set(CTrapDispatcher::kSummaryTicks);
    CTrapDispatcher::Poll();
    EXPECT_EQ(debug.itsText.find("Trap ports"), std::string::npos) << debug.itsText;
    ticks.Set(CTrapDispatcher::kSummaryTicks + 2);
    CTrapDispatcher::Poll();
    CTrapDispatcher::Poll();
    const std::string line = " Trap ports: 1007 datagrams not logged in the last minute (1 SNMPv2 or other PDUs, "
                             "1001 undecodable, 5 dropped by the kernel, 0 traps over their source's limit, 0 over "
                             "the limit of all sources)\r";
    ASSERT_NE(debug.itsText.find(line), std::string::npos) << debug.itsText;
    EXPECT_EQ(debug.itsText.find("Trap ports", debug.itsText.find(line) + line.size()), std::string::npos) << "one line";

    // The next minute starts with its own first count; the totals go on.
    // The turn writes a minute that is over before it reads datagrams.
    deliver(v2Trap, 2);
    ticks.Set(2 * CTrapDispatcher::kSummaryTicks + 10);
    CTrapDispatcher::Poll();
    EXPECT_NE(debug.itsText.find("(1 SNMPv2 or other PDUs, 0 undecodable, 2 dropped by the kernel, 0 traps over"),
              std::string::npos)
        << debug.itsText;
    d->ProviderChanged(sock, CSocket::kSocketDataReceived, sock);
    EXPECT_EQ(CTrapDispatcher::GetIntakeTotals().notV1, 3u);
    CObject::ForgetCObject(&sock);
    CTrapDispatcher::Destroy();
    UMIB::Destroy();
}

namespace {

// A map with a real event-line dispatcher, for the lines traps write.
class TrapLines : public tqtest::LoggedMapFixture {
protected:
    // An SNMPv1 trap naming the agent: coldStart, or another generic type.
    static std::string ColdStart(UInt32 agent, SInt32 generic = 0) {
        RSNMPPkt pkt(RSNMPPkt::kTrapV1);
        pkt.SetEnterprise(RSNMPObjectID("1.3.6.1.4.1.8072.2.3"));
        pkt.SetAgentIPAddress(agent);
        pkt.SetGenericTrap(generic);
        pkt.AddVariable("1.3.6.1.2.1.1.3.0");
        unsigned char bytes[200];
        SInt32 length = sizeof bytes;
        EXPECT_EQ(pkt.Encode(bytes, length), 0);
        return std::string(reinterpret_cast<char*>(bytes), size_t(length));
    }
    // The lines since the last call, less their time stamp.
    std::vector<std::string> TakeLines() {
        std::vector<std::string> out;
        for (const std::string& line : itsLog->itsLines) out.push_back(line.size() > 16 ? line.substr(16) : line);
        itsLog->itsLines.clear();
        return out;
    }
    SInt32 TrapChanges() const {
        SInt32 n = 0;
        for (SInt32 code : itsRecorder->Codes()) n += code == CInternet::kRouterTrap ? 1 : 0;
        return n;
    }
    // The dispatcher with these limits of lines a second (0: the shipped
    // one), a map with a device at 10.1.2.3, and a socket that holds each
    // trap delivered.
    void Start(SInt32 perSource, SInt32 inAll) {
        itsPrefs.itsValues[XPrefsReader::kPrefNoTrapListen] = 1;
        itsPrefs.itsValues[XPrefsReader::kPrefTrapLinesPerSecond] = perSource;
        itsPrefs.itsValues[XPrefsReader::kPrefTrapLinesPerSecondInAll] = inAll;
        CNetworkServices::Initialize();
        UMIB::Initialize();
        itsDevice = Add("10.1.2.3");
        CTrapDispatcher::DependsOnTrapInfo(itsMap);
        itsSock = New<tqtest::HeldDatagram>([](tqtest::HeldDatagram* s) {
            s->IHeldDatagram(CSocket::kIPUDPSocket, CNetworkServices::kUDPTrapSocketID);
        });
    }
    void Deliver(UInt32 source, const std::string& trap) {
        itsSock->Hold(source, 40000, trap, FALSE);
        CTrapDispatcher::GetDispatcher()->ProviderChanged(itsSock, CSocket::kSocketDataReceived, itsSock);
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsSock);
        CTrapDispatcher::Destroy();
        UMIB::Destroy();
        CNetworkServices::Destroy();
        tqtest::LoggedMapFixture::TearDown();
    }

    std::string LastTrapText() const {
        Str255 text;
        itsDevice->GetLastTrapMessage(text);
        return tqtest::P(text);
    }

    tqtest::MemoryPrefs itsPrefs;
    tqtest::HeldDatagram* itsSock = nullptr;
    tqtest::MapDevice* itsDevice = nullptr;
    const std::string device = ColdStart(0x0A010203), nobody = ColdStart(0x0A090909);
};

}  // namespace

// A flood from one source writes its limit of lines a second, whether its
// traps go to a device or to nobody, and one line per source once the
// minute is over; a trap without its line formats nothing and only
// hurries the device's poll.
TEST_F(TrapLines, EachSourceWritesAtMostItsLimitASecondAndOneSumAMinute) {
    Start(3, 0);
    auto deliver = [&](UInt32 source, const std::string& trap, int times) {
        for (int i = 0; i < times; ++i) Deliver(source, trap);
    };
    const UInt32 a = 0x0A010203, b = 0x7F000002;
    const std::string deviceLine = "TRAP  10.1.2.3::  coldStart";
    const std::string nobodyLine = "trap  10.9.9.9 (not on map) :: coldStart (via 127.0.0.2)";

    deliver(a, device, 10);
    deliver(b, nobody, 10);
    using Lines = std::vector<std::string>;
    EXPECT_EQ(TakeLines(), (Lines{deviceLine, deviceLine, deviceLine, nobodyLine, nobodyLine, nobodyLine}));
    EXPECT_EQ(TrapChanges(), 3) << "only the traps with lines are told of";
    EXPECT_TRUE(itsDevice->IsHoldOffTimerSet() && itsDevice->HasAttribute(CRouter::kAttrTrapPending))
        << "every trap asks for the device's poll";
    EXPECT_EQ(CTrapDispatcher::GetIntakeTotals().traps, 20u);
    EXPECT_EQ(CTrapDispatcher::GetIntakeTotals().overLimit, 14u);

    // The next second: the limit again.
    itsTicks.Set(60);
    deliver(a, device, 4);
    EXPECT_EQ(TakeLines(), (Lines{deviceLine, deviceLine, deviceLine}));

    tqtest::CapturingDebug debug;
    itsTicks.Set(CTrapDispatcher::kSummaryTicks + 2);
    CTrapDispatcher::Poll();
    EXPECT_EQ(TakeLines(), (Lines{"trap  8 traps from 10.1.2.3 suppressed (more than 3 a second)",
                                  "trap  7 traps from 127.0.0.2 suppressed (more than 3 a second)"}));
    EXPECT_NE(debug.itsText.find(" Trap ports: 15 datagrams not logged in the last minute (0 SNMPv2 or other PDUs, "
                                 "0 undecodable, 0 dropped by the kernel, 15 traps over their source's limit, 0 "
                                 "over the limit of all sources)\r"),
              std::string::npos)
        << debug.itsText;
    CTrapDispatcher::Poll();
    EXPECT_EQ(TakeLines(), Lines{}) << "one line per source and minute";

    // A device's trap lines are muted only for that trap.
    deliver(a, device, 1);
    EXPECT_EQ(TakeLines(), Lines{deviceLine});
}

// Many sources, each within its own limit, write at most the limit of all
// sources together; the traps from the devices' addresses have a budget
// the others cannot spend, whatever agent the others name. Once the
// minute is over one line sums what all sources had suppressed, and how
// many of them were from devices.
TEST_F(TrapLines, AllSourcesTogetherWriteAtMostTheirLimitASecondAndOneSumAMinute) {
    Start(3, 5);
    auto deliver = [&](UInt32 source, const std::string& trap) { Deliver(source, trap); };
    // Ten sources, two traps each: the first five lines are written; the
    // device's trap after them has its line.
    for (UInt32 source = 0x7F000001; source <= 0x7F00000A; ++source) {
        deliver(source, nobody);
        deliver(source, nobody);
    }
    deliver(0x0A010203, device);
    using Lines = std::vector<std::string>;
    Lines lines = TakeLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "trap  10.9.9.9 (not on map) :: coldStart (via 127.0.0.3)");
    EXPECT_EQ(lines[5], "TRAP  10.1.2.3::  coldStart");
    EXPECT_EQ(TrapChanges(), 1) << "the device took its trap";
    EXPECT_EQ(CTrapDispatcher::GetIntakeTotals().traps, 21u);
    EXPECT_EQ(CTrapDispatcher::GetIntakeTotals().overAllLimit, 15u);
    EXPECT_EQ(CTrapDispatcher::GetIntakeTotals().overLimit, 0u);

    // A second later: the device's own traps, others' naming it (from the
    // budget of no device), and a second device whose traps name nobody
    // until the devices' five are spent.
    itsTicks.Set(60);
    Add("10.1.2.4");
    for (int i = 0; i < 3; ++i) deliver(0x0A010203, device);
    for (UInt32 source = 0x7F000101; source <= 0x7F000104; ++source) deliver(source, device);
    for (int i = 0; i < 3; ++i) deliver(0x0A010204, nobody);
    const std::string own = "TRAP  10.1.2.3::  coldStart", fromOther = "trap  10.9.9.9 (not on map) :: coldStart (via 10.1.2.4)";
    EXPECT_EQ(TakeLines(), (Lines{own, own, own, own + " (via 127.0.1.1)", own + " (via 127.0.1.2)",
                                  own + " (via 127.0.1.3)", own + " (via 127.0.1.4)", fromOther, fromOther}));
    EXPECT_EQ(TrapChanges(), 8);

    tqtest::CapturingDebug debug;
    itsTicks.Set(CTrapDispatcher::kSummaryTicks + 2);
    CTrapDispatcher::Poll();
    EXPECT_EQ(TakeLines(), Lines{"trap  16 traps from 9 sources suppressed (more than 5 a second from all "
                                 "sources), 1 of them from devices on a map"});
    EXPECT_NE(debug.itsText.find(" Trap ports: 16 datagrams not logged in the last minute (0 SNMPv2 or other PDUs, "
                                 "0 undecodable, 0 dropped by the kernel, 0 traps over their source's limit, 16 "
                                 "over the limit of all sources)\r"),
              std::string::npos)
        << debug.itsText;
    CTrapDispatcher::Poll();
    EXPECT_EQ(TakeLines(), Lines{}) << "one line a minute";

    // A minute of traps from no device only: the line as it was.
    for (UInt32 source = 0x7F000001; source <= 0x7F000006; ++source) deliver(source, nobody);
    EXPECT_EQ(TakeLines().size(), 5u);
    itsTicks.Set(2 * CTrapDispatcher::kSummaryTicks + 4);
    CTrapDispatcher::Poll();
    EXPECT_EQ(TakeLines(), Lines{"trap  1 traps from 1 sources suppressed (more than 5 a second from all sources)"});
}

// Which budget a trap spends and which device takes it, by its datagram
// source and its agent: a device's own address, an address of one of its
// interfaces, or neither. A host that names the device as its agent
// spends its own budget and that of no device, never the device's; a
// trap from a device's address spends the devices' whatever it names; a
// trap naming an interface's address goes to its device, never "(not on
// map)"; a muted trap leaves the device's text as it was and only hurries
// its poll.
TEST_F(TrapLines, TheBudgetFollowsTheDatagramsSourceAndTheDeviceTakesTrapsForAnyOfItsAddresses) {
    Start(3, 5);
    CNetwork* net = itsMap->AddNetwork(ID("10.1.7.0/24"));
    CLink* link = New<CLink>([this, net](CLink* l) { l->ILink(itsDevice, net, 2); });
    SKNodeAddr interfaceAddress;
    interfaceAddress->SetNodeAddr(kIPTransport, 0x0A010707);
    link->AddLinkAddress(interfaceAddress, 0xFFFFFF00);

    // A second device that only muted traps reach.
    tqtest::MapDevice* other = Add("10.1.2.5");
    const UInt32 D = 0x0A010203, I = 0x0A010707, X = 0x7F040009, N = 0x0A090909, E = 0x0A010205;
    const std::string own = "TRAP  10.1.2.3::  coldStart", nobodyLine = "trap  10.9.9.9 (not on map) :: coldStart";
    struct Row {
        UInt32 source, agent;
        SInt32 generic;
        std::string line;  // empty: none
    } rows[] = {
        // One host names the device: its own three lines, then none.
        {X, D, 0, own + " (via 127.4.0.9)"},
        {X, D, 0, own + " (via 127.4.0.9)"},
        {X, D, 0, own + " (via 127.4.0.9)"},
        {X, D, 2, ""},
        {X, I, 0, ""},
        {X, E, 0, ""},
        // The device's own traps, from its address and its interface's.
        {D, D, 0, own},
        {I, I, 0, own},
        // Two more lines spend the budget of no device.
        {0x7F000001, N, 0, nobodyLine + " (via 127.0.0.1)"},
        {0x7F000002, I, 0, own + " (via 127.0.0.2)"},
        {0x7F000003, D, 2, ""},
        // The devices' addresses, naming nobody, still have theirs.
        {D, N, 0, nobodyLine + " (via 10.1.2.3)"},
        {I, N, 0, nobodyLine + " (via 10.1.7.7)"},
    };
    int told = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << "source " << r.source << " agent " << r.agent);
        Deliver(r.source, ColdStart(r.agent, r.generic));
        const std::vector<std::string> lines = TakeLines();
        EXPECT_EQ(lines, r.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.line});
        told += r.line.rfind("TRAP", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(TrapChanges(), told);
    EXPECT_EQ(LastTrapText(), "coldStart (via 127.0.0.2)") << "the muted linkDown formatted nothing";
    Str255 text;
    other->GetLastTrapMessage(text);
    EXPECT_TRUE(other->IsHoldOffTimerSet() && text[0] == 0) << "a muted trap hurries the poll, and no more";
}
