// The server settings window of the program Topowatcher, started as a user
// starts it on a virtual X server over the fixture settings folder with its
// web server on at a free port: curl gets the pages; Edit > Server
// Settings…, Stop for the web server, and curl cannot connect; Start, and
// curl gets them again; Stop once more, Ctrl+W for the window, and Ctrl+Q
// (the map saved when it asks) ends the program with status 0; the
// preferences file holds the web server as off.
//
// Then the Maps tab over the same folder, with users alice and bob and the
// web server off: Start serves the pages; on the Maps tab alice is given
// read-only web access to the fixture map, Ctrl+S saves it, the map file
// holds that one rule, alice gets the map's page with her password and
// bob does not; Stop, and curl cannot connect; Ctrl+Q ends with 0.
//
// Then Start with an access list that refuses everyone: the alert's OK
// opens the web server's details, whose port field takes the keys typed
// at once and whose Cancel Escape presses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "CTQPrefs.h"
#include "CUsersAndGroupsDatabase.h"
#include "AccessListPrefs.h"
#include "CWebServer.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/ProgramTest.h"
#include "support/XvfbServer.h"

namespace {

// Only bounds a failing wait: a loaded machine may take long.
constexpr int kServersBound = 90;
constexpr int kServerSettingsItem = 18;
const char kWindow[] = "Server Settings";

// What curl prints for the page: its status code once the redirect of "/"
// is followed, "000" when it could not connect.
std::string StatusCode(UInt16 port) {
    std::string out;
    tqtest::RunProgram({"curl", "-s", "-L", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "30",
                        "http://127.0.0.1:" + std::to_string(port) + "/"},
                       &out);
    return out;
}

// The status code of one page, not followed, with the credentials when
// given ("user:password").
std::string PageStatus(UInt16 port, const std::string& path, const std::string& credentials = "") {
    std::vector<std::string> argv = {"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "30"};
    if (!credentials.empty()) argv.insert(argv.end(), {"-u", credentials});
    argv.push_back("http://127.0.0.1:" + std::to_string(port) + path);
    std::string out;
    tqtest::RunProgram(argv, &out);
    return out;
}

// The users alice and bob (password "pw" both) into the settings folder's
// preferences, and its web server off.
void WriteUsersAndWebOff(const tqtest::TempDir& dir, const std::string& settings) {
    guitest::WriteStoredPrefs(dir, settings, [](CTQPrefs* prefs) {
        auto* users = New<CUsersAndGroupsDatabase>(&CUsersAndGroupsDatabase::IUsersAndGroupsDatabase);
        EXPECT_NE(users->AddUser("alice"_p, "pw"_p), 0u);
        EXPECT_NE(users->AddUser("bob"_p, "pw"_p), 0u);
        users->SavePrefSettings();
        users->Dispose();
        prefs->SetPrefBoolean(CWebServer::kPrefWebOn, FALSE);
    });
}

// The web access list of the map file as the independent codec reads it,
// a rule a line: "<low> <high> <allow, auth, rw, user type> <name>"; what
// went wrong when the codec cannot read it.
std::string WebRules(const std::string& map) {
    const char* script =
        "import json, subprocess, sys\n"
        "doc = json.loads(subprocess.run([sys.executable, sys.argv[1], 'decode', sys.argv[2]],\n"
        "                                check=True, capture_output=True).stdout)\n"
        "for code, f in doc['records']:\n"
        "    if code == 'WAc0':\n"
        "        for low, high, flags, name in f['acl']['rules']:\n"
        "            print('.'.join(map(str, low)), '.'.join(map(str, high)),\n"
        "                  ','.join(map(str, flags[:4])), name)\n";
    std::string out;
    const int status = tqtest::RunProgram(
        {"python3", "-c", script, std::string(TQ_SOURCE_DIR) + "/tests/model/data/tqmapfile.py", map}, &out);
    return status == 0 ? out : "codec status " + std::to_string(status) + ": " + out;
}

// The frame of the window's view of that class, in window coordinates;
// empty when there is none.
Rect ViewFrame(const qttest::InspectorState& state, UInt32 window, const std::string& className) {
    for (const qttest::InspectorView& view : state.views)
        if (view.window == window && view.className == className) return view.frame;
    return Rect{0, 0, 0, 0};
}

}  // namespace

class TopowatcherUnderXvfb_Servers : public guitest::ProgramTest {};
TQ_ON_EACH_DESKTOP(TopowatcherUnderXvfb_Servers);

TEST_P(TopowatcherUnderXvfb_Servers, TheWebServerStopsAndStartsFromTheServerSettingsWindow) {
    TQ_REQUIRE_X_TOOLS("curl");
    guitest::WriteFixtureSettings(dir);
    const std::string settings = dir.File("settings");
    const UInt16 port = tqtest::FreeTcpPort();
    ASSERT_EQ(tqtest::RunProgram({TQ_SET_RUN_PREFS, settings, std::to_string(port)}), 0);
    const std::string listening = "Web Server Listening On Port " + std::to_string(port);
    {
        ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
        EXPECT_EQ(StatusCode(port), "200");
        Focus("fixture.map");

        ASSERT_TRUE(guitest::ChooseBarMenuItem(server, Inspector(), window, "Edit", kServerSettingsItem,
                                               kServersBound));
        auto shows = [&](const std::string& button, const std::string& status) {
            return qttest::WaitInspector(
                Inspector(),
                [&](const qttest::InspectorState& s) {
                    const qttest::InspectorItem* b = guitest::DialogItem(s, kWindow, 101);
                    const qttest::InspectorItem* t = guitest::DialogItem(s, kWindow, 102);
                    return b && t && b->text == button && t->text == status;
                },
                kServersBound);
        };
        state = shows("Stop", listening);
        ASSERT_NE(guitest::DialogItem(state, kWindow, 101), nullptr) << InspectorText();
        ASSERT_EQ(guitest::DialogItem(state, kWindow, 101)->text, "Stop") << InspectorText();
        const qttest::InspectorWindow settingsWindow = *state.FindWindow(kWindow);
        ASSERT_TRUE(OnScreen(kWindow));

        SInt16 h = 0, v = 0;
        ASSERT_TRUE(guitest::ViewCentre(state, settingsWindow, 101, &h, &v));
        ASSERT_TRUE(server.ClickAt(h, v));
        state = shows("Start", "Web Server Off");
        ASSERT_EQ(guitest::DialogItem(state, kWindow, 102)->text, "Web Server Off")
            << InspectorText();
        EXPECT_EQ(StatusCode(port), "000");

        ASSERT_TRUE(server.ClickAt(h, v));
        state = shows("Stop", listening);
        ASSERT_EQ(guitest::DialogItem(state, kWindow, 102)->text, listening)
            << InspectorText();
        EXPECT_EQ(StatusCode(port), "200");
        ASSERT_TRUE(server.ClickAt(h, v));
        state = shows("Start", "Web Server Off");
        EXPECT_EQ(StatusCode(port), "000");

        // The window closed with Ctrl+W.
        Focus(kWindow);
        ASSERT_TRUE(server.Key("ctrl+w"));
        state = qttest::WaitInspector(
            Inspector(), [](const qttest::InspectorState& s) { return !s.FindWindow(kWindow); },
            kServersBound);
        ASSERT_EQ(state.FindWindow(kWindow), nullptr) << InspectorText();
        // The map the program changed while it ran is saved when Ctrl+Q
        // asks (Return: the default button, Save).
        Focus("fixture.map");
        ASSERT_TRUE(server.Key("ctrl+q"));
        qttest::WaitInspector(
            Inspector(), [](const qttest::InspectorState& s) { return !s.FindWindow("fixture.map"); }, 10);
        ASSERT_TRUE(server.Key("Return"));
        EXPECT_EQ(program->Quit(), 0);
    }
    // Stopped last: the program stored the web server as off.
    EXPECT_EQ(guitest::StoredPref(settings, 1010), "00");
}

TEST_P(TopowatcherUnderXvfb_Servers, AMapGivesOneUserReadOnlyWebAccessFromTheMapsTab) {
    TQ_REQUIRE_X_TOOLS("curl", "python3");
    const std::string map = guitest::WriteFixtureSettings(dir);
    const std::string settings = dir.File("settings");
    const UInt16 port = tqtest::FreeTcpPort();
    ASSERT_EQ(tqtest::RunProgram({TQ_SET_RUN_PREFS, settings, std::to_string(port)}), 0);
    WriteUsersAndWebOff(dir, settings);
    const std::string listening = "Web Server Listening On Port " + std::to_string(port);
    const std::string page = "/fixture.map/document/_/!index.html";

    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    EXPECT_EQ(StatusCode(port), "000");
    Focus("fixture.map");
    ASSERT_TRUE(
        guitest::ChooseBarMenuItem(server, Inspector(), window, "Edit", kServerSettingsItem, kServersBound));

    // Servers: Start for the web server.
    auto shows = [&](const std::string& button, const std::string& status) {
        return qttest::WaitInspector(
            Inspector(),
            [&](const qttest::InspectorState& s) {
                const qttest::InspectorItem* b = guitest::DialogItem(s, kWindow, 101);
                const qttest::InspectorItem* t = guitest::DialogItem(s, kWindow, 102);
                return b && t && b->text == button && t->text == status;
            },
            kServersBound);
    };
    state = shows("Start", "Web Server Off");
    ASSERT_NE(guitest::DialogItem(state, kWindow, 101), nullptr) << InspectorText();
    ASSERT_EQ(guitest::DialogItem(state, kWindow, 101)->text, "Start") << InspectorText();
    const qttest::InspectorWindow settingsWindow = *state.FindWindow(kWindow);
    ASSERT_TRUE(OnScreen(kWindow));
    SInt16 h = 0, v = 0;
    ASSERT_TRUE(guitest::ViewCentre(state, settingsWindow, 101, &h, &v));
    const SInt16 startH = h, startV = v;
    ASSERT_TRUE(server.ClickAt(startH, startV));
    state = shows("Stop", listening);
    ASSERT_EQ(guitest::DialogItem(state, kWindow, 102)->text, listening) << InspectorText();
    EXPECT_EQ(StatusCode(port), "200");
    // The fixture map lets in only 10.*.*.* by itself: no page for alice yet.
    EXPECT_EQ(PageStatus(port, page, "alice:pw"), "401");

    // The tabs: a click along their strip, from the left, until the tab
    // asked for is chosen (each tab is as wide as its title).
    auto chooseTab = [&](SInt32 tab) {
        auto chosen = [&](const qttest::InspectorState& s) {
            const qttest::InspectorItem* tabs = guitest::DialogItem(s, kWindow, 1);
            return tabs && tabs->value == tab;
        };
        const Rect strip = ViewFrame(state, settingsWindow.number, "CTabControl");
        for (SInt16 x = SInt16(strip.left + 6); x < strip.right && !chosen(state); x = SInt16(x + 12)) {
            if (!server.ClickAt(SInt16(settingsWindow.bounds.left + x),
                                SInt16(settingsWindow.bounds.top + strip.top + 12)))
                return false;
            state = qttest::WaitInspector(Inspector(), chosen, 1);
        }
        state = qttest::WaitInspector(Inspector(), chosen, kServersBound);
        return chosen(state);
    };
    ASSERT_TRUE(chooseTab(3)) << InspectorText();
    state = qttest::WaitInspector(
        Inspector(),
        [&](const qttest::InspectorState& s) {
            const qttest::InspectorItem* popup = guitest::DialogItem(s, kWindow, 304);
            const Rect table = ViewFrame(s, settingsWindow.number, "CUsersAndGroupsAccessTable");
            return popup && popup->text == "fixture.map" && table.bottom > table.top;
        },
        kServersBound);
    ASSERT_NE(guitest::DialogItem(state, kWindow, 304), nullptr) << InspectorText();
    ASSERT_EQ(guitest::DialogItem(state, kWindow, 304)->text, "fixture.map")
        << InspectorText();

    // alice's row (the first: users before groups, by name) and its web
    // zone, from 78 to 46 pixels before the row's right edge: its pop-up,
    // then Read-Only Access.
    const Rect table = ViewFrame(state, settingsWindow.number, "CUsersAndGroupsAccessTable");
    ASSERT_TRUE(server.ClickAt(SInt16(settingsWindow.bounds.left + table.right - 62),
                               SInt16(settingsWindow.bounds.top + table.top + 6)));
    auto permissions = [](const qttest::InspectorState& s) { return !s.MenuItemTexts(10101).empty(); };
    state = qttest::WaitInspector(Inspector(), permissions, kServersBound);
    ASSERT_TRUE(permissions(state)) << InspectorText();
    const std::vector<std::string> items = state.MenuItemTexts(10101);
    ASSERT_EQ(items, (std::vector<std::string>{"No Access", "-", "Read-Only Access", "Read-Write Access"}));
    // With the mouse away from it the menu has no item chosen: the first
    // Down chooses its first item; the keys pass over the separator.
    server.Run({"xdotool", "mousemove", "--sync", "1000", "740"});
    ASSERT_TRUE(server.Key("Down"));
    ASSERT_TRUE(server.Key("Down"));
    ASSERT_TRUE(server.Key("Return"));
    state = qttest::WaitInspector(
        Inspector(), [&](const qttest::InspectorState& s) { return !permissions(s); }, kServersBound);

    // Ctrl+S in the map's window: the map file holds one rule, an allow
    // for every address that requires authentication, for the user
    // alice, read-only.
    const unsigned long before = tqtest::FileInode(map);
    const std::string stamp = tqtest::ReadFileBytes(map);
    server.Run({"xdotool", "windowfocus", "--sync", server.FindWindow("fixture.map", 10)});
    ASSERT_TRUE(server.Key("ctrl+s"));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kServersBound);
    while ((tqtest::FileInode(map) == before && tqtest::ReadFileBytes(map) == stamp) &&
           std::chrono::steady_clock::now() < end)
        server.Run({"xdotool", "sleep", "0.1"});
    // The save may still be writing: the rules once the codec reads them.
    std::string rules;
    const std::string alice = "0.0.0.0 255.255.255.255 1,1,0,1 alice\n";
    for (int n = 0; n < 50 && rules != alice; ++n) {
        rules = WebRules(map);
        if (rules != alice) server.Run({"xdotool", "sleep", "0.1"});
    }
    EXPECT_EQ(rules, alice);

