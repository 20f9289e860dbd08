// The shipped web, mail and directory scripts, as the daemon loads them,
// polled by TCP script devices against real servers on 127.0.0.1: a
// Python web server (plain and TLS) and openssl s_server, aiosmtpd (plain
// and with STARTTLS), dovecot (POP3, IMAP, IMAPS) and slapd (LDAP,
// LDAPS). Each reaches OKAY, and its failures give the script's status
// and reason. TLS servers are trusted through the "Certificates" folder
// and checked against the device's DNS name, sent as server name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "CTCPProbeInfo.h"
#include "TestPeers.h"
#include "support/PacketCapture.h"
#include "support/StreamText.h"
#include "support/TCPProbeFixture.h"
#include "support/TLSTestSupport.h"

namespace {

using tqtest::PeerProcess;
using tqtest::ScriptParams;

const char* const kPython = "/usr/bin/python3";

struct Outcome {
    SInt16 status;
    ThresholdLevel level;
    std::string reason;
    std::string info;
};

class ShippedScriptTest : public tqtest::TCPProbeFixture {
protected:
    void SetUp() override { SetUpTCP(); }
    // The shipped definition of that resource file.
    SInt32 Shipped(const std::string& file) {
        return LoadType(file, tqtest::ReadFileBytes(std::string(TQ_SOURCE_DIR) + "/source/daemon/Resources/PrTy/" + file));
    }
    // A new device of the type polled once; its status, level, reason and
    // information text once the result came.
    Outcome Poll(SInt32 type, UInt16 port, const ScriptParams& params, const std::string& dnsName = "",
                 const std::string& address = "127.0.0.1") {
        CTCPProbeRouter* device = AddDevice(type, port, params, address);
        if (!device) return {};
        if (!dnsName.empty()) device->SetDNSNBPName(tqtest::MakeP(dnsName).data());
        const size_t before = Done();
        itsTick += 1;
        EXPECT_TRUE(TurnTCP(itsTick, [&] { return Done() > before; }, 20000));
        // The dispatcher hands the result on within the same poll.
        Str255 reason;
        device->GetThreshReason(reason);
        Outcome out{device->GetStatus(), device->GetThreshLevel(), tqtest::P(reason),
                    tqtest::Printed([device](CStream* s) { device->PrintLongInfo(s); })};
        device->Dispose();
        // The connection closes before the next test.
        EXPECT_TRUE(TurnTCP(itsTick, [&] { return itsServer->GetNumConnections() == 0; }));
        return out;
    }
    std::string Data(const std::string& name) { return std::string(TQ_SOURCE_DIR) + "/tests/probes/data/peers/" + name; }
    // A certificate for 127.0.0.1 and web.test, self-signed, and trusted
    // through the "Certificates" folder when `trusted`.
    void MakeServerCertificate(const std::string& san, bool trusted) {
        tlstest::MakeSelfSigned(itsDir.File("server.pem"), itsDir.File("server.key"), "/CN=tq test server", san);
        if (trusted)
            tqtest::RunOracle("cp '" + itsDir.File("server.pem") + "' '" + itsWorld.MakeCertificates() + "/server.pem'");
    }

