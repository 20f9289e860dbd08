// The probe type database on a fresh settings folder: the shipped built-in
// definitions (written into a new "Probes" folder, each loading cleanly,
// with the header values each is shipped with), folder files replacing
// or losing to built-in ones, lookups by canonical, human and old names,
// the default ID, placeholders for old protocols, reloads, unknown IDs,
// the registrar's binding, and the probe list read by Python.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <map>
#include <string>
#include <vector>

#include "CAutomaticRouter.h"
#include "CCodeNameMap.h"
#include "CHandleStream.h"
#include "CNonPollingRouter.h"
#include "CBoltWatchRouter.h"
#include "CBootpRouter.h"
#include "CDNSRouter.h"
#include "CKeyServerRouter.h"
#include "CNEDRouter.h"
#include "CNTPRouter.h"
#include "CRADIUSRouter.h"
#include "CRTMPRouter.h"
#include "CSNMPRouter.h"
#include "CUDPListenRouter.h"
#include "CPingRouter.h"
#include "CPktTimer.h"
#include "CProbeTypeDatabase.h"
#include "CSNMPRouterQuery.h"
#include "CTCPScriptHandle.h"
#include "CTCPStringMap.h"
#include "RProbeTypeID.h"
#include "RXMLWriter.h"
#include "SKForgetHandle.h"
#include "UProbeTypeRegistrar.h"
#include "UString.h"
#include "XBundle.h"
#include "XByteOrder.h"
#include "support/MapFixture.h"
#include "support/ProbeFixture.h"
#include "support/TLSTestSupport.h"

