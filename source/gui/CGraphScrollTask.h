// Hand scrolling of the map pane (the space bar held): the content
// follows the mouse, with the hand cursor (129), from the position the
// panorama had when the button went down. Nothing to undo: the caller
// disposes the task after tracking.
#pragma once

#include "CMouseTask.h"
#include "LongRect.h"

class CGraphEditPane;

class CGraphScrollTask : public CMouseTask {
public:
    enum : SInt16 { kName = 1 };
    void IGraphScrollTask(CGraphEditPane* pane);

    void BeginTracking(LongPt* start) override;
    void KeepTracking(LongPt* current, LongPt* previous, LongPt* start) override;
    void EndTracking(LongPt* current, LongPt* previous, LongPt* start) override;

protected:
    ~CGraphScrollTask() override = default;

private:
    CGraphEditPane* itsPane = nullptr;
    LongPt itsStartPosition = {0, 0};
    // The press point less the frame's top-left.
    LongPt itsGrab = {0, 0};
};
