// The device command menu: its rows, the URL and terminal forms of the
// commands, and the console service name of a CAMar node.
#include "CRouterCommandPopup.h"

#include <cstdio>
#include <string>
#include <vector>

#include "CNEDRouter.h"
#include "CNodeAddr.h"
#include "CPingUtility.h"
#include "CPopUpMenu.h"
#include "CRouter.h"
#include "CSNMPBrowser.h"
#include "CTimbuktuPro.h"
#include "CVexterm.h"
#include "CTerminalApp.h"
#include "UCarbon.h"
#include "UInetConfig.h"
#include "UResource.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "XLauncher.h"
#include "XPlatform.h"

namespace {

// A row of the menu: the kinds it is shown for, its text in string list
// 1200, and its command.
struct RouterCommandRow {
    // A mask of the k...Set bits, tested against the single bit that DetermineAppSet returns.
    UInt16 shownFor;
    SInt16 textItem;
    CRouterCommandPopup::CommandFunc command;
};

// The order here is the menu's order. LoadCommandItems and LookupCommandFunc walk the rows with
// the same test, so an item number counts just the rows shown: item 3 is Telnet for an IP device
// but Timbuktu, the ninth row, for an AppleTalk one.
constexpr RouterCommandRow kRouterCommandRows[] = {
    {CRouterCommandPopup::kCamarSet | CRouterCommandPopup::kAppleTalkSet | CRouterCommandPopup::kIPSet, 1,
     CRouterCommandPopup::LaunchPing},
    {CRouterCommandPopup::kAppleTalkSet | CRouterCommandPopup::kIPSet, 2, CRouterCommandPopup::LaunchSNMP},
    {CRouterCommandPopup::kIPSet, 3, CRouterCommandPopup::LaunchTelnet},
    {CRouterCommandPopup::kIPSet, 4, CRouterCommandPopup::LaunchFinger},
    {CRouterCommandPopup::kIPSet, 5, CRouterCommandPopup::LaunchFTP},
    {CRouterCommandPopup::kCamarSet, 6, CRouterCommandPopup::LaunchCTY},
    {CRouterCommandPopup::kIPSet, 7, CRouterCommandPopup::LaunchHTTP},
    {CRouterCommandPopup::kIPSet, 8, CRouterCommandPopup::LaunchTraceroute},
    {CRouterCommandPopup::kAppleTalkSet | CRouterCommandPopup::kIPSet, 9, CRouterCommandPopup::LaunchTimbuktu},
};

// The places a tool may be at, in the order they are tried.
struct TerminalTool {
    const char* name;
    std::vector<const char*> places;
    const char* argumentPrefix;
};

const TerminalTool& ToolOf(CRouterCommandPopup::Tool tool) {
    // Indexed by the Tool value, so the entries must keep the order of that enum: kTracerouteTool
    // is 3 and finds the fourth entry. The table is built once, on the first call.
    static const TerminalTool kTools[] = {
        {"ping", {"/usr/bin/ping"}, ""},
        {"telnet", {"/usr/bin/telnet"}, ""},
        {"finger", {"/usr/bin/finger"}, "@"},
        {"traceroute", {"/usr/sbin/traceroute", "/usr/bin/traceroute"}, ""},
    };
    return kTools[tool];
}

// The row's command as it can run for this device now; NULL: disabled.
CRouterCommandPopup::CommandFunc RunnableCommand(const RouterCommandRow& row, CRouter* router) {
    if (row.command == CRouterCommandPopup::LaunchPing) {
        // An IP device pings by itself; the others ask the ping utility
        // for an AppleTalk test.
        CNodeAddr* addr = router->GetAddress();
        // A device without an address is treated like one that is not IP and needs the ping
        // utility as well.
        if (!(addr && addr->IsIP()) && !CPingUtility::CanTest(TRUE)) return nullptr;
    }
    if (row.command == CRouterCommandPopup::LaunchSNMP && !CSNMPBrowser::IsAvailable()) return nullptr;
    if (row.command == CRouterCommandPopup::LaunchCTY && !CVexterm::IsAvailable()) return nullptr;
    if (row.command == CRouterCommandPopup::LaunchTimbuktu && !CTimbuktuPro::IsAvailable()) return nullptr;
    // The remaining commands stay enabled without a check. If their terminal tool is missing, that
    // comes out when the command runs, in LaunchTerminal.
    return row.command;
}

std::string AddressText(CNodeAddr* addr) {
    Str255 text;
    addr->GetString(text);
    return UString::PToStd(text);
}

CNodeAddr* AddressOf(CRouter* router) {
    // Both tests are made here, so the launch commands can use the returned address without
    // testing it again.
    XAssertText(router, "router");
    CNodeAddr* addr = router->GetAddress();
    XAssertText(addr != nullptr, "addr != NULL");
    return addr;
}

// The scheme's URL for the device, handed to the opener.
Boolean LaunchSchemeURL(CRouter* router, const unsigned char* scheme, Boolean report) {
    Str255 url;
    // InetMakeURL asserts an IP address, so this must not be reached for a device of another kind.
    CRouterCommandPopup::InetMakeURL(scheme, AddressOf(router), url);
    return CRouterCommandPopup::InetConfigLaunchURL(url, report);
}

}  // namespace

