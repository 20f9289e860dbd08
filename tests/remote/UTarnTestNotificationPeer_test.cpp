// Test notifications sent through the protocol by an administrator's
// client: mail into aiosmtpd's maildir (the server's mail server given by
// address and by name), traps to snmptrapd in the test's own namespace, a
// page through the modem peer; the 406 answers for what is missing or
// does not resolve; nothing sent for a client that is no administrator.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "CMailServer.h"
#include "CModemPageServer.h"
#include "CModemPageService.h"
#include "CSNMPTrapNotifier.h"
#include "ModemPeer.h"
#include "SmtpPeer.h"
#include "TestPeers.h"
#include "UMIB.h"
#include "XMailSender.h"
#include "support/TarnDispatch.h"
#include "support/TarnWorld.h"

namespace {

using namespace tarntest;

// One recipient of the given method and blocks, as a client describes it.
std::string TestOf(int id, const std::string& method, const std::string& blocks, const std::string& name = "Ops") {
    return "<KC_testnotification id='" + std::to_string(id) +
           "'><notificationlist><notification id='' name='" + name + "' method='" + method +
           "' delete='false'>" + blocks + "</notification></notificationlist></KC_testnotification>";
}

// The client run to its end while the server, the mail and paging
// services and the trap look-ups are polled; its output.
std::string RunClient(TarnWorld& w, const std::vector<std::string>& steps, const std::string& netns = "") {
    tqtest::PeerProcess client(w.ClientArgv({}, steps), {.netns = netns});
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (client.Running() && std::chrono::steady_clock::now() < end) {
        w.Poll();
        if (gMailServer != nullptr) gMailServer->Poll();
        if (gModemPageServer != nullptr) gModemPageServer->Poll();
        CSNMPTrapNotifier::PollLookups();
        usleep(300);
    }
    EXPECT_FALSE(client.Running()) << client.Output();
    return client.Output();
}

// An administrator's session: the commands, then every reply.
std::vector<std::string> Admin(size_t replies, const std::string& commands) {
    return {"login:1:ann:pw", "send:" + commands, "recv:" + std::to_string(replies), "send:<KC_quit/>", "rest"};
}

const char kNoServer[] =
    "|Before you can send e-mail, you need to specify the address of your SMTP server in the preferences dialog.\n";
const char kUnresolved[] =
    "|Topowatcher cannot resolve the address of your SMTP server. Please verify that your SMTP server is configured "
    "correctly.\n";

}  // namespace

