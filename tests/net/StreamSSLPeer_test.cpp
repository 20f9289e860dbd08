// TLS streams against the openssl tool: s_client as a client of a secure
// stream server, s_server as the server our TLS client connects to, and nc
// as a client that never says a word.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CLineStream.h"
#include "CList.h"
#include "CNetSocketFactory.h"
#include "CStreamAccessList.h"
#include "CStreamConnection.h"
#include "CStreamSSL.h"
#include "CStreamServer.h"
#include "support/FakeTicks.h"
#include "support/TLSTestSupport.h"
#include "TestPeers.h"
#include "support/StreamServerPolling.h"
#include "TestSupport.h"
#include "UString.h"
#include "XMemory.h"
#include "XSocketSSL.h"

namespace {

using tqtest::PeerProcess;

// 100 KB in which a lost or repeated piece shows.
const std::string kBigReply = [] {
    std::string text;
    for (int i = 0; text.size() < 100 * 1024; i++) text += std::to_string(i) + ",";
    return text;
}();

// Answers "hello" with "echo:hello", "big" with 100 KB and "END", and
// closes after "bye".
class TLSServer : public CStreamServer {
public:
    std::vector<std::string> itsEvents;

    void ConnectionAccepted(CStreamConnection*) override { itsEvents.push_back("accepted"); }
    void ConnectionConnected(CStreamConnection*) override { itsEvents.push_back("connected"); }
    void ConnectionFailure(CStreamConnection*) override { itsEvents.push_back("failure"); }
    void ConnectionDisconnected(CStreamConnection*) override { itsEvents.push_back("disconnected"); }
    void ConnectionReceivedLine(CStreamConnection* c, char* line) override {
        std::string text(line);
        itsEvents.push_back("line:" + text);
        if (!itsAnswer) return;
        if (text == "big") {
            std::string reply = kBigReply + "\nEND\n";
            c->WriteBytes(reply.data(), SInt32(reply.size()));
        } else if (text == "bye") {
            c->OrderlyClose();
        } else {
            std::string reply = "echo:" + text + "\n";
            c->WriteBytes(reply.data(), SInt32(reply.size()));
        }
    }
    SInt32 Count(const std::string& event) const {
        SInt32 n = 0;
        for (const std::string& e : itsEvents) n += e == event;
        return n;
    }
    void AllowLoopbackOnly() { tqtest::AllowLoopbackOnly(this); }
    Boolean itsAnswer = TRUE;

