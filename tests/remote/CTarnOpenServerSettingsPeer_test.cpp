// The remote settings editor: its lock against the Python client of the
// protocol (a second administrator, a user, the owner's disconnect), the
// preference elements read by path and written as lists through the real
// message reader, and what stays out of the logs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "CCSRUtils.h"
#include "CColorDefinitions.h"
#include "CHandleStream.h"
#include "CNodeAddr.h"
#include "CNetworkPaneDefaults.h"
#include "CRouterDefaults.h"
#include "CRouterPaneDefaults.h"
#include "CTQPrefs.h"
#include "CTrapDispatcher.h"
#include "CTarnDispatcher.h"
#include "CTarnOpenServerSettings.h"
#include "CTarnServer.h"
#include "CWebFileDatabase.h"
#include "CWebServer.h"
#include "SKHandleLock.h"
#include "UMIB.h"
#include "UTarnPreferences.h"
#include "XSocketUtils.h"
#include "support/SocketTestSupport.h"
#include "support/TarnDispatch.h"
#include "support/TarnWorld.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator hooks (GCC ships no header for them).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace {

using namespace tarntest;



// The keys of a reply's pref elements in order, each with its quote.
std::vector<std::string> Keys(const std::string& reply) {
    std::vector<std::string> keys;
    std::regex key("<pref key=([\"'])([^\"']*)\\1>");
    for (auto it = std::sregex_iterator(reply.begin(), reply.end(), key); it != std::sregex_iterator(); ++it)
        keys.push_back((*it)[1].str() + (*it)[2].str());
    return keys;
}

// The text of the one pref element of a reply.
std::string Value(const std::string& reply) {
    std::smatch m;
    if (!std::regex_search(reply, m, std::regex("<pref key=[\"'][^\"']*[\"']>([^<]*)</pref>"))) return "<none>";
    return m[1].str();
}

// The line of a client's output that answers the id.
std::string Line(const std::string& out, const std::string& id) {
    for (const std::string& l : tqtest::SplitLines(out))
        if (l.rfind("KR id=" + id + " ", 0) == 0) return l;
    return "<none>";
}

// The web server of the process listening on the port, for everyone.
class WebServer {
public:
    explicit WebServer(UInt16 port) {
        gWebFileDatabase = New<CWebFileDatabase>(&CWebFileDatabase::IWebFileDatabase);
        CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        list->EmptyContents();
        list->AddPermission(kAllow, "*.*.*.*"_p);
        Handle h = XNewHandle(0);
        list->GetAccessListDataNEW(h);
        gPrefs->SetPrefHandle(CWebServer::kPrefWebAccessList, h);
        XDisposeHandle(h);
        list->Dispose();
        gPrefs->SetPrefShort(CWebServer::kPrefWebPort, SInt16(port));
        gPrefs->SetPrefBoolean(CWebServer::kPrefWebOn, TRUE);
        gWebServer = New<CWebServer>(&CWebServer::IWebServer);
    }
    ~WebServer() {
        CObject::ForgetCObject(&gWebServer);
        CObject::ForgetCObject(&gWebFileDatabase);
    }
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;
};

// The first line curl gets from the port (its status line), or its error.
std::string CurlStatus(TarnWorld& w, UInt16 port) {
    tqtest::PeerProcess curl({"curl", "-sS", "-o", "/dev/null", "-w", "HTTP %{http_code}\\n", "--max-time", "10",
                              "http://127.0.0.1:" + std::to_string(port) + "/"});
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (curl.Running() && std::chrono::steady_clock::now() < end) {
        w.Poll();
        if (gWebServer != nullptr) gWebServer->Poll();
        usleep(300);
    }
    return curl.Output();
}

// A user's or a group's id on the wire: "u" or "h" and the id in hex.
std::string WireID(char kind, UInt32 id) {
    char text[16];
    snprintf(text, sizeof text, "%c%x", kind, unsigned(id));
    return text;
}

// The users and groups written in one request.
std::string SetUsersGroups(const std::string& id, const std::string& body) {
    return "<KC_setproperty id='" + id + "' name='usersgroups'><usersgroups>" + body +
           "</usersgroups></KC_setproperty>";
}

}  // namespace

// The lock: one owner, named to a second administrator, refused to
// everyone else, freed when the owner's session ends.
TEST(CTarnOpenServerSettingsPeer, OneAdministratorHoldsTheEditorUntilHisSessionEnds) {
    TarnWorld w;
    AddUser(w, "ann", true);
    AddUser(w, "bob", true);
    AddUser(w, "carl", false);
    w.itsApp.AddDoc("Net")->itsTarn->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, FALSE);
    w.Start(kLoopback);

    // Ann holds the editor until the others have been refused.
    tqtest::TempDir dir;
    const std::string refused = dir.File("refused");
    tqtest::PeerProcess ann(w.ClientArgv({}, {"login:1:ann:pw", "send:<KC_openserversettings id='2'/>", "recv:1",
                                              "wait:" + refused, "send:<KC_quit/>", "rest"}));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Has(ann.Output(), "KR id=2") && std::chrono::steady_clock::now() < end) w.PollFor(10);
    ASSERT_TRUE(Has(ann.Output(), "KR id=2 response=200")) << ann.Output();
    EXPECT_TRUE(Has(Listing(), "+ CTarnOpenServerSettings [")) << Listing();

    std::string bob = w.Client({}, {"login:1:bob:pw", "send:<KC_openserversettings id='2'/>", "recv:1",
                                    "send:<KC_getproperty id='3' name='pref.snmp.*'/>", "recv:1",
                                    "send:<KC_closeserversettings id='4'/>", "recv:1",
                                    "send:<KC_closefilelist id='5'/>", "recv:1", "send:<KC_quit/>", "rest"});
    EXPECT_TRUE(Has(bob, "KR id=2 response=402|Server settings is already locked by ann.")) << bob;
    EXPECT_TRUE(Has(bob, "KR id=3 response=401|Permission denied.")) << bob;
    EXPECT_TRUE(Has(bob, "KR id=4 response=401|Permission denied.")) << bob;
    EXPECT_TRUE(Has(bob, "KR id=5 response=401|Permission denied.")) << bob;
    std::string carl = w.Client({}, {"login:1:carl:pw", "send:<KC_openserversettings id='2'/>", "recv:1",
                                     "send:<KC_quit/>", "rest"});
    EXPECT_TRUE(Has(carl, "KR id=2 response=401|Permission denied.")) << carl;

    // The owner leaves without closing: the next administrator gets it.
    tqtest::WriteFileBytes(refused, "");
    end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ann.Running() && std::chrono::steady_clock::now() < end) w.PollFor(10);
    EXPECT_FALSE(Has(Listing(), "CTarnOpenServerSettings")) << Listing();
    std::string again = w.Client({}, {"login:1:bob:pw", "send:<KC_openserversettings id='2'/>", "recv:1",
                                      "send:<KC_closefilelist id='3'/><KC_savemap id='4' name='f1' title='x'/>",
                                      "recv:2", "send:<KC_closeserversettings id='5'/>", "recv:1",
                                      "send:<KC_closefilelist id='6'/>", "recv:1", "send:<KC_quit/>", "rest"});
    EXPECT_TRUE(Has(again, "KR id=2 response=200")) << again;
    EXPECT_TRUE(Has(again, "KR id=3 response=200|File list is not open.")) << again;
    EXPECT_TRUE(Has(again, "KR id=4 response=500|File list is not open.")) << again;
    EXPECT_TRUE(Has(again, "KR id=5 response=200")) << again;
    EXPECT_TRUE(Has(again, "KR id=6 response=407|Server settings not open.")) << again;
}

