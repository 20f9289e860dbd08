/*
 * Prepares a settings folder for the program under test, then drives that program from outside
 * with keys and clicks and reads its state back through inspector snapshots. The folder helpers
 * build on one another: MakeSettingsFolder lays out the directories, WriteFixtureSettings has a
 * script fill in the map, and WriteStoredPrefs and StoredPref write and read the preferences
 * beside it. The lookup helpers work on an InspectorState already taken, so their answers are as
 * old as that reading. The menu and file chooser helpers send input and wait for its effect before
 * they send more. Apart from the cached result of Make127Silent, nothing is kept here from one
 * call to the next.
 */
#include "support/ProgramFixture.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "CResFile.h"
#include "CTQPrefs.h"
#include "RTQDaemonConfig.h"
#include "XFile.h"

namespace guitest {

namespace {

// Left and top edges are inside, right and bottom edges are not, so two frames that merely touch
// share no point and an empty rectangle holds none.
bool Inside(const Rect& r, SInt16 h, SInt16 v) { return h >= r.left && h < r.right && v >= r.top && v < r.bottom; }

}  // namespace

bool SameRect(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

std::string RectText(const Rect& r) {
    char text[64];
    snprintf(text, sizeof text, "%d,%d,%d,%d", r.top, r.left, r.bottom, r.right);
    return text;
}

bool Make127Silent() {
    // Once a process: the steps cannot run twice.
    static const bool done = [] {
        const std::vector<std::vector<std::string>> steps = {{"ip", "addr", "del", "127.0.0.1/8", "dev", "lo"},
                                                             {"ip", "addr", "add", "127.0.0.1/32", "dev", "lo"},
                                                             {"ip", "route", "add", "127.0.0.0/8", "dev", "lo"}};
        for (const auto& step : steps) {
            int status = -1;
            qttest::RunTool(step, &status);
            // The first failure skips the remaining steps, and the false is cached for the rest of
            // the process.
            if (status != 0) return false;
        }
        return true;
    }();
    return done;
}

// The outer folder must be made before Maps. A failed mkdir, as when the folder already exists, is
// recorded as a test failure, but the path is returned all the same.
std::string MakeSettingsFolder(const tqtest::TempDir& dir) {
    const std::string settings = dir.File("settings"), maps = settings + "/Maps";
    EXPECT_EQ(mkdir(settings.c_str(), 0700), 0);
    EXPECT_EQ(mkdir(maps.c_str(), 0700), 0);
    return maps + "/fixture.map";
}

std::string WriteFixtureSettings(const tqtest::TempDir& dir, const std::string& address) {
    const std::string map = MakeSettingsFolder(dir);
    const std::string codec = std::string(TQ_SOURCE_DIR) + "/tests/model/data";
    // The script takes the codec folder, the map to write and an optional address. With no address
    // the argument is left off altogether instead of being passed empty.
    tqtest::RunOracle("/usr/bin/python3 '" + std::string(TQ_TEST_DATA_DIR) + "/make_sample_map.py' '" + codec +
                      "' '" + map + "'" + (address.empty() ? "" : " " + address));
    return map;
}

std::string StoredPref(const std::string& settings, int number) {
    const std::string listing = tqtest::RunOracle("/usr/bin/python3 '" + std::string(TQ_SOURCE_DIR) +
                                                  "/tests/file/data/read_resources.py' '" + settings +
                                                  "/Topowatcher Prefs' PREF");
    std::istringstream lines(listing);
    // The trailing space makes the whole number match: for 12 the prefix is "12 ", which finds "12
    // 00ff" and returns "00ff", but passes over a line that starts with "128 ".
    const std::string prefix = std::to_string(number) + " ";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    return "";
}

void WriteStoredPrefs(const tqtest::TempDir& dir, const std::string& settings,
                      const std::function<void(CTQPrefs*)>& change) {
    RTQDaemonConfig config;
    config.SetSettingsFolder(settings.c_str());
    config.SetGroup("");
    RTQDaemonConfig::Install(&config);
    // The defaults are a resource file with nothing added to it. It must be on the disk before the
    // preferences object is made over it, and it lies in the test's folder, outside the settings
    // folder.
    XFile defaults(dir.File("no defaults").c_str());
    CResFile* res = CResFile::OpenOutputFile(&defaults, FourCC("????"), FourCC("rsrc"));
    res->Update();
    res->Dispose();
    CTQPrefs* prefs = New<CTQPrefs>(&CTQPrefs::ITQPrefs, &defaults);
    change(prefs);
    prefs->WritePrefsToDisk();
    prefs->Dispose();
    // The configuration stays installed until the preferences are written and disposed of, and is
    // taken out before the local object it points to goes out of scope.
    RTQDaemonConfig::Install(nullptr);
}

bool DevicePoint(const qttest::InspectorState& state, UInt32 window, const std::string& name, SInt16* h,
                 SInt16* v) {
    const qttest::InspectorView* device = nullptr;
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window && view.className == "CRouterPane" && view.name == name) device = &view;
    if (device == nullptr) return false;
    // Scans row by row from the top, keeping two pixels clear of each edge, so the topmost and
    // then leftmost free point wins. A frame from 10 to 20 is tried at 12 through 17; one four
    // pixels wide or high, or less, yields no point. The outputs are left untouched when nothing
    // is found.
    for (SInt16 y = SInt16(device->frame.top + 2); y < device->frame.bottom - 2; ++y)
        for (SInt16 x = SInt16(device->frame.left + 2); x < device->frame.right - 2; ++x) {
            bool covered = false;
            // A view counts as covering when its class name contains "Pane", which includes other
            // devices. The three classes named here are exempt, as their frames would otherwise
            // rule out points of the device. The address comparison skips the device itself and
            // works because both loops refer to elements of the same list.
            for (const qttest::InspectorView& other : state.views)
                covered = covered || (&other != device && other.window == window &&
                                      other.className.find("Pane") != std::string::npos &&
                                      other.className != "CInterPaneUtil" && other.className != "CScrollPane" &&
                                      other.className != "CSummaryPane" && Inside(other.frame, x, y));
            if (!covered) {
                *h = x;
                *v = y;
                return true;
            }
        }
    return false;
}

// Takes the first matching view; the "empty" answer is a rectangle of four zeros.
Rect DeviceFrame(const qttest::InspectorState& state, UInt32 window, const std::string& name) {
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window && view.className == "CRouterPane" && view.name == name) return view.frame;
    return Rect{0, 0, 0, 0};
}

