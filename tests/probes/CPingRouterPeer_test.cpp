// Ping devices on the real network layer: the shared raw echo socket from
// the privileged helper, the packet dispatcher and a map whose tick clock
// the test moves, so a cycle's three-second time-outs pass without waiting
// while the echoes travel in real time. Peers: the kernel's own replies on
// loopback, and a network namespace that ignores echo requests, with a
// python3-scapy responder on its end of a veth pair.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "CICMPSocket.h"
#include "CNetworkServices.h"
#include "CNetworkServicesTCP.h"
#include "CPingRouter.h"
#include "CPingTimeInfo.h"
#include "CPktDispatcher.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XApplicationFlags.h"
#include "XSocketUtils.h"
#include "support/PingMapFixture.h"

namespace {

using tqtest::PeerProcess;

const char* const kPython = "/usr/bin/python3";  // Debian's, which has scapy

class PingRouterPeer : public tqtest::PingMapFixture {
protected:
    void SetUp() override {
        SetUpPing(TQ_HELPER_PROGRAM);
        CICMPSocket::SetICMPLoopback(TRUE);
    }
    static CPingTimeInfo* Record(CRouter* device) {
        return dynamic_cast<CPingTimeInfo*>(device->GetNetAttribute(CPingTimeInfo::kKey));
    }
    // A namespace that ignores echo requests on the far end of a veth pair.
    static void Silence(tqtest::NetNamespace& ns) {
        ASSERT_TRUE(ns.Ok());
        ASSERT_TRUE(ns.AddVeth());
        ASSERT_EQ(ns.Run({"sysctl", "-q", "-w", "net.ipv4.icmp_echo_ignore_all=1"}), 0);
    }
};

bool HasScapy() { return tqtest::RunProgram({kPython, "-c", "import scapy.all"}) == 0; }

TEST_F(PingRouterPeer, LoopbackDevicesGoUpWithTheirRoundTripTimes) {
    // 127.0.0.1 is answered by the socket itself; 127.0.1.1 by the kernel,
    // through the raw socket.
    CPingRouter* shortcut = AddPing("127.0.0.1");
    CPingRouter* kernel = AddPing("127.0.1.1");
    Turn(0, 3000, [&] { return shortcut->GetStatus() == kNodeUp && kernel->GetStatus() == kNodeUp; });
    for (CPingRouter* device : {shortcut, kernel}) {
        Str255 text;
        device->GetAddressStr(text);
        SCOPED_TRACE(tqtest::P(text));
        EXPECT_EQ(device->GetStatus(), kNodeUp);
        EXPECT_EQ(device->GetStats().itsPktsSent, 1u);
        EXPECT_EQ(device->GetStats().itsPktsReceived, 1u);
        CPingTimeInfo* record = Record(device);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->GetTimeUpdated().IsValid());
        EXPECT_EQ(record->GetMinRTT(), record->GetRTT());
        EXPECT_EQ(record->GetMaxRTT(), record->GetRTT());
        EXPECT_LT(record->GetRTT(), 100u);
        EXPECT_EQ(record->GetDupCount(), 0);
    }
    EXPECT_EQ(Record(shortcut)->GetRTT(), 0u) << "the socket's own answer takes no time";
}

TEST_F(PingRouterPeer, ADeviceThatIgnoresEchoGoesDownNineSecondsAfterItsCycleBegan) {
    tqtest::NetNamespace ns("pingdown");
    Silence(ns);
    CPingRouter* device = AddPing(ns.InsideAddress());
    // Turns every 10 ticks, each with a little real time for replies.
    UInt32 tick = 0;
    for (; tick <= 600 && device->GetStatus() != kNodeDown; tick += 10) Turn(tick, 4);
    EXPECT_EQ(device->GetStatus(), kNodeDown);
    EXPECT_EQ(tick - 10, 540u) << "three requests, three seconds each, from tick 0";
    EXPECT_EQ(device->GetStats().itsPktsSent, 3u);
    EXPECT_EQ(device->GetStats().itsPktsLost, 3u);
    EXPECT_EQ(device->GetStats().itsPktsReceived, 0u);
    EXPECT_EQ(Record(device), nullptr);
}

TEST_F(PingRouterPeer, TheSecondRequestsReplyCountsItsCopyIsADuplicateAndTheNextCyclesIsRefused) {
    if (!HasScapy()) {
        if (tqtest::UnderCI()) FAIL() << "python3-scapy is not installed";
        GTEST_SKIP() << "python3-scapy is not installed";
    }
    tqtest::NetNamespace ns("pingdup");
    Silence(ns);
    PeerProcess::Options options;
    options.netns = ns.Name();
    PeerProcess responder({kPython, TQ_TEST_DATA_DIR "/icmp_responder.py", ns.InsideInterface(), "0", "second"},
                          options);
    ASSERT_TRUE(responder.WaitForOutput("ready", 20000)) << responder.Output();
    CPingRouter* device = AddPing(ns.InsideAddress());

    Turn(0, 100);
    UInt32 x = device->GetPacketHistory().GetCurrentID();
    EXPECT_EQ(device->GetStatus(), kNodeUnknown) << "the first request goes unanswered";
    tqtest::CapturingDebug debug;
    gDebugFlags = 4;
    // The re-send at 3 seconds is answered; the copy and the next cycle's
    // identifier follow 50 and 100 ms later.
    Turn(180, 5000, [&] { return responder.Output().find("answered") != std::string::npos; });
    Turn(180, 300);
    gDebugFlags = 0;
    EXPECT_EQ(device->GetPacketHistory().GetCurrentID(), x + 1);
    EXPECT_EQ(device->GetStatus(), kNodeUp) << responder.Output();
    EXPECT_EQ(device->GetStats().itsPktsReceived, 2u) << "the reply and its copy";
    CPingTimeInfo* record = Record(device);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetDupCount(), 1);
    EXPECT_LT(record->GetRTT(), 1000u);
    char refused[128];
    snprintf(refused, sizeof refused, "CPingRouter::ParsePacket - do not recognize pkt ID = %x; expected id is %x\r",
             unsigned(UInt16(x + 17)), unsigned(x + 1));
    EXPECT_NE(debug.itsText.find(refused), std::string::npos) << debug.itsText;
}

}  // namespace
