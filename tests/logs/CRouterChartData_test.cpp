// Device chart data: a point at creation and at each device update and
// threshold change, none when the device goes; values from the device's
// statistics and its 'Ping' record; titles, Mac Roman degree signs
// included, and decimal places.
#include "CRouterChartData.h"

#include <gtest/gtest.h>

#include "CCounterCache.h"
#include "CPingTimeInfo.h"
#include "CSNMPRouterQuery.h"
#include "CSNMPRouterQueryItem.h"
#include "CStripChartDataFile.h"
#include "CStripChartDataList.h"
#include "support/ChartPoints.h"
#include "support/MapFixture.h"
#include "support/SettingsFolder.h"
#include "support/TestMapDoc.h"
#include "SKForgetObject.h"
#include "XMemory.h"

namespace {

using tqtest::ChartPoints;
using tqtest::ChartValues;
using tqtest::P;
using Point = CStripChartData::DataPoint;

// Every test starts with one device, "router1", on a document's map. Tests attach sets with Make,
// change the device's figures, then send the broadcasts themselves, so the points show which
// message recorded what.
class DeviceChartTest : public tqtest::MapFixture {
protected:
    // The base map is swapped for the document's before Add, so the device belongs to a map whose
    // document can name a chart folder.
    void SetUp() override {
        MapFixture::SetUp();
        itsDoc = New<tqtest::MapDoc>(&tqtest::MapDoc::IMapDoc);
        itsMap = itsDoc->itsInternet;
        itsDevice = Add("10.1.0.1");
        itsDevice->SetUserDefinedName("router1"_p);
    }
    // The map pointer is cleared and the document disposed before the base class cleans up, which
    // therefore finds no map to dispose of a second time.
    void TearDown() override {
        itsMap = nullptr;  // the document's
        CObject::ForgetCObject(&itsDoc);
        MapFixture::TearDown();
    }
    // Builds the set directly and appends it by hand, so nothing here looks for an existing set of
    // the same code. The device's list takes ownership and disposes the set.
    CRouterChartData* Make(OSType code) {
        XFile file;
        EXPECT_TRUE(CStripChartDataFile::GetRouterChartFile(itsDevice, code, &file));
        auto* set = New<CRouterChartData>(&CRouterChartData::IRouterChartData, itsDevice, code, &file);
        itsDevice->GetChartDataList()->Append(set);
        return set;
    }
    UInt32 Now() const { return XDateTime(XDateTime::kNow).GetSeconds(); }