// View frames are relative to the window, so the window's own corner is added: with the window at
// left 100 and a view from 20 to 60, h is 100 + 40 = 140. The result suits ClickAt directly,
// unlike DevicePoint's window coordinates.
bool ViewCentre(const qttest::InspectorState& state, const qttest::InspectorWindow& window, SInt32 id, SInt16* h,
                SInt16* v) {
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window.number && view.id == id) {
            *h = SInt16(window.bounds.left + (view.frame.left + view.frame.right) / 2);
            *v = SInt16(window.bounds.top + (view.frame.top + view.frame.bottom) / 2);
            return true;
        }
    return false;
}

std::string OpenBarMenu(const qttest::InspectorState& state) {
    for (const qttest::InspectorMenu& menu : state.menus)
        if (menu.open) return menu.title;
    return std::string();
}

bool MoveToMenuItem(const qttest::XvfbServer& server, const qttest::InspectorMenu& menu, int item) {
    // Commas at both ends let each number be sought as ",n,", so that 1 is not found inside 12.
    const std::string enabled = "," + menu.enabled + ",";
    if (enabled.find(tqtest::Cat(",", std::to_string(item), ",")) == std::string::npos) return false;
    // The first enabled item costs no key, since the highlight is already there. With "1,3,12"
    // enabled, reaching 12 takes two Downs. The item is only highlighted, not chosen, and a key
    // that cannot be sent also gives false.
    bool first = true;
    for (int n = 1; n <= item; ++n) {
        if (enabled.find(tqtest::Cat(",", std::to_string(n), ",")) == std::string::npos) continue;
        if (!first && !server.Key("Down")) return false;
        first = false;
    }
    return true;
}

const qttest::InspectorItem* DialogItem(const qttest::InspectorState& state, const std::string& title, SInt32 number) {
    const qttest::InspectorWindow* w = state.FindWindow(title);
    return w ? state.FindItem(w->number, number) : nullptr;
}

