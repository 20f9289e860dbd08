// Strip charts without a window: the value and time axes, the data-set
// list with its palette, the defaults in the preferences, the chart
// picture read back pixel by pixel, the web answers and the paging times.
#include "CStripChartPane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "CStripChartData.h"
#include "CStripChartDataOverrides.h"
#include "CStripChartFrame.h"
#include "CStripChartLegendPane.h"
#include "CStripChartPaneDefaults.h"
#include "CStripChartWindow.h"
#include "CTQPrefs.h"
#include "TestSupport.h"
#include "XDateClock.h"
#include "XGraphics.h"
#include "FakeWebStream.h"
#include "support/MapFixture.h"
#include "PngRead.h"
#include "support/SettingsFolder.h"
#include "XPaletteImage.h"

namespace {

using tqtest::P;

constexpr UInt32 kNoon = 1700049600;  // 2023-11-15 12:00:00 UTC
UInt32 FixedClock() { return kNoon; }

class ChartTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        itsSavedClock = XSetDateClock(FixedClock);
        itsSavedSurface = gXGraphics;
        gXGraphics = new XGraphics(100, 100);
        itsWindow = New<CStripChartWindow>(&CStripChartWindow::IStripChartWindow);
        itsFrame = itsWindow->GetChart();
        itsChart = itsFrame->GetChart();
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsWindow);
        for (CStripChartData*& set : itsSets) CObject::ForgetCObject(&set);
        delete gXGraphics;
        gXGraphics = itsSavedSurface;
        XSetDateClock(itsSavedClock);
    }
    // A data set over its own file; points of (time, value).
    CStripChartData* Set(const std::vector<std::pair<UInt32, SInt32>>& points, SInt16 places = 0) {
        const XFile file(itsDir.File("set" + std::to_string(itsSets.size())).c_str());
        auto* set = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("RTT "), &file);
        set->SetDecimalPlaces(places);
        for (auto [t, v] : points) set->AddDataPoint(XDateTime(t), v);
        itsSets.push_back(set);
        return set;
    }
    std::string Picture(const std::string& query) {
        auto* web = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
        web->itsParams = query;
        XGraphics* before = gXGraphics;
        EXPECT_TRUE(itsWindow->DoHTMLMethod(web, "*Chart.PNG"_p));
        EXPECT_EQ(gXGraphics, before);
        std::string body = web->Body();
        web->Dispose();
        return body;
    }
    static tqtest::PngIndexed Decode(const std::string& png) {
        return tqtest::ReadIndexedPng(std::vector<unsigned char>(png.begin(), png.end()));
    }

    tqtest::TempDir itsDir;
    XDateClock itsSavedClock = nullptr;
    XGraphics* itsSavedSurface = nullptr;
    CStripChartWindow* itsWindow = nullptr;
    CStripChartFrame* itsFrame = nullptr;
    CStripChartPane* itsChart = nullptr;
    std::vector<CStripChartData*> itsSets;
};

TEST_F(ChartTest, ValueAxisBoundsTicksAndLabels) {
    struct Case {
        SInt32 upper;
        SInt16 ticks;
        SInt16 d;
        SInt32 max;
        std::vector<std::string> labels;
    } cases[] = {
        {100, 3, 2, 10000, {"0", "50", "100"}},
        {100, 4, 2, 10000, {"0.00", "33.33", "66.66", "100.00"}},
        {101, 3, 1, 1010, {"0.0", "50.5", "101.0"}},
        {1000, 3, 1, 10000, {"0", "500", "1000"}},
        {1001, 4, 0, 1001, {"0", "333", "667", "1001"}},
    };
    for (const Case& c : cases) {
        itsChart->SetVerticalTickCount(c.ticks);
        itsChart->SetVerticalBounds(0, c.upper, TRUE);
        EXPECT_EQ(itsChart->GetVerticalDecimalCount(), c.d) << c.upper;
        EXPECT_EQ(itsChart->GetDisplayMaximum(), c.max) << c.upper;
        EXPECT_EQ(itsChart->GetVerticalUpperBoundConfig(), c.upper);
        std::vector<std::string> labels;
        for (SInt16 i = 0; i < c.ticks; i++) {
            Str255 text;
            itsChart->ConvertValueToVerticalLabel(itsChart->GetNthVerticalTick(i), text);
            labels.push_back(P(text));
        }
        EXPECT_EQ(labels, c.labels) << c.upper << " with " << c.ticks;
    }
    // A bound far past 32 bits of scaled value is held, not wrapped.
    itsChart->SetVerticalBounds(-5, 2000000000, TRUE);
    EXPECT_EQ(itsChart->GetDisplayMaximum(), 2000000000);
    EXPECT_EQ(CStripChartPane::CalcPowerOfTen(12), 2147483647);
    EXPECT_EQ(itsChart->ScaleValue(2000000000, -3), 2147483647);
}

