// The command menus of devices, networks and links: which commands a
// device's menu shows and which can run, what each hands to the URL opener
// or the terminal (through a recording launcher: nothing starts), the
// alerts of a refused FTP URL and of a missing tool, the URL forms, the
// CAMar console names, and the subnets the network menu pings.
#include "CRouterCommandPopup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CNetwork.h"
#include "CNetworkCommandPopup.h"
#include "CPingUtility.h"
#include "CRouter.h"
#include "TestSupport.h"
#include "XMenus.h"
#include "support/DialogKit.h"
#include "support/MapFixture.h"
#include "support/RecordingLauncher.h"

namespace {

using Argv = guitest::RecordingLauncher::Argv;

// The ping utility's requests, as a test's stand-in for the outside
// utility.
struct PingRequests {
    std::vector<std::pair<UInt32, UInt32>> ranges;
    std::vector<SInt16> appleTalkNets;
};
PingRequests gPingRequests;

class RecordingPingUtility : public CPingUtility {
public:
    void TestAppleTalkNet(SInt16 network) override { gPingRequests.appleTalkNets.push_back(network); }
    void TestIPRange(UInt32 first, UInt32 last) override { gPingRequests.ranges.emplace_back(first, last); }
    Boolean TestsAppleTalk() const override { return TRUE; }
    static CPingUtility* Make() { return New<RecordingPingUtility>(&RecordingPingUtility::IPingUtility); }

protected:
    ~RecordingPingUtility() override = default;
};

// While it lives, the ping utility is the recording one.
class WithPingUtility {
public:
    WithPingUtility() : itsPrevious(CPingUtility::SetMaker(RecordingPingUtility::Make)) { gPingRequests = {}; }
    ~WithPingUtility() { CPingUtility::SetMaker(itsPrevious); }

private:
    CPingUtility::Maker itsPrevious;
};

constexpr UInt32 IP(UInt32 a, UInt32 b, UInt32 c, UInt32 d) { return a << 24 | b << 16 | c << 8 | d; }

class CommandPopups : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        MakeMap();
        menu = NewMenu(CRouterCommandPopup::kMenuID, "Launch");
    }
    void TearDown() override {
        DisposeMenu(menu);
        MapFixture::TearDown();
    }
    struct Shown {
        std::vector<std::string> texts;
        std::vector<bool> enabled;
    };
    Shown Menu(CRouter* device) {
        CRouterCommandPopup::LoadCommandItems(menu, device);
        Shown shown;
        for (const XMenuItem& item : menu->items) {
            shown.texts.push_back(item.text);
            shown.enabled.push_back(item.enabled);
        }
        return shown;
    }
    static Argv Terminal(Argv command) {
        Argv argv = {"x-terminal-emulator", "-e", "/usr/bin/env", "--"};
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }

    MenuHandle menu = nullptr;
};

// The rows each kind of device gets, in order, and which of them can run:
// those whose outside application has no form here (the console, the
// remote control) are disabled, and a device that is not IP pings only
// through a ping utility that tests AppleTalk networks.
TEST_F(CommandPopups, EachKindOfDeviceGetsItsRowsInOrder) {
    CRouter* ip = Add("10.0.0.1");
    CRouter* appleTalk = Add("12/34");
    CRouter* camar = Add("Node 17", 6);
    EXPECT_EQ(CRouterCommandPopup::DetermineAppSet(ip), CRouterCommandPopup::kIPSet);
    EXPECT_EQ(CRouterCommandPopup::DetermineAppSet(appleTalk), CRouterCommandPopup::kAppleTalkSet);
    EXPECT_EQ(CRouterCommandPopup::DetermineAppSet(camar), CRouterCommandPopup::kCamarSet);

    Shown shown = Menu(ip);
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"Ping...", "SNMP...", "Telnet...", "Finger...", "FTP...",
                                                     "HTTP...", "Traceroute...", "Timbuktu..."}));
    EXPECT_EQ(shown.enabled, (std::vector<bool>{true, true, true, true, true, true, true, false}));
    shown = Menu(appleTalk);
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"Ping...", "SNMP...", "Timbuktu..."}));
    EXPECT_EQ(shown.enabled, (std::vector<bool>{false, true, false}));
    shown = Menu(camar);
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"Ping...", "Connect to CTY..."}));
    EXPECT_EQ(shown.enabled, (std::vector<bool>{false, false}));

    // With an AppleTalk ping utility, the AppleTalk device pings its network and the
    // CAMar node the network of its node number ("Node 17" is octal: 15).
    WithPingUtility utility;
    EXPECT_TRUE(Menu(appleTalk).enabled[0]);
    EXPECT_TRUE(Menu(camar).enabled[0]);
    CRouterCommandPopup::LaunchCommandItem(appleTalk, 1);
    CRouterCommandPopup::LaunchCommandItem(camar, 1);
    EXPECT_EQ(gPingRequests.appleTalkNets, (std::vector<SInt16>{12, 15}));
    // An item past the rows is a programming error.
    EXPECT_ASSERTION(CRouterCommandPopup::LookupCommandFunc(camar, 3), "_IMPOSSIBLE_");
}

