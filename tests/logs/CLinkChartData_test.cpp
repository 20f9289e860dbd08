// Link chart data: a set per statistic made on first request with its
// chart file, one point per counter update of the link, stored values,
// the statuses that hold a point back, titles and decimal places.
#include "CLinkChartData.h"

#include <algorithm>
#include <vector>

#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkList.h"
#include "CStripChartDataFile.h"
#include "CStripChartDataList.h"
#include "UMIB_RFC1213.h"
#include "XMemory.h"
#include "support/ChartPoints.h"
#include "support/MapFixture.h"
#include "support/SettingsFolder.h"
#include "support/TestMapDoc.h"

namespace {

using tqtest::MakeP;
using tqtest::P;
using Point = CStripChartData::DataPoint;

class LinkChartTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        // A document numbers the links, which names their chart files.
        itsDoc = New<tqtest::MapDoc>(&tqtest::MapDoc::IMapDoc);
        itsDoc->itsLastID = 0x1A2A;
        itsMap = itsDoc->itsInternet;
        itsDevice = Add("10.1.0.1");
        itsDevice->SetUserDefinedName("router1"_p);
        CNetworkList* list = itsMap->GetNetworkList();
        CNetwork* net = New<CNetwork>([list](CNetwork* n) { n->INetwork(list); });
        CRouter* device = itsDevice;
        itsLink = New<CLink>([device, net](CLink* l) { l->ILink(device, net, 3); });
        itsLink->SetIfDescr("eth0"_p);
        itsLink->SetReportedSpeed(100000000);
        itsLink->SetFullDuplex(FALSE);
    }
    void TearDown() override {
        itsMap = nullptr;  // the document's
        CObject::ForgetCObject(&itsDoc);
        MapFixture::TearDown();
    }
    // One counter sample a second after the last, then the update
    // broadcast the probe sends.
    void Sample(UInt32 inOctets, UInt32 inPackets) {
        itsUpTime += 100;
        itsTicks.Set(itsUpTime * 60 / 100);
        MIBInterfaceCounts counts{};
        counts.ifIndex = 3;
        counts.ifInOctets = inOctets;
        counts.ifInUcastPkts = inPackets;
        counts.sysUpTime = itsUpTime;
        itsLink->UpdateCounters(&counts);
        itsLink->Update();
    }
    std::vector<SInt32> Values(CStripChartData* set) { return tqtest::ChartValues(set); }

    // The chart files go to its "Chart Data".
    tqtest::SettingsFolder itsSettings;
    tqtest::MapDoc* itsDoc = nullptr;
    tqtest::MapDevice* itsDevice = nullptr;
    CLink* itsLink = nullptr;
    UInt32 itsUpTime = 0;
};