TEST_F(ChartTest, UpperBoundFollowsTheData) {
    struct Up {
        SInt32 m, bound;
    } ups[] = {{70, 100}, {80, 100}, {5, 8}, {20, 40}, {150, 300}, {667, 1000}, {700, 2000}, {6667, 10000}};
    for (const Up& u : ups) EXPECT_EQ(itsChart->AutoIncreaseUpperBound(u.m), u.bound) << u.m;
    EXPECT_EQ(CStripChartPane::RoundUp(20, 10), 30);

    struct Down {
        SInt32 configured, m, bound;
    } downs[] = {{100, 30, 100}, {50, 30, 100}, {50, 150, 150}};
    for (const Down& d : downs) {
        itsChart->SetVerticalBounds(0, d.configured, TRUE);
        itsChart->SetVerticalBounds(0, 200, FALSE);
        EXPECT_EQ(itsChart->AutoDecreaseUpperBound(d.m), d.bound) << d.configured << "," << d.m;
    }

    // The data raise the bound (1.5 x 250 = 375, up to 400) and a forced
    // adjustment brings it back down to the configured maximum.
    itsChart->SetVerticalBounds(0, 100, TRUE);
    itsChart->AddDataSet(Set({{kNoon - 60, 10}, {kNoon, 250}}));
    EXPECT_EQ(itsChart->GetVerticalUpperBound(), 400);
    EXPECT_EQ(itsChart->GetVerticalDecimalCount(), 1);
    itsChart->SetMaxAutoAdjustable(FALSE);
    itsChart->AutoAdjustUpperBound(TRUE);
    EXPECT_EQ(itsChart->GetVerticalUpperBound(), 400);
}

TEST_F(ChartTest, VerticalMappingAndTheLabelStrip) {
    itsChart->SetVerticalBounds(0, 100, TRUE);
    itsChart->SetLengths(200, 107, FALSE);
    SInt32 band = 108 - itsChart->GetAxisHeight();
    EXPECT_EQ(itsChart->ValueToVertical(0), band - 7);
    EXPECT_EQ(itsChart->ValueToVertical(10000), 7);
    EXPECT_EQ(itsChart->VerticalToValue(band - 7), 0);
    // A band of 14 pixels or less puts everything at 0.
    itsChart->SetLengths(200, SInt16(13 + itsChart->GetAxisHeight()), FALSE);
    EXPECT_EQ(itsChart->ValueToVertical(5000), 0);
    itsChart->SetDateVisible(FALSE);
    itsChart->SetTimeVisible(FALSE);
    EXPECT_EQ(itsChart->GetAxisHeight(), 5);
    itsChart->SetTimeVisible(TRUE);
    EXPECT_EQ(itsChart->GetAxisHeight(), gXGraphics->GetFontAscent() + gXGraphics->GetFontDescent() + 2);
}

