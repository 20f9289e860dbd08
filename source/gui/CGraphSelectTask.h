// The rubber band of the map pane: while the button is held, a gray XOR
// rectangle from the press point to the mouse (the pane auto-scrolling
// near its edges, with the rubber-band cursor, 259); on release the
// vertices inside join the selection (SelectRect). The task changes
// nothing to undo: the caller disposes it after tracking.
#pragma once

#include "CGraphEditTask.h"
#include "LongRect.h"

class CGraphSelectTask : public CGraphEditTask {
public:
    enum : SInt16 { kName = 1 };
    void IGraphSelectTask(CGraphEditPane* pane);

    void BeginTracking(LongPt* start) override;
    void KeepTracking(LongPt* current, LongPt* previous, LongPt* start) override;
    void EndTracking(LongPt* current, LongPt* previous, LongPt* start) override;

    // The rectangle spanned by two points in any order, right and bottom
    // one past the farther point (frame coordinates).
    static void SpanRect(const LongPt* a, const LongPt* b, LongRect* r);

protected:
    ~CGraphSelectTask() override = default;

private:
    // The band from start to the point, in XOR: a second call erases it.
    void DrawBand(const LongPt* start, const LongPt* point);

    CGraphEditPane* itsPane = nullptr;
};
