// The shipped scripts, as the daemon loads them, polled by TCP script
// devices against real servers on 127.0.0.1: a Python web server (plain
// and TLS) and openssl s_server, aiosmtpd (plain and with STARTTLS),
// dovecot (POP3, IMAP, IMAPS), slapd (LDAP, LDAPS), pyftpdlib, the cvs
// password server, pygopherd, INN's news reader server, ngircd, telnetd
// and socat; and against small servers written from the protocols' public
// descriptions where Debian has none (protocol_fakes.py). Each reaches
// OKAY, and its failures (a wrong password, a refusal, a server that says
// nothing) give the script's status and reason. TLS servers are trusted
// through the "Certificates" folder and checked against the device's DNS
// name, sent as server name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CTCPProbeInfo.h"
#include "TestPeers.h"
#include "support/PacketCapture.h"
#include "support/StreamText.h"
#include "support/TCPProbeFixture.h"
#include "support/TLSTestSupport.h"

namespace {

using tqtest::PeerProcess;
using tqtest::ScriptParams;

// Peers written in Python are started by this absolute path, whichever python3 comes first in the
// search path.
const char* const kPython = "/usr/bin/python3";

// What one poll left on a device, copied out before the device is disposed of, so that a caller
// can look at it afterwards.
struct Outcome {
    // Tells whether the service answered at all. A refused log-in or a wrong page still leaves
    // kNodeUp.
    SInt16 status;
    // Sets a good answer apart from a bad one while the status is kNodeUp: kThresholdOkay or
    // kThresholdAlarm.
    ThresholdLevel level;
    // The script's own words for the failure. It is compared as a whole, so an OKAY outcome has to
    // leave it empty.
    std::string reason;
    // The device's long information text, in which the tests look for a part of what the server
    // said.
    std::string info;
};

class ShippedScriptTest : public tqtest::TCPProbeFixture {
protected:
    void SetUp() override { SetUpTCP(); }
    // The shipped definition of that resource file.
    SInt32 Shipped(const std::string& file) {
        // The file's name is both the name the type is loaded under and the last part of the path,
        // so callers must spell it exactly as the Resources folder does, number and blank
        // included. The returned id is what Poll and PollSilent take as type.
        return LoadType(file, tqtest::ReadFileBytes(std::string(TQ_SOURCE_DIR) + "/source/daemon/Resources/PrTy/" + file));
    }
    // A new device of the type polled once; its status, level, reason and
    // information text once the result came.
    Outcome Poll(SInt32 type, UInt16 port, const ScriptParams& params, const std::string& dnsName = "",
                 const std::string& address = "127.0.0.1") {
        // A silence of 0 picks the branch of PollDevice that leaves the clock alone and waits for
        // a real answer.
        return PollDevice(type, port, params, dnsName, address, 0);
    }
    // The same against a peer that never gives what the script waits for:
    // once the connection is up, the clock jumps past the script's idle
    // time-out.
    Outcome PollSilent(SInt32 type, UInt16 port, const ScriptParams& params = {}) {
        // 31 seconds is one more than the longest idle time-out expected here (30), so a single
        // jump ends the wait of the 15 second scripts as well.
        return PollDevice(type, port, params, "", "127.0.0.1", 31);
    }
    // Does the work of both Poll and PollSilent: adds a device, lets it be polled once, copies the
    // result and disposes of the device. `silence` is in seconds of the simulated clock, not of
    // real time.
    Outcome PollDevice(SInt32 type, UInt16 port, const ScriptParams& params, const std::string& dnsName,
                       const std::string& address, UInt32 silence) {
        CTCPProbeRouter* device = AddDevice(type, port, params, address);
        // Without a device the outcome is value-initialised, with zero status and level and empty
        // texts, and nothing is polled.
        if (!device) return {};
        // Has to be set before the first turn, because the handshake of that poll sends the name
        // and checks the certificate against it. An empty name leaves the device without one.
        if (!dnsName.empty()) device->SetDNSNBPName(tqtest::MakeP(dnsName).data());
        // A fixture polls many devices one after another, so a result is recognised by the count
        // growing past this value. It is read before the turn, so that a quick answer is not
        // missed.
        const size_t before = Done();
        // The clock goes on from the previous poll and never back, since itsTick outlives the
        // call.
        itsTick += 1;
        if (silence) {
            // Connected first: a jump before would pass the connect
            // time-out instead. The map does not turn at the jump, so the
            // device is not polled anew.
            EXPECT_TRUE(TurnTCP(itsTick, [&] { return tqtest::EstablishedTo(port) > 0; }));
            // The condition is never true, so this runs for its whole allowance: the script gets
            // to see the connection and whatever the peer sent at once before the clock moves.
            PollTCP([] { return false; }, 100);
            // Whatever the peer sends at first (a prompt that is not the
            // one waited for) comes in real time: each jump that finds the
            // connection idle ends the wait.
            bool done = false;
            // Data that arrives just before a jump starts the idle wait again, so one jump may not
            // be enough. Ten bound the loop when no result ever comes.
            for (int jump = 0; jump < 10 && !done; ++jump) {
                // The clock counts 60 ticks to the second: 31 seconds are 1860 ticks.
                itsTick += silence * 60;
                itsTicks.Set(itsTick);
                // Real time is given after each jump, so that the time-out is noticed and its
                // result delivered before the clock moves again.
                done = PollTCP([&] { return Done() > before; }, 2000);
            }
            // An expectation and not an assertion: after a failure the device must still be read
            // and disposed of below, or it would go on into the next poll.
            EXPECT_TRUE(done);
        } else {
            // The clock stands still at itsTick while the answer comes in real time, so no
            // time-out of the script can run out here, however slow the peer is.
            EXPECT_TRUE(TurnTCP(itsTick, [&] { return Done() > before; }, 20000));
        }
        // The dispatcher hands the result on within the same poll.
        Str255 reason;
        device->GetThreshReason(reason);
        // Everything is copied as values here, because the device may not be touched once Dispose
        // has been called.
        Outcome out{device->GetStatus(), device->GetThreshLevel(), tqtest::P(reason),
                    tqtest::Printed([device](CStream* s) { device->PrintLongInfo(s); })};
        // Each poll gets a device of its own, so no status, reason or open connection carries over
        // from one case to the next.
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
        // Only the certificate is copied, not the key. Without the copy the server still presents
        // the same certificate, but the probe has no reason to trust it.
        if (trusted)
            tqtest::RunOracle("cp '" + itsDir.File("server.pem") + "' '" + itsWorld.MakeCertificates() + "/server.pem'");
    }

