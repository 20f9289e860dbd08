// Chart windows of a map: a status window's statistic opens a chart that
// plots the data set in its colour; the close box hides or closes for
// good; a saved map brings its charts back as they were left; the chart's
// commands, its copy and its print.
#include "CChartWindowDirector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "CChartDataDialog.h"
#include "CChartOptionsDialog.h"
#include "CClipboard.h"
#include "CDesktop.h"
#include "CInterPaneUtil.h"
#include "CNodePopupWindow.h"
#include "CPlacard.h"
#include "CScrollBar.h"
#include "CEventLogFileDialog.h"
#include "CMachineStatistics.h"
#include "CStripChartDataTable.h"
#include "CStripChartLegendPane.h"
#include "CStripChartLegendTask.h"
#include "CStripChartData.h"
#include "CStripChartDataOverrides.h"
#include "CStripChartFrame.h"
#include "CStripChartPane.h"
#include "CStripChartWindow.h"
#include "CSwitchboard.h"
#include "CWindow.h"
#include "PngRead.h"
#include "UChartWindowOpener.h"
#include "XCanvasWindow.h"
#include "XDrag.h"
#include "XQtPrinter.h"
#include "XEventSource.h"
#include "support/DialogKit.h"
#include "support/LiveEventLogs.h"
#include "support/MapDocumentFixture.h"
#include "support/MenuItems.h"
#include "support/PaneWindow.h"
#include "support/PrintedPage.h"
#include "support/SettingsFolder.h"

namespace {

constexpr OSType kRoundTrip = FourCC("RTT ");

class ChartWindows : public guitest::MapDocumentFixture {
protected:
    void SetUp() override {
        MapDocumentFixture::SetUp();
        itsPreviousOpener = UChartWindowOpener::SetOpener(nullptr);
        CChartWindowDirector::InstallChartWindows();
        doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
        doc->NewFile();
    }
    void TearDown() override {
        UChartWindowOpener::SetOpener(itsPreviousOpener);
        MapDocumentFixture::TearDown();
    }
    // A device whose round-trip statistic has a rising line of points over
    // the last minutes (a point every 15 seconds, ending 15 seconds ago).
    CStripChartData* DeviceSet(const char* address = "10.0.0.1", UInt32 points = 40) {
        SKNodeAddr addr;
        SInt16 error = 0;
        EXPECT_TRUE(addr->SpecifyAddress(tqtest::MakeP(address).data(), &error));
        device = doc->GetInternet()->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);
        CStripChartData* data = device->GetChartDataSet(kRoundTrip);
        EXPECT_NE(data, nullptr);
        const UInt32 now = XDateTime::GetUnixDateTime();
        itsNow = now;
        for (UInt32 n = 0; n < points; ++n)
            data->AddDataPoint(XDateTime(now - points * 15 + n * 15), SInt32(10 + n % 80));
        return data;
    }
    static std::vector<CStripChartWindow*> Charts(CTQDoc* d) {
        std::vector<CStripChartWindow*> all;
        d->DoForChartWindows1(
            [](CObject* o, void* v) {
                static_cast<std::vector<CStripChartWindow*>*>(v)->push_back(static_cast<CStripChartWindow*>(o));
            },
            &all);
        return all;
    }
    CChartWindowDirector* OnlyDirector(CTQDoc* d) {
        std::vector<CStripChartWindow*> charts = Charts(d);
        EXPECT_EQ(charts.size(), 1u);
        return charts.empty() ? nullptr : CChartWindowDirector::FindFor(d, charts[0]);
    }
    // The map saved under that name, closed and opened again: the
    // director of its one chart.
    CChartWindowDirector* SavedAndOpenedAgain(const char* name) {
        XFile file(dir.File(name).c_str());
        EXPECT_TRUE(doc->DoSaveAs(&file, CTQDoc::kFileType));
        doc->Close(FALSE);
        doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
        doc->OpenFile(&file);
        return OnlyDirector(doc);
    }
    static XCanvasWindow* Canvas(CChartWindowDirector* director) {
        return static_cast<XCanvasWindow*>(director->GetWindow()->GetWindowPtr());
    }
    // Whether the screen shows the colour within 2 pixels of the plot's
    // place for the value (of that many decimal places) at the time; waits
    // (up to 10 s) for the window's drawing to reach the screen. With no
    // time to wait the window draws only what it was asked to draw again.
    static bool ShowsColourAt(CChartWindowDirector* director, UInt32 time, SInt32 value, const RGBColor& colour,
                              UInt32 boundTicks = 600, SInt16 places = 0) {
        CStripChartPane* pane = director->GetChartPane();
        const LongPt at = {pane->ValueToVertical(pane->ScaleValue(value, places)),
                           pane->TimeToChartPixels(XDateTime(time))};
        Point wind;
        pane->FrameToWind(&at, &wind);
        const UInt32 until = XEventTicks() + boundTicks;
        for (;;) {
            director->GetWindow()->Update();
            for (SInt16 dv = -2; dv <= 2; ++dv)
                for (SInt16 dh = -2; dh <= 2; ++dh) {
                    const RGBColor c = qttest::ShownPixel(Canvas(director), SInt16(wind.h + dh), SInt16(wind.v + dv));
                    if (c.red == colour.red && c.green == colour.green && c.blue == colour.blue) return true;
                }
            if (SInt32(until - XEventTicks()) <= 0) return false;
            SKIdleAllowed idle;
            gSwitchboard->ProcessEvent();
        }
    }

    UInt32 itsNow = 0;
    tqtest::SettingsFolder settings;
    tqtest::TempDir dir;
    CTQDoc* doc = nullptr;
    CRouter* device = nullptr;

private:
    UChartWindowOpener::Opener itsPreviousOpener = nullptr;
};

constexpr RGBColor kFirstChartColour = {0xFFFF, 0x0000, 0x0000};


using guitest::FrontDialog;

