/*
 * Draws sets of timed values as lines against a scrolling time axis, with grid lines for the
 * values and date and time labels below. New points arrive through ProviderChanged and go to
 * UpdateChartData, which settles the starting time, the bounds and the upper value bound in that
 * order before it redraws, scrolls and tells the dependents. Horizontal positions come from
 * itsStartingTime and itsSecondsPerPixel, or from the printing times while printing; vertical ones
 * come from the display minimum and maximum, integers scaled by itsDecimalCount. itsDataSets keeps
 * the sets, numbered from 1, with their colours, titles and visibility; IStripChartPane creates
 * it, so it has to run first.
 */
#include "CStripChartPane.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "CMouseTask.h"
#include "CStripChartData.h"
#include "CStripChartDataOverrides.h"
#include "CStripChartFrame.h"
#include "CStripChartPaneDefaults.h"
#include "CStripChartWindow.h"
#include "CWindow.h"
#include "UColor.h"
#include "RCursor.h"
#include "UString.h"
#include "XPointRect.h"
#include "XGraphics.h"
#include "XPlatform.h"
#include "XString.h"

namespace {

// Sums and products are formed in 64 bits and cut to the nearest 32-bit limit here, so a value out
// of range sticks at the edge instead of wrapping to the other sign.
SInt32 Clamp32(SInt64 v) { return SInt32(std::clamp<SInt64>(v, INT32_MIN, INT32_MAX)); }

// Chart times stay inside the valid range: 0 is "no time" and 0xFFFFFFFF
// "now".
UInt32 ClampTime(SInt64 t) { return UInt32(std::clamp<SInt64>(t, 1, SInt64(0xFFFFFFFE))); }

// Stops at the first power past 32 bits, 10,000,000,000, however large n is, so the product cannot
// overflow 64 bits and callers can still tell that the factor is too big. Zero or a negative n
// gives 1.
SInt64 Power64(SInt32 n) {
    SInt64 p = 1;
    for (SInt32 i = 0; i < n && p <= INT32_MAX; i++) p *= 10;
    return p;
}

constexpr RGBColor kGray(UInt16 g) { return RGBColor{g, g, g}; }
constexpr RGBColor kGrayBackground = kGray(0xDDDD);

// Saves and restores the surface's colours, pen and text settings.
class SKChartDrawState {
public:
    // gXGraphics must not be null here; Draw tests it first. The pointer is kept so that the
    // destructor restores the very surface that was saved.
    SKChartDrawState() : itsSurface(gXGraphics) {
        itsSurface->GetForeColor(&itsFore);
        // A background colour is read and put back only if one was set; otherwise the surface
        // keeps whatever the drawing left.
        itsHadBack = itsSurface->IsBackgroundSet();
        if (itsHadBack) itsSurface->GetBackColor(&itsBack);
        itsFamily = itsSurface->GetFontFamily();
        itsSize = itsSurface->GetFontSize();
        itsStyle = itsSurface->GetFontStyle();
        itsMode = itsSurface->GetTextMode();
    }
    // Runs on each return from Draw, the early ones included. The pen is not saved: it is left in
    // its normal state.
    ~SKChartDrawState() {
        itsSurface->RGBForeColor(&itsFore);
        if (itsHadBack) itsSurface->UseBackColor(&itsBack);
        itsSurface->FontFamily(itsFamily);
        itsSurface->FontSize(itsSize);
        itsSurface->FontStyle(itsStyle);
        itsSurface->TextMode(itsMode);
        itsSurface->PenNormal();
    }
    // A copy would restore the same surface a second time, perhaps after others had changed it.
    SKChartDrawState(const SKChartDrawState&) = delete;
    SKChartDrawState& operator=(const SKChartDrawState&) = delete;

private:
    XGraphics* itsSurface;
    RGBColor itsFore = {0, 0, 0};
    RGBColor itsBack = {0, 0, 0};
    Boolean itsHadBack = FALSE;
    SInt16 itsFamily = 0, itsSize = 0, itsStyle = 0, itsMode = 0;
};

// The label font's measures; a surface is made for measuring when there is
// none.
XGraphics* MeasuringSurface() {
    // Made at most once and kept for later calls. As the result may be the surface in use, a
    // caller that changes the font has to put it back, as CalcAxisHeight does.
    static XGraphics* spare = nullptr;
    if (gXGraphics) return gXGraphics;
    if (!spare) spare = new XGraphics(1, 1);
    return spare;
}

void CenteredString(SInt32 h, SInt32 v, const unsigned char* text) {
    SInt16 w = gXGraphics->GetStringWidth(text);
    CStripChartPane::DrawChartString(h - w / 2, v, text);
}

// A time label centred under its tick, moved in as far as it must to stand
// whole between left and right (the first and last ticks sit near the
// edges, where half the text would be cut off).
void EdgeCenteredString(SInt32 h, SInt32 v, SInt32 left, SInt32 right, const unsigned char* text) {
    const SInt32 w = gXGraphics->GetStringWidth(text) + 1;  // bold is drawn twice, a pixel apart
    // The right limit is applied first and the left one last, so text wider than the space starts
    // at left and runs over on the right. With left 0, right 300 and w 41, a tick at 5 puts the
    // text at 0, one at 150 at 130, and one at 295 at 259 instead of 275.
    const SInt32 at = std::max(left, std::min(h - w / 2, right - w));
    CStripChartPane::DrawChartString(at, v, text);
}

// One buffer serves both GetHeaderLogLine and GetLastLogLine, so the text either returns lasts
// only until the next call of one of them.
XString& LogLine() {
    static XString line(256);
    return line;
}

// text is a Pascal string: its length stands in byte 0 and the characters follow. An empty one
// adds just the tab, which keeps the column.
void AppendTabbed(XString& line, const unsigned char* text) {
    line.Append("\t", 1);
    line.Append(text + 1, text[0]);
}

}  // namespace

void CStripChartPane::IStripChartPane(CView* enclosure, CBureaucrat* supervisor, SInt16 w, SInt16 h, SInt32 hE,
                                      SInt32 vE, SizingOption hS, SizingOption vS) {
    IPanorama(enclosure, supervisor, w, h, hE, vE, hS, vS);
    usingLongCoord = TRUE;
    itsSecondsBetweenTicks = std::max<SInt32>(1, CStripChartPaneDefaults::cDefaultTimeInterval);
    itsPixelsBetweenTicks = 60;
    itsSecondsPerPixel = std::max<SInt32>(1, itsSecondsBetweenTicks / 60);
    itsDecimalCount = 2;
    // Scaled by the two decimals above, 10000 stands for 100. SetVerticalBounds reads the
    // configured bound through itsDecimalCount, so both need values before the call below.
    itsDisplayMax = itsConfiguredMax = 10000;
    itsDisplayMin = 0;
    itsVerticalTickCount = std::max<SInt16>(0, CStripChartPaneDefaults::cDefaultVerticalDivisions);
    itsShowDate = CStripChartPaneDefaults::cDefaultShowDate;
    itsShowTime = CStripChartPaneDefaults::cDefaultShowTime;
    its24Hour = CStripChartPaneDefaults::cDefault24HourTime;
    itsDayOfWeek = CStripChartPaneDefaults::cDefaultDayOfWeek;
    itsHiliteDataPoint = CStripChartPaneDefaults::cDefaultHiliteDataPoint;
    itsShowLegend = CStripChartPaneDefaults::cDefaultShowLegend;
    itsShowTitle = CStripChartPaneDefaults::cDefaultShowTitle;
    itsMaxAutoAdjust = CStripChartPaneDefaults::cDefaultMaxAutoAdjust;
    itsDataSets = New<CStripChartDataOverrides>(&CStripChartDataOverrides::IStripChartDataOverrides);
    // Comes after the tick count is set, because it goes through the ticks to choose the label
    // form.
    SetVerticalBounds(CStripChartPaneDefaults::cDefaultVerticalLowerBound,
                      CStripChartPaneDefaults::cDefaultVerticalUpperBound, TRUE);
    // Needs the date and time flags, which decide how many label lines the axis has.
    CalcAxisHeight();
}

