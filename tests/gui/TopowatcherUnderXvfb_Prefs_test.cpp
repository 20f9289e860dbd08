// The preferences of the program Topowatcher, started as a user starts it
// on a virtual X server over the fixture settings folder: Edit >
// Preferences…, the category pop-up to the SNMP page, "nightowl" typed
// into the community field (found by its inspector item line), OK; Ctrl+Q
// ends the program with status 0, and the preferences file holds
// "nightowl" as preference 1001.
#include <gtest/gtest.h>

#include <string>

#include "TestPeers.h"
#include "TestSupport.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/XvfbServer.h"

namespace {

// Only bounds a failing wait: a loaded machine may take long.
constexpr int kPrefsBound = 90;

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

        // Edit > Preferences… (item 19).
        ASSERT_TRUE(guitest::ChooseBarMenuItem(server, program.Inspector(), window, "Edit", 19, kPrefsBound));
        state = qttest::WaitInspector(
            program.Inspector(), [](const qttest::InspectorState& s) { return guitest::DialogItem(s, "Preferences", 1); },
            kPrefsBound);
        ASSERT_NE(guitest::DialogItem(state, "Preferences", 1), nullptr) << tqtest::ReadFileBytes(program.Inspector());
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
            program.Inspector(), [](const qttest::InspectorState& s) { return guitest::DialogItem(s, "Preferences", 202); },
            kPrefsBound);
        const qttest::InspectorItem* community = guitest::DialogItem(state, "Preferences", 202);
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
                const qttest::InspectorItem* item = guitest::DialogItem(s, "Preferences", 202);
                return item && item->text.find("nightowl") != std::string::npos;
            },
            kPrefsBound);
        ASSERT_NE(guitest::DialogItem(state, "Preferences", 202)->text.find("nightowl"), std::string::npos)
            << tqtest::ReadFileBytes(program.Inspector());
        ASSERT_TRUE(guitest::ViewCentre(state, dialog, 1, &h, &v));
        ASSERT_TRUE(server.ClickAt(h, v));
        state = qttest::WaitInspector(
            program.Inspector(), [](const qttest::InspectorState& s) { return !s.FindWindow("Preferences"); },
            kPrefsBound);
        ASSERT_EQ(state.FindWindow("Preferences"), nullptr) << tqtest::ReadFileBytes(program.Inspector());
        EXPECT_EQ(program.Quit(), 0);
    }
    EXPECT_EQ(guitest::StoredPref(settings, 1001), "086e696768746f776c");
}
