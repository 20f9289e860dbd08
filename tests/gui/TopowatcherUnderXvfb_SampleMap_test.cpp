// The program on a virtual X server, started on a new settings folder as a
// new user starts it: the sample map it copies there opens in its window
// and is drawn where its file puts it, and stays so while it is polled.
// The sample map as the daemon saved it after the README's first steps
// opens with everything in view.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestPeers.h"
#include "TestSupport.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/ProgramTest.h"
#include "support/XvfbServer.h"

namespace {

// Only bound a failing wait: a loaded machine may take long. The demo
// devices add their networks as their polls (one every 30 s) find them up,
// at random: that may take several polls, each later on a busy machine.
constexpr int kSampleMapBound = 90;
constexpr int kDemoNetworksBound = 600;

// The map file's device and network vertices: label, upper left, size.
struct FileVertex {
    std::string code, label;
    int left = 0, top = 0, width = 0, height = 0;
};
std::vector<FileVertex> SampleMapFileVertices(const std::string& map) {
    const std::string listing = tqtest::RunOracle(
        "/usr/bin/python3 -c \"import sys; sys.path.insert(0, sys.argv[1]); import tqmapfile; "
        "d = tqmapfile.decode(open(sys.argv[2], 'rb').read()); "
        "[print(c, f['left'], f['top'], f['width'], f['height'], f['label']) for c, f in d['records'] "
        "if c in ('RVx0', 'NVx0')]\" '" +
        std::string(TQ_SOURCE_DIR) + "/tests/model/data' '" + map + "'");
    std::vector<FileVertex> out;
    for (const std::string& line : tqtest::SplitLines(listing)) {
        std::istringstream fields(line);
        FileVertex v;
        fields >> v.code >> v.left >> v.top >> v.width >> v.height;
        std::getline(fields >> std::ws, v.label);
        out.push_back(v);
    }
    return out;
}

// A device or network vertex of the window, as the inspector shows it.
std::vector<qttest::InspectorView> SampleMapVertices(const qttest::InspectorState& state, UInt32 window) {
    std::vector<qttest::InspectorView> out;
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window && (view.className == "CRouterPane" || view.className == "CNetworkPane"))
            out.push_back(view);
    return out;
}

bool FramesMeet(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A screen picture as dark and light pixels: one conversion of the whole
// picture, which the test then reads for as many points as it likes (a
// conversion a point costs minutes on a busy machine).
struct DarkPixels {
    int width = 0, height = 0;
    std::string dark;  // a byte a pixel, row after row: nonzero where dark

    explicit DarkPixels(const std::string& shot) {
        const std::string pgm = shot + ".pgm";
        qttest::RunTool({"convert", shot, "-colorspace", "gray", "-threshold", "50%", "-negate", "-depth", "8",
                         "pgm:" + pgm});
        // A binary PGM: "P5", width, height and the largest value, then the
        // pixels.
        const std::string bytes = tqtest::ReadFileBytes(pgm);
        std::istringstream head(bytes);
        std::string magic;
        int largest = 0;
        head >> magic >> width >> height >> largest;
        const std::streamoff start = head.tellg();
        if (magic != "P5" || largest != 255 || start < 0 ||
            bytes.size() != size_t(start) + 1 + size_t(width) * size_t(height)) {
            width = height = 0;
            return;
        }
        dark = bytes.substr(size_t(start) + 1);
    }
    // "1" where a dark pixel lies within 2 pixels of the point, else "0".
    std::vector<std::string> AroundPoints(const std::vector<std::pair<int, int>>& points) const {
        std::vector<std::string> out;
        for (const auto& [h, v] : points) {
            bool found = false;
            for (int y = std::max(v - 2, 0); y <= std::min(v + 2, height - 1); ++y)
                for (int x = std::max(h - 2, 0); x <= std::min(h + 2, width - 1); ++x)
                    found |= static_cast<unsigned char>(dark[size_t(y) * size_t(width) + size_t(x)]) > 127;
            out.push_back(found ? "1" : "0");
        }
        return out;
    }
};

// The device and network vertices of a map file ("V <object> <left> <top>
// <width> <height> <shape> <label>", devices' objects as they are,
// networks' negated) and its link edges ("E <device> <network>").
struct MapFileGeometry {
    struct Vertex {
        int object = 0, left = 0, top = 0, width = 0, height = 0, shape = 0;
        std::string label;
        int CentreH() const { return left + width / 2; }
        int CentreV() const { return top + height / 2; }
    };
    std::vector<Vertex> vertices;
    std::vector<std::pair<int, int>> links;
    const Vertex* Find(int object) const {
        for (const Vertex& v : vertices)
            if (v.object == object) return &v;
        return nullptr;
    }
};
MapFileGeometry ReadMapFileGeometry(const std::string& map) {
    const std::string listing = tqtest::RunOracle(
        "/usr/bin/python3 -c \"import sys; sys.path.insert(0, sys.argv[1]); import tqmapfile; "
        "d = tqmapfile.decode(open(sys.argv[2], 'rb').read()); r = d['records']; "
        "links = {f['num']: f for c, f in r if c == 'Lnk0'}; "
        "[print('V', f['obj'] if c == 'RVx0' else -f['obj'], f['left'], f['top'], f['width'], f['height'], "
        "f['shape'], f['label']) for c, f in r if c in ('RVx0', 'NVx0')]; "
        "[print('E', links[f['link']]['router'], -links[f['link']]['network']) for c, f in r if c == 'LEg0']\" '" +
        std::string(TQ_SOURCE_DIR) + "/tests/model/data' '" + map + "'");
    MapFileGeometry out;
    for (const std::string& line : tqtest::SplitLines(listing)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "V") {
            MapFileGeometry::Vertex v;
            fields >> v.object >> v.left >> v.top >> v.width >> v.height >> v.shape;
            std::getline(fields >> std::ws, v.label);
            out.vertices.push_back(v);
        } else if (kind == "E") {
            std::pair<int, int> link;
            fields >> link.first >> link.second;
            out.links.push_back(link);
        }
    }
    return out;
}

}  // namespace