// The pane stops depending on each set while the list can still name them; the list goes next and
// the base class last. The null test covers a pane whose list was never made.
void CStripChartPane::Dispose() {
    if (itsDataSets) {
        for (SInt32 n = 1; n <= itsDataSets->GetNumItems(); n++) CancelDependency(itsDataSets->GetNthDataSet(n));
        itsDataSets->Dispose();
        itsDataSets = nullptr;
    }
    CPanorama::Dispose();
}

// The setters call this after their fields are updated; the body here does nothing.
void CStripChartPane::MarkChanged() {}

// ---------------------------------------------------------------------------
// Data sets

Boolean CStripChartPane::HasDataSet(CStripChartData* data) { return itsDataSets->HasDataSet(data); }

// The dependency comes first, so that points added later reach ProviderChanged. The starting time
// is settled before the upper bound, because AutoAdjustUpperBound works from the time at the left
// edge, which is counted from the starting time.
void CStripChartPane::AddDataSet(CStripChartData* dataSet) {
    XAssert(dataSet);
    DependUpon(dataSet);
    itsDataSets->AddDataSet(dataSet);
    UpdateStartingTime();
    AutoAdjustUpperBound(FALSE);
    MarkChanged();
    BroadcastChange(kDataSetAdded, dataSet);
}

// A set that is not in the chart is ignored, without a broadcast. The upper bound is not fitted
// again here; that happens with the next point, or when a set is added.
void CStripChartPane::RmvDataSet(CStripChartData* data) {
    if (!itsDataSets->HasDataSet(data)) return;
    CancelDependency(data);
    itsDataSets->RmvDataSet(data);
    UpdateStartingTime();
    MarkChanged();
    BroadcastChange(kDataSetRemoved, data);
}

// In this group n counts from 1 to GetDataSetCount() and is handed to itsDataSets without a check
// here.
SInt32 CStripChartPane::GetDataSetCount() { return itsDataSets->GetNumItems(); }
CStripChartData* CStripChartPane::GetNthDataSet(SInt32 n) { return itsDataSets->GetNthDataSet(n); }
void CStripChartPane::GetNthDataSetColor(SInt32 n, RGBColor* c, SInt16* w, Boolean* v) {
    itsDataSets->GetNthDataSetColor(n, c, w, v);
}
Boolean CStripChartPane::GetNthDataSetTitle(SInt32 n, unsigned char* text) {
    return itsDataSets->GetNthDataSetTitle(n, text);
}
Boolean CStripChartPane::GetDataSetTitle(CStripChartData* data, unsigned char* text) {
    return itsDataSets->GetDataSetTitle(data, text);
}
void CStripChartPane::OverrideNthDataSet(SInt32 n, const RGBColor* c, SInt16 w, const unsigned char* title) {
    itsDataSets->SetNthDataSetParams(n, c, w, title);
}
void CStripChartPane::ToggleNthDataSetVisible(SInt32 n) { itsDataSets->ToggleNthDataSetVisible(n); }

// Gives the caller a copy of the list to edit apart from the chart. The copy depends on the
// chart's own list until UpdateDataSetList takes it back; neither method disposes it.
CStripChartDataOverrides* CStripChartPane::CloneDataSetList() {
    auto* clone = New<CStripChartDataOverrides>(&CStripChartDataOverrides::IStripChartDataOverrides);
    itsDataSets->CopyDataInto(clone);
    clone->DependUpon(itsDataSets);
    return clone;
}

void CStripChartPane::UpdateDataSetList(CStripChartDataOverrides* clone) {
    XAssert(clone);
    // Cancelled before the copy back, so that the clone is not told of changes to the list that
    // come from itself.
    clone->CancelDependency(itsDataSets);
    itsDataSets->CopyDataFrom(clone);
    // Titles may differ now, so the frame has to measure and place its parts again.
    if (CStripChartFrame* frame = GetChartFrame()) frame->Recalibrate();
}

void CStripChartPane::DoForChartData1(ChartDataFunc1 function, void* argument) {
    itsDataSets->DoForDataSets1(function, argument);
}

void CStripChartPane::DoForVisibleChartData1(ChartDataFunc1 function, void* argument) {
    for (SInt32 n = 1; n <= itsDataSets->GetNumItems(); n++)
        if (itsDataSets->IsNthDataSetVisible(n)) function(itsDataSets->GetNthDataSet(n), argument);
}

// Added points and disposed sets are dealt with here and not passed on; any other reason goes to
// CPanorama.
void CStripChartPane::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (reason == CStripChartData::kDataPointAdded || reason == CStripChartData::kDataSetDisposed) {
        auto* data = dynamic_cast<CStripChartData*>(provider);
        XAssertText(data, "(data) && INSTANCEOF(data, CStripChartData)");
        if (reason == CStripChartData::kDataPointAdded) {
            UpdateChartData(data);
        } else {
            // The set is inside its own broadcast: it drops its dependents
            // itself once the broadcast is over.
            itsDataSets->RmvDataSet(data);
            UpdateStartingTime();
            if (CStripChartFrame* frame = GetChartFrame()) frame->Recalibrate();
            BroadcastChange(kDataSetRemoved, data);
        }
        return;
    }
    CPanorama::ProviderChanged(provider, reason, info);
}

// ---------------------------------------------------------------------------
// Value axis

SInt32 CStripChartPane::CalcPowerOfTen(SInt32 n) { return Clamp32(Power64(n)); }

void CStripChartPane::SetVerticalBounds(SInt32 lower, SInt32 upper, Boolean setConfigured) {
    // Read before itsDecimalCount changes, because the getter divides by its power of ten. A
    // configured bound of 100 is stored as 10000 with two decimals; read after a switch to one
    // decimal it would come out as 1000.
    SInt32 previous = GetVerticalUpperBoundConfig();
    // Small ranges get more decimals: an upper bound of 100 is stored as 10000 with two, 500 as
    // 5000 with one, and 5000 as 5000 with none. The stored bounds make sense only together with
    // itsDecimalCount.
    SInt16 d = upper <= 100 ? 2 : upper <= 1000 ? 1 : 0;
    itsDecimalCount = d;
    SInt64 scale = Power64(d);
    itsDisplayMin = Clamp32(lower * scale);
    itsDisplayMax = Clamp32(upper * scale);
    // Even when the configured bound itself stays, it has to be stored again at the new scale: 100
    // becomes 1000 when the decimals drop from two to one.
    itsConfiguredMax = Clamp32((setConfigured ? upper : previous) * scale);
    UpdateFractionalLabels();
    MarkChanged();
}