TEST_F(ChartTest, PrintingTimesAndPaging) {
    itsChart->SetSecondsBetweenHorizTicks(600);  // 10 s a pixel
    ASSERT_EQ(itsChart->GetSecondsPerPixel(), 10);
    const UInt32 start = kNoon - 86400;
    itsFrame->AddDataSet(Set({{start, 1}, {kNoon, 2}}));
    itsChart->UpdatePrintingTimes(XDateTime(kNoon), 500);
    EXPECT_EQ(itsChart->GetPrintingEndTime().GetSeconds(), kNoon + 100);
    EXPECT_EQ(itsChart->GetPrintingStartTime().GetSeconds(), kNoon + 100 - 5000);
    // An end before the first page shows the first page, margin included.
    for (UInt32 end : {start, start + 10, UInt32(5)}) {
        itsChart->UpdatePrintingTimes(XDateTime(end), 500);
        EXPECT_EQ(itsChart->GetPrintingStartTime().GetSeconds(), start - 100) << end;
        EXPECT_EQ(itsChart->GetPrintingEndTime().GetSeconds(), start - 100 + 5000) << end;
    }

    const SInt32 s = (580 - itsFrame->GetAxisWidth() - 5) * 10;
    EXPECT_EQ(itsWindow->GetChartFirstEndTime(0).GetSeconds(), start + s);
    EXPECT_EQ(itsWindow->GetChartFirstEndTime(-3).GetSeconds(), start + s);
    EXPECT_EQ(itsWindow->GetChartLastEndTime(0).GetSeconds(), kNoon);
    EXPECT_EQ(itsWindow->GetChartNextEndTime(XDateTime(), 0).GetSeconds(), kNoon + s);
    EXPECT_EQ(itsWindow->GetChartPrevEndTime(XDateTime(), 0).GetSeconds(), kNoon - s);
    // Never earlier than the first page.
    EXPECT_EQ(itsWindow->GetChartPrevEndTime(XDateTime(start + s + 7), 0).GetSeconds(), start + s);
    EXPECT_FALSE(itsWindow->GetChartPrevEndTime(XDateTime(UInt32(s)), 0).IsValid());
    const SInt32 s400 = (400 - itsFrame->GetAxisWidth() - 5) * 10;
    EXPECT_EQ(itsWindow->GetChartNextEndTime(XDateTime(start), 400).GetSeconds(), start + s400);
}

TEST_F(ChartTest, PaletteTitlesAndEditedCopies) {
    CStripChartDataOverrides* list = itsChart->GetDataSetList();
    std::vector<CStripChartData*> sets;
    for (int i = 0; i < 14; i++) sets.push_back(Set({}));
    for (int i = 0; i < 12; i++) list->AddDataSet(sets[size_t(i)]);
    for (int i = 0; i < 12; i++) {
        RGBColor got, want;
        list->GetNthDataSetColor(i + 1, &got, nullptr, nullptr);
        CStripChartDataOverrides::GetChartColor(i, &want);
        EXPECT_TRUE(got.red == want.red && got.green == want.green && got.blue == want.blue) << i;
    }
    // All twelve in use: round robin from palette 0.
    list->AddDataSet(sets[12]);
    list->AddDataSet(sets[13]);
    RGBColor c;
    list->GetNthDataSetColor(13, &c, nullptr, nullptr);
    EXPECT_EQ(c.red, 0xFFFF);
    EXPECT_EQ(c.blue, 0);
    list->GetNthDataSetColor(14, &c, nullptr, nullptr);
    EXPECT_EQ(c.blue, 0xFFFF);
    EXPECT_EQ(c.red, 0);
    // With palette 0 and 2 in use the next set gets 1.
    for (int i = 13; i >= 0; i--)
        if (i != 0 && i != 2) list->RmvDataSet(sets[size_t(i)]);
    list->AddDataSet(sets[5]);
    RGBColor one;
    CStripChartDataOverrides::GetChartColor(1, &one);
    list->GetNthDataSetColor(3, &c, nullptr, nullptr);
    EXPECT_TRUE(c.red == one.red && c.green == one.green && c.blue == one.blue);

    // Titles: the set's own until one is given; empty brings it back.
    Str255 own, title;
    sets[0]->GetDefaultDataTitle(own);
    EXPECT_FALSE(list->GetNthDataSetTitle(1, title));
    EXPECT_EQ(P(title), P(own));
    list->SetNthDataSetParams(1, &c, 3, "Round trip"_p);
    EXPECT_TRUE(list->GetNthDataSetTitle(1, title));
    EXPECT_EQ(P(title), "Round trip");
    list->SetNthDataSetParams(1, &c, 3, ""_p);
    EXPECT_FALSE(list->GetNthDataSetTitle(1, title));

    // A copy made for editing follows removals from the chart's list,
    // which announces code 5 before the entry goes.
    CStripChartDataOverrides* copy = itsChart->CloneDataSetList();
    EXPECT_EQ(copy->GetNumItems(), 3);
    auto* watch = New<tqtest::ChangeRecorder>(&tqtest::ChangeRecorder::IChangeRecorder);
    watch->DependUpon(list);
    list->RmvDataSet(sets[2]);
    ASSERT_FALSE(watch->itsChanges.empty());
    EXPECT_EQ(watch->itsChanges.front().code, CStripChartDataOverrides::kDataSetRemoved);
    EXPECT_EQ(copy->GetNumItems(), 2);
    EXPECT_FALSE(copy->HasDataSet(sets[2]));
    itsChart->UpdateDataSetList(copy);
    EXPECT_EQ(list->GetNumItems(), 2);
    watch->Dispose();
    copy->Dispose();
}