qttest::InspectorState OpenBarMenuByKeys(const qttest::XvfbServer& server, const std::string& inspector,
                                         const qttest::InspectorWindow& window, const std::string& title,
                                         int boundSeconds) {
    if (!server.ClickAt(SInt16(window.bounds.left + 8), SInt16(window.bounds.top - 8)))
        ADD_FAILURE() << "no click on the menu bar";
    qttest::InspectorState state = qttest::WaitInspector(
        inspector, [](const qttest::InspectorState& s) { return !OpenBarMenu(s).empty(); }, boundSeconds);
    // Twelve Rights at most, so a title that the bar does not hold cannot keep this going round.
    // Each wait has the full bound to itself, so the whole call can take several times
    // boundSeconds.
    for (int n = 0; n < 12 && OpenBarMenu(state) != title; ++n) {
        // The wait below needs a menu that is both open and different from this one; a moment with
        // no menu open between the two does not count as progress.
        const std::string before = OpenBarMenu(state);
        if (!server.Key("Right")) break;
        state = qttest::WaitInspector(
            inspector,
            [&](const qttest::InspectorState& s) { return !OpenBarMenu(s).empty() && OpenBarMenu(s) != before; },
            boundSeconds);
        // The menu did not change within the bound, so further keys are not sent.
        if (OpenBarMenu(state) == before) break;
    }
    return state;
}

bool ChooseBarMenuItem(const qttest::XvfbServer& server, const std::string& inspector,
                       const qttest::InspectorWindow& window, const std::string& menu, int item, int boundSeconds) {
    const qttest::InspectorState state = OpenBarMenuByKeys(server, inspector, window, menu, boundSeconds);
    const qttest::InspectorMenu* open = state.FindMenu(menu);
    if (!open || !open->open) {
        ADD_FAILURE() << "the menu " << menu << " did not open:\n" << tqtest::ReadFileBytes(inspector);
        return false;
    }
    std::vector<int> enabled;
    std::istringstream items(open->enabled);
    for (std::string number; std::getline(items, number, ',');) enabled.push_back(atoi(number.c_str()));
    // The position among the enabled items is the number of Downs: with "1,3,4" enabled, item 4 is
    // at index 2 and takes two. A disabled or absent item leaves -1.
    int downs = -1;
    for (size_t i = 0; i < enabled.size(); ++i)
        if (enabled[i] == item) downs = int(i);
    if (downs < 0) {
        ADD_FAILURE() << "item " << item << " of " << menu << " is not enabled: " << open->enabled;
        return false;
    }
    // A key that cannot be sent returns false without recording a test failure, so callers need to
    // check the result.
    for (int i = 0; i < downs; ++i)
        if (!server.Key("Down")) return false;
    return server.Key("Return");
}

bool InEditMode(const qttest::InspectorState& state) {
    for (const qttest::InspectorMenu& menu : state.menus)
        if (menu.id == 131) return true;
    return false;
}

// Anchor frames are relative to the window, as view frames are in ViewCentre, and the first anchor
// with the key is used.
bool AnchorOnScreen(const qttest::InspectorState& state, const qttest::InspectorWindow& window, UInt32 key,
                    SInt16* h, SInt16* v) {
    for (const qttest::InspectorAnchor& anchor : state.anchors)
        if (anchor.window == window.number && anchor.key == key) {
            *h = SInt16(window.bounds.left + (anchor.frame.left + anchor.frame.right) / 2);
            *v = SInt16(window.bounds.top + (anchor.frame.top + anchor.frame.bottom) / 2);
            return true;
        }
    return false;
}

bool ShowsChartWindow(const qttest::InspectorState& state, const std::string& title) {
    const qttest::InspectorWindow* w = state.FindWindow(title);
    if (!w) return false;
    for (const qttest::InspectorView& view : state.views)
        if (view.window == w->number && view.className == "CPlacard") return true;
    // The window can be listed while no placard of it is; that still counts as not shown.
    return false;
}