// These three return whole units, with any fraction cut off; the fields hold the scaled values.
SInt32 CStripChartPane::GetVerticalLowerBound() const { return itsDisplayMin / CalcPowerOfTen(itsDecimalCount); }
SInt32 CStripChartPane::GetVerticalUpperBound() const { return itsDisplayMax / CalcPowerOfTen(itsDecimalCount); }
SInt32 CStripChartPane::GetVerticalUpperBoundConfig() const {
    return itsConfiguredMax / CalcPowerOfTen(itsDecimalCount);
}

// The label form depends on where the ticks fall, so it is worked out again whenever their number
// changes.
void CStripChartPane::SetVerticalTickCount(SInt16 count) {
    itsVerticalTickCount = std::max<SInt16>(0, count);
    UpdateFractionalLabels();
}

// index counts from 0 and the result is scaled like the display bounds. With bounds 0 and 10000
// and five ticks, index 1 gives 2500. A single tick stands at the minimum, which also keeps the
// division by count - 1 away from zero.
SInt32 CStripChartPane::GetNthVerticalTick(SInt16 index) const {
    XAssert(index >= 0 && index < itsVerticalTickCount);
    if (index == 0) return itsDisplayMin;
    // The last tick is the maximum itself, not a quotient that may have been cut.
    if (index >= itsVerticalTickCount - 1) return itsDisplayMax;
    XAssert(itsVerticalTickCount > 1);
    return Clamp32(itsDisplayMin + (SInt64(itsDisplayMax) - itsDisplayMin) * index / (itsVerticalTickCount - 1));
}

// One tick off a whole unit gives decimals to every label, so that they all look alike. With a
// maximum of 10000 and two decimals, five ticks fall on 0, 25, 50, 75 and 100 and need none; seven
// ticks put the second at 1666, or 16.66, and the flag is set. It must follow any change of the
// bounds, the decimals or the tick count.
void CStripChartPane::UpdateFractionalLabels() {
    itsFractionalLabels = FALSE;
    if (itsDecimalCount <= 0) return;
    SInt32 unit = CalcPowerOfTen(itsDecimalCount);
    for (SInt16 i = 0; i < itsVerticalTickCount; i++)
        if (GetNthVerticalTick(i) % unit != 0) itsFractionalLabels = TRUE;
}

void CStripChartPane::ConvertValueToVerticalLabel(SInt32 value, unsigned char* text) const {
    if (itsDecimalCount <= 0) {
        UString::Printf(text, "%ld", value);
        return;
    }
    SInt32 unit = CalcPowerOfTen(itsDecimalCount);
    if (itsFractionalLabels) {
        char format[24];
        char digit = char('0' + std::min<SInt16>(itsDecimalCount, 9));
        // Builds the format from the number of decimals: two give %ld.%2.2ld, whose precision pads
        // the fraction with zeros, so 1205 reads 12.05 and not 12.5. The limit of 9 keeps the
        // number a single character.
        snprintf(format, sizeof format, "%%ld.%%%c.%cld", digit, digit);
        UString::Printf(text, format, value / unit, value - unit * (value / unit));
    } else {
        UString::Printf(text, "%ld", value / unit);
    }
}

// The result is in the enclosure's coordinates, not the pane's, so it can be used to place
// something beside the plot.
SInt32 CStripChartPane::GetVerticalLabelPos(SInt32 value) {
    LongPt p = {ValueToVertical(value), 0};
    p.v = ValueToVertical(value);
    p.h = itsFrame.left;
    FrameToEncl(&p);
    return p.v;
}

// Turning this on fits the bound at once; turning it off leaves the bound where it stands.
void CStripChartPane::SetMaxAutoAdjustable(Boolean on) {
    itsMaxAutoAdjust = on;
    if (on) AutoAdjustUpperBound(FALSE);
}

// Goes to the next multiple even when a is one already: 25 and 30 with ten = 10 give 30 and 40.
SInt32 CStripChartPane::RoundUp(SInt32 a, SInt32 ten) {
    XAssert(ten != 0);
    return Clamp32(SInt64(a / ten) * ten + ten);
}

// Leaves half as much room again above the maximum m, then takes a round number. 5 gives 7 and
// then 8; 20 gives 30 and then 40; 150 gives 225 and then 300. A maximum of up to 100 stops at
// 100, so 70 gives 100 and not 200.
SInt32 CStripChartPane::AutoIncreaseUpperBound(SInt32 m) const {
    SInt32 b = Clamp32(SInt64(m * 1.5));
    if (m <= 100 && b > 100) b = 100;
    if (b == 10 || b == 100 || b == 1000 || b == 10000) return b;
    SInt32 step = b <= 9 ? 1 : b <= 99 ? 10 : b <= 999 ? 100 : 1000;
    return RoundUp(b, step);
}

// Halves the present bound. A half below the configured bound gives the configured bound;
// otherwise the half is raised to m if m is larger. With bound 400, configured 100 and m 150 the
// result is 200.
SInt32 CStripChartPane::AutoDecreaseUpperBound(SInt32 m) const {
    SInt32 h = SInt32(GetVerticalUpperBound() * 0.5);
    SInt32 configured = GetVerticalUpperBoundConfig();
    if (h < configured) return configured;
    return h < m ? m : h;
}

// Fits the upper bound to the largest value of the visible sets since the left edge. It grows when
// that value passes it, and shrinks when the value is at most half of it or force is set; in
// between it stays, so small swings do not keep changing the scale. With both the bound and the
// configured bound at 100, a maximum of 120 gives 200, and the bound returns to 100 once the
// maximum is 100 or less.
void CStripChartPane::AutoAdjustUpperBound(Boolean force) {
    if (!itsMaxAutoAdjust) return;
    XDateTime left = IsPrinting() && itsPrintingStartTime.IsValid() ? itsPrintingStartTime
                                                                     : ChartPixelsToTime(itsFrame.left);
    // One second before the edge, held at 1 or more so that it does not turn into 0, "no time".
    XDateTime since(ClampTime(SInt64(left.GetSeconds()) - 1));
    SInt32 m = 0;
    for (SInt32 n = 1; n <= itsDataSets->GetNumItems(); n++) {
        if (!itsDataSets->IsNthDataSetVisible(n)) continue;
        CStripChartData* data = itsDataSets->GetNthDataSet(n);
        // Stands for the set if reading its maximum throws, so one failing set does not stop the
        // others from being counted.
        SInt32 whole = 1;
        try {
            SInt32 max = data->GetMaximumValue(since);
            SInt32 unit = CalcPowerOfTen(std::max<SInt16>(0, data->GetDecimalPlaces()));
            // Whole units, rounded up so that the bound covers the fraction: with two decimals
            // 1200 gives 12 and 1201 gives 13.
            whole = max / unit + (max % unit > 0 ? 1 : 0);
        } catch (...) {
            XExceptionCaught(XSOURCE_FILE, __LINE__);
            whole = 1;
        }
        m = std::max(m, whole);
    }
    SInt32 b = GetVerticalUpperBound();
    SInt32 bound = b;
    if (m > b)
        bound = AutoIncreaseUpperBound(m);
    else if (m <= b * 0.5 || force)
        bound = AutoDecreaseUpperBound(m);
    // The configured bound is the floor, whichever branch was taken.
    bound = std::max(bound, GetVerticalUpperBoundConfig());
    if (bound == b) return;
    // FALSE keeps the configured bound, so that a later decrease can return to it.
    SetVerticalBounds(GetVerticalLowerBound(), bound, FALSE);
    CStripChartFrame* frame = GetChartFrame();
    if (!frame) return;
    frame->Recalibrate();
    LongRect content = itsBounds, outer;
    frame->GetFrame(&outer);
    if (content.right >= outer.right) {
        LongPt position = {0, std::max<SInt32>(0, outer.right - GetChartWidth())};
        position.v = 0;
        ScrollTo(&position, TRUE);
    }
}

