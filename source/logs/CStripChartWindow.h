// A strip chart of a map as the map file and the daemon keep it: its
// unique ID, content rectangle and settings (scales, ticks, what is shown,
// title), its data sets (each a statistic of a link or device, with its
// colour, line width and title) and the event log tied to it. Drawing and
// the chart data come with the map and chart drawing.
//
// The map document owns its charts. A data set does not own its provider;
// a provider that leaves the map must be forgotten (ForgetProvider).
#pragma once

#include <string>
#include <vector>

#include "CCollaborator.h"
#include "XGeometry.h"

class CNetCollaborator;
class CStream;
class CTQFileLoader;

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

    UInt32 GetUniqueID() const { return itsUniqueID; }
    void SetUniqueID(UInt32 id) { itsUniqueID = id; }
    void GetContentRect(Rect* rect) const { *rect = itsContentRect; }
    void SetContentRect(const Rect& rect) { itsContentRect = rect; }
    ChartSettings& Settings() { return itsSettings; }
    std::vector<ChartDataSet>& DataSets() { return itsDataSets; }
    const std::string& GetTitle() const { return itsTitle; }
    void SetTitle(const std::string& title) { itsTitle = title; }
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
    UInt32 itsUniqueID = 0;
    Rect itsContentRect = {0, 0, 0, 0};
    ChartSettings itsSettings;
    std::string itsTitle;
    std::vector<ChartDataSet> itsDataSets;
    std::string itsEventLogName;
};
