// A strip chart of a map as the map file and the daemon keep it: its
// unique ID, content rectangle and settings (scales, ticks, what is shown,
// title), its data sets (each a statistic of a link or device, with its
// colour, line width and title) and the event log tied to it.
//
// The chart itself, without a window: a CStripChartFrame holding the
// chart and legend panes. It is built from the stored record when first
// asked for (GetChart), after the map has been read, so that every data
// set's file can be found; the daemon's map document asks as the map
// opens, so the data sets record from then on. A chart log the record
// names that the event log list has becomes the chart pane's dependent
// and writes its lines. It answers
// the web's chart pictures ("*chart.png" and "*chart.jpeg"; PICT is not
// made) and
// the paging times of chart pages.
//
// The map document owns its charts. A data set does not own its provider;
// a provider that leaves the map must be forgotten (ForgetProvider).
#pragma once

#include <string>
#include <vector>

#include "CCollaborator.h"
#include "XDateTime.h"
#include "XGeometry.h"

class CNetCollaborator;
class CStream;
class CStripChartData;
class CStripChartFrame;
class CTQFileLoader;
class CWebStream;

struct ChartSettings {
    SInt32 verticalMax = 100, verticalMin = 0, secondsPerPixel = 60, secondsPerTick = 3600;
    SInt16 pixelsPerTick = 60, verticalDecimals = 0, verticalTicks = 5, chartHeight = 100;
    Boolean dateVisible = TRUE, timeVisible = TRUE, hidden = FALSE, hours24 = TRUE, dayOfWeek = FALSE,
            pointsVisible = FALSE, legendVisible = TRUE, autoMaximum = TRUE;
};

struct ChartDataSet {
    // The link or device whose statistic is drawn; NULL for none.
    CNetCollaborator* provider = nullptr;
    Boolean providerIsLink = FALSE;
    SInt32 statistic = 0;
    RGBColor color = {0, 0, 0};
    SInt16 lineWidth = 1;
    std::string title;
};

class CStripChartWindow : public CCollaborator {
public:
    void IStripChartWindow();
    void Dispose() override;

    // The chart, built from the record on first use.
    CStripChartFrame* GetChart();
    // "Untitled Chart %ld" with the next number of the run.
    void AssignUntitledName();
    void ShowChartWindow();
    // A chart made for its first data set: the chart starts with the
    // defaults of new charts, takes the set, scrolls to its end and gets
    // the next untitled name. The record then follows the chart.
    void StartChart(CStripChartData* first);
    // The chart's hidden mark, in the record and the chart pane.
    void SetChartHidden(Boolean hidden);
    Boolean IsChartHidden() const { return itsSettings.hidden; }
    // Once set, the chart as it is (settings, data sets with their
    // colours, widths and titles, hidden mark) becomes the record before
    // each save: a program that lets the user change the chart sets it.
    void SetRecordFollowsChart(Boolean on) { itsRecordFollowsChart = on; }
    // The built chart's state into the record; data sets whose owner is
    // not a device or link are not kept. The chart log's name is the one
    // of the log the chart pane has now (empty when it has none).
    void TakeChartState();
    XDateTime GetChartPrevEndTime(XDateTime end, SInt32 width);
    XDateTime GetChartNextEndTime(XDateTime end, SInt32 width);
    XDateTime GetChartFirstEndTime(SInt32 width);
    XDateTime GetChartLastEndTime(SInt32 width);
    // The chart's web methods: true when method was a chart picture that
    // was answered ("*chart.png", or "*chart.jpeg" for the same pixels as
    // JPEG); the PICT form answers false (not available) and leaves
    // gXGraphics as it was.
    Boolean DoHTMLMethod(CWebStream* stream, const unsigned char* method);
    // The PNG or JPEG answer: the picture the request's parameters ask for.
    void DoHTMLMethod_ChartPicture(CWebStream* stream, Boolean jpeg);

    UInt32 GetUniqueID() const { return itsUniqueID; }
    void SetUniqueID(UInt32 id) { itsUniqueID = id; }
    void GetContentRect(Rect* rect) const { *rect = itsContentRect; }
    void SetContentRect(const Rect& rect) { itsContentRect = rect; }
    ChartSettings& Settings() { return itsSettings; }
    std::vector<ChartDataSet>& DataSets() { return itsDataSets; }
    const std::string& GetTitle() const { return itsTitle; }
    void SetTitle(const std::string& title);
    const std::string& GetEventLogName() const { return itsEventLogName; }
    void SetEventLogName(const std::string& name) { itsEventLogName = name; }
    void ForgetProvider(const CNetCollaborator* provider);

    // The chart contents of the map file ('ChW0'); the writer gives each
    // provider's object number (0 for none).
    typedef SInt32 (*ProviderNumber)(const ChartDataSet& set, void* data);
    void Save(CStream* stream, ProviderNumber number, void* data);
    // Reads what the loader's format version holds; the unique ID goes
    // through the loader's check; providers are found through the loader.
    void Load(CStream* stream, CTQFileLoader* loader);

protected:
    ~CStripChartWindow() override = default;

private:
    void BuildChart();

    static inline SInt32 cStripChartUntitledCount = 0;
    CStripChartFrame* itsChart = nullptr;
    Boolean itsChartBuilt = FALSE;
    Boolean itsRecordFollowsChart = FALSE;
    UInt32 itsUniqueID = 0;
    Rect itsContentRect = {0, 0, 0, 0};
    ChartSettings itsSettings;
    std::string itsTitle;
    std::vector<ChartDataSet> itsDataSets;
    std::string itsEventLogName;
};
