// UDP sockets against socat on loopback.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "CNetworkServices.h"
#include "CSocketLog.h"
#include "CUDPSocket.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XSocketUtils.h"
#include "support/SocketTestSupport.h"

namespace {

using tqtest::Datagram;
using tqtest::Listening;
using tqtest::PeerProcess;

// Polls until `count` datagrams have come or a second has passed.
std::vector<Datagram> PollFor(CSocket* s, Listening& dependent, size_t count) {
    std::vector<Datagram> seen;
    for (int i = 0; i < 1000 && seen.size() < count; ++i) {
        s->Poll();
        for (Datagram& d : dependent.Take()) seen.push_back(d);
        if (seen.size() < count) usleep(1000);
    }
    return seen;
}

TEST(CUDPSocketXPeer, ExchangesDatagramsWithSocat) {
    TQ_REQUIRE_TOOL("socat");
    CUDPSocketX* s = New<CUDPSocketX>(&CUDPSocketX::IUDPSocket, UInt16(0), SInt16(5000));
    UInt16 ours = s->GetSocketPortNum();
    UInt16 peerPort = tqtest::FreeUdpPort();
    // socat sends back to us whatever it receives.
    PeerProcess socat({"socat", "UDP4-DATAGRAM:127.0.0.1:" + std::to_string(ours) + ",bind=127.0.0.1:" +
                                    std::to_string(peerPort),
                       "PIPE"});
    ASSERT_TRUE(socat.WaitForUdpPort(peerPort)) << socat.Output();

    Listening dependent(s);
    std::string payload("\x30\x00\x02\x01\xff", 5);
    s->Send(0x7F000001, payload.data(), UInt16(payload.size()), peerPort);
    std::vector<Datagram> seen = PollFor(s, dependent, 1);
    ASSERT_EQ(seen.size(), 1u) << socat.Output();
    EXPECT_EQ(seen[0].data, payload);
    EXPECT_EQ(seen[0].source, 0x7F000001u);
    EXPECT_EQ(seen[0].type, peerPort);
    EXPECT_TRUE(seen[0].when.IsValid());
    CObject::ForgetCObject(&s);
}

TEST(CUDPSocketXPeer, PortHeldBySocatIsReportedOnceAndTriedAgainAfterClosing) {
    TQ_REQUIRE_TOOL("socat");
    tqtest::DispatcherInstalled dispatcher;
    UInt16 port = tqtest::FreeUdpPort();
    auto socat = std::make_unique<PeerProcess>(std::vector<std::string>{"socat", "-u", "UDP4-RECV:" + std::to_string(port), "STDOUT"});
    ASSERT_TRUE(socat->WaitForUdpPort(port)) << socat->Output();

    CSocketEnvelope* e = New<CSocketEnvelope>(&CSocketEnvelope::ISocketEnvelope, CSocketEnvelope::kSocketProtoUDP, port);
    CSocketLogDispatcher* log = New<CSocketLogDispatcher>(&CSocketLogDispatcher::ISocketLogDispatcher);
    e->SetSocketLog(log);
    e->SetSocketID(CNetworkServices::kUDPSocketID);
    for (int i = 0; i < 3; ++i) e->Send(0x7F000001, "x", 1, port);
    const std::string line = "dbug|Start-up error:  Could not open UDP port " + std::to_string(port) + ".";
    EXPECT_EQ(dispatcher.Lines(), std::vector<std::string>{line});
    EXPECT_EQ(e->GetSocketPortNum(), 0);
    EXPECT_EQ(socat->Output(), "") << "the failed socket sent nothing";

    // Still held: closing and opening again reports once more.
    e->CloseRealSocket();
    e->CreateRealSocket();
    EXPECT_EQ(dispatcher.Lines().size(), 2u);
    // Once the port is free, it opens.
    socat.reset();
    e->CloseRealSocket();
    e->CreateRealSocket();
    EXPECT_EQ(e->GetSocketPortNum(), port);
    EXPECT_EQ(dispatcher.Lines().size(), 2u);
    EXPECT_EQ(e->GetImplementation()->GetSocketID(), 2);
    CObject::ForgetCObject(&e);
    CObject::ForgetCObject(&log);
}

// Ports 1 to 1024 come from the privileged helper even for a root process
// that could bind them itself; 1025 and above are bound directly. Inside a
// namespace of the test's own, so that port 162 is nobody else's; the
// helper, started from the namespace, opens its sockets there too.
TEST(CUDPSocketXPeer, PrivilegedPortsComeFromTheHelperAndATakenTrapPortIsReportedOnce) {
    TQ_REQUIRE_TOOL("socat");
    tqtest::NetNamespace ns("udp162");
    ASSERT_TRUE(ns.Ok());
    XSocketUtils::StopAuthDaemon();
    tqtest::TempDir dir;
    XSocketUtils::SetAuthDaemonPathName(dir.File("missing").c_str());
    {
        tqtest::EnterNetns inside(ns);
        ASSERT_TRUE(inside.Ok());
        auto open = [](UInt16 port) { return New<CUDPSocketX>(&CUDPSocketX::IUDPSocket, port, SInt16(5000)); };
        // No helper: 162 fails with the client's -1, 1025 opens.
        EXPECT_XTHROW(open(162), -1);
        CUDPSocketX* direct = open(1025);
        EXPECT_EQ(direct->GetSocketPortNum(), 1025);
        CObject::ForgetCObject(&direct);

        XSocketUtils::StopAuthDaemon();
        XSocketUtils::SetAuthDaemonPathName(TQ_HELPER_PROGRAM);
        CUDPSocketX* traps = open(162);
        EXPECT_EQ(traps->GetSocketPortNum(), 162);
        tqtest::PlainUDP sender;
        sender.SendTo(162, "trap");
        Listening dependent(traps);
        std::vector<Datagram> seen = PollFor(traps, dependent, 1);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].data, "trap");
        EXPECT_TRUE(seen[0].when.IsValid());
        CObject::ForgetCObject(&traps);