TEST_F(ChartTest, LegendHeightAndRows) {
    CStripChartLegendPane* legend = itsFrame->GetLegend();
    SInt16 w, h;
    legend->GetLengths(&w, &h);
    EXPECT_EQ(h, legend->GetLegendLineHeight() + 4);
    itsChart->SetLegendVisible(FALSE);
    itsFrame->Recalibrate();
    legend->GetLengths(&w, &h);
    EXPECT_EQ(h, 5);
    itsChart->SetLegendVisible(TRUE);
    itsChart->SetTitleVisible(TRUE);
    itsFrame->Recalibrate();
    legend->GetLengths(&w, &h);
    EXPECT_EQ(h, legend->GetLegendLineHeight() + 4 + legend->GetTitleLineHeight() + 4);
    itsChart->SetTitleVisible(FALSE);
    // Long titles in a narrow frame wrap into rows.
    Rect grow = {0, 0, 0, 200};
    itsFrame->ChangeSize(&grow, FALSE);
    for (int i = 0; i < 4; i++) {
        CStripChartData* set = Set({});
        itsFrame->AddDataSet(set);
        RGBColor c = {0, 0, 0};
        itsChart->GetDataSetList()->SetDataSetParams(set, &c, 1, "A rather long data set title"_p);
    }
    itsFrame->Recalibrate();
    legend->GetLengths(&w, &h);
    EXPECT_EQ(h, 4 * legend->GetLegendLineHeight() + 4);
}


TEST_F(ChartTest, PictureSizesTitlesAndRepeatedRequests) {
    itsFrame->AddDataSet(Set({{kNoon - 3600, 20}, {kNoon, 40}}));
    itsWindow->SetTitle("Lab round trip");
    SInt32 growH = 0, growV = 0;
    for (CView* view : itsFrame->GetSubviews()) {
        auto* pane = dynamic_cast<CPane*>(view);
        growH += pane->GetHEncl();
        growV += pane->GetVEncl();
    }
    ASSERT_GT(growH, 0);
    struct Size {
        std::string query;
        unsigned width, height;
    } sizes[] = {{"", 580, 300}, {"width=-5&height=0", 580, 300}, {"width=100000&height=70000", 4096, 4096},
                 {"width=200&height=150&endtime=3", 200, 150}, {"showtitle=false", 580, 300}};
    for (const Size& size : sizes) {
        tqtest::PngIndexed png = Decode(Picture(size.query));
        ASSERT_TRUE(png.ok) << size.query << png.error;
        EXPECT_EQ(png.width, size.width + unsigned(growH)) << size.query;
        EXPECT_EQ(png.height, size.height + unsigned(growV)) << size.query;
    }
    std::string first = Picture(""), again = Picture("width=0");
    EXPECT_EQ(first, again);
    // The title band: black pixels in the top rows only with the title.
    auto topInk = [](const tqtest::PngIndexed& png) {
        int ink = 0;
        for (unsigned y = 0; y < 10; y++)
            for (unsigned x = 250; x < 480; x++) ink += png.palette[size_t(png.At(x, y))] == 0 ? 1 : 0;
        return ink;
    };
    EXPECT_GT(topInk(Decode(first)), 0);
    EXPECT_EQ(topInk(Decode(Picture("showtitle=false"))), 0);
    EXPECT_FALSE(itsChart->IsTitleVisible());

    // PICT is not made; JPEG is the same picture; the surface stays as
    // it was.
    auto* web = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    XGraphics* before = gXGraphics;
    EXPECT_FALSE(itsWindow->DoHTMLMethod(web, "P*Chart.pict"_p));
    EXPECT_EQ(web->itsHeader, "");
    EXPECT_TRUE(itsWindow->DoHTMLMethod(web, "*Chart.JPEG"_p));
    EXPECT_EQ(gXGraphics, before);
    EXPECT_EQ(web->itsHeader, "HTTP/1.1 200 OK\r\nContent-type: image/jpeg\r\n\r\n");
    const std::string jpeg = web->Body();
    SInt32 width = 0, height = 0;
    ASSERT_TRUE(tqgd::GetPngOrJpegSize(jpeg.data(), SInt32(jpeg.size()), &width, &height));
    EXPECT_EQ(width, SInt32(580 + growH));
    EXPECT_EQ(height, SInt32(300 + growV));
    web->Dispose();

    // A data set that goes away leaves the chart, which still draws.
    CObject::ForgetCObject(&itsSets[0]);
    EXPECT_EQ(itsFrame->GetDataSetCount(), 0);
    EXPECT_TRUE(Decode(Picture("")).ok);
}

