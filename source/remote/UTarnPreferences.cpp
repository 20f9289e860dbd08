/*
 * Serves the preference settings from one table, whose entries pair a dotted path with a function
 * that reads the current value as text and, where writing is allowed, one that hands a new value
 * to its owner. Collect splits a requested name, tests it against the table and appends the
 * matches as elements; SetOne looks up one entry by its full name and runs its setter. No value is
 * cached here: reads and writes go to the owners' static defaults or to gPrefs, gMailServer and
 * gNameResolverTasks, which may be null and are tested first. A written list is finished with
 * SaveAll, which has the owners store their settings before the file is written.
 */
#include "UTarnPreferences.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "CColorDefinitions.h"
#include "CDNSServerList.h"
#include "CHandleStream.h"
#include "CMailServer.h"
#include "CNameResolutionTaskList.h"
#include "CNetworkPaneDefaults.h"
#include "CNetworkServices.h"
#include "CNetworkSoftware.h"
#include "CNodeAddr.h"
#include "CRouterDefaults.h"
#include "CRouterPaneDefaults.h"
#include "CTQPrefs.h"
#include "CTarnConnection.h"
#include "CTarnEvent.h"
#include "CTarnServer.h"
#include "CTrapDispatcher.h"
#include "CVertexLabel.h"
#include "RIconID.h"
#include "RTQMLWriter.h"
#include "SKForgetHandle.h"
#include "SKHandleLock.h"
#include "UAboutBoxInfo.h"
#include "UMailText.h"
#include "UString.h"
#include "UTarnEscape.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// Byte 0 of such a string is its length, so the copy goes by count: a NUL inside survives and no
// terminator is needed.
std::string P(const unsigned char* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

using UTarnEscape::Escaped;

// The cast keeps bytes above 0x7F from reaching tolower as negative values, for which it is
// undefined.
std::string Lower(std::string text) {
    for (char& ch : text) ch = char(tolower(static_cast<unsigned char>(ch)));
    return text;
}

// Cuts at the dots and lowers the case of the parts: "Device.default.*" gives device, default and
// *. The result holds at least one part, since an empty path gives one empty part; Selects relies
// on that when it drops the first component.
std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = path.find('.', start);
        parts.push_back(Lower(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start)));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

std::string Dotted(UInt32 address) {
    Str255 text;
    CNodeAddr::IP2String(address, text);
    return P(text);
}

// The first IPv4 interface that is up and not loopback.
Boolean FirstInterface(UInt32* address, UInt32* mask) {
    // The list belongs to this function until freeifaddrs. The loop therefore ends through found
    // instead of returning from inside.
    struct ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return FALSE;
    Boolean found = FALSE;
    for (struct ifaddrs* i = all; i != nullptr && !found; i = i->ifa_next) {
        // An interface may be listed without an address, so the pointer is tested before the
        // family is read.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
        // In host order the first octet is the top byte, so the shift by 24 below finds the whole
        // 127 network.
        UInt32 a = ntohl(reinterpret_cast<struct sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        if ((a >> 24) == 127) continue;
        *address = a;
        *mask = i->ifa_netmask != nullptr ? ntohl(reinterpret_cast<struct sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr)
                                          : 0;
        found = TRUE;
    }
    freeifaddrs(all);
    return found;
}

// Seconds since this process started (its start time in /proc against the
// system's uptime).
UInt32 ProcessUptime() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Field 2 is the command name in parentheses, which may itself hold spaces or a ")". Only the
    // last ")" is a reliable place to start counting fields.
    size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    // Skips the parenthesis and the space after it, so that the next word read is field 3.
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    // Fields 3 onward; the start time is field 22.
    for (int n = 3; n <= 22 && rest >> field; n++) {}
    long ticks = sysconf(_SC_CLK_TCK);
    struct timespec now;
    // Counts from boot and includes time spent suspended, the same base as the start time in
    // /proc.
    clock_gettime(CLOCK_BOOTTIME, &now);
    unsigned long long start = strtoull(field.c_str(), nullptr, 10);
    if (ticks <= 0) return 0;
    // With 100 ticks a second, a start at tick 123456 is second 1234; at an uptime of 2000 seconds
    // the process has run for 766.
    long long seconds = now.tv_sec - static_cast<long long>(start / unsigned(ticks));
    return seconds > 0 ? UInt32(seconds) : 0;
}