// The chart options dialog on the map's only chart, its last data set
// renamed "Edited" in the nested data set dialog (confirmed there), then
// the options dialog ended by its item outerEnd: whether it confirmed,
// and the chart's title of the set while the options dialog was still
// open and after it. The run's end quits the application, which closes
// the map: what the test checks is read before, and the map is left
// unchanged so that the quit asks nothing.
struct NestedEdit {
    Boolean confirmed = FALSE;
    std::string during;
    std::string after;
    Boolean ownTitleAfter = FALSE;
};
NestedEdit EditSetTitleInOptions(CApplication* app, CTQDoc* doc, CStripChartPane* pane, SInt16 outerEnd) {
    NestedEdit result;
    const SInt32 last = pane->GetDataSetCount();
    const auto title = [pane, last] {
        Str255 t;
        pane->GetNthDataSetTitle(last, t);
        return tqtest::P(t);
    };
    guitest::DialogScript script(FrontDialog);
    script.Run(
        app,
        [&] {
            result.confirmed = CChartOptionsDialog::ChooseChartOptions(pane);
            result.after = title();
            Str255 t;
            result.ownTitleAfter = pane->GetNthDataSetTitle(last, t);
            doc->SetChanged(FALSE);
        },
        {[&] {
             // A double click on the last row: its command opens the
             // nested dialog.
             auto* options = dynamic_cast<CChartOptionsDialog*>(FrontDialog());
             ASSERT_NE(options, nullptr);
             CStripChartDataTable* table = options->GetDataTable();
             const LongPt row = {last - 1, 0};
             LongRect cell;
             table->GetCellRect(&row, &cell);
             Rect r;
             table->FrameToWindR(&cell, &r);
             qttest::DoubleClick(script.scenario.Canvas(), SInt16(r.left + 20), SInt16((r.top + r.bottom) / 2));
         },
         [&] { EXPECT_NE(dynamic_cast<CChartDataDialog*>(FrontDialog()), nullptr) << "the nested dialog"; },
         script.Type(CChartDataDialog::kTitleItem, "Edited"), script.Click(3),
         [&] {
             EXPECT_NE(dynamic_cast<CChartOptionsDialog*>(FrontDialog()), nullptr) << "back in the options";
             result.during = title();
         },
         script.Click(outerEnd)});
    return result;
}

// The opener makes a chart in the document's list, in a shown window
// titled "Untitled Chart n", and its plot shows the set's line in the
// first palette colour; the map is changed.
TEST_F(ChartWindows, AStatisticOpensAChartWhosePlotShowsTheSetInItsColour) {
    CStripChartData* data = DeviceSet();
    doc->SetChanged(FALSE);
    ASSERT_TRUE(UChartWindowOpener::Open(doc, data));
    CChartWindowDirector* director = OnlyDirector(doc);
    ASSERT_NE(director, nullptr);
    EXPECT_TRUE(doc->GetChanged());
    EXPECT_TRUE(director->GetFrame()->HasDataSet(data));
    Str255 title;
    director->GetWindow()->GetTitle(title);
    EXPECT_EQ(tqtest::P(title).rfind("Untitled Chart ", 0), 0u) << tqtest::P(title);
    ASSERT_TRUE(director->GetWindow()->IsVisible());
    ASSERT_TRUE(qttest::WaitExposed(Canvas(director)));
    // Point 30 of the set: 450 seconds after its first, value 40.
    const UInt32 time = itsNow - 600 + 30 * 15;
    EXPECT_TRUE(ShowsColourAt(director, time, 40, kFirstChartColour)) << "the line of the data set";
    EXPECT_FALSE(ShowsColourAt(director, time, 90, kFirstChartColour, 0)) << "only there";
}

// The About box's chart of the processor (a chart of no map) over eleven
// minutes of samples, one every 5 seconds: each new point shows as it
// comes, also once the line has reached the right edge and the chart
// follows it, and at the end the chart shows the points of the minutes in
// view. (A new point used to show only when something else drew the
// chart again: the chart kept what its first minute had drawn.)
TEST_F(ChartWindows, TheAboutBoxsProcessorChartShowsEverySampleAsItComes) {
    CMachineStatistics* saved = gMachineStats;
    gMachineStats = New<CMachineStatistics>(&CMachineStatistics::IMachineStatistics);
    struct Restore {
        CMachineStatistics* saved;
        ~Restore() {
            CObject::ForgetCObject(&gMachineStats);
            gMachineStats = saved;
        }
    } restore{saved};
    CStripChartData* data = gMachineStats->GetChartDataSet(FourCC("MCpu"));
    ASSERT_NE(data, nullptr);
    CChartWindowDirector* director = CChartWindowDirector::OpenOwnChart(app, data);
    ASSERT_NE(director, nullptr);
    ASSERT_TRUE(qttest::WaitExposed(Canvas(director)));
    director->GetWindow()->Update();
    CStripChartPane* pane = director->GetChartPane();
    RGBColor colour;
    SInt16 pen = 0;
    Boolean visible = FALSE;
    pane->GetNthDataSetColor(1, &colour, &pen, &visible);
    // Percentages in hundredths: 20 % and 60 % by turns.
    const auto value = [](UInt32 n) { return SInt32(n % 2 ? 2000 : 6000); };
    const UInt32 start = data->GetEndingTime().GetSeconds();
    constexpr UInt32 kSamples = 11 * 12;
    for (UInt32 n = 1; n <= kSamples; ++n) {
        data->AddDataPoint(XDateTime(start + 5 * n), value(n));
        if (n % 12 != 0) continue;
        ASSERT_TRUE(pane->TimeIsVisible(XDateTime(start + 5 * n))) << "the chart follows its newest point";
        ASSERT_TRUE(ShowsColourAt(director, start + 5 * n, value(n), colour, 0, 2)) << "sample " << n;
    }
    int shown = 0;
    for (UInt32 n = 1; n <= kSamples; n += 6) {
        if (!pane->TimeIsVisible(XDateTime(start + 5 * n))) continue;
        ++shown;
        EXPECT_TRUE(ShowsColourAt(director, start + 5 * n, value(n), colour, 0, 2)) << "sample " << n;
    }
    EXPECT_GT(shown, 2) << "minutes of samples in view";
    director->CloseWind(director->GetWindow());
}

// Close box: Hide keeps the chart (marked hidden, window hidden); Cancel
// changes nothing; Close takes it out of the map with its window.
TEST_F(ChartWindows, TheCloseBoxHidesOrClosesForGoodAsAnswered) {
    ASSERT_TRUE(UChartWindowOpener::Open(doc, DeviceSet()));
    CChartWindowDirector* director = OnlyDirector(doc);
    ASSERT_NE(director, nullptr);
    CStripChartWindow* chart = director->GetChartWindow();
    guitest::AlertHook alerts({CChartWindowDirector::kHideButton, 2, CChartWindowDirector::kCloseButton});

    director->CloseWind(director->GetWindow());
    ASSERT_EQ(alerts.Lists(), std::vector<SInt16>{CChartWindowDirector::kCloseAlert});
    EXPECT_EQ(alerts.alerts[0].kind, 2);
    EXPECT_FALSE(director->GetWindow()->IsVisible());
    EXPECT_TRUE(chart->IsChartHidden());
    EXPECT_EQ(Charts(doc), std::vector<CStripChartWindow*>{chart});

    director->ShowChart();
    EXPECT_TRUE(director->GetWindow()->IsVisible());
    EXPECT_FALSE(chart->IsChartHidden());
    director->CloseWind(director->GetWindow());
    EXPECT_TRUE(director->GetWindow()->IsVisible()) << "cancelled";
    EXPECT_EQ(Charts(doc).size(), 1u);

    director->CloseWind(director->GetWindow());
    EXPECT_TRUE(Charts(doc).empty());
    EXPECT_EQ(CChartWindowDirector::FindFor(doc, chart), nullptr);
    EXPECT_EQ(alerts.alerts.size(), 3u);
}

