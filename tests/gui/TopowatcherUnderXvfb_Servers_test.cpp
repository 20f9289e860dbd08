// The server settings window of the program Topowatcher, started as a user
// starts it on a virtual X server over the fixture settings folder with its
// web server on at a free port: curl gets the pages; Edit > Server
// Settings…, Stop for the web server, and curl cannot connect; Start, and
// curl gets them again; Stop once more, Ctrl+W for the window, and Ctrl+Q
// (the map saved when it asks) ends the program with status 0; the
// preferences file holds the web server as off.
#include <gtest/gtest.h>

#include <string>

#include "TestPeers.h"
#include "TestSupport.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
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

}  // namespace

TEST(TopowatcherUnderXvfb_Servers, TheWebServerStopsAndStartsFromTheServerSettingsWindow) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool", "curl");
    ASSERT_TRUE(guitest::EnterOwnNetwork());
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    tqtest::TempDir dir;
    guitest::WriteFixtureSettings(dir);
    const std::string settings = dir.File("settings");
    const UInt16 port = tqtest::FreeTcpPort();
    ASSERT_EQ(tqtest::RunProgram({TQ_SET_RUN_PREFS, settings, std::to_string(port)}), 0);
    const std::string listening = "Web Server Listening On Port " + std::to_string(port);
    {
        guitest::ProgramRun program(server, {settings, dir.File("ipc"), dir.Path()});
        ASSERT_GT(program.Pid(), 0);
        qttest::InspectorState state = program.WaitStarted("fixture.map");
        const qttest::InspectorWindow* mapWindow = state.FindWindow("fixture.map");
        ASSERT_NE(mapWindow, nullptr) << tqtest::ReadFileBytes(program.Inspector());
        const qttest::InspectorWindow window = *mapWindow;
        EXPECT_EQ(StatusCode(port), "200");
        server.Run({"xdotool", "windowfocus", "--sync", server.FindWindow("fixture.map", 10)});

        ASSERT_TRUE(guitest::ChooseBarMenuItem(server, program.Inspector(), window, "Edit", kServerSettingsItem,
                                               kServersBound));
        auto shows = [&](const std::string& button, const std::string& status) {
            return qttest::WaitInspector(
                program.Inspector(),
                [&](const qttest::InspectorState& s) {
                    const qttest::InspectorItem* b = guitest::DialogItem(s, kWindow, 101);
                    const qttest::InspectorItem* t = guitest::DialogItem(s, kWindow, 102);
                    return b && t && b->text == button && t->text == status;
                },
                kServersBound);
        };
        state = shows("Stop", listening);
        ASSERT_NE(guitest::DialogItem(state, kWindow, 101), nullptr) << tqtest::ReadFileBytes(program.Inspector());
        ASSERT_EQ(guitest::DialogItem(state, kWindow, 101)->text, "Stop") << tqtest::ReadFileBytes(program.Inspector());
        const qttest::InspectorWindow settingsWindow = *state.FindWindow(kWindow);

        SInt16 h = 0, v = 0;
        ASSERT_TRUE(guitest::ViewCentre(state, settingsWindow, 101, &h, &v));
        ASSERT_TRUE(server.ClickAt(h, v));
        state = shows("Start", "Web Server Off");
        ASSERT_EQ(guitest::DialogItem(state, kWindow, 102)->text, "Web Server Off")
            << tqtest::ReadFileBytes(program.Inspector());
        EXPECT_EQ(StatusCode(port), "000");

        ASSERT_TRUE(server.ClickAt(h, v));
        state = shows("Stop", listening);
        ASSERT_EQ(guitest::DialogItem(state, kWindow, 102)->text, listening)
            << tqtest::ReadFileBytes(program.Inspector());
        EXPECT_EQ(StatusCode(port), "200");
        ASSERT_TRUE(server.ClickAt(h, v));
        state = shows("Start", "Web Server Off");
        EXPECT_EQ(StatusCode(port), "000");

        // The window closed with Ctrl+W.
        server.Run({"xdotool", "windowfocus", "--sync", server.FindWindow(kWindow, 10)});
        ASSERT_TRUE(server.Key("ctrl+w"));
        state = qttest::WaitInspector(
            program.Inspector(), [](const qttest::InspectorState& s) { return !s.FindWindow(kWindow); },
            kServersBound);
        ASSERT_EQ(state.FindWindow(kWindow), nullptr) << tqtest::ReadFileBytes(program.Inspector());
        // The map the program changed while it ran is saved when Ctrl+Q
        // asks (Return: the default button, Save).
        server.Run({"xdotool", "windowfocus", "--sync", server.FindWindow("fixture.map", 10)});
        ASSERT_TRUE(server.Key("ctrl+q"));
        qttest::WaitInspector(
            program.Inspector(), [](const qttest::InspectorState& s) { return !s.FindWindow("fixture.map"); }, 10);
        ASSERT_TRUE(server.Key("Return"));
        EXPECT_EQ(program.Quit(), 0);
    }
    // Stopped last: the program stored the web server as off.
    EXPECT_EQ(guitest::StoredPref(settings, 1010), "00");
}