    tqtest::SettingsFolder itsSettings;
    tqtest::MapDoc* itsDoc = nullptr;
    tqtest::MapDevice* itsDevice = nullptr;
};

// UpdateRoundTripTime alone records nothing. A different value before each kind of message tells
// them apart: 12 at creation, 30 on the update, 31 on the threshold change. 32 must not appear.
TEST_F(DeviceChartTest, ASetRecordsAtOnceAndOnUpdatesAndThresholdChangesNotWhenTheDeviceGoes) {
    itsDevice->UpdateRoundTripTime(12);
    CRouterChartData* set = Make(FourCC("BiRt"));
    EXPECT_EQ(set->GetRouter(), itsDevice);
    const UInt32 t0 = Now();
    EXPECT_EQ(ChartPoints(set), (std::vector<Point>{{t0, CStripChartData::kBreakValue}, {t0, 12}}));

    // The test clock runs at 60 ticks a second, so 600 ticks put it 10 seconds after t0.
    itsTicks.Set(600);
    const UInt32 t1 = Now();
    ASSERT_EQ(t1, t0 + 10);
    itsDevice->UpdateRoundTripTime(30);
    itsDevice->BroadcastChange(CRouter::kRouterUpdate, nullptr);
    itsDevice->UpdateRoundTripTime(31);
    ThreshChangeRecord change{kThresholdWarning, 0, kThresholdOkay, 0, itsDevice};
    itsDevice->BroadcastChange(CRouter::kRouterThreshChanged, &change);
    itsDevice->UpdateRoundTripTime(32);
    itsDevice->BroadcastChange(CRouter::kRouterGoing, nullptr);
    itsDevice->BroadcastChange(CRouter::kRouterDown, nullptr);
    EXPECT_EQ(ChartValues(set), (std::vector<SInt32>{12, 30, 31}));
    EXPECT_EQ(ChartPoints(set).back().time, t1);
}

// All three sets exist before the 'Ping' record does, so creation leaves them empty, without even
// a break marker. One broadcast after three replies then gives each set a single value.
TEST_F(DeviceChartTest, PingFiguresComeFromThePingRecordAtItsTimeAndWaitForIt) {
    CRouterChartData* latest = Make(FourCC("PgRt"));
    CRouterChartData* most = Make(FourCC("PgRx"));
    CRouterChartData* dups = Make(FourCC("PgDc"));
    EXPECT_EQ(latest->GetDataCount(), 0) << "no 'Ping' record yet";
    auto* ping = New<CPingTimeInfo>(&CPingTimeInfo::IPingTimeInfo, itsDevice);
    ping->Update(1, 40);
    ping->Update(2, 25);
    ping->Update(2, 25);  // a duplicate
    const UInt32 stamped = ping->GetTimeUpdated().GetSeconds();
    // The clock moves on 100 seconds before the broadcast, so a point stamped with the time of
    // recording would differ from the record's own time.
    itsTicks.Set(6000);
    itsDevice->BroadcastChange(CRouter::kRouterUpdate, nullptr);
    EXPECT_EQ(ChartValues(latest), std::vector<SInt32>{25});
    EXPECT_EQ(ChartValues(most), std::vector<SInt32>{40});
    EXPECT_EQ(ChartValues(dups), std::vector<SInt32>{1});
    EXPECT_EQ(ChartPoints(latest).back().time, stamped);
}

TEST_F(DeviceChartTest, TitlesAndDecimalPlaces) {
    struct Case {
        char code[5];
        const char* title;
        SInt16 decimals;
    } cases[] = {
        {"Aval", "Availability for router1", 2},
        {"PkLs", "Packet loss for router1", 2},
        {"BiRt", "Round-trip time for router1 (in milliseconds)", 0},
        {"RCol", "% Collisions for router1", 2},
        {"UpMF", "\xA1 Fahrenheit Ambient Temperature at router1", 0},
        {"UpsT", "\xA1 Celsius Temperature at router1", 0},
        {"UpsL", "% Output Load for router1", 0},
        {"c123", "*** Custom Data *** (c123)", 0},
        {"sABC", "", 0},
        {"Band", "*** Illegal Data *** (Band)", 0},
    };
    for (const Case& c : cases) {
        CRouterChartData* set = Make(FourCC(c.code));
        Str255 title;
        set->GetDefaultDataTitle(title);
        EXPECT_EQ(P(title), c.title) << c.code;
        EXPECT_EQ(set->GetDecimalPlaces(), c.decimals) << c.code;
    }
    // Statistics whose record the device lacks, custom and script codes
    // record nothing; the device's own figures do.
    EXPECT_EQ(itsDevice->GetChartDataList()->FindDataSet(FourCC("UpMF"))->GetDataCount(), 0);
    EXPECT_EQ(itsDevice->GetChartDataList()->FindDataSet(FourCC("c123"))->GetDataCount(), 0);
    // The break marker and the point taken at creation make two.
    EXPECT_EQ(itsDevice->GetChartDataList()->FindDataSet(FourCC("Aval"))->GetDataCount(), 2);
}

// The digits of a custom code pick the query's item: c001 charts "load" and c002 "rate". A quoted
// label becomes the title with the device's name filled in; without one the title is built from
// the variable's name.
TEST_F(DeviceChartTest, CustomSeriesChartTheirVariableWithEachUpdate) {
    SKForgetObject<CSNMPRouterQuery> query(New<CSNMPRouterQuery>(&CSNMPRouterQuery::ISNMPRouterQuery));
    const std::string variables = "load, 1.3.6.1.4.1.99999.1.0, TOTAL-VALUE, \"Load of ${devicename}\"\n"
                                  "rate, 1.3.6.1.4.1.99999.2.0, PER-SECOND\n";
    Handle text = XNewHandle(variables.data(), SInt32(variables.size()));
    query->LoadRouterQuery(text);
    XDisposeHandle(text);
    // The sets find their variables through the query registered here for ping, so this must come
    // before the sets are made.
    itsProbes->itsQueries[kPing] = query.Get();
    CCounterCache* cache = CSNMPRouterQueryItem::GetCounterCache(itsDevice);
    const UInt32 load = query->GetItem(1)->GetID(), rate = query->GetItem(2)->GetID();
    cache->UpdateCounter(load, 42, 100);
    cache->UpdateCounter(rate, 1000, 100);
    CRouterChartData* loadSet = Make(FourCC("c001"));
    CRouterChartData* rateSet = Make(FourCC("c002"));
    Str255 title;
    loadSet->GetDefaultDataTitle(title);
    EXPECT_EQ(P(title), "Load of router1");
    rateSet->GetDefaultDataTitle(title);
    EXPECT_EQ(P(title), "rate for router1");

    // Readings are stamped in hundredths of a second. The rate rises by 2000 between 100 and 600,
    // which is 5 seconds, giving 400 a second; the total is charted as read, 43.
    cache->UpdateCounter(load, 43, 600);
    cache->UpdateCounter(rate, 3000, 600);
    itsDevice->BroadcastChange(CRouter::kRouterUpdate, nullptr);
    // A rate has no point before a second reading.
    EXPECT_EQ(ChartValues(loadSet), (std::vector<SInt32>{42, 43}));
    EXPECT_EQ(ChartValues(rateSet), std::vector<SInt32>{400});
    // The probes' table holds a bare pointer, so the entry goes before the query is released at
    // the end of the scope.
    itsProbes->itsQueries.erase(kPing);
}

}  // namespace