    // The map's page: alice with her password gets it, bob does not.
    EXPECT_EQ(PageStatus(port, page, "alice:pw"), "200");
    EXPECT_EQ(PageStatus(port, page, "bob:pw"), "401");

    // Back on the Servers tab, Stop: nothing listens.
    server.Run({"xdotool", "windowfocus", "--sync", server.FindWindow(kWindow, 10)});
    ASSERT_TRUE(chooseTab(1)) << InspectorText();
    state = shows("Stop", listening);
    ASSERT_EQ(guitest::DialogItem(state, kWindow, 101)->text, "Stop") << InspectorText();
    ASSERT_TRUE(server.ClickAt(startH, startV));
    state = shows("Start", "Web Server Off");
    ASSERT_EQ(guitest::DialogItem(state, kWindow, 102)->text, "Web Server Off")
        << InspectorText();
    EXPECT_EQ(StatusCode(port), "000");
    EXPECT_EQ(PageStatus(port, page, "alice:pw"), "000");

    // Ctrl+Q: the map saved already, the program ends with 0.
    server.Run({"xdotool", "windowfocus", "--sync", server.FindWindow("fixture.map", 10)});
    EXPECT_EQ(program->Quit(), 0);
}

// The web server's access list refuses everyone: Start says so in an alert,
// and its OK (Return) opens the web server's details. That dialog takes
// the keys at once: a digit replaces the port in its first field, and
// Escape cancels it.
TEST_P(TopowatcherUnderXvfb_Servers, TheDetailsOpenedFromTheDenyAllAlertTakeTheKeys) {
    guitest::WriteFixtureSettings(dir);
    const std::string settings = dir.File("settings");
    const UInt16 port = tqtest::FreeTcpPort();
    ASSERT_EQ(tqtest::RunProgram({TQ_SET_RUN_PREFS, settings, std::to_string(port)}), 0);
    guitest::WriteStoredPrefs(dir, settings, [](CTQPrefs* prefs) {
        prefs->SetPrefBoolean(CWebServer::kPrefWebOn, FALSE);
        tqtest::StoreAccessListPref(prefs, CWebServer::kPrefWebAccessList, {{kDeny, "*.*.*.*"}});
    });
    const char kDetails[] = "Web Server Details...";

    ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
    Focus("fixture.map");
    ASSERT_TRUE(
        guitest::ChooseBarMenuItem(server, Inspector(), window, "Edit", kServerSettingsItem, kServersBound));
    state = qttest::WaitInspector(
        Inspector(),
        [](const qttest::InspectorState& s) {
            const qttest::InspectorItem* b = guitest::DialogItem(s, kWindow, 101);
            return b && b->text == "Start";
        },
        kServersBound);
    ASSERT_NE(guitest::DialogItem(state, kWindow, 101), nullptr) << InspectorText();
    ASSERT_TRUE(OnScreen(kWindow));
    SInt16 h = 0, v = 0;
    ASSERT_TRUE(guitest::ViewCentre(state, *state.FindWindow(kWindow), 101, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));

    auto alertUp = [](const qttest::InspectorState& s) {
        return std::any_of(s.items.begin(), s.items.end(), [](const qttest::InspectorItem& item) {
            return item.text.find("all clients are denied access") != std::string::npos;
        });
    };
    state = qttest::WaitInspector(Inspector(), alertUp, kServersBound);
    ASSERT_TRUE(alertUp(state)) << InspectorText();
    ASSERT_TRUE(server.Key("Return"));
    auto detailsUp = [&](const qttest::InspectorState& s) {
        const qttest::InspectorItem* field = guitest::DialogItem(s, kDetails, 1);
        return field && field->text == std::to_string(port) && !alertUp(s);
    };
    state = qttest::WaitInspector(Inspector(), detailsUp, kServersBound);
    ASSERT_TRUE(detailsUp(state)) << InspectorText();

    // No click in the dialog first: its field has the keys.
    ASSERT_TRUE(server.Key("5"));
    auto port5 = [&](const qttest::InspectorState& s) {
        const qttest::InspectorItem* field = guitest::DialogItem(s, kDetails, 1);
        return field && field->text == "5";
    };
    state = qttest::WaitInspector(Inspector(), port5, kServersBound);
    ASSERT_TRUE(port5(state)) << InspectorText();
    ASSERT_TRUE(server.Key("Escape"));
    state = qttest::WaitInspector(
        Inspector(), [&](const qttest::InspectorState& s) { return !s.FindWindow(kDetails); }, kServersBound);
    ASSERT_EQ(state.FindWindow(kDetails), nullptr) << InspectorText();
    // The server settings window is back in front, on the screen.
    EXPECT_TRUE(OnScreen(kWindow));
    EXPECT_EQ(program->Quit(), 0);
}