TEST(UTarnTestNotificationPeer, MailGoesThroughTheMailServerByAddressOrNameAndWhatIsMissingAnswers406) {
    TQ_REQUIRE_AIOSMTPD();
    TarnWorld w;
    AddUser(w, "ann", true);
    AddUser(w, "carl", false);
    // A user may log in when a map lets him in.
    w.itsApp.AddDoc("Net")->itsTarn->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, FALSE);
    w.Start(kLoopback);
    const std::string mailBlock = "<smtpmail address='ops@example.test'/>";

    // No mail service, or one without a server: nothing can go.
    std::string out = RunClient(w, Admin(1, TestOf(2, "smtpmail", mailBlock)));
    EXPECT_TRUE(Has(out, "KR id=2 response=406" + std::string(kNoServer))) << out;

    tqtest::SmtpPeer peer(w.Scratch("maildir"));
    ASSERT_TRUE(peer.Ok()) << peer.Output();
    CMailServer* mail = New<CMailServer>(&CMailServer::IMailServer);
    gMailServer = mail;
    gMailSender = mail;
    mail->SetEmailPort(peer.Port());
    out = RunClient(w, Admin(1, TestOf(2, "smtpmail", mailBlock)));
    EXPECT_TRUE(Has(out, "KR id=2 response=406" + std::string(kNoServer))) << out;
    mail->SetMailServerAddr("127.0.0.1"_p);
    out = RunClient(w, Admin(1, TestOf(2, "smtpmail", mailBlock)));
    EXPECT_TRUE(Has(out, "KR id=2 response=406|Before you can send e-mail, you need to specify the \"Sender\" field"))
        << out;
    mail->SetEmailAddress("watcher@example.test"_p);

    // Sent by address and through a name looked up first; the other
    // methods' refusals and successes in the same session.
    out = RunClient(w, Admin(6, TestOf(2, "smtpmail", mailBlock) + TestOf(3, "SMTPMAIL", "<smtpmail address='  '/>") +
                              TestOf(4, "snpppager", "<snpppager pagerid='77'/>") + TestOf(5, "applescript", "") +
                              TestOf(6, "applescript", "<applescript/>") + TestOf(7, "winpopup", "")));
    EXPECT_TRUE(Has(out, "KR id=2 response=200|\n")) << out;
    EXPECT_TRUE(Has(out, "KR id=3 response=406|You need to enter a valid e-mail address. \n")) << out;
    EXPECT_TRUE(Has(out, "KR id=4 response=406|You have not specified the name or address of the SNPP server.\n"))
        << out;
    EXPECT_TRUE(Has(out, "KR id=5 response=200|\n")) << out;
    EXPECT_TRUE(Has(out, "KR id=6 response=406|Badly formed notificationlist XML. Unexpected value in notification "
                         "stream.\n"))
        << out;
    // No pop-ups here: the test fails with the delivery's error.
    EXPECT_TRUE(Has(out, "KR id=7 response=406|Notification test failed with error -1. Please consult event and "
                         "debug logs for more information.\n"))
        << out;
    mail->SetMailServerAddr("localhost"_p);
    out = RunClient(w, Admin(1, TestOf(8, "smtpmail", "<smtpmail address='second@example.test'/>")));
    EXPECT_TRUE(Has(out, "KR id=8 response=200|\n")) << out;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (peer.NewMail().size() < 2 && std::chrono::steady_clock::now() < end) {
        mail->Poll();
        usleep(1000);
    }
    std::vector<std::string> got = peer.NewMail();
    ASSERT_EQ(got.size(), 2u) << peer.Output();
    EXPECT_TRUE(Has(got[0] + got[1], "ops@example.test")) << got[0];
    EXPECT_TRUE(Has(got[0] + got[1], "second@example.test")) << got[1];

    // A server name that does not resolve; a client that is no
    // administrator, whose test sends nothing.
    mail->SetMailServerAddr("nonexistent.invalid"_p);
    out = RunClient(w, Admin(1, TestOf(9, "smtpmail", mailBlock)));
    EXPECT_TRUE(Has(out, "KR id=9 response=406" + std::string(kUnresolved))) << out;
    mail->SetMailServerAddr("127.0.0.1"_p);
    out = RunClient(w, {"login:1:carl:pw", "send:" + TestOf(10, "smtpmail", mailBlock), "recv:1", "send:<KC_quit/>", "rest"});
    EXPECT_TRUE(Has(out, "KR id=10 response=401|Permission denied.\n")) << out;
    end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        mail->Poll();
        usleep(1000);
    }
    EXPECT_EQ(peer.NewMail().size(), 2u);
    gMailSender = nullptr;
    gMailServer = nullptr;
    mail->Dispose();
}