TEST_F(ChartTest, TheCurveReadsBackFromThePicture) {
    itsChart->SetMaxAutoAdjustable(FALSE);
    itsChart->SetVerticalBounds(0, 100, TRUE);
    itsChart->SetSecondsBetweenHorizTicks(3600);  // 60 s a pixel
    itsChart->SetDataPointVisible(TRUE);
    // Five-minute points, an hour's gap (the file reopened: a break
    // marker), then the rest.
    std::vector<std::pair<UInt32, SInt32>> before, after;
    for (int i = 0; i < 36; i++) before.push_back({kNoon - 6 * 3600 + UInt32(i) * 300, SInt32(50 + 40 * std::sin(i / 5.0))});
    for (int i = 0; i < 24; i++) after.push_back({kNoon - 2 * 3600 + UInt32(i) * 300 + 300, SInt32(50 + 40 * std::cos(i / 4.0))});
    CStripChartData* set = Set(before);
    const XFile file(itsDir.File("set0").c_str());
    CObject::ForgetCObject(&itsSets[0]);
    set = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("RTT "), &file);
    itsSets[0] = set;
    for (auto [t, v] : after) set->AddDataPoint(XDateTime(t), v);
    itsFrame->AddDataSet(set);

    tqtest::PngIndexed png = Decode(Picture("endtime=" + std::to_string(kNoon) + "&showtitle=false"));
    ASSERT_TRUE(png.ok) << png.error;
    int red = -1;
    for (size_t i = 0; i < png.palette.size(); i++)
        if (png.palette[i] == 0xFF0000) red = int(i);
    ASSERT_GE(red, 0);

    // The model of the mapping, from the layout alone.
    const SInt32 legend = itsFrame->GetLegend()->GetLegendLineHeight() + 4;
    const SInt32 left = itsFrame->GetAxisWidth(), right = 580 - 5;
    const SInt32 band = (300 + 15 - legend) + 1 - itsChart->GetAxisHeight();
    const double scale = 10000.0 / (band - 14);
    // The page would begin before the data: it shows the first page,
    // from 10 pixels before the first point.
    const double start = before.front().first - 600.0, end = start + 580 * 60.0;
    auto column = [&](UInt32 t) { return left + SInt32(double(right - left) / (end - start) * (t - start)); };
    auto row = [&](SInt32 v) { return legend + SInt32((band - 7) - v * 100 / scale); };
    auto isRed = [&](SInt32 x, SInt32 y) { return png.At(unsigned(x), unsigned(y)) == red; };
    std::vector<std::pair<UInt32, SInt32>> all = before;
    all.insert(all.end(), after.begin(), after.end());
    for (auto [t, v] : all) {
        SInt32 x = column(t), y = row(v);
        // The curve passes here: the value read back is within a step.
        SInt32 nearest = -1000;
        for (SInt32 r = legend; r < SInt32(png.height); r++)
            if (isRed(x, r) && std::abs(r - y) < std::abs(nearest - y)) nearest = r;
        EXPECT_LE(std::abs(nearest - y), 1) << "t=" << t << " v=" << v;
        // The highlight square's corners.
        EXPECT_TRUE(isRed(x - 2, y - 2) && isRed(x + 2, y - 2) && isRed(x - 2, y + 2) && isRed(x + 2, y + 2))
            << "t=" << t << " at " << x << "," << y;
    }
    // The gap is a run of columns without the curve.
    for (SInt32 x = column(before.back().first) + 3; x <= column(after.front().first) - 3; x++)
        for (SInt32 r = legend; r < SInt32(png.height); r++) ASSERT_FALSE(isRed(x, r)) << x << "," << r;
}

