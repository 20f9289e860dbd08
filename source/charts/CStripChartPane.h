// The plot area of a strip chart: a panorama scrolling through time that
// draws its data sets (CStripChartData) as coloured lines over a grid.
//
// Value axis: values are scaled integers, v standing for v / 10^d with the
// decimal count d (2 up to an upper bound of 100, 1 up to 1000, else 0);
// a point with p decimal places is brought to that scale. Products of the
// scale are computed in 64 bits and held to 32. The upper bound may follow
// the data (AutoAdjustUpperBound), never below the configured maximum.
//
// Time axis: seconds per pixel (at least 1) from the seconds and pixels
// between time ticks; x = (t - start) / seconds per pixel + 10 on screen;
// while printing (pictures) the printing range maps onto the frame from
// left to right. Chart times are XDateTime seconds, labels local time.
//
// Values to y: with H the plot band (frame bottom + 1 - axis height), the
// minimum sits 7 pixels above its bottom and the maximum 7 below its top;
// a band of 14 pixels or less puts every value at 0.
//
// The pane listens to its data sets: a new point (0x8000) updates the
// start, bounds and upper bound, has its window draw the new piece of the
// line at once where it shows, and is rebroadcast as kChartDataChanged;
// a set going away (0x8001) leaves the chart. Points with time 0 or the
// gap value break a line. Main thread only; assertions as the chart
// classes name them (source/gui/CStripChartPane).
#pragma once

#include "CEventLogFile.h"
#include "CPanorama.h"
#include "XDateTime.h"
#include "XGeometry.h"

class CMouseTask;
class CStripChartData;
class CStripChartDataOverrides;
class CStripChartFrame;
struct ChartSettings;

class CStripChartPane : public CPanorama, public CChartLogLineSource {
public:
    enum : SInt32 { kDataSetAdded = 0x8100, kDataSetRemoved = 0x8101, kChartDataChanged = 0x8102 };
    enum : SInt16 { kLabelFont = 3, kLabelSize = 9 };