// Reading by path: "*" at each level, paths the table does not name, the
// quotes of the info group, letter case.
TEST(CTarnOpenServerSettingsPeer, PreferenceReadsSelectByPath) {
    TarnWorld w;
    w.Start(kLoopback);
    Unconnected c;
    c.LogIn("ann"_p, TRUE);
    ASSERT_EQ(c.Command(0x10007, {}), Reply(1, 200, ""));

    const std::vector<std::string> kPane = {"font", "size", "style", "position"};
    auto pane = [&](const std::string& kind, bool shapeAndColor) {
        std::vector<std::string> keys;
        if (shapeAndColor)
            for (const char* k : {"shape", "color"}) keys.push_back("\"pref." + kind + ".default." + k);
        for (const std::string& k : kPane) keys.push_back("\"pref." + kind + ".default.label." + k);
        keys.push_back("\"pref." + kind + ".default.label");
        return keys;
    };
    std::vector<std::string> snmp = {"\"pref.snmp.rocommunity", "\"pref.snmp.traplisten", "\"pref.snmp.alttraplisten",
                                     "\"pref.snmp.alttraplisten.port"};
    std::vector<std::string> info = {"'pref.info.tq.version",          "'pref.info.tq.releasedate",
                                     "'pref.info.tq.uptime",           "'pref.info.tq.name",
                                     "'pref.info.sys.name",            "'pref.info.sys.uptime",
                                     "'pref.info.sys.version",         "'pref.info.sys.secondaryname",
                                     "'pref.info.sys.secondaryversion", "'pref.info.sys.network.version",
                                     "'pref.info.sys.network.ataddress", "'pref.info.sys.network.atrouter",
                                     "'pref.info.sys.network.ipaddress", "'pref.info.sys.network.ipnetmask",
                                     "'pref.info.credits"};
    std::vector<std::string> all = snmp;
    for (const char* k : {"dns.serverlist", "dns.mininterval", "email.smtp.server1", "email.smtp.server2",
                          "email.smtp.sender", "email.smtp.errorsto"})
        all.push_back(std::string("\"pref.") + k);
    for (const std::string& k : pane("device", true)) all.push_back(k);
    for (const std::string& k : pane("network", true)) all.push_back(k);
    all.insert(all.end(), info.begin(), info.end());

    struct Case {
        const char* name;
        std::vector<std::string> keys;  // empty: 300
    };
    const Case cases[] = {
        {"pref.snmp", {}},
        {"pref.snmp.*", snmp},
        {"pref.SNMP.AltTrapListen", {"\"pref.snmp.alttraplisten"}},
        {"pref.snmp.alttraplisten.*", {"\"pref.snmp.alttraplisten", "\"pref.snmp.alttraplisten.port"}},
        {"pref.snmp.nothing", {}},
        {"pref.snmp..rocommunity", {}},
        {"pref.device.default.label", {"\"pref.device.default.label"}},
        {"pref.device.default.label.*", pane("device", false)},
        {"pref.network.*", pane("network", true)},
        {"pref.*.default.shape", {"\"pref.device.default.shape", "\"pref.network.default.shape"}},
        {"pref.info.*", info},
        {"pref.info.credits", {"'pref.info.credits"}},
        {"pref.info.credits.more", {}},
        {"pref.*", all},
        {"pref.", {}},
    };
    for (const Case& k : cases) {
        std::string reply = c.Command(0x10005, {k.name, ""});

        if (k.keys.empty()) {
            EXPECT_EQ(reply, Reply(c.itsID, 300, "Preference not defined.")) << k.name;
            continue;
        }
        std::string head = "<KR id='" + std::to_string(c.itsID) + "' response='200'><preflist><pref key=";
        EXPECT_EQ(reply.rfind(head, 0), 0u) << k.name << ": " << reply;
        EXPECT_EQ(Keys(reply), k.keys) << k.name << ": " << reply;
    }
    EXPECT_EQ(c.Command(0x10008, {}), Reply(c.itsID + 1, 200, ""));
}

// The info group needs no editor (this exact case); the system's own name
// and the machine's name for a blank server name; every other preference
// without the editor is 407.
TEST(CTarnOpenServerSettingsPeer, InfoValuesAreReadWithoutTheEditor) {
    TarnWorld w;
    w.Start(kLoopback);
    Unconnected c;
    c.LogIn("carl"_p, FALSE);
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    gPrefs->SetPrefString(CTarnServer::kPrefServerName, "   "_p);

    // Each answer against the id it carries.
    auto ask = [&c](const char* name) { return c.Command(0x10005, {name, ""}); };
    std::string sys = ask("pref.info.sys.name");
    EXPECT_EQ(sys, Reply(c.itsID, 200, std::string("<preflist><pref key='pref.info.sys.name'>") + u.sysname +
                                           "</pref></preflist>"));
    EXPECT_EQ(Value(ask("pref.info.sys.version")), u.release);
    EXPECT_EQ(Value(ask("pref.info.tq.name")), host);
    EXPECT_EQ(Value(ask("pref.info.sys.secondaryname")), "");
    // The credits text ships with the daemon.
    std::string credits = Value(ask("pref.info.credits"));
    EXPECT_GT(credits.size(), 20u) << credits;
    for (const char* name : {"Pref.Info.sys.name", "pref.snmp.traplisten", "PREF.SNMP.ROCOMMUNITY"}) {
        std::string reply = ask(name);
        EXPECT_EQ(reply, Reply(c.itsID, 407, "Server settings not open.")) << name;
    }
    std::string none = ask("pref.info.nothing");
    EXPECT_EQ(none, Reply(c.itsID, 300, "Preference not defined."));
    // The name is the server's own and comes back escaped.
    gPrefs->SetPrefString(CTarnServer::kPrefServerName, "a<b&'c"_p);
    EXPECT_EQ(Value(ask("pref.info.tq.name")), "a&lt;b&amp;&apos;c");
}