TEST(UTarnTestNotificationPeer, TrapsReachSnmptrapdByAddressAndByNameAndAnUnknownNameFails) {
    TQ_REQUIRE_TOOL("snmptrapd");
    tqtest::NetNamespace ns("ttrap");
    ASSERT_TRUE(ns.Ok());
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("snmptrapd.conf"), "authCommunity log brackenfold\nauthCommunity log c<&\n");
    tqtest::PeerProcess trapd({"snmptrapd", "-f", "-Lo", "-C", "-c", dir.File("snmptrapd.conf"), "-m", "", "-M",
                               "/dev/null", "-On", "-F", "TRAP %b %P V=%v\n", "udp:127.0.0.1:162"},
                              {.netns = ns.Name(), .env = {"MIBS=", "MIBDIRS=/dev/null"}});
    ASSERT_TRUE(trapd.WaitForUdpPort(162)) << trapd.Output();
    tqtest::EnterNetns inside(ns);
    ASSERT_TRUE(inside.Ok());
    {
        TarnWorld w;
        UMIB::Initialize();
        AddUser(w, "ann", true);
        w.Start(kLoopback);
        std::string out =
            RunClient(w,
                Admin(3, TestOf(2, "snmptrap", "<snmptrap address='127.0.0.1' community='c&lt;&amp;'/>") +
                             TestOf(3, "snmptrap", "<snmptrap address='localhost' community='brackenfold'/>") +
                             TestOf(4, "snmptrap", "<snmptrap address='no-such-host.invalid' community='brackenfold'/>")),
                ns.Name());
        EXPECT_TRUE(Has(out, "KR id=2 response=200|\n")) << out;
        EXPECT_TRUE(Has(out, "KR id=3 response=200|\n")) << out;
        EXPECT_TRUE(Has(out, "KR id=4 response=406|Notification test failed with error -23045. Please consult event "
                             "and debug logs for more information.\n"))
            << out;
        auto traps = [&] {
            std::string text = trapd.Output();
            int n = 0;
            for (size_t at = text.find("TRAP "); at != std::string::npos; at = text.find("TRAP ", at + 1)) n++;
            return n;
        };
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (traps() < 2 && std::chrono::steady_clock::now() < end) usleep(10000);
        usleep(200000);
        // Both tests' traps with the placeholder texts, each with its own
        // community; the one by name went out with the found address.
        EXPECT_EQ(traps(), 2) << trapd.Output();
        EXPECT_TRUE(Has(trapd.Output(), "community c<& V=")) << trapd.Output();
        EXPECT_TRUE(Has(trapd.Output(), "community brackenfold V=")) << trapd.Output();
        EXPECT_TRUE(Has(trapd.Output(), "STRING: \"<Device Name>\"")) << trapd.Output();
        UMIB::Destroy();
    }
}

TEST(UTarnTestNotificationPeer, AModemPageReachesThePagingTerminalAndIncompleteSettingsAnswer406) {
    tqtest::ModemPeer modem;
    ASSERT_FALSE(modem.Path().empty()) << modem.Output();
    TarnWorld w;
    AddUser(w, "ann", true);
    w.Start(kLoopback);
    gModemPageServer = New<CModemPageServer>(&CModemPageServer::IModemPageServer);
    auto* service = New<CModemPageService>(&CModemPageService::IModemPageService, 5, "Paging"_p);
    service->SetTelNo("5551234"_p);
    service->SetDeviceID(tqtest::MakeP(modem.Path()).data());
    gModemPageServer->AddPageService(service);
    auto* user = New<CModemPageUser>(&CModemPageUser::IModemPageUser);
    user->SetUserNumID(gModemPageServer->NewUserNumID());
    user->SetUserID("On call"_p);
    user->SetPagerNumber("111"_p);
    user->SetServiceID(5);
    gModemPageServer->AddPageUser(user);

    std::string out = RunClient(w, Admin(2, TestOf(2, "modempager", "<modempager pagerid='On call'/>") +
                                          TestOf(3, "modempager", "<modempager pagerid='Nobody'/>", "x&lt;y")));
    EXPECT_TRUE(Has(out, "KR id=2 response=200|\n")) << out;
    EXPECT_TRUE(Has(out, "KR id=3 response=406|The pager settings for \"x<y\" are incomplete.\n")) << out;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (modem.Count("BLOCK ") == 0 && std::chrono::steady_clock::now() < end) {
        gModemPageServer->Poll();
        usleep(1000);
    }
    // Dialled, and the page's first field is the subscriber's pager number.
    EXPECT_EQ(modem.Count("DIAL 5551234"), 1) << modem.Output();
    EXPECT_EQ(modem.Count("BLOCK 1 3131310d"), 1) << modem.Output();
    CObject::ForgetCObject(&gModemPageServer);
}
