// The certificate request dialog run as a user runs it, over a settings
// folder of the test's own, its request and key checked by openssl: the
// first request makes the key (the box checked and disabled), with the
// watch cursor and the status text while it is made; the next one starts
// from the pending request's subject and reuses the key unless asked; the
// copy goes where the save dialog says, under the proposed name.
#include "CCertificateRequestDialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CCSRUtils.h"
#include "CDesktop.h"
#include "CProgressDialog.h"
#include "CWindow.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XQtCursor.h"
#include "support/DialogKit.h"
#include "support/QtTestFileDialog.h"
#include "support/QtTestInput.h"
#include "support/SettingsFolder.h"

namespace {

using Actions = std::vector<guitest::DialogScript::Action>;
using D = CCertificateRequestDialog;

CCertificateRequestDialog* FrontRequestDialog() {
    CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return window ? dynamic_cast<CCertificateRequestDialog*>(window->GetSupervisor()) : nullptr;
}

class CertificateRequest : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        // The GUI's step, and the cursor and status it shows, seen while
        // the key is made.
        CCertificateRequestDialog::InstallKeyWait();
        cGuiStep = CCSRUtils::InstallKeyWaitStep(&Watch);
        cSeen.clear();
    }
    void TearDown() override {
        CCSRUtils::InstallKeyWaitStep(nullptr);
        CProgressDialog::End();
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }
    static void Watch(Boolean making) {
        cGuiStep(making);
        if (!making) return;
        Str255 message = {0};
        if (CProgressDialog* progress = CProgressDialog::GetProgress()) progress->GetMessage(message);
        cSeen.push_back(std::string(XQtCursor::Current() == XQtCursor::kWatch ? "watch|" : "other|") +
                        tqtest::P(message));
    }
    Boolean Run(std::function<Actions(guitest::DialogScript&)> actions) {
        CObject::ForgetCObject(&app);
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQcr"));
        guitest::DialogScript script(FrontRequestDialog);
        Boolean result = FALSE;
        // A status window stays up a few seconds after the key is made;
        // the application quits only once it has gone.
        script.Run(app,
                   [&] {
                       result = CCertificateRequestDialog::ChooseCertificateRequest();
                       CProgressDialog::End();
                   },
                   actions(script));
        return result;
    }
    // The fields typed, in the order of the dialog's items.
    static Actions Fill(guitest::DialogScript& s, const std::vector<std::string>& texts) {
        const SInt16 items[] = {D::kCommonNameItem, D::kOrganizationItem, D::kUnitItem,
                                D::kCountryItem,    D::kStateItem,        D::kCityItem};
        Actions actions;
        for (size_t i = 0; i < texts.size(); ++i) actions.push_back(s.Type(items[i], texts[i]));
        return actions;
    }
    std::string Key() const { return folder.Item("Certificates/SSLCertificateKeyFile"); }
    std::string Pending() const { return folder.Item("Certificates/Pending.csr"); }
    std::string Req(const std::string& what) const {
        return tqtest::RunOracle("openssl req -in '" + Pending() + "' -noout " + what + " 2>&1");
    }

    static CCSRUtils::KeyWaitStep cGuiStep;
    static std::vector<std::string> cSeen;
    tqtest::SettingsFolder folder;
    CApplication* app = nullptr;
};

CCSRUtils::KeyWaitStep CertificateRequest::cGuiStep = nullptr;
std::vector<std::string> CertificateRequest::cSeen;

}  // namespace

