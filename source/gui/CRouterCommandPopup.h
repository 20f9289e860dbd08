// The device command menu: the network tools a device's address can be
// handed to, one row each, shown for the kinds of device they suit (menu
// texts from string list 1200):
//
//   row  shown for              text                 runs
//   1    CAMar, AppleTalk, IP   Ping...              the ping URL, else ping in a terminal
//   2    AppleTalk, IP          SNMP...              the SNMP browser (CSNMPBrowser)
//   3    IP                     Telnet...            the telnet URL, else telnet in a terminal
//   4    IP                     Finger...            the finger URL, else finger @address
//   5    IP                     FTP...               the ftp URL (its failure alerted)
//   6    CAMar                  Connect to CTY...    the console terminal (CVexterm)
//   7    IP                     HTTP...              the http URL (its failure alerted)
//   8    IP                     Traceroute...        traceroute in a terminal
//   9    AppleTalk, IP          Timbuktu...          a remote-control session (CTimbuktuPro)
//
// The device's kind: CAMar (1) when its probe is the CAMar probe, else IP
// (4) or AppleTalk (2) by its address. Rows whose outside application has
// no form on this system (the console terminal, the remote control, and
// the ping of a device that is not IP while the ping utility has no
// AppleTalk test) are shown disabled and run nothing. Each controller is
// made for its command and disposed after it.
//
// URLs are "<scheme://address/>"; the URL opener (UInetConfig) gets them
// without the angle brackets, and a bare "name@host" as a mailto URL; the
// FTP and HTTP failures are alerted by UInetConfig::ReportErr. It takes only
// web, mail and file-transfer URLs: the ping, telnet and finger URLs are
// refused, and those commands run their tool in a new terminal window
// instead (x-terminal-emulator, the tool and its argument as separate
// words: nothing reaches a shell). The tools are found only at their
// fixed places (/usr/bin/ping, /usr/bin/telnet, /usr/bin/finger,
// /usr/sbin/traceroute or else /usr/bin/traceroute), never through PATH; a
// missing tool is alert 1016 with its name, and nothing runs.
//
// Errors thrown by a command are logged and shown as the standard error
// alert of their code. Assertions (source/gui/CRouterCommandPopup):
// "router", "addr != NULL", "addr->IsIP()", "menuH", "node != 0",
// "_IMPOSSIBLE_".
#pragma once

#include <functional>

#include "XGeometry.h"
#include "UCarbon.h"
#include "XTypes.h"

class CNEDRouter;
class CNodeAddr;
class CRouter;

class CRouterCommandPopup {
public:
    enum : SInt16 { kMenuID = 137, kStringList = 1200, kToolMissingAlert = 1016 };
    enum : UInt16 { kCamarSet = 1, kAppleTalkSet = 2, kIPSet = 4 };
    enum : SInt16 { kStopAlert = 0 };
    using CommandFunc = void (*)(CRouter* router);
    // The terminal tools.
    enum Tool { kPingTool, kTelnetTool, kFingerTool, kTracerouteTool };

    // The menu popped up at a global point; TRUE when a command was chosen
    // (and run).
    static Boolean PopUpSelect(CRouter* router, Point where);
    // Fills the installed menu menuID with the device's commands.
    static void LoadMenuItems(SInt16 menuID, CRouter* router);
    static void HandleMenuItem(UInt16 item, CRouter* router) { LaunchCommandItem(router, item); }
    // Empties the menu, then adds the device's rows in order, each enabled
    // as its command can run.
    static void LoadCommandItems(MenuHandle menu, CRouter* router);
    // The item-th row shown for the device (from 1): its command, NULL for
    // a disabled one.
    static CommandFunc LookupCommandFunc(CRouter* router, UInt16 item);
    // Runs it; a disabled row runs nothing. An error is alerted.
    static void LaunchCommandItem(CRouter* router, UInt16 item);
    static UInt16 DetermineAppSet(CRouter* router);

    static void LaunchPing(CRouter* router);
    static void LaunchTelnet(CRouter* router);
    static void LaunchFinger(CRouter* router);
    static void LaunchFTP(CRouter* router);
    static void LaunchHTTP(CRouter* router);
    static void LaunchTraceroute(CRouter* router);
    static void LaunchSNMP(CRouter* router);
    static void LaunchCTY(CRouter* router);
    static void LaunchTimbuktu(CRouter* router);

    // "<" scheme "://" address "/>"; only for an IP address.
    static void InetMakeURL(const unsigned char* scheme, CNodeAddr* addr, unsigned char* url);
    // Hands the URL to the opener; with report, a failure is alerted
    // (UInetConfig::ReportErr). TRUE when the opener took it.
    static Boolean InetConfigLaunchURL(const unsigned char* url, Boolean report);
    // The URL's first run of letters and digits.
    static void ExtractURLScheme(const unsigned char* url, unsigned char* scheme);
    // What the opener is given: the angle brackets around a URL taken
    // away, and "mailto:" before a bare "name@host".
    static void NormalizeURL(const unsigned char* url, unsigned char* out);
    // The tool at its fixed place run in a new terminal window with the
    // argument (prefixed as the tool wants: finger "@address"). FALSE when
    // the tool is missing (alert 1016 given).
    static Boolean LaunchTerminal(Tool tool, CNodeAddr* addr);
    // The tool's path; "" when it is at none of its places.
    static const char* FindTool(Tool tool);
    // The console service name of a CAMar node: "CTY<node in octal>@Hub",
    // or for a gateway the text of its 'NedG' resource (empty without one).
    static void GetCTYServiceName(CNEDRouter* node, unsigned char* name);
    static void GetCTYServiceName(UInt16 nodeNum, Boolean gateway, unsigned char* name);

    // The pop-up menu menuID, filled by fill, popped up at a global point
    // with no item under the mouse: the item chosen, 0 for none (the
    // command menus of devices, networks and links).
    static SInt16 PopUpFilledMenu(SInt16 menuID, Point where, const std::function<void(MenuHandle)>& fill);
};