// What the user changed in a chart is in the map file: saved and opened
// again, the chart is back with its set, colour, title override, flags and
// hidden mark, in a hidden window.
TEST_F(ChartWindows, ASavedMapBringsItsChartsBackAsTheyWereLeft) {
    CStripChartData* data = DeviceSet();
    ASSERT_TRUE(UChartWindowOpener::Open(doc, data));
    CChartWindowDirector* director = OnlyDirector(doc);
    ASSERT_NE(director, nullptr);
    const RGBColor green = {0, 0xFFFF, 0};
    director->GetChartPane()->OverrideNthDataSet(1, &green, 2, "Lab RTT"_p);
    director->DoCommand(CChartWindowDirector::cmdToggleDate);
    director->DoCommand(CChartWindowDirector::cmdToggleDataPoints);
    director->HideChart();
    Str255 title;
    director->GetWindow()->GetTitle(title);

    CChartWindowDirector* back = SavedAndOpenedAgain("Charts.map");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->GetWindow()->IsVisible());
    Str255 again;
    back->GetWindow()->GetTitle(again);
    EXPECT_EQ(tqtest::P(again), tqtest::P(title));
    CStripChartPane* pane = back->GetChartPane();
    ASSERT_EQ(pane->GetDataSetCount(), 1);
    RGBColor colour;
    SInt16 width = 0;
    Boolean visible = FALSE;
    pane->GetNthDataSetColor(1, &colour, &width, &visible);
    EXPECT_EQ(colour.green, 0xFFFF);
    EXPECT_EQ(colour.red, 0);
    EXPECT_EQ(width, 2);
    Str255 setTitle;
    EXPECT_TRUE(pane->GetNthDataSetTitle(1, setTitle));
    EXPECT_EQ(tqtest::P(setTitle), "Lab RTT");
    EXPECT_FALSE(pane->IsDateVisible());
    EXPECT_FALSE(pane->IsDataPointVisible());
    EXPECT_TRUE(pane->IsTimeVisible());
    EXPECT_TRUE(pane->IsChartHidden());
}

// The flag commands toggle and are marked while on; a time-scale item sets
// the seconds between ticks from its value; the copy is the picture as PNG
// bytes on the clipboard (580 x 300 of chart), with the plot line.
TEST_F(ChartWindows, CommandsToggleFlagsSetTheTimeScaleAndCopyAPNG) {
    ASSERT_TRUE(UChartWindowOpener::Open(doc, DeviceSet()));
    CChartWindowDirector* director = OnlyDirector(doc);
    ASSERT_NE(director, nullptr);
    CStripChartPane* pane = director->GetChartPane();
    struct Row {
        SInt32 command;
        Boolean (CStripChartPane::*flag)() const;
    };
    const Row rows[] = {{CChartWindowDirector::cmdToggleDate, &CStripChartPane::IsDateVisible},
                        {CChartWindowDirector::cmdToggle24Hour, &CStripChartPane::Is24HourTime},
                        {CChartWindowDirector::cmdToggleTime, &CStripChartPane::IsTimeVisible},
                        {CChartWindowDirector::cmdToggleDayOfWeek, &CStripChartPane::IsDayOfWeek},
                        {CChartWindowDirector::cmdToggleDataPoints, &CStripChartPane::IsDataPointVisible},
                        {CChartWindowDirector::cmdToggleLegend, &CStripChartPane::IsLegendVisible}};
    for (const Row& row : rows) {
        const Boolean before = (pane->*row.flag)();
        director->DoCommand(row.command);
        EXPECT_NE(bool((pane->*row.flag)()), bool(before)) << row.command;
        director->DoCommand(row.command);
        EXPECT_EQ(bool((pane->*row.flag)()), bool(before)) << row.command;
    }

    // Item 6 of menu 551 is one tick an hour.
    director->DoCommand(-(SInt32(CChartWindowDirector::kTimescaleMenu) * 65536 + 6));
    EXPECT_EQ(pane->GetSecondsBetweenHorizTicks(), 3600);

    director->DoCommand(CChartWindowDirector::cmdCopyChart);
    ASSERT_NE(gClipboard, nullptr);
    Handle bytes = nullptr;
    ASSERT_TRUE(gClipboard->GetData(FourCC("PICT"), &bytes));
    std::vector<unsigned char> png(reinterpret_cast<unsigned char*>(*bytes),
                                   reinterpret_cast<unsigned char*>(*bytes) + XGetHandleSize(bytes));
    XForgetHandle(&bytes);
    const tqtest::PngIndexed picture = tqtest::ReadIndexedPng(png);
    // The picture's size, grown by the places of the plot and legend.
    EXPECT_GE(picture.width, 580u);
    EXPECT_GE(picture.height, 300u);
    int red = 0;
    for (unsigned char index : picture.pixels) red += picture.palette[index] == 0xFF0000u;
    EXPECT_GT(red, 30) << "the plot line in the copy";
    // The window is laid out for the screen again: placards back.
    EXPECT_TRUE(director->GetWindow()->IsVisible());
}

