// A device's chart data sets as the charts ask for them: made once per
// code in the map's chart folder, recording on the device's updates and
// threshold changes, none for a code that names no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CRouterChartData.h"
#include "CStripChartDataList.h"
#include "CTCPProbeInfo.h"
#include "CTCPStringMap.h"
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

namespace {

// A script variable's set records the value the device's last run left,
// at each update, under the title that names it.
TEST_F(CRouterChartsTest, AScriptVariablesSetRecordsItsLastValue) {
    auto values = [this](const char* rate) {
        Handle list = CTCPStringMap::NewEmptyHandle();
        CTCPStringMap::AddToHandle(list, "_!_"_p, ""_p);
        CTCPStringMap::AddToHandle(list, "_connect"_p, tqtest::MakeP(rate).data());
        itsDevice->GetTCPProbeInfo()->SetTCPData(list);
    };
    values("40");
    CStripChartData* set = itsDevice->GetChartDataSet(FourCC("s002"));
    ASSERT_NE(set, nullptr);
    values("55");
    itsDevice->BroadcastChange(CRouter::kRouterUpdate, nullptr);
    EXPECT_EQ(tqtest::ChartValues(set), (std::vector<SInt32>{40, 55}));
    Str255 title, nick;
    set->GetDefaultDataTitle(title);
    itsDevice->GetNickName(nick);
    EXPECT_EQ(tqtest::P(title), "Connect time for " + tqtest::P(nick));
}

}  // namespace