std::vector<std::vector<std::string>> TableRows(const std::string& inspector, UInt32 window) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(tqtest::ReadFileBytes(inspector));
    std::string line;
    bool inTable = false;
    // The space after the window number keeps window 1 from matching the lines of window 12.
    const std::string selection = "selection " + std::to_string(window) + " ";
    const std::string text = "text " + std::to_string(window) + " ";
    while (std::getline(lines, line)) {
        // Only the unbroken run of text lines after a selection line is taken; any other line ends
        // it. A later selection line for the same window starts another run, whose rows are added
        // to the same result.
        if (line.rfind(selection, 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable) continue;
        if (line.rfind(text, 0) != 0) {
            inTable = false;
            continue;
        }
        // "text <window> <id> 0 0 " then the cells.
        size_t at = 0;
        // Finds the fifth space, after which the cells begin: in "text 7 3 0 0 a b" that is the
        // one before "a". Spaces inside cells are therefore kept.
        for (int field = 0; field < 5 && at != std::string::npos; ++field) at = line.find(' ', at + 1);
        std::vector<std::string> cells;
        std::istringstream cellText(at == std::string::npos ? "" : line.substr(at + 1));
        std::string cell;
        while (std::getline(cellText, cell, '\t')) cells.push_back(cell);
        // A line without cell text still adds an empty row, so row positions hold. An empty last
        // cell is not added, as getline yields nothing after a final tab.
        rows.push_back(cells);
    }
    return rows;
}

std::vector<std::string> VisibleWindows(const qttest::XvfbServer& server, const std::string& name, size_t count,
                                        int boundSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
    std::vector<std::string> ids;
    for (;;) {
        ids.clear();
        // xdotool treats the name as a regular expression, so it can match more windows than the
        // one with exactly that title.
        std::string out = server.Run({"xdotool", "search", "--onlyvisible", "--name", name});
        for (size_t at = 0, eol; (eol = out.find('\n', at)) != std::string::npos; at = eol + 1)
            if (eol > at) ids.push_back(out.substr(at, eol - at));
        // Checked after the search, so even a bound of 0 looks once, which AnswerFileChooser
        // relies on. More than `count` ids may come back.
        if (ids.size() >= count || std::chrono::steady_clock::now() > end) return ids;
        // A poll of the X server, not a wait for the program: the window
        // shows when it shows.
        server.Run({"xdotool", "sleep", "0.05"});
    }
}

bool AnswerFileChooser(const qttest::XvfbServer& server, const std::string& id, const std::string& title,
                       const std::string& path, const std::function<bool()>& done) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // The timeout bounds the focus request, since --sync waits for a confirmation that may not
        // come.
        server.Run({"timeout", "10", "xdotool", "windowfocus", "--sync", id});
        // The path goes in with one paste: typed a key at a time on a busy
        // machine, the dialog's completer could come up part-way and take
        // some of the keys.
        server.Run({"bash", "-c", "printf %s \"$1\" | xclip -selection clipboard -in >/dev/null 2>&1", "_", path});
        // Selects what the name field holds, so that the paste replaces it instead of adding to
        // it.
        server.Key("ctrl+a");
        server.Key("ctrl+v");
        server.Key("Return");
        // The first two attempts wait up to 15 seconds each before a retry; the last has nothing
        // to follow it and gets 60.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(attempt == 3 ? 60 : 15);
        while (!done() && std::chrono::steady_clock::now() < end) server.Run({"xdotool", "sleep", "0.1"});
        if (done()) return true;
        const std::vector<std::string> up = VisibleWindows(server, title, 1, 0);
        if (std::find(up.begin(), up.end(), id) == up.end()) break;  // it took what it was given
    }
    // Asked once more, because `done` may have come to hold since the last check, for instance
    // while the chooser was being looked for.
    return done();
}

// O_CLOEXEC keeps programs started later from inheriting the descriptor. A failed open leaves -1,
// which IsOpen reports and the destructor skips.
HeldOpen::HeldOpen(const std::string& path) : itsFD(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

HeldOpen::~HeldOpen() {
    if (itsFD >= 0) close(itsFD);
}

}  // namespace guitest

namespace guitest {

std::pair<long, long> ScrollBarValue(const qttest::InspectorView& bar) {
    long value = -1, least = -1, greatest = -1;
    // The name holds value, least and greatest in that order: "40 0 300" gives {40, 300}. The
    // least value is read only to reach the one after it.
    if (sscanf(bar.name.c_str(), "%ld %ld %ld", &value, &least, &greatest) != 3) return {-1, -1};
    return {value, greatest};
}

const qttest::InspectorView* VerticalScrollBar(const qttest::InspectorState& state, UInt32 window) {
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window && view.className == "CScrollBar" &&
            view.frame.bottom - view.frame.top > view.frame.right - view.frame.left)
            return &view;
    return nullptr;
}

}  // namespace guitest