// The network address and mask are those of the first IPv4 interface that
// is not loopback, as `ip` lists it; with loopback alone there is none.
TEST(CTarnOpenServerSettingsPeer, TheNetworkAddressAndMaskAreTheFirstInterfacesAsIpListsThem) {
    TQ_REQUIRE_TOOL("ip");
    tqtest::NetNamespace ns("rinfo");
    ASSERT_TRUE(ns.Ok());
    tqtest::EnterNetns inside(ns);
    ASSERT_TRUE(inside.Ok());
    TarnWorld w;
    w.Start(kLoopback);
    Unconnected c;
    c.LogIn("carl"_p, FALSE);
    auto ask = [&c](const char* name) { return Value(c.Command(0x10005, {name, ""})); };
    EXPECT_EQ(ask("pref.info.sys.network.ipaddress"), "Error -1");
    // The host end stays without an address.
    ASSERT_TRUE(ns.AddVeth("", "10.9.8.7/21"));
    std::string listing;
    ASSERT_EQ(ns.Run({"ip", "-4", "-o", "addr", "show", "dev", ns.InsideInterface()}, &listing), 0);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(listing, m, std::regex(R"(inet (\d+\.\d+\.\d+\.\d+)/(\d+))"))) << listing;
    const UInt32 bits = UInt32(std::stoul(m[2].str()));
    const UInt32 mask = bits == 0 ? 0 : ~UInt32(0) << (32 - bits);
    Str255 dotted;
    CNodeAddr::IP2String(mask, dotted);
    EXPECT_EQ(ask("pref.info.sys.network.ipaddress"), m[1].str());
    EXPECT_EQ(ask("pref.info.sys.network.ipnetmask"), std::string(reinterpret_cast<const char*>(dotted + 1), dotted[0]));
}

