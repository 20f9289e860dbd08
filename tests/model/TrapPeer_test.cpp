// Traps from snmptrap, in a network namespace of the test's own so that
// port 162 is nobody else's (the privileged helper opens it there): a v1
// trap reaches the map owning its agent address, by main address first and
// then by any address; a trap nobody takes becomes a "trap" event line; an
// SNMPv2 trap and a datagram that does not decode are only counted. The
// second trap port carries traps the same way. Then the texts: each
// generic trap through a real map and the event-line dispatcher, as the
// event log gets it.
#include <gtest/gtest.h>

#include <unistd.h>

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
    // The lines since the last call, less their 14-character time stamp
    // and its two blanks.
    Lines TakeLines() {
        Lines out;
        for (const std::string& line : itsLog->itsLines) out.push_back(line.size() > 16 ? line.substr(16) : line);
        itsLog->itsLines.clear();
        return out;
    }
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
    tqtest::MemoryPrefs prefs;
    prefs.itsValues[XPrefsReader::kPrefNoTrapListen] = 1;
    prefs.itsValues[XPrefsReader::kPrefOtherTrapListen] = 1;
    prefs.itsValues[XPrefsReader::kPrefOtherTrapPort] = port;
    CNetworkServices::Initialize();
    UMIB::Initialize();
    Add("127.0.0.1", kPing);
    CTrapDispatcher::DependsOnTrapInfo(itsMap);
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
                                 "undecodable, 0 dropped by the kernel)\r"),
              std::string::npos)
        << debug.itsText;

    CTrapDispatcher::Destroy();
    UMIB::Destroy();
    CNetworkServices::Destroy();
}
