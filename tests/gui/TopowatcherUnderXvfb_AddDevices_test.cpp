// The program on a virtual X server adds devices by name: Add Device(s)
// of the Network menu looks the names up through the system's resolver,
// which asks dnsmasq on 127.0.0.1:53 of the test's own network alone.
#include <sched.h>
#include <sys/mount.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TestPeers.h"
#include "TestSupport.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/XvfbServer.h"

namespace {

// Before any thread starts: a mount namespace of the test program's own
// whose resolv.conf names 127.0.0.1 alone, so the program started from here
// asks only the name server the test runs. The other scenarios of this
// program run in networks of their own, where no other name server could
// be reached anyway.
class LocalNameServerOnly : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(unshare(CLONE_NEWNS), 0) << strerror(errno);
        ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << strerror(errno);
        tqtest::WriteFileBytes(itsDir.File("resolv.conf"), "nameserver 127.0.0.1\noptions timeout:2 attempts:2\n");
        ASSERT_EQ(mount(itsDir.File("resolv.conf").c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr), 0)
            << strerror(errno);
    }

private:
    tqtest::TempDir itsDir;
};

testing::Environment* const gLocalNameServerOnly = testing::AddGlobalTestEnvironment(new LocalNameServerOnly);

// The text line of a dialog's item: "text <window> <id> <start> <end> <text>".
std::string FieldText(const std::string& inspector, UInt32 window, SInt32 id) {
    const std::string head = "text " + std::to_string(window) + " " + std::to_string(id) + " ";
    for (const std::string& line : tqtest::SplitLines(tqtest::ReadFileBytes(inspector))) {
        if (line.rfind(head, 0) != 0) continue;
        // Past the selection's two numbers.
        size_t at = head.size();
        for (int skip = 0; skip < 2 && at != std::string::npos; ++skip) at = line.find(' ', at) + 1;
        return at == std::string::npos || at == 0 ? std::string() : line.substr(at);
    }
    return "(no text line)";
}

// Only bounds a failing wait: a loaded machine may take long.
constexpr int kBound = 90;

}  // namespace