// A list applies its pairs in order through the message reader, stops at
// the first key the table lacks with one 300, and what came before is
// stored in the preferences file; values come back escaped; shapes and
// colours by word; the mail server text (which may carry a password)
// reaches the private preferences file and no event line.
TEST(CTarnOpenServerSettingsPeer, WritesApplyInOrderAndStopAtAnUnknownKey) {
    TarnWorld w;
    AddUser(w, "ann", true);
    w.Start(kLoopback);
    CRouterPaneDefaults::SetDefaultVertexShape(-1);
    CRouterPaneDefaults::SetDefaultVertexColor(1);
    CNetworkPaneDefaults::SetDefaultVertexShape(-2);
    std::string prefsFile = w.Settings() + "/Topowatcher Prefs";

    std::string out = w.Client(
        {}, {"login:1:ann:pw", "send:<KC_openserversettings id='2'/>", "recv:1",
             "send:<KC_setproperty id='3' name='pref.list'><preflist>"
             "<pref key='pref.snmp.rocommunity'>pub&lt;&amp;&gt;lic</pref>"
             "<pref key='PREF.email.smtp.server1'>mailer:s3cr3t-pw@mail.example</pref>"
             "<pref key='pref.network.default.color'>Red</pref>"
             "<pref key='pref.device.default.shape'>Oval</pref>"
             "<pref key='pref.bogus'>x</pref>"
             "<pref key='pref.network.default.shape'>cloud</pref>"
             "</preflist></KC_setproperty>",
             "recv:1",
             "send:<KC_getproperty id='4' name='pref.snmp.rocommunity'/>"
             "<KC_getproperty id='8' name='pref.device.default.shape'/>",
             "recv:2",
             "send:<KC_setproperty id='5' name='pref.list'><preflist>"
             "<pref key='pref.device.default.shape'>icon,no such icon</pref>"
             "<pref key='pref.device.default.color'>no such colour</pref>"
             "<pref key='pref.info.tq.version'>9</pref></preflist></KC_setproperty>",
             "recv:1", "send:<KC_setproperty id='6' name='pref.list'><preflist></preflist></KC_setproperty>", "recv:1",
             "send:<KC_setproperty id='7' name='pref.x'/>", "recv:1", "send:<KC_quit/>", "rest"});
    std::vector<std::string> lines = tqtest::SplitLines(out);
    auto line = [&](const std::string& id) {
        for (const std::string& l : lines)
            if (l.rfind("KR id=" + id + " ", 0) == 0) return l;
        return std::string("<none>");
    };
    EXPECT_EQ(line("3"), "KR id=3 response=300|Preference not defined.") << out;
    EXPECT_EQ(line("4"), "KR id=4 response=200|[preflist|[pref key=pref.snmp.rocommunity|pub<&>lic]]") << out;
    EXPECT_EQ(line("8"), "KR id=8 response=200|[preflist|[pref key=pref.device.default.shape|oval]]") << out;
    // Not settable: the list stops there, after the first two.
    EXPECT_EQ(line("5"), "KR id=5 response=300|Preference not defined.") << out;
    EXPECT_EQ(line("6"), "KR id=6 response=200|") << out;
    EXPECT_EQ(line("7"), "KR id=7 response=406|Badly formed preference XML. Did you forget the preflist tags?")
        << out;

    Str255 community;
    CRouterDefaults::GetDefaultCommunity(community);
    EXPECT_EQ(tqtest::P(community), "pub<&>lic");
    SInt16 red = 0, black = 0;
    ASSERT_TRUE(CColorDefinitions::LookupColorCode("red", &red));
    ASSERT_TRUE(CColorDefinitions::LookupColorCode("black", &black));
    EXPECT_EQ(CNetworkPaneDefaults::GetDefaultVertexColor(), red);
    EXPECT_EQ(CRouterPaneDefaults::GetDefaultVertexColor(), black);
    // "Oval", then an icon nobody has: rectangle. The network's shape came
    // after the stop.
    EXPECT_EQ(CRouterPaneDefaults::GetDefaultVertexShape(), -1);
    EXPECT_EQ(CNetworkPaneDefaults::GetDefaultVertexShape(), -2);

    // The preferences on disk hold what was applied, in a file only the
    // daemon's user and group may read; no event line names the password.
    std::string onDisk = tqtest::ReadFileBytes(prefsFile);
    EXPECT_TRUE(Has(onDisk, "pub<&>lic"));
    EXPECT_TRUE(Has(onDisk, "mailer:s3cr3t-pw@mail.example"));
    struct stat st;
    ASSERT_EQ(stat(prefsFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07, 0u);
    for (const std::string& l : webtest::EventLines()) EXPECT_FALSE(Has(l, "s3cr3t")) << l;
}

// Shapes by word: the first word of the text in any case, "icon," and a
// name of the icon store, -3 for a wire.
TEST(CTarnOpenServerSettingsPeer, ShapeWordsRoundTrip) {
    struct Case {
        const char* text;
        SInt16 shape;
        const char* back;
    };
    const Case cases[] = {{"rect", -1, "rect"},  {"Oval", -2, "oval"},      {"WIRE,x", -3, "wire"},
                          {"cloud", -5, "cloud"}, {"text", -6, "text"},     {"icon,nobody has this", -1, "rect"},
                          {"icon", -1, "rect"},   {"hexagon", -1, "rect"}, {"", -1, "rect"}};
    for (const Case& k : cases) {
        SInt16 shape = UTarnPreferences::ConvertStringToShape(tqtest::MakeP(k.text).data());
        EXPECT_EQ(shape, k.shape) << k.text;
        Str255 back;
        UTarnPreferences::ConvertShapeToString(shape, back);
        EXPECT_EQ(tqtest::P(back), k.back) << k.text;
    }
    Str255 wire;
    UTarnPreferences::ConvertShapeToString(-4, wire);
    EXPECT_EQ(tqtest::P(wire), "wire");
}

// Servers: the web server moves to a new port and curl reaches it there;
// a kind under another server's name sets that server with its own word
// and log flag; a port held by socat gives 202; "WEB" moves no flag and
// "web" with an empty log takes it away; malformed elements change
// nothing.
TEST(CTarnOpenServerSettingsPeer, ServerSettingsMoveTheWebServerAndReportAFailedStart) {
    TarnWorld w;
    Logs logs(w);
    AddUser(w, "ann", true);
    w.Start(kLoopback);
    UInt16 first = tqtest::FreeTcpPort(), moved = tqtest::FreeTcpPort(), held = tqtest::FreeTcpPort();
    WebServer web(first);
    ASSERT_TRUE(gWebServer->IsListening());
    auto squatter = std::make_unique<tqtest::PeerProcess>(
        std::vector<std::string>{"socat", "TCP4-LISTEN:" + std::to_string(held) + ",reuseaddr", "-"});
    ASSERT_TRUE(squatter->WaitForTcpPort(held));
    // A log of the operator's own: the special logs take no server lines.
    gEventLogList->AddEventLog(New<CEventLogFile>(
        [](CEventLogFile* l, const unsigned char* n, UInt32 f) { l->IEventLogFile(n, f); }, "Servers"_p, UInt32(0)));
    std::string servers = logs.Id("Servers");
    auto server = [](const std::string& id, const std::string& attrs, const std::string& rules) {
        return "<KC_setproperty id='" + id + "' name='webserver'><server " + attrs + "><accesslist>" + rules +
               "</accesslist></server></KC_setproperty>";
    };
    const std::string local = "<access allow='true' address='127.0.0.1' user='' readwrite='false'/>";
    std::string p2 = std::to_string(moved), p3 = std::to_string(held);

    std::string out = w.Client(
        {}, {"login:1:ann:pw", "send:<KC_openserversettings id='2'/>", "recv:1",
             "send:" + server("3", "kind='web' active='true' port='" + p2 + "' secure='false' log='servers'", local),
             "recv:1", "send:<KC_getproperty id='4' name='WebServer'/>", "recv:1",
             "send:" + server("5", "kind='telnet' active='true' port='" + p3 + "' secure='false' log='" + servers + "'",
                              local),
             "recv:1", "send:<KC_quit/>", "rest"});
    EXPECT_EQ(Line(out, "3"), "KR id=3 response=200|") << out;
    EXPECT_TRUE(Has(Line(out, "4"), "[server kind=web active=true port=" + p2 + " secure=false log=" + servers))
        << out;
    EXPECT_EQ(Line(out, "5"), "KR id=5 response=202|Telnet server failed to start on port " + p3 + ".") << out;
    // Web lines and telnet lines both go to the Servers log now.
    EXPECT_TRUE(logs.Log("Servers")->GetFlags() & 0x800);
    EXPECT_TRUE(logs.Log("Servers")->GetFlags() & 0x1000);
    EXPECT_FALSE(logs.Log("Event Log")->GetFlags() & 0x800);
    // The failed start was stored: the web server sits on the held port.
    EXPECT_EQ(gPrefs->GetPrefShort(CWebServer::kPrefWebPort), SInt16(held));
    squatter.reset();

    // Refusals change nothing: the server stays where the last good
    // element put it.
    std::string p4 = std::to_string(moved);
    out = w.Client(
        {}, {"login:1:ann:pw", "send:<KC_openserversettings id='2'/>", "recv:1",
             "send:" + server("3", "kind='web' active='true' port='" + p4 + "' secure='false' log=''", local), "recv:1",
             "send:" + server("4", "kind='WEB' active='true' port='" + p4 + "' secure='false' log='Event Log'", local),
             "recv:1",
             // The Outages log takes no server lines: the telnet lines stay
             // where they go.
             "send:" + server("15", "kind='telnet' active='true' port='" + p4 + "' secure='false' log='Outages'", local),
             "recv:1",
             "send:" + server("5", "kind='ftp' active='true' port='80'", local) +
                 server("6", "kind='web' active='maybe' port='80'", local) +
                 server("7", "kind='web' active='true' port='0'", local) +
                 server("8", "kind='web' active='true' port='65616'", local) +
                 server("9", "kind='web' active='true' port='80'",
                        "<access allow='true' address='' user='' readwrite='false'/>") +
                 server("10", "kind='web' active='true' port='80'",
                        "<access allow='true' address='1.2.3.300' user='' readwrite='false'/>") +
                 server("11", "kind='web' active='true' port='80'",
                        "<access allow='true' address='1.2.3.4' user='u99' readwrite='false'/>") +
                 "<KC_setproperty id='12' name='webserver'><server kind='web' active='true' port='80'/>"
                 "</KC_setproperty><KC_setproperty id='13' name='webserver'/>"
                 "<KC_setproperty id='14' name='webserver'><value>x</value></KC_setproperty>",
             "recv:10", "send:<KC_quit/>", "rest"});
    EXPECT_EQ(Line(out, "3"), "KR id=3 response=200|") << out;
    EXPECT_EQ(Line(out, "4"), "KR id=4 response=200|") << out;
    EXPECT_EQ(Line(out, "15"), "KR id=15 response=200|") << out;
    struct Refusal {
        const char* id;
        const char* text;
    };
    const Refusal refusals[] = {
        {"5", "Invalid or missing kind attribute in <server> clause."},
        {"6", "Invalid or missing active attribute in <server> clause."},
        {"7", "Invalid or missing port attribute in <server> clause."},
        {"8", "Invalid or missing port attribute in <server> clause."},
        {"9", "Missing address attribute in <access< clause."},
        {"10", "Illegal address in <access> clause."},
        {"11", "Unknown user or group \"u99\" in <access> clause."},
        {"12", "Badly formed server XML. Did you forget the accesslist tags?"},
        {"13", "Badly formed server XML. Did you forget the accesslist tags?"},
        {"14", "Badly formed server XML. Did you forget the accesslist tags?"},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(Line(out, r.id), std::string("KR id=") + r.id + " response=406|" + r.text) << out;
    // "web" with an empty log took the flag away; "WEB" gave none.
    for (const char* name : {"Event Log", "Servers"}) EXPECT_FALSE(logs.Log(name)->GetFlags() & 0x800) << name;
    EXPECT_TRUE(logs.Log("Servers")->GetFlags() & 0x1000);
    EXPECT_EQ(gWebServer->GetPortNumber(), moved);
    std::string there = CurlStatus(w, moved), gone = CurlStatus(w, first);
    EXPECT_TRUE(std::regex_search(there, std::regex("HTTP [1-5][0-9][0-9]"))) << there;
    EXPECT_TRUE(Has(gone, "HTTP 000")) << gone;
}

// The remote-access server answers on the old listener, then moves on
// its next poll; clients reach it on the new port.
TEST(CTarnOpenServerSettingsPeer, TheRemoteServerMovesAfterItsReply) {
    TarnWorld w;
    AddUser(w, "ann", true);
    w.Start(kLoopback);
    UInt16 moved = tqtest::FreeTcpPort();
    std::string out = w.Client(
        {}, {"login:1:ann:pw", "send:<KC_openserversettings id='2'/>", "recv:1",
             "send:<KC_setproperty id='3' name='remoteserver'><server kind='remote' active='true' port='" +
                 std::to_string(moved) +
                 "' secure='false' log=''><accesslist><access allow='true' address='127.0.0.1' user='' "
                 "readwrite='false'/><access allow='false' address='*.*.*.*'/></accesslist></server></KC_setproperty>",
             "recv:1", "rest"});
    EXPECT_EQ(Line(out, "3"), "KR id=3 response=200|") << out;
    EXPECT_TRUE(Has(out, "[closed]")) << out;
    EXPECT_EQ(w.itsServer->GetPortNumber(), moved);
    EXPECT_EQ(gPrefs->GetPrefShort(CTarnServer::kPrefTarnPort), SInt16(moved));
    w.itsPort = moved;
    std::string again = w.Client({}, {"login:1:ann:pw", "send:<KC_getproperty id='2' name='version'/>", "recv:1",
                                      "send:<KC_quit/>", "rest"});
    EXPECT_TRUE(Has(again, "KR id=2 response=200")) << again;
}

// Users and groups: new ones answer their ids, an empty password keeps
// the old one, members become the lines given, a name another user or
// group has is refused (an "administrators" user among them) after what
// came before, ids of nobody change nothing; passwords go out as lengths
// and names come back escaped.
TEST(CTarnOpenServerSettingsPeer, UsersAndGroupsChangeInOrder) {
    TarnWorld w;
    AddUser(w, "ann", true);
    AddUser(w, "bob", false);
    w.Start(kLoopback);
    CUsersAndGroupsDatabase* db = w.Users();
    const std::string bobID = WireID('u', db->FindUserID("bob"_p));
    const std::string adminsID = WireID('h', db->FindGroupID("Administrators"_p));
    auto ug = SetUsersGroups;
    std::string out = w.Client(
        {}, {"login:1:ann:pw", "send:<KC_openserversettings id='2'/>", "recv:1",
             "send:" + ug("3", std::string("<user id='") + bobID +
                                   "' name='Robert' password='' guest='10.1.2.*'/>"
                                   "<user name='c&lt;d' password='pw2' guest=''/>"
                                   "<group name='Ops'>Robert\nc&lt;d\n</group>"
                                   "<group id='" + adminsID + "' name='Administrators'>ann\n</group>"),
             "recv:1",
             "send:" + ug("4", "<user name='eve' password='x'/><user name='administrators' password='x'/>"
                               "<user name='fay' password='x'/>"),
             "recv:1", "send:" + ug("5", "<user id='u999' name='ghost' password='x'/><user name='hal'/>"),
             "recv:1", "send:" + ug("6", "<user name='ivy' guest='10.1.2.300'/>"), "recv:1",
             "send:<KC_getproperty id='7' name='usersgroups'/>", "recv:1", "send:<KC_quit/>", "rest"});
    std::smatch m;
    std::string three = Line(out, "3");
    ASSERT_TRUE(std::regex_match(three, m, std::regex("KR id=3 response=200\\|u([0-9a-f]+),h([0-9a-f]+),"))) << out;
    EXPECT_EQ(db->FindUserID("c<d"_p), UInt32(std::stoul(m[1].str(), nullptr, 16)));
    EXPECT_EQ(db->FindGroupID("Ops"_p), UInt32(std::stoul(m[2].str(), nullptr, 16)));
    Str255 password;
    ASSERT_TRUE(db->GetUserPassword("Robert"_p, password));
    EXPECT_EQ(tqtest::P(password), "pw");
    EXPECT_TRUE(db->IsGroupMember("Robert"_p, "Ops"_p));
    EXPECT_TRUE(db->IsGroupMember("c<d"_p, "Ops"_p));
    EXPECT_EQ(db->GetUserCountInGroup("Administrators"_p), 1);
    // eve went in; "administrators" stopped the rest.
    std::string four = Line(out, "4");
    EXPECT_TRUE(std::regex_match(four, std::regex("KR id=4 response=406\\|The name \"administrators\" is already in "
                                                  "use\\. Made before it: u[0-9a-f]+,")))
        << out;
    EXPECT_NE(db->FindUserID("eve"_p), 0u);
    EXPECT_EQ(db->FindUserID("fay"_p), 0u);
    EXPECT_EQ(db->FindUserID("administrators"_p), 0u);
    EXPECT_EQ(Line(out, "5"), "KR id=5 response=406|Unknown user \"u999\".") << out;
    EXPECT_EQ(db->FindUserID("hal"_p), 0u);
    EXPECT_EQ(Line(out, "6"), "KR id=6 response=406|Illegal address \"10.1.2.300\" in the guest list of \"ivy\".")
        << out;
    EXPECT_EQ(db->FindUserID("ivy"_p), 0u);
    std::string seven = Line(out, "7");
    EXPECT_TRUE(Has(seven, "[user id=" + std::string(bobID) + " name=Robert password=2 guest=10.1.2.*|]")) << seven;
    EXPECT_TRUE(Has(seven, "name=c<d password=3")) << seven;
    // Stored: the preferences hold the new user after a reload.
    CUsersAndGroupsFactory::Dispose();
    EXPECT_NE(w.Users()->FindUserID("c<d"_p), 0u);
}

// Members are one name per line: the form with commas is refused with an
// error instead of emptying the group, and no change leaves the group
// "Administrators" without a member.
TEST(CTarnOpenServerSettingsPeer, AdministratorsAlwaysKeepAMember) {
    TarnWorld w;
    AddUser(w, "ann", true);
    AddUser(w, "bob", false);
    w.Start(kLoopback);
    CUsersAndGroupsDatabase* db = w.Users();
    const std::string annID = WireID('u', db->FindUserID("ann"_p));
    const std::string adminsID = WireID('h', db->FindGroupID("Administrators"_p));
    const std::string admins = "<group id='" + adminsID + "' name='Administrators'";
    const std::string keep = "response=406|The group \"Administrators\" must keep at least one member.";
    struct Case {
        std::string body, reply;
    } cases[] = {
        {admins + ">ann,bob</group>", "response=406|Unknown user \"ann,bob\" among the members of \"Administrators\"; "
                                      "members are given one per line."},
        // What came before the refusal stays.
        {"<user name='cy' password='x'/>" + admins + ">ann\nghost\n</group>",
         "response=406|Unknown user \"ghost\" among the members of \"Administrators\"; members are given one per "
         "line. Made before it: u"},
        {admins + "></group>", keep},
        {"<group id='" + adminsID + "' delete='true'/>", keep},
        {"<group delete='true' name='administrators'/>", keep},
        {"<user id='" + annID + "' delete='true'/>", keep},
        {"<group id='" + adminsID + "' name='Admins'>ann\n</group>",
         "response=406|The group \"Administrators\" cannot be renamed."},
        {admins + ">bob\nann\n</group>", "response=200"},
    };
    std::vector<std::string> steps = {"login:1:ann:pw", "send:<KC_openserversettings id='2'/>", "recv:1"};
    for (size_t i = 0; i < std::size(cases); i++) {
        steps.push_back("send:" + SetUsersGroups(std::to_string(10 + i), cases[i].body));
        steps.push_back("recv:1");
    }
    steps.insert(steps.end(), {"send:<KC_quit/>", "rest"});
    std::string out = w.Client({}, steps);
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].body);
        EXPECT_EQ(Line(out, std::to_string(10 + i)).rfind("KR id=" + std::to_string(10 + i) + " " + cases[i].reply, 0),
                  0u)
            << out;
    }
    EXPECT_NE(db->FindUserID("cy"_p), 0u);
    EXPECT_TRUE(db->IsGroupMember("ann"_p, "Administrators"_p));
    EXPECT_TRUE(db->IsGroupMember("bob"_p, "Administrators"_p));
    EXPECT_EQ(db->GetUserCountInGroup("Administrators"_p), 2);
}

