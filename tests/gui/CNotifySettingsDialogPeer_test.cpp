// The notification settings dialog's tests against real servers: Test
// Notification on the mail page leaves one message in aiosmtpd's maildir,
// on the SNPP page one page with Net::SNPP::Server, and on the trap page
// one trap in snmptrapd (in a network namespace of the test's own: the
// trap's port is always 162).
#include "CNotifySettingsDialog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CDesktop.h"
#include "CMailServer.h"
#include "CNetworkServices.h"
#include "CNotifyUserList.h"
#include "CPagerNotifier.h"
#include "CSNMPTrapNotifier.h"
#include "CSNPPPageServer.h"
#include "CSMTPMailNotifier.h"
#include "CSoundDatabase.h"
#include "CUser.h"
#include "CWindow.h"
#include "SmtpPeer.h"
#include "SnppPeer.h"
#include "TestPeers.h"
#include "UMIB.h"
#include "support/DialogKit.h"
#include "support/PreferenceOwners.h"

namespace {

using NSP = CNotifySettingsDialog;

// Null when there is no desktop or no window, or when the front window belongs to another kind of
// director, so callers that dereference the result rely on this dialog being in front.
NSP* PeerFront() {
    CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return window ? dynamic_cast<NSP*>(window->GetSupervisor()) : nullptr;
}

// Runs `poll` until `done` holds; false after 120 s (a bound that only
// ends a failing wait: a loaded machine may take long).
bool PollUntil(const std::function<void()>& poll, const std::function<bool()>& done) {
    // The condition is tested before the clock and before any poll: one that already holds returns
    // true without polling.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        poll();
        // The 2 ms pause leaves processor time to the server process being waited for.
        usleep(2000);
    }
    return true;
}

class NotifySettingsPeer : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        users = New<CNotifyUserList>(&CNotifyUserList::INotifyUserList);
        itsUserList = gUserList;
        // The test's list stands in for the global one while the dialog runs; the old pointer is
        // kept for TearDown.
        gUserList = users;
        user = users->NewUser("Night desk"_p);
        users->AddUser(user);
    }
    void TearDown() override {
        // The application goes first, while `gUserList` still points to the test's list. The
        // global is put back before that list is released, so it never points to a released one.
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
        gUserList = itsUserList;
        CObject::ForgetCObject(&users);
    }
    // The method's page shown, the typed fields, Test Notification, then
    // `after` (waits for the server), then OK.
    void TestOnPage(SInt16 method, std::vector<std::pair<SInt16, std::string>> typed, std::function<void()> after) {
        // Meant to be called once per test: `app` is simply assigned, and only TearDown lets it
        // go.
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQnp"));
        guitest::DialogScript script([]() -> CDialogDirector* { return PeerFront(); });
        // The page change comes first in the script because the typed fields belong to the
        // method's page. Setting the pop-up is followed by the category command, which makes the
        // dialog act on the new choice.
        std::vector<guitest::DialogScript::Action> actions = {[method] {
            PeerFront()->SetItemPopup(NSP::kMethodItem, NSP::ItemOfMethod(method));
            PeerFront()->DoCommand(CMultiOptionDialog::cmdCategoryChanged);
        }};
        for (const auto& [item, text] : typed) actions.push_back(script.Type(item, text));
        actions.push_back(script.Click(NSP::kTestItem));
        // Runs with the dialog still open, so the notification has to arrive before OK is clicked.
        actions.push_back(after);
        actions.push_back(script.Click(NSP::kOKItem));
        // Starts as FALSE, so a dialog that never returns a confirmed answer fails the check
        // below.
        Boolean result = FALSE;
        script.Run(app, [&] { result = NSP::ChooseNotifySettings(user, FALSE); }, std::move(actions));
        EXPECT_TRUE(result);
    }

    CApplication* app = nullptr;
    CNotifyUserList* users = nullptr;
    CUserList* itsUserList = nullptr;
    CUser* user = nullptr;
};

}  // namespace