// Brings a value with the given decimal places to the axis's itsDecimalCount, as ValueToVertical
// expects. For an axis with two decimals, 125 with one place becomes 1250, and 12504 with three
// places becomes 1250, its last digit cut off.
SInt32 CStripChartPane::ScaleValue(SInt32 value, SInt16 places) const {
    if (places < itsDecimalCount) {
        // A factor past 32 bits puts any value but 0 outside the 32-bit range
        // (and the product could pass 64 bits).
        const SInt64 factor = Power64(itsDecimalCount - places);
        if (factor > INT32_MAX) return value == 0 ? 0 : value > 0 ? INT32_MAX : INT32_MIN;
        return Clamp32(value * factor);
    }
    if (places > itsDecimalCount) return Clamp32(value / Power64(places - itsDecimalCount));
    return value;
}

// Seven pixels stay free at the top and the bottom of the plot. With frame bottom 143 and an axis
// height of 30, band is 114 and 100 pixels carry the range: for bounds 0 to 10000, value 0 falls
// at 107, 5000 at 57 and 10000 at 7. A pane too low for the margins gives 0.
SInt32 CStripChartPane::ValueToVertical(SInt32 value) const {
    SInt32 band = itsFrame.bottom + 1 - itsAxisHeight;
    if (band - 14 <= 0) return 0;
    double scale = (double(itsDisplayMax) - itsDisplayMin) / (band - 14);
    // Equal bounds would divide by zero; everything then lies on the bottom line.
    if (scale == 0) return band - 7;
    return Clamp32(SInt64((band - 7) - (double(value) - itsDisplayMin) / scale));
}

// The inverse of ValueToVertical with the same margins: in its example v 57 gives 5000. The result
// is scaled by the axis's decimals and may lie outside the bounds for a v in the margins.
SInt32 CStripChartPane::VerticalToValue(SInt32 v) const {
    SInt32 band = itsFrame.bottom + 1 - itsAxisHeight;
    if (band - 14 <= 0) return 0;
    double scale = (double(itsDisplayMax) - itsDisplayMin) / (band - 14);
    return Clamp32(SInt64((band - 7 - v) * scale + itsDisplayMin));
}

// ---------------------------------------------------------------------------
// Time axis

void CStripChartPane::SetTimeScale() {
    // The whole-number quotient decides the real spacing: 300 seconds over 60 pixels give 5
    // seconds a pixel, while 90 over 60 give 1, so those ticks stand 90 pixels apart. It is held
    // at 1 because TimeToChartPixels divides by it.
    itsSecondsPerPixel = std::max<SInt32>(1, itsSecondsBetweenTicks / std::max<SInt16>(1, itsPixelsBetweenTicks));
    // The bounds come before the scrolling, since ScrollToContent compares the position with them.
    AdjustBounds();
    ScrollToContent();
    Refresh();
    MarkChanged();
}

void CStripChartPane::SetPixelsBetweenHorizTicks(SInt16 pixels) {
    itsPixelsBetweenTicks = std::max<SInt16>(1, pixels);
    SetTimeScale();
}

void CStripChartPane::SetSecondsBetweenHorizTicks(SInt32 seconds) {
    itsSecondsBetweenTicks = std::max<SInt32>(1, seconds);
    SetTimeScale();
}

void CStripChartPane::SetStartingTime(XDateTime time) {
    // Taken before the origin changes. The same time is then looked up under the new origin and
    // scrolled back to the left edge, so the view does not jump.
    XDateTime left = ChartPixelsToTime(itsPosition.h);
    itsStartingTime = time;
    AdjustBounds();
    if (left.IsValid() && time.IsValid()) {
        LongPt position = {0, TimeToChartPixels(left)};
        position.v = itsPosition.v;
        ScrollTo(&position, FALSE);
    }
}

// The newest end among all sets, hidden ones included; time 0 when there is no set. An end equal
// to "now" is lowered by one second, so that it counts as a fixed time.
XDateTime CStripChartPane::GetEndingTime() {
    UInt32 end = 0;
    for (SInt32 n = 1; n <= itsDataSets->GetNumItems(); n++)
        end = std::max(end, itsDataSets->GetNthDataSet(n)->GetEndingTime().GetSeconds());
    return XDateTime(end == 0xFFFFFFFF ? 0xFFFFFFFEu : end);
}

// On screen the starting time stands at x = 10: with a start of 1000 and 5 seconds a pixel, 1100
// falls at 30. While printing, the printing range is stretched over the frame's width instead,
// without that margin.
SInt32 CStripChartPane::TimeToChartPixels(XDateTime theTime) const {
    XAssert(theTime.IsValid());
    XAssert(itsSecondsPerPixel > 0);
    if (IsPrinting() && itsPrintingStartTime.IsValid() && itsPrintingEndTime.IsValid()) {
        XAssert(itsPrintingStartTime.IsValid());
        XAssert(itsPrintingEndTime.IsValid());
        XAssert(itsPrintingEndTime.GetSeconds() > itsPrintingStartTime.GetSeconds());
        double span = double(itsPrintingEndTime.GetSeconds()) - itsPrintingStartTime.GetSeconds();
        double offset = double(theTime.GetSeconds()) - itsPrintingStartTime.GetSeconds();
        return Clamp32(itsFrame.left + SInt64(double(itsFrame.right - itsFrame.left) / span * offset));
    }
    SInt64 seconds = SInt64(theTime.GetSeconds()) - itsStartingTime.GetSeconds();
    return Clamp32(seconds / itsSecondsPerPixel + 10);
}

// The inverse of the screen branch of TimeToChartPixels: with start 1000 and 5 seconds a pixel, 30
// gives 1100. It takes no account of the printing range, and UpdatePrintingTimes uses it to derive
// that range from the frame.
XDateTime CStripChartPane::ChartPixelsToTime(SInt32 h) const {
    return XDateTime(ClampTime(SInt64(itsStartingTime.GetSeconds()) + SInt64(itsSecondsPerPixel) * (SInt64(h) - 10)));
}