// A drag on the plot takes the chart along with the mouse: 40 pixels to
// the right shows 40 pixels further back in time; the chart stops at
// either end of its time.
TEST_F(ChartWindows, ADragOnThePlotScrollsTheChartWithinItsTime) {
    CChartWindowDirector* director = CChartWindowDirector::OpenNewChart(doc, DeviceSet());
    ASSERT_TRUE(qttest::WaitExposed(Canvas(director)));
    CStripChartPane* pane = director->GetChartPane();
    const Rect screen = Canvas(director)->GetScreenBounds();
    // The chart's position after a drag from the plot's middle, dh pixels
    // across.
    const auto dragged = [&](SInt16 dh) {
        LongRect frame;
        pane->GetFrame(&frame);
        const LongPt middle = {(frame.top + frame.bottom) / 2, (frame.left + frame.right) / 2};
        Point wind, qd;
        pane->FrameToWind(&middle, &wind);
        pane->FrameToQD(&middle, &qd);
        guitest::HeldMouse mouse;
        mouse.mouse = Point{SInt16(screen.top + wind.v), SInt16(screen.left + wind.h)};
        mouse.onStep = [&](int step) {
            if (step == 1)
                mouse.mouse.h = SInt16(mouse.mouse.h + dh);
            else
                mouse.Release();
        };
        pane->DragScroll(qd);
        LongPt position;
        pane->GetPosition(&position);
        return position.h;
    };
    LongRect bounds, frame;
    pane->GetBounds(&bounds);
    pane->GetFrame(&frame);
    LongPt end;
    pane->GetPosition(&end);
    const SInt32 last = bounds.right - (frame.right - frame.left);
    ASSERT_GT(last - bounds.left, 40) << "room to scroll back";
    EXPECT_EQ(end.h, last) << "opened at the newest data";
    EXPECT_EQ(dragged(40), last - 40);
    EXPECT_EQ(dragged(-10), last - 30);
    EXPECT_EQ(dragged(2000), bounds.left);
    EXPECT_EQ(dragged(-2000), last);
}

// Over the plot the cursor is the plus (resource 3, hot spot 7,7), over
// the time labels below it the arrow.
TEST_F(ChartWindows, ThePlotShowsThePlusCursorAndTheTimeLabelsTheArrow) {
    enum : SInt32 { kQtArrowShape = 0, kQtPictureShape = 24 };
    CChartWindowDirector* director = CChartWindowDirector::OpenNewChart(doc, DeviceSet());
    CStripChartPane* pane = director->GetChartPane();
    LongRect frame;
    pane->GetFrame(&frame);
    const auto at = [&](SInt32 v) {
        const LongPt p = {v, (frame.left + frame.right) / 2};
        Point wind;
        pane->FrameToWind(&p, &wind);
        return wind;
    };
    pane->AdjustCursor(at(frame.top + 5), nullptr);
    const qttest::ShownCursorState plot = qttest::ShownCursor();
    EXPECT_EQ(plot.shape, kQtPictureShape);
    EXPECT_EQ(plot.hotV, 7);
    EXPECT_EQ(plot.hotH, 7);
    pane->AdjustCursor(at(frame.bottom - pane->GetAxisHeight() + 1), nullptr);
    EXPECT_EQ(qttest::ShownCursor().shape, kQtArrowShape);
}

// Print (menu 550) through the window system's printer into a PDF file:
// one page, whose plot below the legend strip has the set's line in its
// colour across most of the page; the window is laid out for the screen
// again afterwards.
TEST_F(ChartWindows, PrintMakesOnePageWithThePlotLineInTheSetsColour) {
    ASSERT_TRUE(UChartWindowOpener::Open(doc, DeviceSet()));
    CChartWindowDirector* director = OnlyDirector(doc);
    ASSERT_NE(director, nullptr);
    LongRect before;
    director->GetFrame()->GetFrame(&before);
    const std::string pdf = dir.File("chart.pdf");
    XQtPrinter::SetPDFOutput(pdf.c_str());
    director->DoCommand(CChartWindowDirector::cmdPrintChart);
    XQtPrinter::SetPDFOutput(nullptr);
    ASSERT_TRUE(tqtest::PathExists(pdf));
    EXPECT_EQ(guitest::PdfPageCount(pdf), 1);
    const guitest::RedInk plot = guitest::PlotRedInk(pdf, dir.File("page"));
    ASSERT_GT(plot.height, 0) << "no page image";
    EXPECT_GT(plot.count, 200) << "the line";
    EXPECT_GT(plot.right - plot.left, plot.width / 2) << "across the page: " << plot.left << " to " << plot.right;

    LongRect after;
    director->GetFrame()->GetFrame(&after);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_FALSE(director->GetChartPane()->IsPrinting());
}

// A legend entry dragged to another chart's window adds its data set
// there (the first chart keeps it); over its own window, or named by a
// drag of another process, it is refused. While it is over the chart that
// takes it, a frame just inside the chart is inverted.
TEST_F(ChartWindows, ALegendEntryDraggedToAnotherChartJoinsItAndForeignDragsAreRefused) {
    CStripChartData* first = DeviceSet("10.0.0.1");
    CStripChartData* second = DeviceSet("10.0.0.2");
    CChartWindowDirector* from = CChartWindowDirector::OpenNewChart(doc, first);
    CChartWindowDirector* to = CChartWindowDirector::OpenNewChart(doc, second);
    for (CChartWindowDirector* d : {from, to}) ASSERT_TRUE(qttest::WaitExposed(Canvas(d)));
    CStripChartLegendPane* legend = from->GetFrame()->GetLegend();
    // The middle of each chart's plot, in its window.
    const auto plotMiddle = [](CChartWindowDirector* d) {
        LongRect frame;
        d->GetChartPane()->GetFrame(&frame);
        Rect r;
        d->GetChartPane()->FrameToWindR(&frame, &r);
        return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
    };
    // Entry 1's colour box, in the legend's drawing coordinates.
    Rect box = {0, 0, 0, 0}, entry = {0, 0, 0, 0};
    for (SInt16 v = 0; v < 40 && box.right == 0; ++v)
        for (SInt16 h = 0; h < 40 && box.right == 0; ++h) {
            LongPt at = {v, h};
            Point qd;
            legend->FrameToQD(&at, &qd);
            legend->FindLegendEntry(qd, &box, &entry);
        }
    ASSERT_GT(box.right, box.left);
    // The press that starts the drag falls in the first chart's window, in front.
    from->GetWindow()->Select();
    Rect content = Canvas(from)->GetScreenBounds();
    gCurrentEvent = EventRecord{mouseDown, 0, 0, Point{SInt16(content.top + 5), SInt16(content.left + 5)}, 0};

    // A point of the drop highlight: just inside the target frame's left
    // edge, half-way down.
    LongRect target;
    to->GetFrame()->GetFrame(&target);
    Rect targetInWind;
    to->GetFrame()->FrameToWindR(&target, &targetInWind);
    const Point edge = {SInt16((targetInWind.top + targetInWind.bottom) / 2), SInt16(targetInWind.left + 1)};
    const auto edgeColour = [&] {
        const RGBColor c = qttest::ShownPixel(Canvas(to), edge.h, edge.v);
        return std::vector<UInt16>{c.red, c.green, c.blue};
    };
    const std::vector<UInt16> plain = edgeColour();
    std::vector<std::vector<UInt16>> edgeWhile;

    std::vector<Boolean> answers;
    XSetDragExecHook([&](void* data) -> SInt32 {
        const Point own = plotMiddle(from);
        answers.push_back(qttest::DragEnter(Canvas(from), data, own.h, own.v));
        qttest::DragLeave(Canvas(from));
        const Point there = plotMiddle(to);
        answers.push_back(qttest::DragEnter(Canvas(to), data, there.h, there.v));
        edgeWhile.push_back(edgeColour());
        qttest::DragLeave(Canvas(to));
        edgeWhile.push_back(edgeColour());
        qttest::DragEnter(Canvas(to), data, there.h, there.v);
        answers.push_back(qttest::Drop(Canvas(to), data, there.h, there.v));
        edgeWhile.push_back(edgeColour());
        // The same flavours named by a drag of another process.
        const std::string name = qttest::DragDataOf(data, XDragNameFormat());
        void* forged = qttest::NewDragData({{XDragNameFormat(), "0123456789abcdef" + name.substr(name.find(':'))}});
        answers.push_back(qttest::DragEnter(Canvas(to), forged, there.h, there.v));
        answers.push_back(qttest::Drop(Canvas(to), forged, there.h, there.v));
        qttest::DeleteDragData(forged);
        return answers[2] ? 1 : 0;
    });
    const Boolean taken = CStripChartLegendTask::DragLegendBox(legend, 1, &box);
    XSetDragExecHook(nullptr);
    EXPECT_TRUE(taken);
    EXPECT_EQ(answers, (std::vector<Boolean>{FALSE, TRUE, TRUE, FALSE, FALSE}));
    // The highlight: the edge inverted while the drag is over the chart,
    // back when it leaves and after the drop.
    ASSERT_EQ(edgeWhile.size(), 3u);
    const std::vector<UInt16> inverted = {UInt16(~plain[0]), UInt16(~plain[1]), UInt16(~plain[2])};
    EXPECT_EQ(edgeWhile[0], inverted);
    EXPECT_EQ(edgeWhile[1], plain);
    EXPECT_EQ(edgeWhile[2], plain);
    EXPECT_TRUE(to->GetFrame()->HasDataSet(first));
    EXPECT_EQ(to->GetFrame()->GetDataSetCount(), 2);
    EXPECT_TRUE(from->GetFrame()->HasDataSet(first));
}

