// The program on a virtual X server adds devices by name: Add Device(s)
// of the Network menu looks the names up through the system's resolver,
// which asks dnsmasq on 127.0.0.1:53 of the test's own network alone.
#include <sched.h>
#include <sys/mount.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestPeers.h"
#include "TestSupport.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/ProgramTest.h"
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

// A device or network vertex of a map window as the inspector shows it:
// its frame in window coordinates, its device's name and its label.
struct ShownVertex {
    std::string className, name, label;
    Rect frame = {0, 0, 0, 0};
};
std::vector<ShownVertex> MapVertices(const std::string& inspector, UInt32 window) {
    std::vector<ShownVertex> out;
    const std::string view = "view " + std::to_string(window) + " ", text = "text " + std::to_string(window) + " 0 0 0 ";
    bool labelNext = false;
    for (const std::string& line : tqtest::SplitLines(tqtest::ReadFileBytes(inspector))) {
        if (labelNext && line.rfind(text, 0) == 0) out.back().label = line.substr(text.size());
        labelNext = false;
        if (line.rfind(view, 0) != 0) continue;
        std::istringstream fields(line.substr(view.size()));
        ShownVertex v;
        int id = 0, top = 0, left = 0, bottom = 0, right = 0;
        fields >> id >> v.className >> top >> left >> bottom >> right;
        if (v.className != "CRouterPane" && v.className != "CNetworkPane") continue;
        v.frame = {SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
        std::getline(fields >> std::ws, v.name);
        out.push_back(v);
        labelNext = true;
    }
    return out;
}

// The map pane's frame in window coordinates.
Rect MapPaneFrame(const qttest::InspectorState& state, UInt32 window) {
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window && view.className == "CInterPaneUtil") return view.frame;
    return Rect{0, 0, 0, 0};
}

}  // namespace

class TopowatcherUnderXvfb_AddDevices : public guitest::ProgramTest {
protected:
    // Add Device(s), once chosen: its window once it shows (`dialog`), the
    // list clicked and the text typed into it, and the reading once the
    // list holds that text.
    void TypeIntoAddDevices(const std::string& text, qttest::InspectorWindow* dialog) {
        state = qttest::WaitInspector(
            Inspector(), [](const qttest::InspectorState& s) { return s.FindWindow("Add Device(s)"); }, kBound);
        const qttest::InspectorWindow* found = state.FindWindow("Add Device(s)");
        ASSERT_NE(found, nullptr) << InspectorText();
        *dialog = *found;
        ASSERT_TRUE(OnScreen("Add Device(s)"));
        SInt16 h = 0, v = 0;
        ASSERT_TRUE(guitest::ViewCentre(state, *dialog, 1, &h, &v)) << InspectorText();
        ASSERT_TRUE(server.ClickAt(h, v));
        server.Run({"xdotool", "type", "--delay", "5", text});
        const UInt32 number = dialog->number;
        state = qttest::WaitInspector(
            Inspector(), [&](const qttest::InspectorState&) { return FieldText(Inspector(), number, 1) == text; },
            kBound);
        ASSERT_EQ(FieldText(Inspector(), number, 1), text);
    }
};
TQ_ON_EACH_DESKTOP(TopowatcherUnderXvfb_AddDevices);

