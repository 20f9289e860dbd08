// A mail recipient added in the program Topowatcher, started as a user
// starts it on a virtual X server, in a network namespace of the test's
// own where aiosmtpd listens on 127.0.0.1 port 25 (the program's mail
// port) and asks for the user and password of the mail server setting
// "watcher:<password>@127.0.0.1": Ctrl+U (Window > Notification List), Add, the
// mail page's address typed, Test Notification leaves one message in the
// maildir; OK, and the preferences file holds the recipient at once;
// Ctrl+Q ends the program with status 0. No log file of the run and
// nothing the program wrote to its output holds the password.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CMailServer.h"
#include "CNotifyUserList.h"
#include "CTQPrefs.h"
#include "SmtpPeer.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UString.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/ProgramTest.h"
#include "support/XvfbServer.h"

namespace {

// Only bounds a failing wait: a loaded machine may take long.
constexpr int kNotifyBound = 90;

// Not "secret": the shipped RADIUS probe's definition holds that word.
constexpr char kPassword[] = "n1ght-0wl-pw";

// The mail settings stored in the settings folder's preferences before the
// program starts, as the preferences dialog stores them.
void WriteMailSettings(const tqtest::TempDir& dir, const std::string& settings, const std::string& server,
                       const std::string& sender) {
    guitest::WriteStoredPrefs(dir, settings, [&](CTQPrefs* prefs) {
        Str255 text;
        UString::CopyCStringToP(server.c_str(), text, 255);
        prefs->SetPrefString(CMailServer::kPrefServer, text);
        UString::CopyCStringToP(sender.c_str(), text, 255);
        prefs->SetPrefString(CMailServer::kPrefSender, text);
    });
}

// The item of the window with that title and number; NULL while it has none.
const qttest::InspectorItem* WindowItem(const qttest::InspectorState& s, const std::string& title, SInt32 number) {
    const qttest::InspectorWindow* w = s.FindWindow(title);
    return w ? s.FindItem(w->number, number) : nullptr;
}

// A click at the centre of the item of the window with that title.
bool ClickItem(const qttest::XvfbServer& server, const qttest::InspectorState& s, const std::string& title,
               SInt32 number) {
    const qttest::InspectorWindow* w = s.FindWindow(title);
    SInt16 h = 0, v = 0;
    return w && guitest::ViewCentre(s, *w, number, &h, &v) && server.ClickAt(h, v);
}

// The maildir's messages once there are `count`, waited for up to the bound.
std::vector<std::string> WaitForMail(const tqtest::SmtpPeer& peer, size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kNotifyBound);
    while (peer.NewMail().size() < count && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return peer.NewMail();
}

}  // namespace

class TopowatcherUnderXvfbNotify : public guitest::ProgramTest {};
TQ_ON_EACH_DESKTOP(TopowatcherUnderXvfbNotify);

