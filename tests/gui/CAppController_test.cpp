// The outside helpers: the desktop's URL opener and the alerts of its
// failures (the real xdg-open and xdg-mime over a desktop configuration of
// the test's own), and the controllers of the outside applications: what
// the SNMP browser and the ping utility start (through a recording
// launcher), the SNMP browser's private configuration read by the real
// snmpwalk against snmpd, and the alerts of what cannot be launched.
#include "CAppController.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CNetwork.h"
#include "CNetworkCommandPopup.h"
#include "CPingUtility.h"
#include "CRouter.h"
#include "CRouterCommandPopup.h"
#include "CSNMPBrowser.h"
#include "CTimbuktuPro.h"
#include "CVexterm.h"
#include "SnmpAgent.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UInetConfig.h"
#include "XLauncher.h"
#include "support/DialogKit.h"
#include "support/MapFixture.h"
#include "support/RecordingLauncher.h"

namespace {

using Argv = guitest::RecordingLauncher::Argv;

// Environment variables set for the time of a test, then put back.
class ScopedEnvironment {
public:
    void Set(const std::string& name, const std::optional<std::string>& value) {
        const char* was = getenv(name.c_str());
        itsSaved.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
        Put(name, value);
    }
    ~ScopedEnvironment() {
        for (auto it = itsSaved.rbegin(); it != itsSaved.rend(); ++it) Put(it->first, it->second);
    }

private:
    static void Put(const std::string& name, const std::optional<std::string>& value) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> itsSaved;
};

Argv Terminal(Argv command) {
    Argv argv = {"x-terminal-emulator", "-e", "/usr/bin/env", "--"};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

// A desktop of the test's own: no desktop environment (xdg-utils' generic
// mode), no display, and "gopher" URLs handled by tq-gopher.desktop.
class URLHelpers : public testing::Test {
protected:
    void SetUp() override {
        const std::string config = itsDir.File("config"), data = itsDir.File("data");
        ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((data + "/applications").c_str(), 0700), 0);
        tqtest::WriteFileBytes(config + "/mimeapps.list",
                               "[Default Applications]\nx-scheme-handler/gopher=tq-gopher.desktop\n");
        tqtest::WriteFileBytes(data + "/applications/tq-gopher.desktop",
                               "[Desktop Entry]\nType=Application\nName=TQ Gopher\nExec=/bin/true %u\n"
                               "MimeType=x-scheme-handler/gopher;\n");
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) itsEnvironment.Set(name, config);
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) itsEnvironment.Set(name, data);
        itsEnvironment.Set("HOME", itsDir.Path());
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "DISPLAY", "WAYLAND_DISPLAY", "BROWSER"})
            itsEnvironment.Set(name, std::nullopt);
    }

    tqtest::TempDir itsDir;
    ScopedEnvironment itsEnvironment;
};

// The scheme is the first run of letters and digits, wherever it starts.
TEST(URLScheme, IsTheFirstRunOfLettersAndDigits) {
    struct Case {
        const char* url;
        const char* scheme;
    } cases[] = {
        {"http://10.0.0.1/", "http"},   {"  ftp://host/", "ftp"},     {"<telnet://10.0.0.1/>", "telnet"},
        {"mailto:ops@example.net", "mailto"}, {"ops@example.net", "ops"}, {"x-scheme:1", "x"},
        {"://", ""},                    {"", ""},                     {"\xA5http", "http"},
    };
    for (const Case& c : cases) {
        Str255 scheme;
        UInetConfig::ExtractURLScheme(tqtest::MakeP(c.url).data(), scheme);
        EXPECT_EQ(tqtest::P(scheme), c.scheme) << c.url;
        CRouterCommandPopup::ExtractURLScheme(tqtest::MakeP(c.url).data(), scheme);
        EXPECT_EQ(tqtest::P(scheme), c.scheme) << c.url;
    }
}