// A legend entry's drag also carries its data set as a text file (a file
// URL, for a file manager's drop), named from the set's title in the
// chart: one line a point, LF ends; a title of more than 31 characters is
// cut; ".", "..", and one holding "/", give no file.
TEST_F(ChartWindows, ALegendDragCarriesTheDataSetAsAFileNamedFromItsTitle) {
    CChartWindowDirector* director = CChartWindowDirector::OpenNewChart(doc, DeviceSet());
    ASSERT_TRUE(qttest::WaitExposed(Canvas(director)));
    CStripChartLegendPane* legend = director->GetFrame()->GetLegend();
    Rect content = Canvas(director)->GetScreenBounds();
    gCurrentEvent = EventRecord{mouseDown, 0, 0, Point{SInt16(content.top + 5), SInt16(content.left + 5)}, 0};
    const auto pathOf = [](const std::string& uris) {
        // "file://" and the path, %-escaped, up to the line's end.
        const std::string prefix = "file://";
        if (uris.rfind(prefix, 0) != 0) return std::string();
        std::string path;
        for (size_t i = prefix.size(); i < uris.size() && uris[i] != '\r' && uris[i] != '\n'; ++i) {
            if (uris[i] == '%' && i + 2 < uris.size()) {
                path += char(std::stoi(uris.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                path += uris[i];
            }
        }
        return path;
    };
    const struct {
        const char* title;
        const char* file;  // NULL: none
    } rows[] = {{"Lab RTT", "Lab RTT"},
                {"0123456789012345678901234567890123456789", "0123456789012345678901234567890"},
                {"a/b", nullptr},
                {".", nullptr},
                {"..", nullptr}};
    const RGBColor red = {0xFFFF, 0, 0};
    std::string previous;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        director->GetChartPane()->OverrideNthDataSet(1, &red, 1, tqtest::MakeP(row.title).data());
        std::string uris;
        XSetDragExecHook([&](void* data) -> SInt32 {
            uris = qttest::DragDataOf(data, "text/uri-list");
            return 0;
        });
        Rect box = {0, 0, 8, 8};
        CStripChartLegendTask::DragLegendBox(legend, 1, &box);
        XSetDragExecHook(nullptr);
        if (!previous.empty()) {
            EXPECT_FALSE(tqtest::PathExists(previous)) << "the previous drag's file is gone";
        }
        if (!row.file) {
            EXPECT_EQ(uris, "");
            continue;
        }
        const std::string path = pathOf(uris);
        ASSERT_FALSE(path.empty()) << uris;
        EXPECT_EQ(path.substr(path.rfind('/') + 1), row.file);
        const std::string text = tqtest::ReadFileBytes(path);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), director->GetChartPane()->GetNthDataSet(1)->GetDataCount());
        EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 40);
        EXPECT_EQ(text.find('\r'), std::string::npos);
        EXPECT_EQ(text.find('\t'), 5u) << text.substr(0, 40);
        previous = path;
    }
}

// Legend clicks: a click on an entry hides its set and another shows it;
// a double click sets every set as the clicked one is: all on, all off.
TEST_F(ChartWindows, LegendDoubleClicksSetAllOnAndAllOff) {
    CChartWindowDirector* director = CChartWindowDirector::OpenNewChart(doc, DeviceSet("10.0.0.1"));
    director->GetFrame()->AddDataSet(DeviceSet("10.0.0.2"));
    CStripChartLegendPane* legend = director->GetFrame()->GetLegend();
    CStripChartDataOverrides* sets = director->GetChartPane()->GetDataSetList();
    const auto visible = [&] {
        std::vector<bool> v;
        for (SInt32 n = 1; n <= sets->GetNumItems(); ++n) v.push_back(sets->IsNthDataSetVisible(n));
        return v;
    };
    const Point anywhere = {0, 0};
    gClicks = 1;
    legend->ToggleEntry(1);
    EXPECT_EQ(visible(), (std::vector<bool>{false, true}));
    gClicks = 2;
    CStripChartLegendTask::TrackLegendClick(legend, 1, anywhere, 0);
    EXPECT_EQ(visible(), (std::vector<bool>{false, false})) << "all off";
    gClicks = 1;
    legend->ToggleEntry(2);
    gClicks = 2;
    CStripChartLegendTask::TrackLegendClick(legend, 2, anywhere, 0);
    EXPECT_EQ(visible(), (std::vector<bool>{true, true})) << "all on";
    gClicks = 1;
}

