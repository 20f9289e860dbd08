// Drawing a new edge and re-attaching an existing one with the mouse, on
// a graph in a window: a rubber band in XOR from the anchor vertex (where
// the edge starts) to the mouse, followed while the button is held, with
// cursor 258 and auto-scroll at the pane's edges.
//
// Released over a vertex, a new edge joins the anchor to it (none to the
// anchor itself); a re-attached edge moves its second end there (its
// first end is the anchor; a link's edge takes only a network vertex).
// Released over empty space, nothing changes and the band shrinks back
// (ZoomContractLine): to the anchor when drawing, to the edge's old
// second end when re-attaching. With Delete (key code 51) held at the
// release, a re-attached edge that shows no link is removed; a link's
// edge stays as it is.
//
// DragEdge and DragExistingEdge are where a press starts it, once the
// button was held 6 ticks (kMinDragTicks, the caller's check); they hand
// the task up the chain of command (Notify) when it changed something;
// otherwise it is disposed and there is nothing to undo. Either way the
// release does not count toward a double click (gClicks 0). Points are
// the graph pane's frame coordinates, which are the graph's own.
//
// Every band drawn is erased again before the task ends: the window
// shows no trace of it. Main thread only.
#pragma once

#include <vector>

#include "CGraphEditTask.h"

class CEdge;
class CGraphEditPane;
class CVertexPane;
struct LongPt;

class CEdgeTask : public CGraphEditTask {
public:
    enum : SInt16 { kNameAddEdge = 11, kNameReattach = 21, kEdgeCursorID = 258, kDeleteKeyCode = 51, kMinDragTicks = 6 };

    // A new edge from anchor.
    void IEdgeCreateTask(CGraphEditPane* pane, CVertexPane* anchor);
    // The edge's second end moves; its first end is the anchor.
    void IEdgeMoveTask(CGraphEditPane* pane, CEdge* edge);

    void BeginTracking(LongPt* start) override;
    void KeepTracking(LongPt* current, LongPt* previous, LongPt* start) override;
    void EndTracking(LongPt* current, LongPt* previous, LongPt* start) override;

    // The band shrinks from `from` to `to` in ten steps (t = 1 down to 0),
    // each drawn, shown, held one tick and erased.
    void ZoomContractLine(Point from, Point to);

    // The steps of the last ZoomContractLine, in graph coordinates (for
    // tests: each is where one step's band ended).
    static const std::vector<Point>& GetLastContraction();

    // Where a press on a vertex or an edge starts the band, once it was
    // held long enough (the caller's check): the task follows the mouse
    // and goes up the chain when it changed something. point is in the
    // graph's coordinates.
    static void DragEdge(CGraphEditPane* pane, CVertexPane* vertex, Point point);
    static void DragExistingEdge(CGraphEditPane* pane, CEdge* edge, Point point);

protected:
    ~CEdgeTask() override = default;

private:
    static void Track(CGraphEditPane* pane, CEdgeTask* task, Point point);
    // The band from the anchor's outline point toward p to p.
    void ToggleBand(Point p);
    CVertexPane* VertexAt(const LongPt* point) const;

    CGraphEditPane* itsGraph = nullptr;
    CVertexPane* itsAnchor = nullptr;
    CEdge* itsEdge = nullptr;
};
