// An auto-discovery from outside, in the program's own network namespace:
// a stock snmpd answers on 127.0.0.1, Network > Auto-Discover... starts
// from that address (the networks found not scanned, so the run ends with
// the agent's own routes), and the status window ends with "Done. Press
// button to resume normal polling." with the agent's device on the map.
// The Automatic device that finds the agent is replaced by an SNMP one in
// the middle of the run, under every follower of the old device (the
// Device List's entry among them). Return ends the run; the saved map
// holds the device.
#include <gtest/gtest.h>

#include <string>

#include "TestPeers.h"
#include "TestSupport.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/ProgramTest.h"
#include "support/XvfbServer.h"

namespace {

// A device view of the window whose name is one of the two.
bool HasDevice(const qttest::InspectorState& state, UInt32 window, const std::string& a, const std::string& b) {
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window && view.className == "CRouterPane" && (view.name == a || view.name == b))
            return true;
    return false;
}

class TopowatcherUnderXvfbDiscovery : public guitest::ProgramTest {};
TQ_ON_EACH_DESKTOP(TopowatcherUnderXvfbDiscovery);

TEST_P(TopowatcherUnderXvfbDiscovery, ADiscoveryFromAnSNMPAgentEndsDoneWithItsDeviceOnTheMap) {
    TQ_REQUIRE_TOOL("snmpd");
    tqtest::WriteFileBytes(dir.File("snmpd.conf"),
                           "agentAddress udp:127.0.0.1:161\nrocommunity public\nsysName disc.test\n");
    tqtest::PeerProcess snmpd({"snmpd", "-f", "-Lo", "-C", "-c", dir.File("snmpd.conf")},
                              {.env = {"MIBS=", "MIBDIRS=/dev/null", "SNMP_PERSISTENT_DIR=" + dir.File("state")}});
    ASSERT_TRUE(snmpd.WaitForUdpPort(161)) << snmpd.Output();

    const std::string mapFile = guitest::WriteFixtureSettings(dir, "10.0.0.1");
    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    const UInt32 mapNumber = window.number;

    // Network > Auto-Discover..., the Network menu's first item: the
    // fourth menu of the bar.
    Focus("fixture.map");
    ASSERT_TRUE(server.ClickAt(SInt16(window.bounds.left + 8), SInt16(window.bounds.top - 8)));
    state = qttest::WaitInspector(Inspector(), [](const qttest::InspectorState& s) {
        return guitest::OpenBarMenu(s) == "Topowatcher";
    });
    // Each key once the menu of the one before is open.
    for (int n = 0; n < 12 && guitest::OpenBarMenu(state) != "Network"; ++n) {
        const std::string before = guitest::OpenBarMenu(state);
        ASSERT_TRUE(server.Key("Right"));
        state = qttest::WaitInspector(Inspector(), [&](const qttest::InspectorState& s) {
            return !guitest::OpenBarMenu(s).empty() && guitest::OpenBarMenu(s) != before;
        });
        ASSERT_NE(guitest::OpenBarMenu(state), before) << InspectorText();
    }
    ASSERT_TRUE(state.FindMenu("Network") && state.FindMenu("Network")->open)
        << InspectorText();
    ASSERT_TRUE(server.Key("Return"));
    auto dialogShown = [](const qttest::InspectorState& s) {
        return s.FindWindow("Automatic Device Discovery") != nullptr;
    };
    state = qttest::WaitInspector(Inspector(), dialogShown);
    const qttest::InspectorWindow* dialog = state.FindWindow("Automatic Device Discovery");
    ASSERT_TRUE(OnScreen("Automatic Device Discovery"));
    ASSERT_NE(dialog, nullptr) << InspectorText();

    // The starting address and the community typed into their fields; the
    // networks found are not scanned (the agent's loopback network would
    // be a /8).
    auto typeInto = [&](SInt32 item, const std::string& text) {
        SInt16 h = 0, v = 0;
        ASSERT_TRUE(guitest::ViewCentre(state, *dialog, item, &h, &v)) << InspectorText();
        ASSERT_TRUE(server.ClickAt(h, v));
        ASSERT_TRUE(server.Key("ctrl+a"));
        server.Run({"xdotool", "type", "--delay", "30", text});
    };
    typeInto(1, "127.0.0.1");
    typeInto(2, "public");
    SInt16 h = 0, v = 0;
    ASSERT_TRUE(guitest::ViewCentre(state, *dialog, 6, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));
    auto unchecked = [](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* d = s.FindWindow("Automatic Device Discovery");
        if (!d) return false;
        for (const qttest::InspectorItem& item : s.items)
            if (item.window == d->number && item.number == 6) return item.value == 0;
        return false;
    };
    state = qttest::WaitInspector(Inspector(), unchecked);
    ASSERT_TRUE(unchecked(state)) << InspectorText();
    ASSERT_TRUE(server.Key("Return"));

    const std::string done = "Done. Press button to resume normal polling.";
    // The status window's labels are "text" lines of the inspector.
    auto finished = [&](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* status = s.FindWindow("Discovery Status");
        if (!status || !HasDevice(s, mapNumber, "127.0.0.1", "disc.test")) return false;
        const std::string head = "text " + std::to_string(status->number) + " ";
        for (const std::string& line : tqtest::SplitLines(InspectorText()))
            if (line.rfind(head, 0) == 0 && line.find(done) != std::string::npos) return true;
        return false;
    };
    state = qttest::WaitInspector(Inspector(), finished, 180);
    ASSERT_TRUE(finished(state)) << InspectorText() << "\n" << snmpd.Output();

    // Return in the map is the window's Done: the window goes and normal
    // polling resumes. The map, saved, holds the agent's device.
    Focus("fixture.map");
    ASSERT_TRUE(server.Key("Return"));
    state = qttest::WaitInspector(Inspector(),
                                  [](const qttest::InspectorState& s) { return !s.FindWindow("Discovery Status"); });
    ASSERT_EQ(state.FindWindow("Discovery Status"), nullptr) << InspectorText();
    const std::string before = tqtest::ReadFileBytes(mapFile);
    ASSERT_TRUE(server.Key("ctrl+s"));
    state = qttest::WaitInspector(Inspector(),
                                  [&](const qttest::InspectorState&) { return tqtest::ReadFileBytes(mapFile) != before; });
    ASSERT_NE(tqtest::ReadFileBytes(mapFile), before);
    EXPECT_EQ(program->Quit(), 0);

    const std::string codec = std::string(TQ_SOURCE_DIR) + "/tests/model/data";
    const std::string addresses = tqtest::RunOracle(
        "/usr/bin/python3 -c \"import sys; sys.path.insert(0, sys.argv[1]); import tqmapfile; "
        "d = tqmapfile.decode(open(sys.argv[2], 'rb').read()); "
        "[print('%08x' % f['device']['addr']) for c, f in d['records'] if c in ('Rtr0', 'Rtr1')]\" '" + codec +
        "' '" + mapFile + "'");
    EXPECT_NE(addresses.find("7f000001"), std::string::npos) << addresses;
}

}  // namespace