    // A TLS connection out, added as AddConnection adds a plain one.
    CStreamConnection* AddSecureConnection(UInt16 port, Boolean acceptSelfSigned) {
        CStreamConnection* c = AllocStreamConnection();
        c->IStreamConnection(this);
        itsConnections->Append(c);
        c->SetSecureConnectionDesired(TRUE);
        if (acceptSelfSigned) c->SetAcceptSelfSigned(TRUE);
        c->ConnectTo("127.0.0.1"_p, port);
        return c;
    }
    // The n-th connection still has output on its way.
    Boolean Writing(SInt32 n) {
        auto* c = static_cast<CStreamConnection*>(itsConnections->NthItem(n));
        return c->GetStreamState() != kStreamListening && c->GetLineStream()->IsWriting();
    }
    // A listening connection holds a client that has not finished its
    // handshake.
    Boolean AnyInHandshake() {
        for (SInt32 i = 1; i <= GetNumConnections(); i++) {
            auto* c = static_cast<CStreamConnection*>(itsConnections->NthItem(i));
            auto* tls = static_cast<CStreamSSL*>(c->GetLineStream()->GetNetStream());
            if (tls->GetSocket()->GetSSLState() == XSocketSSL::kSSLAcceptIssued) return TRUE;
        }
        return FALSE;
    }

protected:
    ~TLSServer() override = default;
};

struct SSLFixture {
    tlstest::SettingsWorld world;
    TLSServer* server = New<TLSServer>(&TLSServer::IStreamServer);
    ~SSLFixture() { server->Dispose(); }
    bool PollUntil(const std::function<bool()>& done, int ms = 10000) {
        return tqtest::PollServerUntil(server, done, ms);
    }
    // A secure listener on a free port, open to 127.0.0.1.
    UInt16 Listen() {
        server->AllowLoopbackOnly();
        server->SetListenerCount(2);
        UInt16 port = tqtest::FreeTcpPort();
        server->SetupListener(TRUE, port, nullptr, TRUE);
        EXPECT_TRUE(server->IsListening());
        return port;
    }
    // A self-signed certificate for 127.0.0.1 and its key, as the files
    // `certName` and `keyName` of the "Certificates" folder (the same name
    // puts both in one file; an empty certificate name puts both in
    // preference 6000 instead). A key pass phrase encrypts the key.
    void InstallCredentials(const std::string& certName, const std::string& keyName,
                            const std::string& keyPassPhrase = "") {
        std::string folder = world.MakeCertificates();
        std::string cert = world.Scratch("server.pem"), key = world.Scratch("server.key");
        tlstest::MakeSelfSigned(cert, key, "/CN=127.0.0.1", "IP:127.0.0.1");
        if (!keyPassPhrase.empty()) {
            tlstest::OpenSSL({"pkey", "-in", key, "-out", key + ".enc", "-aes-128-cbc", "-passout", "pass:" + keyPassPhrase});
            key += ".enc";
        }
        std::string both = tqtest::ReadFileBytes(cert) + tqtest::ReadFileBytes(key);
        if (certName.empty()) {
            Handle pem = XNewHandle(both.data(), SInt32(both.size()));
            world.Prefs()->SetPrefHandle(XSocketSSL::kPrefSecureServerPEM, pem);
            XDisposeHandle(pem);
        } else if (certName == keyName) {
            tqtest::WriteFileBytes(folder + "/" + certName, both);
        } else {
            tqtest::WriteFileBytes(folder + "/" + certName, tqtest::ReadFileBytes(cert));
            tqtest::WriteFileBytes(folder + "/" + keyName, tqtest::ReadFileBytes(key));
        }
    }
};

// s_client sending the lines of `input` and printing what it receives;
// -quiet keeps the connection after the input ends.
std::unique_ptr<PeerProcess> SClient(const tqtest::TempDir& dir, UInt16 port, const std::string& input,
                                     const std::string& options = "", const std::string& netns = "") {
    tqtest::WriteFileBytes(dir.File("input"), input);
    PeerProcess::Options where;
    where.netns = netns;
    return std::make_unique<PeerProcess>(
        std::vector<std::string>{"sh", "-c",
                                 "exec openssl s_client -connect 127.0.0.1:" + std::to_string(port) + " -quiet " +
                                     options + " < " + dir.File("input")},
        where);
}

TEST(StreamSSLPeer, SClientTalksToOurServerWithEveryFileLayout) {
    TQ_REQUIRE_TOOL("openssl");
    struct Layout {
        const char* cert;
        const char* key;
        const char* keyPassPhrase;  // "" leaves the key unencrypted
        const char* passPhraseSetting;
    };
    const Layout layouts[] = {
        {"SSLCertificateFile.pem", "SSLCertificateKeyFile.pem", "", ""},
        {"SSLCertificateFile", "SSLCertificateKeyFile", "", ""},
        // Certificate and key in one file.
        {"SSLCertificateFile.pem", "SSLCertificateFile.pem", "", ""},
        // No files: the stored PEM.
        {"", "", "", ""},
        // Encrypted keys: the pass phrase setting, "quartzlid" when unset.
        {"SSLCertificateFile.pem", "SSLCertificateKeyFile.pem", "quartzlid", ""},
        {"SSLCertificateFile.pem", "SSLCertificateKeyFile.pem", "our own phrase", "our own phrase"},
    };
    for (const Layout& layout : layouts) {
        SSLFixture f;
        f.InstallCredentials(layout.cert, layout.key, layout.keyPassPhrase);
        Str255 setting;
        UString::CopyCStringToP(layout.passPhraseSetting, setting, 255);
        f.world.Prefs()->SetPrefString(XSocketSSL::kPrefKeyPassPhrase, setting);
        tqtest::CapturingDebug debug;
        UInt16 port = f.Listen();
        tqtest::TempDir dir;
        auto client = SClient(dir, port, "hello\nbig\nbye\n");
        ASSERT_TRUE(f.PollUntil([&] { return f.server->Count("disconnected") == 1; }))
            << layout.cert << ::testing::PrintToString(f.server->itsEvents) << client->Output() << debug.itsText;
        EXPECT_EQ(f.server->itsEvents,
                  (std::vector<std::string>{"accepted", "line:hello", "line:big", "line:bye", "disconnected"}));
        ASSERT_TRUE(client->WaitForOutput("END\n")) << client->Output().size();
        std::string output = client->Output();
        EXPECT_NE(output.find("echo:hello\n" + kBigReply + "\nEND\n"), std::string::npos) << layout.cert;
        EXPECT_NE(debug.itsText.find("Use Certificate: /CN=127.0.0.1\r"), std::string::npos) << debug.itsText;
        EXPECT_EQ(debug.itsText.find("No Secure Server pem file."), std::string::npos);
        EXPECT_EQ(debug.itsText.find("quartzlid"), std::string::npos);
        EXPECT_EQ(debug.itsText.find("our own phrase"), std::string::npos);
    }
}

TEST(StreamSSLPeer, OutputAClientDoesNotTakeWaitsAndArrivesWhole) {
    TQ_REQUIRE_TOOL("openssl");
    TQ_REQUIRE_TOOL("sysctl");
    // Small socket buffers of the namespace's own: the reply backs up into
    // the socket's buffer and then into the session's.
    tqtest::NetNamespace ns("tls");
    ASSERT_TRUE(ns.Ok());
    ASSERT_EQ(ns.Run({"sysctl", "-q", "-w", "net.ipv4.tcp_wmem=4096 4096 4096"}), 0);
    ASSERT_EQ(ns.Run({"sysctl", "-q", "-w", "net.ipv4.tcp_rmem=4096 4096 4096"}), 0);
    tqtest::EnterNetns inside(ns);
    ASSERT_TRUE(inside.Ok());
    SSLFixture f;
    f.InstallCredentials("SSLCertificateFile.pem", "SSLCertificateKeyFile.pem");
    UInt16 port = f.Listen();
    tqtest::TempDir dir;
    auto client = SClient(dir, port, "big\nbye\n", "", ns.Name());
    ASSERT_TRUE(f.PollUntil([&] { return f.server->Count("line:big") == 1; })) << client->Output();
    ASSERT_EQ(kill(client->Pid(), SIGSTOP), 0);
    bool writing = false;
    for (int i = 0; i < 50; i++) {
        f.server->Poll();
        usleep(2000);
    }
    for (SInt32 i = 1; i <= f.server->GetNumConnections(); i++)
        writing = writing || f.server->Writing(i);
    EXPECT_TRUE(writing);
    ASSERT_EQ(kill(client->Pid(), SIGCONT), 0);
    ASSERT_TRUE(f.PollUntil([&] { return f.server->Count("disconnected") == 1; })) << client->Output().size();
    ASSERT_TRUE(client->WaitForOutput("END\n"));
    std::string output = client->Output();
    EXPECT_NE(output.find(kBigReply + "\nEND\n"), std::string::npos) << output.size();
    EXPECT_EQ(output.find("0,1,2,3,"), output.rfind("0,1,2,3,"));
}

TEST(StreamSSLPeer, OldProtocolsAndMissingCredentialsAreRefused) {
    TQ_REQUIRE_TOOL("openssl");
    {
        SSLFixture f;
        f.InstallCredentials("SSLCertificateFile.pem", "SSLCertificateKeyFile.pem");
        UInt16 port = f.Listen();
        tqtest::TempDir dir;
        // The client's own floor is lowered so that only ours refuses.
        auto client = SClient(dir, port, "hello\n", "-tls1_1 -cipher DEFAULT@SECLEVEL=0");
        ASSERT_TRUE(f.PollUntil([&] { return f.server->Count("disconnected") == 1; }))
            << ::testing::PrintToString(f.server->itsEvents) << client->Output();
        EXPECT_EQ(f.server->Count("line:hello"), 0);
        ASSERT_TRUE(f.PollUntil([&] { return !client->Running(); }));
        EXPECT_NE(client->Output().find("alert protocol version"), std::string::npos) << client->Output();
    }
    {
        // No files and no preference 6000: logged, and handshakes fail.
        SSLFixture f;
        tqtest::CapturingDebug debug;
        UInt16 port = f.Listen();
        tqtest::TempDir dir;
        auto client = SClient(dir, port, "hello\n");
        ASSERT_TRUE(f.PollUntil([&] { return f.server->Count("disconnected") == 1; }));
        EXPECT_EQ(f.server->Count("line:hello"), 0);
        EXPECT_NE(debug.itsText.find("No Secure Server pem file.\r"), std::string::npos);
    }
}

TEST(StreamSSLPeer, AClientThatNeverHandshakesIsDroppedAfterTheTimeOut) {
    TQ_REQUIRE_TOOL("openssl");
    TQ_REQUIRE_TOOL("nc");
    SSLFixture f;
    f.InstallCredentials("SSLCertificateFile.pem", "SSLCertificateKeyFile.pem");
    tqtest::FakeTicks ticks(1000);
    UInt16 port = f.Listen();
    PeerProcess silent({"nc", "-d", "127.0.0.1", std::to_string(port)});
    // Accepted into a listener, which waits for the handshake.
    ASSERT_TRUE(f.PollUntil([&] { return f.server->AnyInHandshake(); }));
    ticks.Set(XSocketSSL::kDefaultHandshakeTicks - 10);
    for (int i = 0; i < 50; i++) f.server->Poll();
    EXPECT_TRUE(silent.Running());
    EXPECT_EQ(f.server->Count("disconnected"), 0);
    tqtest::CapturingDebug debug;
    ticks.Set(XSocketSSL::kDefaultHandshakeTicks + 10);
    ASSERT_TRUE(f.PollUntil([&] { return !silent.Running(); })) << ::testing::PrintToString(f.server->itsEvents);
    EXPECT_EQ(f.server->itsEvents, (std::vector<std::string>{"accepted", "disconnected"}));
    EXPECT_NE(debug.itsText.find("no handshake from port"), std::string::npos) << debug.itsText;

    // The listener is back and serves the next client.
    tqtest::TempDir dir;
    auto client = SClient(dir, port, "hello\nbye\n");
    ASSERT_TRUE(f.PollUntil([&] { return f.server->Count("line:bye") == 1; }))
        << ::testing::PrintToString(f.server->itsEvents) << client->Output();
    ASSERT_TRUE(client->WaitForOutput("echo:hello\n"));
}

TEST(StreamSSLPeer, AClientGoneWithoutACloseAlertEndsDisconnectedAfterItsLastLine) {
    TQ_REQUIRE_TOOL("openssl");
    SSLFixture f;
    f.InstallCredentials("SSLCertificateFile.pem", "SSLCertificateKeyFile.pem");
    UInt16 port = f.Listen();
    f.server->itsAnswer = FALSE;
    tqtest::TempDir dir;
    auto client = SClient(dir, port, "first\nlast\n");
    ASSERT_TRUE(f.PollUntil([&] { return f.server->Count("line:last") == 1; }));
    // Killed: the kernel closes TCP, no close alert is sent.
    client->Stop();
    ASSERT_TRUE(f.PollUntil([&] { return f.server->Count("disconnected") == 1; }));
    EXPECT_EQ(f.server->itsEvents, (std::vector<std::string>{"accepted", "line:first", "line:last", "disconnected"}));
}

// Our client against s_server -rev, which answers each line reversed.
struct ClientCase {
    const char* name;
    bool trustInFolder;   // the server's certificate is in "Certificates"
    bool signedByCA;      // signed by an untrusted CA rather than self-signed
    const char* san;      // what the certificate names
    bool acceptSelfSigned;
    bool connects;
};

TEST(StreamSSLPeer, OurClientVerifiesTheServerUnlessToldToTakeASelfSignedOne) {
    TQ_REQUIRE_TOOL("openssl");
    const ClientCase cases[] = {
        {"trusted through the folder", true, false, "IP:127.0.0.1", false, true},
        {"self-signed, not trusted", false, false, "IP:127.0.0.1", false, false},
        {"self-signed, taken on purpose", false, false, "IP:127.0.0.1", true, true},
        {"trusted, but for another address", true, false, "IP:127.0.0.2", false, false},
        {"unknown CA, self-signed taken", false, true, "IP:127.0.0.1", true, false},
    };
    for (const ClientCase& c : cases) {
        SSLFixture f;
        std::string cert = f.world.Scratch("server.pem"), key = f.world.Scratch("server.key");
        if (c.signedByCA) {
            std::string ca = f.world.Scratch("ca.pem"), caKey = f.world.Scratch("ca.key");
            tlstest::MakeSelfSigned(ca, caKey, "/CN=Unknown CA");
            tlstest::MakeSigned(ca, caKey, cert, key, "/CN=server", c.san, f.world.Scratch("server"));
        } else {
            tlstest::MakeSelfSigned(cert, key, "/CN=server", c.san);
        }
        if (c.trustInFolder)
            tqtest::WriteFileBytes(f.world.MakeCertificates() + "/peer.pem", tqtest::ReadFileBytes(cert));
        UInt16 port = tqtest::FreeTcpPort();
        PeerProcess sserver({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", cert,
                             "-key", key, "-rev"});
        ASSERT_TRUE(sserver.WaitForTcpPort(port)) << sserver.Output();

        f.server->itsAnswer = FALSE;
        tqtest::CapturingDebug debug;
        CStreamConnection* conn = f.server->AddSecureConnection(port, c.acceptSelfSigned);
        EXPECT_TRUE(conn->IsSecureConnection());
        // Written before the handshake is done: it waits for the session.
        conn->GetLineStream()->GetNetStream()->Write("early\n", 6, TRUE);
        ASSERT_TRUE(f.PollUntil([&] { return f.server->Count("connected") + f.server->Count("failure") == 1; }))
            << c.name;
        if (!c.connects) {
            EXPECT_EQ(f.server->Count("failure"), 1) << c.name;
            EXPECT_NE(debug.itsText.find("server certificate refused"), std::string::npos) << c.name << debug.itsText;
            continue;
        }
        ASSERT_EQ(f.server->Count("connected"), 1) << c.name << debug.itsText;
        conn->WriteStr("abcdef\n"_p);
        ASSERT_TRUE(f.PollUntil([&] { return f.server->Count("line:fedcba") == 1; }))
            << c.name << ::testing::PrintToString(f.server->itsEvents) << sserver.Output();
        EXPECT_EQ(f.server->Count("line:ylrae"), 1)
            << c.name << ::testing::PrintToString(f.server->itsEvents) << sserver.Output();
    }
}

TEST(StreamSSLPeer, AHostNameInsteadOfAnAddressIsRefused) {
    CNetStream* stream = CNetSocketFactory::CreateSecureStream();
    ASSERT_NE(stream, nullptr);
    stream->Init();
    EXPECT_TRUE(CNetSocketFactory::IsSecureStream(stream));
    EXPECT_EQ(stream->Connect("localhost", 443, TRUE, 4096), kErrParam);
    auto* tls = static_cast<CStreamSSL*>(stream);
    EXPECT_EQ(tls->GetSocket()->GetSSLState(), XSocketSSL::kSSLInited);
    EXPECT_EQ(tls->GetSocket()->GetState(), XSocketTCP::kSocketInited);
    Str255 state;
    stream->GetTCPState(state);
    EXPECT_EQ(tqtest::P(state), "GetTCPState() - SSL");
    stream->Dispose();

    CNetStream* plain = CNetSocketFactory::CreateTCPStream();
    plain->Init();
    EXPECT_FALSE(CNetSocketFactory::IsSecureStream(plain));
    plain->Dispose();
}

}  // namespace
