#include "CGraphScrollTask.h"

#include "CGraphEditPane.h"
#include "RCursor.h"

void CGraphScrollTask::IGraphScrollTask(CGraphEditPane* pane) {
    ITask(kName);
    itsPane = pane;
}

void CGraphScrollTask::BeginTracking(LongPt* start) {
    RCursor::SetCursorID(CGraphEditPane::kHandCursor);
    itsPane->GetPosition(&itsStartPosition);
    LongRect frame;
    itsPane->GetFrame(&frame);
    itsGrab = LongPt{start->v - frame.top, start->h - frame.left};
}

// The frame moves with every scroll, so the mouse's place in the window
// is the current point less the frame's top-left now.
void CGraphScrollTask::KeepTracking(LongPt* current, LongPt*, LongPt*) {
    LongRect frame;
    itsPane->GetFrame(&frame);
    LongPt position = {itsStartPosition.v - ((current->v - frame.top) - itsGrab.v),
                       itsStartPosition.h - ((current->h - frame.left) - itsGrab.h)};
    LongPt now;
    itsPane->GetPosition(&now);
    if (now.h == position.h && now.v == position.v) return;
    itsPane->ScrollTo(&position, TRUE);
}

void CGraphScrollTask::EndTracking(LongPt* current, LongPt* previous, LongPt* start) {
    KeepTracking(current, previous, start);
    RCursor::SetArrowCursor();
}