// A data set (the second of two) edited in the nested dialog and
// confirmed there changes only the options dialog's copy: the chart keeps
// the set's own title while the options dialog is open, and after it is
// cancelled.
TEST_F(ChartWindows, ANestedEditThenCancelLeavesTheChartAsItWas) {
    ASSERT_TRUE(UChartWindowOpener::Open(doc, DeviceSet()));
    CChartWindowDirector* director = OnlyDirector(doc);
    director->GetFrame()->AddDataSet(DeviceSet("10.0.0.2"));
    CStripChartPane* pane = director->GetChartPane();
    Str255 own;
    ASSERT_FALSE(pane->GetNthDataSetTitle(2, own)) << "the set's own title";
    const NestedEdit edit = EditSetTitleInOptions(app, doc, pane, 7);
    EXPECT_FALSE(edit.confirmed);
    EXPECT_EQ(edit.during, tqtest::P(own));
    EXPECT_EQ(edit.after, tqtest::P(own));
    EXPECT_FALSE(edit.ownTitleAfter);
}

// Confirmed in both dialogs, the edit reaches the chart with the options
// dialog's OK.
TEST_F(ChartWindows, ANestedEditReachesTheChartWithTheOptionsDialogsOK) {
    ASSERT_TRUE(UChartWindowOpener::Open(doc, DeviceSet()));
    CChartWindowDirector* director = OnlyDirector(doc);
    director->GetFrame()->AddDataSet(DeviceSet("10.0.0.2"));
    CStripChartPane* pane = director->GetChartPane();
    Str255 own;
    ASSERT_FALSE(pane->GetNthDataSetTitle(2, own));
    const NestedEdit edit = EditSetTitleInOptions(app, doc, pane, 1);
    EXPECT_TRUE(edit.confirmed);
    EXPECT_EQ(edit.during, tqtest::P(own));
    EXPECT_EQ(edit.after, "Edited");
    EXPECT_TRUE(edit.ownTitleAfter);
}

// The chart's window: a horizontal scroll bar at the frame's foot with
// the placards at its left (options, then time scale), a size box and no
// vertical bar; the plot ends above the bar. The bar's arrows and page
// parts scroll the chart through its time as a drag does, and the thumb
// follows a drag of the plot.
TEST_F(ChartWindows, TheWindowScrollsTheChartByItsBarAndHasASizeBox) {
    CChartWindowDirector* director = CChartWindowDirector::OpenNewChart(doc, DeviceSet("10.0.0.1", 400));
    ASSERT_TRUE(qttest::WaitExposed(Canvas(director)));
    CStripChartFrame* frame = director->GetFrame();
    ASSERT_NE(frame->GetHorizScrollBar(), nullptr);
    EXPECT_EQ(frame->GetVertScrollBar(), nullptr);
    ASSERT_NE(frame->GetSizeBox(), nullptr);
    CPane* bar = frame->GetHorizScrollBar()->GetBarPane();
    SInt16 fw = 0, fh = 0, bw = 0, bh = 0;
    frame->GetLengths(&fw, &fh);
    bar->GetLengths(&bw, &bh);
    std::vector<std::pair<SInt32, SInt32>> placards;
    for (CView* view : frame->GetSubviews())
        if (auto* placard = dynamic_cast<CPlacard*>(view))
            placards.push_back({placard->GetHEncl(), placard->GetIconID()});
    EXPECT_EQ(placards, (std::vector<std::pair<SInt32, SInt32>>{{0, 6000}, {17, 6001}}));
    EXPECT_EQ(bar->GetHEncl(), 34);
    EXPECT_EQ(bar->GetVEncl(), fh - 16);
    EXPECT_EQ(bar->GetHEncl() + bw, fw - 15) << "the size box at its right";
    CStripChartPane* pane = director->GetChartPane();
    LongRect plot;
    pane->GetFrame(&plot);
    pane->FrameToEnclR(&plot);
    EXPECT_LE(plot.bottom, bar->GetVEncl());

    LongRect bounds, shown;
    pane->GetBounds(&bounds);
    pane->GetFrame(&shown);
    const SInt32 last = bounds.right - (shown.right - shown.left);
    ASSERT_GT(last - bounds.left, 2 * (shown.right - shown.left)) << "room to scroll back";
    const auto position = [&] {
        LongPt p;
        pane->GetPosition(&p);
        return p.h;
    };
    ASSERT_EQ(position(), last);
    auto* control = static_cast<CScrollBar*>(bar);
    EXPECT_EQ(control->GetValue(), control->GetMaxValue()) << "the thumb at the right end";
    // A click on a part of the bar, through the window as the desktop
    // hands it on (h from the bar's left, in the bar's middle).
    const Rect content = Canvas(director)->GetScreenBounds();
    const auto clickBar = [&](SInt16 h) {
        LongRect r;
        bar->GetFrame(&r);
        Rect wind;
        bar->FrameToWindR(&r, &wind);
        guitest::HeldMouse mouse;
        mouse.mouse = Point{SInt16(content.top + (wind.top + wind.bottom) / 2), SInt16(content.left + wind.left + h)};
        // Let go at once: the release waits when the bar first looks.
        mouse.Post(EventRecord{mouseUp, 0, 0, mouse.mouse, 0});
        gCurrentEvent = EventRecord{mouseDown, 0, XEventTicks(), mouse.mouse, 0};
        director->GetWindow()->DispatchClick(&gCurrentEvent);
    };
    clickBar(5);  // the left arrow: one step of 4 pixels back in time
    EXPECT_EQ(position(), last - 4);
    clickBar(24);  // the track left of the thumb: a page back
    const SInt32 paged = last - 4 - position();
    EXPECT_GT(paged, (shown.right - shown.left) / 2);
    EXPECT_LT(paged, shown.right - shown.left + 1);
    EXPECT_EQ(control->GetValue(), position() - bounds.left);
    SInt16 bw2 = 0, bh2 = 0;
    bar->GetLengths(&bw2, &bh2);
    clickBar(SInt16(bw2 - 5));  // the right arrow
    EXPECT_EQ(position(), last - paged);
}