// "host2.test, nosuch.test" typed into Add Device(s): the first becomes a
// device at dnsmasq's address, the second stays in the list after the
// look-up's note; Cancel, Ctrl+S and Ctrl+Q (status 0); the codec finds
// both new devices in the saved map at their names' addresses. Before that, tools/add_device.py adds
// host3.test over remote access. Both new devices show in the map pane,
// over no other device or network, labelled with their names (the
// default label: the DNS name).
TEST_P(TopowatcherUnderXvfb_AddDevices, ANameTheServerKnowsBecomesADeviceAndAnUnknownOneStays) {
    TQ_REQUIRE_X_TOOLS("dnsmasq");
    tqtest::WriteFileBytes(dir.File("hosts"), "10.9.7.2 host2.test\n10.9.7.3 host3.test\n");
    tqtest::WriteFileBytes(dir.File("empty.conf"), "");
    tqtest::PeerProcess dnsmasq({"dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts",
                                 "--conf-file=" + dir.File("empty.conf"), "--log-facility=-",
                                 "--listen-address=127.0.0.1", "--bind-interfaces", "--port=53",
                                 "--addn-hosts=" + dir.File("hosts"), "--local=/test/", "--user=root", "--group=root",
                                 "--pid-file="});
    ASSERT_TRUE(dnsmasq.WaitForUdpPort(53)) << dnsmasq.Output();
    const std::string map = guitest::WriteFixtureSettings(dir), settings = dir.File("settings");
    // The remote-access server on for 127.0.0.1, where the local
    // administrator logs in without a password.
    const UInt16 remotePort = tqtest::FreeTcpPort();
    ASSERT_EQ(tqtest::RunProgram({TQ_SET_RUN_PREFS, settings, std::to_string(tqtest::FreeTcpPort()),
                                  std::to_string(remotePort), std::to_string(tqtest::FreeTcpPort())}),
              0);
    ASSERT_NO_FATAL_FAILURE(Start("fixture.map", {}, "LocalAdmin yes\n"));

    // In browse mode the map's edit lock is free for the tool.
    const std::string added = tqtest::RunOracle("/usr/bin/python3 '" + std::string(TQ_SOURCE_DIR) +
                                                "/tools/add_device.py' --port " + std::to_string(remotePort) +
                                                " --map fixture.map host3.test 2>&1");
    EXPECT_NE(added.find("KU_addvertex"), std::string::npos) << added;
    auto shows = [&](const std::string& name) {
        for (const ShownVertex& v : MapVertices(Inspector(), window.number))
            if (v.className == "CRouterPane" && v.label == name) return true;
        return false;
    };
    state = qttest::WaitInspector(Inspector(), [&](const qttest::InspectorState&) { return shows("host3.test"); },
                                  kBound);
    EXPECT_TRUE(shows("host3.test")) << InspectorText();
    Focus("fixture.map");

    // Tab: edit mode, where the menu's item is enabled.
    ASSERT_TRUE(server.Key("Tab"));
    state = qttest::WaitInspector(Inspector(), guitest::InEditMode, kBound);
    ASSERT_TRUE(guitest::InEditMode(state)) << InspectorText();

    // Network > Add Device(s)…, from the bar's first menu with the keys.
    // Each Right is sent only once the menu of the one before has opened:
    // a key still on its way when the next one goes would skip a menu.
    ASSERT_TRUE(server.ClickAt(SInt16(window.bounds.left + 8), SInt16(window.bounds.top - 8)));
    state = qttest::WaitInspector(
        Inspector(), [](const qttest::InspectorState& s) { return guitest::OpenBarMenu(s) == "Topowatcher"; }, kBound);
    ASSERT_EQ(guitest::OpenBarMenu(state), "Topowatcher") << InspectorText();
    for (int n = 0; n < 12 && guitest::OpenBarMenu(state) != "Network"; ++n) {
        const std::string before = guitest::OpenBarMenu(state);
        ASSERT_TRUE(server.Key("Right"));
        state = qttest::WaitInspector(
            Inspector(),
            [&](const qttest::InspectorState& s) { return !guitest::OpenBarMenu(s).empty() && guitest::OpenBarMenu(s) != before; },
            kBound);
        ASSERT_NE(guitest::OpenBarMenu(state), before) << InspectorText();
    }
    const qttest::InspectorMenu* network = state.FindMenu("Network");
    ASSERT_TRUE(network && network->open) << InspectorText();
    const std::string enabled = "," + network->enabled + ",";
    ASSERT_NE(enabled.find(",2,"), std::string::npos) << network->enabled;
    // The menu opens on its first enabled item.
    if (enabled.find(",1,") != std::string::npos) {
        ASSERT_TRUE(server.Key("Down"));
    }
    ASSERT_TRUE(server.Key("Return"));
    qttest::InspectorWindow dialog;
    ASSERT_NO_FATAL_FAILURE(TypeIntoAddDevices("host2.test, nosuch.test", &dialog));
    // The reading once the list holds that text.
    auto listHolds = [&](const std::string& text) {
        return qttest::WaitInspector(
            Inspector(),
            [&](const qttest::InspectorState&) { return FieldText(Inspector(), dialog.number, 1) == text; },
            kBound);
    };
    SInt16 h = 0, v = 0;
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
    state = qttest::WaitInspector(Inspector(), noted, kBound);
    ASSERT_TRUE(noted(state)) << InspectorText();
    ASSERT_TRUE(server.Key("Return"));
    state = listHolds("nosuch.test");
    EXPECT_EQ(FieldText(Inspector(), dialog.number, 1), "nosuch.test");
    ASSERT_TRUE(guitest::ViewCentre(state, dialog, 8, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));
    state = qttest::WaitInspector(
        Inspector(), [](const qttest::InspectorState& s) { return !s.FindWindow("Add Device(s)"); }, kBound);
    ASSERT_EQ(state.FindWindow("Add Device(s)"), nullptr);

    // Both new devices lie in the map pane, each over no other device or
    // network, labelled with its name.
    state = qttest::WaitInspector(Inspector(), [&](const qttest::InspectorState&) { return shows("host2.test"); },
                                  kBound);
    const Rect pane = MapPaneFrame(state, window.number);
    const std::vector<ShownVertex> vertices = MapVertices(Inspector(), window.number);
    for (const std::string name : {"host2.test", "host3.test"}) {
        SCOPED_TRACE(name);
        auto found = std::find_if(vertices.begin(), vertices.end(),
                                  [&](const ShownVertex& v) { return v.className == "CRouterPane" && v.label == name; });
        ASSERT_NE(found, vertices.end()) << InspectorText();
        const Rect& r = found->frame;
        EXPECT_TRUE(r.left >= pane.left && r.top >= pane.top && r.right <= pane.right && r.bottom <= pane.bottom)
            << r.top << " " << r.left << " " << r.bottom << " " << r.right << " outside the map pane " << pane.top
            << " " << pane.left << " " << pane.bottom << " " << pane.right;
        for (const ShownVertex& other : vertices) {
            if (&other == &*found) continue;
            const Rect& o = other.frame;
            EXPECT_TRUE(r.right <= o.left || o.right <= r.left || r.bottom <= o.top || o.bottom <= r.top)
                << "over " << other.className << " " << other.name;
        }
    }

    Focus("fixture.map");
    const std::string before = tqtest::ReadFileBytes(map);
    ASSERT_TRUE(server.Key("ctrl+s"));
    state = qttest::WaitInspector(
        Inspector(), [&](const qttest::InspectorState&) { return tqtest::ReadFileBytes(map) != before; },
        kBound);
    screen.Keep();
    EXPECT_EQ(program->Quit(), 0);

    const std::string codec = std::string(TQ_SOURCE_DIR) + "/tests/model/data";
    const std::string devices = tqtest::RunOracle(
        "/usr/bin/python3 -c \"import sys; sys.path.insert(0, sys.argv[1]); import tqmapfile; "
        "d = tqmapfile.decode(open(sys.argv[2], 'rb').read()); "
        "[print(f['device']['dns'], '%08x' % f['device']['addr']) for c, f in d['records'] if c in ('Rtr0', 'Rtr1') "
        "and f['device']['dns'].endswith('.test')]\" '" + codec + "' '" + map + "'");
    // The device added by name over remote access (the first) at the
    // address its name resolved to, as the one added by the dialog.
    EXPECT_EQ(devices, "host3.test 0a090703\nhost2.test 0a090702\n");
}

