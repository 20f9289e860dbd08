// The trap notifier against snmptrapd, inside a network namespace of the
// test's own (the notifier's port is always 162).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "CNetworkServices.h"
#include "CSNMPTrapNotifier.h"
#include "NotifyFixture.h"
#include "TestPeers.h"
#include "UMIB.h"

using tqtest::P;

namespace {

class TrapNotifierPeerTest : public tqtest::NotifyFixture {
protected:
    // Lookups finish only when PollLookups is called, so waiting has to drive them as well. The
    // condition is tested before the clock, and a false result means that the time ran out.
    static bool Until(const std::function<bool()>& done, int ms = 20000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            CSNMPTrapNotifier::PollLookups();
            usleep(2000);
        }
        return true;
    }
};

TEST_F(TrapNotifierPeerTest, SnmptrapdReceivesTheNotificationTrap) {
    TQ_REQUIRE_TOOL("snmptrapd");
    tqtest::NetNamespace ns("ntrap");
    ASSERT_TRUE(ns.Ok());
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("snmptrapd.conf"), "authCommunity log brackenfold\n");
    // No MIB files are loaded and -On prints numeric identifiers, so the output does not depend on
    // the machine's MIBs. The letters in the format label the fields searched for below. Two
    // addresses are served so that a change of target can be seen.
    tqtest::PeerProcess trapd({"snmptrapd", "-f", "-Lo", "-C", "-c", dir.File("snmptrapd.conf"), "-m", "", "-M",
                               "/dev/null", "-On", "-F", "TRAP %b E=%N G=%w S=%q V=%v\n", "udp:127.0.0.1:162",
                               "udp:127.0.0.2:162"},
                              {.netns = ns.Name(), .env = {"MIBS=", "MIBDIRS=/dev/null"}});
    // UDP does not report a missing receiver reliably, so a trap sent before the port is bound
    // would simply be lost.
    ASSERT_TRUE(trapd.WaitForUdpPort(162)) << trapd.Output();
    // A socket belongs to the namespace in which it is created. The test therefore enters it
    // before the network services start and before the notifier sends anything.
    tqtest::EnterNetns inside(ns);
    ASSERT_TRUE(inside.Ok());
    CNetworkServices::Initialize();
    UMIB::Initialize();
    // Counts the traps in everything the station has printed so far, so the number only grows.
    auto traps = [&] {
        std::string out = trapd.Output();
        size_t n = 0;
        for (size_t at = out.find("TRAP "); at != std::string::npos; at = out.find("TRAP ", at + 1)) ++n;
        return n;
    };

    CSNMPTrapNotifier* n = New<CSNMPTrapNotifier>(&CSNMPTrapNotifier::ISNMPTrapNotifier);
    EXPECT_EQ(Text([](CStream* s, const void* x) { const_cast<CSNMPTrapNotifier*>(
                                                        static_cast<const CSNMPTrapNotifier*>(x))->SaveXML(s); },
                   n),
              "<snmptrap address='' community='brackenfold'/>");
    n->SetAddressStr("127.0.0.1"_p);
    // A test notification: the four placeholders in their order.
    EXPECT_EQ(n->Notify("Ops"_p, nullptr), 0);
    // The output can arrive in pieces, so a count of 1 is not enough: the line break after "V="
    // shows that the variables are complete. Without "V=" the inner search starts at npos and
    // finds nothing, which keeps the wait going.
    ASSERT_TRUE(Until([&] { return traps() == 1 && trapd.Output().find("\n", trapd.Output().find("V=")) !=
                                                         std::string::npos; }))
        << trapd.Output();
    const std::string g = ".1.3.6.1.4.1.7319.2.1";
    const std::string out = trapd.Output();
    EXPECT_NE(out.find("->[127.0.0.1]:162"), std::string::npos) << out;
    // G=6 is the generic type for enterprise-specific traps, and S=.1 is the specific number. The
    // four variables are numbered .1.0 to .4.0 under the same base and separated by tabs.
    EXPECT_NE(out.find("E=" + g + " G=6 S=.1 V=" + g + ".1.0 = STRING: \"<Timestamp>\"\t" + g +
                       ".2.0 = STRING: \"<Event>\"\t" + g + ".3.0 = STRING: \"<Device Name>\"\t" + g +
                       ".4.0 = STRING: \"<Condition>\"\n"),
              std::string::npos)
        << out;

    // Another community is dropped by the station; a new address takes the
    // next trap.
    n->SetCommunity("not-the-one"_p);
    // The sender still gets 0, because the station drops the trap without an answer. Waiting for
    // the later trap "retargeted" gives this one time to show up before its absence is checked.
    EXPECT_EQ(n->SendTrap("wrong community"_p, "d"_p, "t"_p, "c"_p), 0);
    n->SetCommunity("brackenfold"_p);
    n->SetAddressStr("127.0.0.2"_p);
    EXPECT_EQ(n->SendTrap("retargeted"_p, "d"_p, "t"_p, "c"_p), 0);
    ASSERT_TRUE(Until([&] { return trapd.Output().find("retargeted") != std::string::npos; })) << trapd.Output();
    EXPECT_EQ(trapd.Output().find("wrong community"), std::string::npos);
    EXPECT_NE(trapd.Output().find("->[127.0.0.2]:162"), std::string::npos) << trapd.Output();

    // A name is looked up without holding up the caller; the trap goes
    // out with the answer, and the answer is kept for the next one.
    n->SetAddressStr("localhost"_p);
    EXPECT_EQ(n->SendTrap("by name"_p, "d"_p, "t"_p, "c"_p), 0);
    // Until has not run since the call, so the lookup must still be open here.
    EXPECT_TRUE(n->IsLookingUp());
    ASSERT_TRUE(Until([&] { return trapd.Output().find("by name") != std::string::npos; })) << trapd.Output();
    EXPECT_EQ(n->GetTarget(), 0x7F000001u);
    EXPECT_TRUE(TakeLines().empty());

    // A name that does not resolve: nothing is sent, one failure line
    // with the resolver's error.
    const size_t before = traps();
    n->SetAddressStr("no-such-host.invalid"_p);
    EXPECT_EQ(n->SendTrap("unresolved"_p, "d"_p, "t"_p, "c"_p), 0);
    // Resolving can run into the resolver's own timeouts, hence a minute in place of the usual 20
    // seconds. SendTrap had already returned 0, so the failure is known only from the event line.
    ASSERT_TRUE(Until([&] { return !n->IsLookingUp(); }, 60000));
    std::vector<std::string> lines = TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ERR!"), std::string::npos);
    EXPECT_NE(lines[0].find("SNMP Trap Failure: Couldn't resolve trap target \"no-such-host.invalid\". Error = -230"),
              std::string::npos)
        << lines[0];
    // The community serves as a password in SNMP and must not appear in the event line.
    EXPECT_EQ(lines[0].find("brackenfold"), std::string::npos);
    // A trap sent by mistake needs a moment to arrive. Counting at once could miss it.
    usleep(200000);
    EXPECT_EQ(traps(), before);
    n->Dispose();
    // The services are taken down in the reverse order of their start, after the notifier that
    // used them is gone.
    UMIB::Destroy();
    CNetworkServices::Destroy();
}

}  // namespace
