// The ICMP echo socket against the kernel's own echo replies, a python3
// scapy responder in a network namespace, and ping. The raw socket comes
// from the privileged helper, as in the programs.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>

#include "CICMPSocket.h"
#include "CNetworkServices.h"
#include "ICMPSocket.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XByteOrder.h"
#include "XSocketUtils.h"
#include "support/SocketTestSupport.h"

namespace {

using tqtest::Datagram;
using tqtest::Listening;
using tqtest::PeerProcess;

const char* const kPython = "/usr/bin/python3";  // Debian's, which has scapy

UInt32 ParseIP(const std::string& text) {
    in_addr a{};
    inet_pton(AF_INET, text.c_str(), &a);
    return ntohl(a.s_addr);
}

class ICMPPeer : public testing::Test {
protected:
    void SetUp() override {
        XSocketUtils::StopAuthDaemon();
        XSocketUtils::SetAuthDaemonPathName(TQ_HELPER_PROGRAM);
        CICMPSocket::SetICMPLoopback(TRUE);
        socket = New<CICMPSocket>(&CICMPSocket::IICMPSocket);
        impl = static_cast<ICMPSocketX*>(socket->GetICMPImplementation());
        dependent = std::make_unique<Listening>(socket);
        CNetworkServices::InitEchoData();
    }
    void TearDown() override {
        dependent.reset();
        CObject::ForgetCObject(&socket);
        CNetworkServices::DestroyEchoData();
        CICMPSocket::SetICMPLoopback(TRUE);
        XSocketUtils::StopAuthDaemon();
    }
    void Echo(UInt32 addr, UInt16 id) {
        socket->Send(addr, CNetworkServices::GetEchoData(), CNetworkServices::GetEchoDataLen(), id);
    }
    // Polls until `done` holds for the replies seen or `ms` passed; the
    // replies.
    std::vector<Datagram> PollUntil(const std::function<bool(const std::vector<Datagram>&)>& done, int ms) {
        std::vector<Datagram> seen;
        const auto start = std::chrono::steady_clock::now();
        while (!done(seen) && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms)) {
            socket->Poll();
            for (Datagram& d : dependent->Take()) seen.push_back(d);
            if (!done(seen)) usleep(2000);
        }
        return seen;
    }
    // Polls until `count` replies came or `ms` passed. A reply that is
    // expected is waited for as long as a busy machine may take; a short
    // `ms` is for replies that are already in or can never come.
    std::vector<Datagram> Replies(size_t count, int ms = 60000) {
        return PollUntil([count](const std::vector<Datagram>& seen) { return seen.size() >= count; }, ms);
    }
    // A namespace that ignores echo requests, with the scapy responder on
    // its end of a veth pair.
    std::unique_ptr<PeerProcess> Responder(tqtest::NetNamespace& ns, const char* delay, const char* mode) {
        EXPECT_TRUE(ns.Ok());
        EXPECT_TRUE(ns.AddVeth());
        EXPECT_EQ(ns.Run({"sysctl", "-q", "-w", "net.ipv4.icmp_echo_ignore_all=1"}), 0);
        PeerProcess::Options options;
        options.netns = ns.Name();
        auto peer = std::make_unique<PeerProcess>(
            std::vector<std::string>{kPython, TQ_TEST_DATA_DIR "/icmp_responder.py", ns.InsideInterface(), delay, mode},
            options);
        // scapy takes long to load on a busy machine.
        EXPECT_TRUE(peer->WaitForOutput("ready", 180000)) << peer->Output();
        return peer;
    }

    CICMPSocket* socket = nullptr;
    ICMPSocketX* impl = nullptr;
    std::unique_ptr<Listening> dependent;
};

bool HasScapy() { return tqtest::RunProgram({kPython, "-c", "import scapy.all"}) == 0; }

#define REQUIRE_SCAPY()                                                                        \
    do {                                                                                       \
        if (!HasScapy()) {                                                                     \
            if (tqtest::UnderCI()) FAIL() << "python3-scapy is not installed";                 \
            GTEST_SKIP() << "python3-scapy is not installed";                                  \
        }                                                                                      \
    } while (0)

TEST_F(ICMPPeer, LoopbackAddressesOfTheFirst256AreAnsweredBySocketItself) {
    Echo(0x7F000001, 11);
    Echo(0x7F0000FE, 12);  // the later one replaces the first
    std::vector<Datagram> seen = Replies(1, 50);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].source, 0x7F0000FEu);
    EXPECT_EQ(seen[0].type, 12);
    EXPECT_EQ(seen[0].rtt, 0);
    EXPECT_EQ(seen[0].holder, socket);
    EXPECT_TRUE(Replies(1, 50).empty());
    EXPECT_EQ(impl->GetRequestLength(), 72u) << "nothing was sent";

    CICMPSocket::SetICMPLoopback(FALSE);
    Echo(0x7F000001, 13);
    EXPECT_TRUE(Replies(1, 100).empty());
}

TEST_F(ICMPPeer, KernelRepliesFromOtherLoopbackAddressesComeBackWithTheirIdentifier) {
    Echo(0x7F000101, 4321);  // 127.0.1.1 is sent for real
    std::vector<Datagram> seen = Replies(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].source, 0x7F000101u);
    EXPECT_EQ(seen[0].type, 4321);
    EXPECT_GE(seen[0].rtt, 0);
    EXPECT_LT(seen[0].rtt, 100);
    EXPECT_EQ(seen[0].data, "") << "the reply's data is not kept";
}

