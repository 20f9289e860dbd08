#include "CStripChartScrollTask.h"

#include <algorithm>

#include "CStripChartPane.h"

void CStripChartScrollTask::IStripChartScrollTask(CStripChartPane* pane) {
    ITask(kName);
    itsPane = pane;
}

void CStripChartScrollTask::InstallForCharts() {
    CStripChartPane::SetScrollTaskMaker([](CStripChartPane* pane) -> CMouseTask* {
        return New<CStripChartScrollTask>(&CStripChartScrollTask::IStripChartScrollTask, pane);
    });
}

void CStripChartScrollTask::BeginTracking(LongPt* start) {
    itsPane->GetPosition(&itsStartPosition);
    LongRect frame;
    itsPane->GetFrame(&frame);
    itsGrab = LongPt{start->v - frame.top, start->h - frame.left};
}

// The frame moves with every scroll, so the mouse's place in the window
// is the current point less the frame's top-left now.
void CStripChartScrollTask::KeepTracking(LongPt* current, LongPt*, LongPt*) {
    LongRect frame;
    itsPane->GetFrame(&frame);
    LongPt position = {itsStartPosition.v, itsStartPosition.h - ((current->h - frame.left) - itsGrab.h)};
    // Not past either end of the chart's time.
    LongRect bounds;
    itsPane->GetBounds(&bounds);
    const SInt32 last = std::max<SInt32>(bounds.left, bounds.right - (frame.right - frame.left));
    position.h = std::clamp<SInt32>(position.h, bounds.left, last);
    LongPt now;
    itsPane->GetPosition(&now);
    if (now.h == position.h && now.v == position.v) return;
    itsPane->ScrollTo(&position, TRUE);
}

void CStripChartScrollTask::EndTracking(LongPt* current, LongPt* previous, LongPt* start) {
    KeepTracking(current, previous, start);
}