// Each item of an IP device's menu, what it starts, and what the user is
// told. The opener takes only web, mail and file-transfer URLs: ping,
// telnet and finger go to their tools in a terminal; a refused FTP URL is
// alerted and starts nothing else; a missing tool is alert 1016 with its
// name.
TEST_F(CommandPopups, EachCommandStartsItsToolOrURL) {
    CRouter* device = Add("10.0.0.1");
    struct Case {
        const char* what;
        UInt16 item;
        std::set<std::string> missing;
        const char* failing;  // a program whose launch fails (-43)
        std::vector<Argv> launches;
        std::vector<SInt16> alerts;
        std::string alertName;  // ^1 of the first alert
    } cases[] = {
        {"ping", 1, {}, nullptr, {Terminal({"/usr/bin/ping", "10.0.0.1"})}, {}, ""},
        {"telnet", 3, {}, nullptr, {Terminal({"/usr/bin/telnet", "10.0.0.1"})}, {}, ""},
        {"finger", 4, {}, nullptr, {Terminal({"/usr/bin/finger", "@10.0.0.1"})}, {}, ""},
        {"ftp", 5, {}, nullptr, {{"xdg-open", "ftp://10.0.0.1/"}}, {}, ""},
        {"ftp refused", 5, {}, "xdg-open", {{"xdg-open", "ftp://10.0.0.1/"}}, {1006}, ""},
        {"http", 6, {}, nullptr, {{"xdg-open", "http://10.0.0.1/"}}, {}, ""},
        {"traceroute", 7, {}, nullptr, {Terminal({"/usr/sbin/traceroute", "10.0.0.1"})}, {}, ""},
        {"traceroute in /usr/bin", 7, {"/usr/sbin/traceroute"}, nullptr,
         {Terminal({"/usr/bin/traceroute", "10.0.0.1"})}, {}, ""},
        {"traceroute missing", 7, {"/usr/sbin/traceroute", "/usr/bin/traceroute"}, nullptr, {}, {1016},
         "traceroute"},
        {"finger missing", 4, {"/usr/bin/finger"}, nullptr, {}, {1016}, "finger"},
        {"timbuktu (disabled)", 8, {}, nullptr, {}, {}, ""},
        // The terminal itself failing: the command's error alert.
        {"no terminal", 1, {}, "x-terminal-emulator", {Terminal({"/usr/bin/ping", "10.0.0.1"})}, {5000}, ""},
    };
    for (const Case& c : cases) {
        guitest::RecordingLauncher launcher(c.missing);
        if (c.failing) launcher.Fail(c.failing, kErrFileNotFound);
        guitest::AlertHook alerts({1});
        tqtest::CapturingDebug debug;
        CRouterCommandPopup::LaunchCommandItem(device, c.item);
        EXPECT_EQ(launcher.launches, c.launches) << c.what;
        EXPECT_EQ(alerts.Lists(), c.alerts) << c.what;
        if (!c.alertName.empty() && !alerts.alerts.empty()) {
            EXPECT_EQ(alerts.alerts[0].texts[1], c.alertName) << c.what;
            EXPECT_EQ(alerts.alerts[0].texts[0], std::to_string(kErrFileNotFound)) << c.what;
        }
    }
}