// ---------------------------------------------------------------------------
// The menu

UInt16 CRouterCommandPopup::DetermineAppSet(CRouter* router) {
    XAssertText(router, "router");
    // The probe decides before the address is looked at, so a device with the CAMar probe gets the
    // CAMar rows whatever its address is, or even without one.
    if (router->GetProbeTypeID().IsCamarProbe()) return kCamarSet;
    CNodeAddr* addr = router->GetAddress();
    XAssertText(addr != nullptr, "addr != NULL");
    if (addr->IsIP()) return kIPSet;
    if (addr->IsAppleTalk()) return kAppleTalkSet;
    // Reached by an address that is neither IP nor AppleTalk on a device without the CAMar probe;
    // no rows are defined for it.
    XImpossible();
}

void CRouterCommandPopup::LoadCommandItems(MenuHandle menu, CRouter* router) {
    XAssertText(menu, "menuH");
    // Without this, filling the same menu again would add the new rows below the old ones and
    // shift the item numbers.
    menu->items.clear();
    const UInt16 set = DetermineAppSet(router);
    for (const RouterCommandRow& row : kRouterCommandRows) {
        if (!(row.shownFor & set)) continue;
        Str255 text;
        UResource::GetIndString(text, kStringList, row.textItem);
        UCarbon::AppendMenuItemText(menu, text);
        // The item just appended is the last one. Rows that cannot run are disabled, not left out,
        // so the numbering depends on the device's kind alone.
        menu->items.back().enabled = RunnableCommand(row, router) != nullptr;
    }
}

void CRouterCommandPopup::LoadMenuItems(SInt16 menuID, CRouter* router) {
    MenuHandle menu = GetMenuHandle(menuID);
    XAssertText(menu, "menuH");
    LoadCommandItems(menu, router);
}

CRouterCommandPopup::CommandFunc CRouterCommandPopup::LookupCommandFunc(CRouter* router, UInt16 item) {
    const UInt16 set = DetermineAppSet(router);
    UInt16 shown = 0;
    for (const RouterCommandRow& row : kRouterCommandRows) {
        if (!(row.shownFor & set)) continue;
        // Rows not shown are passed over without counting. Whether the command can run is asked
        // again here, so a row enabled when the menu was filled can still give NULL.
        if (++shown == item) return RunnableCommand(row, router);
    }
    // Item 0 and numbers past the last row shown end here; a CAMar device shows two rows, so 3
    // would.
    XImpossible();
}

void CRouterCommandPopup::LaunchCommandItem(CRouter* router, UInt16 item) {
    try {
        // The lookup is inside the try as well, so an XPlatform_Exception thrown there is alerted
        // like one from the command. Exceptions of other types pass on to the caller.
        if (CommandFunc command = LookupCommandFunc(router, item)) command(router);
    } catch (const XPlatform_Exception& e) {
        XCatchLog();
        UStandardAlert::ErrorAlert(e.code);
    }
}

SInt16 CRouterCommandPopup::PopUpFilledMenu(SInt16 menuID, Point where,
                                            const std::function<void(MenuHandle)>& fill) {
    auto* popup = New<CPopUpMenu>(&CPopUpMenu::IPopUpMenu, menuID);
    SInt16 item = 0;
    try {
        // The menu is filled before it is shown. If fill throws, nothing has popped up and the
        // catch disposes the controller.
        fill(popup->GetMenuHandle());
        popup->SetMenuItemSelected(SInt16(0));
        item = popup->PopUpSelect(where, 0);
    } catch (...) {
        popup->Dispose();
        throw;
    }
    popup->Dispose();
    return item;
}

