// TCP streams against real programs: socat as a server for outgoing
// connections, nc and telnet as clients of a stream server, and socat
// holding ports to produce the listen error messages.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "CLineStream.h"
#include "CList.h"
#include "CStreamAccessList.h"
#include "CStreamConnection.h"
#include "CStreamServer.h"
#include "TestPeers.h"
#include "support/StreamServerPolling.h"
#include "TestSupport.h"
#include "UString.h"
#include "XSocketUtils.h"

#include <memory>

using tqtest::P;
using tqtest::PeerProcess;

namespace {

// Records each callback as a string in the order it came, so a test can wait for an event by its
// count and compare the whole sequence. The destructor is protected: instances are made with New
// and given up with Dispose.
class PeerServer : public CStreamServer {
public:
    std::vector<std::string> itsEvents;
    Boolean itsRejectTelnet = FALSE;

    void ConnectionAccepted(CStreamConnection* c) override {
        itsEvents.push_back("accepted");
        // The flag is read when a connection is accepted, so a test must set it before the client
        // connects.
        if (itsRejectTelnet) c->SetRejectTelnetOptions(TRUE);
    }
    void ConnectionConnected(CStreamConnection*) override { itsEvents.push_back("connected"); }
    void ConnectionFailure(CStreamConnection*) override { itsEvents.push_back("failure"); }
    void ConnectionReceivedLine(CStreamConnection*, char* line) override { itsEvents.push_back(std::string("line:") + line); }
    void ConnectionDisconnected(CStreamConnection*) override { itsEvents.push_back("disconnected"); }
    // Matches the whole event string: "line:hello" counts that one line, not every line received.
    SInt32 Count(const std::string& event) const {
        SInt32 n = 0;
        for (const std::string& e : itsEvents) n += e == event;
        return n;
    }
    // The server keeps its listening streams in the same list as its connected ones, so they are
    // told apart by state. The list counts from 1.
    SInt32 Listening() {
        SInt32 n = 0;
        for (SInt32 i = 1; i <= GetNumConnections(); i++)
            n += static_cast<CStreamConnection*>(itsConnections->NthItem(i))->GetStreamState() == kStreamListening;
        return n;
    }
    void AllowLoopbackOnly() { tqtest::AllowLoopbackOnly(this); }

protected:
    ~PeerServer() override = default;
};

// Owns the server for one test or one pass of a loop. Disposing of it in the destructor also
// covers an ASSERT that leaves the test early.
struct Fixture {
    PeerServer* server = New<PeerServer>(&PeerServer::IStreamServer);
    ~Fixture() { server->Dispose(); }
    // The server makes progress only while it is polled, so each wait for an event goes through
    // here. The result is false when the time runs out first.
    bool PollUntil(const std::function<bool()>& done, int ms = 8000) {
        return tqtest::PollServerUntil(server, done, ms);
    }
};

TEST(StreamPeer, ClientConnectsToSocatByAddressAndByName) {
    TQ_REQUIRE_TOOL("socat");
    for (const char* host : {"127.0.0.1", "localhost"}) {
        // This socat serves a single connection and ends, so each host name gets its own process
        // and port.
        UInt16 port = tqtest::FreeTcpPort();
        PeerProcess socat({"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
                           "EXEC:/bin/echo hello"});
        ASSERT_TRUE(socat.WaitForTcpPort(port));
        Fixture f;
        Str255 name;
        UString::CopyCStringToP(host, name, 255);
        // Taken before AddConnection, so the connect time the stream measures lies within this
        // span. The 1 added below makes up for the cast dropping a fraction of a millisecond.
        const auto start = std::chrono::steady_clock::now();
        CStreamConnection* c = f.server->AddConnection(name, port);
        ASSERT_TRUE(f.PollUntil([&] { return f.server->Count("connected") == 1; })) << host;
        // Measured within the test's own wait for it.
        EXPECT_LE(c->GetTCPConnectMilliseconds(),
                  UInt32(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                             .count()) + 1);
        EXPECT_EQ(c->GetRemotePort(), port);
        // socat ends after echo's line: the line, then the disconnect.
        ASSERT_TRUE(f.PollUntil([&] { return f.server->Count("disconnected") == 1; })) << host;
        // The exact sequence also shows that the line sent just before the close is not lost and
        // comes before the disconnect.
        EXPECT_EQ(f.server->itsEvents, (std::vector<std::string>{"connected", "line:hello", "disconnected"}));
    }
    // A port nobody listens on.
    Fixture f;
    f.server->AddConnection("127.0.0.1"_p, tqtest::FreeTcpPort());
    ASSERT_TRUE(f.PollUntil([&] { return f.server->Count("failure") == 1; }));
    EXPECT_EQ(f.server->Count("connected"), 0);
}

TEST(StreamPeer, WritingToAPeerThatDoesNotReadNeverBlocks) {
    TQ_REQUIRE_TOOL("socat");
    TQ_REQUIRE_TOOL("sysctl");
    // Small socket buffers of the namespace's own, so 30,000 bytes cannot
    // all be taken at once.
    tqtest::NetNamespace ns("stream");
    ASSERT_TRUE(ns.Ok());
    ASSERT_EQ(ns.Run({"sysctl", "-q", "-w", "net.ipv4.tcp_wmem=4096 4096 4096"}), 0);
    ASSERT_EQ(ns.Run({"sysctl", "-q", "-w", "net.ipv4.tcp_rmem=4096 4096 4096"}), 0);
    tqtest::TempDir dir;
    const std::string out = dir.File("received");
    // A fixed port will do, since the namespace has its own set of ports.
    UInt16 port = 4444;
    PeerProcess::Options options;
    options.netns = ns.Name();
    PeerProcess socat({"socat", "-u", "TCP-LISTEN:4444,bind=127.0.0.1,reuseaddr", "CREATE:" + out}, options);
    ASSERT_TRUE(socat.WaitForTcpPort(port));
    // From here on the sockets this test opens belong to the namespace and get its small buffers.
    tqtest::EnterNetns inside(ns);
    ASSERT_TRUE(inside.Ok());
    Fixture f;
    CStreamConnection* c = f.server->AddConnection("127.0.0.1"_p, port);
    ASSERT_TRUE(f.PollUntil([&] { return f.server->Count("connected") == 1; }));
    // A stopped process keeps its connection: the kernel still takes data until the receive buffer
    // is full, and after that nothing drains it.
    ASSERT_EQ(kill(socat.Pid(), SIGSTOP), 0);
    std::string data(30000, 'd');
    c->WriteBytes(data.data(), SInt32(data.size()));
    // A poll that waited for the peer would wait while it is stopped: the
    // watchdog lets the peer go on only if the polls have not all come
    // back long after they should.
    std::atomic<bool> pollsDone{false}, letGo{false};
    // Waits up to 6000 times 10 ms, about a minute, against about 100 ms for the 50 polls below.
    // If a poll does block, waking the peer frees it, so the test fails instead of hanging.
    std::thread watchdog([&] {
        for (int i = 0; i < 6000 && !pollsDone; ++i) usleep(10000);
        if (!pollsDone) {
            letGo = true;
            kill(socat.Pid(), SIGCONT);
        }
    });
    for (int i = 0; i < 50; i++) {
        f.server->Poll();
        usleep(2000);
    }
    pollsDone = true;
    // Once the thread has ended, letGo is final and no late SIGCONT can be sent.
    watchdog.join();
    EXPECT_FALSE(letGo) << "a poll waited for the peer to read";
    // Data must still be waiting here; had the buffers taken all 30,000 bytes, the polls would
    // have proved nothing.
    EXPECT_TRUE(c->GetLineStream()->IsWriting());
    ASSERT_EQ(kill(socat.Pid(), SIGCONT), 0);
    // Both the stream's current write and the data queued behind it must be gone before the close.
    ASSERT_TRUE(f.PollUntil([&] { return !c->GetLineStream()->IsWriting() && c->AmountOfPendingData() == 0; }));
    c->OrderlyClose();
    ASSERT_TRUE(f.PollUntil([&] { return f.server->GetNumConnections() == 0; }));
    // The connection can be gone before socat has written its last bytes to the file, so the size
    // is waited for before the contents are compared.
    ASSERT_TRUE(f.PollUntil([&] { return tqtest::ReadFileBytes(out).size() == data.size(); }));
    EXPECT_EQ(tqtest::ReadFileBytes(out), data);
}

TEST(StreamPeer, ServerServesSimultaneousNcClients) {
    TQ_REQUIRE_TOOL("nc");
    // With 6, five clients at once all get a connection, and the wait also needs six streams
    // listening again, so the used ones were replaced. With 1 there is no stream to hand a client
    // to.
    for (SInt16 listeners : {6, 1}) {
        Fixture f;
        f.server->AllowLoopbackOnly();
        f.server->SetListenerCount(listeners);
        UInt16 port = tqtest::FreeTcpPort();
        f.server->StartListening(port);
        // Holds the processes until the end of the pass, so that none is ended while the server
        // still has to deal with it. The -N makes nc shut down its side once its input ends.
        std::vector<std::unique_ptr<PeerProcess>> clients;
        for (int i = 0; i < 5; i++)
            clients.push_back(std::make_unique<PeerProcess>(
                std::vector<std::string>{"sh", "-c", "printf 'client\\r\\n' | nc -N 127.0.0.1 " + std::to_string(port)}));
        if (listeners == 6) {
            ASSERT_TRUE(f.PollUntil([&] { return f.server->Count("line:client") == 5 && f.server->Listening() == 6; }))
                << ::testing::PrintToString(f.server->itsEvents) << " listening " << f.server->Listening()
                << " output " << clients[0]->Output();
            EXPECT_EQ(f.server->Count("accepted"), 5);
        } else {
            // Only the listening descriptor: every client is accepted and
            // closed at once, and each nc ends.
            ASSERT_TRUE(f.PollUntil([&] {
                for (auto& c : clients)
                    if (c->Running()) return false;
                return true;
            }));
            EXPECT_EQ(f.server->Count("accepted"), 0);
            EXPECT_EQ(f.server->Listening(), 1);
        }
    }
}

TEST(StreamPeer, RefusedNcClientAndTelnetNegotiation) {
    TQ_REQUIRE_TOOL("nc");
    TQ_REQUIRE_TOOL("telnet");
    Fixture f;
    // One more than the count of 1 that leaves no stream for a client, as the test above shows.
    f.server->SetListenerCount(2);
    UInt16 port = tqtest::FreeTcpPort();
    f.server->StartListening(port);
    // The new server refuses everyone.
    PeerProcess refused({"nc", "-d", "127.0.0.1", std::to_string(port)});
    ASSERT_TRUE(f.PollUntil([&] { return !refused.Running(); })) << refused.Output() << ::testing::PrintToString(f.server->itsEvents);
    // The refused client has ended by now, so this is all it ever received: the message and then
    // the close.
    EXPECT_EQ(refused.Output(), "Access Denied.\r\n");

    // A real telnet client negotiates (the "-" before the port asks it to);
    // every request is refused and the typed line arrives without them.
    f.server->AllowLoopbackOnly();
    // Both this and the access list are changed while the server is already listening; they apply
    // to the next client.
    f.server->itsRejectTelnet = TRUE;
    // Its .telnetrc has it print every option it sends and receives.
    tqtest::TempDir home;
    tqtest::WriteFileBytes(home.File(".telnetrc"), "DEFAULT\n toggle options\n");
    // The first sleep leaves time for the negotiation before the line is typed. The second keeps
    // telnet's input open, so it does not quit before the answers have arrived.
    PeerProcess telnet({"sh", "-c", "(sleep 1; printf 'hello\\n'; sleep 1) | HOME='" + home.Path() +
                                          "' telnet 127.0.0.1 -- -" + std::to_string(port)});
    ASSERT_TRUE(f.PollUntil([&] { return f.server->Count("line:hello") == 1; }))
        << ::testing::PrintToString(f.server->itsEvents) << telnet.Output();
    // Each direction has its own refusal: the client's offer of TERMINAL TYPE is answered with
    // DONT, and its request for SUPPRESS GO AHEAD with WONT.
    ASSERT_TRUE(telnet.WaitForOutput("RCVD DONT TERMINAL TYPE")) << telnet.Output();
    EXPECT_NE(telnet.Output().find("SENT DO SUPPRESS GO AHEAD"), std::string::npos);
    EXPECT_NE(telnet.Output().find("RCVD WONT SUPPRESS GO AHEAD"), std::string::npos);
}

TEST(StreamPeer, ListenErrorsForPortsHeldBySocat) {
    TQ_REQUIRE_TOOL("socat");
    UInt16 high = tqtest::FreeTcpPort();
    // The high port is bound by the process itself, while port 80 goes through the helper program.
    // The two paths report the same error with opposite signs and different messages.
    for (UInt16 port : {high, UInt16(80)}) {
        // On Linux reuseaddr does not let a second socket listen on a port that already has a
        // listener, so the server's attempt still fails.
        PeerProcess socat({"socat", "TCP-LISTEN:" + std::to_string(port) + ",reuseaddr", "EXEC:/bin/true"});
        ASSERT_TRUE(socat.WaitForTcpPort(port));
        XSocketUtils::SetAuthDaemonPathName(TQ_HELPER_PROGRAM);
        Fixture f;
        f.server->StartListening(port);
        Str255 message;
        f.server->GetListenErrorMessage(message);
        if (port == 80) {
            EXPECT_EQ(f.server->GetListenError(), -EADDRINUSE);  // from the helper
            // The helper names the owner with its process id.
            EXPECT_EQ(P(message).rfind("The process \"socat", 0), 0u) << P(message);
            EXPECT_NE(P(message).find("\" is already using port 80."), std::string::npos) << P(message);
        } else {
            EXPECT_EQ(f.server->GetListenError(), EADDRINUSE);
            EXPECT_EQ(P(message), "Another process on this computer is already using port " + std::to_string(port) + ".");
        }
        // Ends the helper, so that each pass begins without one running.
        XSocketUtils::StopAuthDaemon();
    }
}

}  // namespace
