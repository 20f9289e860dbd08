// The daemon's machine statistics: the system information text against
// golden bytes, and the sampling cadence.
#include "CMachineStatistics.h"

#include "CHandleStream.h"
#include "CNetworkServicesX.h"
#include "FakeWebStream.h"
#include "TestSupport.h"
#include "UAboutBoxInfo.h"
#include "UTQGlobals.h"
#include "XDateClock.h"
#include "XPlatform.h"

namespace {

// Seconds reported by FakeClock. Time stands still until a test changes this, so elapsed times
// come out exact.
UInt32 sNow = 0;
UInt32 FakeClock() { return sNow; }
SInt32 FakeUpTime() { return 90061; }  // 1 day, 1 hour, 1 minute, 1 second

// Fixed addresses, or errors when `failing`.
class FakeServices : public CNetworkServicesBase {
public:
    void IFakeServices(bool failing) {
        INetworkServicesBase();
        itsFailing = failing;
    }
    SInt32 GetEthernetAddress(UInt8*) override { return 0; }
    SInt32 GetAppleTalkAddress(UInt16* network, UInt8* node, UInt16* routerNetwork, UInt8* routerNode) override {
        // Fails before writing the outputs. The code differs from the -5 of GetIPAddress, so each
        // error in the text can be traced to its own call.
        if (itsFailing) return -3;
        *network = 100, *node = 5, *routerNetwork = 100, *routerNode = 254;
        return 0;
    }
    SInt32 GetIPAddress(UInt32* address, UInt32* netmask) override {
        if (itsFailing) return -5;
        *address = 0x0A010203, *netmask = 0xFFFFFF00;
        return 0;
    }
    SInt32 GetIPRouterAddress(UInt32*) override { return 0; }
    SInt32 GetDNSServerList(UInt32*, SInt32) override { return 0; }

private:
    bool itsFailing = false;
};

// Replaces the clock, the up time source and the system version, all process-wide, around each
// test and puts the old values back afterwards.
class MachineStatsTest : public testing::Test {
protected:
    void SetUp() override {
        sNow = 1700000000;
        // The fake clock goes in before the statistics object is made, since the tests expect its
        // startup time to be 1700000000.
        savedClock = XSetDateClock(FakeClock);
        savedUpTime = CMachineStatistics::SetUpTimeSource(FakeUpTime);
        memcpy(savedVersion, XPlatform::gSysSoftwareVersion, sizeof savedVersion);
        const std::string version = "Linux/6.1.0-test";
        // A Pascal string: the length byte, here 16, then the characters without a terminator.
        XPlatform::gSysSoftwareVersion[0] = UInt8(version.size());
        memcpy(XPlatform::gSysSoftwareVersion + 1, version.data(), version.size());
        stats = New<CMachineStatistics>(&CMachineStatistics::IMachineStatistics);
    }
    void TearDown() override {
        CObject::ForgetCObject(&stats);
        XSetDateClock(savedClock);
        CMachineStatistics::SetUpTimeSource(savedUpTime);
        memcpy(XPlatform::gSysSoftwareVersion, savedVersion, sizeof savedVersion);
    }
    // Returns the text that PrintLongInfo writes while the fake services are installed.
    std::string LongInfo(bool failing) {
        CNetworkServicesBase* services = New<FakeServices>(&FakeServices::IFakeServices, failing);
        CNetworkServicesBase* saved = CMachineStatistics::SetNetworkServices(services);
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 1024);
        stats->PrintLongInfo(out);
        // Copies the bytes by their explicit length while the stream still owns the buffer.
        std::string text(*out->GetBufferHandle(), size_t(out->Size()));
        CObject::ForgetCObject(&out);
        // The previous services go back before the fake is released, so the statistics are not
        // left pointing at a dead object.
        CMachineStatistics::SetNetworkServices(saved);
        CObject::ForgetCObject(&services);
        return text;
    }

    XDateClock savedClock = nullptr;
    CMachineStatistics::UpTimeSource savedUpTime = nullptr;
    Str255 savedVersion;
    CMachineStatistics* stats = nullptr;
};