Boolean CRouterCommandPopup::PopUpSelect(CRouter* router, Point where) {
    XAssertText(router, "router");
    const SInt16 item = PopUpFilledMenu(kMenuID, where, [router](MenuHandle menu) { LoadCommandItems(menu, router); });
    // PopUpFilledMenu has disposed its controller by now and returned just the number, so the
    // command runs with the pop-up gone.
    if (item > 0) LaunchCommandItem(router, UInt16(item));
    // TRUE tells that an item was chosen, not that its command succeeded: LaunchCommandItem alerts
    // an error and returns normally.
    return item > 0;
}

// ---------------------------------------------------------------------------
// URLs

void CRouterCommandPopup::InetMakeURL(const unsigned char* scheme, CNodeAddr* addr, unsigned char* url) {
    XAssertText(addr != nullptr, "addr != NULL");
    XAssertText(addr->IsIP(), "addr->IsIP()");
    std::string text = "<";
    text += UString::PToStd(scheme) + "://" + AddressText(addr) + "/>";
    UString::StdToP(text, url);
}

void CRouterCommandPopup::NormalizeURL(const unsigned char* url, unsigned char* out) {
    UInetConfig::NormalizeURL(url, out);
}

Boolean CRouterCommandPopup::InetConfigLaunchURL(const unsigned char* url, Boolean report) {
    const SInt32 err = UInetConfig::LaunchURL(url);
    // With report set, ReportErr is called for a result of 0 too; deciding whether there is
    // anything to show is left to it.
    if (report) UInetConfig::ReportErr(err, url);
    return err == 0;
}

void CRouterCommandPopup::ExtractURLScheme(const unsigned char* url, unsigned char* scheme) {
    UInetConfig::ExtractURLScheme(url, scheme);
}

// ---------------------------------------------------------------------------
// Terminal tools

const char* CRouterCommandPopup::FindTool(Tool tool) {
    // The first place that has the program wins, so traceroute in /usr/sbin goes before the one in
    // /usr/bin. The result points to a string literal: callers must not free it, and it is never
    // NULL, so LaunchTerminal can make a std::string of it.
    for (const char* place : ToolOf(tool).places)
        if (!XLauncher::FindProgram(place).empty()) return place;
    return "";
}

Boolean CRouterCommandPopup::LaunchTerminal(Tool tool, CNodeAddr* addr) {
    XAssertText(addr != nullptr, "addr != NULL");
    const TerminalTool& t = ToolOf(tool);
    const std::string path = FindTool(tool);
    if (path.empty()) {
        Str255 number, name;
        UString::StdToP(std::to_string(kErrFileNotFound), number);
        UString::StdToP(t.name, name);
        // The error number and the tool's name have to be set before the alert is shown, as its
        // text takes them from there.
        UStandardAlert::SetAlertStrings(number, name);
        UStandardAlert::MessageAlert(kStopAlert, kToolMissingAlert);
        return FALSE;
    }
    auto* terminal = New<CTerminalApp>(&CTerminalApp::ITerminalApp);
    try {
        terminal->ExecuteCommand1({path, t.argumentPrefix + AddressText(addr)}, FALSE);
    } catch (...) {
        terminal->Dispose();
        throw;
    }
    terminal->Dispose();
    // Tells that the terminal was given the command, not that the tool reached the device.
    return TRUE;
}

// ---------------------------------------------------------------------------
// The commands

void CRouterCommandPopup::LaunchPing(CRouter* router) {
    CNodeAddr* addr = AddressOf(router);
    if (addr->IsIP()) {
        // The failure is not reported because the terminal below is the second try; an alert here
        // would appear before a ping that may still run.
        if (LaunchSchemeURL(router, "ping"_p, FALSE)) return;
        LaunchTerminal(kPingTool, addr);
        return;
    }
    CPingUtility* utility = CPingUtility::Make();
    try {
        // The two kinds keep the network number in different halves of the address. For
        // 0x00120A80, AppleTalk takes the upper 16 bits, 0x0012 or 18, and campus the lower ones,
        // 0x0A80 or 2688.
        if (addr->IsAppleTalk())
            utility->TestAppleTalkNet(SInt16(addr->GetAddress() >> 16));
        else if (addr->IsCampus())
            utility->TestAppleTalkNet(SInt16(addr->GetAddress() & 0xFFFF));
        else
            XImpossible();
    } catch (...) {
        utility->Dispose();
        throw;
    }
    utility->Dispose();
}