// Gives the release when release is true, otherwise the system's name, and empty text when uname
// fails.
std::string Utsname(Boolean release) {
    struct utsname u;
    if (uname(&u) != 0) return std::string();
    return release ? u.release : u.sysname;
}

// ---------------------------------------------------------------------------
// The icon defaults of devices and networks

template <class Defaults>
struct PaneValues {
    static std::string Shape() {
        Str255 text;
        UTarnPreferences::ConvertShapeToString(Defaults::GetDefaultVertexShape(), text);
        return P(text);
    }
    static std::string Color() { return CColorDefinitions::LookupColorName(Defaults::GetDefaultVertexColor()); }
    static std::string Font() {
        // Starts empty, so that without graphics the font is reported as empty text.
        Str255 name = {0};
        if (gXGraphics != nullptr) gXGraphics->GetFontName(Defaults::GetDefaultLabelFont(), name);
        return P(name);
    }
    static std::string Size() { return std::to_string(Defaults::GetDefaultLabelSize()); }
    static std::string Style() { return CVertexLabel::GetStyleStr(Defaults::GetDefaultLabelStyle()); }
    static std::string Position() { return CVertexLabel::GetPositionStr(Defaults::GetDefaultLabelPosition()); }
    static std::string Format() { return P(Defaults::GetDefaultLabelFormatString(nullptr)); }

    static void SetShape(const unsigned char* v) { Defaults::SetDefaultVertexShape(UTarnPreferences::ConvertStringToShape(v)); }
    static void SetColor(const unsigned char* v) {
        // An unknown colour name is not refused but becomes black; the 0 stays only if black
        // cannot be looked up either.
        SInt16 code = 0;
        if (!CColorDefinitions::LookupColorCode(P(v).c_str(), &code)) CColorDefinitions::LookupColorCode("black", &code);
        Defaults::SetDefaultVertexColor(code);
    }
    static void SetFont(const unsigned char* v) {
        // Font numbers come from the graphics object. Without one the new name is dropped and the
        // setter still counts as successful.
        if (gXGraphics != nullptr) Defaults::SetDefaultLabelFont(gXGraphics->GetFontNumber(v));
    }
    static void SetSize(const unsigned char* v) { Defaults::SetDefaultLabelSize(SInt16(UString::ParseNumber(v))); }
    static void SetStyle(const unsigned char* v) { Defaults::SetDefaultLabelStyle(CVertexLabel::GetStyleNum(P(v).c_str())); }
    static void SetPosition(const unsigned char* v) {
        Defaults::SetDefaultLabelPosition(CVertexLabel::GetPositionNum(P(v).c_str()));
    }
    static void SetFormat(const unsigned char* v) { Defaults::SetDefaultLabelFormatString(v); }
};
using Devices = PaneValues<CRouterPaneDefaults>;
using Networks = PaneValues<CNetworkPaneDefaults>;

// ---------------------------------------------------------------------------
// The table, in the order "*" lists it