TEST_F(LinkChartTest, TheFirstRequestMakesTheSetWithAPointAtOnceAndItsFileTheSecondReturnsIt) {
    // 1,542,500 octets in one second on 100 Mbit/s half duplex: 12.34 %.
    Sample(0, 0);
    Sample(1542500, 10);
    CStripChartData* set = itsLink->GetChartDataSet(FourCC("Util"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(itsLink->GetChartDataList()->FindDataSet(FourCC("Util")), set);
    EXPECT_EQ(set->GetProvider(), itsLink);
    EXPECT_EQ(static_cast<CLinkChartData*>(set)->GetLink(), itsLink);
    EXPECT_EQ(set->GetDecimalPlaces(), 2);
    const UInt32 updated = itsLink->GetTimeWhenStatsUpdated().GetSeconds();
    EXPECT_EQ(tqtest::ChartPoints(set), (std::vector<Point>{{updated, CStripChartData::kBreakValue}, {updated, 1234}}));
    Str255 name;
    set->GetFile().GetName(name);
    EXPECT_EQ(P(name), "L1a2b-Util");

    EXPECT_EQ(itsLink->GetChartDataSet(FourCC("Util")), set);
    EXPECT_EQ(itsLink->GetChartDataList()->GetNumItems(), 1);
    EXPECT_EQ(Values(set), std::vector<SInt32>{1234}) << "asking again adds no point";

    Sample(1542500 + 625000, 20);  // 5 %
    EXPECT_EQ(Values(set), (std::vector<SInt32>{1234, 500}));
    EXPECT_GT(tqtest::ChartPoints(set)[2].time, updated);
}

TEST_F(LinkChartTest, PointsWaitForTwoSamplesAndAWrappedCounterHoldsBackOnlyTheByteFigures) {
    CStripChartData* bytes = itsLink->GetChartDataSet(FourCC("BytR"));
    CStripChartData* util = itsLink->GetChartDataSet(FourCC("Util"));
    CStripChartData* packets = itsLink->GetChartDataSet(FourCC("PktR"));
    CStripChartData* total = itsLink->GetChartDataSet(FourCC("CPkR"));
    EXPECT_EQ(itsLink->GetChartDataList()->GetNumItems(), 4);
    Sample(1000, 100);
    for (auto* set : {bytes, util, packets, total}) EXPECT_EQ(set->GetDataCount(), 0);

    Sample(1251000, 150);  // 10 Mbit/s of 100: 10 %
    EXPECT_EQ(Values(bytes), std::vector<SInt32>{1250000});
    EXPECT_EQ(Values(util), std::vector<SInt32>{1000});
    EXPECT_EQ(Values(packets), std::vector<SInt32>{50});
    EXPECT_EQ(Values(total), std::vector<SInt32>{50});

    Sample(500, 250);  // the in-octet counter wrapped
    EXPECT_EQ(Values(bytes), std::vector<SInt32>{1250000});
    EXPECT_EQ(Values(util), std::vector<SInt32>{1000});
    EXPECT_EQ(Values(packets), (std::vector<SInt32>{50, 100}));
    EXPECT_EQ(Values(total), (std::vector<SInt32>{50, 100}));

    // Switching polling off clears the samples and broadcasts: no point.
    itsLink->SetPolling(FALSE);
    EXPECT_EQ(Values(packets), (std::vector<SInt32>{50, 100}));
}

TEST_F(LinkChartTest, ARateWithoutTimeBetweenItsSamplesIsStoredAsZero) {
    Sample(0, 0);
    CStripChartData* packets = itsLink->GetChartDataSet(FourCC("PktR"));
    CStripChartData* errors = itsLink->GetChartDataSet(FourCC("EMRc"));
    // The device's uptime did not move: no rate can be formed.
    itsUpTime -= 100;
    Sample(0, 40);
    EXPECT_EQ(Values(packets), std::vector<SInt32>{0});
    EXPECT_EQ(Values(errors), std::vector<SInt32>{0});
}

TEST_F(LinkChartTest, TitlesNameTheDeviceTheInterfaceAndItsDescription) {
    struct Case {
        char code[5];
        const char* title;
        SInt16 decimals;
    } cases[] = {
        {"PktR", "Incoming packets/second for router1 [3] - \xD2" "eth0\xD3", 0},
        {"Util", "% Utilization for router1 [3] - \xD2" "eth0\xD3", 2},
        {"BPRc", "% Broadcast in incoming traffic for router1 [3] - \xD2" "eth0\xD3", 2},
        {"CDsT", "Outgoing discards for router1 [3] - \xD2" "eth0\xD3", 0},
        {"Band", "*** Illegal Data *** (Band)", 0},
    };
    Sample(0, 0);
    Sample(5000, 10);
    for (const Case& c : cases) {
        OSType code = FourCC(c.code);
        CStripChartData* set = itsLink->GetChartDataSet(code);
        Str255 title;
        set->GetDefaultDataTitle(title);
        EXPECT_EQ(P(title), c.title) << c.code;
        EXPECT_EQ(set->GetDecimalPlaces(), c.decimals) << c.code;
    }
    // A code that names no statistic charts 0.
    EXPECT_EQ(Values(itsLink->GetChartDataSet(FourCC("Band"))), std::vector<SInt32>{0});
}

TEST_F(LinkChartTest, ACodeThatWouldChangeThePathOrAMissingFolderMakesNoSet) {
    tqtest::CapturingDebug debug;
    for (OSType code : {FourCC("a/%b"), OSType(0x41000042), FourCC("..ab"), FourCC("Ut\x7Fl"), FourCC("\xA1" "abc")})
        EXPECT_EQ(itsLink->GetChartDataSet(code), nullptr) << std::hex << code;
    EXPECT_EQ(itsLink->GetChartDataList()->GetNumItems(), 0);
    EXPECT_NE(debug.itsText.find("names no file"), std::string::npos);
    // A plain file where the chart folder should be.
    tqtest::WriteFileBytes(itsSettings.Item("Chart Data"), "x");
    debug.itsText.clear();
    EXPECT_EQ(itsLink->GetChartDataSet(FourCC("Util")), nullptr);
    // Two lines: the refusal and the missing folder.
    EXPECT_EQ(std::count(debug.itsText.begin(), debug.itsText.end(), '\r'), 2) << debug.itsText;
    EXPECT_NE(debug.itsText.find("Folder " + itsSettings.Item("Chart Data") + ": something else stands"),
              std::string::npos);
}

}  // namespace
