// The GUI's machine statistics over a fixture /proc: figures of an 8 GB
// machine without 32-bit wraps, processor figures 0 after the first sample,
// the poll's gap line at 900 ticks and not at 899, the charts of the
// codes, and the long text's links.
#include "CMachineStatistics.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "CHandleStream.h"
#include "CStripChartData.h"
#include "TCLSystem.h"
#include "TestSupport.h"
#include "support/FakeTicks.h"
#include "support/SettingsFolder.h"

namespace {

constexpr UInt64 kGB = 1024ull * 1024 * 1024;

class MachineStatistics : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mkdir(dir.File("self").c_str(), 0755), 0);
        // A process of 12 GB address space, 5 GB of it resident, on a
        // machine of 8 GB with 3 GB available.
        tqtest::WriteFileBytes(dir.File("self/status"), "Name:\tTopowatcher\nVmSize:\t12582912 kB\nVmRSS:\t5242880 kB\n");
        tqtest::WriteFileBytes(dir.File("meminfo"), "MemTotal: 8388608 kB\nMemFree: 1048576 kB\nMemAvailable: 3145728 kB\n");
        CMachineStatistics::SetProcFolder(dir.Path().c_str());
        stats = New<CMachineStatistics>(&CMachineStatistics::IMachineStatistics);
    }
    void TearDown() override {
        CObject::ForgetCObject(&stats);
        CMachineStatistics::SetProcFolder(nullptr);
    }

    tqtest::TempDir dir;
    tqtest::FakeTicks ticks{1000};
    tqtest::SettingsFolder settings;
    CMachineStatistics* stats = nullptr;
};

TEST_F(MachineStatistics, AnEightGigabyteMachineIsChartedWithoutWraps) {
    EXPECT_EQ(stats->GetAppTotalMem(), 12 * kGB);
    EXPECT_EQ(stats->GetAppUsedMem(), 5 * kGB);
    EXPECT_EQ(stats->GetSysUsedMem(), 5 * kGB);
    EXPECT_EQ(stats->GetSysTotalMemMB(), 8192u);
    struct Case {
        const char code[5];
        SInt32 value;
    } cases[] = {
        {"MTot", 12582912},  // K
        {"MUse", 5242880},
        {"MFre", 7340032},
        {"MMem", 4167},  // 41.67 %
        {"MSUs", 5120},  // MB
        {"MSMm", 6250},  // 62.50 %
        {"MCpu", 0},     // no interval yet
        {"MCps", 0},
        {"Xyz!", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stats->GetStatValue(FourCC(c.code)), c.value) << c.code;
        CStripChartData* set = stats->GetChartDataSet(FourCC(c.code));
        ASSERT_NE(set, nullptr) << c.code;
        EXPECT_EQ(stats->GetChartDataSet(FourCC(c.code)), set) << c.code;
        CStripChartData::DataPoint point;
        ASSERT_TRUE(set->GetOneDataPoint(set->GetDataCount(), &point));
        EXPECT_EQ(point.value, c.value) << c.code;
    }
    Str255 title;
    stats->GetChartDataSet(FourCC("Xyz!"))->GetDefaultDataTitle(title);
    EXPECT_EQ(tqtest::P(title), "UNKNOWN STAT");

    // The next sample reads the machine again; a source that cannot be
    // read keeps its figures.
    tqtest::WriteFileBytes(dir.File("meminfo"), "MemTotal: 16777216 kB\nMemAvailable: 1048576 kB\n");
    ASSERT_EQ(unlink(dir.File("self/status").c_str()), 0);
    stats->UpdateNow();
    EXPECT_EQ(stats->GetStatValue(FourCC("MSUs")), 15360);
    EXPECT_EQ(stats->GetStatValue(FourCC("MTot")), 12582912);
}

TEST_F(MachineStatistics, ThePollSamplesEvery300TicksAndLogsAGapOf900Ticks) {
    tqtest::CapturingDebug debug;
    int samples = 0;
    class Listener : public CCollaborator {
    public:
        void IListener(int* count) {
            ICollaborator();
            itsCount = count;
        }
        void ProviderChanged(CCollaborator*, SInt32 reason, void*) override {
            if (reason == CMachineStatistics::kStatsUpdated) ++*itsCount;
        }
        int* itsCount = nullptr;
    };
    Listener* listener = New<Listener>(&Listener::IListener, &samples);
    listener->DependUpon(stats);
    const std::string gap = "CMachineStatistics::Poll() -- ";

    stats->Poll();  // the first poll: a sample, no gap line
    EXPECT_EQ(samples, 1);
    ticks.Set(299);
    stats->Poll();
    EXPECT_EQ(samples, 1);
    ticks.Set(300);
    stats->Poll();
    EXPECT_EQ(samples, 2);
    ticks.Set(300 + 899);
    stats->Poll();
    EXPECT_EQ(debug.itsText.find(gap), std::string::npos) << debug.itsText;
    EXPECT_EQ(samples, 3);
    ticks.Set(300 + 899 + 900);
    stats->Poll();
    EXPECT_NE(debug.itsText.find(gap + "900 ticks elapsed since last poll.\r"), std::string::npos) << debug.itsText;
    EXPECT_EQ(samples, 4);
    CObject::ForgetCObject(&listener);
}

// The CPU line carries the links of the About box; the memory lines are
// left out.
TEST_F(MachineStatistics, TheLongTextLinksTheProcessorFiguresAndHasNoMemoryLines) {
    TCLSystem::Initialize(FourCC("TQts"));  // the versions, as the program's start learns them
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 1024);
    stats->PrintLongInfo(out);
    const std::string text = tqtest::TakeStreamText(out);
    CObject::ForgetCObject(&out);
    EXPECT_EQ(text.rfind("\xB2GB\xB3System & Network Configuration\xB2PM\xB3\r\r", 0), 0u) << text;
    EXPECT_NE(text.find("\r\r\xB2" "4\xB3" "CPU:\xB2" "0\xB3  \xB2U2#MCpu\xB3 0.0\xB2P0\xB3 %   (\xB2U2#MCps\xB3 0.0\xB2P0\xB3 % "
                        "system)  [\xB2U2#Samp\xB3Sample\xB2P0\xB3]\r"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\xB2" "4\xB3Net Software Version:\xB2" "0\xB3     N/A\r"), std::string::npos) << text;
    EXPECT_EQ(text.find("Memory"), std::string::npos) << text;
    EXPECT_EQ(text.find("MUse"), std::string::npos) << text;
    EXPECT_NE(text.find("IP Address:"), std::string::npos) << text;
}

}  // namespace