    // Holds the settings the daemon code reads in a test, among them the "Certificates" folder.
    tlstest::SettingsWorld itsWorld;
    // Takes the servers' files: certificate and key, configurations, password files and the
    // folders they serve.
    tqtest::TempDir itsDir;
    // The simulated time in ticks, 60 to the second. PollDevice only ever adds to it.
    UInt32 itsTick = 0;
};

// Expects each part of an outcome.
void ExpectOutcome(const Outcome& out, SInt16 status, ThresholdLevel level, const std::string& reason,
                   const std::string& info) {
    // Expectations rather than assertions, so that one wrong poll shows all four differences and
    // the remaining cases still run. The reason is printed along, as it mostly explains a wrong
    // status or level.
    EXPECT_EQ(out.status, status) << out.reason;
    EXPECT_EQ(out.level, level) << out.reason;
    // The reason must match to the letter, whereas the information text, which also holds changing
    // details, need only contain the given part.
    EXPECT_EQ(out.reason, reason);
    EXPECT_NE(out.info.find(info), std::string::npos) << out.info;
}

// One server answers all cases, and each row polls a new device. Every row expects kNodeUp: a
// server that answers 401, 404 or 502 is alive, so the script raises an alarm with the status line
// as its reason instead of calling the device down.
TEST_F(ShippedScriptTest, WebScriptsAgainstAPythonWebServer) {
    TQ_REQUIRE_TOOL("python3");
    const UInt16 port = tqtest::FreeTcpPort();
    PeerProcess web({kPython, Data("web_peer.py"), std::to_string(port)});
    ASSERT_TRUE(web.WaitForTcpPort(port)) << web.Output();
    // Each type is loaded once and then shared by its rows.
    const SInt32 http = Shipped("150 tcp.http"), post = Shipped("152 tcp.http.cgi.post"),
                 proxy = Shipped("153 tcp.http.proxy"), redirect = Shipped("154 tcp.http.redirect");
    // One poll: the script and its parameters, then what ExpectOutcome compares.
    struct Case {
        SInt32 type;
        // Must not be empty, as the trace below reads its first and last entry.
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
        // Names the failing row by its first and last parameter value: the row with the bad
        // password reads "/private wrong", one with a single parameter just "/missing".
        SCOPED_TRACE(c.params.front().second + (c.params.size() > 1 ? " " + c.params.back().second : ""));
        Outcome out = Poll(c.type, port, c.params);
        ExpectOutcome(out, c.status, c.level, c.reason, c.info);
    }
}

TEST_F(ShippedScriptTest, SecureWebScriptsAgainstTLSServers) {
    TQ_REQUIRE_TOOL("openssl");
    // The devices here have no DNS name, so the check is against the address and the IP entry is
    // what lets them through.
    MakeServerCertificate("IP:127.0.0.1,DNS:web.test", true);
    const SInt32 https = Shipped("156 tcp.https"), post = Shipped("157 tcp.https.cgi.post");
    {
        const UInt16 port = tqtest::FreeTcpPort();
        // The same peer script as for plain HTTP. The certificate and key as further arguments
        // make it speak TLS.
        PeerProcess web({kPython, Data("web_peer.py"), std::to_string(port), itsDir.File("server.pem"),
                         itsDir.File("server.key")});
        ASSERT_TRUE(web.WaitForTcpPort(port)) << web.Output();
        ExpectOutcome(Poll(https, port, {{"URL Path", "/"}}), kNodeUp, kThresholdOkay, "", "HTTP/1.0 200 OK");
        ExpectOutcome(Poll(post, port, {{"URL Path", "/cgi-bin/form"}, {"Post Data", "x=1"}, {"Expected Text", "x=1"}}),
                       kNodeUp, kThresholdOkay, "", "200 OK");
        // A secure connection changes nothing in the verdict: a 404 inside TLS is an alarm on a
        // device that is up, not a failed connection.
        ExpectOutcome(Poll(https, port, {{"URL Path", "/missing"}}), kNodeUp, kThresholdAlarm,
                       "HTTP/1.0 404 Not Found", "404");
        // The text to look for in the answer, as URL devices that became
        // secure web devices give it.
        ExpectOutcome(Poll(https, port,
                           {{"URL Path", "/private"},
                            {"Expected Text", "ok"},
                            {"User Name", "probe"},
                            {"Password", "s3cret word"}}),
                      kNodeUp, kThresholdOkay, "", "200 OK");
        // The page itself is delivered with 200, so the alarm comes from the text comparison alone
        // and the information still shows the good status line.
        ExpectOutcome(Poll(https, port, {{"URL Path", "/"}, {"Expected Text", "Welcome"}}), kNodeUp, kThresholdAlarm,
                      "The answer did not contain the expected text.", "200 OK");
    }
    // s_server -WWW serves files relative to its working directory, so the page must lie in the
    // folder given as workDir.
    tqtest::WriteFileBytes(itsDir.File("index.html"), "<html>hello</html>\n");
    const UInt16 port = tqtest::FreeTcpPort();
    PeerProcess server({"openssl", "s_server", "-WWW", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                        itsDir.File("server.pem"), "-key", itsDir.File("server.key")},
                       {.workDir = itsDir.Path()});
    ASSERT_TRUE(server.WaitForTcpPort(port)) << server.Output();
    // s_server writes its status line with a small "ok", unlike the Python server above.
    ExpectOutcome(Poll(https, port, {{"URL Path", "/index.html"}}), kNodeUp, kThresholdOkay, "", "200 ok");
}

// The same server and trusted certificate are polled under three names: the right one, none and
// another. Only the name differs, so only the name can decide.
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
    // The capture must be running before the poll, as the server name travels only in the client's
    // first handshake message.
    tqtest::PacketCapture capture("lo", "tcp port " + std::to_string(port),
                                  {"frame.number", "tls.handshake.extensions_server_name"});
    // The connection goes to 127.0.0.1. The name is not needed to reach the server, only for the
    // handshake.
    ExpectOutcome(Poll(https, port, {{"URL Path", "/index.html"}}, "web.test"), kNodeUp, kThresholdOkay, "",
                   "200 ok");
    bool named = false;
    // Most packets carry no server name and give an empty field, so it is enough that one line has
    // it.
    for (const std::string& line : capture.Lines(8)) named |= line.find("web.test") != std::string::npos;
    EXPECT_TRUE(named) << capture.Text();