std::string Community() {
    Str255 text;
    CRouterDefaults::GetDefaultCommunity(text);
    return P(text);
}
std::string TrueFalse(Boolean on) { return on ? "true" : "false"; }
// The call returns the on/off state and fills in the port. Only the port is wanted here; the
// table's alttraplisten entry uses the other half.
UInt16 AltPort() {
    UInt16 port = 0;
    CTrapDispatcher::GetOtherListenForTraps(&port);
    return port;
}
// The member pointer lets one function read four settings. While there is no mail server object,
// the text comes straight from the preference it is stored under, and is empty without preferences
// too.
std::string MailText(void (CMailServer::*get)(unsigned char*) const, SInt16 pref) {
    Str255 text = {0};
    if (gMailServer != nullptr)
        (gMailServer->*get)(text);
    else if (gPrefs != nullptr)
        gPrefs->GetPrefString(pref, text);
    return P(text);
}
std::string DNSServers() {
    if (gNameResolverTasks == nullptr || gNameResolverTasks->GetDNSServers() == nullptr) return std::string();
    // The lock is declared after the owner of the handle, so it is undone first when both go out
    // of scope.
    SKForgetHandle list(gNameResolverTasks->GetDNSServers()->GetDNSServerHandle(','));
    SKHandleLock lock(list.Get());
    std::string text(*list.Get(), size_t(XGetHandleSize(list.Get())));
    // The list may end with its separator: "a,b," is reported as "a,b".
    if (!text.empty() && text.back() == ',') text.pop_back();
    return text;
}
std::string ServerName() { return UTarnPreferences::GetServerName(); }
std::string Version() {
    Str255 version, build, target;
    XGetApplicationVersionStr(version);
    XGetBuildNumber(build);
    XGetBuildTarget(target);
    return P(version) + " (Build " + P(build) + ", " + P(target) + ")";
}
// A failure becomes the value itself, "Error N", so one unavailable entry does not stop a listing
// of the whole info group. Success gives network and node, as in "10/5".
std::string AppleTalk(Boolean router) {
    UInt16 net = 0, routerNet = 0;
    UInt8 node = 0, routerNode = 0;
    SInt32 error = CNetworkServices::GetAppleTalkAddress(&net, &node, &routerNet, &routerNode);
    if (error != 0) return "Error " + std::to_string(error);
    return router ? std::to_string(routerNet) + "/" + std::to_string(routerNode)
                  : std::to_string(net) + "/" + std::to_string(node);
}
std::string Interface(Boolean mask) {
    UInt32 address = 0, netmask = 0;
    if (!FirstInterface(&address, &netmask)) return "Error " + std::to_string(-1);
    return Dotted(mask ? netmask : address);
}
std::string NetworkVersion() {
    Str255 text;
    CNetworkSoftware::GetNetworkVersionStr(text);
    return P(text);
}
// The daemon's credits, escaped and written in the styled-text transfer
// form.
std::string Credits() {
    SKForgetHandle text(UAboutBoxInfo::GetAboutBoxText(UAboutBoxInfo::kDaemonCreditsText));
    // The exception passes through Collect to its caller, also when the credits were only one
    // match of a wider name such as "pref.*".
    if (text.Get() == nullptr) XThrow(-192);
    std::string raw;
    {
        SKHandleLock lock(text.Get());
        raw.assign(*text.Get(), size_t(XGetHandleSize(text.Get())));
    }
    // This escaping belongs to the styled text. Collect escapes the result once more for the
    // element around it, so after the XML is read one level is left for the reader of the styled
    // text.
    std::string escaped = Escaped(raw);
    return CHandleStream::WrittenBytes(1024, [&](CHandleStream* out) {
        RTQMLWriter writer(out);
        writer.ModifyWrite(escaped.data(), SInt32(escaped.size()));
    });
}

// Setters: FALSE when they answered a failure themselves.
using Setter = Boolean (*)(CTarnEvent* event, const unsigned char* value);

// Returns FALSE so that a setter can pass it straight on; the warning is then the answer already
// given, and SetOne's caller stops the list.
Boolean AltTrapFailed(CTarnEvent* event, UInt16 port) {
    std::string text = "Could not set SNMP AltTrapListen on port " + std::to_string(port) + ".";
    event->GetConnection()->KRMessageC(event, kTarnRespOkayWithWarning, text.c_str());
    return FALSE;
}
// Whether the port opened is learned by asking afterwards, and only when listening was requested.
// Changing the port while the listener is off therefore gives no warning.
Boolean SetAltTrap(CTarnEvent* event, Boolean on, UInt16 port) {
    CTrapDispatcher::SetOtherListenForTraps(on, port);
    if (on && !CTrapDispatcher::IsSetOtherTrapListen(port)) return AltTrapFailed(event, port);
    return TRUE;
}
// Result is a template parameter so that setters with different return types fit; what they return
// is dropped. As in MailText, the preference takes the value while there is no mail server object.
template <typename Result>
void SetMail(Result (CMailServer::*set)(const unsigned char*), SInt16 pref, const unsigned char* value) {
    if (gMailServer != nullptr)
        (gMailServer->*set)(value);
    else if (gPrefs != nullptr)
        gPrefs->SetPrefString(pref, value);
}
// The sender and errors-to addresses: refused with the protocol's error
// when they hold a byte outside printable ASCII.
Boolean SetMailAddress(CTarnEvent* event, Boolean (CMailServer::*set)(const unsigned char*), SInt16 pref,
                       const unsigned char* value) {
    // Tested before anything is stored, so a refused address leaves the old one in place.
    if (!UMailText::IsStorableAddress(value)) {
        event->GetConnection()->KRMessageC(event, kTarnRespBadParameter, UMailText::kNotStorableText);
        return FALSE;
    }
    SetMail(set, pref, value);
    return TRUE;
}

// A null set marks a value that can only be read. Both members are plain function pointers, so the
// lambdas in the table cannot capture anything.
struct Entry {
    const char* path;
    std::string (*get)();
    Setter set;
};