// Each error of the opener and its alert: none for 0; a scheme without a
// program names the desktop's program when it has one (1007, asked of
// xdg-mime) and only the scheme otherwise (1008); the general alert for a
// URL without a scheme and for every other error.
TEST_F(URLHelpers, EachErrorGivesItsAlert) {
    TQ_REQUIRE_TOOL("xdg-mime");
    struct Case {
        SInt32 err;
        const char* url;
        std::vector<SInt16> alerts;
        std::string scheme, helper;
    } cases[] = {
        {0, "http://10.0.0.1/", {}, "", ""},
        {-5012, "gopher://10.0.0.1/", {1007}, "gopher", "tq-gopher.desktop"},
        {-5012, "http://10.0.0.1/", {1008}, "http", ""},
        {-5012, "://", {1006}, "", ""},
        {-666, "ftp://10.0.0.1/", {1005}, "ftp", ""},
        {4, "ftp://10.0.0.1/", {1006}, "ftp", ""},
        {kErrParam, "-http://x/", {1006}, "http", ""},
    };
    for (const Case& c : cases) {
        guitest::AlertHook alerts({1});
        UInetConfig::ReportErr(c.err, tqtest::MakeP(c.url).data());
        EXPECT_EQ(alerts.Lists(), c.alerts) << c.url << " " << c.err;
        if (alerts.alerts.empty()) continue;
        EXPECT_EQ(alerts.alerts[0].kind, 0) << c.url;
        EXPECT_EQ(alerts.alerts[0].texts[0], std::to_string(c.err)) << c.url;
        EXPECT_EQ(alerts.alerts[0].texts[1], c.scheme) << c.url;
        EXPECT_EQ(alerts.alerts[0].texts[2], c.helper) << c.url;
        if (c.alerts[0] != 1006) {
            EXPECT_NE(alerts.alerts[0].message.find("desktop"), std::string::npos);
        }
    }
}

// The real opener: a browser that is not there leaves xdg-open without a
// program (its status 3), which is -5012, and the HTTP item alerts 1008; a
// browser that takes the URL is 0 and gets it as one argument.
TEST_F(URLHelpers, TheOpenerWithoutAProgramIsNoHelperFound) {
    TQ_REQUIRE_TOOL("xdg-open");
    itsEnvironment.Set("BROWSER", itsDir.File("no-such-browser"));
    EXPECT_EQ(UInetConfig::LaunchURL("<http://10.0.0.1/>"_p), UInetConfig::kNoHelperErr);

    tqtest::ArgumentRecorder browser;
    itsEnvironment.Set("BROWSER", browser.Program());
    EXPECT_EQ(UInetConfig::LaunchURL("<http://10.0.0.1/a b>"_p), kErrParam);
    EXPECT_FALSE(browser.Ran());
    EXPECT_EQ(UInetConfig::LaunchURL("ops@example.net"_p), 0);
    EXPECT_EQ(browser.Arguments(), (std::vector<std::string>{"mailto:ops@example.net"}));

    // The same answer through a test's launcher: the opener's status 3.
    guitest::RecordingLauncher launcher;
    launcher.Fail("xdg-open", 3);
    EXPECT_EQ(UInetConfig::LaunchURL("http://10.0.0.1/"_p), UInetConfig::kNoHelperErr);
}

class AppControllers : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        MakeMap();
        itsEnvironment.Set("TMPDIR", itsTmp.Path());
    }
    void TearDown() override {
        CSNMPBrowser::RemoveFolders(TRUE);
        MapFixture::TearDown();
    }
    static mode_t Mode(const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    // The private folder of a recorded SNMP browser launch; "" for none.
    static std::string ConfFolder(const Argv& argv) {
        for (const std::string& word : argv)
            if (word.rfind("SNMPCONFPATH=", 0) == 0) return word.substr(13);
        return "";
    }

    tqtest::TempDir itsTmp;
    ScopedEnvironment itsEnvironment;
};

