// Traps from snmptrap, in a network namespace of the test's own so that
// port 162 is nobody else's (the privileged helper opens it there): a v1
// trap reaches the map owning its agent address, by main address first and
// then by any address; a trap nobody takes becomes a "trap" event line; an
// SNMPv2 trap and a datagram that does not decode are only counted. The
// second trap port carries traps the same way. Then the texts: each
// generic trap through a real map and the event-line dispatcher, as the
// event log gets it; and a flood, whose lines each source's limit bounds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "CNetworkServices.h"
#include "CTrapDispatcher.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UMIB.h"
#include "XPrefsReader.h"
#include "XSocketUtils.h"
#include "support/FakeMap.h"
#include "support/LoggedMapFixture.h"
#include "support/FakePrefs.h"
#include "support/SocketTestSupport.h"

namespace {

typedef std::vector<std::string> Lines;

const char* const kEnterprise = "1.3.6.1.4.1.8072.2.3";

}  // namespace

TEST(TrapPeer, SnmptrapToTheMapsOrTheTrapLog) {
    TQ_REQUIRE_TOOL("snmptrap");
    tqtest::NetNamespace ns("trap");
    ASSERT_TRUE(ns.Ok());
    XSocketUtils::StopAuthDaemon();
    XSocketUtils::SetAuthDaemonPathName(TQ_HELPER_PROGRAM);
    {
        tqtest::EnterNetns inside(ns);
        ASSERT_TRUE(inside.Ok());
        const UInt16 otherPort = 16200;
        tqtest::MemoryPrefs prefs;
        prefs.itsValues[XPrefsReader::kPrefNoTrapListen] = 0;
        prefs.itsValues[XPrefsReader::kPrefOtherTrapListen] = 1;
        prefs.itsValues[XPrefsReader::kPrefOtherTrapPort] = otherPort;
        tqtest::DispatcherInstalled dispatcher;
        CNetworkServices::Initialize();
        UMIB::Initialize();
        Lines asked;
        tqtest::FakeMap* a = New<tqtest::FakeMap>(&tqtest::FakeMap::IFakeMap, "A", &asked);
        tqtest::FakeMap* b = New<tqtest::FakeMap>(&tqtest::FakeMap::IFakeMap, "B", &asked);
        CTrapDispatcher::DependsOnTrapInfo(a);
        CTrapDispatcher::DependsOnTrapInfo(b);
        EXPECT_EQ(CNetworkServices::GetUDPTrapSocket()->GetSocketPortNum(), 162);
        EXPECT_TRUE(CTrapDispatcher::IsSetOtherTrapListen(otherPort));

        // Sends with snmptrap inside the namespace, then polls until the
        // maps were asked or an event line came.
        auto trap = [&](const std::string& version, UInt16 port, const std::string& agent) {
            asked.clear();
            dispatcher.Lines().clear();
            std::vector<std::string> argv = {"snmptrap", "-m", "", "-M", "/dev/null", "-v", version, "-c", "public",
                                             "127.0.0.1:" + std::to_string(port)};
            if (version == "1")
                argv.insert(argv.end(), {kEnterprise, agent, "6", "17", ""});
            else
                argv.insert(argv.end(), {"", "1.3.6.1.6.3.1.1.5.1"});
            argv.insert(argv.end(), {"1.3.6.1.2.1.1.5.0", "s", "hello"});
            std::string out;
            EXPECT_EQ(ns.Run(argv, &out), 0) << out;
            for (int i = 0; i < 200 && asked.empty() && dispatcher.Lines().empty(); ++i) {
                CNetworkServices::Poll();
                usleep(10000);
            }
        };

        // By main address.
        a->itsAnswers = {{"trap", 1}};
        trap("1", 162, "10.1.2.3");
        EXPECT_EQ(asked, (Lines{"A.trap 10.1.2.3", "B.trap 10.1.2.3"}));
        EXPECT_TRUE(dispatcher.Lines().empty());

        // A secondary address of a device on map B, through the second port.
        a->itsAnswers = {};
        b->itsAnswers = {{"trapAny", 1}};
        trap("1", otherPort, "10.7.7.7");
        EXPECT_EQ(asked, (Lines{"A.trap 10.7.7.7", "B.trap 10.7.7.7", "A.trapAny 10.7.7.7", "B.trapAny 10.7.7.7"}));
        EXPECT_TRUE(dispatcher.Lines().empty());

        // Nobody's.
        b->itsAnswers = {};
        trap("1", 162, "10.9.9.9");
        EXPECT_EQ(dispatcher.Lines(),
                  Lines{"trap|10.9.9.9 (not on map) :: " + std::string(kEnterprise) + " (17)  { \"hello\" } (via 127.0.0.1)"});

        // SNMPv2 traps are not this receiver's: no map, no line.
        trap("2c", 162, "");
        EXPECT_TRUE(asked.empty());
        EXPECT_TRUE(dispatcher.Lines().empty());

        // A datagram that looks like SNMP but does not decode: counted.
        const UInt32 undecodable = CTrapDispatcher::GetIntakeTotals().undecodable;
        tqtest::PlainUDP sender;
        sender.SendTo(162, std::string("\x30\x03\x02\x01", 4));
        for (int i = 0; i < 200 && CTrapDispatcher::GetIntakeTotals().undecodable == undecodable; ++i) {
            CNetworkServices::Poll();
            usleep(10000);
        }
        EXPECT_EQ(CTrapDispatcher::GetIntakeTotals().undecodable, undecodable + 1);
        EXPECT_TRUE(dispatcher.Lines().empty());
        EXPECT_TRUE(asked.empty());

        CObject::ForgetCObject(&a);
        CObject::ForgetCObject(&b);
        CTrapDispatcher::Destroy();
        UMIB::Destroy();
        CNetworkServices::Destroy();
    }
    XSocketUtils::StopAuthDaemon();
}