// Local midnight, daylight saving included: in Berlin the night after the
// change to summer time begins at 22:00 UTC, not at 23:00.
TEST_F(ChartTest, ALocalMidnightTimeLabelIsBold) {
    struct Zone {
        const char* tz;
        UInt32 midnight;  // seconds since 1970
    } zones[] = {{"UTC", kNoon + 12 * 3600}, {"Europe/Berlin", 1679868000}};
    for (const Zone& zone : zones) {
        setenv("TZ", zone.tz, 1);
        tzset();
        CObject::ForgetCObject(&itsWindow);
        itsWindow = New<CStripChartWindow>(&CStripChartWindow::IStripChartWindow);
        itsFrame = itsWindow->GetChart();
        itsChart = itsFrame->GetChart();
        itsChart->SetSecondsBetweenHorizTicks(3600);  // 60 s a pixel
        std::vector<std::pair<UInt32, SInt32>> points;
        for (UInt32 t = zone.midnight - 2 * 3600; t <= zone.midnight + 2 * 3600; t += 600) points.push_back({t, 40});
        itsFrame->AddDataSet(Set(points));
        tqtest::PngIndexed png = Decode(Picture("showtitle=false"));
        ASSERT_TRUE(png.ok) << png.error;
        const SInt32 left = itsFrame->GetAxisWidth(), right = 580 - 5;
        const double start = points.front().first - 600.0, end = start + 580 * 60.0;
        auto column = [&](UInt32 t) { return left + SInt32(double(right - left) / (end - start) * (t - start)); };
        // Black pixels of the label strip around a tick: the date line
        // (the same date at both ticks) and the time.
        auto ink = [&](UInt32 t) {
            int n = 0;
            for (unsigned y = png.height - 40; y < png.height; y++)
                for (SInt32 x = column(t) - 16; x <= column(t) + 16; x++)
                    n += png.palette[size_t(png.At(unsigned(x), y))] == 0 ? 1 : 0;
            return n;
        };
        EXPECT_GT(ink(zone.midnight), ink(zone.midnight + 3600) * 13 / 10) << zone.tz;
        EXPECT_GT(ink(zone.midnight + 3600), 20) << zone.tz;
    }
    setenv("TZ", "UTC", 1);
    tzset();
}

// The page starts on a tick: its label, moved in from the edge, shows
// whole, about as much ink as the next tick's label (half of it would be
// cut off, centred on the edge).
TEST_F(ChartTest, TheTimeLabelAtTheChartsEdgeStandsWhole) {
    itsChart->SetSecondsBetweenHorizTicks(3600);  // 60 s a pixel
    const UInt32 tick = kNoon - 6 * 3600;
    std::vector<std::pair<UInt32, SInt32>> points;
    // The page begins 10 pixels (600 s) before the first point: on the tick.
    for (UInt32 t = tick + 600; t <= tick + 8 * 3600; t += 600) points.push_back({t, 40});
    itsFrame->AddDataSet(Set(points));
    tqtest::PngIndexed png = Decode(Picture("showtitle=false"));
    ASSERT_TRUE(png.ok) << png.error;
    const SInt32 left = itsFrame->GetAxisWidth();
    auto ink = [&](SInt32 from, SInt32 to) {
        int n = 0;
        for (unsigned y = png.height - 40; y < png.height; y++)
            for (SInt32 x = from; x <= to; x++) n += png.palette[size_t(png.At(unsigned(x), y))] == 0 ? 1 : 0;
        return n;
    };
    const int edge = ink(left, left + 40), next = ink(left + 60 - 20, left + 60 + 20);
    EXPECT_GT(next, 20);
    EXPECT_GT(edge, next * 4 / 5);
}