// URLs: the device's form, and what the opener is given.
TEST_F(CommandPopups, URLsLoseTheirAngleBracketsAndABareMailAddressGetsItsScheme) {
    CRouter* device = Add("10.0.0.1");
    Str255 url;
    CRouterCommandPopup::InetMakeURL("telnet"_p, device->GetAddress(), url);
    EXPECT_EQ(tqtest::P(url), "<telnet://10.0.0.1/>");
    EXPECT_ASSERTION(CRouterCommandPopup::InetMakeURL("http"_p, Add("12/34")->GetAddress(), url), "addr->IsIP()");

    struct Case {
        const char* given;
        const char* opened;
    } cases[] = {
        {"<telnet://10.0.0.1/>", "telnet://10.0.0.1/"},
        {"<http://10.0.0.1/>", "http://10.0.0.1/"},
        {"ops@example.net", "mailto:ops@example.net"},
        {"<ops@example.net>", "mailto:ops@example.net"},
        {"mailto:ops@example.net", "mailto:ops@example.net"},
        {"http://user@host/", "http://user@host/"},
        {"@host", "@host"},
        {"a@b@c", "a@b@c"},
        {"<", "<"},
    };
    for (const Case& c : cases) {
        Str255 opened;
        CRouterCommandPopup::NormalizeURL(tqtest::MakeP(c.given).data(), opened);
        EXPECT_EQ(tqtest::P(opened), c.opened) << c.given;
    }
    guitest::RecordingLauncher launcher;
    EXPECT_TRUE(CRouterCommandPopup::InetConfigLaunchURL("<ops@example.net>"_p, TRUE));
    // The opener refuses a scheme it does not take, without an alert
    // unless asked for one.
    guitest::AlertHook alerts({1});
    EXPECT_FALSE(CRouterCommandPopup::InetConfigLaunchURL("<ping://10.0.0.1/>"_p, FALSE));
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_EQ(launcher.launches, (std::vector<Argv>{{"xdg-open", "mailto:ops@example.net"}}));
}

// The console of a CAMar node: its number in octal; a gateway's name comes
// from its resource, none here.
TEST(CommandPopupNames, ACamarConsoleIsNamedByItsNodeNumberInOctal) {
    struct Case {
        UInt16 node;
        Boolean gateway;
        const char* name;
    } cases[] = {{145, FALSE, "CTY221@Hub"}, {1, FALSE, "CTY1@Hub"}, {8, FALSE, "CTY10@Hub"}, {145, TRUE, ""}};
    for (const Case& c : cases) {
        Str255 name;
        CRouterCommandPopup::GetCTYServiceName(c.node, c.gateway, name);
        EXPECT_EQ(tqtest::P(name), c.name) << c.node;
    }
    Str255 name;
    EXPECT_ASSERTION(CRouterCommandPopup::GetCTYServiceName(0, FALSE, name), "node != 0");
}

// The host addresses a subnet's ping covers: without the subnet and
// broadcast addresses, and a /31 or /32 the address itself.
TEST(CommandPopupNames, ASubnetIsPingedOverItsHostAddresses) {
    struct Case {
        UInt32 address, mask, first, last;
    } cases[] = {
        {IP(192, 168, 5, 0), 0xFFFFFF00, IP(192, 168, 5, 1), IP(192, 168, 5, 254)},
        {IP(10, 0, 0, 4), 0xFFFFFFFC, IP(10, 0, 0, 5), IP(10, 0, 0, 6)},
        {IP(10, 0, 0, 4), 0xFFFFFFFE, IP(10, 0, 0, 4), IP(10, 0, 0, 4)},
        {IP(10, 0, 0, 7), 0xFFFFFFFF, IP(10, 0, 0, 7), IP(10, 0, 0, 7)},
    };
    for (const Case& c : cases) {
        UInt32 first = 0, last = 0;
        CPingUtility::SubnetRange(c.address, c.mask, &first, &last);
        EXPECT_EQ(first, c.first) << std::hex << c.mask;
        EXPECT_EQ(last, c.last) << std::hex << c.mask;
        EXPECT_LE(first, last);
    }
}

// A network's menu names each of its IDs; the second pings 10.1.3.1 to
// 10.1.3.254. The link menu's one item does nothing.
TEST_F(CommandPopups, TheNetworkMenuPingsTheChosenSubnet) {
    CNetwork* net = itsMap->AddNetwork(ID("10.1.2.0/24"));
    net->AddID(ID("10.1.3.0/24"));
    CNetworkCommandPopup::AddNetsToPopup(net, menu);
    ASSERT_EQ(menu->items.size(), 2u);
    EXPECT_EQ(menu->items[0].text, "Ping Net 10.1.2.0/24");
    EXPECT_EQ(menu->items[1].text, "Ping Net 10.1.3.0/24");
    EXPECT_TRUE(menu->items[1].enabled);

    WithPingUtility utility;
    CNetworkCommandPopup::PingNetID(net, 2);
    EXPECT_EQ(gPingRequests.ranges, (std::vector<std::pair<UInt32, UInt32>>{{IP(10, 1, 3, 1), IP(10, 1, 3, 254)}}));
    EXPECT_ASSERTION(CNetworkCommandPopup::PingNetID(net, 3), "_IMPOSSIBLE_");

    CLinkCommandPopup::AddLinkItems(menu);
    ASSERT_EQ(menu->items.size(), 1u);
    EXPECT_EQ(menu->items[0].text, "No Command Options");
}

}  // namespace
