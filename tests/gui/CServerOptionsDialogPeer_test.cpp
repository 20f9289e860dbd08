// A rule set through the options sheet of the running web server decides
// for curl at once: a client from 127.0.0.1, which the rule allows, is
// served; one from 127.0.0.2 (curl --interface), which no rule admits,
// gets the refusal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CDesktop.h"
#include "CServerOptionsDialog.h"
#include "CStreamAccessDialog.h"
#include "CStreamAccessList.h"
#include "CStreamAccessTable.h"
#include "CWebFileDatabase.h"
#include "CWebServer.h"
#include "CWindow.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "support/DialogKit.h"
#include "support/SettingsFolder.h"

namespace {

using Action = guitest::DialogScript::Action;

using guitest::FrontDialog;

class ServerOptionsPeer : public testing::Test {
protected:
    void SetUp() override { qttest::Source(); }
    void TearDown() override {
        CObject::ForgetCObject(&app);
        CObject::ForgetCObject(&server);
        CObject::ForgetCObject(&gWebFileDatabase);
        CView::ForceNextPrepare();
    }
    // curl run to its end while the server is polled: the HTTP status.
    std::string Status(std::vector<std::string> options) {
        // The bounds only end a failing wait: a loaded machine may take long.
        std::vector<std::string> argv = {"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "60"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back("http://127.0.0.1:" + std::to_string(server->GetPortNumber()) + "/");
        tqtest::PeerProcess curl(argv);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (curl.Running() && std::chrono::steady_clock::now() < end) {
            server->Poll();
            usleep(300);
        }
        EXPECT_FALSE(curl.Running());
        return curl.Output();
    }

    tqtest::SettingsFolder settings;
    CApplication* app = nullptr;
    CWebServer* server = nullptr;
};

TEST_F(ServerOptionsPeer, ARuleSetInTheSheetDecidesForCurl) {
    TQ_REQUIRE_TOOL("curl");
    gWebFileDatabase = New<CWebFileDatabase>(&CWebFileDatabase::IWebFileDatabase);
    server = New<CWebServer>(&CWebServer::IWebServer);
    server->SetupListener(TRUE, tqtest::FreeTcpPort(), nullptr, FALSE);
    ASSERT_TRUE(server->IsListening());
    ASSERT_TRUE(server->GetServerAccessList()->IsDenyAll());
    EXPECT_EQ(Status({}), "403") << "a new server refuses everyone";

    // The only rule, deny "*.*.*.*", becomes allow 127.0.0.1.
    app = New<CApplication>(&CApplication::IApplication, FourCC("TQsp"));
    guitest::DialogScript script(FrontDialog);
    script.Run(app, [&] { CServerOptionsDialog::EditServerOptions(server); },
               {[] {
                    auto* sheet = static_cast<CServerOptionsDialog*>(FrontDialog());
                    sheet->GetAccessTable()->SelectRule(1);
                },
                script.Click(CServerOptionsDialog::kEditItem), script.Type(CStreamAccessDialog::kAddressItem, "127.0.0.1"),
                [] {
                    static_cast<CGenericDLOGDirector*>(FrontDialog())->SetItemPopup(
                        CStreamAccessDialog::kAccessItem, CStreamAccessDialog::kAllowPopupItem);
                },
                script.Click(CStreamAccessDialog::kOKItem), script.Click(CServerOptionsDialog::kOKItem)});
    ASSERT_TRUE(server->IsListening());

    const std::string allowed = Status({}), refused = Status({"--interface", "127.0.0.2"});
    EXPECT_NE(allowed, "403");
    EXPECT_NE(allowed, "000") << "curl reached the server";
    EXPECT_EQ(refused, "403");
}

}  // namespace
