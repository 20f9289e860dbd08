// Machine chart data sets: a point at creation and at every sample of the
// machine statistics, the table's titles and decimal places, 0 under
// "UNKNOWN STAT" for a code outside it, one set per code.
#include "CMachineChartData.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "CStripChartDataList.h"
#include "TestSupport.h"
#include "support/SettingsFolder.h"

namespace {

using tqtest::P;

// Stands in for the machine statistics: its value is the code's last
// character times the sample number.
class FakeStats : public CCollaborator {
public:
    void IFakeStats() { ICollaborator(); }
    void Sample() {
        itsSample++;
        BroadcastChange(CMachineChartData::kStatsUpdated, nullptr);
    }
    SInt32 itsSample = 1;

protected:
    ~FakeStats() override = default;
};

SInt32 Value(CCollaborator* stats, MachineChartDataStat stat) {
    return SInt32(stat & 0xFF) * static_cast<FakeStats*>(stats)->itsSample;
}
XDateTime When(CCollaborator* stats) { return XDateTime(UInt32(1700000000 + 300 * static_cast<FakeStats*>(stats)->itsSample)); }

TEST(CMachineChartData, OneSetPerCodeRecordingEverySample) {
    tqtest::SettingsFolder settings;
    auto* stats = New<FakeStats>(&FakeStats::IFakeStats);
    auto* list = New<CStripChartDataList>(&CStripChartDataList::IStripChartDataList);

    struct Case {
        const char code[5];
        SInt16 places;
        const char* title;
        SInt32 first;
    } cases[] = {{"MCpu", 2, "% of cpu time used", 'u'},
                 {"MSUs", 0, "Megabytes of total machine memory used", 's'},
                 {"MMem", 2, "% of application memory used", 'm'},
                 {"Xyz!", 0, "UNKNOWN STAT", 0}};
    for (const Case& c : cases) {
        CStripChartData* set = CMachineChartData::FindOrMake(list, stats, FourCC(c.code), Value, When);
        ASSERT_NE(set, nullptr) << c.code;
        EXPECT_EQ(CMachineChartData::FindOrMake(list, stats, FourCC(c.code), Value, When), set);
        EXPECT_EQ(set->GetDecimalPlaces(), c.places) << c.code;
        Str255 title;
        set->GetDefaultDataTitle(title);
        EXPECT_EQ(P(title), c.title);
        CStripChartData::DataPoint point;
        ASSERT_TRUE(set->GetOneDataPoint(set->GetDataCount(), &point));
        EXPECT_EQ(point.value, c.first) << c.code;
    }
    EXPECT_EQ(list->GetNumItems(), 4);
    EXPECT_EQ(access(settings.Item("Chart Data/runtime.stats/MCpu").c_str(), F_OK), 0);

    stats->Sample();
    stats->Sample();
    CStripChartData* cpu = list->FindDataSet(FourCC("MCpu"));
    CStripChartData::DataPoint point;
    ASSERT_TRUE(cpu->GetOneDataPoint(cpu->GetDataCount(), &point));
    EXPECT_EQ(point.value, 'u' * 3);
    EXPECT_EQ(point.time, 1700000000u + 900);
    // A break marker, then one point per sample.
    EXPECT_EQ(cpu->GetDataCount(), 4);
    CStripChartData* unknown = list->FindDataSet(FourCC("Xyz!"));
    ASSERT_TRUE(unknown->GetOneDataPoint(unknown->GetDataCount(), &point));
    EXPECT_EQ(point.value, 0);

    // A code that cannot name a file makes no set.
    EXPECT_EQ(CMachineChartData::FindOrMake(list, stats, FourCC("a/bc"), Value, When), nullptr);
    list->Dispose();
    stats->Dispose();
}

}  // namespace