SInt32 CStripChartPane::ChartDistanceToSeconds(SInt32 w) const {
    XAssertText(w >= 0, "width >= 0");
    return Clamp32(SInt64(w) * itsSecondsPerPixel);
}

// Within 10 pixels of either edge a time already counts as out of view, so UpdateChartData scrolls
// before the line touches the edge.
Boolean CStripChartPane::TimeIsVisible(XDateTime time) const {
    if (!time.IsValid()) return FALSE;
    SInt32 x = TimeToChartPixels(time);
    return itsFrame.left + 10 <= x && x <= itsFrame.right - 10;
}

// Chooses the times that w pixels cover at the screen's scale. At 5 seconds a pixel, w 100 spans
// 500 seconds and the margin is 50: an end time of 2000 gives 1550 to 2050. If the chart starts at
// 1800, the range moves to 1750 to 2250, so that the paper does not begin with empty time. Without
// an end time the present frame is printed.
void CStripChartPane::UpdatePrintingTimes(XDateTime endTime, SInt32 w) {
    SInt64 span = SInt64(std::max<SInt32>(1, w)) * itsSecondsPerPixel;
    SInt64 margin = SInt64(10) * itsSecondsPerPixel;
    SInt64 start, end;
    if (endTime.IsValid()) {
        end = SInt64(endTime.GetSeconds()) + margin;
        start = end - span;
        if (itsStartingTime.IsValid() && start < SInt64(itsStartingTime.GetSeconds())) {
            start = SInt64(itsStartingTime.GetSeconds()) - margin;
            end = start + span;
        }
    } else {
        start = ChartPixelsToTime(itsFrame.left).GetSeconds();
        end = ChartPixelsToTime(itsFrame.right).GetSeconds();
    }
    // Held inside the valid times, and never an empty range.
    UInt32 s = ClampTime(start);
    UInt32 e = ClampTime(end);
    // Both ends can be held to the same limit. TimeToChartPixels divides by their difference, so
    // the end is put one second after the start; at the top the start steps back first, which
    // keeps the end below "now".
    if (e <= s) {
        if (s >= 0xFFFFFFFE) s = 0xFFFFFFFD;
        e = s + 1;
    }
    itsPrintingStartTime = XDateTime(s);
    itsPrintingEndTime = XDateTime(e);
}

void CStripChartPane::AdjustBounds() {
    XAssert(itsSecondsPerPixel != 0);
    XAssert(itsSecondsPerPixel > 0);
    XDateTime end = GetEndingTime();
    // Without data or a start the old bounds stay. The order test also keeps the unsigned
    // subtraction below from wrapping.
    if (!end.IsValid() || !itsStartingTime.IsValid() || end.GetSeconds() < itsStartingTime.GetSeconds()) return;
    // Held to 32 bits: a second a pixel over more than 68 years of data
    // would not fit.
    SInt32 w = Clamp32(SInt64(end.GetSeconds() - itsStartingTime.GetSeconds()) / itsSecondsPerPixel);
    XAssertText(w >= 0, "width >= 0");
    LongRect bounds;
    // The 20 pixels are a margin of 10 on each side: from 1000 to 1500 at 5 seconds a pixel the
    // data takes 100 pixels and the bounds are 120 wide.
    SetLongRect(&bounds, 0, 0, Clamp32(SInt64(w) + 20), height);
    SetBounds(&bounds);
}

void CStripChartPane::ResizeFrame(const Rect* delta) {
    CPanorama::ResizeFrame(delta);
    AdjustBounds();
}

// The start is set once and after that moves only to an earlier time; removing the earliest set
// leaves it where it is. Sets whose starting time is 0 are passed over.
void CStripChartPane::UpdateStartingTime() {
    UInt32 first = 0;
    for (SInt32 n = 1; n <= itsDataSets->GetNumItems(); n++) {
        UInt32 t = itsDataSets->GetNthDataSet(n)->GetStartingTime().GetSeconds();
        if (t != 0 && (first == 0 || t < first)) first = t;
    }
    if (first == 0) return;
    if (itsStartingTime.IsValid() && itsStartingTime.GetSeconds() <= first) return;
    itsStartingTime = XDateTime(first);
    AdjustBounds();
    Refresh();
}

// Each shown label line takes ascent, descent and 2 pixels; with neither date nor time 5 pixels
// remain. The surface may be the one in use, so its font is put back.
void CStripChartPane::CalcAxisHeight() {
    XGraphics* g = MeasuringSurface();
    SInt16 family = g->GetFontFamily(), size = g->GetFontSize();
    g->FontFamily(kLabelFont);
    g->FontSize(kLabelSize);
    SInt16 lines = (itsShowDate ? 1 : 0) + (itsShowTime ? 1 : 0);
    itsAxisHeight = lines > 0 ? SInt16(lines * (g->GetFontAscent() + g->GetFontDescent() + 2)) : 5;
    g->FontFamily(family);
    g->FontSize(size);
}

// ---------------------------------------------------------------------------
// Flags and title

void CStripChartPane::SetDateVisible(Boolean on) {
    if (on == itsShowDate) return;
    itsShowDate = on;
    // The axis height has to be right before the redraw, because the plot's height and the value
    // positions are taken from it.
    CalcAxisHeight();
    Refresh();
    MarkChanged();
}

void CStripChartPane::SetTimeVisible(Boolean on) {
    if (on == itsShowTime) return;
    itsShowTime = on;
    CalcAxisHeight();
    Refresh();
    MarkChanged();
}

// A flag that already has the value causes no redraw. These flags leave the axis height alone;
// those for the date and the time change it and so have their own setters above.
#define TQ_CHART_FLAG_SETTER(Name, field) \
    void CStripChartPane::Name(Boolean on) { \
        if (on == field) return;             \
        field = on;                          \
        Refresh();                           \
        MarkChanged();                       \
    }
TQ_CHART_FLAG_SETTER(Set24HourTime, its24Hour)
TQ_CHART_FLAG_SETTER(SetDayOfWeek, itsDayOfWeek)
TQ_CHART_FLAG_SETTER(SetDataPointVisible, itsHiliteDataPoint)
TQ_CHART_FLAG_SETTER(SetLegendVisible, itsShowLegend)
#undef TQ_CHART_FLAG_SETTER

void CStripChartPane::GetTitle(unsigned char* title) {
    title[0] = 0;
    if (CStripChartFrame* frame = GetChartFrame()) frame->GetTitle(title);
}

void CStripChartPane::SetTitle(const unsigned char* title) {
    if (CStripChartFrame* frame = GetChartFrame()) frame->SetTitle(title);
}

// Null when the pane is not inside a chart frame; callers test for that and go without the title
// and the layout.
CStripChartFrame* CStripChartPane::GetChartFrame() const { return dynamic_cast<CStripChartFrame*>(itsEnclosure); }

// The plot alone, without the axis; never below 0 in a pane lower than its axis.
SInt32 CStripChartPane::GetChartHeight() const { return std::max<SInt32>(0, height - itsAxisHeight); }