// The SNMP item runs snmpwalk in a terminal with the device's address; its
// community is only in the private folder's snmp.conf, 0600 in a 0700
// folder, quoted. The folder goes once the terminal has ended. A community
// that would break its line is refused, and a missing snmpwalk is alert
// 1016: neither starts anything or leaves a folder.
TEST_F(AppControllers, TheSNMPBrowserKeepsTheCommunityInAPrivateFile) {
    CRouter* device = Add("10.0.0.1");
    struct Case {
        const char* what;
        std::string community;
        const char* conf;  // NULL: nothing starts
        std::vector<SInt16> alerts;
    } cases[] = {
        {"plain", "sekret", "defCommunity \"sekret\"\n", {}},
        {"quote and backslash", "a\"b\\c d", "defCommunity \"a\\\"b\\\\c d\"\n", {}},
        {"line break", "sekret\nlogOption f /tmp/x", nullptr, {5000}},
    };
    for (const Case& c : cases) {
        device->SetCommunity(tqtest::MakeP(c.community).data());
        guitest::RecordingLauncher launcher;
        guitest::AlertHook alerts({1});
        tqtest::CapturingDebug debug;
        CRouterCommandPopup::LaunchCommandItem(device, 2);
        EXPECT_EQ(alerts.Lists(), c.alerts) << c.what;
        if (!c.conf) {
            EXPECT_TRUE(launcher.launches.empty()) << c.what;
            EXPECT_TRUE(tqtest::FolderNames(itsTmp.Path()).empty()) << c.what;
            continue;
        }
        ASSERT_EQ(launcher.launches.size(), 1u) << c.what;
        const std::string folder = ConfFolder(launcher.launches[0]);
        ASSERT_FALSE(folder.empty()) << c.what;
        EXPECT_EQ(launcher.launches[0],
                  Terminal({"SNMPCONFPATH=" + folder, "/usr/bin/snmpwalk", "-v2c", "10.0.0.1"}));
        EXPECT_EQ(folder.rfind(itsTmp.Path() + "/", 0), 0u) << folder;
        EXPECT_EQ(Mode(folder), 0700u);
        EXPECT_EQ(Mode(folder + "/snmp.conf"), 0600u);
        EXPECT_EQ(tqtest::ReadFileBytes(folder + "/snmp.conf"), c.conf) << c.what;
        EXPECT_EQ(CSNMPBrowser::RemoveFolders(FALSE), 0u);
        EXPECT_FALSE(tqtest::PathExists(folder)) << c.what;
    }

    device->SetCommunity("sekret"_p);
    guitest::RecordingLauncher launcher({"/usr/bin/snmpwalk"});
    guitest::AlertHook alerts({1});
    CRouterCommandPopup::LaunchCommandItem(device, 2);
    EXPECT_TRUE(launcher.launches.empty());
    EXPECT_EQ(alerts.Lists(), std::vector<SInt16>{1016});
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].texts[1], "snmpwalk");
    EXPECT_EQ(alerts.alerts[0].texts[0], std::to_string(kErrFileNotFound));
    EXPECT_TRUE(tqtest::FolderNames(itsTmp.Path()).empty());
}

// The configuration as snmpwalk itself reads it: the recorded command,
// run without its terminal against snmpd on loopback, walks the agent with
// the community of the file (a wrong one gets nothing).
TEST_F(AppControllers, SnmpwalkReadsTheCommunityFromThePrivateFile) {
    TQ_REQUIRE_TOOL("snmpd");
    TQ_REQUIRE_TOOL("snmpwalk");
    tqtest::SnmpAgent agent;
    ASSERT_TRUE(agent.Start({}, {{"walk", {".1.3.6.1.2.1.1"}}}));
    const std::string host = "udp:127.0.0.1:" + std::to_string(agent.Port());
    for (const char* community : {"tq-walk", "tq-wrong"}) {
        guitest::RecordingLauncher launcher;
        XLauncher::SetProgramPath("/usr/bin/snmpwalk", "");
        auto* browser = New<CSNMPBrowser>(&CSNMPBrowser::ISNMPBrowser);
        browser->OpenHost(tqtest::MakeP(host).data(), tqtest::MakeP(community).data());
        browser->Dispose();
        ASSERT_EQ(launcher.launches.size(), 1u);
        Argv command(launcher.launches[0].begin() + 2, launcher.launches[0].end());
        // Quick answers: one try of a second, and no MIB files to read.
        command.insert(command.end() - 1, {"-t", "1", "-r", "0", "-m", "", "-M", "/dev/null"});
        std::string output;
        const SInt32 status = XLauncher::RunForOutput(command, &output, 1 << 16, 20000);
        if (std::string(community) == "tq-walk") {
            EXPECT_EQ(status, 0) << output;
            EXPECT_NE(output.find("iso.3.6.1.2.1.1"), std::string::npos) << output;
        } else {
            EXPECT_NE(status, 0) << output;
            EXPECT_EQ(output.find("iso.3.6.1.2.1.1"), std::string::npos) << output;
        }
        CSNMPBrowser::RemoveFolders(TRUE);
    }
}