namespace {

// The dark pixels of a part of the screen's picture, in screen
// coordinates.
long DarkPixels(const std::string& shot, const Rect& r) {
    const std::string geometry = std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
                                 std::to_string(r.left) + "+" + std::to_string(r.top);
    const std::string out = qttest::RunTool({"convert", shot, "-crop", geometry, "+repage", "-colorspace", "gray",
                                             "-threshold", "50%", "-negate", "-format", "%[fx:round(mean*w*h)]", "info:"});
    return out.empty() ? -1 : atol(out.c_str());
}

}  // namespace

// Where Add Device(s)... is grey, the map window says why: in browse mode
// (a map opened from its file) the edit placard left of the scroll bar
// shows the arrow and the Layout and Display menus hold only "Make Map
// Editable"; Tab enters edit mode, where the placard shows the pencil and
// the Network menu's item is enabled. Each icon shows inside the window,
// with enough of it drawn to be seen, and the two differ.
TEST_P(TopowatcherUnderXvfb_AddDevices, TheMapWindowShowsItsModeAndTheWayIntoEditMode) {
    TQ_REQUIRE_X_TOOLS("import", "convert");
    guitest::WriteFixtureSettings(dir);
    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    const std::string browse = dir.File("browse.png"), edit = dir.File("edit.png");

    // The edit placard's inside as the window shows it, on the screen.
    Rect placard = {0, 0, 0, 0};
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window.number && view.className == "CPlacard") placard = view.frame;
    ASSERT_GT(placard.right, placard.left) << InspectorText();
    const SInt16 height = SInt16(window.bounds.bottom - window.bounds.top);
    const Rect inside = {SInt16(window.bounds.top + placard.top + 1),
                         SInt16(window.bounds.left + std::max<SInt16>(placard.left, 0) + 1),
                         SInt16(window.bounds.top + std::min(placard.bottom, height)),
                         SInt16(window.bounds.left + placard.right)};

    const std::string geometry = std::to_string(inside.right - inside.left) + "x" +
                                 std::to_string(inside.bottom - inside.top) + "+" + std::to_string(inside.left) + "+" +
                                 std::to_string(inside.top);
    // The screen's picture once the placard's inside is what `done` wants
    // (the window draws a turn or two after it changes: the screen is read
    // again after each of the program's turns), within a bound;
    // part: that inside by itself.
    auto photograph = [&](const std::string& shot, const std::string& part, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kBound);
        for (qttest::InspectorState seen = qttest::ReadInspector(Inspector());;
             seen = qttest::WaitNextTurn(Inspector(), seen)) {
            if (!server.Photograph("root", shot)) return;
            qttest::RunTool({"convert", shot, "-crop", geometry, "+repage", part});
            if (done() || std::chrono::steady_clock::now() > end) return;
        }
    };
    const std::string browsePart = dir.File("browse_part.png"), editPart = dir.File("edit_part.png");
    // Add Device(s)... is item 2 of the Network menu.
    auto addDevicesEnabled = [](const qttest::InspectorState& s) {
        const qttest::InspectorMenu* network = s.FindMenu("Network");
        return network && ("," + network->enabled + ",").find(",2,") != std::string::npos;
    };
    state = qttest::WaitInspector(
        Inspector(), [&](const qttest::InspectorState& s) { return !addDevicesEnabled(s); }, kBound);
    EXPECT_FALSE(addDevicesEnabled(state)) << InspectorText();
    const qttest::InspectorMenu* layout = state.FindMenu("Layout");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->id, 140);
    EXPECT_EQ(layout->enabled, "1");
    photograph(browse, browsePart, [&] { return DarkPixels(browse, inside) >= 20; });
    const long browseInk = DarkPixels(browse, inside);

    Focus("fixture.map");
    ASSERT_TRUE(server.Key("Tab"));
    state = qttest::WaitInspector(Inspector(), guitest::InEditMode, kBound);
    ASSERT_TRUE(guitest::InEditMode(state)) << InspectorText();
    state = qttest::WaitInspector(Inspector(), addDevicesEnabled, kBound);
    EXPECT_TRUE(addDevicesEnabled(state)) << InspectorText();
    photograph(edit, editPart, [&] { return qttest::ImageDifference(browsePart, editPart) >= 20; });
    const long editInk = DarkPixels(edit, inside);

    EXPECT_GE(browseInk, 20) << "the browse icon hardly shows";
    EXPECT_GE(editInk, 20) << "the edit icon hardly shows";
    EXPECT_GE(qttest::ImageDifference(browsePart, editPart), 20);
    screen.Keep();
    EXPECT_EQ(program->Quit(), 0);
}

