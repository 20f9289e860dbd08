// Dragging one end of a wire vertex in a window: the mouse half of the
// resize task. While the button is held a 4-pixel black line in XOR runs
// from the end that stays (the anchor) to the mouse, with auto-scroll at
// the pane's edges; at the release it is erased and the free end goes
// where the mouse is, snapped into the anchor's row or column when within
// 4 pixels of it (CVertexResizeTask). With Option held at the release
// (or Ctrl+Shift, as window managers take Alt-drags) the wire is then
// trimmed or extended to the vertices attached to it, announced as a
// second step.
//
// DragWire runs the drag and hands the task up the chain of command
// (Notify): one Undo puts the wire back as it was before the press.
// Points are the graph's coordinates. Main thread only.
#pragma once

#include "CVertexTask.h"

class CWireResizeTask : public CVertexResizeTask {
public:
    void IWireResizeTask(CGraphEditPane* pane, CVertexPane* wire, Point anchor);

    void BeginTracking(LongPt* start) override;
    void KeepTracking(LongPt* current, LongPt* previous, LongPt* start) override;
    void EndTracking(LongPt* current, LongPt* previous, LongPt* start) override;

    // The press on a wire near one of its ends: anchor is the other end.
    static void DragWire(CGraphEditPane* pane, CVertexPane* wire, Point anchor, Point start);
    // Option, or Ctrl and Shift together, held now.
    static Boolean OptionKeyHeld();

protected:
    ~CWireResizeTask() override = default;

private:
    void ToggleOutline(const LongPt* point);
};
