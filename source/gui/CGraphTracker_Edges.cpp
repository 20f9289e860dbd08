// The edge tool's half of the map pane's tracker: drawing a new edge from
// a vertex, re-attaching an existing one, and dragging a wire's end.
#include "CGraphTracker.h"

#include "CEdgeTask.h"
#include "CWireResizeTask.h"

void CGraphTracker::DragEdge(CGraphEditPane* pane, CVertexPane* vertex, Point point) {
    if (!pane->CheckMinDragTime(CEdgeTask::kMinDragTicks)) return;
    CEdgeTask::DragEdge(pane, vertex, point);
}

void CGraphTracker::DragExistingEdge(CGraphEditPane* pane, CEdge* edge, Point point) {
    if (!pane->CheckMinDragTime(CEdgeTask::kMinDragTicks)) return;
    CEdgeTask::DragExistingEdge(pane, edge, point);
}

void CGraphTracker::DragWire(CGraphEditPane* pane, CVertexPane* wire, Point anchor, Point start) {
    CWireResizeTask::DragWire(pane, wire, anchor, start);
}
