// A task that follows the mouse while the button is held: the pane's
// TrackMouse calls BeginTracking once with the start point, KeepTracking
// for every movement with the current point pinned to the pane's limits,
// and EndTracking once when the button is released. All points are frame
// coordinates of the pane; the tracking calls may change the current point.
//
// The tracking calls do nothing here, so a subclass that overrides none of
// them tracks without effect and is still done and notified as any task.
// There is no initialiser of its own: subclasses call ITask. Off screen
// nothing drives the tracking; the GUI does.
#pragma once

#include "CTask.h"

struct LongPt;

class CMouseTask : public CTask {
public:
    virtual void BeginTracking(LongPt* start);
    virtual void KeepTracking(LongPt* current, LongPt* previous, LongPt* start);
    virtual void EndTracking(LongPt* current, LongPt* previous, LongPt* start);

protected:
    ~CMouseTask() override = default;
};