namespace {

using tqtest::P;

std::string Name(const unsigned char* p) { return P(p); }

// The shipped built-in definitions, and how many of them are invisible.
constexpr SInt16 kShipped = 65;
constexpr size_t kShippedInvisible = 8;

// Writes the code high byte first, so 0x434F5245 gives "CORE" whatever the host's byte order.
// Trailing zero bytes are cut, so a code of zero gives an empty string rather than four NULs.
std::string Code(OSType code) {
    unsigned char b[4];
    PutBE32(b, code);
    std::string s(reinterpret_cast<char*>(b), 4);
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// Builds the text of a minimal definition file. The database knows the result by package and name
// joined with a dot, so Definition("one", ...) is looked up as "com.quillbay.one". The extra text
// lands inside the header right before its closing tag, so it must be whole lines, each ending in
// a newline; other sections, such as <parameters>, are appended by the caller after the returned
// text.
std::string Definition(const std::string& name, const std::string& human, const std::string& version,
                       const std::string& extra = "") {
    return "<header>\npackage=\"com.quillbay\"\nprobe_name=\"" + name + "\"\nhuman_name=\"" + human +
           "\"\nversion=\"" + version + "\"\naddress_type=\"IP\"\n" + extra + "</header>\n";
}

// Gives each test a scratch settings folder and a database that the test starts itself. Files for
// the folder are written first with WriteProbe, then Start loads them together with the built-in
// definitions.
class ProbeDatabaseTest : public tqtest::ProbeFixture {
protected:
    void SetUp() override {
        ProbeFixture::SetUp();
        // The kinds of this library, as a program installs them at start-up.
        UProbeTypeRegistrar::Install();
        // Both counters are class statics that outlive a test's database. Starting them over makes
        // the numbering repeatable: the first placeholder of a test is "Unknown Probe #1" whatever
        // ran before.
        CProbeTypeDatabase::cNextProbeID = 2;
        CProbeTypeDatabase::cUnknownProbeCount = 0;
    }
    void TearDown() override {
        // The global is cleared before the object goes, so nothing reached during the release or
        // in the base class's TearDown can find a dying database through it.
        gProbeTypeDatabase = nullptr;
        CObject::ForgetCObject(&itsDatabase);
        ProbeFixture::TearDown();
    }
    std::string ProbesFolder() { return itsWorld.Scratch("settings/Probes"); }
    // The result of mkdir is ignored on purpose of reuse: from the second file on, the folder is
    // there already. Writing a file under a name used before replaces its contents, which the
    // reload test relies on.
    void WriteProbe(const std::string& file, const std::string& text) {
        mkdir(ProbesFolder().c_str(), 0755);
        tqtest::WriteFileBytes(ProbesFolder() + "/" + file, text);
    }
    // The folder is read inside the initializer, so files must be written before this call to be
    // part of the start. It overwrites itsDatabase without releasing the old one; a test that
    // starts twice has to clear gProbeTypeDatabase and forget the first database itself.
    void Start() {
        itsDatabase = New<CProbeTypeDatabase>(&CProbeTypeDatabase::IProbeTypeDatabase);
        gProbeTypeDatabase = itsDatabase;
    }
    // Looks a canonical name up the way callers do, following a refer-to: "com.quillbay.icmp"
    // gives the ID of "com.quillbay.ping". The match is exact in case, and an unknown name gives
    // 0.
    SInt32 Lookup(const char* name) {
        Str255 p;
        UString::CtoPcopy(name, p);
        return itsDatabase->LookupByName(p);
    }
    // Since Lookup follows the refer-to, this gives the target's type for a redirected name. To
    // examine a redirected definition itself, use FindByName with FALSE, as the first test does.
    CProbeType* Type(const char* name) { return itsDatabase->FindProbeType(Lookup(name)); }
    // An ID that cannot be resolved comes back as an empty string, so a test can compare the
    // result directly without checking the ID first.
    std::string HumanName(SInt32 id) {
        Str255 out;
        itsDatabase->GetProbeHumanName(id, out);
        return P(out);
    }

    // A settings folder with its preference store as gPrefs.
    tlstest::SettingsWorld itsWorld;
    // Owned by the fixture from Start until TearDown; gProbeTypeDatabase is a second, non-owning
    // pointer to the same object.
    CProbeTypeDatabase* itsDatabase = nullptr;
};

TEST_F(ProbeDatabaseTest, FirstStartWritesAndLoadsTheShippedDefinitionsOnce) {
    Start();
    XBundle* app = XBundle::ApplicationResFile();
    // Counting the program's own resources ties three numbers together: the constant above, the
    // resource file and the loaded list must all agree.
    SInt16 shipped = app->CountResources(CProbeTypeDatabase::kProbeResType);
    EXPECT_EQ(shipped, kShipped);
    EXPECT_EQ(itsDatabase->GetProbeTypeCount(), shipped);  // not loaded a second time from the folder
    EXPECT_EQ(CProbeType::GetErrorCount(), 0);
    // The load must leave the log empty. The checks of the custom SNMP queries further down build
    // on this, since a rejected line would have been logged here.
    EXPECT_EQ(itsLog->itsLines, std::vector<std::string>());
    // Resource indices are counted from 1, so the loop runs through the count itself.
    for (SInt16 i = 1; i <= shipped; ++i) {
        Handle h = app->GetIndResource(CProbeTypeDatabase::kProbeResType, i);
        SInt16 id;
        ResType type;
        Str255 name;
        // The resource's name doubles as the name of the file written for it, so it is fetched
        // here to find the copy on disk.
        app->GetResInfo(h, &id, &type, name);
        // Compares whole contents, byte for byte, with the length taken from the handle because
        // resource data has no terminator.
        EXPECT_EQ(tqtest::ReadFileBytes(ProbesFolder() + "/" + P(name)), std::string(*h, size_t(XGetHandleSize(h))))
            << P(name);
        // The comparison above reads through the handle, so it is released only once that is done.
        app->ReleaseResource(h);
    }

    // The header values of the built-in table: human name, version, address
    // kinds, port, old codes, class, flags (D default, d discovery, I
    // invisible, 2 v2c) and refer-to.
    struct Row {
        const char* human;
        // The major number is in the high 16 bits and the minor in the low: version "1.0" is
        // 0x10000 and "1.1" is 0x10001.
        UInt32 version;
        // The kinds must be listed in the order IP, AT, CAMP, because the text they are compared
        // with is assembled in that order.
        const char* address;
        UInt16 port;
        SInt16 oldProtocol;
        const char* eqClass;
        // Letters must stand in the order D, d, I, 2 for the same reason: "Dd" matches the
        // automatic type, "dD" would not.
        const char* flags;
        const char* referTo;
    };
    // Keys leave out the "com.quillbay." package, which the loop puts in front. The key is also
    // the trace printed with a failure.
    const std::map<std::string, Row> table = {
        {"atecho", {"AppleTalk Echo", 0x10001, "AT", 0, 5, "CORE", "I", "com.quillbay.ping"}},
        {"automatic", {"Automatic", 0x10001, "IP,AT,CAMP", 0, 7, "CORE", "Dd", ""}},
        {"boltwatch", {"BoltWatch", 0x10001, "IP", 2153, 15, "BUIL", "", ""}},
        {"demo", {"Demo Probe", 0x10000, "IP,AT", 23, 0, "DEMO", "", ""}},
        {"dhcp", {"DHCP/BOOTP", 0x10001, "IP", 67, 14, "BUIL", "", ""}},
        {"dns", {"Domain Name (DNS)", 0x10002, "IP", 53, 12, "BUIL", "", ""}},
        {"icmp", {"ICMP Echo", 0x10001, "IP", 0, 4, "CORE", "I", "com.quillbay.ping"}},
        {"keyserver", {"KeyServer\xA8", 0x10001, "IP", 19283, 13, "BUIL", "", ""}},
        {"local", {"Local", 0x10001, "IP,AT", 0, 6, "BUIL", "I", ""}},
        {"map.status", {"Map Status", 0x10002, "IP", 8181, 0, "BUIL", "", ""}},
        {"camar", {"NED Statistics", 0x10001, "CAMP", 0, 1, "BUIL", "I", ""}},
        {"nonpolling", {"Non-Polling", 0x10001, "IP,AT,CAMP", 0, 9, "NONE", "", ""}},
        {"ntp", {"Network Time", 0x10001, "IP", 123, 16, "BUIL", "", ""}},
        {"ping", {"Ping/Echo", 0x10001, "IP,AT", 0, 0, "CORE", "", ""}},
        {"radius", {"RADIUS", 0x10002, "IP", 1812, 11, "BUIL", "", ""}},
        {"rtmp", {"RTMP", 0x10001, "AT", 0, 3, "BUIL", "", ""}},
        {"snmp", {"SNMP", 0x10001, "IP,AT", 0, 2, "CORE", "d", ""}},
        {"snmp.aironet", {"SNMP - Cisco Aironet", 0x10000, "IP,AT", 161, 0, "SNMP", "", ""}},
        {"snmp.airport", {"SNMP - Apple Airport (v1)", 0x10001, "IP,AT", 161, 0, "SNMP", "", ""}},
        {"snmp.karlnet", {"SNMP - Karlnet Wireless", 0x10000, "IP,AT", 161, 0, "SNMP", "", ""}},
        {"snmpv2c", {"SNMP v2c", 0x10000, "IP,AT", 0, 0, "CORE", "d2", ""}},
        {"udplistener", {"Multicast Listener", 0x10001, "IP", 8006, 10, "BUIL", "", ""}},
    };
    for (const auto& [probe, row] : table) {
        std::string canonical = "com.quillbay." + probe;
        Str255 name;
        UString::CtoPcopy(canonical.c_str(), name);
        // FALSE asks for the definition that carries this name, without following its refer-to.
        // With the redirect, the icmp row would be compared with the ping type and fail on its
        // human name.
        CProbeType* t = itsDatabase->FindByName(name, FALSE);
        ASSERT_NE(t, nullptr) << probe;
        SCOPED_TRACE(probe);
        EXPECT_EQ(P(t->GetHumanName()), row.human);
        EXPECT_EQ(t->GetVersion(), row.version);
        // A comma follows each legal kind, the last included, so a type for IP and AppleTalk gives
        // "IP,AT,". The comparison below adds the same closing comma to the row's text.
        std::string address = std::string(t->IsAddressTypeLegal(kIPTransport) ? "IP," : "") +
                              (t->IsAddressTypeLegal(kAppleTalkTransport) ? "AT," : "") +
                              (t->IsAddressTypeLegal(kCampusTransport) ? "CAMP," : "");
        EXPECT_EQ(address, std::string(row.address) + ",");
        EXPECT_EQ(t->GetPortNumber(), row.port);
        EXPECT_EQ(t->GetOldProtocol(), row.oldProtocol);
        // An old script code belongs to the TCP scripts alone, so the types of this table must
        // report 0.
        EXPECT_EQ(t->GetOldScript(), 0);
        EXPECT_EQ(Code(t->GetEquivClass()), row.eqClass);
        // Visibility is the one flag recorded by its absence: a visible type adds nothing and an
        // invisible one adds I. The snmpv2c type is legal for discovery and uses v2c, which gives
        // "d2".
        std::string flags = std::string(t->IsDefaultProbeType() ? "D" : "") + (t->IsDiscoveryLegal() ? "d" : "") +
                            (t->IsVisible() ? "" : "I") + (t->IsSnmpV2c() ? "2" : "");
        EXPECT_EQ(flags, row.flags);
        Str255 refer;
        t->GetReferTo(refer);
        EXPECT_EQ(P(refer), row.referTo);
        EXPECT_EQ(t->GetType(), kProbeBuiltIn);
        // A description of more than ten bytes shows that the text section was read and is not
        // just an empty handle.
        EXPECT_GT(XGetHandleSize(t->GetDescription()), 10);
    }
    // The custom SNMP definitions: the same header values, and a query
    // whose every variable and threshold line was taken (the load wrote no
    // "dbug" line, above) with its display.
    struct CustomRow {
        // Reuses the header columns of the built-in table and adds what the loaded query must
        // hold. The counts are exact, so a variable or threshold line that is dropped or read
        // twice shows up here.
        Row header;
        SInt32 variables;
        SInt32 thresholds;
        UInt32 queryFlags;
    };
    const std::map<std::string, CustomRow> custom = {
        {"snmp.basic", {{"SNMP - Basic OID", 0x1, "IP,AT", 161, 0, "SNMP", "", ""}, 6, 3, 0}},
        {"snmp.cisco", {{"SNMP - Cisco", 0x10000, "IP,AT", 161, 0, "SNMP", "", ""}, 6, 3, 0}},
        {"snmp.tcpcheck", {{"SNMP - TCP Check", 0x9, "IP,AT", 161, 0, "SNMP", "", ""}, 8, 2, 0}},
        {"snmpv2c.basic", {{"SNMP - Basic OID (v2c)", 0x10000, "IP,AT", 161, 0, "SNMP", "2", ""}, 6, 3, 0}},
        {"snmpv2c.cisco", {{"SNMP - Cisco (v2c)", 0x10001, "IP,AT", 161, 0, "SNMP", "2", ""}, 6, 3, 0}},
    };
    for (const auto& [probe, row] : custom) {
        CProbeType* t = itsDatabase->FindByName(tqtest::MakeP("com.quillbay." + probe).data(), FALSE);
        ASSERT_NE(t, nullptr) << probe;
        SCOPED_TRACE(probe);
        EXPECT_EQ(t->GetType(), kProbeCustomSNMP);
        EXPECT_EQ(P(t->GetHumanName()), row.header.human);
        EXPECT_EQ(t->GetVersion(), row.header.version);
        EXPECT_TRUE(t->IsAddressTypeLegal(kIPTransport));
        EXPECT_TRUE(t->IsAddressTypeLegal(kAppleTalkTransport));
        EXPECT_EQ(t->GetPortNumber(), row.header.port);
        EXPECT_EQ(Code(t->GetEquivClass()), row.header.eqClass);
        // For a row with empty flags, flags[0] is the terminating zero, so the comparison gives
        // false and the type must not use v2c.
        EXPECT_EQ(t->IsSnmpV2c(), row.header.flags[0] == '2');
        EXPECT_TRUE(t->IsVisible());
        // Asserted non-null before use, because the checks that follow read through it and a null
        // here would end the whole test program.
        CSNMPRouterQuery* query = t->GetSNMPRouterQuery();
        ASSERT_NE(query, nullptr);
        EXPECT_EQ(query->GetItemCount(), row.variables);
        EXPECT_EQ(query->GetThresholdCount(), row.thresholds);
        EXPECT_EQ(query->GetFlags(), row.queryFlags);
        EXPECT_NE(query->GetOutput(), nullptr);
    }
    // The TCP scripts: human name, port, old script code (protocol 8), and
    // refer-to (those are invisible). Each has a program, and those that
    // are not redirected print their output.
    struct ScriptRow {
        const char* human;
        UInt16 port;
        // Zero means that the script has no old code; the type must then report old protocol 0 as
        // well, instead of 8.
        SInt16 oldScript;
        const char* referTo;
    };
    const std::map<std::string, ScriptRow> scripts = {
        {"tcp.http", {"Web (HTTP)", 80, 8000, ""}},
        {"tcp.http.auth", {"Web (HTTP) with Password", 80, 8013, "com.quillbay.tcp.http"}},
        {"tcp.http.cgi.post", {"Web Form (HTTP POST)", 80, 8121, ""}},
        {"tcp.http.proxy", {"Web Proxy (HTTP)", 8080, 8120, ""}},
        {"tcp.http.redirect", {"Web Redirection (HTTP)", 80, 8119, ""}},
        {"tcp.http.virtual", {"Web (HTTP) Virtual Host", 80, 8014, "com.quillbay.tcp.http"}},
        {"tcp.https", {"Secure Web (HTTPS)", 443, 0, ""}},
        {"tcp.https.cgi.post", {"Secure Web Form (HTTPS POST)", 443, 0, ""}},
        {"tcp.imap4", {"Mail (IMAP4)", 143, 8012, ""}},
        {"tcp.imap4.ssl", {"Secure Mail (IMAP4 over TLS)", 993, 0, ""}},
        {"tcp.ldap", {"Directory (LDAP)", 389, 8201, ""}},
        {"tcp.ldap.ssl", {"Secure Directory (LDAP over TLS)", 636, 0, ""}},
        {"tcp.pop3", {"Mail (POP3)", 110, 8004, ""}},
        {"tcp.smtp", {"Mail (SMTP)", 25, 8003, ""}},
        {"tcp.smtp.tls", {"Mail (SMTP with STARTTLS)", 25, 0, ""}},
        {"tcp.4D", {"4D Server", 19813, 0, ""}},
        {"tcp.appleshareip", {"AppleShare IP (AFP)", 548, 8010, ""}},
        {"tcp.basic", {"TCP Connection", 80, 8008, ""}},
        {"tcp.custom", {"Custom TCP", 7, 8001, ""}},
        {"tcp.cvs", {"CVS Server (pserver)", 2401, 0, ""}},
        {"tcp.dnd", {"DND (Directory Name Daemon)", 902, 0, ""}},
        {"tcp.filemaker", {"FileMaker Server", 5003, 0, ""}},
        {"tcp.firstclass", {"FirstClass Server", 510, 0, ""}},
        {"tcp.ftp.login", {"FTP Server (log-in)", 21, 8002, ""}},
        {"tcp.ftp.nologin", {"FTP Server", 21, 8005, ""}},
        {"tcp.gopher", {"Gopher Server", 70, 8011, ""}},
        {"tcp.irc", {"IRC Server", 6667, 8101, ""}},
        {"tcp.lotusnotes", {"Lotus Notes Server", 1352, 0, ""}},
        {"tcp.lpr", {"Printer (LPR)", 515, 0, ""}},
        {"tcp.meetingmaker", {"Meeting Maker Server", 649, 0, ""}},
        {"tcp.nntp", {"News Server (NNTP)", 119, 8006, ""}},
        {"tcp.rtsp", {"Streaming Server (RTSP)", 554, 8115, ""}},
        {"tcp.snpp", {"Pager Gateway (SNPP)", 444, 0, ""}},
        {"tcp.telnet", {"Telnet Server", 23, 0, ""}},
        {"tcp.vnc", {"Screen Sharing (VNC)", 5900, 0, ""}},
        {"tcp.xserve.deails", {"Xserve Server Monitor", 311, 0, ""}},
    };
    for (const auto& [probe, row] : scripts) {
        CProbeType* t = itsDatabase->FindByName(tqtest::MakeP("com.quillbay." + probe).data(), FALSE);
        ASSERT_NE(t, nullptr) << probe;
        SCOPED_TRACE(probe);
        EXPECT_EQ(t->GetType(), kProbeTCPScript);
        EXPECT_EQ(P(t->GetHumanName()), row.human);
        EXPECT_EQ(t->GetPortNumber(), row.port);
        // The two old codes go together: tcp.http has protocol 8 with script 8000, while tcp.https
        // has neither and reports 0 for both.
        EXPECT_EQ(t->GetOldProtocol(), row.oldScript ? 8 : 0);
        EXPECT_EQ(t->GetOldScript(), row.oldScript);
        EXPECT_EQ(Code(t->GetEquivClass()), "TCPP");
        Str255 refer;
        t->GetReferTo(refer);
        EXPECT_EQ(P(refer), row.referTo);
        // Among the scripts, having a refer-to and being hidden coincide: tcp.http.auth points to
        // tcp.http and is invisible, tcp.http points nowhere and is shown.
        EXPECT_EQ(t->IsVisible(), row.referTo[0] == 0);
        if (row.referTo[0] == 0) {
            // A plain connection needs few steps, so tcp.basic must have at least 2 commands while
            // the other visible scripts must have at least 6. A script whose program failed to
            // parse part way would fall short of this.
            EXPECT_GT(t->GetTCPScriptHandle()->GetCommandCount(), probe == "tcp.basic" ? 1 : 5);
        }
    }
    // Code 8013 belongs to tcp.http.auth, which refers to tcp.http, so a lookup by old code
    // follows the refer-to just as one by name does.
    EXPECT_EQ(itsDatabase->LookupByOldProtocolCode(8, 8013), Lookup("com.quillbay.tcp.http"));
    // The URL probes: invisible, each referring to its script twin, with
    // the parameters the fetch reads.
    for (const char* probe : {"url.https", "url.https.cgi.post"}) {
        SCOPED_TRACE(probe);
        const std::string canonical = "com.quillbay." + std::string(probe);
        // Looked up without the redirect, since Type() would give the TCP script twin, whose kind
        // is kProbeTCPScript and not the one expected below.
        CProbeType* t = itsDatabase->FindByName(tqtest::MakeP(canonical).data(), FALSE);
        ASSERT_NE(t, nullptr);
        Str255 value;
        EXPECT_EQ(t->GetType(), kProbeURLAccess);
        EXPECT_EQ(t->GetPortNumber(), 443);
        EXPECT_EQ(t->GetVersion(), 0x10001u);
        EXPECT_FALSE(t->IsVisible());
        Str255 refer;
        t->GetReferTo(refer);
        // Dropping the first four characters takes off "url.", so "url.https.cgi.post" is expected
        // to refer to "com.quillbay.tcp.https.cgi.post".
        EXPECT_EQ(P(refer), "com.quillbay.tcp." + std::string(probe).substr(4));
        EXPECT_EQ(Lookup(canonical.c_str()), Lookup(P(refer).c_str()));
        for (const char* key : {"Host Name", "URL Path", "String to verify", "User ID", "Password"})
            EXPECT_TRUE(CTCPStringMap::FindInHandle(t->GetParameters(), tqtest::MakeP(key).data(), value)) << key;
        // Form data must be present for the POST probe and absent for the other, so both outcomes
        // are checked by one comparison. The std::string is needed because == on two char pointers
        // would compare addresses.
        EXPECT_EQ(CTCPStringMap::FindInHandle(t->GetParameters(), "Form Data"_p, value),
                  std::string(probe) == "url.https.cgi.post");
    }

    Str255 value;
    // Reads the stored default values and not just the keys. A name with a percent sign and one
    // with a space must both come through the parameter section unchanged.
    EXPECT_TRUE(CTCPStringMap::FindInHandle(Type("com.quillbay.demo")->GetParameters(), "Link Count"_p, value));
    EXPECT_EQ(P(value), "10");
    EXPECT_TRUE(CTCPStringMap::FindInHandle(Type("com.quillbay.demo")->GetParameters(), "Loop %"_p, value));
    EXPECT_EQ(P(value), "50");
    EXPECT_EQ(CTCPStringMap::GetNumItemsInHandle(Type("com.quillbay.dns")->GetParameters()), 4);
}

TEST_F(ProbeDatabaseTest, LookupsFollowOneReferToAndTheDefaultIsFlagged) {
    Start();
    SInt32 ping = Lookup("com.quillbay.ping");
    // Anything above 2 also rules out 0, the answer for an unknown name, and 1, which stands for
    // the default type.
    ASSERT_GT(ping, 2);
    EXPECT_EQ(Lookup("com.quillbay.icmp"), ping);
    EXPECT_EQ(Lookup("com.quillbay.atecho"), ping);
    // The human-name lookup differs from the canonical one in two ways: it ignores case, so "icmp
    // echo" finds "ICMP Echo", and it does not follow the refer-to, so the ID is that of the icmp
    // type and not of ping.
    SInt32 icmp = itsDatabase->LookupByHumanName("icmp echo"_p);
    EXPECT_NE(icmp, ping);
    EXPECT_EQ(Name(itsDatabase->FindProbeType(icmp)->GetName()), "com.quillbay.icmp");
    // Old protocol 4 is the icmp definition's, and its refer-to leads on to ping. Protocol 2
    // belongs to snmp, which has no refer-to and is returned itself.
    EXPECT_EQ(itsDatabase->LookupByOldProtocolCode(4, 0), ping);
    EXPECT_EQ(itsDatabase->LookupByOldProtocolCode(2, 0), Lookup("com.quillbay.snmp"));
    EXPECT_EQ(Lookup("COM.QUILLBAY.PING"), 0);  // exact names only
    EXPECT_NE(itsDebug.itsText.find("CProbeTypeDatabase::LookupByName(COM.QUILLBAY.PING) failed.\r"),
              std::string::npos);
    EXPECT_NE(itsDebug.itsText.find("Refer \"com.quillbay.icmp\" to \"com.quillbay.ping\"\r"), std::string::npos);

    // ID 1 is the DEFAULT-flagged probe type.
    EXPECT_EQ(HumanName(1), "Automatic");
    RProbeTypeID byOld;
    byOld.SetProbeTypeID_OldProtocolID(9);
    EXPECT_EQ(byOld.GetProbeTypeID(), Lookup("com.quillbay.nonpolling"));
    EXPECT_TRUE(RProbeTypeID("com.quillbay.ping"_p).IsEqual("com.quillbay.ping"_p));
    // Comparing with a name that no type has gives false and leaves a debug line, so a misspelled
    // name in calling code can be found.
    EXPECT_FALSE(RProbeTypeID("com.quillbay.ping"_p).IsEqual("com.quillbay.nosuch"_p));
    EXPECT_NE(itsDebug.itsText.find("RProbeTypeID::IsEqual - unknown probe \"com.quillbay.nosuch\"\r"),
              std::string::npos);

    // The name map pairs every ID with its canonical name in list order.
    CCodeNameMap* map = itsDatabase->GetProbeNameMap();
    ASSERT_NE(map, nullptr);
    // The map has as many entries as the database has types, so invisible ones are in it too,
    // unlike the probe list written as XML.
    EXPECT_EQ(map->GetItemCount(), itsDatabase->GetProbeTypeCount());
    Str255 name;
    EXPECT_TRUE(map->LookupName(ping, name));
    EXPECT_EQ(P(name), "com.quillbay.ping");
}

TEST_F(ProbeDatabaseTest, WithoutADefaultTypeIDOneIsTheFirstOfTheList) {
    // The empty initializer loads neither the built-in definitions nor the folder. Start is
    // bypassed for that reason, and the global is set by hand.
    itsDatabase = New<CProbeTypeDatabase>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
    gProbeTypeDatabase = itsDatabase;
    EXPECT_EQ(HumanName(1), "");  // nothing at all
    // The names are deliberately out of order: zeta is loaded first, but alpha must be first after
    // the sort. None carries the default flag, so ID 1 falls back on the list's order.
    for (const char* name : {"zeta", "alpha", "mid"}) {
        std::string text = Definition(name, std::string("H-") + name, "1.0");
        SKForgetHandle h(XNewHandle(text.data(), SInt32(text.size())));
        // Declared after the handle it reads from, so it is destroyed before the handle at the end
        // of each pass.
        SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(h.Get(), 256));
        itsDatabase->LoadProbe(stream.Get(), "t"_p);
    }
    itsDatabase->SortAndRemoveOldVersions();
    EXPECT_EQ(HumanName(1), "H-alpha");
}

TEST_F(ProbeDatabaseTest, FolderFilesReplaceBuiltInOnesOfTheSameVersionAndLoseToNewerOnes) {
    struct Case {
        const char* version;
        const char* survivor;
    };
    // The shipped ping is version 1.1. A folder file of the same version wins the tie, 1.0 loses
    // and the built-in name stays, and 1.2 wins as the newer one.
    for (const Case& c : {Case{"1.1", "Folder Ping"}, Case{"1.0", "Ping/Echo"}, Case{"1.2", "Folder Ping"}}) {
        SCOPED_TRACE(c.version);
        // The file is called "my ping" while its header says "ping": the header's name decides
        // what it competes with, not the file's.
        WriteProbe("my ping", Definition("ping", "Folder Ping", c.version, "address_type=\"IP,AT\"\n"));
        Start();
        EXPECT_EQ(HumanName(Lookup("com.quillbay.ping")), c.survivor);
        // The count stays at the shipped number in all three cases, so the losing definition is
        // removed from the list and not merely passed over in lookups.
        EXPECT_EQ(itsDatabase->GetProbeTypeCount(), kShipped);
        // The database has to go before the next pass, because Start would overwrite the pointer.
        // The file in the folder stays and is rewritten with the next version.
        gProbeTypeDatabase = nullptr;
        CObject::ForgetCObject(&itsDatabase);
    }

    // Names differing only in case are one name; invisible files, links
    // and sub-folders are not read.
    WriteProbe("a", Definition("Extra", "Extra One", "1.0"));
    WriteProbe("b", Definition("extra", "Extra Two", "1.1"));
    WriteProbe(".hidden", Definition("hidden", "Hidden", "1.0"));
    mkdir((ProbesFolder() + "/sub").c_str(), 0755);
    tqtest::WriteFileBytes(ProbesFolder() + "/sub/inner", Definition("inner", "Inner", "1.0"));
    // The link's target is a valid definition, so being a link is the sole reason for it to be
    // left out.
    tqtest::WriteFileBytes(itsWorld.Scratch("outside"), Definition("linked", "Linked", "1.0"));
    ASSERT_EQ(symlink(itsWorld.Scratch("outside").c_str(), (ProbesFolder() + "/link").c_str()), 0);
    Start();
    // One more than shipped: "Extra" and "extra" count as a single name, and "my ping", still
    // there at version 1.2, takes the place of the built-in ping without adding an entry.
    EXPECT_EQ(itsDatabase->GetProbeTypeCount(), kShipped + 1);
    EXPECT_EQ(HumanName(Lookup("com.quillbay.extra")), "Extra Two");
    for (const char* absent : {"Hidden", "Inner", "Linked", "Extra One"}) {
        Str255 p;
        UString::CtoPcopy(absent, p);
        EXPECT_EQ(itsDatabase->LookupByHumanName(p), 0) << absent;
    }
}

TEST_F(ProbeDatabaseTest, OldProtocolsWithoutADefinitionGetPlaceholders) {
    WriteProbe("custom", Definition("tcp.custom", "Custom TCP", "1.0", "type=\"tcp-script\"\nold_protocol=\"8\"\n"
                                                                       "old_script=\"8001\"\n"));
    Start();
    RProbeTypeID custom;
    custom.SetProbeTypeID_OldProtocolID(8);
    // The old TCP protocol code does not say which script is meant, so the ID stays unresolved as
    // the negated code, -8. Setting the script code next completes it, which is why the protocol
    // comes first.
    EXPECT_EQ(custom.GetProbeTypeID(), -8);
    custom.SetProbeTypeID_OldScriptID(8001);
    EXPECT_EQ(custom.GetProbeTypeID(), Lookup("com.quillbay.tcp.custom"));
    EXPECT_TRUE(custom.IsTcpProbe());

    RProbeTypeID unknown;
    unknown.SetProbeTypeID_OldProtocolID(99);
    // An old code without a definition is kept as its negative, so the number is not lost and can
    // still be told from real IDs, which are positive.
    EXPECT_EQ(unknown.GetProbeTypeID(), -99);
    EXPECT_FALSE(unknown.Exists());
    // Emptied so that the exact comparison below sees the text of AllocRouter alone, without the
    // lines of the start-up and the lookups.
    itsDebug.itsText.clear();
    // Allocating is what creates the placeholder type: Exists() was false just before and is true
    // afterwards, and the same RProbeTypeID then answers with the generated names.
    CRouter* device = unknown.AllocRouter();
    ASSERT_NE(device, nullptr);
    EXPECT_NE(dynamic_cast<CNonPollingRouter*>(device), nullptr);
    EXPECT_EQ(itsDebug.itsText, "Adding unknown probe type ID = -99\r");
    EXPECT_TRUE(unknown.Exists());
    Str255 name;
    unknown.GetHumanName(name);
    EXPECT_EQ(P(name), "Unknown Probe #1");
    unknown.GetStringValue(name);
    EXPECT_EQ(P(name), "com.quillbay.unknown.probe0001");

    RProbeTypeID tcp;
    tcp.SetProbeTypeID_OldProtocolID(8);
    // With no script of that code the ID stays at -8 instead of picking some other script.
    tcp.SetProbeTypeID_OldScriptID(8999);  // no definition carries it
    EXPECT_EQ(tcp.GetProbeTypeID(), -8);
    itsDebug.itsText.clear();
    CRouter* tcpDevice = tcp.AllocRouter();
    ASSERT_NE(tcpDevice, nullptr);
    // The old TCP protocol gets its placeholder without a debug line, unlike -99 above. It is
    // still numbered by the same counter, hence "Unknown Probe #2".
    EXPECT_EQ(itsDebug.itsText, "");
    tcp.GetHumanName(name);
    EXPECT_EQ(P(name), "Unknown Probe #2");
    // These devices were never added to a map, so the test owns them and has to release them.
    for (CRouter* d : {device, tcpDevice}) CObject::ForgetCObject(&d);
}

TEST_F(ProbeDatabaseTest, ReloadsAddNewNamesAndUpdateTouchedFilesKeepingTheirIDs) {
    WriteProbe("one", Definition("one", "One", "1.0"));
    WriteProbe("two", Definition("two", "Two", "1.0"));
    Start();
    SInt32 one = Lookup("com.quillbay.one");
    // Started at -1 so that the zeros expected below prove the reload wrote all three values.
    SInt32 added = -1, updated = -1, errors = -1;
    // A reload with nothing touched must change nothing, although it finds the same files again.
    RProbeTypeID::ReloadProbeTypes(&added, &updated, &errors);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(updated, 0);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(itsDatabase->GetProbeTypeCount(), kShipped + 2);

    // The same version, a later date: updated, same ID, new contents.
    WriteProbe("one", Definition("one", "One Again", "1.0"));
    // Rewriting the file within the same second could leave its date unchanged at one-second
    // resolution. Setting it 100 seconds ahead makes it later beyond doubt.
    struct utimbuf later = {time(nullptr) + 100, time(nullptr) + 100};
    ASSERT_EQ(utime((ProbesFolder() + "/one").c_str(), &later), 0);
    // Another version waits for the next start; a new name is added; a
    // broken file counts as an error.
    WriteProbe("two", Definition("two", "Two Newer", "2.0"));
    WriteProbe("three", Definition("three", "Three", "1.0"));
    // The header lacks a package, a human name and a version. The file must raise the error count
    // by one without stopping the others from being added and updated.
    WriteProbe("broken", "<header>\nprobe_name=\"x\"\n</header>\n");
    RProbeTypeID::ReloadProbeTypes(&added, &updated, &errors);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(errors, 1);
    // The ID must survive the update, because whoever holds it goes on using it and now sees the
    // new contents.
    EXPECT_EQ(Lookup("com.quillbay.one"), one);
    EXPECT_EQ(HumanName(one), "One Again");
    // Still the old name: "two" went from 1.0 to 2.0, so the reload leaves the loaded definition
    // alone and does not count it as updated.
    EXPECT_EQ(HumanName(Lookup("com.quillbay.two")), "Two");
    EXPECT_EQ(HumanName(Lookup("com.quillbay.three")), "Three");
    // The folder adds one, two and three. The broken file contributes nothing and the update of
    // "one" replaces its entry.
    EXPECT_EQ(itsDatabase->GetProbeTypeCount(), kShipped + 3);
    // The version is printed in hexadecimal, so 1.0, held as 0x10000, appears as 10000.
    EXPECT_NE(itsDebug.itsText.find("Updated probe: com.quillbay.one, version 10000\r"), std::string::npos);
    EXPECT_NE(itsDebug.itsText.find("Added probe: com.quillbay.three, version 10000\r"), std::string::npos);
    EXPECT_NE(itsDebug.itsText.find("Error loading probe: broken\r"), std::string::npos);
}

TEST_F(ProbeDatabaseTest, UnknownIDsAnswerEmptyWithADebugLine) {
    Start();
    // Filled with a three-character Pascal string beforehand, so the empty result shows that the
    // call clears the buffer and does not leave it as it was.
    Str255 name = "\x03old";
    itsDatabase->GetProbeName(12345, name);
    EXPECT_EQ(P(name), "");
    EXPECT_EQ(itsDatabase->GetProbeParameters(0), nullptr);
    EXPECT_FALSE(itsDatabase->IsAddressTypeLegal(-4, kIPTransport));
    EXPECT_EQ(itsDatabase->AllocRouter(12345), nullptr);
    EXPECT_EQ(itsDatabase->GetProbeSNMPRouterQuery(777), nullptr);
    EXPECT_FALSE(itsDatabase->UseSnmpV2c(777));
    EXPECT_NE(itsDebug.itsText.find("CProbeTypeDatabase::GetProbeName - can't find probe id = 12345\r"),
              std::string::npos);
    EXPECT_NE(itsDebug.itsText.find("GetProbeSNMPRouterQuery - can't find probe id = 777\r"), std::string::npos);
    // An unknown ID is an ordinary condition, for instance in data from elsewhere: it gives a
    // debug line but must not be recorded as a bug report.
    EXPECT_EQ(tqtest::RecordedBugReports().size(), 0u);
}

TEST_F(ProbeDatabaseTest, TheRegistrarBindsTheKindsThatExistAndReportsTheRest) {
    Start();
    // Every probe type has a device kind; the non-polling one for those
    // whose own kind this program lacks.
    for (const char* name : {"com.quillbay.nonpolling", "com.quillbay.local"})
        EXPECT_TRUE(Type(name)->IsRouterRegistered(&CNonPollingRouter::Alloc)) << name;
    std::string reported;
    EXPECT_TRUE(Type("com.quillbay.ping")->IsRouterRegistered(&CPingRouter::Alloc));
    EXPECT_TRUE(Type("com.quillbay.automatic")->IsRouterRegistered(&CAutomaticRouter::Alloc));
    const std::pair<const char*, RouterAllocator> kDatagramKinds[] = {
        {"com.quillbay.dns", &CDNSRouter::Alloc},         {"com.quillbay.dhcp", &CBootpRouter::Alloc},
        {"com.quillbay.ntp", &CNTPRouter::Alloc},         {"com.quillbay.radius", &CRADIUSRouter::Alloc},
        {"com.quillbay.keyserver", &CKeyServerRouter::Alloc}, {"com.quillbay.udplistener", &CUDPListenRouter::Alloc},
        {"com.quillbay.boltwatch", &CBoltWatchRouter::Alloc}, {"com.quillbay.rtmp", &CRTMPRouter::Alloc},
        {"com.quillbay.camar", &CNEDRouter::Alloc}};
    // Checks both sides of a binding: the type holds exactly this allocator, and the registrar did
    // not complain about the name while binding.
    for (const auto& [name, alloc] : kDatagramKinds) {
        EXPECT_TRUE(Type(name)->IsRouterRegistered(alloc)) << name;
        EXPECT_EQ(itsDebug.itsText.find(std::string("No allocator function for \"") + name + "\""), std::string::npos);
    }
    // The SNMP kinds, which the probe list marks as SNMP.
    SKForgetObject<CHandleStream> list(CHandleStream::OpenOutputStream(nullptr, 4096));
    itsDatabase->SaveProbeListXML(list.Get());
    Handle h = list->GetStreamHandle();
    // Copied into a string because the handle belongs to the stream; the length comes from the
    // handle, as its data is not terminated.
    const std::string listed(*h, size_t(XGetHandleSize(h)));
    for (const char* name : {"com.quillbay.snmp", "com.quillbay.snmpv2c", "com.quillbay.snmp.airport",
                             "com.quillbay.snmp.aironet", "com.quillbay.snmp.karlnet"}) {
        EXPECT_TRUE(Type(name)->IsRouterRegistered(&CSNMPRouter::Alloc)) << name;
        EXPECT_TRUE(itsDatabase->IsSnmpProbeID(Lookup(name))) << name;
        // The closing quote and the space are part of the search, so "com.quillbay.snmp" cannot
        // match the entry of "com.quillbay.snmpv2c" or "com.quillbay.snmp.airport".
        const size_t at = listed.find(std::string("<probe id='") + name + "' ");
        ASSERT_NE(at, std::string::npos) << name;
        // The search stops at the end of this start tag. Without the cut, a snmp='true' in a later
        // entry would satisfy the check.
        EXPECT_NE(listed.substr(at, listed.find('>', at) - at).find(" snmp='true'"), std::string::npos) << name;
    }
    EXPECT_FALSE(itsDatabase->IsSnmpProbeID(Lookup("com.quillbay.ping")));
    for (const char* name : {"com.quillbay.map.status"}) {
        // A type without a device kind of its own still gets an allocator, the one for unknown
        // types, so that it can be put on a map. The debug line is what tells it from a type bound
        // to its own kind.
        EXPECT_TRUE(Type(name)->IsRouterRegistered(&UProbeTypeRegistrar::AllocUnknownRouter)) << name;
        EXPECT_NE(itsDebug.itsText.find(std::string("CProbeTypeDatabase: No allocator function for \"") + name +
                                        "\"\r"),
                  std::string::npos)
            << name;
    }
    for (const char* quiet :
         {"com.quillbay.icmp", "com.quillbay.atecho", "com.quillbay.nonpolling", "com.quillbay.ping",
          "com.quillbay.automatic"})
        EXPECT_EQ(itsDebug.itsText.find(std::string("No allocator function for \"") + quiet + "\""), std::string::npos);
    // Follows the fallback through to a device: allocating a map status probe gives a non-polling
    // one.
    CRouter* device = RProbeTypeID("com.quillbay.map.status"_p).AllocRouter();
    EXPECT_NE(dynamic_cast<CNonPollingRouter*>(device), nullptr);
    CObject::ForgetCObject(&device);
}

TEST_F(ProbeDatabaseTest, TheProbeListHoldsTheVisibleTypesAndParsesInPython) {
    // The apostrophe, angle brackets and ampersand all need escaping in XML, and they appear in
    // the ID, the human name, a parameter's name and its value, so attributes and element text are
    // both covered.
    WriteProbe("quote", Definition("o'neil", "O'Neil's <Probe>", "1.0", "port_number=\"7\"\n") +
                            "<parameters>\n\"It's\" = \"a 'b' & c\"\n</parameters>\n");
    Start();
    SKForgetObject<CHandleStream> out(CHandleStream::OpenOutputStream(nullptr, 4096));
    // The header goes into the stream first, so that it and the list together form one document
    // for the parser. It is passed as an argument to "%s" and not as the format, so a percent sign
    // in it would do no harm.
    out->Printf("%s", kXMLHeader);
    itsDatabase->SaveProbeListXML(out.Get());
    Handle h = out->GetStreamHandle();
    std::string path = itsWorld.Scratch("list.xml");
    tqtest::WriteFileBytes(path, std::string(*h, size_t(XGetHandleSize(h))));
    std::string listed = tqtest::RunOracle(
        "python3 -c \"import xml.etree.ElementTree as E\n"
        "for p in E.parse('" + path + "').getroot(): print(p.get('id'), '|', p.get('name'), '|', "
        "[(q.get('name'), q.text) for q in p.find('parameters')])\"");
    // The expected text is Python's own notation for a list of pairs: strings with an apostrophe
    // inside are shown in double quotes, others in single ones. The values must be back in their
    // unescaped form.
    EXPECT_NE(listed.find("com.quillbay.o'neil | O'Neil's <Probe> | [(\"It's\", \"a 'b' & c\")]\n"),
              std::string::npos)
        << listed;
    EXPECT_NE(listed.find("com.quillbay.demo | Demo Probe | [('Link Count', '10'), ('Loop %', '50')]\n"),
              std::string::npos);
    EXPECT_EQ(listed.find("com.quillbay.icmp"), std::string::npos);  // invisible
    size_t lines = 0;
    for (char c : listed) lines += c == '\n';
    // The script prints one line for each probe, so newlines are counted: 65 - 8 + 1 = 58.
    EXPECT_EQ(lines, size_t(kShipped) - kShippedInvisible + 1);  // and 1 from the folder
}

TEST_F(ProbeDatabaseTest, TheInstallCacheCarriesTheProbesFolder) {
    // The program seems to live in a folder of the test's own (the cache
    // goes beside it) while its resources stay those of this program.
    std::string saved = XGetApplicationName(FALSE);
    std::string bin = itsWorld.Scratch("bin");
    mkdir(bin.c_str(), 0755);
    // The link gives the program a second path in the scratch folder while still leading to the
    // real executable.
    ASSERT_EQ(symlink(saved.c_str(), (bin + "/topowatcherd").c_str()), 0);
    // Passes the path as argv[0], from which the platform layer takes the program's location. This
    // is process-wide state, so the last line of the test sets it back.
    auto setProgram = [](const std::string& path) {
        const char* argv[] = {path.c_str(), nullptr};
        XPlatformParseArguments(1, argv);
    };
    setProgram(bin + "/topowatcherd");
    WriteProbe("cached one", Definition("cached", "Cached", "1.0"));
    Start();
    itsDatabase->CompressExternalProbes();
    std::string cache = bin + "/Topowatcher Install Cache";
    ASSERT_TRUE(tqtest::PathExists(cache));
    itsDatabase->CompressExternalProbes();  // the first cache moves aside
    // The three entries are the link to the program, the new cache and the earlier cache under
    // another name. Two would mean that the second run had overwritten the first cache.
    EXPECT_EQ(tqtest::RunOracle("ls '" + bin + "' | wc -l"), "3\n");
    gProbeTypeDatabase = nullptr;
    CObject::ForgetCObject(&itsDatabase);

    // A first start with the cache: its definition loads, and the new
    // folder holds the built-in files only.
    tqtest::RunOracle("rm -r '" + ProbesFolder() + "'");
    Start();
    EXPECT_EQ(HumanName(Lookup("com.quillbay.cached")), "Cached");
    EXPECT_FALSE(tqtest::PathExists(ProbesFolder() + "/cached one"));
    EXPECT_EQ(tqtest::RunOracle("ls '" + ProbesFolder() + "' | wc -l"), std::to_string(kShipped) + "\n");

    // Unpacking the cache puts the old folder aside.
    XFile cacheFile(cache.c_str());
    itsDatabase->ExpandExternalProbes(&cacheFile);
    // Just the packed file is there: the built-in files that the last start wrote went aside with
    // the old folder instead of being mixed with the unpacked one.
    EXPECT_EQ(tqtest::RunOracle("ls '" + ProbesFolder() + "'"), "cached one\n");
    // grep -c counts the lines with "Probes" in them: the new folder and the one moved aside.
    EXPECT_EQ(tqtest::RunOracle("ls '" + itsWorld.Scratch("settings") + "' | grep -c Probes"), "2\n");
    setProgram(saved);
}

// Through the map model, with the database in place of the map tests'
// small table.
class ProbeDatabaseMapTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        itsDatabase = New<CProbeTypeDatabase>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
        // A single type is enough here, because the non-polling kind is also the one that
        // placeholders use.
        std::string text = Definition("nonpolling", "Non-Polling", "1.1", "address_type=\"IP,AT\"\n");
        SKForgetHandle h(XNewHandle(text.data(), SInt32(text.size())));
        SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(h.Get(), 256));
        itsDatabase->LoadProbe(stream.Get(), "nonpolling"_p);
        // LoadProbe reads just the definition; this binds the device kinds to the loaded types,
        // and has to come after the load to find them.
        UProbeTypeRegistrar::RegisterRouters(itsDatabase);
        // Set before MakeMap, so the map works with this database from the start and not with the
        // small table.
        gProbeTypeDatabase = itsDatabase;
        MakeMap();
    }
    void TearDown() override {
        // The map goes first, while the types of its devices still exist. The global then returns
        // to the base fixture's table before this database is released and the base class cleans
        // up.
        CObject::ForgetCObject(&itsMap);
        gProbeTypeDatabase = itsProbes;
        CObject::ForgetCObject(&itsDatabase);
        MapFixture::TearDown();
    }
    CRouter* AddDevice(SInt32 probe) {
        SKNodeAddr addr;
        SInt16 error = 0;
        EXPECT_TRUE(addr->SpecifyAddress("10.0.0.1"_p, &error));
        return itsMap->AddRouter(RProbeTypeID(probe), addr, nullptr, 0);
    }
    CProbeTypeDatabase* itsDatabase = nullptr;
};