// A map's access lists: every address forced to "*.*.*.*", user and group
// ids named back by id, the map marked changed; a map nobody has open, a
// missing list and an unknown id refused.
TEST(CTarnOpenServerSettingsPeer, MapAccessListsAllowEveryAddress) {
    TarnWorld w;
    AddUser(w, "ann", true);
    AddUser(w, "bob", false);
    webtest::WebDoc* doc = w.itsApp.AddDoc("Core Net");
    w.Start(kLoopback);
    char bobID[16];
    snprintf(bobID, sizeof bobID, "u%x", unsigned(w.Users()->FindUserID("bob"_p)));
    std::string rules;
    for (int i = 0; i < 300; i++)
        rules += std::string("<access allow='false' address='10.0.") + std::to_string(i % 256) + ".1' user='" +
                 (i % 2 == 0 ? bobID : "") + "' readwrite='" + (i % 3 == 0 ? "true" : "false") + "'/>";
    std::string out = w.Client(
        {}, {"login:1:ann:pw", "send:<KC_openserversettings id='2'/>", "recv:1",
             "send:<KC_setattribute id='3' name='core NET' key='RemoteAccess' value=''><accesslist>" + rules +
                 "</accesslist></KC_setattribute>",
             "recv:1", "send:<KC_getattribute id='4' name='Core Net' key='remoteaccess'/>", "recv:1",
             "send:<KC_setattribute id='5' name='Nope' key='webaccess' value=''><accesslist/></KC_setattribute>"
             "<KC_setattribute id='6' name='Core Net' key='webaccess' value=''/>"
             "<KC_setattribute id='7' name='Core Net' key='webaccess' value=''><accesslist><access user='u77'/>"
             "</accesslist></KC_setattribute><KC_getattribute id='8' name='&lt;x' key='webaccess'/>",
             "recv:4", "send:<KC_quit/>", "rest"});
    EXPECT_EQ(Line(out, "3"), "KR id=3 response=200|") << out;
    CStreamAccessList* list = doc->itsTarn;
    ASSERT_EQ(list->GetNumItems(), 300);
    for (SInt32 i = 1; i <= 300; i++) {
        Str255 address, user;
        list->NthAddress(i, address);
        list->NthUserName(i, user);
        EXPECT_EQ(tqtest::P(address), "*.*.*.*") << i;
        EXPECT_EQ(list->NthAccess(i), kAllow) << i;
        EXPECT_TRUE(list->NthRequiresAuth(i)) << i;
        EXPECT_EQ(list->NthReadWrite(i), (i - 1) % 3 == 0) << i;
        EXPECT_EQ(tqtest::P(user), (i - 1) % 2 == 0 ? "bob" : "<None>") << i;
    }
    EXPECT_TRUE(doc->itsChanged);
    EXPECT_TRUE(Has(Line(out, "4"), std::string("[access user=") + bobID + " readwrite=true|]")) << out;
    EXPECT_EQ(Line(out, "5"), "KR id=5 response=404|Map 'Nope' not found/open.") << out;
    EXPECT_EQ(Line(out, "6"), "KR id=6 response=406|Badly formed access XML. Did you forget the accesslist tags?")
        << out;
    EXPECT_EQ(Line(out, "7"), "KR id=7 response=406|Unknown user or group \"u77\" in <access> clause.") << out;
    EXPECT_EQ(Line(out, "8"), "KR id=8 response=404|Map '<x' not found/open.") << out;
    EXPECT_EQ(doc->itsWeb->GetNumItems(), 0);
}