    // The same server for a device of another name, and for one without a
    // name (the certificate names no address).
    for (const char* name : {"", "other.test"}) {
        // An empty name makes the check fall back to the address, which the certificate does not
        // list.
        Outcome out = Poll(https, port, {{"URL Path", "/index.html"}}, name);
        // Down and not an alarm: without an accepted certificate no request is made, so there is
        // no answer to judge.
        EXPECT_EQ(out.status, kNodeDown) << name;
        EXPECT_NE(out.reason.find("certificate was refused"), std::string::npos) << out.reason;
        // OpenSSL words a wrong host name and a wrong address differently. This word is common to
        // both, so one check serves both names.
        EXPECT_NE(out.reason.find("mismatch"), std::string::npos) << out.reason;
    }
}

TEST_F(ShippedScriptTest, ASelfSignedServerOutsideCertificatesIsRefused) {
    TQ_REQUIRE_TOOL("openssl");
    // The name fits the device polled below, so the lack of trust is the only thing left that can
    // fail.
    MakeServerCertificate("DNS:web.test", false);
    const SInt32 https = Shipped("156 tcp.https");
    const UInt16 port = tqtest::FreeTcpPort();
    PeerProcess server({"openssl", "s_server", "-WWW", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                        itsDir.File("server.pem"), "-key", itsDir.File("server.key")},
                       {.workDir = itsDir.Path()});
    ASSERT_TRUE(server.WaitForTcpPort(port)) << server.Output();
    Outcome out = Poll(https, port, {{"URL Path", "/index.html"}}, "web.test");
    EXPECT_EQ(out.status, kNodeDown);
    // Ties the refusal to trust: a name that did not fit would give another reason.
    EXPECT_NE(out.reason.find("self-signed"), std::string::npos) << out.reason;
}

// A server that ends the handshake (TLS 1.2 only, it demands a client
// certificate the probe does not have): the connection was made, so the
// reason is the failed handshake in OpenSSL's words, not a connect that
// gave up.
TEST_F(ShippedScriptTest, AFailedHandshakeIsReportedWithOpenSSLsReason) {
    TQ_REQUIRE_TOOL("openssl");
    // Trusted and good for the address, so the probe accepts the server and the handshake fails
    // only on the server's side.
    MakeServerCertificate("IP:127.0.0.1", true);
    const UInt16 port = tqtest::FreeTcpPort();
    // The capital -Verify demands a client certificate, where -verify would merely ask for one. In
    // TLS 1.3 the client has finished its handshake before such a refusal reaches it, so 1.2 is
    // needed to have the failure fall within the handshake.
    PeerProcess server({"openssl", "s_server", "-WWW", "-tls1_2", "-Verify", "1", "-accept",
                        "127.0.0.1:" + std::to_string(port), "-cert", itsDir.File("server.pem"), "-key",
                        itsDir.File("server.key")},
                       {.workDir = itsDir.Path()});
    ASSERT_TRUE(server.WaitForTcpPort(port)) << server.Output();
    Outcome out = Poll(Shipped("156 tcp.https"), port, {{"URL Path", "/index.html"}});
    EXPECT_EQ(out.status, kNodeDown);
    // rfind with position 0 can match only at the very start, so this asks whether the reason
    // begins with the text. The same form is used below wherever the rest of a reason is the
    // server's own wording.
    EXPECT_EQ(out.reason.rfind("The secure handshake failed: ", 0), 0u) << out.reason;
    EXPECT_NE(out.reason.find("alert handshake failure"), std::string::npos) << out.reason;
}

// Both scripts start on a plain connection. The TLS one goes over to encryption on the same port
// by STARTTLS, which is why it can also be pointed at the server that has none.
TEST_F(ShippedScriptTest, MailScriptsAgainstAiosmtpd) {
    TQ_REQUIRE_TOOL("python3");
    MakeServerCertificate("IP:127.0.0.1", true);
    const SInt32 smtp = Shipped("163 tcp.smtp"), smtpTLS = Shipped("164 tcp.smtp.tls");
    {
        const UInt16 plain = tqtest::FreeTcpPort(), tls = tqtest::FreeTcpPort();
        // -n keeps aiosmtpd from changing to the user nobody, which it would otherwise try at the
        // start.
        PeerProcess mail({kPython, "-m", "aiosmtpd", "-n", "-l", "127.0.0.1:" + std::to_string(plain)});
        // These two options make the server offer STARTTLS. They do not make it speak TLS from the
        // first byte.
        PeerProcess secure({kPython, "-m", "aiosmtpd", "-n", "-l", "127.0.0.1:" + std::to_string(tls), "--tlscert",
                            itsDir.File("server.pem"), "--tlskey", itsDir.File("server.key")});
        ASSERT_TRUE(mail.WaitForTcpPort(plain)) << mail.Output();
        ASSERT_TRUE(secure.WaitForTcpPort(tls)) << secure.Output();
        ExpectOutcome(Poll(smtp, plain, {}), kNodeUp, kThresholdOkay, "", "220 ");
        ExpectOutcome(Poll(smtpTLS, tls, {}), kNodeUp, kThresholdOkay, "", "220 ");
        // The greeting arrived, so the device is up. What the server does not offer is only an
        // alarm.
        ExpectOutcome(Poll(smtpTLS, plain, {}), kNodeUp, kThresholdAlarm, "The mail server does not offer STARTTLS.",
                      "220 ");
    }
}