// ---------------------------------------------------------------------------
// Scrolling

// ---------------------------------------------------------------------------
// Clicks

void CStripChartPane::DoClick(Point where, SInt16 modifiers, UInt32) {
    // A double click with a command set is used up here and starts no drag.
    if (gClicks >= 2 && itsDblClickCmd != 0) {
        DoCommand(itsDblClickCmd);
        return;
    }
    const Boolean option =
        (modifiers & kOptionKey) != 0 || ((modifiers & kCommandKey) != 0 && (modifiers & kShiftKey) != 0);
    // The forced fit can shrink the bound even if the maximum is above half of it. It still does
    // nothing while automatic adjustment is off.
    if (option) AutoAdjustUpperBound(TRUE);
    DragScroll(where);
}

void CStripChartPane::AdjustCursor(Point point, RgnHandle) {
    LongPt at;
    WindToFrame(point, &at);
    if (at.v < itsFrame.bottom - itsAxisHeight)
        RCursor::SetCursorID(kPlotCursorID);
    else
        RCursor::SetArrowCursor();
}

void CStripChartPane::DragScroll(Point start) {
    // Without a maker, or when the maker returns null, a drag does nothing.
    if (!cScrollTaskMaker) return;
    CMouseTask* task = cScrollTaskMaker(this);
    if (!task) return;
    LongRect pin;
    GetBounds(&pin);
    LongPt from;
    QDToFrame(start, &from);
    // The task belongs to this method and is disposed on both ways out, before the exception goes
    // on.
    try {
        TrackMouse(task, &from, &pin);
    } catch (...) {
        task->Dispose();
        throw;
    }
    task->Dispose();
}

// Returns the former maker, so that a caller can put it back.
CStripChartPane::ScrollTaskMaker CStripChartPane::SetScrollTaskMaker(ScrollTaskMaker maker) {
    return std::exchange(cScrollTaskMaker, maker);
}

void CStripChartPane::ScrollToEnd() {
    XDateTime end = GetEndingTime();
    if (!end.IsValid() || !itsStartingTime.IsValid()) return;
    // The 10 pixels keep the newest point off the right edge: with the end at 510 and a width of
    // 300, x is 520 and the position 220. A chart that fits its pane is not scrolled.
    SInt32 x = TimeToChartPixels(end) + 10;
    if (x - GetChartWidth() > 0) {
        LongPt position = {0, x - GetChartWidth()};
        ScrollTo(&position, TRUE);
    }
}

void CStripChartPane::ScrollToContent() {
    // A left edge still inside the bounds stays put. After a change of scale the bounds may be
    // narrower and the old position past their right edge; only then is a new one chosen.
    if (itsPosition.h >= itsBounds.left && itsPosition.h <= itsBounds.right) return;
    LongPt position = {0, 0};
    XDateTime end = GetEndingTime();
    if (end.IsValid() && itsStartingTime.IsValid()) {
        SInt32 x = TimeToChartPixels(end);
        if (x >= itsBounds.right) position.h = x - GetChartWidth() + 10;
    }
    ScrollTo(&position, TRUE);
}

// ---------------------------------------------------------------------------
// New points

void CStripChartPane::UpdateChartData(CStripChartData* data) {
    XDateTime previous = data->GetPrevEndingTime();
    // Asked before the start, the bounds or the scale change, because it is about the view as it
    // was before this point.
    Boolean wasVisible = previous.IsValid() && itsStartingTime.IsValid() && TimeIsVisible(previous);
    UpdateStartingTime();
    AdjustBounds();
    AutoAdjustUpperBound(FALSE);
    XDateTime now = data->GetEndingTime();
    // The line's new piece, from the previous newest point to the new one
    // (a first point alone), is drawn at once where it shows: nothing else
    // draws a chart again while its bounds stay put.
    if (now.IsValid() && itsStartingTime.IsValid()) {
        // The margins of 2 and 3 pixels cover the square of 5 pixels that PlotDataPoint centres on
        // each point.
        const SInt32 from = TimeToChartPixels(previous.IsValid() ? previous : now);
        LongRect piece;
        SetLongRect(&piece, from - 2, itsFrame.top, std::min(TimeToChartPixels(now), itsBounds.right) + 3,
                    itsFrame.top + GetChartHeight());
        LongRect shown;
        // Outside the visible part, or without a window, nothing is drawn now.
        if (itsWindow && SectLongRect(&piece, &itsAperture, &shown)) {
            RefreshLongRect(&piece);
            itsWindow->Update();
        }
    }
    // The view follows the line only if the former end was in view, so a reader who has scrolled
    // back is left there. The new point ends up 10 pixels from the right edge.
    if (wasVisible && now.IsValid() && !TimeIsVisible(now)) {
        LongPt position = {0, TimeToChartPixels(now) - GetChartWidth() + 10};
        ScrollTo(&position, TRUE);
    }
    // Sent last, when the bounds, the scale and the position have settled.
    BroadcastChange(kChartDataChanged, data);
}

// ---------------------------------------------------------------------------
// Drawing

void CStripChartPane::FramePoint(SInt32 h, SInt32 v, Point* qd) const {
    LongPt p;
    SetLongPt(&p, h, v);
    // The cast is there because FrameToQD is not const.
    const_cast<CStripChartPane*>(this)->FrameToQD(&p, qd);
}

void CStripChartPane::Draw(Rect* area) {
    if (!gXGraphics) return;
    SKChartDrawState keep;
    RGBColor back = IsPrinting() ? UColor::kWhite : kGray(0xAAAA);
    RGBColor fore = IsPrinting() ? kGray(0xAAAA) : kGray(0xBBBB);
    gXGraphics->UseBackColor(&back);
    gXGraphics->RGBForeColor(&fore);
    DrawBackground(area);
    if (!IsPrinting()) gXGraphics->UseBackColor(&kGrayBackground);
    gXGraphics->FontFamily(kLabelFont);
    gXGraphics->FontSize(kLabelSize);
    gXGraphics->FontStyle(0);
    SInt32 axis = itsFrame.bottom - itsAxisHeight;
    // No starting time means that no set has given a point yet, so there is no time axis to draw.
    if (!itsStartingTime.IsValid()) {
        gXGraphics->RGBForeColor(&UColor::kBlack);
        const unsigned char* text = GetDataSetCount() > 0 ? "Waiting for data..."_p : "No data."_p;
        Point at;
        FramePoint((itsFrame.left + itsFrame.right) / 2, axis + gXGraphics->GetFontAscent() + 2, &at);
        CenteredString(at.h, at.v, text);
        return;
    }
    XDateTime left, right;
    if (IsPrinting()) {
        // Paper takes the whole printing range; on screen only the times under area are drawn,
        // widened by a pixel on each side.
        left = itsPrintingStartTime;
        right = itsPrintingEndTime;
    } else {
        LongRect r;
        QDToFrameR(area, &r);
        left = ChartPixelsToTime(r.left - 1);
        right = ChartPixelsToTime(r.right + 1);
    }
    if (!left.IsValid() || !right.IsValid()) return;
    // Sets are drawn in list order, so a later one lies over an earlier one where they cross.
    for (SInt32 n = 1; n <= itsDataSets->GetNumItems(); n++)
        if (itsDataSets->IsNthDataSetVisible(n)) DrawChartData(n, left, right);
    gXGraphics->PenNormal();
    gXGraphics->RGBForeColor(&UColor::kBlack);
    Point from, to;
    FramePoint(itsFrame.left, axis, &from);
    FramePoint(itsFrame.right, axis, &to);
    gXGraphics->MoveTo(from.h, from.v);
    gXGraphics->LineTo(to.h, to.v);
    DrawHorizLabels(left, right);
}