// The certificate request: a 2048-bit key in a file only its owner reads,
// a request openssl verifies with the six subject fields; a subject
// holding "'<" comes back escaped; no request yet reads "<csrinfo/>".
TEST(CTarnOpenServerSettingsPeer, CertificateRequestsVerifyWithOpenssl) {
    TarnWorld w;
    AddUser(w, "ann", true);
    w.Start(kLoopback);
    w.InstallCertificate();
    std::string folder = w.Settings() + "/Certificates";
    unlink((folder + "/SSLCertificateKeyFile.pem").c_str());
    std::string out = w.Client(
        {}, {"login:1:ann:pw", "send:<KC_openserversettings id='2'/>", "recv:1",
             "send:<KC_getproperty id='3' name='csrinfo'/>", "recv:1",
             "send:<KC_setproperty id='4' name='csrinfo'><csrinfo name='tq.example.net' organization='O&apos;&lt;Co' "
             "unit='Ops' country='DE' state='Bavaria' city='Munich' newkey='true' keytype='dsa' keysize='512'/>"
             "</KC_setproperty>",
             "recv:1", "send:<KC_getproperty id='5' name='csrinfo'/>", "recv:1",
             "send:<KC_setproperty id='6' name='csrinfo'/>", "recv:1", "send:<KC_quit/>", "rest"},
        120000);
    EXPECT_EQ(Line(out, "3"), "KR id=3 response=200|[csrinfo|]") << out;
    std::string four = Line(out, "4");
    EXPECT_EQ(four.rfind("KR id=4 response=200|[csr keytype=rsa keysize=2048 keydate=", 0), 0u) << out;
    EXPECT_TRUE(Has(four, "-----BEGIN CERTIFICATE REQUEST-----")) << four;
    EXPECT_TRUE(Has(Line(out, "5"), "[csrinfo name=tq.example.net organization=O'<Co unit=Ops country=DE "
                                    "state=Bavaria city=Munich keytype=rsa keysize=2048 keydate="))
        << out;
    EXPECT_EQ(Line(out, "6"), "KR id=6 response=406|Badly formed csrinfo XML. Did you forget the csrinfo tags?")
        << out;

    std::string csr, key;
    for (const char* name : {"Pending.csr", "Pending.csr.pem"})
        if (access((folder + "/" + name).c_str(), R_OK) == 0) csr = folder + "/" + name;
    for (const char* name : {"SSLCertificateKeyFile", "SSLCertificateKeyFile.pem"})
        if (access((folder + "/" + name).c_str(), R_OK) == 0) key = folder + "/" + name;
    ASSERT_FALSE(csr.empty());
    ASSERT_FALSE(key.empty());
    struct stat st;
    ASSERT_EQ(stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string text, keyText;
    ASSERT_EQ(tqtest::RunProgram({"openssl", "req", "-in", csr, "-noout", "-verify", "-subject", "-text", "-nameopt",
                                  "sep_comma_plus,utf8,sname"},
                                 &text),
              0)
        << text;
    EXPECT_TRUE(Has(text, "verify OK") || Has(text, "Certificate request self-signature verify OK")) << text;
    EXPECT_TRUE(Has(text, "C=DE,ST=Bavaria,L=Munich,O=O'<Co,OU=Ops,CN=tq.example.net")) << text;
    EXPECT_TRUE(Has(text, "sha256WithRSAEncryption")) << text;
    EXPECT_TRUE(Has(text, "DNS:tq.example.net")) << text;
    ASSERT_EQ(tqtest::RunProgram({"openssl", "pkey", "-in", key, "-check", "-noout", "-text_pub"}, &keyText), 0)
        << keyText;
    EXPECT_TRUE(Has(keyText, "Key is valid")) << keyText;
    EXPECT_TRUE(Has(keyText, "(2048 bit)")) << keyText;
}

#if defined(__SANITIZE_ADDRESS__)
// Counts the heap blocks given back while it lives that still hold the
// text of a PEM private key, through the sanitizer's free hook (called
// before the block is freed). The hook is installed once for the process
// and allocates nothing.
class FreedKeyText {
public:
    FreedKeyText() {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
        EXPECT_TRUE(installed);
        cFound = 0;
        cOn = true;
    }
    ~FreedKeyText() { cOn = false; }
    int Found() const { return cFound; }

private:
    // The sanitizer takes both hooks or none.
    static void OnMalloc(const volatile void*, size_t) {}
    static void OnFree(const volatile void* block) {
        if (!cOn) return;
        // The end of the header line and the start of the DER body: no
        // name or line buffer of the PEM reader holds both.
        static const char kKeyText[] = "PRIVATE KEY-----\nMII";
        const void* p = const_cast<const void*>(block);
        if (memmem(p, __sanitizer_get_allocated_size(p), kKeyText, sizeof kKeyText - 1) != nullptr) ++cFound;
    }
    static inline std::atomic<bool> cOn{false};
    static inline std::atomic<int> cFound{0};
};
#endif

// The private key's text, read by the TLS listener, made, read for its
// size and read again for a request, is zeroed before its memory goes back
// to the heap.
TEST(CTarnOpenServerSettingsPeer, NoPrivateKeyTextIsLeftInFreedMemory) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs the sanitizer's free hook (the sanitized build)";
#else
    TarnWorld w;
    AddUser(w, "ann", true);
    const std::string ca = w.InstallCertificate();
    const std::string request = "<csrinfo name='tq.example.net' organization='O' unit='U' country='DE' state='S' "
                                "city='C' newkey='";
    FreedKeyText watch;
    w.Start(kLoopback, true);
    std::string out = w.Client(
        {"--tls", "--ca", ca},
        {"login:1:ann:pw", "send:<KC_openserversettings id='2'/>", "recv:1",
         "send:<KC_setproperty id='3' name='csrinfo'>" + request + "true'/></KC_setproperty>", "recv:1",
         "send:<KC_getproperty id='4' name='csrinfo'/>", "recv:1",
         "send:<KC_setproperty id='5' name='csrinfo'>" + request + "false'/></KC_setproperty>", "recv:1",
         "send:<KC_quit/>", "rest"},
        120000);
    EXPECT_EQ(Line(out, "3").rfind("KR id=3 response=200|[csr keytype=rsa keysize=2048 ", 0), 0u) << out;
    EXPECT_TRUE(Has(Line(out, "4"), "keysize=2048")) << out;
    EXPECT_EQ(Line(out, "5").rfind("KR id=5 response=200|[csr keytype=rsa keysize=2048 ", 0), 0u) << out;
    EXPECT_EQ(watch.Found(), 0);
#endif
}

