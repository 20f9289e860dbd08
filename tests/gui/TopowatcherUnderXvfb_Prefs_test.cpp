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
#include "support/ProgramTest.h"
#include "support/XvfbServer.h"

namespace {

// Only bounds a failing wait: a loaded machine may take long.
constexpr int kPrefsBound = 90;

}  // namespace

class TopowatcherUnderXvfb_Prefs : public guitest::ProgramTest {};
TQ_ON_EACH_DESKTOP(TopowatcherUnderXvfb_Prefs);

TEST_P(TopowatcherUnderXvfb_Prefs, TheCommunityTypedOnTheSNMPPageIsStored) {
    guitest::WriteFixtureSettings(dir);
    const std::string settings = dir.File("settings");
    {
        ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
        Focus("fixture.map");

        // Edit > Preferences… (item 19).
        ASSERT_TRUE(guitest::ChooseBarMenuItem(server, Inspector(), window, "Edit", 19, kPrefsBound));
        state = qttest::WaitInspector(
            Inspector(), [](const qttest::InspectorState& s) { return guitest::DialogItem(s, "Preferences", 1); },
            kPrefsBound);
        ASSERT_NE(guitest::DialogItem(state, "Preferences", 1), nullptr) << InspectorText();
        const qttest::InspectorWindow dialog = *state.FindWindow("Preferences");
        ASSERT_TRUE(OnScreen("Preferences"));

        // The category pop-up (item 4) to its second page, SNMP.
        SInt16 h = 0, v = 0;
        ASSERT_TRUE(guitest::ViewCentre(state, dialog, 4, &h, &v));
        ASSERT_TRUE(server.ClickAt(h, v));
        state = qttest::WaitInspector(
            Inspector(), [](const qttest::InspectorState& s) { return !s.MenuItemTexts(1500).empty(); },
            kPrefsBound);
        ASSERT_FALSE(state.MenuItemTexts(1500).empty()) << InspectorText();
        ASSERT_TRUE(server.Key("Down"));
        ASSERT_TRUE(server.Key("Return"));
        state = qttest::WaitInspector(
            Inspector(), [](const qttest::InspectorState& s) { return guitest::DialogItem(s, "Preferences", 202); },
            kPrefsBound);
        const qttest::InspectorItem* community = guitest::DialogItem(state, "Preferences", 202);
        ASSERT_NE(community, nullptr) << InspectorText();
        EXPECT_TRUE(community->enabled);

        // The field found by its item line, its text replaced.
        ASSERT_TRUE(guitest::ViewCentre(state, dialog, community->number, &h, &v));
        ASSERT_TRUE(server.ClickAt(h, v));
        ASSERT_TRUE(server.Key("ctrl+a"));
        server.Run({"xdotool", "type", "--delay", "5", "nightowl"});
        state = qttest::WaitInspector(
            Inspector(),
            [](const qttest::InspectorState& s) {
                const qttest::InspectorItem* item = guitest::DialogItem(s, "Preferences", 202);
                return item && item->text.find("nightowl") != std::string::npos;
            },
            kPrefsBound);
        ASSERT_NE(guitest::DialogItem(state, "Preferences", 202)->text.find("nightowl"), std::string::npos)
            << InspectorText();
        ASSERT_TRUE(guitest::ViewCentre(state, dialog, 1, &h, &v));
        ASSERT_TRUE(server.ClickAt(h, v));
        state = qttest::WaitInspector(
            Inspector(), [](const qttest::InspectorState& s) { return !s.FindWindow("Preferences"); },
            kPrefsBound);
        ASSERT_EQ(state.FindWindow("Preferences"), nullptr) << InspectorText();
        EXPECT_EQ(program->Quit(), 0);
    }
    EXPECT_EQ(guitest::StoredPref(settings, 1001), "086e696768746f776c");
}