void CStripChartPane::DrawBackground(const Rect* area) {
    LongRect frame = itsFrame;
    frame.bottom = std::min(frame.bottom, itsBounds.bottom - itsAxisHeight);
    Rect qd, r;
    FrameToQDR(&frame, &qd);
    if (!SectRect(&qd, area, &r)) return;
    // On paper nothing is erased; the clip is set to the part being drawn instead.
    if (IsPrinting())
        gXGraphics->ClipRect(&r);
    else
        gXGraphics->EraseRect(&r);
    for (SInt16 i = 0; i < itsVerticalTickCount; i++) {
        Point at;
        FramePoint(itsFrame.left, ValueToVertical(GetNthVerticalTick(i)), &at);
        gXGraphics->MoveTo(r.left, at.v);
        gXGraphics->LineTo(SInt16(r.right - 1), at.v);
    }
}

void CStripChartPane::PlotDataPoint(Point point) {
    static UInt8 square[5] = {0xF8, 0x88, 0x88, 0x88, 0xF8};
    BitMap bits = {reinterpret_cast<Ptr>(square), 1, {0, 0, 5, 5}};
    Rect source = {0, 0, 5, 5};
    // A Rect is ordered top, left, bottom, right, with the last two outside it. A point at h 20, v
    // 30 gives 28, 18, 33, 23: five pixels each way with the point in the middle.
    Rect dest = {SInt16(point.v - 2), SInt16(point.h - 2), SInt16(point.v + 3), SInt16(point.h + 3)};
    gXGraphics->CopyBits(&bits, &source, &dest, 1);
}

void CStripChartPane::DrawChartData(SInt32 n, XDateTime left, XDateTime right) {
    CStripChartData* data = itsDataSets->GetNthDataSet(n);
    SInt32 count = data->GetDataCount();
    if (count <= 0) return;
    RGBColor color;
    SInt16 pen;
    Boolean visible;
    itsDataSets->GetNthDataSetColor(n, &color, &pen, &visible);
    pen = std::max<SInt16>(1, pen);
    XAssertText(pen > 0, "width > 0");
    // One more point is taken on each side of the time range, so that the pieces of line crossing
    // the edges are drawn too. Points count from 1, and both ends are held within 1 and count.
    SInt32 first = std::max<SInt32>(1, data->FindTimeIndex(left) - 1);
    SInt32 last = std::min(count, data->FindTimeIndex(right) + 1);
    LongRect clip = itsFrame;
    clip.bottom = itsFrame.bottom - itsAxisHeight;
    Rect qdClip;
    FrameToQDR(&clip, &qdClip);
    gXGraphics->ClipRect(&qdClip);
    gXGraphics->RGBForeColor(&color);
    gXGraphics->PenSize(pen, pen);
    // The pen hangs to the right of and below its position, so wide lines are moved back by half
    // to lie on the point: a pen of 3 moves by 1, pens of 1 and 2 not at all.
    SInt16 shift = SInt16((pen - 1) / 2);
    SInt16 places = data->GetDecimalPlaces();
    // Stays outside the page loop, so that the line runs on from one page to the next.
    Boolean drawing = FALSE;
    const SInt32 page = CStripChartData::GetDataPageSize();
    for (SInt32 start = first; start <= last; start += page) {
        // end is one past the last point taken. For points 1 to 250 and a page of 100 the calls
        // ask for 1 to 101, 101 to 201 and 201 to 251. Each answer comes in up to two pieces, read
        // in order.
        SInt32 end = std::min(last + 1, start + page);
        const CStripChartData::DataPoint* pieces[2];
        SInt32 counts[2];
        if (!data->GetDataPoints(start, end, pieces, counts)) break;
        for (SInt32 piece = 0; piece < 2; piece++) {
            for (SInt32 i = 0; i < counts[piece]; i++) {
                const CStripChartData::DataPoint& p = pieces[piece][i];
                // A gap: the next real point starts a new line instead of being joined across it.
                if (p.time == 0 || p.value == CStripChartData::kBreakValue) {
                    drawing = FALSE;
                    continue;
                }
                Point at;
                FramePoint(TimeToChartPixels(XDateTime(p.time)), ValueToVertical(ScaleValue(p.value, places)), &at);
                if (drawing) {
                    gXGraphics->LineTo(SInt16(at.h - shift), SInt16(at.v - shift));
                } else {
                    gXGraphics->MoveTo(SInt16(at.h - shift), SInt16(at.v - shift));
                    // A lone point still shows as a dot of the pen.
                    gXGraphics->LineTo(SInt16(at.h - shift), SInt16(at.v - shift));
                    drawing = TRUE;
                }
                if (itsHiliteDataPoint) {
                    // The marker is drawn with a pen of 1; then the data pen and its position are
                    // set again, since the next LineTo starts from there.
                    gXGraphics->PenSize(1, 1);
                    PlotDataPoint(at);
                    gXGraphics->PenSize(pen, pen);
                    gXGraphics->MoveTo(SInt16(at.h - shift), SInt16(at.v - shift));
                }
            }
        }
    }
    gXGraphics->PenSize(1, 1);
}

void CStripChartPane::Scroll(SInt32 dh, SInt32 dv, Boolean redraw) {
    CPanorama::Scroll(dh, dv, redraw);
    // The labels at the edges stand moved in from their ticks: moved along
    // with the pixels they would stand wrong, so the time axis is drawn
    // again whole.
    if (redraw && dh != 0) {
        LongRect strip = itsFrame;
        // In a pane lower than its axis the strip stops at the top of the frame.
        strip.top = std::max(strip.top, itsFrame.bottom - itsAxisHeight);
        RefreshLongRect(&strip);
    }
}