namespace {

class TrapTextPeer : public tqtest::LoggedMapFixture {
protected:
    // Traps on the second port alone, for a map with a device at 127.0.0.1.
    void ListenOnSecondPort(UInt16 port) {
        itsPrefs.itsValues[XPrefsReader::kPrefNoTrapListen] = 1;
        itsPrefs.itsValues[XPrefsReader::kPrefOtherTrapListen] = 1;
        itsPrefs.itsValues[XPrefsReader::kPrefOtherTrapPort] = port;
        CNetworkServices::Initialize();
        UMIB::Initialize();
        Add("127.0.0.1", kPing);
        CTrapDispatcher::DependsOnTrapInfo(itsMap);
    }

    // The lines since the last call, less their 14-character time stamp
    // and its two blanks.
    Lines TakeLines() {
        Lines out;
        for (const std::string& line : itsLog->itsLines) out.push_back(line.size() > 16 ? line.substr(16) : line);
        itsLog->itsLines.clear();
        return out;
    }

    tqtest::MemoryPrefs itsPrefs;
};

}  // namespace

TEST_F(TrapTextPeer, EachGenericTrapAsTheEventLogGetsIt) {
    TQ_REQUIRE_TOOL("snmptrap");
    tqtest::NetNamespace ns("traptext");
    ASSERT_TRUE(ns.Ok());
    // An interface besides the loopback: snmptrap's own address for an
    // empty agent.
    ASSERT_TRUE(ns.AddVeth());
    tqtest::EnterNetns inside(ns);
    ASSERT_TRUE(inside.Ok());
    const UInt16 port = 16210;
    ListenOnSecondPort(port);
    ASSERT_TRUE(CTrapDispatcher::IsSetOtherTrapListen(port));

    // Sends one trap and polls until a line came or the counts moved.
    auto send = [&](std::vector<std::string> args) {
        std::vector<std::string> argv = {"snmptrap", "-m", "", "-M", "/dev/null", "-c", "public",
                                         "127.0.0.1:" + std::to_string(port)};
        argv.insert(argv.begin() + 5, args.begin(), args.begin() + 2);
        argv.insert(argv.end(), args.begin() + 2, args.end());
        std::string out;
        EXPECT_EQ(ns.Run(argv, &out), 0) << out;
        const UInt32 before = CTrapDispatcher::GetIntakeTotals().notV1;
        for (int i = 0; i < 300 && itsLog->itsLines.empty() && CTrapDispatcher::GetIntakeTotals().notV1 == before;
             ++i) {
            CNetworkServices::Poll();
            usleep(10000);
        }
        return TakeLines();
    };
    const std::string ent = "1.3.6.1.4.1.8072.2.3";
    struct Case {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"-v", "1", ent, "127.0.0.1", "0", "0", ""}, "TRAP  127.0.0.1::  coldStart"},
        {{"-v", "1", ent, "127.0.0.1", "1", "0", ""}, "TRAP  127.0.0.1::  warmStart"},
        {{"-v", "1", ent, "127.0.0.1", "2", "0", "", "1.3.6.1.2.1.2.2.1.1.3", "i", "3"},
         "TRAP  127.0.0.1::  linkDown, ifIndex = 3"},
        {{"-v", "1", ent, "127.0.0.1", "3", "0", ""}, "TRAP  127.0.0.1::  linkUp, ifIndex = 0"},
        {{"-v", "1", ent, "127.0.0.1", "4", "0", ""}, "TRAP  127.0.0.1::  authenticationFailure"},
        {{"-v", "1", ent, "127.0.0.1", "5", "0", "", "1.3.6.1.2.1.8.5.1.2.10.1.1.1", "a", "10.1.1.1"},
         "TRAP  127.0.0.1::  egpNeighborLoss, egpNeighAddr = 10.1.1.1"},
        {{"-v", "1", ent, "127.0.0.1", "6", "17", "", "1.3.6.1.2.1.1.5.0", "s", "hello", "1.3.6.1.2.1.1.2.0", "o",
          "1.3.6.1.4.1.9"},
         "TRAP  127.0.0.1::  " + ent + " (17)  { \"hello\", 1.3.6.1.4.1.9 }"},
        // A line break in a value neither ends nor splits the line.
        {{"-v", "1", ent, "127.0.0.1", "6", "2", "", "1.3.6.1.2.1.1.5.0", "s", "one\r\n10/10 10:10:10  DOWN  x"},
         "TRAP  127.0.0.1::  " + ent + " (2)  { \"one  10/10 10:10:10  DOWN  x\" }"},
        // Nobody's agent, sent as snmptrap's own address, which is not the
        // loopback the datagram comes from.
        {{"-v", "1", ent, "", "0", "0", ""}, "trap  " + ns.InsideAddress() + " (not on map) :: coldStart (via 127.0.0.1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(send(c.args), Lines{c.line});
    }

    // An SNMPv2 trap is counted, not logged, and the minute's line sums it.
    tqtest::CapturingDebug debug;
    const CTrapDispatcher::IntakeCounts before = CTrapDispatcher::GetIntakeTotals();
    EXPECT_EQ(send({"-v", "2c", "", "1.3.6.1.6.3.1.1.5.1"}), Lines{});
    EXPECT_EQ(CTrapDispatcher::GetIntakeTotals().notV1, before.notV1 + 1);
    CTrapDispatcher::Poll();
    EXPECT_EQ(debug.itsText.find("Trap ports"), std::string::npos);
    itsTicks.Set(CTrapDispatcher::kSummaryTicks + 2);
    CTrapDispatcher::Poll();
    EXPECT_NE(debug.itsText.find(" Trap ports: 1 datagrams not logged in the last minute (1 SNMPv2 or other PDUs, 0 "
                                 "undecodable, 0 dropped by the kernel, 0 traps over their source's limit, 0 over the limit of all sources)\r"),
              std::string::npos)
        << debug.itsText;

    CTrapDispatcher::Destroy();
    UMIB::Destroy();
    CNetworkServices::Destroy();
}

