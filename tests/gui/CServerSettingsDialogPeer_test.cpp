// The server settings window against real peers on loopback: socat holding
// a server's port makes its start fail with the server's alert and the
// listener's reason; curl reaches the web server the window started, and
// is refused once the window stopped it; openssl completes a TLS handshake
// with a server whose status line says " [Secure]".
#include "CServerSettingsDialog.h"

#include <gtest/gtest.h>

#include <string>

#include "CTQDaemonApp.h"
#include "CTarnServer.h"
#include "CWebServer.h"
#include "CWebFileDatabase.h"
#include "support/DialogKit.h"
#include "support/ServerSettingsFixture.h"

namespace {

class ServerSettingsPeers : public guitest::ServerSettingsFixture {
protected:
    // What curl prints for the URL (its status code, "000" when it did not
    // connect), the servers polled while it runs.
    std::string StatusCode(const std::string& url) {
        tqtest::PeerProcess curl({"curl", "-s", "-L", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "20", url});
        EXPECT_TRUE(WaitFor([&] { return !curl.Running(); }, 40));
        return curl.Output();
    }
};

}  // namespace

// Each server's port held by socat on 127.0.0.1: Start gives the stop alert
// of the server's list with the port as ^0 and the listener's reason as
// ^1; the server stays off, its button "Start", its state not stored. With
// the port free again the same button starts it.
TEST_F(ServerSettingsPeers, APortHeldByAnotherProgramGivesTheServersAlertWithTheReason) {
    TQ_REQUIRE_TOOL("socat");
    MakeServers();
    CServerSettingsDialog* window = Open();
    ASSERT_NE(window, nullptr);
    for (const Server& s : Servers()) {
        CStreamServer* server = s.get();
        const std::string port = std::to_string(server->GetPortNumber());
        SCOPED_TRACE(std::string(s.name) + " on " + port);
        {
            tqtest::PeerProcess holder({"socat", "-u", "TCP-LISTEN:" + port + ",bind=127.0.0.1", "/dev/null"});
            ASSERT_TRUE(holder.WaitForTcpPort(server->GetPortNumber())) << holder.Output();
            guitest::AlertHook alerts;
            ASSERT_TRUE(ClickUntil(window, s.button, [&] { return !alerts.alerts.empty(); }));
            ASSERT_EQ(alerts.alerts.size(), 1u);
            const auto& alert = alerts.alerts[0];
            EXPECT_EQ(alert.list, s.failureAlert);
            EXPECT_EQ(alert.kind, 0);
            const std::string reason = "Another process on this computer is already using port " + port + ".";
            EXPECT_EQ(alert.texts[0], port);
            EXPECT_EQ(alert.texts[1], reason);
            EXPECT_EQ(alert.message, std::string("Topowatcher cannot start the ") + s.name + " on port " + port + ".");
            EXPECT_EQ(alert.explanation, reason);
            EXPECT_FALSE(server->IsListening());
            EXPECT_EQ(Title(window, s.button), "Start");
            EXPECT_EQ(Text(window, s.status), std::string(s.name) + " Off");
            EXPECT_FALSE(gPrefs->GetPrefBoolean(s.onPref));
            holder.Stop();
        }
        ASSERT_TRUE(ClickUntil(window, s.button, [&] { return server->IsListening(); }));
        EXPECT_EQ(Title(window, s.button), "Stop");
    }
}

// The web server started from the window answers curl from 127.0.0.1 with
// its pages (200 once the redirect of "/" is followed); stopped from the
// window, curl cannot connect.
TEST_F(ServerSettingsPeers, TheWebServerStartedFromTheWindowAnswersCurl) {
    TQ_REQUIRE_TOOL("curl");
    CTQDaemonApp* previousDaemon = gDaemon;
    gDaemon = app;
    struct Restore {
        CTQDaemonApp* daemon;
        ~Restore() {
            CObject::ForgetCObject(&gWebFileDatabase);
            gDaemon = daemon;
        }
    } restore{previousDaemon};
    gWebFileDatabase = New<CWebFileDatabase>(&CWebFileDatabase::IWebFileDatabase);
    MakeServers();
    CServerSettingsDialog* window = Open();
    ASSERT_NE(window, nullptr);
    const std::string url = "http://127.0.0.1:" + std::to_string(gWebServer->GetPortNumber()) + "/";
    EXPECT_EQ(StatusCode(url), "000");
    ASSERT_TRUE(ClickUntil(window, CServerSettingsDialog::kWebButtonItem, [] { return gWebServer->IsListening(); }));
    EXPECT_EQ(StatusCode(url), "200");
    ASSERT_TRUE(ClickUntil(window, CServerSettingsDialog::kWebButtonItem, [] { return !gWebServer->IsListening(); }));
    EXPECT_EQ(StatusCode(url), "000");
}

// The web and remote servers in TLS mode, with a certificate for
// 127.0.0.1 in the settings folder: started, the status line ends in
// " [Secure]", and openssl completes a TLS handshake on the port; a server
// in plain mode beside it shows no such mark.
TEST_F(ServerSettingsPeers, AServerInTLSModeSaysSoInItsStatusLine) {
    TQ_REQUIRE_TOOL("openssl");
    const std::string certificates = folder.Item("Certificates");
    tqtest::RunOracle("mkdir -p '" + certificates + "'");
    ASSERT_EQ(tqtest::RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                  certificates + "/SSLCertificateKeyFile.pem", "-out",
                                  certificates + "/SSLCertificateFile.pem", "-days", "2", "-subj", "/CN=127.0.0.1",
                                  "-addext", "subjectAltName=IP:127.0.0.1"}),
              0);
    gPrefs->SetPrefBoolean(CWebServer::kPrefWebSecure, TRUE);
    gPrefs->SetPrefBoolean(CTarnServer::kPrefTarnSecure, TRUE);
    MakeServers();
    CServerSettingsDialog* window = Open();
    ASSERT_NE(window, nullptr);
    for (const Server& s : Servers()) {
        SCOPED_TRACE(s.name);
        CStreamServer* server = s.get();
        const bool secure = server != gTelnetServer;
        ASSERT_EQ(bool(server->IsSecureServer()), secure);
        const std::string port = std::to_string(server->GetPortNumber());
        ASSERT_TRUE(ClickUntil(window, s.button, [&] { return server->IsListening(); }));
        EXPECT_EQ(Text(window, s.status),
                  std::string(s.name) + " Listening On Port " + port + (secure ? " [Secure]" : ""));
        if (secure) {
            tqtest::PeerProcess handshake(
                {"sh", "-c", "openssl s_client -brief -connect 127.0.0.1:" + port + " </dev/null"});
            ASSERT_TRUE(WaitFor([&] { return !handshake.Running(); }, 60)) << handshake.Output();
            EXPECT_NE(handshake.Output().find("CONNECTION ESTABLISHED"), std::string::npos) << handshake.Output();
        }
        ASSERT_TRUE(ClickUntil(window, s.button, [&] { return !server->IsListening(); }));
        EXPECT_EQ(Text(window, s.status), std::string(s.name) + " Off");
    }
}