TEST_F(NotifySettingsPeer, TheMailTestLeavesOneMessageInTheMaildir) {
    TQ_REQUIRE_AIOSMTPD();
    guitest::PreferenceOwners owners;
    tqtest::TempDir dir;
    tqtest::SmtpPeer peer(dir.File("maildir"));
    ASSERT_TRUE(peer.Ok()) << peer.Output();
    gMailServer->SetMailServerAddr("127.0.0.1"_p);
    gMailServer->SetEmailPort(peer.Port());
    gMailServer->SetEmailAddress("Topowatcher <watcher@example.test>"_p);
    guitest::AlertHook alerts;
    std::vector<std::string> mail;
    TestOnPage(CUser::kMethodEmail, {{NSP::kMailAddressItem, "ops@example.test"}}, [&] {
        // The wait's own result is ignored: on a timeout `mail` stays empty and the size check
        // fails with the server's output. Waiting for at least one, then requiring exactly one,
        // also catches a duplicate that is already there.
        PollUntil([] { gMailServer->Poll(); }, [&] { return peer.NewMail().size() >= 1; });
        mail = peer.NewMail();
    });
    EXPECT_TRUE(alerts.alerts.empty());
    ASSERT_EQ(mail.size(), 1u) << peer.Output();
    EXPECT_NE(mail[0].find("ops@example.test"), std::string::npos) << mail[0];
    EXPECT_NE(mail[0].find("watcher@example.test"), std::string::npos) << mail[0];
}

TEST_F(NotifySettingsPeer, TheSNPPTestPagesTheServer) {
    TQ_REQUIRE_NET_SNPP();
    tqtest::SnppPeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Output();
    CSNPPPageServer* server = New<CSNPPPageServer>(&CSNPPPageServer::ISNPPPageServer);
    gSNPPServer = server;
    guitest::AlertHook alerts;
    std::map<std::string, int> verbs;
    TestOnPage(CUser::kMethodNetworkPager,
               {{NSP::kPagerIDItem, "4711"}, {NSP::kPagerServerItem, "127.0.0.1"},
                {NSP::kPagerPortItem, std::to_string(peer.Port())}},
               [&] {
                   PollUntil([&] { server->Poll(); }, [&] { return !peer.Lines("PAGE-DONE ").empty(); });
                   // Commands are counted by their first four letters, so "PAGE 4711" adds one to
                   // "PAGE". The message text may go by either MESS or DATA, hence the sum of the
                   // two below.
                   for (const std::string& c : peer.Lines("CMD ")) verbs[c.substr(0, 4)]++;
               });
    // Cleared before the server is disposed, so the global never points to a disposed object.
    gSNPPServer = nullptr;
    server->Dispose();
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_EQ(verbs["PAGE"], 1) << peer.Output();
    EXPECT_EQ(verbs["MESS"] + verbs["DATA"], 1) << peer.Output();
    EXPECT_EQ(verbs["SEND"], 1) << peer.Output();
    EXPECT_NE(peer.Output().find("4711"), std::string::npos) << peer.Output();
    Str255 id;
    user->GetNetworkPagerInfo()->GetPagerID(id);
    EXPECT_EQ(tqtest::P(id), "4711@127.0.0.1:" + std::to_string(peer.Port()));
}

TEST_F(NotifySettingsPeer, TheTrapTestSendsOneTrap) {
    TQ_REQUIRE_TOOL("snmptrapd");
    tqtest::NetNamespace ns("ntrapdlg");
    ASSERT_TRUE(ns.Ok());
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("snmptrapd.conf"), "authCommunity log nightowl\n");
    // The format starts each trap's line with "TRAP " and the sender's address, which the checks
    // below look for. The community in the configuration must match the one typed into the dialog.
    tqtest::PeerProcess trapd({"snmptrapd", "-f", "-Lo", "-C", "-c", dir.File("snmptrapd.conf"), "-m", "", "-M",
                               "/dev/null", "-On", "-F", "TRAP %b\n", "udp:127.0.0.1:162"},
                              {.netns = ns.Name(), .env = {"MIBS=", "MIBDIRS=/dev/null"}});
    // A datagram sent before the port is bound would be lost, so the daemon must be listening
    // first.
    ASSERT_TRUE(trapd.WaitForUdpPort(162)) << trapd.Output();
    tqtest::EnterNetns inside(ns);
    ASSERT_TRUE(inside.Ok());
    CNetworkServices::Initialize();
    UMIB::Initialize();
    auto traps = [&] {
        const std::string out = trapd.Output();
        size_t n = 0;
        // Each search resumes one past the last match, so "TRAP a" and "TRAP b" on two lines give
        // 2.
        for (size_t at = out.find("TRAP "); at != std::string::npos; at = out.find("TRAP ", at + 1)) ++n;
        return n;
    };
    size_t seen = 0;
    TestOnPage(CUser::kMethodTrap, {{NSP::kTrapAddressItem, "127.0.0.1"}, {NSP::kTrapCommunityItem, "nightowl"}},
               [&] {
                   PollUntil([] { CSNMPTrapNotifier::PollLookups(); }, [&] { return traps() >= 1; });
                   seen = traps();
               });
    UMIB::Destroy();
    CNetworkServices::Destroy();
    EXPECT_EQ(seen, 1u) << trapd.Output();
    EXPECT_NE(trapd.Output().find("127.0.0.1"), std::string::npos) << trapd.Output();
}
