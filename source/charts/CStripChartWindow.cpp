/*
 * Keeps a strip chart in two forms, a record (settings, title, data sets, log name) and a live
 * frame with its pane, and converts between them. Load fills only the record; the first GetChart
 * call builds the pane from it, so picture requests and page times build the chart on demand.
 * TakeChartState goes the other way and copies a built pane into the record. Save writes the
 * record, refreshed from the pane first when the record is marked as following the chart.
 */
#include "CStripChartWindow.h"

#include <algorithm>

#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CLink.h"
#include "CLinkChartData.h"
#include "CRouter.h"
#include "CRouterChartData.h"
#include "CStream.h"
#include "CStripChartData.h"
#include "CStripChartDataOverrides.h"
#include "CStripChartFrame.h"
#include "CStripChartPane.h"
#include "CTQFileLoader.h"
#include "CWebStream.h"
#include "SKPictureState.h"
#include "UString.h"
#include "UTQFileFormat.h"
#include "XGraphics.h"

using namespace UTQFileFormat;

namespace {


// The length byte holds at most 255, so longer text is cut: 300 characters give a length of 255
// and fill the whole Str255.
void ToP(const std::string& text, unsigned char* p) {
    p[0] = UInt8(std::min<size_t>(text.size(), 255));
    std::copy_n(text.begin(), p[0], p + 1);
}

}  // namespace

void CStripChartWindow::IStripChartWindow() {
    ICollaborator();
    itsChart = New<CStripChartFrame>(&CStripChartFrame::IStripChartFrame, nullptr, nullptr);
}

void CStripChartWindow::Dispose() {
    CObject::ForgetCObject(&itsChart);
    CCollaborator::Dispose();
}

void CStripChartWindow::SetTitle(const std::string& title) {
    itsTitle = title;
    if (itsChart) {
        Str255 p;
        ToP(title, p);
        itsChart->SetTitle(p);
    }
}