// The seven entries of one icon kind. The literals join at compile time: "device" and
// ".default.shape" make "device.default.shape". Values is the PaneValues instance that supplies
// the functions of the same names.
#define PANE(kind, Values)                                                                                         \
    {kind ".default.shape", [] { return Values::Shape(); },                                                        \
     [](CTarnEvent*, const unsigned char* v) -> Boolean { Values::SetShape(v); return TRUE; }},                     \
    {kind ".default.color", [] { return Values::Color(); },                                                        \
     [](CTarnEvent*, const unsigned char* v) -> Boolean { Values::SetColor(v); return TRUE; }},                     \
    {kind ".default.label.font", [] { return Values::Font(); },                                                    \
     [](CTarnEvent*, const unsigned char* v) -> Boolean { Values::SetFont(v); return TRUE; }},                      \
    {kind ".default.label.size", [] { return Values::Size(); },                                                    \
     [](CTarnEvent*, const unsigned char* v) -> Boolean { Values::SetSize(v); return TRUE; }},                      \
    {kind ".default.label.style", [] { return Values::Style(); },                                                  \
     [](CTarnEvent*, const unsigned char* v) -> Boolean { Values::SetStyle(v); return TRUE; }},                     \
    {kind ".default.label.position", [] { return Values::Position(); },                                            \
     [](CTarnEvent*, const unsigned char* v) -> Boolean { Values::SetPosition(v); return TRUE; }},                  \
    {kind ".default.label", [] { return Values::Format(); },                                                       \
     [](CTarnEvent*, const unsigned char* v) -> Boolean { Values::SetFormat(v); return TRUE; }}