// One dovecot serves three ports: POP3, IMAP, and IMAP inside TLS. Each plain port is tried
// without a log-in, with the right password and with a wrong one, the TLS port with the right one
// only.
TEST_F(ShippedScriptTest, MailScriptsAgainstDovecot) {
    TQ_REQUIRE_TOOL("dovecot");
    MakeServerCertificate("IP:127.0.0.1", true);
    const SInt32 pop3 = Shipped("162 tcp.pop3"), imap = Shipped("158 tcp.imap4"), imaps = Shipped("159 tcp.imap4.ssl");
    // One user of a password file, whose mail runs as the dovecot user.
    const UInt16 imapPort = tqtest::FreeTcpPort(), imapsPort = tqtest::FreeTcpPort(), pop3Port = tqtest::FreeTcpPort();
    const std::string d = itsDir.Path();
    // Dovecot's processes run under accounts of their own, so the folder has to be open to them,
    // and the mail home must belong to the user that the configuration's userdb names.
    tqtest::RunOracle("chmod 755 '" + d + "' && mkdir -p '" + d + "/home' '" + d + "/run' '" + d +
                      "/state' && chown dovecot:dovecot '" + d + "/home'");
    // The blank in the password shows that the whole value reaches the server, not just its first
    // word. User id and home are not given here, as the static userdb supplies them.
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
    // -F keeps dovecot in the foreground as a child of this process. Its log goes to standard
    // error, so Output() can be searched for errors at the end.
    PeerProcess dovecot({"dovecot", "-F", "-c", d + "/dovecot.conf"});
    // The listeners are waited for one by one, as one being open says nothing about the others.
    ASSERT_TRUE(dovecot.WaitForTcpPort(imapPort)) << dovecot.Output();
    ASSERT_TRUE(dovecot.WaitForTcpPort(imapsPort)) << dovecot.Output();
    ASSERT_TRUE(dovecot.WaitForTcpPort(pop3Port)) << dovecot.Output();
    const ScriptParams user{{"User Name", "probe"}, {"Password", "s3cret word"}};
    const ScriptParams wrong{{"User Name", "probe"}, {"Password", "wrong"}};
    ExpectOutcome(Poll(pop3, pop3Port, {}), kNodeUp, kThresholdOkay, "", "+OK");
    ExpectOutcome(Poll(pop3, pop3Port, user), kNodeUp, kThresholdOkay, "", "+OK");
    Outcome out = Poll(pop3, pop3Port, wrong);
    EXPECT_EQ(out.level, kThresholdAlarm);
    // Only the start is compared, since the text after -ERR is dovecot's to choose.
    EXPECT_EQ(out.reason.rfind("Log-in refused: -ERR", 0), 0u) << out.reason;
    ExpectOutcome(Poll(imap, imapPort, {}), kNodeUp, kThresholdOkay, "", "* OK");
    ExpectOutcome(Poll(imap, imapPort, user), kNodeUp, kThresholdOkay, "", "* OK");
    out = Poll(imap, imapPort, wrong);
    EXPECT_EQ(out.level, kThresholdAlarm);
    // "tw1" is the tag of the script's command. IMAP repeats it in the final answer, so this is
    // the reply to the log-in itself and not some untagged line before it.
    EXPECT_EQ(out.reason.rfind("Log-in refused: tw1 NO", 0), 0u) << out.reason;
    ExpectOutcome(Poll(imaps, imapsPort, user), kNodeUp, kThresholdOkay, "", "* OK");
    // A mailbox that cannot be opened after a good log-in may not show in the script's result, but
    // dovecot logs it. This must come last, to cover all the polls above.
    EXPECT_EQ(dovecot.Output().find("Error:"), std::string::npos) << dovecot.Output();
}

// One slapd serves both the plain and the TLS port. The directory stays empty: the rootdn and its
// password in the configuration are enough for a bind, without any entry.
TEST_F(ShippedScriptTest, DirectoryScriptsAgainstSlapd) {
    TQ_REQUIRE_TOOL("slapd");
    MakeServerCertificate("IP:127.0.0.1", true);
    const SInt32 ldap = Shipped("160 tcp.ldap"), ldaps = Shipped("161 tcp.ldap.ssl");
    const std::string db = itsDir.File("db");
    // The mdb database does not create its folder, so slapd would not start without this.
    tqtest::RunOracle("mkdir -p '" + db + "'");
    tqtest::WriteFileBytes(itsDir.File("slapd.conf"),
                           "include /etc/ldap/schema/core.schema\npidfile " + itsDir.File("slapd.pid") +
                               "\nmodulepath /usr/lib/ldap\nmoduleload back_mdb\n"
                               "TLSCertificateFile " + itsDir.File("server.pem") + "\nTLSCertificateKeyFile " +
                               itsDir.File("server.key") + "\ndatabase mdb\nsuffix \"dc=example,dc=org\"\n"
                               "rootdn \"cn=admin,dc=example,dc=org\"\nrootpw secret\ndirectory " + db + "\n");
    const UInt16 port = tqtest::FreeTcpPort(), securePort = tqtest::FreeTcpPort();
    // -h takes both addresses as one argument, separated by a blank. With -d, even at level 0,
    // slapd stays in the foreground.
    PeerProcess slapd({"slapd", "-f", itsDir.File("slapd.conf"), "-h",
                       "ldap://127.0.0.1:" + std::to_string(port) + "/ ldaps://127.0.0.1:" + std::to_string(securePort) + "/",
                       "-d", "0"});
    ASSERT_TRUE(slapd.WaitForTcpPort(port)) << slapd.Output();
    ASSERT_TRUE(slapd.WaitForTcpPort(securePort)) << slapd.Output();
    const ScriptParams admin{{"Bind Name", "cn=admin,dc=example,dc=org"}, {"Password", "secret"}};
    ExpectOutcome(Poll(ldap, port, {}), kNodeUp, kThresholdOkay, "", "Bind result");
    ExpectOutcome(Poll(ldap, port, admin), kNodeUp, kThresholdOkay, "", "Bind result");
    // 49 is LDAP's result code for invalid credentials. The server answered the bind, so the
    // device stays up with an alarm.
    ExpectOutcome(Poll(ldap, port, {{"Bind Name", "cn=admin,dc=example,dc=org"}, {"Password", "wrong"}}), kNodeUp,
                  kThresholdAlarm, "The directory refused the bind (result 49).", "49");
    ExpectOutcome(Poll(ldaps, securePort, admin), kNodeUp, kThresholdOkay, "", "Bind result");
}

// Goes through the connect time-out step by step, from just before its end to just after it. Poll
// cannot be used for this, as it waits for the result with the clock standing still.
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
    // The attempt must have begun before the clock moves, because the 20 seconds count from its
    // start.
    TurnTCP(itsTick, [&] { return itsServer->GetNumConnections() == 1; });
    // 19 seconds are 1140 ticks, still inside the time-out. The condition is never true, so a
    // result that came too early would have its chance to show up.
    TurnTCP(itsTick + 19 * 60, [] { return false; }, 200);
    EXPECT_EQ(Done(), 0u) << "still connecting after 19 seconds";
    // 20 * 60 + 1 = 1201 ticks from the start, one tick past the 20 seconds. itsTick itself was
    // not changed, so both jumps count from the same moment.
    ASSERT_TRUE(TurnTCP(itsTick + 20 * 60 + 1, [&] { return Done() == 1; }));
    Str255 reason;
    device->GetThreshReason(reason);
    EXPECT_EQ(tqtest::P(reason), "Gave up connecting to port 80 after 20 seconds.");
    EXPECT_EQ(device->GetStatus(), kNodeDown);
}