TEST_F(ProbeDatabaseMapTest, OldProtocolsMakeNonPollingPlaceholdersAndUnknownIDsNoDevice) {
    tqtest::CapturingDebug debug;
    CRouter* placeholder = AddDevice(-99);
    ASSERT_NE(dynamic_cast<CNonPollingRouter*>(placeholder), nullptr);
    Str255 name;
    placeholder->GetProbeTypeID().GetHumanName(name);
    EXPECT_EQ(P(name), "Unknown Probe #1");
    // A placeholder has nothing it could ask its device, so its timer must have polling switched
    // off.
    EXPECT_FALSE(placeholder->GetTimer()->IsPollingEnabled());
    EXPECT_EQ(itsMap->GetNumRouters(), 1);
    CRouter* plain = AddDevice(RProbeTypeID("com.quillbay.nonpolling"_p).GetProbeTypeID());
    EXPECT_NE(dynamic_cast<CNonPollingRouter*>(plain), nullptr);

    // Remembers the count so far, because the recorded reports may include some from before this
    // step.
    size_t reports = tqtest::RecordedBugReports().size();
    try {
        AddDevice(12345);
        ADD_FAILURE() << "a device for an unknown probe type";
    } catch (const XPlatform_Exception& e) {
        // Adding a device of an unknown type is refused by an exception with the parameter error
        // code, not by a null result. The failure line above it catches the case where nothing is
        // thrown.
        EXPECT_EQ(e.code, kErrParam);
    }
    EXPECT_EQ(tqtest::RecordedBugReports().size(), reports);
    // Still the two devices from before: the refused one left nothing behind on the map.
    EXPECT_EQ(itsMap->GetNumRouters(), 2);
}

}  // namespace