        // socat holds the trap port: the shared trap socket reports it once.
        // The port must be free first: a socket just closed may still be
        // listed, and socat would fail on it while its entry is seen.
        ASSERT_TRUE(tqtest::WaitForUdpPortFree(162));
        PeerProcess::Options options;
        options.netns = ns.Name();
        auto socat = std::make_unique<PeerProcess>(std::vector<std::string>{"socat", "-u", "UDP4-RECV:162", "STDOUT"}, options);
        ASSERT_TRUE(socat->WaitForUdpPort(162)) << socat->Output();
        tqtest::DispatcherInstalled dispatcher;
        std::vector<tqtest::Report>& reports = tqtest::RecordingReporter::Reports();
        reports.clear();
        CNetworkServices::Initialize(New<tqtest::RecordingReporter>(&tqtest::RecordingReporter::IRecordingReporter));
        CSocketEnvelope* trapSocket = CNetworkServices::GetUDPTrapSocket();
        tqtest::DatagramLog* a = New<tqtest::DatagramLog>(&tqtest::DatagramLog::IDatagramLog);
        tqtest::DatagramLog* b = New<tqtest::DatagramLog>(&tqtest::DatagramLog::IDatagramLog);
        CNetworkServices::DependsOnIP_UDPTraps(a);
        CNetworkServices::DependsOnIP_UDPTraps(b);
        EXPECT_EQ(reports, (std::vector<tqtest::Report>{{trapSocket, -EADDRINUSE, kSocketErrorUDPOpen}}));
        EXPECT_EQ(dispatcher.Lines(), std::vector<std::string>{"dbug|Start-up error:  Could not open UDP port 162."});
        Str255 owner;
        XSocketUtils::GetProcessNameForEADDRINUSE(owner);
        EXPECT_EQ(tqtest::P(owner).rfind("socat[", 0), 0u) << tqtest::P(owner);
        CNetworkServices::CancelIP_UDPTraps(a);
        EXPECT_TRUE(trapSocket->IsOpened()) << "one dependent is left";
        CNetworkServices::CancelIP_UDPTraps(b);
        EXPECT_FALSE(trapSocket->IsOpened()) << "closed with its last dependent";

        // Once socat is gone the next dependent opens the port.
        socat.reset();
        CNetworkServices::DependsOnIP_UDPTraps(a);
        EXPECT_EQ(trapSocket->GetSocketPortNum(), 162);
        EXPECT_EQ(trapSocket->GetImplementation()->GetSocketID(), 5);
        EXPECT_EQ(reports.size(), 1u);
        CNetworkServices::CancelIP_UDPTraps(a);
        CObject::ForgetCObject(&a);
        CObject::ForgetCObject(&b);
        CNetworkServices::Destroy();
        XSocketUtils::StopAuthDaemon();
    }
}

// A listener that names a multicast group joins it, and receives what is
// sent to the group (in a namespace of its own, whose loopback carries the
// multicast route).
TEST(CUDPSocketXPeer, ListenersJoinTheirMulticastGroup) {
    tqtest::NetNamespace ns("mcast");
    ASSERT_TRUE(ns.Ok());
    ASSERT_EQ(ns.Run({"ip", "link", "set", "lo", "multicast", "on"}), 0);
    ASSERT_EQ(ns.Run({"ip", "route", "add", "224.0.0.0/4", "dev", "lo"}), 0);
    tqtest::EnterNetns inside(ns);
    CNetworkServices::Initialize();
    tqtest::DatagramLog* probe = New<tqtest::DatagramLog>(&tqtest::DatagramLog::IDatagramLog);
    UInt16 port = tqtest::FreeUdpPort();
    CSocketEnvelope* listener = CNetworkServices::DependsOnIP_UDP_Custom(probe, 0xEF010203, port, 6);
    ASSERT_EQ(listener->GetSocketPortNum(), port);
    tqtest::PlainUDP sender;
    sender.SendTo(port, "to the group", 0xEF010203);
    for (int i = 0; i < 100 && probe->itsSeen.empty(); ++i) {
        CNetworkServices::Poll();
        usleep(1000);
    }
    ASSERT_EQ(probe->itsSeen.size(), 1u);
    EXPECT_EQ(probe->itsSeen[0].data, "to the group");
    EXPECT_EQ(probe->itsSeen[0].holder->GetSocketID(), 6);
    CNetworkServices::CancelIP_UDP_Custom(probe, 0xEF010203, port);
    CObject::ForgetCObject(&probe);
    CNetworkServices::Destroy();
}

}  // namespace