// Lines of any length: three titles of 100 characters make a header past
// 255 bytes, whole to its end.
TEST_F(ChartTest, ChartLogLinesNameAndValueEachDataSet) {
    auto text = [](const XString* line) { return std::string(line->GetCStr(), line->GetLength()); };
    CStripChartData* rtt = Set({{kNoon - 60, 5}, {kNoon, 1234}}, 2);
    CStripChartData* empty = Set({});
    CStripChartData* loss = Set({{kNoon - 5, 7}}, 1);
    itsFrame->AddDataSet(rtt);
    itsFrame->AddDataSet(empty);
    itsFrame->AddDataSet(loss);
    RGBColor red = {0xFFFF, 0, 0};
    itsChart->OverrideNthDataSet(1, &red, 1, "RTT"_p);
    Str255 own, date, time;
    empty->GetDefaultDataTitle(own);
    Str255 loss100;
    UString::CopyCStringToP(std::string(100, 'L').c_str(), loss100, 255);
    itsChart->OverrideNthDataSet(3, &red, 1, loss100);
    EXPECT_EQ(text(itsChart->GetHeaderLogLine()), "Date\tTime\tRTT\t" + P(own) + "\t" + P(loss100) + "\r");
    XDateTime(kNoon).GetString_MMDD(date);
    XDateTime(kNoon).GetString_HHMMSS(time);
    EXPECT_EQ(text(itsChart->GetLastLogLine()), P(date) + "\t" + P(time) + "\t12.34\t\t0.7");

    const std::string hundred(100, 'T');
    Str255 long1;
    UString::CopyCStringToP(hundred.c_str(), long1, 255);
    for (SInt32 n = 1; n <= 3; n++) itsChart->OverrideNthDataSet(n, &red, 1, long1);
    EXPECT_EQ(text(itsChart->GetHeaderLogLine()), "Date\tTime\t" + hundred + "\t" + hundred + "\t" + hundred + "\r");
}

// Stored settings and data no chart would make still draw: times 0 or
// seconds per pixel of 0, a negative tick count, ten to the 40th, a span
// of more than 2^31 seconds at one second a pixel.
TEST_F(ChartTest, HostileSettingsAndSpansStillDraw) {
    ChartSettings s;
    s.secondsPerPixel = 0;
    s.secondsPerTick = 0;
    s.pixelsPerTick = 0;
    s.verticalTicks = -3;
    s.verticalDecimals = 40;
    s.verticalMax = -5;
    s.verticalMin = 2000000000;
    itsChart->ApplySettings(s);
    EXPECT_EQ(itsChart->GetSecondsPerPixel(), 1);
    EXPECT_EQ(itsChart->GetVerticalTickCount(), 0);
    itsFrame->AddDataSet(Set({{5, 1}, {0xF0000000u, SInt32(0x7FFFFFFF)}}, 9));
    for (const char* query : {"", "endtime=6", "endtime=4294967295&width=1&height=1", "width=4096&height=20"})
        EXPECT_TRUE(Decode(Picture(query)).ok) << query;
}

