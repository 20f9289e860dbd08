// A device's chart data sets as the charts ask for them: made once per
// code in the map's chart folder, recording on the device's updates and
// threshold changes, none for a code that names no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CRouterChartData.h"
#include "CStripChartDataList.h"
#include "TestSupport.h"
#include "XString.h"
#include "support/ChartPoints.h"
#include "support/ChartMapFixture.h"

namespace {

using CRouterChartsTest = tqtest::ChartMapFixture;

TEST_F(CRouterChartsTest, OneSetPerCodeInTheMapsChartFolder) {
    itsDevice->UpdateRoundTripTime(12);
    CStripChartData* set = itsDevice->GetChartDataSet(FourCC("BiRt"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(itsDevice->GetChartDataSet(FourCC("BiRt")), set);
    EXPECT_EQ(itsDevice->GetChartDataList()->FindDataSet(FourCC("BiRt")), set);
    EXPECT_EQ(set->GetCode(), FourCC("BiRt"));
    EXPECT_EQ(set->GetProvider(), itsDevice);
    XString path(256);
    set->GetFile().GetFullPath(&path);
    EXPECT_EQ(std::string(path.GetCStr()), itsSettings.Item("Chart Data/gbeef01/R1a2b-BiRt"));

    CStripChartData* loss = itsDevice->GetChartDataSet(FourCC("PkLs"));
    ASSERT_NE(loss, nullptr);
    EXPECT_NE(loss, set);
    EXPECT_EQ(itsDevice->GetChartDataList()->GetNumItems(), 2);

    // Recorded at once, on an update and a threshold change, not when
    // the device goes.
    itsDevice->UpdateRoundTripTime(30);
    itsDevice->BroadcastChange(CRouter::kRouterUpdate, nullptr);
    itsDevice->UpdateRoundTripTime(31);
    ThreshChangeRecord change{kThresholdWarning, 0, kThresholdOkay, 0, itsDevice};
    itsDevice->BroadcastChange(CRouter::kRouterThreshChanged, &change);
    itsDevice->UpdateRoundTripTime(32);
    itsDevice->BroadcastChange(CRouter::kRouterGoing, nullptr);
    EXPECT_EQ(tqtest::ChartValues(set), (std::vector<SInt32>{12, 30, 31}));
}

TEST_F(CRouterChartsTest, ACodeThatNamesNoFileGivesNoSet) {
    tqtest::CapturingDebug debug;
    EXPECT_EQ(itsDevice->GetChartDataSet(FourCC("../x")), nullptr);
    EXPECT_EQ(itsDevice->GetChartDataSet(FourCC("a/bc")), nullptr);
    EXPECT_EQ(itsDevice->GetChartDataList()->GetNumItems(), 0);
    EXPECT_EQ(std::count(debug.itsText.begin(), debug.itsText.end(), '\r'), 2) << debug.itsText;
}

}  // namespace