// The order here is the order of the reply. Paths must be in lower case, because SetOne lowers the
// key but compares it with the path as written.
const Entry kTable[] = {
    {"snmp.rocommunity", Community,
     [](CTarnEvent*, const unsigned char* v) -> Boolean {
         CRouterDefaults::SetDefaultCommunity(v);
         // Saved at once, because SaveAll does not reach the router defaults.
         CRouterDefaults::SavePrefSettings();
         return TRUE;
     }},
    {"snmp.traplisten", [] { return TrueFalse(CTrapDispatcher::GetDefaultListenForTraps()); },
     [](CTarnEvent*, const unsigned char* v) -> Boolean {
         // Only the exact text "true" switches listening on; any other value switches it off.
         CTrapDispatcher::SetDefaultListenForTraps(UString::EqualsExactMatch(v, "true"_p));
         return TRUE;
     }},
    {"snmp.alttraplisten",
     [] {
         UInt16 port = 0;
         return TrueFalse(CTrapDispatcher::GetOtherListenForTraps(&port));
     },
     [](CTarnEvent* e, const unsigned char* v) -> Boolean {
         // Switches the listener while keeping the port it has now.
         return SetAltTrap(e, UString::EqualsExactMatch(v, "true"_p), AltPort());
     }},
    {"snmp.alttraplisten.port", [] { return std::to_string(AltPort()); },
     [](CTarnEvent* e, const unsigned char* v) -> Boolean {
         UInt16 port = 0;
         // Changes the port while keeping the on/off state; the port filled in here is not needed.
         Boolean on = CTrapDispatcher::GetOtherListenForTraps(&port);
         return SetAltTrap(e, on, UInt16(UString::ParseUnsigned(v)));
     }},
    {"dns.serverlist", DNSServers,
     [](CTarnEvent*, const unsigned char* v) -> Boolean {
         // Without a resolver the value is dropped and the pair still counts as written, so the
         // rest of the list goes on.
         if (gNameResolverTasks == nullptr || gNameResolverTasks->GetDNSServers() == nullptr) return TRUE;
         SKForgetHandle text(XNewHandle(v[0]));
         // The copy below writes through the handle, so a failed allocation has to throw first.
         XThrowIfNULL(text.Get());
         memcpy(*text.Get(), v + 1, v[0]);
         gNameResolverTasks->GetDNSServers()->SetDNSServerHandle(text.Get(), ',');
         return TRUE;
     }},
    {"dns.mininterval",
     [] { return std::to_string(gPrefs != nullptr ? gPrefs->GetPrefLong(UTarnPreferences::kPrefMinInterval) : 0); },
     [](CTarnEvent*, const unsigned char* v) -> Boolean {
         if (gPrefs != nullptr) gPrefs->SetPrefLong(UTarnPreferences::kPrefMinInterval, UString::ParseNumber(v));
         return TRUE;
     }},
    {"email.smtp.server1", [] { return MailText(&CMailServer::GetMailServerAddr, CMailServer::kPrefServer); },
     [](CTarnEvent*, const unsigned char* v) -> Boolean {
         SetMail(&CMailServer::SetMailServerAddr, CMailServer::kPrefServer, v);
         return TRUE;
     }},
    {"email.smtp.server2", [] { return MailText(&CMailServer::GetBackupMailServerAddr, CMailServer::kPrefBackupServer); },
     [](CTarnEvent*, const unsigned char* v) -> Boolean {
         SetMail(&CMailServer::SetBackupMailServerAddr, CMailServer::kPrefBackupServer, v);
         return TRUE;
     }},
    {"email.smtp.sender", [] { return MailText(&CMailServer::GetEmailAddress, CMailServer::kPrefSender); },
     [](CTarnEvent* e, const unsigned char* v) -> Boolean {
         return SetMailAddress(e, &CMailServer::SetEmailAddress, CMailServer::kPrefSender, v);
     }},
    {"email.smtp.errorsto", [] { return MailText(&CMailServer::GetErrorsTo, CMailServer::kPrefErrorsTo); },
     [](CTarnEvent* e, const unsigned char* v) -> Boolean {
         return SetMailAddress(e, &CMailServer::SetErrorsTo, CMailServer::kPrefErrorsTo, v);
     }},
    PANE("device", Devices),
    PANE("network", Networks),
    {"info.tq.version", Version, nullptr},
    {"info.tq.releasedate", [] { return std::string(__DATE__); }, nullptr},
    {"info.tq.uptime", [] { return std::to_string(ProcessUptime()); }, nullptr},
    {"info.tq.name", ServerName,
     [](CTarnEvent*, const unsigned char* v) -> Boolean {
         // The servers build their URLs with the name each time they are
         // asked, so the new name is announced from now on.
         if (gPrefs != nullptr) gPrefs->SetPrefString(CTarnServer::kPrefServerName, v);
         return TRUE;
     }},
    {"info.sys.name", [] { return Utsname(FALSE); }, nullptr},
    {"info.sys.uptime", [] { return std::to_string(UInt32(XGetSystemUpTime())); }, nullptr},
    {"info.sys.version", [] { return Utsname(TRUE); }, nullptr},
    {"info.sys.secondaryname", [] { return std::string(); }, nullptr},
    {"info.sys.secondaryversion", [] { return std::string(); }, nullptr},
    {"info.sys.network.version", NetworkVersion, nullptr},
    {"info.sys.network.ataddress", [] { return AppleTalk(FALSE); }, nullptr},
    {"info.sys.network.atrouter", [] { return AppleTalk(TRUE); }, nullptr},
    {"info.sys.network.ipaddress", [] { return Interface(FALSE); }, nullptr},
    {"info.sys.network.ipnetmask", [] { return Interface(TRUE); }, nullptr},
    {"info.credits", Credits, nullptr},
};
#undef PANE

// Whether the requested components (after "pref") select the entry's.
Boolean Selects(const std::vector<std::string>& want, const std::vector<std::string>& have) {
    // Tells whether one table path matches the request. Stars are handled in two places: one as
    // the group stands for a single component, one further on accepts whatever follows.
    if (!want.empty() && want[0] == "*") {
        // The group "*": every group, with the rest of the path applied to
        // each.
        if (want.size() == 1) return TRUE;
        // For "*.default.shape" against "device.default.shape" both lose their first part, and
        // "default.shape" is compared with "default.shape".
        std::vector<std::string> rest(want.begin() + 1, want.end()), tail(have.begin() + 1, have.end());
        // A star in second place is accepted here, because the recursion would take it for another
        // group star and strip one more component.
        return rest[0] == "*" || Selects(rest, tail);
    }
    for (size_t i = 0; i < want.size(); i++) {
        // Tested before the length, so "device.default.label.*" selects "device.default.label"
        // itself as well as the font, size, style and position below it.
        if (want[i] == "*") return TRUE;
        if (i >= have.size() || want[i] != have[i]) return FALSE;
    }
    // Without a star the lengths must agree: "snmp.alttraplisten" does not select
    // "snmp.alttraplisten.port".
    return want.size() == have.size();
}

}  // namespace

