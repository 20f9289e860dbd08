// Dragging a strip chart through time: the chart follows the mouse
// horizontally from the scroll position it had when the button went down.
// Nothing to undo: the pane disposes the task after tracking.
#pragma once

#include "CMouseTask.h"
#include "LongRect.h"

class CStripChartPane;

class CStripChartScrollTask : public CMouseTask {
public:
    enum : SInt16 { kName = 1 };
    void IStripChartScrollTask(CStripChartPane* pane);
    // The chart panes of this program drag with this task.
    static void InstallForCharts();

    void BeginTracking(LongPt* start) override;
    void KeepTracking(LongPt* current, LongPt* previous, LongPt* start) override;
    void EndTracking(LongPt* current, LongPt* previous, LongPt* start) override;

protected:
    ~CStripChartScrollTask() override = default;

private:
    CStripChartPane* itsPane = nullptr;
    LongPt itsStartPosition = {0, 0};
    // The press point less the frame's top-left.
    LongPt itsGrab = {0, 0};
};
