// A chart picture read back by Pillow: a fixed series (a sine with a gap,
// a step, a spike above the maximum) written to a real chart data file is
// drawn as the web draws it; a Python model of the chart's mapping inverts
// the curve's pixels to values, finds the gap, the highlight squares, the
// legend box in the data set's colour and the value labels right-aligned
// 3 pixels left of the axis; pngcheck reads the PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CStripChartData.h"
#include "CStripChartFrame.h"
#include "CStripChartLegendPane.h"
#include "CStripChartPane.h"
#include "CStripChartWindow.h"
#include "FakeWebStream.h"
#include "TestSupport.h"
#include "XDateClock.h"
#include "XGraphics.h"

namespace {

// Takes the paths of the JSON model and the PNG. A 7-pixel margin above and below leaves band - 14
// rows for the values: with band 114 and 0 to 10000, a row is 100, so 5000 lies 57 rows down and
// value_of gives (107 - 57) * 100 back. Points are whole numbers, and the factor 100 brings them
// to the chart's two decimals. The gap check skips the columns beside both end points because
// their squares reach 2 pixels sideways. A label may take 6 pixels a character plus 1, so "100"
// has 19.
const char* const kCheck = R"(
import json, sys
from PIL import Image
d = json.load(open(sys.argv[1]))
img = Image.open(sys.argv[2])
assert img.mode == 'P', img.mode
pal = img.getpalette()
px = img.load()
W, H = img.size
assert (W, H) == (d['width'], d['height']), (img.size, d['width'], d['height'])
def rgb(i): return tuple(pal[3 * i:3 * i + 3])
red = [i for i in range(len(pal) // 3) if rgb(i) == (255, 0, 0)]
assert red, 'no red in the palette'
red = red[0]
L, R, top = d['left'], d['right'], d['legend']
band, lo, hi = d['band'], d['min'], d['max']
scale = (hi - lo) / (band - 14)
start, end = d['start'], d['end']
def column(t): return L + int((R - L) / (end - start) * (t - start))
def value_of(row): return (band - 7 - (row - top)) * scale + lo
def reds(x): return [y for y in range(top, H) if px[x, y] == red]
for t, v in d['points']:
    x = column(t)
    scaled = v * 100
    if scaled > hi:
        # Above the maximum: clipped at the plot's top, nothing above it.
        assert all(y >= top for y in reds(x)), (t, v)
        continue
    got = min(reds(x), key=lambda y: abs(value_of(y) - scaled))
    assert abs(value_of(got) - scaled) <= scale + 1e-9, (t, v, value_of(got))
    y = top + int((band - 7) - (scaled - lo) / scale)
    for dx, dy in ((-2, -2), (2, -2), (-2, 2), (2, 2)):
        assert px[x + dx, y + dy] == red, ('square', t, x + dx, y + dy)
a, b = d['gap']
for x in range(column(a) + 3, column(b) - 2):
    assert not reds(x), ('gap', x)
# The legend box: red inside its black frame.
bx, by = d['box']
assert px[bx, by] == red, 'legend box'
# Value labels: black pixels of each label row lie in its column.
ink = [i for i in range(len(pal) // 3) if rgb(i) == (0, 0, 0)]
for text, baseline in d['labels']:
    right = d['axis'] - 3
    left = right - (6 * len(text) + 1)
    # The frame around the plot stands at axis - 1.
    xs = [x for x in range(0, d['axis'] - 1) for y in range(baseline - 9, baseline + 1) if px[x, y] in ink]
    assert xs and min(xs) >= left and max(xs) < right, (text, left, right, xs and (min(xs), max(xs)))
print('ok')
)";

// A fixed time later than the last point of the series, which keeps the chart independent of the
// day the test runs.
UInt32 Clock() { return 1700049600; }

// Draws through the same web call a browser request reaches, then hands the script the layout
// computed from the chart's own measures, so the expected positions follow the font in use.
TEST(CStripChartOracle, PillowReadsTheSeriesBackFromThePicture) {
    setenv("TZ", "UTC", 1);
    tzset();
    XDateClock saved = XSetDateClock(Clock);
    XGraphics* caller = gXGraphics;
    // Drawing and font measures go through this global, so the test installs its own surface and
    // puts the caller's back at the end.
    gXGraphics = new XGraphics(100, 100);
    tqtest::TempDir dir;
    auto* window = New<CStripChartWindow>(&CStripChartWindow::IStripChartWindow);
    CStripChartFrame* frame = window->GetChart();
    CStripChartPane* chart = frame->GetChart();
    // With automatic adjustment on, the value 150 would raise the upper bound, and there would be
    // no spike above the maximum to clip.
    chart->SetMaxAutoAdjustable(FALSE);
    chart->SetVerticalBounds(0, 100, TRUE);
    // An hour a tick makes 60 seconds a pixel, so 580 pixels cover 34800 seconds and the whole
    // series of 21300 fits on one page.
    chart->SetSecondsBetweenHorizTicks(3600);
    chart->SetDataPointVisible(TRUE);

    // A sine, then the file closed and opened again (a break marker) an
    // hour later, a step, and a spike above the maximum.
    const UInt32 t0 = 1700000000;
    std::vector<std::pair<UInt32, SInt32>> first, second;
    // Thirty points five minutes apart between about 10 and 90; the last stands at t0 + 8700.
    for (int i = 0; i < 30; i++) first.push_back({t0 + UInt32(i) * 300, SInt32(50 + 40 * std::sin(i / 4.0))});
    // Begins at t0 + 12600, leaving 3900 seconds or about 65 columns without a curve. The first
    // ten values are 20 and the rest 70, but for the 150 at index 20.
    for (int i = 0; i < 30; i++)
        second.push_back({t0 + 9000 + 3600 + UInt32(i) * 300, i < 10 ? 20 : i == 20 ? 150 : 70});
    const XFile file(dir.File("rtt").c_str());
    auto* set = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("RTT "), &file);
    for (auto [t, v] : first) set->AddDataPoint(XDateTime(t), v);
    // The first half must be in the file before it is opened again, since the second object reads
    // those points back from there.
    set->Dispose();
    set = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("RTT "), &file);
    for (auto [t, v] : second) set->AddDataPoint(XDateTime(t), v);
    frame->AddDataSet(set);

    auto* web = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    // The page ends by the last point rather than the clock, and the title is left out so that the
    // legend starts at the top, as the layout below assumes.
    web->itsParams = "showtitle=false&endtime=" + std::to_string(second.back().first);
    ASSERT_TRUE(window->DoHTMLMethod(web, "*chart.png"_p));
    tqtest::WriteFileBytes(dir.File("chart.png"), web->Body());
    web->Dispose();

    // The layout of a 580 x 300 picture, from the chart's own measures.
    const SInt32 legend = frame->GetLegend()->GetLegendLineHeight() + 4;
    const SInt32 axis = frame->GetAxisWidth();
    const SInt32 band = (300 + 15 - legend) + 1 - chart->GetAxisHeight();
    // Sets the chart's start and end times as for the picture, with the same end and width; the
    // script maps times to columns from them.
    chart->UpdatePrintingTimes(XDateTime(second.back().first), 580);
    std::string points;
    for (const auto& p : first) points += tqtest::Cat("[", std::to_string(p.first), ",", std::to_string(p.second), "],");
    for (const auto& p : second) points += tqtest::Cat("[", std::to_string(p.first), ",", std::to_string(p.second), "],");
    // Drops the comma after the last point, which JSON does not allow.
    points.pop_back();
    // Each label's baseline: its tick's y + half the ascent.
    std::string labels;
    for (SInt16 i = 0; i < chart->GetVerticalTickCount(); i++) {
        Str255 text;
        chart->ConvertValueToVerticalLabel(chart->GetNthVerticalTick(i), text);
        // The same mapping as in the script: tick 0 falls on row band - 7 and tick 10000 on row 7,
        // both counted from below the legend.
        SInt32 y = legend + SInt32((band - 7) - chart->GetNthVerticalTick(i) / (10000.0 / (band - 14)));
        labels += std::string(labels.empty() ? "" : ",") + "[\"" + tqtest::P(text) + "\"," +
                  std::to_string(y + gXGraphics->GetFontAscent() / 2) + "]";
    }
    // The picture is larger than the 580 by 300 asked for by the amounts the panes inside the
    // frame report, so these are added to the expected size.
    SInt32 growH = 0, growV = 0;
    for (CView* view : frame->GetSubviews()) {
        growH += dynamic_cast<CPane*>(view)->GetHEncl();
        growV += dynamic_cast<CPane*>(view)->GetVEncl();
    }
    // The probe aims at the middle of the legend box, away from its black frame. With an ascent of
    // 9 the side is 6, and the probe lies at axis + 3, row 8.
    const SInt32 boxSide = gXGraphics->GetFontAscent() - 3;
    std::string json = "{\"width\":" + std::to_string(580 + growH) + ",\"height\":" + std::to_string(300 + growV) +
                       ",\"left\":" + std::to_string(axis) + ",\"right\":575,\"legend\":" + std::to_string(legend) +
                       ",\"band\":" + std::to_string(band) + ",\"min\":0,\"max\":10000,\"start\":" +
                       std::to_string(chart->GetPrintingStartTime().GetSeconds()) +
                       ",\"end\":" + std::to_string(chart->GetPrintingEndTime().GetSeconds()) +
                       ",\"points\":[" + points + "],\"gap\":[" + std::to_string(first.back().first) + "," +
                       std::to_string(second.front().first) + "],\"box\":[" +
                       std::to_string(axis - 1 + 1 + boxSide / 2) + "," +
                       std::to_string(gXGraphics->GetFontAscent() + 2 - boxSide / 2) + "],\"axis\":" +
                       std::to_string(axis) + ",\"labels\":[" + labels + "]}";
    tqtest::WriteFileBytes(dir.File("chart.json"), json);
    tqtest::WriteFileBytes(dir.File("check.py"), kCheck);
    // A failed assertion ends the script before it prints "ok", so this one comparison covers
    // every check in it.
    EXPECT_EQ(tqtest::OracleLine("/usr/bin/python3 '" + dir.File("check.py") + "' '" + dir.File("chart.json") + "' '" +
                                 dir.File("chart.png") + "'"),
              "ok");
    std::string check = tqtest::RunOracle("pngcheck -v '" + dir.File("chart.png") + "'");
    EXPECT_NE(check.find("No errors detected"), std::string::npos) << check;

    // The chart does not own the data set, so both are disposed of here. The surface goes after
    // them and before the caller's pointer is restored.
    window->Dispose();
    set->Dispose();
    delete gXGraphics;
    gXGraphics = caller;
    XSetDateClock(saved);
}

}  // namespace