TEST_F(ICMPPeer, EchoDataOfSixteenBytesOrMoreOnly) {
    unsigned char data[16] = {};
    EXPECT_ASSERTION(impl->SetEchoData(data, 15), "len >= kMinICMPDataLen");
    EXPECT_EQ(impl->SetEchoData(data, 16), 0);
    EXPECT_EQ(impl->GetRequestLength(), 24u) << "header, marker, tag and time only";
    socket->Send(0x7F000101, data, 16, 99);
    std::vector<Datagram> seen = Replies(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, 99);
}

TEST_F(ICMPPeer, RepliesToARunningPingAreNotOurs) {
    TQ_REQUIRE_TOOL("ping");
    Echo(0x7F000101, 1);  // sets our request length
    ASSERT_EQ(Replies(1).size(), 1u);
    // ping's requests as long as ours: its replies fail on our marker.
    tqtest::CapturingDebug debug;
    std::string output;
    EXPECT_EQ(tqtest::RunProgram({"ping", "-c", "2", "-i", "0.2", "-s", std::to_string(CNetworkServices::GetEchoDataLen()),
                                  "127.0.1.1"},
                                 &output),
              0)
        << output;
    EXPECT_TRUE(Replies(1, 300).empty());
    EXPECT_NE(debug.itsText.find("ICMPSocketX::Receive - not my data (1)\r"), std::string::npos) << debug.itsText;
}

TEST_F(ICMPPeer, DelayedRepliesFromANamespaceCarryTheirRoundTripAndOurLayout) {
    REQUIRE_SCAPY();
    tqtest::NetNamespace ns("icmp");
    auto responder = Responder(ns, "0.05", "echo");
    const auto sent = std::chrono::steady_clock::now();
    const UInt32 secondsBefore = UInt32(time(nullptr));
    Echo(ParseIP(ns.InsideAddress()), 0x2A2A);
    const UInt32 secondsAfter = UInt32(time(nullptr));
    std::vector<Datagram> seen = Replies(1);
    const auto waited = std::chrono::steady_clock::now() - sent;
    ASSERT_EQ(seen.size(), 1u) << responder->Output();
    EXPECT_EQ(seen[0].source, ParseIP(ns.InsideAddress()));
    EXPECT_EQ(seen[0].type, 0x2A2A);
    // Milliseconds: at least the responder's delay, at most the test's own
    // wait.
    EXPECT_GE(seen[0].rtt, 50);
    EXPECT_LE(seen[0].rtt, std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() + 1);

    // The request as it came over the wire.
    std::string out = responder->Output();
    size_t at = out.find("request ");
    ASSERT_NE(at, std::string::npos) << out;
    std::string hex = out.substr(at + 8, out.find('\n', at) - at - 8);
    std::vector<unsigned char> m;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) m.push_back(UInt8(std::stoi(hex.substr(i, 2), nullptr, 16)));
    ASSERT_EQ(m.size(), 8u + CNetworkServices::GetEchoDataLen());
    EXPECT_EQ(m[0], 8);
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(ChecksumIP(m.data(), UInt32(m.size()), 0), 0);
    EXPECT_EQ(GetBE16(&m[4]), 0x2A2A);
    EXPECT_EQ(GetBE16(&m[6]), 1) << "the first request of a new buffer";
    EXPECT_EQ(std::string(m.begin() + 8, m.begin() + 12), "tQ!r");
    EXPECT_EQ(GetBE32(&m[12]), UInt32(impl->GetTag()));
    // The send time, seconds since 1970.
    EXPECT_GE(GetBE32(&m[16]), secondsBefore);
    EXPECT_LE(GetBE32(&m[16]), secondsAfter);
    EXPECT_LT(GetBE32(&m[20]), 1000000u);
    const unsigned char* payload = CNetworkServices::GetEchoData();
    EXPECT_EQ(std::string(m.begin() + 24, m.end()), std::string(payload + 16, payload + CNetworkServices::GetEchoDataLen()));
}

TEST_F(ICMPPeer, ForgedReplyWithABadChecksumIsRefused) {
    REQUIRE_SCAPY();
    tqtest::NetNamespace ns("icmpbad");
    auto responder = Responder(ns, "0", "badsum");
    tqtest::CapturingDebug debug;
    Echo(ParseIP(ns.InsideAddress()), 7);
    // Polled until the forged reply was read and refused.
    const auto refused = [&debug](const std::vector<Datagram>& seen) {
        return !seen.empty() || debug.itsText.find("ICMPSocketX::Receive - bad icmp checksum\r") != std::string::npos;
    };
    EXPECT_TRUE(PollUntil(refused, 60000).empty());
    EXPECT_NE(debug.itsText.find("ICMPSocketX::Receive - bad icmp checksum\r"), std::string::npos)
        << debug.itsText << responder->Output();
}

TEST(ICMPSocketOpen, WithoutTheHelperTheSharedSocketReportsKindSevenOnce) {
    // Root could open a raw socket itself, but the socket always comes from
    // the helper.
    XSocketUtils::StopAuthDaemon();
    tqtest::TempDir dir;
    XSocketUtils::SetAuthDaemonPathName(dir.File("missing").c_str());
    tqtest::DispatcherInstalled dispatcher;
    CNetworkServices::Initialize();
    for (int i = 0; i < 3; ++i) CNetworkServices::SendIP_ICMP_Echo(0x0A000001, 5);
    EXPECT_EQ(dispatcher.Lines(), std::vector<std::string>{"dbug|Start-up error:  Could not open ICMP port 0."});
    CNetworkServices::Destroy();
    XSocketUtils::StopAuthDaemon();
}

}  // namespace