// 200,000 traps as fast as Python sends them, half from 127.0.0.1 for the
// device there and half from 127.0.0.2 for an agent on no map, each one
// first made by snmptrap: with the tick clock held within one second, each
// source writes its 100 lines at most, and one line each once the minute
// is over sums the rest of what came in.
TEST_F(TrapTextPeer, AFloodOfTrapsWritesAtMostItsLimitOfLinesPerSourceASecond) {
    TQ_REQUIRE_TOOL("snmptrap");
    const UInt16 port = tqtest::FreeUdpPort();
    ListenOnSecondPort(port);
    ASSERT_TRUE(CTrapDispatcher::IsSetOtherTrapListen(port));

    const char* const kFlood = R"(
import socket, subprocess, sys
port = int(sys.argv[1])
capture = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
capture.bind(("127.0.0.1", 0))
capture.settimeout(10)
def made_by_snmptrap(agent):
    subprocess.run(["snmptrap", "-m", "", "-M", "/dev/null", "-v", "1", "-c", "public",
                    "127.0.0.1:%d" % capture.getsockname()[1], "1.3.6.1.4.1.8072.2.3", agent, "0", "0", ""],
                   check=True)
    return capture.recv(2048)
device, nobody = made_by_snmptrap("127.0.0.1"), made_by_snmptrap("10.9.9.9")
a = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
a.bind(("127.0.0.1", 0))
b = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
b.bind(("127.0.0.2", 0))
sent = 0
for i in range(100000):
    for s, trap in ((a, device), (b, nobody)):
        try:
            s.sendto(trap, ("127.0.0.1", port))
            sent += 1
        except OSError:
            pass
print("sent", sent, flush=True)
)";
    tqtest::PeerProcess flood({"/usr/bin/python3", "-c", kFlood, std::to_string(port)});
    ASSERT_NE(flood.Pid(), 0);
    // Bounds the wait only; the clock the limit reads stays where it is.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (flood.Running() && std::chrono::steady_clock::now() < end) CNetworkServices::Poll();
    ASSERT_NE(flood.Output().find("sent "), std::string::npos) << flood.Output();
    for (int quiet = 0; quiet < 20 && std::chrono::steady_clock::now() < end; ++quiet) {
        const UInt32 before = CTrapDispatcher::GetIntakeTotals().traps;
        for (int i = 0; i < 1000; ++i) CNetworkServices::Poll();
        if (CTrapDispatcher::GetIntakeTotals().traps != before) quiet = 0;
        usleep(5000);
    }
    const UInt32 received = CTrapDispatcher::GetIntakeTotals().traps;
    ASSERT_GT(received, 400u) << "too few traps came through to tell";

    size_t deviceLines = 0, nobodyLines = 0;
    const Lines lines = TakeLines();
    for (const std::string& line : lines) {
        if (line == "TRAP  127.0.0.1::  coldStart")
            ++deviceLines;
        else if (line == "trap  10.9.9.9 (not on map) :: coldStart (via 127.0.0.2)")
            ++nobodyLines;
        else
            ADD_FAILURE() << line;
    }
    EXPECT_LE(deviceLines, 100u);
    EXPECT_LE(nobodyLines, 100u);
    EXPECT_EQ(CTrapDispatcher::GetIntakeTotals().overLimit, received - lines.size());

    itsTicks.Set(CTrapDispatcher::kSummaryTicks + 2);
    CTrapDispatcher::Poll();
    const Lines sums = TakeLines();
    ASSERT_LE(sums.size(), 2u);
    UInt32 suppressed = 0;
    for (const std::string& line : sums) {
        unsigned count = 0, last = 0;
        char tail[64] = {};
        ASSERT_EQ(sscanf(line.c_str(), "trap  %u traps from 127.0.0.%u suppressed %63[^\n]", &count, &last, tail), 3)
            << line;
        EXPECT_TRUE(last == 1 || last == 2) << line;
        EXPECT_EQ(std::string(tail), "(more than 100 a second)") << line;
        suppressed += count;
    }
    EXPECT_EQ(suppressed + lines.size(), received);

    CTrapDispatcher::Destroy();
    UMIB::Destroy();
    CNetworkServices::Destroy();
}