// Window > Charts lists the map's charts in their order, checked while
// shown, "<Unnamed Chart>" for one without a title; the Charts item is
// enabled while the map has a chart, Hide Charts while one shows, Show
// Charts while one is hidden. A chart's item hides a shown chart and shows
// a hidden one; Hide Charts and Show Charts act on every chart; each marks
// the map changed. An item past the charts does nothing.
TEST_F(ChartWindows, TheChartsMenuListsTheMapsChartsAndShowsAndHidesThem) {
    gBartender->UpdateAllMenus();
    EXPECT_FALSE(guitest::MenuItemEnabled(CTQDoc::cmdChartsMenu)) << "no chart yet";
    CChartWindowDirector* first = CChartWindowDirector::OpenNewChart(doc, DeviceSet("10.0.0.1"));
    CChartWindowDirector* second = CChartWindowDirector::OpenNewChart(doc, DeviceSet("10.0.0.2"));
    Str255 firstTitle;
    first->GetWindow()->GetTitle(firstTitle);
    second->GetWindow()->SetTitle(""_p);
    doc->GetWindow()->Select();
    const auto menu = [&] {
        gBartender->UpdateAllMenus();
        std::vector<std::string> items;
        for (const XMenuItem& item : gBartender->FindMacMenu(CTQDoc::kChartsMenu)->items)
            items.push_back(item.text + (item.mark == kMenuCheckMark ? " *" : "") + (item.enabled ? "" : " (off)"));
        return items;
    };
    const auto item = [](SInt16 n) { return -(SInt32(CTQDoc::kChartsMenu) * 65536 + n); };
    const std::string one = tqtest::P(firstTitle);
    EXPECT_EQ(menu(), (std::vector<std::string>{"Show Charts (off)", "Hide Charts", "- (off)", one + " *",
                                                "<Unnamed Chart> *"}));
    EXPECT_TRUE(guitest::MenuItemEnabled(CTQDoc::cmdChartsMenu));

    doc->SetChanged(FALSE);
    doc->DoCommand(item(5));
    EXPECT_FALSE(second->GetWindow()->IsVisible());
    EXPECT_TRUE(second->GetChartWindow()->IsChartHidden());
    EXPECT_TRUE(doc->GetChanged());
    EXPECT_EQ(menu(), (std::vector<std::string>{"Show Charts", "Hide Charts", "- (off)", one + " *",
                                                "<Unnamed Chart>"}));
    doc->DoCommand(CTQDoc::cmdHideCharts);
    EXPECT_FALSE(first->GetWindow()->IsVisible());
    EXPECT_EQ(menu(), (std::vector<std::string>{"Show Charts", "Hide Charts (off)", "- (off)", one,
                                                "<Unnamed Chart>"}));
    doc->DoCommand(item(9));
    doc->DoCommand(item(4));
    EXPECT_TRUE(first->GetWindow()->IsVisible());
    EXPECT_FALSE(first->GetChartWindow()->IsChartHidden());
    doc->DoCommand(CTQDoc::cmdShowCharts);
    EXPECT_TRUE(second->GetWindow()->IsVisible());
    EXPECT_EQ(menu(), (std::vector<std::string>{"Show Charts (off)", "Hide Charts", "- (off)", one + " *",
                                                "<Unnamed Chart> *"}));
}

// A map's charts and status windows float over its window: they hide
// while another map's window is active and show again when their own is
// (a chart hidden meanwhile stays hidden). They never take the activation
// from their map: the map pane keeps the keys while a chart is clicked.
TEST_F(ChartWindows, AMapsChartsAndStatusWindowsFollowItsWindow) {
    CChartWindowDirector* chart = CChartWindowDirector::OpenNewChart(doc, DeviceSet("10.0.0.1"));
    CChartWindowDirector* later = CChartWindowDirector::OpenNewChart(doc, DeviceSet("10.0.0.2"));
    Boolean existed = FALSE;
    CNodePopupWindow* status = doc->OpenNodePopupWindow(device, &existed);
    status->GetWindow()->Show();
    CWindow* map = doc->GetWindow();
    map->Select();
    CInterPaneUtil* pane = doc->GetView()->GetMapPane();
    pane->BecomeGopher(TRUE);
    const auto shown = [](CDirector* d) {
        return d->GetWindow()->IsVisible() && static_cast<XCanvasWindow*>(d->GetWindow()->GetWindowPtr())->IsVisible();
    };
    // What holds once the activations the window system made have reached
    // the program and a few turns more have passed.
    const auto holds = [&](const std::function<bool()>& state) {
        SKIdleAllowed idle;
        const UInt32 until = XEventTicks() + 600;
        while (!state() && SInt32(until - XEventTicks()) > 0) gSwitchboard->ProcessEvent();
        Settle(state, 5);
        return state();
    };
    ASSERT_TRUE(holds([&] { return map->IsActive() && shown(chart) && shown(later) && shown(status); }));

    CTQDoc* other = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
    other->NewFile();
    other->GetWindow()->Select();
    EXPECT_TRUE(holds([&] { return !map->IsActive() && !shown(chart) && !shown(later) && !shown(status); }))
        << "another map in front";
    later->HideChart();

    map->Select();
    EXPECT_TRUE(holds([&] { return map->IsActive() && shown(chart) && !shown(later) && shown(status); }))
        << "its own map in front again";
    EXPECT_TRUE(chart->GetWindow()->IsActive()) << "drawn active: its bar answers";

    LongRect plot;
    chart->GetChartPane()->GetFrame(&plot);
    Rect r;
    chart->GetChartPane()->FrameToWindR(&plot, &r);
    qttest::Click(Canvas(chart), qttest::kLeft, 0, SInt16((r.left + r.right) / 2), SInt16((r.top + r.bottom) / 2));
    EXPECT_TRUE(holds([&] { return map->IsActive() && shown(chart) && gGopher == pane; })) << "after a click on the chart";
}

// The chart's log (command 179) over the program's live event logs.
class ChartLogCommand : public ChartWindows {
protected:
    using Action = guitest::DialogScript::Action;