    void IStripChartPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                         SInt32 vEncl, SizingOption hSizing, SizingOption vSizing);
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    // --- Data sets
    virtual Boolean HasDataSet(CStripChartData* data);
    virtual void AddDataSet(CStripChartData* data);
    virtual void RmvDataSet(CStripChartData* data);
    SInt32 GetDataSetCount();
    CStripChartData* GetNthDataSet(SInt32 n);
    void GetNthDataSetColor(SInt32 n, RGBColor* color, SInt16* penWidth, Boolean* visible);
    Boolean GetNthDataSetTitle(SInt32 n, unsigned char* text);
    Boolean GetDataSetTitle(CStripChartData* data, unsigned char* text);
    void OverrideNthDataSet(SInt32 n, const RGBColor* color, SInt16 penWidth, const unsigned char* title);
    void ToggleNthDataSetVisible(SInt32 n);
    CStripChartDataOverrides* GetDataSetList() const { return itsDataSets; }
    // A copy for editing that follows removals from this list.
    CStripChartDataOverrides* CloneDataSetList();
    void UpdateDataSetList(CStripChartDataOverrides* clone);
    typedef void (*ChartDataFunc1)(CStripChartData* data, void* argument);
    void DoForChartData1(ChartDataFunc1 function, void* argument);
    void DoForVisibleChartData1(ChartDataFunc1 function, void* argument);

    // --- Value axis (bounds in whole units)
    static SInt32 CalcPowerOfTen(SInt32 n);
    void SetVerticalBounds(SInt32 lower, SInt32 upper, Boolean setConfigured);
    SInt32 GetVerticalLowerBound() const;
    SInt32 GetVerticalUpperBound() const;
    SInt32 GetVerticalUpperBoundConfig() const;
    SInt32 GetDisplayMinimum() const { return itsDisplayMin; }
    SInt32 GetDisplayMaximum() const { return itsDisplayMax; }
    void SetVerticalTickCount(SInt16 count);
    SInt16 GetVerticalTickCount() const { return itsVerticalTickCount; }
    SInt16 GetVerticalDecimalCount() const { return itsDecimalCount; }
    SInt32 GetNthVerticalTick(SInt16 index) const;
    // The y of a scaled value in the enclosing frame's coordinates.
    SInt32 GetVerticalLabelPos(SInt32 value);
    void ConvertValueToVerticalLabel(SInt32 value, unsigned char* text) const;
    void UpdateFractionalLabels();
    Boolean HasFractionalLabels() const { return itsFractionalLabels; }
    Boolean IsMaxAutoAdjustable() const { return itsMaxAutoAdjust; }
    void SetMaxAutoAdjustable(Boolean on);
    void AutoAdjustUpperBound(Boolean force);
    SInt32 AutoIncreaseUpperBound(SInt32 maximum) const;
    SInt32 AutoDecreaseUpperBound(SInt32 maximum) const;
    static SInt32 RoundUp(SInt32 value, SInt32 step);
    // A point's value at this pane's decimal count.
    SInt32 ScaleValue(SInt32 value, SInt16 places) const;
    // Frame y of a scaled value and back.
    SInt32 ValueToVertical(SInt32 value) const;
    SInt32 VerticalToValue(SInt32 v) const;

    // --- Time axis
    void SetPixelsBetweenHorizTicks(SInt16 pixels);
    void SetSecondsBetweenHorizTicks(SInt32 seconds);
    SInt16 GetPixelsBetweenHorizTicks() const { return itsPixelsBetweenTicks; }
    SInt32 GetSecondsBetweenHorizTicks() const { return itsSecondsBetweenTicks; }
    SInt32 GetSecondsPerPixel() const { return itsSecondsPerPixel; }
    XDateTime GetStartingTime() const { return itsStartingTime; }
    void SetStartingTime(XDateTime time);
    // The newest time of all data sets; invalid without points.
    XDateTime GetEndingTime();
    XDateTime CalcEndingTime() { return GetEndingTime(); }
    SInt32 TimeToChartPixels(XDateTime time) const;
    XDateTime ChartPixelsToTime(SInt32 h) const;
    SInt32 ChartDistanceToSeconds(SInt32 width) const;
    Boolean TimeIsVisible(XDateTime time) const;
    void UpdatePrintingTimes(XDateTime endTime, SInt32 width);
    XDateTime GetPrintingStartTime() const { return itsPrintingStartTime; }
    XDateTime GetPrintingEndTime() const { return itsPrintingEndTime; }
    void AdjustBounds();
    void UpdateStartingTime();
    void CalcAxisHeight();
    SInt16 GetAxisHeight() const { return itsAxisHeight; }

    // --- Display flags
    Boolean IsDateVisible() const { return itsShowDate; }
    void SetDateVisible(Boolean on);
    Boolean IsTimeVisible() const { return itsShowTime; }
    void SetTimeVisible(Boolean on);
    Boolean Is24HourTime() const { return its24Hour; }
    void Set24HourTime(Boolean on);
    Boolean IsDayOfWeek() const { return itsDayOfWeek; }
    void SetDayOfWeek(Boolean on);
    Boolean IsDataPointVisible() const { return itsHiliteDataPoint; }
    void SetDataPointVisible(Boolean on);
    Boolean IsLegendVisible() const { return itsShowLegend; }
    void SetLegendVisible(Boolean on);
    Boolean IsTitleVisible() const { return itsShowTitle; }
    void SetTitleVisible(Boolean on) { itsShowTitle = on; }
    Boolean IsChartHidden() const { return itsHidden; }
    void SetChartHidden(Boolean on) { itsHidden = on; }
    void GetTitle(unsigned char* title);
    void SetTitle(const unsigned char* title);

    // --- Geometry
    CStripChartFrame* GetChartFrame() const;
    SInt32 GetChartWidth() const { return width; }
    SInt32 GetChartHeight() const;

    // --- Clicks (the program with chart windows drags the chart: its
    // scroll task maker; without one, as in the daemon, a press only
    // counts). A double click sends the double-click command up the chain
    // of command; a press with Option (or Ctrl+Shift) first forces the
    // automatic maximum; then the press drags the chart through time.
    void DoClick(Point where, SInt16 modifiers, UInt32 when) override;
    virtual void DragScroll(Point start);
    using ScrollTaskMaker = CMouseTask* (*)(CStripChartPane* pane);
    static ScrollTaskMaker SetScrollTaskMaker(ScrollTaskMaker maker);
    enum : SInt16 { kCommandKey = 0x0100, kShiftKey = 0x0200, kOptionKey = 0x0800 };
    // Over the plot the plus (cursor resource 3), over the time labels
    // the arrow.
    void AdjustCursor(Point point, RgnHandle mouseRgn) override;
    enum : SInt16 { kPlotCursorID = 3 };

    // --- Scrolling
    void ScrollToEnd() override;
    // Draws the time axis again whole after a sideways scroll.
    void Scroll(SInt32 dh, SInt32 dv, Boolean redraw) override;
    void ScrollToContent();
    void ResizeFrame(const Rect* delta) override;

    // --- Drawing
    void Draw(Rect* area) override;
    void UpdateChartData(CStripChartData* data);

    // --- Chart log lines (a shared text each call overwrites; it grows
    // with the data sets, so no title or value is cut off). The pane is
    // the one provider of its chart log.
    const XString* GetHeaderLogLine();
    const XString* GetLastLogLine() override;
    // The chart's log: the first of its dependents that is a chart log;
    // NULL when it has none.
    CEventLogFile* GetEventLogFile();

    // The stored settings of a chart record: every value that would stop
    // the arithmetic (seconds or pixels of 0, a negative tick count) is
    // raised to its least.
    void ApplySettings(const ChartSettings& settings);
    void SetDblClickCmd(SInt32 command) { itsDblClickCmd = command; }

    // Draws text with its baseline's left end at (h, v), drawing
    // coordinates. The surface's one font has no bold face: bold text is
    // struck twice, a pixel apart, and measures the same.
    static void DrawChartString(SInt32 h, SInt32 v, const unsigned char* text);