class TopowatcherUnderXvfb_SampleMap : public guitest::ProgramTest {};
TQ_ON_EACH_DESKTOP(TopowatcherUnderXvfb_SampleMap);

// The README's first steps as a new user takes them: the daemon runs on a
// configuration written as scripts/run writes it, its demo devices' polls
// add their networks to the sample map, tools/add_device.py adds "Test
// Host" and saves the map; the daemon stops and the program opens that
// map. Every device and network lies inside the window's map pane (the
// daemon placed the new ones where the window shows them), and each demo
// device's link is drawn on the screen along the way between its two ends.
TEST_P(TopowatcherUnderXvfb_SampleMap, TheMapTheDaemonSavedOpensWithEverythingInView) {
    TQ_REQUIRE_X_TOOLS("import", "convert");
    const std::string settings = dir.File("Topowatcher Settings"), config = dir.File("topowatcherd.conf");
    const std::string socket = dir.File("control/topowatcherd_ipc");
    ASSERT_EQ(tqtest::RunProgram({"/usr/bin/python3", std::string(TQ_SOURCE_DIR) + "/tools/make_run_config.py",
                                  std::string(TQ_SOURCE_DIR) + "/source/daemon/topowatcherd.conf.sample", config,
                                  "SettingsFolder=" + settings, "PidFile=" + dir.File("topowatcherd.pid"),
                                  "PrivilegedSocketTool=" TQ_HELPER_PROGRAM, "ControlSocket=" + socket,
                                  "LocalAdmin=yes", "-User", "-Group"}),
              0);
    const UInt16 remotePort = tqtest::FreeTcpPort();
    ASSERT_EQ(tqtest::RunProgram({TQ_SET_RUN_PREFS, settings, std::to_string(tqtest::FreeTcpPort()),
                                  std::to_string(remotePort), std::to_string(tqtest::FreeTcpPort())}),
              0);
    {
        tqtest::PeerProcess daemon({TQ_DAEMON_PROGRAM, "-d", "-f", config});
        ASSERT_TRUE(daemon.WaitForTcpPort(remotePort, 60000)) << daemon.Output();
        // The networks of the map as a remote client opens it: Loopback and
        // the nine that the demo devices' polls add.
        const std::string tarn = std::string(TQ_SOURCE_DIR) + "/tests/remote/data/tarn_client.py";
        auto networks = [&] {
            std::string out;
            tqtest::RunProgram({"/usr/bin/python3", tarn, std::to_string(remotePort), "login:1:Admin:",
                                "send:<KC_openmap id='2' name='Sample Map'/><KC_quit/>", "rest"},
                               &out);
            int n = 0;
            for (size_t at = out.find("kind=network"); at != std::string::npos; at = out.find("kind=network", at + 1))
                ++n;
            return n;
        };
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kDemoNetworksBound);
        int shown = networks();
        while (shown < 10 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            shown = networks();
        }
        ASSERT_GE(shown, 10) << daemon.Output();
        std::string out;
        EXPECT_EQ(tqtest::RunProgram({"/usr/bin/python3", std::string(TQ_SOURCE_DIR) + "/tools/add_device.py", "--port",
                                      std::to_string(remotePort), "127.0.1.9", "Test Host"},
                                     &out),
                  0)
            << out;
        ASSERT_NE(out.find("save map: 200 done"), std::string::npos) << out;
        const int status = daemon.Stop();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << daemon.Output();
    }
    const MapFileGeometry file = ReadMapFileGeometry(settings + "/Maps/Sample Map");
    int networks = 0;
    for (const MapFileGeometry::Vertex& v : file.vertices) networks += v.object < 0;
    ASSERT_GE(networks, 10);
    ASSERT_GE(file.links.size(), 18u);

    ASSERT_NO_FATAL_FAILURE(Start("Sample Map", {settings, socket, dir.Path()}));
    Rect pane = {0, 0, 0, 0};
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window.number && view.className == "CInterPaneUtil") pane = view.frame;
    const std::vector<qttest::InspectorView> vertices = SampleMapVertices(state, window.number);
    ASSERT_GE(vertices.size(), file.vertices.size());
    bool sawTestHost = false;
    for (const qttest::InspectorView& v : vertices) {
        SCOPED_TRACE(v.className + " " + v.name);
        sawTestHost = sawTestHost || v.name == "Test Host";
        const Rect& r = v.frame;
        EXPECT_TRUE(r.left >= pane.left && r.top >= pane.top && r.right <= pane.right && r.bottom <= pane.bottom)
            << r.top << " " << r.left << " " << r.bottom << " " << r.right << " outside the map pane " << pane.top
            << " " << pane.left << " " << pane.bottom << " " << pane.right;
    }
    EXPECT_TRUE(sawTestHost) << InspectorText();

    // The window's offset from the map's coordinates, by the first device
    // (a vertex keeps its centre when the window measures its label).
    const MapFileGeometry::Vertex& first = file.vertices.front();
    const qttest::InspectorView* firstShown = nullptr;
    for (const qttest::InspectorView& v : vertices)
        if (v.className == "CRouterPane" && v.name == first.label) firstShown = &v;
    ASSERT_NE(firstShown, nullptr) << first.label;
    const int dh = window.bounds.left + (firstShown->frame.left + firstShown->frame.right) / 2 - first.CentreH();
    const int dv = window.bounds.top + (firstShown->frame.top + firstShown->frame.bottom) / 2 - first.CentreV();
    // Each link between a device and a network that is not a wire (there
    // an edge ends at the wire's nearest point): the points of the middle
    // third of the line between their centres, on the screen, of which a
    // crossing edge or vertex may hide one or two.
    struct Line {
        std::string what;
        std::vector<std::pair<int, int>> points;
    };
    std::vector<Line> lines;
    for (const auto& [device, network] : file.links) {
        const MapFileGeometry::Vertex *a = file.Find(device), *b = file.Find(network);
        ASSERT_TRUE(a && b);
        if (b->shape == -3 || b->shape == -4) continue;
        Line line{a->label + " to network " + std::to_string(-network), {}};
        for (int k = 0; k < 9; ++k) {
            const double t = 0.35 + 0.3 * k / 8;
            line.points.emplace_back(dh + int(std::lround(a->CentreH() + t * (b->CentreH() - a->CentreH()))),
                                     dv + int(std::lround(a->CentreV() + t * (b->CentreV() - a->CentreV()))));
        }
        lines.push_back(line);
    }
    // At least one for each demo network.
    ASSERT_GE(lines.size(), 9u);
    const std::string shot = dir.File("screen.png"), dark = dir.File("dark.pgm");
    // The screen's picture in black and white, one byte a pixel (0 dark).
    int width = 0, height = 0;
    std::string pixels;
    auto photograph = [&] {
        if (!server.Photograph("root", shot)) return false;
        qttest::RunTool({"convert", shot, "-colorspace", "gray", "-threshold", "50%", "-depth", "8", "pgm:" + dark});
        std::istringstream in(tqtest::ReadFileBytes(dark));
        std::string magic;
        int most = 0;
        in >> magic >> width >> height >> most;
        in.get();
        pixels.assign(std::istreambuf_iterator<char>(in), {});
        return magic == "P5" && width > 0 && pixels.size() == size_t(width) * size_t(height);
    };
    // A dark pixel within 2 pixels of the point.
    auto darkAround = [&](int h, int v) {
        for (int y = v - 2; y <= v + 2; ++y)
            for (int x = h - 2; x <= h + 2; ++x)
                if (x >= 0 && y >= 0 && x < width && y < height && pixels[size_t(y) * size_t(width) + size_t(x)] == 0)
                    return true;
        return false;
    };
    auto drawn = [&](const Line& line) {
        return std::count_if(line.points.begin(), line.points.end(),
                             [&](const std::pair<int, int>& p) { return darkAround(p.first, p.second); }) >= 7;
    };
    // The window draws a turn or two after it opens: the screen is read
    // again after each of the program's turns until the lines show.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kSampleMapBound);
    for (;;) {
        ASSERT_TRUE(photograph());
        if (std::all_of(lines.begin(), lines.end(), drawn) || std::chrono::steady_clock::now() > end) break;
        state = qttest::WaitNextTurn(Inspector(), state);
    }
    for (const Line& line : lines) EXPECT_TRUE(drawn(line)) << line.what << " is not drawn";
    screen.Keep();
    EXPECT_EQ(program->Quit(), 0);
}