// A legend entry dragged to another chart names its data set by a registry
// number: a live set is added once; unknown numbers and other lengths are
// refused.
TEST_F(ChartTest, DroppedDataSetsComeByRegistryNumber) {
    CStripChartData* set = Set({{kNoon, 1}});
    auto* other = New<CStripChartWindow>(&CStripChartWindow::IStripChartWindow);
    other->GetChart()->AddDataSet(set);
    UInt8 drag[4];
    other->GetChart()->GetDataSetDragData(1, drag);
    EXPECT_NE(set->GetRegistryID(), 0u);
    EXPECT_EQ(CStripChartData::FindByRegistryID(set->GetRegistryID()), set);
    EXPECT_FALSE(itsFrame->AcceptDroppedDataSet(drag, 3));
    EXPECT_FALSE(itsFrame->AcceptDroppedDataSet(drag, 8));
    EXPECT_TRUE(itsFrame->AcceptDroppedDataSet(drag, 4));
    EXPECT_FALSE(itsFrame->AcceptDroppedDataSet(drag, 4));
    EXPECT_EQ(itsFrame->GetDataSetCount(), 1);
    const UInt32 id = set->GetRegistryID();
    CObject::ForgetCObject(&itsSets[0]);
    EXPECT_EQ(CStripChartData::FindByRegistryID(id), nullptr);
    EXPECT_EQ(other->GetChart()->GetDataSetCount(), 0);
    const UInt8 unknown[4] = {UInt8(id >> 24), UInt8(id >> 16), UInt8(id >> 8), UInt8(id)};
    EXPECT_FALSE(itsFrame->AcceptDroppedDataSet(unknown, 4));
    other->Dispose();
}

TEST(ChartDefaults, PreferencesRoundTripBigEndianAndNewCharts) {
    tqtest::SettingsFolder settings;
    // None stored: the start values stay.
    CStripChartPaneDefaults::LoadPrefSettings();
    EXPECT_EQ(CStripChartPaneDefaults::cDefaultVerticalUpperBound, 100);
    EXPECT_EQ(CStripChartPaneDefaults::cDefaultTimeInterval, 60);
    const UInt8 upper[] = {0, 0, 0x03, 0xE8}, divisions[] = {0, 5}, interval[] = {0, 0, 0x0E, 0x10}, no[] = {0};
    gPrefs->SetPref(1044, upper, 4);
    gPrefs->SetPref(1047, divisions, 2);
    gPrefs->SetPref(1054, interval, 4);
    gPrefs->SetPref(1048, no, 1);
    CStripChartPaneDefaults::LoadPrefSettings();
    EXPECT_EQ(CStripChartPaneDefaults::cDefaultVerticalUpperBound, 1000);
    EXPECT_EQ(CStripChartPaneDefaults::cDefaultVerticalDivisions, 5);
    EXPECT_EQ(CStripChartPaneDefaults::cDefaultTimeInterval, 3600);
    EXPECT_FALSE(CStripChartPaneDefaults::cDefaultShowDate);

    auto* chart = New<CStripChartPane>(&CStripChartPane::IStripChartPane, nullptr, nullptr, SInt16(0), SInt16(0), 0, 0,
                                       sizingElastic, sizingElastic);
    EXPECT_EQ(chart->GetVerticalUpperBound(), 1000);
    EXPECT_EQ(chart->GetVerticalTickCount(), 5);
    EXPECT_EQ(chart->GetSecondsBetweenHorizTicks(), 3600);
    EXPECT_EQ(chart->GetSecondsPerPixel(), 60);
    EXPECT_FALSE(chart->IsDateVisible());
    chart->Dispose();

    CStripChartPaneDefaults::cDefaultVerticalLowerBound = -7;
    CStripChartPaneDefaults::cDefaultDayOfWeek = TRUE;
    CStripChartPaneDefaults::SavePrefSettings();
    UInt8 bytes[4] = {};
    SInt32 length = 4;
    gPrefs->GetPref(1045, bytes, &length);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::vector<UInt8>(bytes, bytes + 4), (std::vector<UInt8>{0xFF, 0xFF, 0xFF, 0xF9}));
    length = 4;
    gPrefs->GetPref(1052, bytes, &length);
    EXPECT_EQ(length, 1);
    EXPECT_NE(bytes[0], 0);
    // Back to the start values for the other tests of this program.
    CStripChartPaneDefaults::cDefaultVerticalUpperBound = 100;
    CStripChartPaneDefaults::cDefaultVerticalLowerBound = 0;
    CStripChartPaneDefaults::cDefaultVerticalDivisions = 3;
    CStripChartPaneDefaults::cDefaultTimeInterval = 60;
    CStripChartPaneDefaults::cDefaultShowDate = TRUE;
    CStripChartPaneDefaults::cDefaultDayOfWeek = FALSE;
}

}  // namespace