// The port a peer printed after `label`, read once the text after it holds
// `end` (so never half written); 0 when it printed none.
UInt16 PrintedPort(PeerProcess& peer, const std::string& label, char end = '\n') {
    // Returning 0 lets the caller assert on the port and print the peer's whole output.
    if (!peer.WaitForOutput(label, 20000)) return 0;
    // At most 2000 rounds of 10 milliseconds, about 20 seconds.
    for (int i = 0; i < 2000; ++i) {
        const std::string out = peer.Output();
        // The output is fetched anew in each round, so the position is worked out again as well.
        const size_t at = out.find(label) + label.size();
        if (out.find(end, at) != std::string::npos) return UInt16(std::strtoul(out.c_str() + at, nullptr, 10));
        usleep(10000);
    }
    return 0;
}

// A DOWN outcome with its reason.
void ExpectDown(const Outcome& out, const std::string& reason) {
    // The level is not compared, as it is the status and the reason that tell of a device that is
    // down.
    EXPECT_EQ(out.status, kNodeDown) << out.reason;
    EXPECT_EQ(out.reason, reason);
}

// Two servers are needed because pyftpdlib started with a user lets no anonymous client in, and
// the log-in script is expected to work either way.
TEST_F(ShippedScriptTest, FileTransferScriptsAgainstPyftpdlib) {
    TQ_REQUIRE_TOOL("python3");
    const SInt32 login = Shipped("178 tcp.ftp.login"), nologin = Shipped("179 tcp.ftp.nologin");
    // One server with a user and its password, one for anonymous users.
    PeerProcess users({kPython, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", "0", "-u", "probe", "-P", "s3cret word",
                       "-d", itsDir.Path()});
    // Without -u and -P the server takes anonymous users only.
    PeerProcess anonymous({kPython, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", "0", "-d", itsDir.Path()});
    // With port 0 the system picks a free port, which is known only from the line the server
    // prints. A comma follows the number there.
    const UInt16 usersPort = PrintedPort(users, "starting FTP server on 127.0.0.1:", ','),
                 anonymousPort = PrintedPort(anonymous, "starting FTP server on 127.0.0.1:", ',');
    ASSERT_NE(usersPort, 0) << users.Output();
    ASSERT_NE(anonymousPort, 0) << anonymous.Output();
    ExpectOutcome(Poll(login, usersPort, {{"User Name", "probe"}, {"Password", "s3cret word"}}), kNodeUp,
                  kThresholdOkay, "", "220 pyftpdlib");
    ExpectOutcome(Poll(login, anonymousPort, {}), kNodeUp, kThresholdOkay, "", "220 ");
    // The server with a password also satisfies the script that does not log in, even though no
    // name is given.
    ExpectOutcome(Poll(nologin, usersPort, {}), kNodeUp, kThresholdOkay, "", "220 ");
    ExpectOutcome(Poll(login, usersPort, {{"User Name", "probe"}, {"Password", "wrong"}}), kNodeUp, kThresholdAlarm,
                  "Log-in refused: 530 Authentication failed.", "220 ");
    // No anonymous log-in on the server of one user.
    ExpectOutcome(Poll(login, usersPort, {}), kNodeUp, kThresholdAlarm, "Log-in refused: 530 Anonymous access not allowed.",
                  "220 ");
}

// Three outcomes of one server: let in, refused by password, and hung up on. The last gives no
// answer to judge, so it counts as down and not as an alarm.
TEST_F(ShippedScriptTest, CVSScriptAgainstThePasswordServer) {
    TQ_REQUIRE_TOOL("cvs");
    TQ_REQUIRE_TOOL("socat");
    // The server speaks over the accepted connection itself, as under
    // inetd. A repository whose own password file names the user (mapped to a
    // system user without a log-in); the system's passwords are not asked.
    const std::string repo = itsDir.File("repo");
    // Creates the CVSROOT folder that the password file and the setting below go into.
    ASSERT_EQ(tqtest::RunProgram({"cvs", "-d", repo, "init"}), 0);
    // Makes a crypt hash, the form in which the server expects passwords in its file. The single
    // quotes keep the shell from touching the password.
    const std::string crypted = tqtest::OracleLine("openssl passwd -1 's3cret-word'");
    tqtest::WriteFileBytes(repo + "/CVSROOT/passwd", "probe:" + crypted + ":nobody\n");
    // Without SystemAuth=no a user not found in the repository's file would be looked up in the
    // system's. The server works as nobody after the log-in, so everything has to be readable to
    // others.
    tqtest::RunOracle("echo SystemAuth=no >> '" + repo + "/CVSROOT/config' && chmod -R a+rX '" + itsDir.Path() + "'");
    const UInt16 port = tqtest::FreeTcpPort();
    // fork gives each poll a server process of its own. nofork hands the accepted socket straight
    // to cvs, with no socat process relaying in between.
    PeerProcess server({"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                        "EXEC:cvs --allow-root=" + repo + " pserver,nofork"});
    ASSERT_TRUE(server.WaitForTcpPort(port)) << server.Output();
    const SInt32 cvs = Shipped("174 tcp.cvs");
    ExpectOutcome(Poll(cvs, port, {{"CVS Root", repo}, {"User Name", "probe"}, {"Password", "s3cret-word"}}), kNodeUp,
                  kThresholdOkay, "", "Connected in");
    ExpectOutcome(Poll(cvs, port, {{"CVS Root", repo}, {"User Name", "probe"}, {"Password", "wrong"}}), kNodeUp,
                  kThresholdAlarm, "Log-in refused for probe.", "Connected in");
    // A repository the server does not serve: it hangs up.
    ExpectDown(Poll(cvs, port, {{"CVS Root", "/elsewhere"}, {"User Name", "probe"}, {"Password", "s3cret-word"}}),
               "The server closed the connection before it answered.");
}


TEST_F(ShippedScriptTest, GopherScriptAgainstPygopherd) {
    TQ_REQUIRE_TOOL("pygopherd");
    // The packaged configuration, serving a folder of ours on a port of
    // ours, in the foreground, without chroot or system log.
    const UInt16 port = tqtest::FreeTcpPort();
    const std::string root = itsDir.File("gopher");
    // The one file behind the cases below: the menu has to list it and its selector has to return
    // its content.
    tqtest::RunOracle("mkdir -p '" + root + "' && echo hello > '" + root + "/readme.txt'");
    std::string conf = tqtest::ReadFileBytes("/etc/pygopherd/pygopherd.conf");
    // Each pair is a whole line with its line end, to be found exactly as the package wrote it.
    for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"port = 70\n", "port = " + std::to_string(port) + "\n"},
             {"usechroot = yes\n", "usechroot = no\n"},
             {"root = /var/gopher\n", "root = " + root + "\n"},
             {"pidfile = /var/run/pygopherd/pygopherd.pid\n", "pidfile = " + itsDir.File("gopher.pid") + "\n"},
             {"logmethod = syslog\n", "logmethod = none\n"},
             {"# interface = gopher.example.com\n", "interface = 127.0.0.1\n"},
             {"# servername = gopher.example.com\n", "servername = 127.0.0.1\n"}}) {
        // The line end put in front ties the match to the start of a line. It is not part of what
        // is replaced, hence the + 1 below.
        const size_t at = conf.find("\n" + from);
        // A line that is not found stops the test here, as the server would otherwise run with the
        // packaged port, folder or log.
        ASSERT_NE(at, std::string::npos) << from;
        conf.replace(at + 1, from.size(), to);
    }
    tqtest::WriteFileBytes(itsDir.File("pygopherd.conf"), conf);
    PeerProcess gopher({"pygopherd", itsDir.File("pygopherd.conf")});
    ASSERT_TRUE(gopher.WaitForTcpPort(port, 20000)) << gopher.Output();
    const SInt32 type = Shipped("180 tcp.gopher");
    // Without a selector the server sends its top menu. In a gopher menu "0" marks a text file and
    // is followed directly by the name shown.
    ExpectOutcome(Poll(type, port, {}), kNodeUp, kThresholdOkay, "", "0readme");
    ExpectOutcome(Poll(type, port, {{"Selector", "/readme.txt"}}), kNodeUp, kThresholdOkay, "", "hello");
    Outcome out = Poll(type, port, {{"Selector", "/missing"}});
    EXPECT_EQ(out.level, kThresholdAlarm);
    // "3" is gopher's item type for an error. The protocol has no status line, so this character
    // is all that tells a refusal from a menu.
    EXPECT_EQ(out.reason.rfind("The gopher server answered: 3'/missing' does not exist", 0), 0u) << out.reason;
}

TEST_F(ShippedScriptTest, NewsScriptAgainstNnrpd) {
    TQ_REQUIRE_TOOL("/usr/lib/news/bin/nnrpd");
    // The news reader server of INN alone, with a configuration of ours: an
    // empty spool and overview, every client let in, or none.
    const std::string d = itsDir.Path();
    // The folders and empty files that the paths set below point to. They have to exist before
    // makehistory and nnrpd run.
    tqtest::RunOracle("chmod 755 '" + d + "' && cd '" + d + "' && mkdir -p db etc run log spool tmp overview && "
                      "touch db/active db/newsgroups spool/tradspool.map && cp /etc/news/storage.conf etc/");
    // INN's packaged configuration is the base, and only the keys set below differ from it.
    std::string conf = tqtest::ReadFileBytes("/etc/news/inn.conf");
    // Gives a key a new value: takes out its first line, if there is one, and appends the new one,
    // so that the key does not stand there twice.
    auto set = [&conf](const std::string& key, const std::string& value) {
        const size_t at = conf.find("\n" + key + ":");
        // `at` is the line end before the key, so the count reaches from the key up to and
        // including its own line end. For "\nkey: x\n" that is 7 characters, and the line end in
        // front stays.
        if (at != std::string::npos) conf.erase(at + 1, conf.find('\n', at + 1) - at);
        conf += key + ": " + value + "\n";
    };
    set("domain", "tq.test");
    set("pathhost", "news.tq.test");
    set("nnrpdloadlimit", "0");  // the machine's load is no reason to refuse
    for (const char* path : {"db", "etc", "run", "log", "spool", "tmp", "overview"})
        set(std::string("path") + path, d + "/" + path);
    // These five share one folder, as the spool holds no articles.
    for (const char* path : {"http", "outgoing", "incoming", "archive", "articles"})
        set(std::string("path") + path, d + "/spool");
    tqtest::WriteFileBytes(d + "/etc/inn.conf", conf);
    tqtest::WriteFileBytes(d + "/etc/readers.conf",
                           "auth \"local\" {\n hosts: \"127.0.0.1\"\n default: \"<local>\"\n}\n"
                           "access \"local\" {\n users: \"<local>\"\n newsgroups: \"*\"\n}\n");
    // Points makehistory and nnrpd at this inn.conf instead of the one in /etc/news.
    const std::vector<std::string> env{"INNCONF=" + d + "/etc/inn.conf"};
    ASSERT_EQ(tqtest::RunOracle("chown -R news:news '" + d + "'/*"), "");
    // The overview's index, which the reader server only opens.
    std::string made;
    // Run as news, the user the server runs as, so that the server can open the files made. The
    // variable is handed over by env. -O builds the overview and -x leaves out the history
    // entries.
    ASSERT_EQ(tqtest::RunProgram({"runuser", "-u", "news", "--", "env", env[0], "/usr/lib/news/bin/makehistory", "-O",
                                  "-x"},
                                 &made),
              0)
        << made;
    const UInt16 port = tqtest::FreeTcpPort();
    // -D makes nnrpd accept connections itself, without the rest of INN, and -f keeps it in the
    // foreground.
    PeerProcess nnrpd({"/usr/lib/news/bin/nnrpd", "-D", "-f", "-p", std::to_string(port), "-b", "127.0.0.1"},
                      {.user = "news", .env = env});
    ASSERT_TRUE(nnrpd.WaitForTcpPort(port)) << nnrpd.Output();
    const SInt32 type = Shipped("185 tcp.nntp");
    ExpectOutcome(Poll(type, port, {}), kNodeUp, kThresholdOkay, "", "200 news.tq.test InterNetNews");
    // No client is let in now: the server greets with a refusal.
    tqtest::WriteFileBytes(d + "/etc/readers.conf",
                           "auth \"none\" {\n hosts: \"10.0.0.1\"\n default: \"<none>\"\n}\n"
                           "access \"none\" {\n users: \"<none>\"\n newsgroups: \"*\"\n}\n");
    // nnrpd was not started again: the changed readers.conf already counts for the next
    // connection.
    Outcome out = Poll(type, port, {});
    EXPECT_EQ(out.level, kThresholdAlarm);
    EXPECT_EQ(out.reason.rfind("The news server answered: 502 ", 0), 0u) << out.reason;
}

TEST_F(ShippedScriptTest, IRCScriptAgainstNgircd) {
    TQ_REQUIRE_TOOL("ngircd");
    const UInt16 port = tqtest::FreeTcpPort();
    // The server gives up its rights for the user nobody, who must still be able to get into this
    // folder.
    tqtest::RunOracle("chmod 755 '" + itsDir.Path() + "'");
    tqtest::WriteFileBytes(itsDir.File("ngircd.conf"),
                           "[Global]\nName = irc.tq.test\nInfo = tq test\nListen = 127.0.0.1\nPorts = " +
                               std::to_string(port) + "\nPassword = letmein\nServerUID = nobody\nServerGID = nogroup\n"
                               "PidFile = " + itsDir.File("ngircd.pid") + "\nMotdPhrase = tq\n"
                               "[Options]\nDNS = no\nIdent = no\nPAM = no\n");
    PeerProcess irc({"ngircd", "-n", "-f", itsDir.File("ngircd.conf")});
    ASSERT_TRUE(irc.WaitForTcpPort(port)) << irc.Output();
    const SInt32 type = Shipped("181 tcp.irc");
    // 001 is the numeric that ends a successful registration. No nickname is given in this case,
    // so the name in the reply is the script's own default.
    ExpectOutcome(Poll(type, port, {{"Server Password", "letmein"}}), kNodeUp, kThresholdOkay, "",
                  ":irc.tq.test 001 tqprobe :Welcome");
    ExpectOutcome(Poll(type, port, {{"Nickname", "other"}, {"Server Password", "wrong"}}), kNodeUp, kThresholdAlarm,
                  "The IRC server refused: ERROR :Access denied: Bad password?", "");
    // Leaving the password out is refused in the same words as a wrong one.
    ExpectOutcome(Poll(type, port, {{"Nickname", "third"}}), kNodeUp, kThresholdAlarm,
                  "The IRC server refused: ERROR :Access denied: Bad password?", "");
}

TEST_F(ShippedScriptTest, TelnetScriptAgainstTelnetd) {
    TQ_REQUIRE_TOOL("telnetd");
    TQ_REQUIRE_TOOL("socat");
    // telnetd speaks over the accepted connection itself, as under inetd.
    const UInt16 port = tqtest::FreeTcpPort();
    // -h keeps telnetd from printing lines about the host before the log-in prompt. fork and
    // nofork work as for cvs above.
    PeerProcess server({"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                        "EXEC:" + tqtest::FindTool("telnetd") + " -h,nofork"});
    ASSERT_TRUE(server.WaitForTcpPort(port)) << server.Output();
    const SInt32 type = Shipped("188 tcp.telnet");
    ExpectOutcome(Poll(type, port, {}), kNodeUp, kThresholdOkay, "", "Connected in");
    // The server does prompt, but for the name. "Password:" would come only after a name had been
    // entered, so the script waits in vain until its 30 seconds are over.
    ExpectOutcome(PollSilent(type, port, {{"Prompt", "Password:"}}), kNodeUp, kThresholdAlarm,
                  "No \"Password:\" within 30 seconds.", "");
}

TEST_F(ShippedScriptTest, ConnectionScriptsAgainstSocat) {
    TQ_REQUIRE_TOOL("socat");
    // Nothing listens on `closed`: it serves for the connection that is refused.
    const UInt16 echo = tqtest::FreeTcpPort(), banner = tqtest::FreeTcpPort(), closed = tqtest::FreeTcpPort();
    PeerProcess echoes({"socat", "TCP-LISTEN:" + std::to_string(echo) + ",bind=127.0.0.1,reuseaddr,fork", "EXEC:cat"});
    // The cat after the greeting keeps the connection open and swallows what is sent. Without it
    // the server would hang up, and the time-out case at the end could not be reached.
    PeerProcess greets({"socat", "TCP-LISTEN:" + std::to_string(banner) + ",bind=127.0.0.1,reuseaddr,fork",
                        "SYSTEM:echo tq banner here; cat >/dev/null"});
    ASSERT_TRUE(echoes.WaitForTcpPort(echo)) << echoes.Output();
    ASSERT_TRUE(greets.WaitForTcpPort(banner)) << greets.Output();
    const SInt32 basic = Shipped("172 tcp.basic"), custom = Shipped("173 tcp.custom");
    ExpectOutcome(Poll(basic, banner, {}), kNodeUp, kThresholdOkay, "", "Connected in");
    // A refusal comes at once while the simulated clock stands still, hence 0 seconds, in the same
    // wording as a connect that times out.
    ExpectDown(Poll(basic, closed, {}), "Gave up connecting to port " + std::to_string(closed) + " after 0 seconds.");
    ExpectOutcome(Poll(custom, banner, {}), kNodeUp, kThresholdOkay, "", "Connected in");
    ExpectOutcome(Poll(custom, banner, {{"Expect String", "banner"}}), kNodeUp, kThresholdOkay, "",
                  "tq banner here");
    // What is sent comes back with its line end; a backslash stays one.
    ExpectOutcome(Poll(custom, echo, {{"Send String", "ping \\r 1"}, {"Expect String", "ping \\r 1"}}), kNodeUp,
                  kThresholdOkay, "", "Connected in");
    // The banner does arrive but does not hold the expected text, so it must not end the wait.
    ExpectOutcome(PollSilent(custom, banner, {{"Expect String", "never"}}), kNodeUp, kThresholdAlarm,
                  "\"never\" not seen within 30 seconds.", "");
}


// The protocol fakes of protocol_fakes.py, one port each.
class FakeServers {
public:
    // Starts one Python process for all the kinds asked for. The arguments are put together in a
    // lambda because itsPeer needs the complete list when it is constructed.
    explicit FakeServers(const std::vector<std::string>& kinds)
        : itsPeer([&] {
              std::vector<std::string> args{kPython, std::string(TQ_SOURCE_DIR) + "/tests/probes/data/peers/protocol_fakes.py"};
              args.insert(args.end(), kinds.begin(), kinds.end());
              return args;
          }()) {
        // Without this line the map stays empty and Port gives 0 for every kind, which is what the
        // callers assert on.
        if (!itsPeer.WaitForOutput("ready\n", 20000)) return;
        // The blank after the kind ends the label, so the number follows directly and a kind
        // cannot match another that merely begins like it.
        for (const std::string& kind : kinds) itsPorts[kind] = PrintedPort(itsPeer, "port " + kind + " ");
    }
    // A kind that was not started gives 0. operator[] adds the entry then, so the method cannot be
    // const.
    UInt16 Port(const std::string& kind) { return itsPorts[kind]; }
    PeerProcess& Peer() { return itsPeer; }

private:
    PeerProcess itsPeer;
    std::map<std::string, UInt16> itsPorts;
};

TEST_F(ShippedScriptTest, ScriptsAgainstProtocolFakes) {
    TQ_REQUIRE_TOOL("python3");
    FakeServers fakes({"vnc", "rtsp", "snpp", "dnd", "lpr", "afp", "greet"});
    // "greet" is the last port to be read, so a number here shows that the peer came up and that
    // the loop in the constructor ran to its end.
    ASSERT_NE(fakes.Port("greet"), 0) << fakes.Peer().Output();
    struct Case {
        // The resource file, loaded anew for each row.
        const char* file;
        // The kind of fake that answers. Several scripts share "greet", which just sends a line of
        // text.
        const char* fake;
        ScriptParams params;
        const char* info;
    } cases[] = {
        {"189 tcp.vnc", "vnc", {}, "RFB 003.008"},
        {"186 tcp.rtsp", "rtsp", {}, "RTSP/1.0 200 OK"},
        {"187 tcp.snpp", "snpp", {}, "220 SNPP (V3) Gateway Ready"},
        {"175 tcp.dnd", "dnd", {}, "220 DND server here."},
        {"183 tcp.lpr", "lpr", {{"Queue", "laser"}}, "no entries"},
        {"171 tcp.appleshareip", "afp", {}, "Connected in"},
        {"170 tcp.4D", "greet", {}, "tq greeting"},
        {"176 tcp.filemaker", "greet", {}, "tq greeting"},
        {"177 tcp.firstclass", "greet", {}, "tq greeting"},
        {"182 tcp.lotusnotes", "greet", {}, "tq greeting"},
        {"184 tcp.meetingmaker", "greet", {}, "tq greeting"},
        {"190 tcp.xserve.deails", "greet", {}, "tq greeting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ExpectOutcome(Poll(Shipped(c.file), fakes.Port(c.fake), c.params), kNodeUp, kThresholdOkay, "", c.info);
    }
    // What the servers were asked, as each protocol has it.
    const std::string asked = fakes.Peer().Output();
    for (const char* request : {
             "lpr got 036c617365720a",                          // short queue state of "laser"
             "afp got 00030001000000000000000000000000",        // DSIGetStatus, request 1
             "rtsp got 4f5054494f4e53202a20525453502f312e300d0a",  // "OPTIONS * RTSP/1.0"
             "snpp got 515549540d0a", "dnd got 515549540d0a"})  // "QUIT"
        EXPECT_NE(asked.find(request), std::string::npos) << request << "\n" << asked;
}

// The connection is accepted and then nothing comes. Scripts that wait for a protocol's answer
// report the device down, while those that wait for a text the user can set raise an alarm on a
// device that is up.
TEST_F(ShippedScriptTest, ASilentServerGivesEachScriptsFailure) {
    TQ_REQUIRE_TOOL("python3");
    FakeServers fakes({"silent"});
    const UInt16 port = fakes.Port("silent");
    ASSERT_NE(port, 0) << fakes.Peer().Output();
    // The two forms of the DOWN reason, after the script's idle time-out. Both are passed by the
    // same jump of 31 seconds.
    const std::string down30 = "No answer within 30 seconds.", down15 = "No answer within 15 seconds.";
    struct Case {
        const char* file;
        ThresholdLevel level;  // of an UP device; DOWN when kThresholdOkay
        std::string reason;
    } cases[] = {
        {"170 tcp.4D", kThresholdOkay, down15},
        {"171 tcp.appleshareip", kThresholdOkay, down30},
        {"173 tcp.custom", kThresholdAlarm, "\"tq\" not seen within 30 seconds."},
        {"174 tcp.cvs", kThresholdOkay, down30},
        {"175 tcp.dnd", kThresholdOkay, down30},
        {"176 tcp.filemaker", kThresholdOkay, down15},
        {"177 tcp.firstclass", kThresholdOkay, down15},
        {"178 tcp.ftp.login", kThresholdOkay, down30},
        {"179 tcp.ftp.nologin", kThresholdOkay, down30},
        {"180 tcp.gopher", kThresholdOkay, down30},
        {"181 tcp.irc", kThresholdOkay, down30},
        {"182 tcp.lotusnotes", kThresholdOkay, down15},
        {"183 tcp.lpr", kThresholdOkay, down30},
        {"184 tcp.meetingmaker", kThresholdOkay, down15},
        {"185 tcp.nntp", kThresholdOkay, down30},
        {"186 tcp.rtsp", kThresholdOkay, down30},
        {"187 tcp.snpp", kThresholdOkay, down30},
        {"188 tcp.telnet", kThresholdAlarm, "No \"login:\" within 30 seconds."},
        {"189 tcp.vnc", kThresholdOkay, down30},
        {"190 tcp.xserve.deails", kThresholdOkay, down15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Every script gets the same parameter, though only the reason of "173 tcp.custom" shows
        // it.
        Outcome out = PollSilent(Shipped(c.file), port, {{"Expect String", "tq"}});
        // kThresholdOkay serves as the mark for "down" in this table. No row expects an OKAY
        // outcome.
        if (c.level == kThresholdOkay) {
            ExpectDown(out, c.reason);
        } else {
            // The connection itself succeeded, which is why these scripts leave the device up and
            // report the absent text through the level.
            EXPECT_EQ(out.status, kNodeUp);
            EXPECT_EQ(out.level, c.level);
            EXPECT_EQ(out.reason, c.reason);
        }
    }
}

}  // namespace