void CRouterCommandPopup::LaunchTelnet(CRouter* router) {
    // No helper of the system's is the terminal itself here: the URL
    // first, the terminal when the opener refuses it.
    if (LaunchSchemeURL(router, "telnet"_p, FALSE)) return;
    LaunchTerminal(kTelnetTool, AddressOf(router));
}

void CRouterCommandPopup::LaunchFinger(CRouter* router) {
    if (LaunchSchemeURL(router, "finger"_p, FALSE)) return;
    // The result is not needed: LaunchTerminal has already alerted a missing tool.
    LaunchTerminal(kFingerTool, AddressOf(router));
}

// There is no terminal tool to fall back on, so a failure is reported at once; the same holds for
// LaunchHTTP.
void CRouterCommandPopup::LaunchFTP(CRouter* router) { LaunchSchemeURL(router, "ftp"_p, TRUE); }

void CRouterCommandPopup::LaunchHTTP(CRouter* router) { LaunchSchemeURL(router, "http"_p, TRUE); }

// Goes straight to the terminal, without trying a URL first.
void CRouterCommandPopup::LaunchTraceroute(CRouter* router) { LaunchTerminal(kTracerouteTool, AddressOf(router)); }

void CRouterCommandPopup::LaunchSNMP(CRouter* router) {
    Str255 host, community;
    // The host is the address as text, not the device's name; the community comes from the
    // device's own setting.
    AddressOf(router)->GetString(host);
    router->GetCommunity(community);
    auto* browser = New<CSNMPBrowser>(&CSNMPBrowser::ISNMPBrowser);
    try {
        browser->OpenHost(host, community);
    } catch (...) {
        browser->Dispose();
        throw;
    }
    browser->Dispose();
}

void CRouterCommandPopup::LaunchCTY(CRouter* router) {
    XAssertText(router, "router");
    // The menu picks this row by the device's probe, not by its class, so the class is checked
    // here before the node number is asked for.
    auto* node = dynamic_cast<CNEDRouter*>(router);
    XAssertText(node, "router");
    Str255 service, title;
    GetCTYServiceName(node, service);
    router->GetNickName(title);
    auto* terminal = New<CVexterm>(&CVexterm::IVexterm);
    try {
        terminal->Connect(service, title);
    } catch (...) {
        terminal->Dispose();
        throw;
    }
    terminal->Dispose();
}

void CRouterCommandPopup::LaunchTimbuktu(CRouter* router) {
    CNodeAddr* addr = AddressOf(router);
    Str255 name;
    // The name is the address for IP and the DNS or NBP name otherwise. The same test chooses the
    // session call below, and the two must agree.
    if (addr->IsIP())
        addr->GetString(name);
    else
        router->GetDNSNBPName(name);
    auto* remote = New<CTimbuktuPro>(&CTimbuktuPro::ITimbuktuPro);
    try {
        if (addr->IsIP())
            remote->MakeControlSessionInternet(name);
        else
            remote->MakeControlSessionAppleTalk(name);
    } catch (...) {
        remote->Dispose();
        throw;
    }
    remote->Dispose();
}

// ---------------------------------------------------------------------------
// CAMar consoles

void CRouterCommandPopup::GetCTYServiceName(UInt16 nodeNum, Boolean gateway, unsigned char* name) {
    XAssertText(nodeNum != 0, "node != 0");
    // Emptied first, so that a gateway without a resource returns an empty name instead of
    // whatever the buffer held.
    name[0] = 0;
    if (!gateway) {
        char text[32];
        // Node 64 is 100 in octal and gives "CTY100@Hub". The largest node number, 65535, gives
        // "CTY177777@Hub", 13 characters, well within the buffer.
        std::snprintf(text, sizeof text, "CTY%o@Hub", unsigned(nodeNum));
        UString::CopyCStringToP(text, name, 255);
        return;
    }
    // The node number serves as the resource ID. The text is copied out before the resource is
    // released, so the name does not depend on the handle.
    if (Handle h = UResource::GetResource(FourCC("NedG"), SInt16(nodeNum))) {
        UString::CopyFromStringHandle(h, name);
        UResource::ReleaseResource(h);
    }
}

void CRouterCommandPopup::GetCTYServiceName(CNEDRouter* node, unsigned char* name) {
    XAssertText(node, "router");
    // The node supplies both its number and whether it is a gateway; a node number of 0 fails the
    // assertion in the other overload.
    GetCTYServiceName(node->GetNodeNum(), node->IsVadiGateway(), name);
}
