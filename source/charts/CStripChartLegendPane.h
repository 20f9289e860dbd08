// The strip above a chart's plot: a coloured box and the title of each
// data set, in rows from the left, and, when the chart shows its title,
// the current date and time at the right and the chart title centred.
// Layout: entries start at x = 1, each followed by 10 pixels; an entry
// that is not the first of its row and would reach the pane's width opens
// a new row. Height: rows x legend line + 4 (one empty row without data
// sets), 5 with the legend hidden, plus title line + 4 with the title.
// The daemon takes no clicks or drags here. Main thread only.
#pragma once

#include <vector>

#include "CPane.h"

class CStripChartFrame;
class CStripChartPane;

class CStripChartLegendPane : public CPane {
public:
    enum : SInt16 { kLegendSize = 9, kTitleSize = 12 };

    void IStripChartLegendPane(CStripChartFrame* frame, CStripChartPane* chart);

    // Measures the titles and places the pane from left, at its height.
    void Recalibrate(SInt32 left);
    // Recomputes the height without measuring; true when it changed.
    Boolean Resized();
    void Draw(Rect* area) override;

    void CalcLegendWidths();
    SInt16 CalcLegendHeight();
    SInt16 GetLegendWidth(SInt32 n) const;
    void GetLegendBoxRect(SInt32 h, SInt32 baseline, Rect* box) const;
    SInt16 GetLegendLineHeight() const { return itsLegendLineHeight; }

    // Clicks (the program with chart windows tracks them: SetClickTracker;
    // without a tracker, as in the daemon, a click does nothing). The
    // entry under a point of drawing coordinates: its number from 1, its
    // colour box and its whole place (the box to the entry's end, at most
    // the pane's right edge, one legend line high); 0 when none, or when
    // the legend is hidden.
    SInt32 FindLegendEntry(Point where, Rect* box, Rect* entry);
    void DoClick(Point where, SInt16 modifiers, UInt32 when) override;
    // Set n shown or hidden, then its entry and the plot drawn again.
    void ToggleEntry(SInt32 n);
    // Every set shown (or hidden).
    void SetAllVisible(Boolean visible);
    using ClickTracker = void (*)(CStripChartLegendPane* legend, SInt32 n, Point where, SInt16 modifiers);
    static ClickTracker SetClickTracker(ClickTracker tracker);
    CStripChartFrame* GetChartFrame() const { return itsFrame_; }
    CStripChartPane* GetChart() const { return itsChart; }
    SInt16 GetTitleLineHeight() const { return itsTitleLineHeight; }

protected:
    ~CStripChartLegendPane() override = default;

private:
    SInt16 CalcHeight();
    // Each entry in its place: visit(n, colour box, entry width) until it
    // answers TRUE.
    template <class Visit>
    void ForEachEntry(Visit visit);
    void DrawChartLegend();
    void DrawChartTitle();
    Boolean DrawLegendBox(const Rect* box, SInt32 n);

    CStripChartFrame* itsFrame_ = nullptr;
    CStripChartPane* itsChart = nullptr;
    SInt16 itsTitleAscent = 0;
    SInt16 itsTitleLineHeight = 0;
    SInt16 itsLegendAscent = 0;
    SInt16 itsLegendLineHeight = 0;
    std::vector<SInt16> itsLegendWidths;
    static inline ClickTracker cClickTracker = nullptr;
};