// "host2.test, nosuch.test" typed into Add Device(s): the first becomes a
// device at dnsmasq's address, the second stays in the list after the
// look-up's note; Cancel, Ctrl+S and Ctrl+Q (status 0); the codec finds
// the new device in the saved map.
TEST(TopowatcherUnderXvfb_AddDevices, ANameTheServerKnowsBecomesADeviceAndAnUnknownOneStays) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool", "dnsmasq");
    ASSERT_TRUE(guitest::EnterOwnNetwork());
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("hosts"), "10.9.7.2 host2.test\n");
    tqtest::WriteFileBytes(dir.File("empty.conf"), "");
    tqtest::PeerProcess dnsmasq({"dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts",
                                 "--conf-file=" + dir.File("empty.conf"), "--log-facility=-",
                                 "--listen-address=127.0.0.1", "--bind-interfaces", "--port=53",
                                 "--addn-hosts=" + dir.File("hosts"), "--local=/test/", "--user=root", "--group=root",
                                 "--pid-file="});
    ASSERT_TRUE(dnsmasq.WaitForUdpPort(53)) << dnsmasq.Output();
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    const std::string map = guitest::WriteFixtureSettings(dir), settings = dir.File("settings");
    guitest::ProgramRun program(server, {settings, dir.File("ipc"), dir.Path()});
    ASSERT_GT(program.Pid(), 0);
    qttest::InspectorState state = program.WaitStarted("fixture.map");
    const qttest::InspectorWindow* mapWindow = state.FindWindow("fixture.map");
    ASSERT_NE(mapWindow, nullptr) << tqtest::ReadFileBytes(program.Inspector());
    const qttest::InspectorWindow window = *mapWindow;
    const std::string id = server.FindWindow("fixture.map", 10);
    server.Run({"xdotool", "windowfocus", "--sync", id});

    // Tab: edit mode, where the menu's item is enabled.
    ASSERT_TRUE(server.Key("Tab"));
    state = qttest::WaitInspector(program.Inspector(), guitest::InEditMode, kBound);
    ASSERT_TRUE(guitest::InEditMode(state)) << tqtest::ReadFileBytes(program.Inspector());

    // Network > Add Device(s)…, from the bar's first menu with the keys.
    // Each Right is sent only once the menu of the one before has opened:
    // a key still on its way when the next one goes would skip a menu.
    ASSERT_TRUE(server.ClickAt(SInt16(window.bounds.left + 8), SInt16(window.bounds.top - 8)));
    state = qttest::WaitInspector(
        program.Inspector(), [](const qttest::InspectorState& s) { return guitest::OpenBarMenu(s) == "Topowatcher"; }, kBound);
    ASSERT_EQ(guitest::OpenBarMenu(state), "Topowatcher") << tqtest::ReadFileBytes(program.Inspector());
    for (int n = 0; n < 12 && guitest::OpenBarMenu(state) != "Network"; ++n) {
        const std::string before = guitest::OpenBarMenu(state);
        ASSERT_TRUE(server.Key("Right"));
        state = qttest::WaitInspector(
            program.Inspector(),
            [&](const qttest::InspectorState& s) { return !guitest::OpenBarMenu(s).empty() && guitest::OpenBarMenu(s) != before; },
            kBound);
        ASSERT_NE(guitest::OpenBarMenu(state), before) << tqtest::ReadFileBytes(program.Inspector());
    }
    const qttest::InspectorMenu* network = state.FindMenu("Network");
    ASSERT_TRUE(network && network->open) << tqtest::ReadFileBytes(program.Inspector());
    const std::string enabled = "," + network->enabled + ",";
    ASSERT_NE(enabled.find(",2,"), std::string::npos) << network->enabled;
    // The menu opens on its first enabled item.
    if (enabled.find(",1,") != std::string::npos) {
        ASSERT_TRUE(server.Key("Down"));
    }
    ASSERT_TRUE(server.Key("Return"));
    state = qttest::WaitInspector(
        program.Inspector(), [](const qttest::InspectorState& s) { return s.FindWindow("Add Device(s)"); }, kBound);
    const qttest::InspectorWindow* found = state.FindWindow("Add Device(s)");
    ASSERT_NE(found, nullptr) << tqtest::ReadFileBytes(program.Inspector());
    const qttest::InspectorWindow dialog = *found;

    SInt16 h = 0, v = 0;
    ASSERT_TRUE(guitest::ViewCentre(state, dialog, 1, &h, &v)) << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(server.ClickAt(h, v));
    server.Run({"xdotool", "type", "--delay", "5", "host2.test, nosuch.test"});
    // The reading once the list holds that text.
    auto listHolds = [&](const std::string& text) {
        return qttest::WaitInspector(
            program.Inspector(),
            [&](const qttest::InspectorState&) { return FieldText(program.Inspector(), dialog.number, 1) == text; },
            kBound);
    };
    state = listHolds("host2.test, nosuch.test");
    ASSERT_EQ(FieldText(program.Inspector(), dialog.number, 1), "host2.test, nosuch.test");
    ASSERT_TRUE(guitest::ViewCentre(state, dialog, 7, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));

    // The note of the unknown host (not the look-up's progress window,
    // which a slow machine may show first), answered with Return; the list
    // then holds that name alone.
    auto noted = [&](const qttest::InspectorState& s) {
        for (const qttest::InspectorItem& item : s.items)
            if (item.window != dialog.number && item.text.find("“nosuch.test”") != std::string::npos) return true;
        return false;
    };
    state = qttest::WaitInspector(program.Inspector(), noted, kBound);
    ASSERT_TRUE(noted(state)) << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(server.Key("Return"));
    state = listHolds("nosuch.test");
    EXPECT_EQ(FieldText(program.Inspector(), dialog.number, 1), "nosuch.test");
    ASSERT_TRUE(guitest::ViewCentre(state, dialog, 8, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));
    state = qttest::WaitInspector(
        program.Inspector(), [](const qttest::InspectorState& s) { return !s.FindWindow("Add Device(s)"); }, kBound);
    ASSERT_EQ(state.FindWindow("Add Device(s)"), nullptr);

    server.Run({"xdotool", "windowfocus", "--sync", id});
    const std::string before = tqtest::ReadFileBytes(map);
    ASSERT_TRUE(server.Key("ctrl+s"));
    state = qttest::WaitInspector(
        program.Inspector(), [&](const qttest::InspectorState&) { return tqtest::ReadFileBytes(map) != before; },
        kBound);
    EXPECT_EQ(program.Quit(), 0);

    const std::string codec = std::string(TQ_SOURCE_DIR) + "/tests/model/data";
    const std::string devices = tqtest::RunOracle(
        "/usr/bin/python3 -c \"import sys; sys.path.insert(0, sys.argv[1]); import tqmapfile; "
        "d = tqmapfile.decode(open(sys.argv[2], 'rb').read()); "
        "[print(f['device']['dns'], '%08x' % f['device']['addr']) for c, f in d['records'] if c in ('Rtr0', 'Rtr1') "
        "and f['device']['dns'].endswith('.test')]\" '" + codec + "' '" + map + "'");
    EXPECT_EQ(devices, "host2.test 0a090702\n");
}