    tlstest::SettingsWorld itsWorld;
    tqtest::TempDir itsDir;
    UInt32 itsTick = 0;
};

// Expects each part of an outcome.
void ExpectOutcome(const Outcome& out, SInt16 status, ThresholdLevel level, const std::string& reason,
                   const std::string& info) {
    EXPECT_EQ(out.status, status) << out.reason;
    EXPECT_EQ(out.level, level) << out.reason;
    EXPECT_EQ(out.reason, reason);
    EXPECT_NE(out.info.find(info), std::string::npos) << out.info;
}

TEST_F(ShippedScriptTest, WebScriptsAgainstAPythonWebServer) {
    TQ_REQUIRE_TOOL("python3");
    const UInt16 port = tqtest::FreeTcpPort();
    PeerProcess web({kPython, Data("web_peer.py"), std::to_string(port)});
    ASSERT_TRUE(web.WaitForTcpPort(port)) << web.Output();
    const SInt32 http = Shipped("150 tcp.http"), post = Shipped("152 tcp.http.cgi.post"),
                 proxy = Shipped("153 tcp.http.proxy"), redirect = Shipped("154 tcp.http.redirect");
    struct Case {
        SInt32 type;
        ScriptParams params;
        SInt16 status;
        ThresholdLevel level;
        const char* reason;
        const char* info;
    } cases[] = {
        {http, {{"URL Path", "/"}}, kNodeUp, kThresholdOkay, "", "HTTP/1.0 200 OK"},
        {http, {{"URL Path", "/private"}, {"User Name", "probe"}, {"Password", "s3cret word"}}, kNodeUp,
         kThresholdOkay, "", "200 OK"},
        {http, {{"URL Path", "/private"}, {"User Name", "probe"}, {"Password", "wrong"}}, kNodeUp, kThresholdAlarm,
         "HTTP/1.0 401 Unauthorized", "401"},
        {http, {{"URL Path", "/vhost"}, {"Host Name", "www.virtual.test"}}, kNodeUp, kThresholdOkay, "", "200 OK"},
        {http, {{"URL Path", "/vhost"}}, kNodeUp, kThresholdAlarm, "HTTP/1.0 404 Not Found", "404"},
        {http, {{"URL Path", "/missing"}}, kNodeUp, kThresholdAlarm, "HTTP/1.0 404 Not Found", "404"},
        {post, {{"URL Path", "/cgi-bin/form"}, {"Post Data", "probe=topowatcher"},
                {"Expected Text", "Thanks for probe=topowatcher"}},
         kNodeUp, kThresholdOkay, "", "200 OK"},
        {post, {{"URL Path", "/cgi-bin/form"}, {"Post Data", "a=b"}, {"Expected Text", "Thanks for c=d"}}, kNodeUp,
         kThresholdAlarm, "The answer did not contain the expected text.", "200 OK"},
        {redirect, {{"URL Path", "/old"}, {"Redirect To", "new.example/place"}}, kNodeUp, kThresholdOkay, "",
         "Location: http://new.example/place"},
        {redirect, {{"URL Path", "/old"}, {"Redirect To", "elsewhere.example"}}, kNodeUp, kThresholdAlarm,
         "Redirected elsewhere: Location: http://new.example/place", "301"},
        {redirect, {{"URL Path", "/"}}, kNodeUp, kThresholdAlarm, "Not redirected: HTTP/1.0 200 OK", "200"},
        {proxy, {{"Web Page", "http://www.example.com/page"}}, kNodeUp, kThresholdOkay, "", "Proxy status"},
        {proxy, {{"Web Page", "http://www.example.com/other"}}, kNodeUp, kThresholdAlarm, "HTTP/1.0 502 Bad Gateway",
         "502"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.front().second + (c.params.size() > 1 ? " " + c.params.back().second : ""));
        Outcome out = Poll(c.type, port, c.params);
        ExpectOutcome(out, c.status, c.level, c.reason, c.info);
    }
}

TEST_F(ShippedScriptTest, SecureWebScriptsAgainstTLSServers) {
    TQ_REQUIRE_TOOL("openssl");
    MakeServerCertificate("IP:127.0.0.1,DNS:web.test", true);
    const SInt32 https = Shipped("156 tcp.https"), post = Shipped("157 tcp.https.cgi.post");
    {
        const UInt16 port = tqtest::FreeTcpPort();
        PeerProcess web({kPython, Data("web_peer.py"), std::to_string(port), itsDir.File("server.pem"),
                         itsDir.File("server.key")});
        ASSERT_TRUE(web.WaitForTcpPort(port)) << web.Output();
        ExpectOutcome(Poll(https, port, {{"URL Path", "/"}}), kNodeUp, kThresholdOkay, "", "HTTP/1.0 200 OK");
        ExpectOutcome(Poll(post, port, {{"URL Path", "/cgi-bin/form"}, {"Post Data", "x=1"}, {"Expected Text", "x=1"}}),
                       kNodeUp, kThresholdOkay, "", "200 OK");
        ExpectOutcome(Poll(https, port, {{"URL Path", "/missing"}}), kNodeUp, kThresholdAlarm,
                       "HTTP/1.0 404 Not Found", "404");
    }
    tqtest::WriteFileBytes(itsDir.File("index.html"), "<html>hello</html>\n");
    const UInt16 port = tqtest::FreeTcpPort();
    PeerProcess server({"openssl", "s_server", "-WWW", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                        itsDir.File("server.pem"), "-key", itsDir.File("server.key")},
                       {.workDir = itsDir.Path()});
    ASSERT_TRUE(server.WaitForTcpPort(port)) << server.Output();
    ExpectOutcome(Poll(https, port, {{"URL Path", "/index.html"}}), kNodeUp, kThresholdOkay, "", "200 ok");
}

TEST_F(ShippedScriptTest, TLSChecksTheDeviceNameItSends) {
    TQ_REQUIRE_TOOL("openssl");
    TQ_REQUIRE_TOOL("tshark");
    MakeServerCertificate("DNS:web.test", true);
    const SInt32 https = Shipped("156 tcp.https");
    const UInt16 port = tqtest::FreeTcpPort();
    tqtest::WriteFileBytes(itsDir.File("index.html"), "<html>hello</html>\n");
    PeerProcess server({"openssl", "s_server", "-WWW", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                        itsDir.File("server.pem"), "-key", itsDir.File("server.key")},
                       {.workDir = itsDir.Path()});
    ASSERT_TRUE(server.WaitForTcpPort(port)) << server.Output();
    tqtest::PacketCapture capture("lo", "tcp port " + std::to_string(port),
                                  {"frame.number", "tls.handshake.extensions_server_name"});
    ExpectOutcome(Poll(https, port, {{"URL Path", "/index.html"}}, "web.test"), kNodeUp, kThresholdOkay, "",
                   "200 ok");
    bool named = false;
    for (const std::string& line : capture.Lines(8)) named |= line.find("web.test") != std::string::npos;
    EXPECT_TRUE(named) << capture.Text();

    // The same server for a device of another name, and for one without a
    // name (the certificate names no address).
    for (const char* name : {"", "other.test"}) {
        Outcome out = Poll(https, port, {{"URL Path", "/index.html"}}, name);
        EXPECT_EQ(out.status, kNodeDown) << name;
        EXPECT_NE(out.reason.find("certificate was refused"), std::string::npos) << out.reason;
        EXPECT_NE(out.reason.find("mismatch"), std::string::npos) << out.reason;
    }
}

TEST_F(ShippedScriptTest, ASelfSignedServerOutsideCertificatesIsRefused) {
    TQ_REQUIRE_TOOL("openssl");
    MakeServerCertificate("DNS:web.test", false);
    const SInt32 https = Shipped("156 tcp.https");
    const UInt16 port = tqtest::FreeTcpPort();
    PeerProcess server({"openssl", "s_server", "-WWW", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                        itsDir.File("server.pem"), "-key", itsDir.File("server.key")},
                       {.workDir = itsDir.Path()});
    ASSERT_TRUE(server.WaitForTcpPort(port)) << server.Output();
    Outcome out = Poll(https, port, {{"URL Path", "/index.html"}}, "web.test");
    EXPECT_EQ(out.status, kNodeDown);
    EXPECT_NE(out.reason.find("self-signed"), std::string::npos) << out.reason;
}

TEST_F(ShippedScriptTest, MailScriptsAgainstAiosmtpd) {
    TQ_REQUIRE_TOOL("python3");
    MakeServerCertificate("IP:127.0.0.1", true);
    const SInt32 smtp = Shipped("163 tcp.smtp"), smtpTLS = Shipped("164 tcp.smtp.tls");
    {
        const UInt16 plain = tqtest::FreeTcpPort(), tls = tqtest::FreeTcpPort();
        PeerProcess mail({kPython, "-m", "aiosmtpd", "-n", "-l", "127.0.0.1:" + std::to_string(plain)});
        PeerProcess secure({kPython, "-m", "aiosmtpd", "-n", "-l", "127.0.0.1:" + std::to_string(tls), "--tlscert",
                            itsDir.File("server.pem"), "--tlskey", itsDir.File("server.key")});
        ASSERT_TRUE(mail.WaitForTcpPort(plain)) << mail.Output();
        ASSERT_TRUE(secure.WaitForTcpPort(tls)) << secure.Output();
        ExpectOutcome(Poll(smtp, plain, {}), kNodeUp, kThresholdOkay, "", "220 ");
        ExpectOutcome(Poll(smtpTLS, tls, {}), kNodeUp, kThresholdOkay, "", "220 ");
        ExpectOutcome(Poll(smtpTLS, plain, {}), kNodeUp, kThresholdAlarm, "The mail server does not offer STARTTLS.",
                      "220 ");
    }
}

TEST_F(ShippedScriptTest, MailScriptsAgainstDovecot) {
    TQ_REQUIRE_TOOL("dovecot");
    MakeServerCertificate("IP:127.0.0.1", true);
    const SInt32 pop3 = Shipped("162 tcp.pop3"), imap = Shipped("158 tcp.imap4"), imaps = Shipped("159 tcp.imap4.ssl");
    // One user of a password file, whose mail runs as the dovecot user.
    const UInt16 imapPort = tqtest::FreeTcpPort(), imapsPort = tqtest::FreeTcpPort(), pop3Port = tqtest::FreeTcpPort();
    const std::string d = itsDir.Path();
    tqtest::RunOracle("chmod 755 '" + d + "' && mkdir -p '" + d + "/home' '" + d + "/run' '" + d +
                      "/state' && chown dovecot:dovecot '" + d + "/home'");
    tqtest::WriteFileBytes(d + "/users", "probe:{PLAIN}s3cret word\n");
    // The dovecot user is a system account: below dovecot's lowest mail
    // user id, it would be refused the mailbox after a good log-in.
    tqtest::WriteFileBytes(d + "/dovecot.conf",
                           "base_dir = " + d + "/run\nstate_dir = " + d + "/state\n"
                           "log_path = /dev/stderr\nprotocols = imap pop3\nlisten = 127.0.0.1\n"
                           "ssl = yes\nssl_cert = <" + d + "/server.pem\nssl_key = <" + d + "/server.key\n"
                           "disable_plaintext_auth = no\nauth_mechanisms = plain\n"
                           "mail_location = maildir:~/Maildir\nfirst_valid_uid = 1\n"
                           "default_internal_user = dovecot\ndefault_login_user = dovenull\n"
                           "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " + d + "/users\n}\n"
                           "userdb {\n  driver = static\n  args = uid=dovecot gid=dovecot home=" + d + "/home/%u\n}\n"
                           "service imap-login {\n  inet_listener imap {\n    port = " + std::to_string(imapPort) +
                           "\n  }\n  inet_listener imaps {\n    port = " + std::to_string(imapsPort) +
                           "\n    ssl = yes\n  }\n}\n"
                           "service pop3-login {\n  inet_listener pop3 {\n    port = " + std::to_string(pop3Port) +
                           "\n  }\n  inet_listener pop3s {\n    port = 0\n  }\n}\n");
    PeerProcess dovecot({"dovecot", "-F", "-c", d + "/dovecot.conf"});
    ASSERT_TRUE(dovecot.WaitForTcpPort(imapPort)) << dovecot.Output();
    ASSERT_TRUE(dovecot.WaitForTcpPort(imapsPort)) << dovecot.Output();
    ASSERT_TRUE(dovecot.WaitForTcpPort(pop3Port)) << dovecot.Output();
    const ScriptParams user{{"User Name", "probe"}, {"Password", "s3cret word"}};
    const ScriptParams wrong{{"User Name", "probe"}, {"Password", "wrong"}};
    ExpectOutcome(Poll(pop3, pop3Port, {}), kNodeUp, kThresholdOkay, "", "+OK");
    ExpectOutcome(Poll(pop3, pop3Port, user), kNodeUp, kThresholdOkay, "", "+OK");
    Outcome out = Poll(pop3, pop3Port, wrong);
    EXPECT_EQ(out.level, kThresholdAlarm);
    EXPECT_EQ(out.reason.rfind("Log-in refused: -ERR", 0), 0u) << out.reason;
    ExpectOutcome(Poll(imap, imapPort, {}), kNodeUp, kThresholdOkay, "", "* OK");
    ExpectOutcome(Poll(imap, imapPort, user), kNodeUp, kThresholdOkay, "", "* OK");
    out = Poll(imap, imapPort, wrong);
    EXPECT_EQ(out.level, kThresholdAlarm);
    EXPECT_EQ(out.reason.rfind("Log-in refused: tw1 NO", 0), 0u) << out.reason;
    ExpectOutcome(Poll(imaps, imapsPort, user), kNodeUp, kThresholdOkay, "", "* OK");
    EXPECT_EQ(dovecot.Output().find("Error:"), std::string::npos) << dovecot.Output();
}

TEST_F(ShippedScriptTest, DirectoryScriptsAgainstSlapd) {
    TQ_REQUIRE_TOOL("slapd");
    MakeServerCertificate("IP:127.0.0.1", true);
    const SInt32 ldap = Shipped("160 tcp.ldap"), ldaps = Shipped("161 tcp.ldap.ssl");
    const std::string db = itsDir.File("db");
    tqtest::RunOracle("mkdir -p '" + db + "'");
    tqtest::WriteFileBytes(itsDir.File("slapd.conf"),
                           "include /etc/ldap/schema/core.schema\npidfile " + itsDir.File("slapd.pid") +
                               "\nmodulepath /usr/lib/ldap\nmoduleload back_mdb\n"
                               "TLSCertificateFile " + itsDir.File("server.pem") + "\nTLSCertificateKeyFile " +
                               itsDir.File("server.key") + "\ndatabase mdb\nsuffix \"dc=example,dc=org\"\n"
                               "rootdn \"cn=admin,dc=example,dc=org\"\nrootpw secret\ndirectory " + db + "\n");
    const UInt16 port = tqtest::FreeTcpPort(), securePort = tqtest::FreeTcpPort();
    PeerProcess slapd({"slapd", "-f", itsDir.File("slapd.conf"), "-h",
                       "ldap://127.0.0.1:" + std::to_string(port) + "/ ldaps://127.0.0.1:" + std::to_string(securePort) + "/",
                       "-d", "0"});
    ASSERT_TRUE(slapd.WaitForTcpPort(port)) << slapd.Output();
    ASSERT_TRUE(slapd.WaitForTcpPort(securePort)) << slapd.Output();
    const ScriptParams admin{{"Bind Name", "cn=admin,dc=example,dc=org"}, {"Password", "secret"}};
    ExpectOutcome(Poll(ldap, port, {}), kNodeUp, kThresholdOkay, "", "Bind result");
    ExpectOutcome(Poll(ldap, port, admin), kNodeUp, kThresholdOkay, "", "Bind result");
    ExpectOutcome(Poll(ldap, port, {{"Bind Name", "cn=admin,dc=example,dc=org"}, {"Password", "wrong"}}), kNodeUp,
                  kThresholdAlarm, "The directory refused the bind (result 49).", "49");
    ExpectOutcome(Poll(ldaps, securePort, admin), kNodeUp, kThresholdOkay, "", "Bind result");
}

TEST_F(ShippedScriptTest, AServerThatDropsEverythingIsGivenUpAfterTheConnectTimeOut) {
    tqtest::NetNamespace ns("tcpdrop");
    ASSERT_TRUE(ns.Ok());
    ASSERT_TRUE(ns.AddVeth());
    // The namespace takes the connection attempt and never answers it.
    ASSERT_EQ(ns.Run({"ip", "route", "add", "blackhole", ns.HostAddress() + "/32"}), 0);
    const SInt32 http = Shipped("150 tcp.http");
    CTCPProbeRouter* device = AddDevice(http, 80, {{"URL Path", "/"}}, ns.InsideAddress());
    ASSERT_NE(device, nullptr);
    itsTick += 1;
    TurnTCP(itsTick, [&] { return itsServer->GetNumConnections() == 1; });
    TurnTCP(itsTick + 19 * 60, [] { return false; }, 200);
    EXPECT_EQ(Done(), 0u) << "still connecting after 19 seconds";
    ASSERT_TRUE(TurnTCP(itsTick + 20 * 60 + 1, [&] { return Done() == 1; }));
    Str255 reason;
    device->GetThreshReason(reason);
    EXPECT_EQ(tqtest::P(reason), "Gave up connecting to port 80 after 20 seconds.");
    EXPECT_EQ(device->GetStatus(), kNodeDown);
}

}  // namespace