protected:
    ~CStripChartPane() override = default;

private:
    void SetTimeScale();
    void DrawBackground(const Rect* area);
    void DrawChartData(SInt32 n, XDateTime left, XDateTime right);
    void DrawHorizLabels(XDateTime left, XDateTime right);
    void PlotDataPoint(Point point);
    void FramePoint(SInt32 h, SInt32 v, Point* qd) const;
    void MarkChanged();

    SInt32 itsConfiguredMax = 0;
    SInt32 itsDisplayMax = 0;
    SInt32 itsDisplayMin = 0;
    SInt32 itsSecondsPerPixel = 1;
    SInt32 itsSecondsBetweenTicks = 60;
    XDateTime itsStartingTime;
    SInt16 itsPixelsBetweenTicks = 60;
    SInt16 itsDecimalCount = 2;
    SInt16 itsVerticalTickCount = 3;
    SInt16 itsAxisHeight = 10;
    Boolean itsShowDate = TRUE;
    Boolean itsShowTime = TRUE;
    Boolean its24Hour = TRUE;
    Boolean itsDayOfWeek = FALSE;
    Boolean itsHiliteDataPoint = TRUE;
    Boolean itsShowLegend = TRUE;
    Boolean itsShowTitle = FALSE;
    Boolean itsMaxAutoAdjust = TRUE;
    Boolean itsFractionalLabels = FALSE;
    SInt32 itsDblClickCmd = 0;
    CStripChartDataOverrides* itsDataSets = nullptr;
    XDateTime itsPrintingStartTime;
    XDateTime itsPrintingEndTime;
    Boolean itsHidden = FALSE;
    static inline ScrollTaskMaker cScrollTaskMaker = nullptr;
};