// The sample map as the program draws it from its file: every device where
// the file puts it (its centre; a rectangle is sized to its label as the
// window measures it), "Loopback"'s label beside its wire, and each
// loopback device's link running to the wire also after the devices have
// answered their polls. The demo devices' networks, which their polls add,
// are placed inside the window over no other device or network, so their
// links do not run to the window's corner.
TEST_P(TopowatcherUnderXvfb_SampleMap, TheSampleMapIsDrawnWhereItsFilePutsIt) {
    TQ_REQUIRE_X_TOOLS("import", "convert");
    const std::string settings = dir.File("settings");
    ASSERT_NO_FATAL_FAILURE(Start("Sample Map"));
    const std::vector<FileVertex> file = SampleMapFileVertices(settings + "/Maps/Sample Map");
    ASSERT_EQ(file.size(), 12u);

    // The window's offset from the map's coordinates, by the first device.
    auto shown = [&](const qttest::InspectorState& s, const std::string& name) -> const qttest::InspectorView* {
        for (const qttest::InspectorView& view : s.views)
            if (view.window == window.number && view.name == name &&
                (view.className == "CRouterPane" || view.className == "CNetworkPane"))
                return &view;
        return nullptr;
    };
    const qttest::InspectorView* first = shown(state, file[0].label);
    ASSERT_NE(first, nullptr) << InspectorText();
    const int dh = (first->frame.left + first->frame.right) / 2 - (file[0].left + file[0].width / 2);
    const int dv = (first->frame.top + first->frame.bottom) / 2 - (file[0].top + file[0].height / 2);
    for (const FileVertex& v : file) {
        if (v.code != "RVx0") continue;
        SCOPED_TRACE(v.label);
        const qttest::InspectorView* view = shown(state, v.label);
        ASSERT_NE(view, nullptr);
        EXPECT_NEAR((view->frame.left + view->frame.right) / 2 - dh, v.left + v.width / 2, 1);
        EXPECT_NEAR((view->frame.top + view->frame.bottom) / 2 - dv, v.top + v.height / 2, 1);
    }
    const qttest::InspectorView* wireView = shown(state, "Loopback");
    ASSERT_NE(wireView, nullptr);
    const Rect wire = wireView->frame;
    EXPECT_EQ(wire.left - dh, 280);
    EXPECT_EQ(wire.top - dv, 190);

    // The demo devices' polls add their networks.
    auto networks = [&](const qttest::InspectorState& s) {
        int n = 0;
        for (const qttest::InspectorView& view : SampleMapVertices(s, window.number)) n += view.className == "CNetworkPane";
        return n;
    };
    state = qttest::WaitInspector(
        Inspector(), [&](const qttest::InspectorState& s) { return networks(s) >= 4; }, kDemoNetworksBound);
    ASSERT_GE(networks(state), 4) << InspectorText();
    // The loopback devices have answered their polls: the Device List
    // (Ctrl+D) reads "OK" for each, no longer "Unknown". It goes again
    // (Ctrl+W) before the map is read and photographed.
    const std::vector<std::string> loopback = {"This Computer", "Local Host 1", "Local Host 2", "Local Host 3",
                                               "Automatic Host"};
    Focus("Sample Map");
    ASSERT_TRUE(server.Key("ctrl+d"));
    auto answered = [&](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* list = s.FindWindow("Device List");
        if (!list) return false;
        size_t ok = 0;
        for (const std::vector<std::string>& row : guitest::TableRows(Inspector(), list->number))
            ok += row.size() > 2 && std::find(loopback.begin(), loopback.end(), row[1]) != loopback.end() &&
                  row[2] == "OK";
        return ok == loopback.size();
    };
    state = qttest::WaitInspector(Inspector(), answered, kSampleMapBound);
    ASSERT_TRUE(answered(state)) << InspectorText();
    Focus("Device List");
    ASSERT_TRUE(server.Key("ctrl+w"));
    // Closed, the window stays listed, with no window on the screen.
    auto closed = [](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* list = s.FindWindow("Device List");
        return !list || list->nativeId == "0";
    };
    state = qttest::WaitInspector(Inspector(), closed, kSampleMapBound);
    ASSERT_TRUE(closed(state)) << InspectorText();
    for (int turn = 0; turn < 3; ++turn) state = qttest::WaitNextTurn(Inspector(), state);
    Rect pane = {0, 0, 0, 0};
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window.number && view.className == "CInterPaneUtil") pane = view.frame;
    const std::vector<qttest::InspectorView> vertices = SampleMapVertices(state, window.number);
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Rect& r = vertices[i].frame;
        if (vertices[i].className != "CNetworkPane" || vertices[i].name == "Loopback") continue;
        SCOPED_TRACE(vertices[i].name);
        EXPECT_TRUE(r.left >= pane.left && r.top >= pane.top && r.right <= pane.right && r.bottom <= pane.bottom)
            << r.top << " " << r.left << " " << r.bottom << " " << r.right;
        for (size_t j = 0; j < vertices.size(); ++j) {
            if (j == i) continue;
            EXPECT_FALSE(FramesMeet(r, vertices[j].frame)) << "over " << vertices[j].name;
        }
    }

    // On the screen: the label right of the wire, and each loopback
    // device's edge along the way to the wire's middle (the points of its
    // middle third, of which a crossing edge may hide one or two). The
    // screen is read again after each of the program's turns until they
    // show (the part the Device List covered is drawn again).
    const int left = window.bounds.left, top = window.bounds.top;
    const int wireV = top + (wire.top + wire.bottom) / 2;
    std::vector<std::pair<int, int>> label;
    for (int h = wire.right + 4; h < wire.right + 44; h += 3) label.emplace_back(left + h, wireV);
    std::vector<std::vector<std::pair<int, int>>> links;
    for (const std::string& name : loopback) {
        const qttest::InspectorView* device = shown(state, name);
        ASSERT_NE(device, nullptr) << name;
        const double h0 = left + (device->frame.left + device->frame.right) / 2;
        const double v0 = top + (device->frame.top + device->frame.bottom) / 2;
        // An edge ends at the wire's point nearest the device; the wire
        // runs across its frame from the top-left corner down.
        const double ah = left + wire.left, av = top + wire.top, bh = left + wire.right, bv = top + wire.bottom;
        const double u = std::clamp(((h0 - ah) * (bh - ah) + (v0 - av) * (bv - av)) /
                                        ((bh - ah) * (bh - ah) + (bv - av) * (bv - av)),
                                    0.0, 1.0);
        const double h1 = ah + u * (bh - ah), v1 = av + u * (bv - av);
        std::vector<std::pair<int, int>> along;
        for (int k = 0; k < 9; ++k) {
            const double t = 0.35 + 0.3 * k / 8;
            along.emplace_back(int(std::lround(h0 + t * (h1 - h0))), int(std::lround(v0 + t * (v1 - v0))));
        }
        links.push_back(along);
    }
    const std::string shot = dir.File("screen.png");
    auto inked = [](const DarkPixels& dark, const std::vector<std::pair<int, int>>& points) {
        const std::vector<std::string> found = dark.AroundPoints(points);
        return int(std::count(found.begin(), found.end(), "1"));
    };
    int labelInk = 0;
    std::vector<int> linkInk(links.size(), 0);
    const auto drawnBy = std::chrono::steady_clock::now() + std::chrono::seconds(kSampleMapBound);
    for (;;) {
        ASSERT_TRUE(server.Photograph("root", shot));
        const DarkPixels screenDark(shot);
        ASSERT_GT(screenDark.width, 0) << "the screen picture could not be read";
        labelInk = inked(screenDark, label);
        for (size_t i = 0; i < links.size(); ++i) linkInk[i] = inked(screenDark, links[i]);
        const bool all = labelInk >= 6 && std::all_of(linkInk.begin(), linkInk.end(), [](int n) { return n >= 7; });
        if (all || std::chrono::steady_clock::now() > drawnBy) break;
        state = qttest::WaitNextTurn(Inspector(), state);
    }
    EXPECT_GE(labelInk, 6) << "no \"Loopback\" beside its wire";
    for (size_t i = 0; i < links.size(); ++i) EXPECT_GE(linkInk[i], 7) << "the link of " << loopback[i] << " to Loopback is not drawn";
    screen.Keep();
    EXPECT_EQ(program->Quit(), 0);
}