// The common name becomes the request's alternative name only when it is a
// plain host name or a dotted address: a name carrying the extension's own
// syntax (more names, a section, "critical") or no address at all gives a
// request without one, and the name stays the subject's common name.
TEST(CTarnOpenServerSettingsPeer, OnlyAPlainHostNameOrAddressBecomesTheAlternativeName) {
    TarnWorld w;
    AddUser(w, "ann", true);
    w.Start(kLoopback);
    w.InstallCertificate();
    const std::string folder = w.Settings() + "/Certificates";
    const struct {
        const char* name;  // as XML attribute text
        const char* common;  // the subject's common name as openssl shows it
        const char* alternative;  // "" for none
    } cases[] = {
        {"10.1.2.3", "CN=10.1.2.3", "IP Address:10.1.2.3"},
        {"Mail-1.example.net", "CN=Mail-1.example.net", "DNS:Mail-1.example.net"},
        {"a.test,DNS:evil.test", "CN=a.test,DNS:evil.test", ""},
        {"a.test, IP:10.6.6.6", "CN=a.test, IP:10.6.6.6", ""},
        {"critical,DNS:evil.test", "CN=critical,DNS:evil.test", ""},
        {"@alt_names", "CN=@alt_names", ""},
        {"DNS:evil.test", "CN=DNS:evil.test", ""},
        {"${ENV::HOME}", "CN=${ENV::HOME}", ""},
        {"host..example", "CN=host..example", ""},
        {"10.1.2.999", "CN=10.1.2.999", ""},
        {"&lt;b&gt;&apos;", "CN=<b>'", ""},
    };
    bool first = true;
    for (const auto& c : cases) {
        std::string out = w.Client(
            {}, {"login:1:ann:pw", "send:<KC_openserversettings id='2'/>", "recv:1",
                 std::string("send:<KC_setproperty id='3' name='csrinfo'><csrinfo name='") + c.name +
                     "' organization='O' unit='U' country='DE' state='S' city='C' newkey='" + (first ? "true" : "false") +
                     "'/></KC_setproperty>",
                 "recv:1", "send:<KC_quit/>", "rest"},
            120000);
        first = false;
        ASSERT_EQ(Line(out, "3").rfind("KR id=3 response=200|[csr ", 0), 0u) << c.name << "\n" << out;
        std::string csr = folder + "/Pending.csr";
        if (access(csr.c_str(), R_OK) != 0) csr += ".pem";
        std::string text;
        ASSERT_EQ(tqtest::RunProgram({"openssl", "req", "-in", csr, "-noout", "-verify", "-subject", "-text",
                                      "-nameopt", "sep_comma_plus,utf8,sname"},
                                     &text),
                  0)
            << text;
        EXPECT_TRUE(Has(text, std::string("O=O,OU=U,") + c.common + "\n")) << c.name << "\n" << text;
        if (*c.alternative == 0) {
            EXPECT_FALSE(Has(text, "Subject Alternative Name")) << c.name << "\n" << text;
        } else {
            EXPECT_TRUE(Has(text, std::string("X509v3 Subject Alternative Name: \n                    ") +
                                      c.alternative + "\n"))
                << c.name << "\n" << text;
        }
    }
}