TEST_P(TopowatcherUnderXvfbNotify, AMailRecipientIsTestedAndStoredAndItsServersPasswordIsLoggedNowhere) {
    TQ_REQUIRE_AIOSMTPD();
    tqtest::SmtpPeer peer(dir.File("maildir"), "watcher", kPassword, true, CMailServer::kDefaultPort);
    ASSERT_TRUE(peer.Ok()) << peer.Output();
    guitest::WriteFixtureSettings(dir);
    const std::string settings = dir.File("settings");
    WriteMailSettings(dir, settings, std::string("watcher:") + kPassword + "@127.0.0.1",
                      "Topowatcher <watcher@example.test>");
    const std::string output = dir.File("program output");
    const std::string recipient = "ops@example.test";
    std::vector<std::string> tested;
    std::string storedAtOK;
    {
        ASSERT_NO_FATAL_FAILURE(Start("fixture.map", {settings, dir.File("ipc"), dir.Path(), output}));
        Focus("fixture.map");

        // Window > Notification List, then its Add button (item 2).
        ASSERT_TRUE(server.Key("ctrl+u"));
        state = qttest::WaitInspector(
            Inspector(), [](const qttest::InspectorState& s) { return WindowItem(s, "Notification List", 2); },
            kNotifyBound);
        ASSERT_NE(WindowItem(state, "Notification List", 2), nullptr) << InspectorText();
        ASSERT_TRUE(OnScreen("Notification List"));
        // Active, as the first click on an inactive window only activates
        // it (a window manager gives the activation a while after the
        // window shows): the program's turns after the focus came.
        Focus("Notification List");
        for (int turn = 0; turn < 3; ++turn) state = qttest::WaitNextTurn(Inspector(), state);
        ASSERT_TRUE(ClickItem(server, state, "Notification List", 2));

        // A new recipient opens on the mail page: its address (item 101).
        auto address = [](const qttest::InspectorState& s) { return WindowItem(s, "Notification Settings", 101); };
        state = qttest::WaitInspector(Inspector(), address, kNotifyBound);
        ASSERT_NE(address(state), nullptr) << InspectorText();
        ASSERT_TRUE(OnScreen("Notification Settings"));
        Focus("Notification Settings");
        for (int turn = 0; turn < 3; ++turn) state = qttest::WaitNextTurn(Inspector(), state);
        ASSERT_TRUE(ClickItem(server, state, "Notification Settings", 101));
        ASSERT_TRUE(server.Key("ctrl+a"));
        server.Run({"xdotool", "type", "--delay", "5", recipient});
        auto typed = [&](const qttest::InspectorState& s) {
            const qttest::InspectorItem* item = address(s);
            return item && item->text.find(recipient) != std::string::npos;
        };
        state = qttest::WaitInspector(Inspector(), typed, kNotifyBound);
        ASSERT_TRUE(typed(state)) << InspectorText();

        // Test Notification (item 8): the message reaches the server.
        ASSERT_TRUE(ClickItem(server, state, "Notification Settings", 8));
        tested = WaitForMail(peer, 1);
        ASSERT_EQ(tested.size(), 1u) << peer.Output() << tqtest::ReadFileBytes(output);

        // OK (item 10): the recipient is in the preferences file before
        // the program ends.
        ASSERT_TRUE(ClickItem(server, state, "Notification Settings", 10));
        state = qttest::WaitInspector(
            Inspector(), [](const qttest::InspectorState& s) { return !s.FindWindow("Notification Settings"); },
            kNotifyBound);
        ASSERT_EQ(state.FindWindow("Notification Settings"), nullptr) << InspectorText();
        storedAtOK = guitest::StoredPref(settings, CNotifyUserList::kPrefUserListXML);

        EXPECT_EQ(program->Quit(), 0) << InspectorText() << tqtest::ReadFileBytes(output);
    }
    EXPECT_NE(tested[0].find("To: " + recipient), std::string::npos) << tested[0];
    EXPECT_NE(tested[0].find("watcher@example.test"), std::string::npos) << tested[0];
    EXPECT_EQ(peer.NewMail().size(), 1u) << "the test's message alone";
    EXPECT_NE(storedAtOK.find(tqtest::Hex(recipient)), std::string::npos) << storedAtOK;

    // The password is where the user put it, the preferences file, and in
    // no other file of the run: the logs, the program's output, the maps.
    const std::filesystem::path prefs = settings + "/Topowatcher Prefs";
    EXPECT_NE(tqtest::ReadFileBytes(prefs.string()).find(kPassword), std::string::npos);
    size_t logs = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
        if (!entry.is_regular_file() || entry.path() == prefs) continue;
        if (entry.path().parent_path().filename().string().find("Logs") != std::string::npos) ++logs;
        EXPECT_EQ(tqtest::ReadFileBytes(entry.path().string()).find(kPassword), std::string::npos) << entry.path();
    }
    EXPECT_GT(logs, 0u) << "the run's event logs were read";
}
