// The preferences of the program Topowatcher, started as a user starts it
// on a virtual X server over the fixture settings folder: Edit >
// Preferences…, the category pop-up to the SNMP page, "nightowl" typed
// into the community field (found by its inspector item line), OK; Ctrl+Q
// ends the program with status 0, and the preferences file holds
// "nightowl" as preference 1001.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestPeers.h"
#include "TestSupport.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/XvfbServer.h"

namespace {

// Only bounds a failing wait: a loaded machine may take long.
constexpr int kPrefsBound = 90;

std::string StoredPref(const std::string& settings, int number) {
    const std::string listing = tqtest::RunOracle("/usr/bin/python3 '" TQ_SOURCE_DIR
                                                  "/tests/file/data/read_resources.py' '" +
                                                  settings + "/Topowatcher Prefs' PREF");
    std::istringstream lines(listing);
    std::string line;
    const std::string prefix = std::to_string(number) + " ";
    while (std::getline(lines, line))
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    return "";
}

// The item of the dialog window with that number; NULL while it has none.
const qttest::InspectorItem* DialogItem(const qttest::InspectorState& s, const std::string& title, SInt32 number) {
    const qttest::InspectorWindow* w = s.FindWindow(title);
    return w ? s.FindItem(w->number, number) : nullptr;
}

}  // namespace

TEST(TopowatcherUnderXvfb_Prefs, TheCommunityTypedOnTheSNMPPageIsStored) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool");
    ASSERT_TRUE(guitest::EnterOwnNetwork());
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    tqtest::TempDir dir;
    guitest::WriteFixtureSettings(dir);
    const std::string settings = dir.File("settings");
    {
        guitest::ProgramRun program(server, {settings, dir.File("ipc"), dir.Path()});
        ASSERT_GT(program.Pid(), 0);
        qttest::InspectorState state = program.WaitStarted("fixture.map");
        const qttest::InspectorWindow* mapWindow = state.FindWindow("fixture.map");
        ASSERT_NE(mapWindow, nullptr) << tqtest::ReadFileBytes(program.Inspector());
        const qttest::InspectorWindow window = *mapWindow;
        server.Run({"xdotool", "windowfocus", "--sync", server.FindWindow("fixture.map", 10)});

        // Edit > Preferences…: the bar's first menu opened with a click,
        // then Right until Edit is open (each key once the menu before
        // has opened), Down over the enabled items before Preferences.
        ASSERT_TRUE(server.ClickAt(SInt16(window.bounds.left + 8), SInt16(window.bounds.top - 8)));
        state = qttest::WaitInspector(
            program.Inspector(), [](const qttest::InspectorState& s) { return !guitest::OpenBarMenu(s).empty(); },
            kPrefsBound);
        for (int n = 0; n < 12 && guitest::OpenBarMenu(state) != "Edit"; ++n) {
            const std::string before = guitest::OpenBarMenu(state);
            ASSERT_TRUE(server.Key("Right"));
            state = qttest::WaitInspector(
                program.Inspector(),
                [&](const qttest::InspectorState& s) {
                    return !guitest::OpenBarMenu(s).empty() && guitest::OpenBarMenu(s) != before;
                },
                kPrefsBound);
            ASSERT_NE(guitest::OpenBarMenu(state), before) << tqtest::ReadFileBytes(program.Inspector());
        }
        const qttest::InspectorMenu* edit = state.FindMenu("Edit");
        ASSERT_TRUE(edit && edit->open) << tqtest::ReadFileBytes(program.Inspector());
        std::vector<int> enabled;
        std::istringstream items(edit->enabled);
        for (std::string number; std::getline(items, number, ',');) enabled.push_back(atoi(number.c_str()));
        const int kPreferencesItem = 19;
        int downs = -1;
        for (size_t i = 0; i < enabled.size(); ++i)
            if (enabled[i] == kPreferencesItem) downs = int(i);
        ASSERT_GE(downs, 0) << "Preferences is enabled: " << edit->enabled;
        for (int i = 0; i < downs; ++i) ASSERT_TRUE(server.Key("Down"));
        ASSERT_TRUE(server.Key("Return"));
        state = qttest::WaitInspector(
            program.Inspector(), [](const qttest::InspectorState& s) { return DialogItem(s, "Preferences", 1); },
            kPrefsBound);
        ASSERT_NE(DialogItem(state, "Preferences", 1), nullptr) << tqtest::ReadFileBytes(program.Inspector());
        const qttest::InspectorWindow dialog = *state.FindWindow("Preferences");

        // The category pop-up (item 4) to its second page, SNMP.
        SInt16 h = 0, v = 0;
        ASSERT_TRUE(guitest::ViewCentre(state, dialog, 4, &h, &v));
        ASSERT_TRUE(server.ClickAt(h, v));
        state = qttest::WaitInspector(
            program.Inspector(), [](const qttest::InspectorState& s) { return !s.MenuItemTexts(1500).empty(); },
            kPrefsBound);
        ASSERT_FALSE(state.MenuItemTexts(1500).empty()) << tqtest::ReadFileBytes(program.Inspector());
        ASSERT_TRUE(server.Key("Down"));
        ASSERT_TRUE(server.Key("Return"));
        state = qttest::WaitInspector(
            program.Inspector(), [](const qttest::InspectorState& s) { return DialogItem(s, "Preferences", 202); },
            kPrefsBound);
        const qttest::InspectorItem* community = DialogItem(state, "Preferences", 202);
        ASSERT_NE(community, nullptr) << tqtest::ReadFileBytes(program.Inspector());
        EXPECT_TRUE(community->enabled);

        // The field found by its item line, its text replaced.
        ASSERT_TRUE(guitest::ViewCentre(state, dialog, community->number, &h, &v));
        ASSERT_TRUE(server.ClickAt(h, v));
        ASSERT_TRUE(server.Key("ctrl+a"));
        server.Run({"xdotool", "type", "--delay", "5", "nightowl"});
        state = qttest::WaitInspector(
            program.Inspector(),
            [](const qttest::InspectorState& s) {
                const qttest::InspectorItem* item = DialogItem(s, "Preferences", 202);
                return item && item->text.find("nightowl") != std::string::npos;
            },
            kPrefsBound);
        ASSERT_NE(DialogItem(state, "Preferences", 202)->text.find("nightowl"), std::string::npos)
            << tqtest::ReadFileBytes(program.Inspector());
        ASSERT_TRUE(guitest::ViewCentre(state, dialog, 1, &h, &v));
        ASSERT_TRUE(server.ClickAt(h, v));
        state = qttest::WaitInspector(
            program.Inspector(), [](const qttest::InspectorState& s) { return !s.FindWindow("Preferences"); },
            kPrefsBound);
        ASSERT_EQ(state.FindWindow("Preferences"), nullptr) << tqtest::ReadFileBytes(program.Inspector());
        EXPECT_EQ(program.Quit(), 0);
    }
    EXPECT_EQ(StoredPref(settings, 1001), "086e696768746f776c");
}