// Appends to out without clearing it, so several names can be collected into one reply.
Boolean UTarnPreferences::Collect(const unsigned char* name, std::string* out) {
    std::vector<std::string> want = Split(P(name));
    if (want.empty() || want[0] != "pref") return FALSE;
    want.erase(want.begin());
    // "pref" alone has nothing left to match and selects nothing; the whole table is "pref.*".
    if (want.empty()) return FALSE;
    Boolean any = FALSE;
    for (const Entry& entry : kTable) {
        std::vector<std::string> have = Split(entry.path);
        if (!Selects(want, have)) continue;
        char quote = have[0] == "info" ? '\'' : '"';
        *out += std::string("<pref key=") + quote + "pref." + entry.path + quote + ">" + Escaped(entry.get()) + "</pref>";
        any = TRUE;
    }
    return any;
}

// Stars have no meaning here: the key must be one full path, in any case of letters. The value is
// handed on unchanged.
Boolean UTarnPreferences::SetOne(CTarnEvent* event, const unsigned char* key, const unsigned char* value) {
    if (gPrefs == nullptr) {
        // Every value here lives in the preferences.
        event->GetConnection()->KRMessageC(event, kTarnRespFailed, "Preferences not available.");
        return FALSE;
    }
    std::string wanted = Lower(P(key));
    for (const Entry& entry : kTable) {
        // A read-only entry is passed over, so writing to it gets the same answer as an unknown
        // key.
        if (entry.set == nullptr || wanted != std::string("pref.") + entry.path) continue;
        return entry.set(event, value);
    }
    event->GetConnection()->KRMessageC(event, kTarnRespNoSuchProperty, "Preference not defined.");
    return FALSE;
}

// The disk write comes last so that it takes in what the two owners have just put into the
// preferences.
void UTarnPreferences::SaveAll() {
    if (gMailServer != nullptr) gMailServer->SavePrefSettings();
    if (gNameResolverTasks != nullptr) gNameResolverTasks->SavePrefSettings();
    if (gPrefs != nullptr) gPrefs->WritePrefsToDisk();
}

// Negative codes are the built-in shapes, zero and above are icon numbers. Both -3 and -4 are
// written as "wire", which ConvertStringToShape reads back as -3.
void UTarnPreferences::ConvertShapeToString(SInt16 shape, unsigned char* text) {
    switch (shape) {
        case -1: UString::Print(text, "rect"); return;
        case -2: UString::Print(text, "oval"); return;
        case -3:
        case -4: UString::Print(text, "wire"); return;
        case -5: UString::Print(text, "cloud"); return;
        case -6: UString::Print(text, "text"); return;
        default: break;
    }
    // A negative code without a name of its own is shown as a rectangle, and so never reaches the
    // icon lookup.
    if (shape < 0) {
        UString::Print(text, "rect");
        return;
    }
    Str255 icon = {0};
    RIconID(SInt32(shape)).GetName(icon);
    UString::Printf(text, "icon,%#s", static_cast<const unsigned char*>(icon));
}

SInt16 UTarnPreferences::ConvertStringToShape(const unsigned char* text) {
    std::string all = P(text);
    size_t comma = all.find(',');
    // Only the word before the first comma is lowered. The icon name after it keeps its case and
    // may contain commas.
    std::string word = Lower(all.substr(0, comma));
    if (word == "rect") return -1;
    if (word == "oval") return -2;
    if (word == "wire") return -3;
    if (word == "cloud") return -5;
    if (word == "text") return -6;
    if (word == "icon" && comma != std::string::npos) {
        Str255 name;
        std::string rest = all.substr(comma + 1);
        UString::CtoPcopy(rest.c_str(), SInt32(std::min<size_t>(rest.size(), 255)), name);
        RIconID icon(static_cast<const unsigned char*>(name));
        // The shape is a signed 16-bit number, so a larger icon number would turn negative and be
        // read as a built-in shape.
        if (icon.IsValid() && icon.GetNumber() <= 0x7FFF) return SInt16(icon.GetNumber());
    }
    return -1;
}

std::string UTarnPreferences::GetServerName() {
    Str255 name = {0};
    if (gPrefs != nullptr) gPrefs->GetPrefString(CTarnServer::kPrefServerName, name);
    // An empty name never enters the loop and so counts as blank, just like one made only of white
    // space.
    Boolean blank = TRUE;
    for (SInt32 i = 1; i <= name[0]; i++)
        if (!isspace(name[i])) blank = FALSE;
    if (blank) XGetMachineName(name);
    return P(name);
}