// The first request ever: no key, so the box is checked and a click does
// not clear it. OK makes a 2048-bit key, private to the owner and valid,
// and a request signed with it by SHA-256 that names the subject in the
// order C, ST, L, O, OU, CN, with the common name as its alternative name;
// a country in small letters is taken. The save dialog proposes the common
// name without its trailing dots.
TEST_F(CertificateRequest, TheFirstRequestMakesTheKeyAndARequestOpenSSLVerifies) {
    TQ_REQUIRE_TOOL("openssl");
    guitest::AlertHook alerts;
    Boolean boxChecked = FALSE, boxActive = TRUE;
    std::string proposed;
    const Boolean result = Run([&](guitest::DialogScript& s) {
        Actions actions = {s.Click(D::kNewKeyItem), [&] {
                               boxChecked = FrontRequestDialog()->GetItemCheckbox(D::kNewKeyItem);
                               boxActive = s.Item(D::kNewKeyItem)->IsActive();
                           }};
        for (auto& a : Fill(s, {"tq.example.org..", "Example Org", "Network Ops", "de", "Bavaria", "Munich"}))
            actions.push_back(a);
        actions.push_back([&] { qttest::EscapeNextFileDialog(&proposed); });
        actions.push_back(s.Click(D::kOKItem));
        return actions;
    });
    EXPECT_TRUE(result);
    EXPECT_TRUE(alerts.alerts.empty()) << alerts.alerts[0].message;
    EXPECT_TRUE(boxChecked);
    EXPECT_FALSE(boxActive);
    EXPECT_EQ(cSeen, (std::vector<std::string>{"watch|Generating a new 2048-bit private key. Please stand by..."}));
    EXPECT_EQ(proposed.substr(proposed.rfind('/') + 1), "tq.example.org.csr") << proposed;

    struct stat st{};
    ASSERT_EQ(stat(Key().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(tqtest::RunOracle("openssl pkey -in '" + Key() + "' -noout -check 2>&1").find("Key is valid"),
              std::string::npos);
    const std::string text = Req("-verify -subject -text");
    EXPECT_NE(text.find("verify OK"), std::string::npos) << text;
    EXPECT_NE(text.find("subject=C = de, ST = Bavaria, L = Munich, O = Example Org, OU = Network Ops, "
                        "CN = tq.example.org..\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Signature Algorithm: sha256WithRSAEncryption"), std::string::npos) << text;
    EXPECT_NE(text.find("Public-Key: (2048 bit)"), std::string::npos) << text;
    EXPECT_NE(text.find("DNS:tq.example.org.."), std::string::npos) << text;
    // The request is for the stored key.
    EXPECT_EQ(tqtest::RunOracle("openssl req -in '" + Pending() + "' -noout -pubkey"),
              tqtest::RunOracle("openssl pkey -in '" + Key() + "' -pubout"));
}

// The next request starts from the pending request's subject, each value
// in its own field; with the box left clear it reuses the stored key (the
// file is not touched), and the copy saved holds the request's bytes. With
// the box checked a new key replaces the stored one. An address as the
// common name is the request's alternative address.
TEST_F(CertificateRequest, TheNextRequestStartsFromThePendingOneAndKeepsTheKeyUnlessAsked) {
    TQ_REQUIRE_TOOL("openssl");
    guitest::AlertHook alerts;
    Run([&](guitest::DialogScript& s) {
        Actions actions = Fill(s, {"first.example.org", "Example Org", "Network Ops", "CH", "Vaud", "Lausanne"});
        actions.push_back([&] { qttest::EscapeNextFileDialog(); });
        actions.push_back(s.Click(D::kOKItem));
        return actions;
    });
    ASSERT_TRUE(tqtest::PathExists(Pending()));
    const std::string key = tqtest::ReadFileBytes(Key());
    const unsigned long inode = tqtest::FileInode(Key());
    cSeen.clear();

    std::vector<std::string> shown;
    Boolean boxChecked = TRUE, boxActive = FALSE;
    const std::string copy = folder.Scratch("copy.csr");
    const Boolean result = Run([&](guitest::DialogScript& s) {
        return Actions{[&] {
                           for (SInt16 item : {D::kCountryItem, D::kStateItem, D::kCityItem, D::kOrganizationItem,
                                               D::kUnitItem, D::kCommonNameItem}) {
                               Str255 text;
                               FrontRequestDialog()->GetItemText(item, text);
                               shown.push_back(tqtest::P(text));
                           }
                           boxChecked = FrontRequestDialog()->GetItemCheckbox(D::kNewKeyItem);
                           boxActive = s.Item(D::kNewKeyItem)->IsActive();
                       },
                       s.Type(D::kCommonNameItem, "10.1.2.3"), [&] { qttest::AnswerNextFileDialog(copy.c_str()); },
                       s.Click(D::kOKItem)};
    });
    EXPECT_TRUE(result);
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_EQ(shown, (std::vector<std::string>{"CH", "Vaud", "Lausanne", "Example Org", "Network Ops",
                                               "first.example.org"}));
    EXPECT_FALSE(boxChecked);
    EXPECT_TRUE(boxActive);
    EXPECT_TRUE(cSeen.empty()) << "no key is made";
    EXPECT_EQ(tqtest::ReadFileBytes(Key()), key);
    EXPECT_EQ(tqtest::FileInode(Key()), inode);
    EXPECT_EQ(tqtest::ReadFileBytes(copy), tqtest::ReadFileBytes(Pending()));
    const std::string text = Req("-verify -subject -text");
    EXPECT_NE(text.find("CN = 10.1.2.3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("IP Address:10.1.2.3"), std::string::npos) << text;
    EXPECT_EQ(tqtest::RunOracle("openssl req -in '" + Pending() + "' -noout -pubkey"),
              tqtest::RunOracle("openssl pkey -in '" + Key() + "' -pubout"));

    Run([&](guitest::DialogScript& s) {
        return Actions{s.Click(D::kNewKeyItem), [&] { qttest::EscapeNextFileDialog(); }, s.Click(D::kOKItem)};
    });
    EXPECT_EQ(cSeen.size(), 1u);
    EXPECT_NE(tqtest::ReadFileBytes(Key()), key);
    EXPECT_EQ(tqtest::RunOracle("openssl req -in '" + Pending() + "' -noout -pubkey"),
              tqtest::RunOracle("openssl pkey -in '" + Key() + "' -pubout"));
}

// Cancel changes nothing: no key, no request.
TEST_F(CertificateRequest, CancelMakesNothing) {
    Boolean result = Run([&](guitest::DialogScript& s) {
        Actions actions = Fill(s, {"a.example.org", "Example Org", "Network Ops", "CH", "Vaud", "Lausanne"});
        actions.push_back(s.Click(D::kCancelItem));
        return actions;
    });
    EXPECT_FALSE(result);
    EXPECT_FALSE(tqtest::PathExists(Key()));
    EXPECT_FALSE(tqtest::PathExists(Pending()));
    EXPECT_TRUE(cSeen.empty());
}

// A copy that cannot be written (a folder where no file can be made) is
// reported with the error alert of its code; the pending request is
// stored all the same.
TEST_F(CertificateRequest, ACopyThatCannotBeWrittenIsReportedAndThePendingRequestStays) {
    TQ_REQUIRE_TOOL("openssl");
    guitest::AlertHook alerts;
    const Boolean result = Run([&](guitest::DialogScript& s) {
        Actions actions = Fill(s, {"a.example.org", "Example Org", "Network Ops", "CH", "Vaud", "Lausanne"});
        actions.push_back([&] { qttest::AnswerNextFileDialog("/proc/tq-request.csr"); });
        actions.push_back(s.Click(D::kOKItem));
        return actions;
    });
    EXPECT_TRUE(result);
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].list, 5000);
    EXPECT_EQ(alerts.alerts[0].texts[1], "2") << "no such file";
    EXPECT_FALSE(tqtest::PathExists("/proc/tq-request.csr"));
    EXPECT_NE(Req("-verify").find("verify OK"), std::string::npos);
}