// The trap listeners follow the SNMP preferences, in a network namespace of
// the test's own (port 162 is nobody else's there): with traplisten on, a
// trap from snmptrap becomes a trap line; off, the port is closed and the
// next trap is lost. A second port that socat holds answers 202 and stops
// the list; a free one receives traps.
TEST(CTarnOpenServerSettingsPeer, TrapListenersFollowTheSnmpPreferencesAndATakenSecondPortAnswers202) {
    TQ_REQUIRE_TOOL("snmptrap");
    TQ_REQUIRE_TOOL("socat");
    tqtest::NetNamespace ns("rtrap");
    ASSERT_TRUE(ns.Ok());
    XSocketUtils::StopAuthDaemon();
    XSocketUtils::SetAuthDaemonPathName(TQ_HELPER_PROGRAM);
    {
        tqtest::EnterNetns inside(ns);
        ASSERT_TRUE(inside.Ok());
        TarnWorld w;
        UMIB::Initialize();
        AddUser(w, "ann", true);
        w.Start(kLoopback);
        tqtest::DispatcherInstalled lines;
        const UInt16 held = tqtest::FreeUdpPort(), free = tqtest::FreeUdpPort();
        tqtest::PeerProcess squatter({"socat", "-u", "UDP4-RECV:" + std::to_string(held) + ",bind=127.0.0.1", "/dev/null"},
                                     {.netns = ns.Name()});
        ASSERT_TRUE(squatter.WaitForUdpPort(held)) << squatter.Output();
        auto set = [&](const std::string& id, const std::vector<std::pair<std::string, std::string>>& pairs) {
            std::string list = "<KC_setproperty id='" + id + "' name='pref.snmp'><preflist>";
            for (const auto& [key, value] : pairs) list += "<pref key='pref." + key + "'>" + value + "</pref>";
            return "send:" + list + "</preflist></KC_setproperty>";
        };
        // A trap of agent 10.9.9.9 to the port; whether a trap line came.
        auto trap = [&](UInt16 port) {
            lines.Lines().clear();
            std::string out;
            EXPECT_EQ(ns.Run({"snmptrap", "-m", "", "-M", "/dev/null", "-v", "1", "-c", "public",
                              "127.0.0.1:" + std::to_string(port), "1.3.6.1.4.1.8072.2.3", "10.9.9.9", "6", "17", ""},
                             &out),
                      0)
                << out;
            for (int i = 0; i < 100 && lines.Lines().empty(); i++) w.PollFor(10);
            for (const std::string& line : lines.Lines())
                if (line.rfind("trap|10.9.9.9 (not on map)", 0) == 0) return true;
            return false;
        };
        auto session = [&](const std::vector<std::string>& sets) {
            std::vector<std::string> steps = {"login:1:ann:pw", "send:<KC_openserversettings id='2'/>", "recv:1"};
            for (const std::string& s : sets) steps.insert(steps.end(), {s, "recv:1"});
            steps.insert(steps.end(), {"send:<KC_quit/>", "rest"});
            return w.Client({}, steps);
        };

        std::string out = session({set("3", {{"snmp.traplisten", "true"}})});
        EXPECT_EQ(Line(out, "3"), "KR id=3 response=200|") << out;
        EXPECT_TRUE(trap(162));
        out = session({set("3", {{"snmp.traplisten", "false"}})});
        EXPECT_EQ(Line(out, "3"), "KR id=3 response=200|") << out;
        EXPECT_FALSE(trap(162));

        // The held port: 202, and the list stops there.
        out = session({set("3", {{"snmp.alttraplisten.port", std::to_string(held)},
                                 {"snmp.alttraplisten", "true"},
                                 {"snmp.rocommunity", "after"}})});
        EXPECT_EQ(Line(out, "3"), "KR id=3 response=202|Could not set SNMP AltTrapListen on port " +
                                      std::to_string(held) + ".")
            << out;
        Str255 community;
        CRouterDefaults::GetDefaultCommunity(community);
        EXPECT_NE(tqtest::P(community), "after");
        out = session({set("3", {{"snmp.alttraplisten.port", std::to_string(free)}, {"snmp.alttraplisten", "true"}})});
        EXPECT_EQ(Line(out, "3"), "KR id=3 response=200|") << out;
        EXPECT_TRUE(trap(free));
        UMIB::Destroy();
    }
    XSocketUtils::StopAuthDaemon();
}