    static CEventLogFileDialog* FrontLogDialog() { return dynamic_cast<CEventLogFileDialog*>(FrontDialog()); }
    // The name the dialog shows, read as a step.
    static Action ReadName(std::string* name) {
        return [name] {
            Str255 text;
            FrontLogDialog()->GetItemText(CEventLogFileDialog::kNameItem, text);
            *name = tqtest::P(text);
        };
    }
    CEventLogFile* AddLog(const char* name, UInt32 flags) {
        const std::vector<unsigned char> p = tqtest::MakeP(name);
        auto* log = New<CEventLogFile>([&](CEventLogFile* l) { l->IEventLogFile(p.data(), flags); });
        gEventLogList->AddEventLog(log);
        return log;
    }
    // Command 179 on the chart with the dialog stepped by the actions;
    // `after` runs once the command has returned, still inside the run
    // (whose end closes the map), and leaves the map unchanged.
    void RunCommand(CChartWindowDirector* director, const std::function<std::vector<Action>(guitest::DialogScript&)>& actions,
                    const std::function<void()>& after) {
        guitest::DialogScript script(FrontLogDialog);
        script.Run(
            app,
            [&] {
                director->DoCommand(CChartWindowDirector::cmdChartLog);
                after();
                doc->SetChanged(FALSE);
            },
            actions(script));
    }
    // The command with the name the dialog shows read into `shown`, the
    // name typed over it and the dialog ended by the item.
    void RunTyping(CChartWindowDirector* director, std::string* shown, const char* typed, SInt16 end,
                   const std::function<void()>& after) {
        RunCommand(
            director,
            [&](guitest::DialogScript& script) -> std::vector<Action> {
                return {ReadName(shown), script.Type(CEventLogFileDialog::kNameItem, typed), script.Click(end)};
            },
            after);
    }
    // What the log's files hold, joined.
    std::string LogText(const std::string& name) {
        std::string text;
        for (const std::string& file : tqtest::FolderNames(logs.dir.File("logs")))
            if (file.rfind(name, 0) == 0) text += tqtest::ReadFileBytes(logs.dir.File("logs") + "/" + file);
        return text;
    }

    guitest::LiveEventLogs logs;
};

// A chart without a log is offered a new chart log under a name no log
// has; OK with "5 Minutes" adds it to the list, where it writes the
// chart's line (date, time, the set's newest value), and marks the map
// changed. Saved and opened again, the map's chart feeds the same log.
TEST_F(ChartLogCommand, ANewLogWritesTheChartsLineAndTheSavedMapFeedsItAgain) {
    AddLog("Untitled Chart", 0);
    CStripChartData* data = DeviceSet();
    CChartWindowDirector* director = CChartWindowDirector::OpenNewChart(doc, data);
    const SInt32 before = gEventLogList->GetNumItems();
    doc->SetChanged(FALSE);
    std::string offered, interval;
    RunCommand(
        director,
        [&](guitest::DialogScript& script) -> std::vector<Action> {
            return {ReadName(&offered),
                    [&] {
                        Str255 shown;
                        FrontLogDialog()->GetItemPopupStr(CEventLogFileDialog::kIntervalItem, shown);
                        interval = tqtest::P(shown);
                        FrontLogDialog()->SetItemPopup(CEventLogFileDialog::kIntervalItem, 2);
                    },
                    script.Click(CEventLogFileDialog::kOKItem)};
        },
        [&] {
            EXPECT_EQ(gEventLogList->GetNumItems(), before + 1);
            CEventLogFile* log = logs.Find("Untitled Chart1");
            ASSERT_NE(log, nullptr);
            EXPECT_TRUE(log->IsChartLogFile());
            EXPECT_EQ(log->GetUpdateInterval(), 300u);
            EXPECT_EQ(director->GetChartPane()->GetEventLogFile(), log);
            EXPECT_TRUE(doc->GetChanged());

            log->Poll();
            log->Flush();
            CStripChartData::DataPoint last;
            ASSERT_TRUE(data->GetOneDataPoint(data->GetDataCount(), &last));
            Str255 value;
            data->ValueToString(last, value);
            const std::string text = LogText("Untitled Chart1");
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
            EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 2) << text;
            EXPECT_EQ(text.substr(text.rfind('\t')), "\t" + tqtest::P(value) + "\n") << text;

            CChartWindowDirector* back = SavedAndOpenedAgain("Logged.map");
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->GetChartPane()->GetEventLogFile(), log);
            EXPECT_EQ(log->GetProviderCount(), 1);
        });
    EXPECT_EQ(offered, "Untitled Chart1");
    EXPECT_EQ(interval, "1 Minute");
}

// Cancelled, the offered log is dropped: the list, the chart and the map
// are as they were.
TEST_F(ChartLogCommand, CancelAddsNoLog) {
    CChartWindowDirector* director = CChartWindowDirector::OpenNewChart(doc, DeviceSet());
    const SInt32 before = gEventLogList->GetNumItems();
    doc->SetChanged(FALSE);
    std::string offered;
    RunTyping(director, &offered, "Lab Chart", CEventLogFileDialog::kCancelItem, [&] {
        EXPECT_EQ(gEventLogList->GetNumItems(), before);
        EXPECT_EQ(logs.Find("Lab Chart"), nullptr);
        EXPECT_EQ(director->GetChartPane()->GetEventLogFile(), nullptr);
        EXPECT_FALSE(doc->GetChanged());
    });
    EXPECT_EQ(offered, "Untitled Chart");
}

// A chart that has a log edits that one: renamed in the dialog, it stays
// the chart's only log, no log is added, and the map's record of the
// chart names it by its new name.
TEST_F(ChartLogCommand, AChartWithALogEditsThatLog) {
    CChartWindowDirector* director = CChartWindowDirector::OpenNewChart(doc, DeviceSet());
    CEventLogFile* log = AddLog("Core RTT", CEventLogFile::kChartLog);
    CStripChartPane* pane = director->GetChartPane();
    log->DependUpon(pane);
    const SInt32 before = gEventLogList->GetNumItems();
    doc->SetChanged(FALSE);
    std::string shown;
    RunTyping(director, &shown, "Edge RTT", CEventLogFileDialog::kOKItem, [&] {
        EXPECT_EQ(gEventLogList->GetNumItems(), before);
        EXPECT_EQ(logs.Find("Core RTT"), nullptr);
        EXPECT_EQ(logs.Find("Edge RTT"), log);
        EXPECT_EQ(pane->GetEventLogFile(), log);
        SInt32 logsFed = 0;
        for (SInt32 n = 1; n <= pane->GetDependentCount(); ++n)
            logsFed += dynamic_cast<CEventLogFile*>(pane->GetNthDependent(n)) != nullptr;
        EXPECT_EQ(logsFed, 1);
        EXPECT_TRUE(doc->GetChanged());
        director->GetChartWindow()->TakeChartState();
        EXPECT_EQ(director->GetChartWindow()->GetEventLogName(), "Edge RTT");
    });
    EXPECT_EQ(shown, "Core RTT");
}

}  // namespace
