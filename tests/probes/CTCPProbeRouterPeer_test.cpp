// TCP script devices polled through the TCP probe server against a socat
// listener on 127.0.0.1: the script's result becomes the device's status,
// threshold level and reason; a refused request and an over-age test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CPktTimer.h"
#include "CTCPProbeInfo.h"
#include "TestPeers.h"
#include "support/TCPProbeFixture.h"

namespace {

// Every test gets its own listener on a local port. With -u, socat only passes data from the
// network to /dev/null, so a script can connect and send but never gets a byte back.
class TCPProbeDeviceTest : public tqtest::TCPProbeFixture {
protected:
    void SetUp() override {
        SetUpTCP();
        // The number is needed twice, in socat's command line and as the devices' port, so it is
        // picked before either exists.
        itsPort = tqtest::FreeTcpPort();
        itsListener = std::make_unique<tqtest::PeerProcess>(std::vector<std::string>{
            "socat", "-u", "TCP-LISTEN:" + std::to_string(itsPort) + ",bind=127.0.0.1,reuseaddr,fork",
            "OPEN:/dev/null"});
        ASSERT_TRUE(itsListener->WaitForTcpPort(itsPort)) << itsListener->Output();
    }
    static std::string Reason(CRouter* device) {
        Str255 text;
        device->GetThreshReason(text);
        return tqtest::P(text);
    }
    UInt16 itsPort = 0;
    std::unique_ptr<tqtest::PeerProcess> itsListener;
};

TEST_F(TCPProbeDeviceTest, ScriptResultsBecomeTheDeviceStatus) {
    TQ_REQUIRE_TOOL("socat");
    struct Case {
        const char* script;
        SInt16 status;
        ThresholdLevel level;
        const char* reason;
        UInt32 lost;
        // The value of _uptime times 100, so 3600 becomes 360000; it is 0 where the script stores
        // none.
        UInt32 uptime;
    } cases[] = {
        {"DONE WARN \"disk low\"", kNodeUp, kThresholdWarning, "disk low", 0, 0},
        {"DONE ALRM \"on fire\"", kNodeUp, kThresholdAlarm, "on fire", 0, 0},
        // DOWN at once: no further poll tries are waited for.
        {"DONE DOWN \"service gone\"", kNodeDown, kThresholdOkay, "service gone", 1, 0},
        {"STOR \"_uptime\" \"3600\"\rDONE OKAY", kNodeUp, kThresholdOkay, "", 0, 360000},
    };
    std::vector<CTCPProbeRouter*> devices;
    int n = 0;
    for (const Case& c : cases) devices.push_back(AddDevice(AddScriptType("tq.case" + std::to_string(++n), c.script), itsPort));
    ASSERT_TRUE(TurnTCP(0, [&] { return Done() == std::size(cases); }));
    // The condition never holds, so the loop runs on to its limit before the devices are read; a
    // second poll in that time would show in the packet counts below.
    TurnTCP(0, [] { return false; }, 50);
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        CTCPProbeRouter* d = devices[i];
        EXPECT_EQ(d->GetStatus(), c.status) << c.script;
        EXPECT_EQ(d->GetThreshLevel(), c.level) << c.script;
        EXPECT_EQ(Reason(d), c.reason) << c.script;
        EXPECT_EQ(d->GetStats().itsPktsSent, 1u) << c.script;
        EXPECT_EQ(d->GetStats().itsPktsLost, c.lost) << c.script;
        EXPECT_EQ(d->GetSysUpTime(), c.uptime) << c.script;
        // The script's values came back with the result.
        Str255 value;
        EXPECT_TRUE(d->GetTCPProbeInfo()->GetTCPParamID("_connect"_p, value) > 0) << c.script;
    }
}

TEST_F(TCPProbeDeviceTest, ARefusedRequestIsALostPoll) {
    TQ_REQUIRE_TOOL("socat");
    // Port 0 has no listener behind it, so the request fails without a connection.
    CTCPProbeRouter* device = AddDevice(AddScriptType("tq.okay", "DONE OKAY"), 0);
    TurnTCP(0, [] { return false; }, 20);
    EXPECT_EQ(device->GetStatus(), kNodeDown);
    EXPECT_EQ(itsServer->GetNumConnections(), 0);
}

TEST_F(TCPProbeDeviceTest, AnOverAgeTestLeavesTheStatusAsItWas) {
    TQ_REQUIRE_TOOL("socat");
    CTCPProbeRouter* device =
        AddDevice(AddScriptType("tq.wait", "WAIT #900\rEXPT \"never sent\""), itsPort);
    // Keeps the next poll beyond the 661 seconds played through here, so that a second test can't
    // blur the outcome.
    device->SetPollInterval(3600);
    TurnTCP(0, [&] { return itsServer->GetNumConnections() == 1; });
    const SInt16 before = device->GetStatus();
    // Time is given in ticks, 60 to a second, and moves in one-minute steps up to 660 seconds. The
    // script's own WAIT of 900 seconds has not run out by then, so what closes the connection at
    // 661 is its age.
    for (UInt32 s = 60; s <= 660; s += 60) TurnTCP(s * 60, [] { return false; }, 5);
    EXPECT_TRUE(TurnTCP(661 * 60, [&] { return itsServer->GetNumConnections() == 0; }));
    // Ending by age delivers no result, which is why the status and the loss count stay untouched,
    // unlike after the refused request above.
    EXPECT_TRUE(itsResults->itsResults.empty());
    EXPECT_EQ(device->GetStatus(), before);
    EXPECT_EQ(device->GetStats().itsPktsLost, 0u);
}

}  // namespace