// README step 5 to its end: Tab, Network > Add Device(s)..., an address
// typed and OK: the device shows, and at once, with no click on the map,
// its window has the keys and its look back: the scroll bars' arrows drawn
// as before the dialog (the window counted as inactive, its bars blank, as
// long as edit mode lasted), and Tab leaves edit mode. The window is made
// smaller than the map, so that its bars scroll.
TEST_P(TopowatcherUnderXvfb_AddDevices, TheMapWindowHasItsKeysAndScrollBarsBackOnceDevicesAreAdded) {
    TQ_REQUIRE_X_TOOLS("import", "convert");
    guitest::WriteFixtureSettings(dir);
    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    ASSERT_TRUE(server.WindowSize(windowId, 420, 320));
    auto resized = [&](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* w = s.FindWindow("fixture.map");
        // The size as the window takes it (its steps).
        return w && w->bounds.right - w->bounds.left < 440 && w->bounds.bottom - w->bounds.top < 340;
    };
    state = qttest::WaitInspector(Inspector(), resized, kBound);
    ASSERT_TRUE(resized(state)) << InspectorText();
    window = *state.FindWindow("fixture.map");
    Focus("fixture.map");
    ASSERT_TRUE(server.Key("Tab"));
    state = qttest::WaitInspector(Inspector(), guitest::InEditMode, kBound);
    ASSERT_TRUE(guitest::InEditMode(state)) << InspectorText();

    // The insides of the scroll bars' arrow boxes, on the screen: the
    // arrows' pixels once the window has drawn them (within a bound). A bar
    // that cannot scroll one way leaves that arrow out.
    std::vector<Rect> boxes;
    for (const qttest::InspectorView& view : state.views) {
        if (view.window != window.number || view.className != "CScrollBar") continue;
        const Rect& f = view.frame;
        const bool vertical = f.bottom - f.top > f.right - f.left;
        const SInt16 top = SInt16(window.bounds.top + f.top), left = SInt16(window.bounds.left + f.left),
                     bottom = SInt16(window.bounds.top + f.bottom), right = SInt16(window.bounds.left + f.right);
        if (vertical) {
            boxes.push_back({SInt16(top + 3), SInt16(left + 3), SInt16(top + 13), SInt16(right - 3)});
            boxes.push_back({SInt16(bottom - 13), SInt16(left + 3), SInt16(bottom - 3), SInt16(right - 3)});
        } else {
            boxes.push_back({SInt16(top + 3), SInt16(left + 3), SInt16(bottom - 3), SInt16(left + 13)});
            boxes.push_back({SInt16(top + 3), SInt16(right - 13), SInt16(bottom - 3), SInt16(right - 3)});
        }
    }
    ASSERT_EQ(boxes.size(), 4u) << InspectorText();
    const std::string shot = dir.File("screen.png");
    auto arrowInk = [&] {
        long ink = 0;
        for (int n = 0; n < 40 && ink < 5; ++n) {
            if (n > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
            if (!server.Photograph("root", shot)) return -1L;
            ink = 0;
            for (const Rect& box : boxes) {
                const std::string geometry = std::to_string(box.right - box.left) + "x" +
                                             std::to_string(box.bottom - box.top) + "+" + std::to_string(box.left) +
                                             "+" + std::to_string(box.top);
                const std::string out =
                    qttest::RunTool({"convert", shot, "-crop", geometry, "+repage", "-colorspace", "gray", "-threshold",
                                     "25%", "-negate", "-format", "%[fx:round(mean*w*h)]", "info:"});
                ink += out.empty() ? 0 : atol(out.c_str());
            }
        }
        return ink;
    };
    ASSERT_GE(arrowInk(), 5) << "the arrows before the dialog";

    ASSERT_TRUE(guitest::ChooseBarMenuItem(server, Inspector(), window, "Network", 2, kBound));
    qttest::InspectorWindow dialog;
    ASSERT_NO_FATAL_FAILURE(TypeIntoAddDevices("127.0.1.20", &dialog));
    SInt16 h = 0, v = 0;
    ASSERT_TRUE(guitest::ViewCentre(state, dialog, 7, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));
    auto added = [&](const qttest::InspectorState& s) {
        if (s.FindWindow("Add Device(s)")) return false;
        for (const ShownVertex& vertex : MapVertices(Inspector(), window.number))
            if (vertex.className == "CRouterPane" && vertex.label == "127.0.1.20") return true;
        return false;
    };
    state = qttest::WaitInspector(Inspector(), added, kBound);
    ASSERT_TRUE(added(state)) << InspectorText();

    EXPECT_GE(arrowInk(), 5) << "the scroll bars stay blank";
    ASSERT_TRUE(server.Key("Tab"));
    state = qttest::WaitInspector(
        Inspector(), [](const qttest::InspectorState& s) { return !guitest::InEditMode(s); }, kBound);
    EXPECT_FALSE(guitest::InEditMode(state)) << "Tab reached the map window";
    screen.Keep();
    EXPECT_EQ(program->Quit(), 0);
}
