// The SNMP page's second trap port against real traps, in a network
// namespace of the test's own (so that port 16200 is nobody else's): turned
// on, the live receiver listens there and snmptrap's trap becomes an event
// line; turned off, the port is closed again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CDesktop.h"
#include "CPreferencesDialog.h"
#include "CWindow.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UMIB.h"
#include "support/DialogKit.h"
#include "support/PreferenceOwners.h"
#include "support/QtTestInput.h"
#include "support/SocketTestSupport.h"

namespace {

CDialogDirector* FrontPreferencesDialog() {
    CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return window ? dynamic_cast<CPreferencesDialog*>(window->GetSupervisor()) : nullptr;
}

// The SNMP page opened alone, the second port's box clicked (and the port
// typed when given), OK.
void ToggleSecondPort(const std::string& port) {
    CApplication* app = New<CApplication>(&CApplication::IApplication, FourCC("TQfd"));
    guitest::DialogScript script(FrontPreferencesDialog);
    std::vector<guitest::DialogScript::Action> actions = {script.Click(CPreferencesDialog::kListenOtherItem)};
    if (!port.empty()) actions.push_back(script.Type(CPreferencesDialog::kOtherPortItem, port));
    actions.push_back(script.Click(CPreferencesDialog::kOKItem));
    script.Run(app, [] { CPreferencesDialog::ChoosePreferences(2); }, actions);
    CObject::ForgetCObject(&app);
    CView::ForceNextPrepare();
}

bool Listening(const tqtest::NetNamespace& ns, UInt16 port) {
    std::string out;
    ns.Run({"ss", "-Hlun", "sport = :" + std::to_string(port)}, &out);
    return out.find(tqtest::Cat(":", std::to_string(port))) != std::string::npos;
}

}  // namespace

TEST(PreferencesPeer, TheSecondTrapPortListensAndClosesAsTheSNMPPageSays) {
    TQ_REQUIRE_TOOL("snmptrap");
    TQ_REQUIRE_TOOL("ss");
    qttest::Source();
    tqtest::NetNamespace ns("prefs");
    ASSERT_TRUE(ns.Ok());
    tqtest::EnterNetns inside(ns);
    ASSERT_TRUE(inside.Ok());
    const UInt16 port = 16200;
    {
        guitest::PreferenceOwners owners;
        tqtest::DispatcherInstalled dispatcher;
        UMIB::Initialize();

        ToggleSecondPort(std::to_string(port));
        EXPECT_TRUE(CTrapDispatcher::IsSetOtherTrapListen(port));
        EXPECT_TRUE(Listening(ns, port));
        EXPECT_EQ(owners.Stored(XPrefsReader::kPrefOtherTrapListen), "ff");

        std::string out;
        EXPECT_EQ(ns.Run({"snmptrap", "-m", "", "-M", "/dev/null", "-v", "1", "-c", "public",
                          "127.0.0.1:" + std::to_string(port), "1.3.6.1.4.1.8072.2.3", "10.9.9.9", "6", "17", "",
                          "1.3.6.1.2.1.1.5.0", "s", "hello"},
                         &out),
                  0)
            << out;
        // Only bounds a failing wait: a loaded machine may take long.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (dispatcher.Lines().empty() && std::chrono::steady_clock::now() < end) {
            CNetworkServices::Poll();
            usleep(10000);
        }
        ASSERT_EQ(dispatcher.Lines().size(), 1u);
        EXPECT_EQ(dispatcher.Lines()[0].rfind("trap|10.9.9.9", 0), 0u) << dispatcher.Lines()[0];

        ToggleSecondPort("");
        EXPECT_FALSE(Listening(ns, port));
        EXPECT_EQ(owners.Stored(XPrefsReader::kPrefOtherTrapListen), "00");
        UMIB::Destroy();
    }
}