void CStripChartPane::DrawHorizLabels(XDateTime approxLeftTime, XDateTime approxRightTime) {
    XAssert(approxLeftTime.IsValid());
    XAssert(approxRightTime.IsValid());
    SInt16 mode = gXGraphics->GetTextMode();
    gXGraphics->TextMode(1);
    Rect qd;
    FrameToQDR(&itsFrame, &qd);
    // DrawChartData leaves the clip on the plot alone, and the labels stand below it, so the clip
    // is widened to the whole frame.
    gXGraphics->ClipRect(&qd);
    XDateTime left = approxLeftTime, right = approxRightTime;
    UInt32 step = UInt32(itsSecondsBetweenTicks);
    // Rounded outwards, so the ticks fall on round times and do not shift with the part being
    // redrawn.
    left.RoundDate(step, XDateTime::kRoundDown);
    right.RoundDate(step, XDateTime::kRoundUp);
    // Rounding down can reach 0, "no time"; the first full step is used then.
    if (!left.IsValid()) left = XDateTime(step);
    SInt32 axis = itsFrame.bottom - itsAxisHeight;
    // More ticks than pixels could not be read: none are drawn then.
    UInt64 ticks = right.GetSeconds() >= left.GetSeconds() ? (right.GetSeconds() - left.GetSeconds()) / step : 0;
    if (ticks > UInt64(std::max<SInt32>(1, itsFrame.right - itsFrame.left))) ticks = 0;
    SInt16 style = gXGraphics->GetFontStyle();
    // Both ends count: with left 120, right 300 and a step of 60, ticks is 3 and the loop visits
    // 120, 180, 240 and 300.
    for (UInt64 k = 0; k <= ticks && right.IsValid(); k++) {
        XDateTime t(UInt32(left.GetSeconds() + k * step));
        if (!t.IsValid() || t.GetSeconds() == XDateTime::kNow) break;
        SInt32 x = TimeToChartPixels(t);
        Point top, bottom;
        FramePoint(x, itsFrame.top, &top);
        FramePoint(x, axis, &bottom);
        gXGraphics->MoveTo(top.h, top.v);
        gXGraphics->LineTo(top.h, SInt16(top.v + 1));
        gXGraphics->MoveTo(bottom.h, bottom.v);
        gXGraphics->LineTo(bottom.h, SInt16(bottom.v - 1));
        // A tick out of view labels nothing: moved in, its label would
        // stand over the first one in view.
        if (bottom.h < qd.left || bottom.h >= qd.right) continue;
        XDateTimeRecord rec;
        t.GetDateTimeRecord(&rec);
        // Midnight is set in bold, which marks where a new day begins. style holds the surface's
        // own setting and is put back after the loop.
        gXGraphics->FontStyle(rec.hour == 0 && rec.minute == 0 ? SInt16(style | bold) : style);
        SInt32 baseline = bottom.v + gXGraphics->GetFontAscent() + 2;
        Str255 text;
        if (itsShowDate) {
            if (itsDayOfWeek)
                rec.GetString_DayMD(text);
            else
                rec.GetString_MD(text);
            EdgeCenteredString(bottom.h, baseline, qd.left, qd.right, text);
            // The time goes on a second line under the date; without a date it takes the first.
            baseline += gXGraphics->GetFontDescent() + gXGraphics->GetFontAscent();
        }
        if (itsShowTime) {
            if (its24Hour)
                rec.GetString_HMM(text);
            else
                t.GetString_IUAbrevTime(text);
            EdgeCenteredString(bottom.h, baseline, qd.left, qd.right, text);
        }
    }
    gXGraphics->FontStyle(style);
    gXGraphics->TextMode(mode);
}

// v is the baseline. Bold text is drawn a second time one pixel to the right, which is the extra
// pixel EdgeCenteredString allows for.
void CStripChartPane::DrawChartString(SInt32 h, SInt32 v, const unsigned char* text) {
    gXGraphics->MoveTo(SInt16(h), SInt16(v));
    gXGraphics->DrawString(text);
    if (gXGraphics->GetFontStyle() & bold) {
        gXGraphics->MoveTo(SInt16(h + 1), SInt16(v));
        gXGraphics->DrawString(text);
    }
}

// ---------------------------------------------------------------------------
// Log lines

const XString* CStripChartPane::GetHeaderLogLine() {
    // The columns are the date, the time and one for each set, hidden ones included, in the same
    // order as in GetLastLogLine. This line ends with a return; the one from GetLastLogLine does
    // not. The text is good until the next call of either.
    XString& line = LogLine();
    line.SetLength(0);
    line.Append("Date\tTime", 9);
    for (SInt32 n = 1; n <= itsDataSets->GetNumItems(); n++) {
        Str255 title;
        itsDataSets->GetNthDataSetTitle(n, title);
        AppendTabbed(line, title);
    }
    line.Append("\r", 1);
    return &line;
}

// The first dependent that is a log file and calls itself a chart log; null when there is none.
CEventLogFile* CStripChartPane::GetEventLogFile() {
    for (SInt32 n = 1; n <= GetDependentCount(); ++n)
        if (auto* log = dynamic_cast<CEventLogFile*>(GetNthDependent(n)); log && log->IsChartLogFile()) return log;
    return nullptr;
}

const XString* CStripChartPane::GetLastLogLine() {
    XString& line = LogLine();
    XDateTime now(XDateTime::kNow);
    Str255 date, time;
    now.GetString_MMDD(date);
    now.GetString_HHMMSS(time);
    line.SetLength(0);
    line.Append(date + 1, date[0]);
    AppendTabbed(line, time);
    for (SInt32 n = 1; n <= itsDataSets->GetNumItems(); n++) {
        CStripChartData* dataSet = itsDataSets->GetNthDataSet(n);
        XAssertText(dataSet, "dataSet");
        CStripChartData::DataPoint point;
        Str255 value;
        // A set without points leaves its column empty, so the values after it stay under their
        // titles.
        value[0] = 0;
        SInt32 count = dataSet->GetDataCount();
        // Points count from 1, so count is the index of the newest.
        if (count > 0 && dataSet->GetOneDataPoint(count, &point)) dataSet->ValueToString(point, value);
        AppendTabbed(line, value);
    }
    return &line;
}

// ---------------------------------------------------------------------------
// Stored settings

void CStripChartPane::ApplySettings(const ChartSettings& s) {
    // Taken as stored, not worked out from the two tick values as SetTimeScale does. The lower
    // limits keep later divisions away from zero.
    itsSecondsPerPixel = std::max<SInt32>(1, s.secondsPerPixel);
    itsSecondsBetweenTicks = std::max<SInt32>(1, s.secondsPerTick);
    itsPixelsBetweenTicks = std::max<SInt16>(1, s.pixelsPerTick);
    // At most 9, since 10 to the ninth is the largest power of ten that fits 32 bits.
    itsDecimalCount = std::clamp<SInt16>(s.verticalDecimals, 0, 9);
    // The stored bounds are already scaled by the decimals, unlike the whole units
    // SetVerticalBounds takes. The stored maximum also becomes the floor for automatic adjustment.
    itsConfiguredMax = itsDisplayMax = s.verticalMax;
    itsDisplayMin = s.verticalMin;
    itsVerticalTickCount = std::max<SInt16>(0, s.verticalTicks);
    itsShowDate = s.dateVisible;
    itsShowTime = s.timeVisible;
    itsHidden = s.hidden;
    its24Hour = s.hours24;
    itsDayOfWeek = s.dayOfWeek;
    itsHiliteDataPoint = s.pointsVisible;
    itsShowLegend = s.legendVisible;
    itsMaxAutoAdjust = s.autoMaximum;
    itsShowTitle = FALSE;
    // The stored height was measured with the writer's font: measured again.
    CalcAxisHeight();
    // Follows the decimals, the bounds and the tick count, all of which it reads.
    UpdateFractionalLabels();
    AdjustBounds();
}
