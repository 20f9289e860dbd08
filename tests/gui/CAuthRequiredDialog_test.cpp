// The window asking for the helper's privileges: one at a time, its
// explanation, Authenticate asking a helper (the tests' stand-in) again,
// and the trap listener's permission notice held back while it is up.
#include "CAuthRequiredDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CButton.h"
#include "CDialog.h"
#include "CGenericHelpText.h"
#include "CNetworkServices.h"
#include "CSocketErrorGUI.h"
#include "TestSupport.h"
#include "UStandardAlert.h"
#include "XSocketUtils.h"
#include "XString.h"
#include "support/FloatingAlerts.h"
#include "support/QtTestInput.h"

namespace {

const char kAuthRequiredFakeHelper[] = TQ_SOURCE_DIR "/tests/xplatform/data/fake_authsockd.py";

std::vector<std::vector<std::string>> gAuthRequiredAlerts;

void RecordAuthRequiredAlert(SInt16 alertNumber, const unsigned char* const texts[4]) {
    gAuthRequiredAlerts.push_back({std::to_string(alertNumber), tqtest::P(texts[0]), tqtest::P(texts[1])});
}

// The application, keeping the commands that reach it.
class AuthRequiredApp : public CApplication {
public:
    void DoCommand(SInt32 command) override { commands.push_back(command); }
    std::vector<SInt32> commands;

protected:
    ~AuthRequiredApp() override = default;
};

class AuthRequiredDialogs : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        gAuthRequiredAlerts.clear();
        saved = UStandardAlert::SetRecorder(RecordAuthRequiredAlert);
        app = New<AuthRequiredApp>(&AuthRequiredApp::IApplication, FourCC("TQar"));
    }
    void TearDown() override {
        if (CAuthRequiredDialog* dialog = CAuthRequiredDialog::GetAuthRequired()) dialog->Dispose();
        XSocketUtils::StopAuthDaemon();
        XSocketUtils::SetAuthDaemonPathName("/usr/local/bin/topowatcherauthd");
        unsetenv("TQ_FAKE_HELPER_SCRIPT");
        unsetenv("TQ_FAKE_HELPER_LOG");
        UStandardAlert::SetRecorder(saved);
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
        guitest::TakeFloatingAlerts();
    }
    // The helper answers "init" with `reply` from now on.
    void HelperAnswers(const char* reply) {
        tqtest::WriteFileBytes(dir.File("script.json"),
                               std::string("{\"init authsockd\": {\"reply\": \"") + reply + "\"}}");
        setenv("TQ_FAKE_HELPER_SCRIPT", dir.File("script.json").c_str(), 1);
        setenv("TQ_FAKE_HELPER_LOG", dir.File("log").c_str(), 1);
        XSocketUtils::SetAuthDaemonPathName(kAuthRequiredFakeHelper);
    }
    // A permission failure of the fixed trap listener, as its envelope
    // reports it: whether a notice floats.
    bool TrapPermissionNoticeShown() {
        CSocketErrorGUI* reporter = New<CSocketErrorGUI>(&CSocketErrorGUI::ISocketErrorGUI);
        CSocketEnvelope* e = New<CSocketEnvelope>(&CSocketEnvelope::ISocketEnvelope,
                                                  CSocketEnvelope::kSocketProtoUDP, UInt16(162));
        e->SetSocketID(CNetworkServices::kUDPTrapSocketID);
        reporter->ReportError(e, CSocketEnvelope::kErrAccessDenied, kSocketErrorUDPPermission);
        CObject::ForgetCObject(&e);
        CObject::ForgetCObject(&reporter);
        return guitest::TakeFloatingAlerts().size() == 1;
    }

    tqtest::TempDir dir;
    UStandardAlert::Recorder saved = nullptr;
    AuthRequiredApp* app = nullptr;
};

}  // namespace

// Closed, it can be shown again; shown twice, one window, with its explanation read-only and Authenticate
// the default. A helper still without its privileges gives alert 7117 with
// the code and the reason, and the window stays, as it does for any other
// command; once the helper has them the window goes and 221097 reaches the
// current target. While it is up, the trap listener's permission failure
// floats no notice of its own.
TEST_F(AuthRequiredDialogs, AuthenticateAsksTheHelperAgainAndTheWindowStaysUntilItHasItsPrivileges) {
    EXPECT_TRUE(TrapPermissionNoticeShown());
    // Closed by its window, it is gone and can be asked for again.
    CAuthRequiredDialog::ShowAuthRequired();
    ASSERT_TRUE(CAuthRequiredDialog::IsAuthRequiredVisible());
    EXPECT_TRUE(CAuthRequiredDialog::GetAuthRequired()->Close(FALSE));
    EXPECT_FALSE(CAuthRequiredDialog::IsAuthRequiredVisible());
    CAuthRequiredDialog::ShowAuthRequired();
    CAuthRequiredDialog* dialog = CAuthRequiredDialog::GetAuthRequired();
    ASSERT_NE(dialog, nullptr);
    CAuthRequiredDialog::ShowAuthRequired();
    EXPECT_EQ(CAuthRequiredDialog::GetAuthRequired(), dialog);
    EXPECT_FALSE(TrapPermissionNoticeShown());

    CWindow* window = dialog->GetWindow();
    auto* info = dynamic_cast<CGenericHelpText*>(window->FindViewByID(CAuthRequiredDialog::kInfoTextItem));
    ASSERT_NE(info, nullptr);
    const std::string text = info->GetInspectedText();
    EXPECT_NE(text.find("setcap cap_net_raw,cap_net_bind_service+ep topowatcherauthd"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xB2"), std::string::npos) << "the markup was shown as text";
    auto* button = dynamic_cast<CButton*>(window->FindViewByID(CAuthRequiredDialog::kAuthenticateItem));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->IsDefault());
    EXPECT_EQ(button->GetClickCmd(), CAuthRequiredDialog::cmdAuthenticate);

    struct Case {
        const char* helper;  // NULL: no helper where it is looked for
        SInt32 command;
        std::vector<std::vector<std::string>> alerts;
    } refused[] = {
        {"repair", CAuthRequiredDialog::cmdAuthenticate,
         {{"7117", "-1", "The helper tool \"topowatcherauthd\" still lacks its privileges."}}},
        {nullptr, CAuthRequiredDialog::cmdAuthenticate,
         {{"7117", "-2", "Topowatcher could not start its helper tool \"topowatcherauthd\"."}}},
        {"okay", 101, {}},
    };
    for (const Case& c : refused) {
        if (c.helper)
            HelperAnswers(c.helper);
        else
            XSocketUtils::SetAuthDaemonPathName(dir.File("missing").c_str());
        gAuthRequiredAlerts.clear();
        dialog->DoCommand(c.command);
        EXPECT_EQ(gAuthRequiredAlerts, c.alerts) << (c.helper ? c.helper : "no helper");
        EXPECT_EQ(CAuthRequiredDialog::GetAuthRequired(), dialog);
    }
    EXPECT_TRUE(app->commands.empty());

    HelperAnswers("okay");
    button->SimulateClick();
    EXPECT_FALSE(CAuthRequiredDialog::IsAuthRequiredVisible());
    EXPECT_TRUE(gAuthRequiredAlerts.empty());
    EXPECT_EQ(app->commands, std::vector<SInt32>{CAuthRequiredDialog::cmdAuthorized});
    EXPECT_NE(tqtest::ReadFileBytes(dir.File("log")).find("init authsockd"), std::string::npos);
    EXPECT_TRUE(TrapPermissionNoticeShown());
}