// The ping utility: fping over the range in a terminal. A network's IP
// subnet is its host addresses; one device is a range of one. A missing
// fping is alert 1016, a failing terminal 1018; an AppleTalk network is not
// offered (the utility has no AppleTalk test).
TEST_F(AppControllers, ThePingUtilityRunsFpingOverTheRange) {
    CNetwork* net = itsMap->AddNetwork(ID("10.1.2.0/24"));
    net->AddID(ID("10.1.3.0/30"));
    MenuHandle menu = NewMenu(CNetworkCommandPopup::kMenuID, "Ping");
    CNetworkCommandPopup::AddNetsToPopup(net, menu);
    ASSERT_EQ(menu->items.size(), 2u);
    EXPECT_TRUE(menu->items[0].enabled && menu->items[1].enabled);
    DisposeMenu(menu);
    EXPECT_FALSE(CPingUtility::CanTest(TRUE));
    EXPECT_TRUE(CPingUtility::CanTest(FALSE));

    struct Case {
        const char* what;
        std::set<std::string> missing;
        const char* failing;
        std::vector<Argv> launches;
        std::vector<SInt16> alerts;
    } cases[] = {
        {"subnet", {}, nullptr, {Terminal({"/usr/bin/fping", "-g", "10.1.3.1", "10.1.3.2"})}, {}},
        {"no fping", {"/usr/bin/fping"}, nullptr, {}, {1016}},
        {"no terminal", {}, "x-terminal-emulator", {Terminal({"/usr/bin/fping", "-g", "10.1.3.1", "10.1.3.2"})},
         {1018}},
    };
    for (const Case& c : cases) {
        guitest::RecordingLauncher launcher(c.missing);
        if (c.failing) launcher.Fail(c.failing, kErrFileNotFound);
        guitest::AlertHook alerts({1});
        CNetworkCommandPopup::PingNetID(net, 2);
        EXPECT_EQ(launcher.launches, c.launches) << c.what;
        EXPECT_EQ(alerts.Lists(), c.alerts) << c.what;
        if (!alerts.alerts.empty()) {
            EXPECT_EQ(alerts.alerts[0].texts[1], "fping") << c.what;
        }
    }
    guitest::RecordingLauncher launcher;
    CPingUtility* utility = CPingUtility::Make();
    utility->TestIPDevice(0x0A000001);
    utility->Dispose();
    EXPECT_EQ(launcher.launches, (std::vector<Argv>{Terminal({"/usr/bin/fping", "-g", "10.0.0.1", "10.0.0.1"})}));
}

// The console terminal and the remote control have no program here: their
// rows are disabled, and asked directly each is alert 1016 with its name.
// The launch alerts by error; a display name of 63 characters is refused.
TEST_F(AppControllers, ApplicationsWithoutAProgramAreNotFound) {
    guitest::RecordingLauncher launcher;
    {
        guitest::AlertHook alerts({1, 1, 1});
        auto* vexterm = New<CVexterm>(&CVexterm::IVexterm);
        vexterm->Connect("CTY221@Hub"_p, "node"_p);
        vexterm->Dispose();
        auto* remote = New<CTimbuktuPro>(&CTimbuktuPro::ITimbuktuPro);
        remote->MakeControlSessionInternet("10.0.0.1"_p);
        remote->Dispose();
        EXPECT_EQ(alerts.Lists(), (std::vector<SInt16>{1016, 1016}));
        ASSERT_EQ(alerts.alerts.size(), 2u);
        EXPECT_EQ(alerts.alerts[0].texts[1], "Vexterm");
        EXPECT_EQ(alerts.alerts[1].texts[1], "Timbuktu Pro");
    }
    EXPECT_TRUE(launcher.launches.empty());
    EXPECT_FALSE(CVexterm::IsAvailable());
    EXPECT_FALSE(CTimbuktuPro::IsAvailable());

    struct Case {
        SInt32 error;
        Boolean found;
        SInt16 alert;
    } cases[] = {{kErrFileNotFound, FALSE, 1016}, {kErrMemFull, TRUE, 1017}, {12, TRUE, 1017}, {11, TRUE, 1018}};
    auto* browser = New<CSNMPBrowser>(&CSNMPBrowser::ISNMPBrowser);
    for (const Case& c : cases) {
        guitest::AlertHook alerts({1});
        browser->ReportLaunchError(c.error, c.found);
        EXPECT_EQ(alerts.Lists(), std::vector<SInt16>{c.alert}) << c.error;
        ASSERT_EQ(alerts.alerts.size(), 1u);
        EXPECT_EQ(alerts.alerts[0].texts[0], std::to_string(c.error));
        EXPECT_NE(alerts.alerts[0].message.find("snmpwalk"), std::string::npos) << alerts.alerts[0].message;
    }
    browser->Dispose();
    auto* controller = New<CVexterm>(&CVexterm::IVexterm);
    const std::string longName(63, 'x');
    EXPECT_ASSERTION(controller->IAppController(0, tqtest::MakeP(longName).data()),
                     "(name != NULL) && (name[0] < 63)");
    controller->Dispose();
}

}  // namespace
