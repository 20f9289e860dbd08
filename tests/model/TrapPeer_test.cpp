// Traps from snmptrap, in a network namespace of the test's own so that
// port 162 is nobody else's (the privileged helper opens it there): a v1
// trap reaches the map owning its agent address, by main address first and
// then by any address; a trap nobody takes and one that does not decode
// become "trap" event lines; an SNMPv2 trap is dropped without a word. The
// second trap port carries traps the same way.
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

        // By main address; the real source is shown beside the agent.
        a->itsAnswers = {{"trap", 1}};
        {
            tqtest::CapturingDebug debug;
            trap("1", 162, "10.1.2.3");
            EXPECT_EQ(asked, (Lines{"A.trap 10.1.2.3", "B.trap 10.1.2.3"}));
            EXPECT_NE(debug.itsText.find(" Trap for agent 10.1.2.3 received from 127.0.0.1\r"), std::string::npos)
                << debug.itsText;
        }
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
                  Lines{"trap|10.9.9.9 (not on map) :: " + std::string(kEnterprise) + ", generic=6, specific=17"});

        // SNMPv2 traps are not this receiver's: no map, no line.
        trap("2c", 162, "");
        EXPECT_TRUE(asked.empty());
        EXPECT_TRUE(dispatcher.Lines().empty());

        // A datagram that looks like SNMP but does not decode.
        tqtest::PlainUDP sender;
        sender.SendTo(162, std::string("\x30\x03\x02\x01", 4));
        for (int i = 0; i < 200 && dispatcher.Lines().empty(); ++i) {
            CNetworkServices::Poll();
            usleep(10000);
        }
        ASSERT_EQ(dispatcher.Lines().size(), 1u);
        const std::string expected = "trap|An error occurred while processing a SNMP trap from 127.0.0.1. (err = ";
        EXPECT_EQ(dispatcher.Lines()[0].rfind(expected, 0), 0u)
            << dispatcher.Lines()[0];
        EXPECT_TRUE(asked.empty());

        CObject::ForgetCObject(&a);
        CObject::ForgetCObject(&b);
        CTrapDispatcher::Destroy();
        UMIB::Destroy();
        CNetworkServices::Destroy();
    }
    XSocketUtils::StopAuthDaemon();
}
