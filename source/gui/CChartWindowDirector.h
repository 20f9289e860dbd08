// The window of one strip chart of a map (window template 802): a
// director under the map's document that shows the document's chart
// (CStripChartWindow, the record the map file and the web use) in a
// floating window that takes activating clicks and never the activation
// of its map (the map shows and hides it with its own window). The
// chart's frame moves into the window while the director lives and back
// out when it goes, so the document's list of charts is the same in both
// programs. In the window the frame has a horizontal scroll bar, which
// scrolls the chart through its time as a drag of the plot does, the two
// placards at the bar's left and a size box; the window resizes by the
// box as by the window system's frame.
//
// A status window's statistic anchor opens a new chart of that data set
// through the opener installed at start-up (InstallChartWindows); the charts a
// map file holds get their windows when the map's window is made, hidden
// ones hidden. Hiding keeps window and chart; the window's close box asks
// first (caution alert, string list 7109): button 1 hides the chart,
// button 3 closes it for good (the chart leaves the map), anything else
// does nothing.
//
// Commands (the chart's double click is 170; the frame's placards carry
// menus 550 and 551): 170 the chart options dialog; 171 date labels,
// 172 24-hour time, 173 time labels, 174 day of week, 175 highlighted
// points, each toggled; 176 the legend; 177 print; 178 copy; 179 the chart
// log; an item of menu 551 sets the seconds between time ticks to that
// item's value. UpdateMenus enables them (179 while there is an event log
// list) and marks each flag that is on.
//
// A chart of no map (the About box's statistics) has its own window under
// the director owner that asked for it: the window owns the chart, shows
// it with the same commands (but no chart log, which a map names), and
// its close box closes both without a question; nothing of it is saved.
//
// Main thread only. Assertions (source/gui/CChartWindowDirector): "doc",
// "chart".
#pragma once

#include "CDirector.h"

class CStripChartData;
class CStripChartFrame;
class CStripChartPane;
class CStripChartWindow;
class CTQDoc;

class CChartWindowDirector : public CDirector {
public:
    enum : SInt16 { kWindowID = 802, kCloseAlert = 7109, kOptionsMenu = 550, kTimescaleMenu = 551 };
    enum : SInt32 {
        cmdChartOptions = 170,
        cmdToggleDate = 171,
        cmdToggle24Hour = 172,
        cmdToggleTime = 173,
        cmdToggleDayOfWeek = 174,
        cmdToggleDataPoints = 175,
        cmdToggleLegend = 176,
        cmdPrintChart = 177,
        cmdCopyChart = 178,
        cmdChartLog = 179
    };
    // The close alert's buttons.
    enum : SInt16 { kHideButton = 1, kCloseButton = 3 };

    // At start-up: the opener of status windows' anchors (a new chart of
    // the data set in the map whose document owner is, shown in front),
    // the chart's scroll drag and the legend's clicks.
    static void InstallChartWindows();
    // A new chart of the data set in the document, in its window, shown.
    static CChartWindowDirector* OpenNewChart(CTQDoc* doc, CStripChartData* data);
    // Windows for the document's charts that have none (a map just read);
    // hidden charts stay hidden.
    static void OpenChartsOf(CTQDoc* doc);
    // A new chart of the data set that belongs to no map, in a window of
    // its own under the owner, shown in front.
    static CChartWindowDirector* OpenOwnChart(CDirectorOwner* owner, CStripChartData* data);
    // The director showing the chart; NULL when none.
    static CChartWindowDirector* FindFor(CTQDoc* doc, CStripChartWindow* chart);

    void IChartWindowDirector(CTQDoc* doc, CStripChartWindow* chart);
    // The window of a chart of no map, which it owns from now on.
    void IOwnChartWindowDirector(CDirectorOwner* owner, CStripChartWindow* chart);
    void Dispose() override;

    void CloseWind(CWindow* window) override;
    void DoCommand(SInt32 theCommand) override;
    void UpdateMenus() override;

    // Hides the window; the chart stays in the map, marked hidden.
    virtual void HideChart();
    // Shows the window in front and clears the hidden mark.
    virtual void ShowChart();
    // The chart leaves the map, then the window goes.
    virtual void CloseChartForGood();
    // 178: the chart's picture (580 x 300, the newest data, no title) as
    // PNG bytes on the clipboard ('PICT'), replacing what it held.
    virtual void CopyChart();
    // 177: the chart on one page, with the map's printer settings.
    virtual void PrintChart();
    // 170: the chart options dialog; accepted, the chart is laid out again
    // and the window takes its title.
    virtual void EditChartOptions();
    // 179: the chart's log file in the event log dialog. A chart without
    // one is offered a new chart log ("Untitled Chart", made unique);
    // accepted, the log joins the event log list, writes the chart's line
    // at its interval and the map names it; cancelled, it is dropped. A
    // chart that has a log edits that one: a chart feeds one log, the one
    // its map names.
    virtual void EditChartLogFile();

    // NULL for a chart of no map.
    CTQDoc* GetDocument() const { return itsDoc; }
    CStripChartWindow* GetChartWindow() const { return itsChart; }
    CStripChartFrame* GetFrame() const { return itsFrame; }
    CStripChartPane* GetChartPane() const;

protected:
    ~CChartWindowDirector() override = default;

    virtual void BuildWindow();
    // The map is marked changed, when the chart has one.
    void MapChanged();

    CTQDoc* itsDoc = nullptr;
    // A chart of no map: disposed with the window.
    Boolean itsOwnsChart = FALSE;
    CStripChartWindow* itsChart = nullptr;
    CStripChartFrame* itsFrame = nullptr;
};