TEST_F(MachineStatsTest, SystemInformationTextIsTheGoldenBytes) {
    sNow += 3725;  // 1 hour, 2 minutes, 5 seconds since the start
    // The literals are split because a hex escape takes in every hex digit after it: "\xB2" "4" in
    // one piece would read as \xB24, and the A of AppleTalk would be swallowed likewise.
    const std::string head =
        "\xB2GB\xB3System & Network Configuration\xB2PM\xB3\r\r"
        "\xB2" "4\xB3Topowatcher Running Time:\xB2" "0\xB3 1 hour, 2 minutes\r"
        "\xB2" "4\xB3Windows Running Time:\xB2" "0\xB3     1 day, 1 hour\r"
        "\xB2" "4\xB3Windows System Version:\xB2" "0\xB3   Linux/6.1.0-test\r"
        "\xB2" "4\xB3Net Software Version:\xB2" "0\xB3     N/A\r"
        "\r";
    EXPECT_EQ(LongInfo(false), head +
                                   "\xB2" "4\xB3" "AppleTalk Address:\xB2" "0\xB3 100/5 (router 100/254)\r"
                                   "\xB2" "4\xB3IP Address:\xB2" "0\xB3  10.1.2.3 (mask 255.255.255.0)\r");
    // A failed lookup changes only its own line, which shows the error code in place of the
    // address; the head stays the same.
    EXPECT_EQ(LongInfo(true), head +
                                  "\xB2" "4\xB3" "AppleTalk Address:\xB2" "0\xB3 \xB2" "1\xB3(Error -3)\xB2" "0\xB3\r"
                                  "\xB2" "4\xB3IP Address:\xB2" "0\xB3  \xB2" "1\xB3(Error -5)\xB2" "0\xB3\r");
    // The running time follows the wall clock, not the ticks.
    sNow += 86400;
    // 3725 + 86400 = 90125 seconds, or 1 day, 1 hour, 2 minutes and 5 seconds, of which only the
    // two largest units are printed.
    EXPECT_NE(LongInfo(false).find("Running Time:\xB2" "0\xB3 1 day, 1 hour\r"), std::string::npos);
}

TEST_F(MachineStatsTest, TheWebStatisticsPageShowsTheDaemonsText) {
    CMachineStatistics::InstallInServerCore();
    gMachineStats = stats;
    auto* web = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    UAboutBoxInfo::DoHTMLMethod_Stats(web);
    // The ampersand of the heading arrives as a character reference, so the text was escaped for
    // HTML on its way to the page.
    EXPECT_NE(web->Body().find("System &#38; Network Configuration"), std::string::npos) << web->Body();
    CObject::ForgetCObject(&web);
    // These globals outlive the test, while TearDown releases stats, so the pointer, the subsystem
    // entry and the printer are all cleared here.
    gMachineStats = nullptr;
    UTQGlobals::InstallSubsystem(UTQGlobals::kMachineStats, {});
    UAboutBoxInfo::SetMachineStatsPrinter(nullptr);
}

TEST_F(MachineStatsTest, SamplesAtOnceThenOnlyEvery300TicksAndKeepsNoCharts) {
    int samples = 0;
    class Listener : public CCollaborator {
    public:
        void IListener(int* count) {
            ICollaborator();
            itsCount = count;
        }
        void ProviderChanged(CCollaborator*, SInt32 reason, void*) override {
            // Counts only the sampling notice, so other changes the provider announces don't
            // disturb the total.
            if (reason == CMachineStatistics::kStatsUpdated) ++*itsCount;
        }
        int* itsCount = nullptr;
    };
    Listener* listener = New<Listener>(&Listener::IListener, &samples);
    listener->DependUpon(stats);
    stats->Poll();
    EXPECT_EQ(samples, 1);  // the first poll samples
    for (int i = 0; i < 20; ++i) stats->Poll();
    EXPECT_EQ(samples, 1);  // well within 300 ticks
    EXPECT_EQ(stats->GetChartDataSet(FourCC("MCpu")), nullptr);
    // The values are ORed together, so the result is zero only if each of them is zero.
    EXPECT_EQ(stats->GetAppFreeMem() | stats->GetAppTotalMem() | stats->GetSysFreeMem(), 0u);
    EXPECT_EQ(stats->GetStartupTime(), 1700000000u);
    // The listener holds the address of the local counter and so must go before the test returns.
    CObject::ForgetCObject(&listener);
}

}  // namespace