void CStripChartWindow::AssignUntitledName() {
    cStripChartUntitledCount++;
    Str255 name;
    UString::Printf(name, "Untitled Chart %ld", cStripChartUntitledCount);
    SetTitle(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
}

void CStripChartWindow::ShowChartWindow() {
    itsSettings.hidden = FALSE;
    if (itsChart) itsChart->GetChart()->SetChartHidden(FALSE);
}

// Begins a new chart around one data set instead of a loaded record. The built flag has to be set
// first: TakeChartState returns at once without it, and a later GetChart would run BuildChart,
// which empties the pane and refills it from the record. The closing TakeChartState brings the
// record level with the pane.
void CStripChartWindow::StartChart(CStripChartData* first) {
    XAssertText(first, "dataSet");
    // The frame's chart already holds the defaults of a new chart.
    itsChartBuilt = TRUE;
    itsRecordFollowsChart = TRUE;
    itsChart->AddDataSet(first);
    itsChart->ScrollToEnd();
    AssignUntitledName();
    TakeChartState();
}

// The record takes the flag in either case. A pane not yet built is left alone, as BuildChart
// hands it the whole record later.
void CStripChartWindow::SetChartHidden(Boolean hidden) {
    itsSettings.hidden = hidden;
    if (itsChartBuilt) itsChart->GetChart()->SetChartHidden(hidden);
}

void CStripChartWindow::TakeChartState() {
    // Before the build the pane holds only defaults, which would overwrite the loaded record.
    if (!itsChartBuilt) return;
    CStripChartPane* pane = itsChart->GetChart();
    Str255 chartTitle;
    itsChart->GetTitle(chartTitle);
    itsTitle.assign(reinterpret_cast<const char*>(chartTitle + 1), chartTitle[0]);
    ChartSettings& s = itsSettings;
    // The configured maximum is kept, not the displayed one, which automatic adjustment may have
    // raised. It comes in whole units and is brought to the pane's scale: 100 with 2 decimals
    // becomes 100 * 10^2 = 10000.
    s.verticalMax = pane->GetVerticalUpperBoundConfig() * CStripChartPane::CalcPowerOfTen(pane->GetVerticalDecimalCount());
    s.verticalMin = pane->GetDisplayMinimum();
    s.secondsPerPixel = pane->GetSecondsPerPixel();
    s.secondsPerTick = pane->GetSecondsBetweenHorizTicks();
    s.pixelsPerTick = pane->GetPixelsBetweenHorizTicks();
    s.verticalDecimals = pane->GetVerticalDecimalCount();
    s.verticalTicks = pane->GetVerticalTickCount();
    // This field carries the height of the time axis, not that of the whole chart.
    s.chartHeight = pane->GetAxisHeight();
    s.dateVisible = pane->IsDateVisible();
    s.timeVisible = pane->IsTimeVisible();
    s.hidden = pane->IsChartHidden();
    s.hours24 = pane->Is24HourTime();
    s.dayOfWeek = pane->IsDayOfWeek();
    s.pointsVisible = pane->IsDataPointVisible();
    s.legendVisible = pane->IsLegendVisible();
    s.autoMaximum = pane->IsMaxAutoAdjustable();
    std::vector<ChartDataSet> sets;
    for (SInt32 n = 1; n <= pane->GetDataSetCount(); ++n) {
        CStripChartData* data = pane->GetNthDataSet(n);
        ChartDataSet set;
        if (auto* device = dynamic_cast<CRouterChartData*>(data)) {
            set.provider = device->GetRouter();
        } else if (auto* link = dynamic_cast<CLinkChartData*>(data)) {
            set.provider = link->GetLink();
            set.providerIsLink = TRUE;
        }
        // A data set that belongs to neither a router nor a link cannot be found again from a
        // record, so it is left out. The record may therefore hold fewer sets than the pane.
        if (!set.provider) continue;
        set.statistic = SInt32(data->GetCode());
        Boolean visible = TRUE;
        pane->GetNthDataSetColor(n, &set.color, &set.lineWidth, &visible);
        Str255 title;
        if (pane->GetNthDataSetTitle(n, title)) set.title.assign(reinterpret_cast<const char*>(title + 1), title[0]);
        sets.push_back(set);
    }
    itsDataSets = std::move(sets);
    // The log the chart records now, under its name now (it may have been
    // renamed, or removed from the event log list since the map was read).
    itsEventLogName.clear();
    if (CEventLogFile* log = pane->GetEventLogFile()) {
        Str255 name;
        log->GetName(name);
        itsEventLogName.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    }
}

CStripChartFrame* CStripChartWindow::GetChart() {
    XAssert(itsChart);
    // The flag goes up before the build, so a GetChart call made during BuildChart returns the
    // frame instead of starting a second build.
    if (!itsChartBuilt) {
        itsChartBuilt = TRUE;
        BuildChart();
    }
    return itsChart;
}

// Turns the record into the live chart. The pane is emptied first, then takes the settings and
// title, then each recorded set with its colour, width and title. Sets without a provider, or
// whose provider yields no chart data, are skipped, but their entries stay in the record.
void CStripChartWindow::BuildChart() {
    CStripChartPane* pane = itsChart->GetChart();
    while (pane->GetDataSetCount() > 0) pane->RmvDataSet(pane->GetNthDataSet(1));
    pane->ApplySettings(itsSettings);
    Str255 title;
    ToP(itsTitle, title);
    itsChart->SetTitle(title);
    for (const ChartDataSet& set : itsDataSets) {
        if (!set.provider) continue;
        CStripChartData* data = nullptr;
        // An exception from one provider costs only its own data set; the loop goes on with the
        // others.
        try {
            data = set.providerIsLink ? static_cast<CLink*>(set.provider)->GetChartDataSet(set.statistic)
                                      : static_cast<CRouter*>(set.provider)->GetChartDataSet(set.statistic);
        } catch (...) {
            XExceptionCaught(XSOURCE_FILE, __LINE__);
            data = nullptr;
        }
        if (!data) continue;
        // Two entries may lead to the same data. It is added once, and the second entry only sets
        // the colour, width and title again.
        if (!pane->HasDataSet(data)) pane->AddDataSet(data);
        Str255 override;
        ToP(set.title, override);
        pane->GetDataSetList()->SetDataSetParams(data, &set.color, std::max<SInt16>(1, set.lineWidth), override);
    }
    // The chart log the record names, when the list has it: the chart
    // becomes its provider, and it writes the chart's line at its interval.
    if (!itsEventLogName.empty() && gEventLogList) {
        Str255 name;
        ToP(itsEventLogName, name);
        if (CEventLogFile* log = gEventLogList->FindEventLog(name, FALSE)) log->DependUpon(pane);
    }
    pane->UpdateFractionalLabels();
    itsChart->Recalibrate();
    itsChart->ScrollToEnd();
}

XDateTime CStripChartWindow::GetChartPrevEndTime(XDateTime end, SInt32 width) {
    return GetChart()->GetChartPrevEndTime(end, width);
}
XDateTime CStripChartWindow::GetChartNextEndTime(XDateTime end, SInt32 width) {
    return GetChart()->GetChartNextEndTime(end, width);
}
XDateTime CStripChartWindow::GetChartFirstEndTime(SInt32 width) { return GetChart()->GetChartFirstEndTime(width); }
XDateTime CStripChartWindow::GetChartLastEndTime(SInt32 width) { return GetChart()->GetChartLastEndTime(width); }

// Method names match in any letter case. TRUE means a picture was written to the stream, FALSE
// that nothing was.
Boolean CStripChartWindow::DoHTMLMethod(CWebStream* stream, const unsigned char* method) {
    const Boolean png = UString::EqualsCaseInsens(method, "*chart.png"_p);
    if (png || UString::EqualsCaseInsens(method, "*chart.jpeg"_p)) {
        DoHTMLMethod_ChartPicture(stream, !png);
        return TRUE;
    }
    // PICT is not made here: the request is not available.
    return FALSE;
}

void CStripChartWindow::DoHTMLMethod_ChartPicture(CWebStream* stream, Boolean jpeg) {
    XAssertText(itsChart, "chart");
    CStripChartFrame::PictParams params;
    CStripChartFrame::ObtainChartPictParams(stream->GetParams(), &params);
    CStripChartFrame* chart = GetChart();
    SKRestoreSurface keep;
    chart->SavePicture(&params);
    if (jpeg)
        stream->WritePictureAsJpeg(nullptr, 0);
    else
        stream->WritePictureAsPng(nullptr, 0);
}

// The entry stays in the list with a null provider. BuildChart then passes over it and Save writes
// it with an empty reference. Since BuildChart calls through these plain pointers, a provider has
// to be forgotten here before it is destroyed.
void CStripChartWindow::ForgetProvider(const CNetCollaborator* provider) {
    for (ChartDataSet& set : itsDataSets)
        if (set.provider == provider) set.provider = nullptr;
}

static void PutText(CStream* stream, const std::string& text) {
    Str255 p;
    p[0] = UInt8(std::min<size_t>(text.size(), 255));
    std::copy_n(text.begin(), p[0], p + 1);
    stream->PutStr255(p);
}

static std::string GetText(CStream* stream) {
    Str255 p;
    stream->GetStr255(p);
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Writes the layout that Load reads when all its version tests hold: unique ID, no rectangle, no
// extra handle, line widths and the log name. The number function turns a provider into its number
// in the file, with 0 for one that has none; data is passed through to it.
void CStripChartWindow::Save(CStream* stream, ProviderNumber number, void* data) {
    // Without the flag the record is written as it stands, even if GetChart has built a live chart
    // from it.
    if (itsRecordFollowsChart) TakeChartState();
    const ChartSettings& s = itsSettings;
    stream->PutLong(SInt32(itsUniqueID));
    for (SInt32 v : {s.verticalMax, s.verticalMin, s.secondsPerPixel, s.secondsPerTick}) stream->PutLong(v);
    for (SInt16 v : {s.pixelsPerTick, s.verticalDecimals, s.verticalTicks, s.chartHeight}) stream->PutShort(v);
    stream->PutBoolean(s.dateVisible ? 1 : 0);
    // Two flags share this byte: the top bit is hidden, the rest time visible. A hidden chart with
    // visible times gives 0x81, a hidden one without them 0x80, and Load splits them with the same
    // masks.
    stream->PutBoolean(UInt8((s.timeVisible ? 1 : 0) + (s.hidden ? 0x80 : 0)));
    for (Boolean b : {s.hours24, s.dayOfWeek, s.pointsVisible, s.legendVisible, s.autoMaximum})
        stream->PutBoolean(b ? 1 : 0);
    PutText(stream, itsTitle);
    stream->PutLong(SInt32(itsDataSets.size()));
    for (const ChartDataSet& set : itsDataSets) {
        SInt32 n = set.provider ? number(set, data) : 0;
        if (n == 0)
            WriteReference(stream, 0, 0);
        else
            WriteReference(stream, set.providerIsLink ? kTypeLink : kTypeRouter, n);
        stream->PutLong(set.statistic);
        // Load reads this byte and drops it, but it must be written to keep the following fields
        // in place.
        stream->PutBoolean(1);
        stream->PutColor(set.color);
        stream->PutShort(set.lineWidth);
        PutText(stream, set.title);
    }
    Str255 log;
    log[0] = UInt8(std::min<size_t>(itsEventLogName.size(), 255));
    std::copy_n(itsEventLogName.begin(), log[0], log + 1);
    stream->SafePutStr255(log);
}

// Settings and data sets are gathered in locals and taken over only at the end, so an error that
// leaves early keeps the previous ones. The ID, rectangle and title are replaced as they are read.
void CStripChartWindow::Load(CStream* stream, CTQFileLoader* loader) {
    if (loader->IsVersion20()) itsUniqueID = loader->VerifyChartUniqueID(UInt32(stream->GetLong()));
    if (!loader->IsVersion16()) stream->GetRect(itsContentRect);
    ChartSettings s;
    s.verticalMax = stream->GetLong();
    s.verticalMin = stream->GetLong();
    s.secondsPerPixel = stream->GetLong();
    s.secondsPerTick = stream->GetLong();
    s.pixelsPerTick = stream->GetShort();
    s.verticalDecimals = stream->GetShort();
    s.verticalTicks = stream->GetShort();
    s.chartHeight = stream->GetShort();
    s.dateVisible = stream->GetBoolean() != 0;
    UInt8 time = stream->GetBoolean();
    s.timeVisible = (time & 0x7F) != 0;
    s.hidden = (time & 0x80) != 0;
    s.hours24 = stream->GetBoolean() != 0;
    s.dayOfWeek = stream->GetBoolean() != 0;
    s.pointsVisible = stream->GetBoolean() != 0;
    s.legendVisible = stream->GetBoolean() != 0;
    s.autoMaximum = stream->GetBoolean() != 0;
    itsTitle = GetText(stream);
    // Streams in this version range carry a handle here. It is read only to move past it and
    // released at once.
    if (loader->IsVersion5() && !loader->IsVersion21()) {
        Handle extra = stream->GetHandle();
        XForgetHandle(&extra);
    }
    // The 20 bytes are 8 for the reference, 4 for the statistic, 1 for the flag, 6 for the colour
    // and 1 for an empty title. With 100 bytes left, a count of 6 is refused, as 100 / 20 = 5.
    SInt32 count = stream->GetLong();
    // A data set takes at least 20 bytes: a count the stream cannot hold
    // is refused before anything is made for it.
    if (count < 0 || count > (stream->Size() - stream->Position()) / 20) stream->FailStream(kStreamErrBadData);
    std::vector<ChartDataSet> sets;
    for (SInt32 i = 0; i < count; i++) {
        ChartDataSet set;
        UInt32 kind = UInt32(stream->GetLong());
        SInt32 number = stream->GetLong();
        // Kind 0 with number 0 is what Save writes for a set without a provider, and it is kept
        // that way. Any other kind, or a link or router number the loader cannot resolve, is bad
        // data.
        if (kind == kTypeLink) {
            set.provider = loader->LookupLink(number);
            set.providerIsLink = TRUE;
        } else if (kind == kTypeRouter) {
            set.provider = loader->LookupRouter(number);
        } else if (kind != 0 || number != 0) {
            stream->FailStream(kStreamErrBadData);
        }
        if (kind != 0 && !set.provider) stream->FailStream(kStreamErrBadData);
        set.statistic = stream->GetLong();
        stream->GetBoolean();
        stream->GetColor(set.color);
        // Older streams hold no width here, so nothing may be read; their lines are 1 wide.
        set.lineWidth = loader->IsVersion21() ? stream->GetShort() : 1;
        if (set.lineWidth < 1) set.lineWidth = 1;
        set.title = GetText(stream);
        sets.push_back(set);
    }
    itsEventLogName.clear();
    // Without a stored name the log name stays empty, and BuildChart then connects no log.
    if (loader->IsVersion22()) {
        Str255 log;
        stream->SafeGetStr255(log);
        itsEventLogName.assign(reinterpret_cast<const char*>(log + 1), log[0]);
    }
    itsSettings = s;
    itsDataSets = std::move(sets);
}
