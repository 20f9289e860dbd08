// The edge tool's half of the map pane's tracker: drawing a new edge from
// a vertex, re-attaching an existing one, dragging a wire's end, and the
// burst of frames that draws the eye to a vertex.
#include "CGraphTracker.h"

#include "CEdgeTask.h"
#include "CVertexPane.h"
#include "CWireResizeTask.h"
#include "LongRect.h"
#include "CSwitchboard.h"
#include "XGraphics.h"
#include "XPointRect.h"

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

void CGraphTracker::AttractUserAttention(CGraphEditPane* pane, CVertexPane* vertex) {
    pane->Prepare();
    if (!gXGraphics) return;
    const Point ul = vertex->GetUpperLeft(), lr = vertex->GetLowerRight();
    const LongRect frame = {ul.v, ul.h, lr.v, lr.h};
    Rect r;
    pane->FrameToQDR(&frame, &r);
    Pattern black;
    gXGraphics->GetBlackPat(&black);
    auto frameOnce = [&] {
        pane->Prepare();
        gXGraphics->PenNormal();
        gXGraphics->PenMode(patXor);
        gXGraphics->PenPat(&black);
        gXGraphics->PenSize(2, 2);
        gXGraphics->FrameRect(&r);
        gXGraphics->PenNormal();
        Flush(pane);
    };
    // One tick through the event source, whose clock a test may hold.
    auto holdOneTick = [] {
        CSwitchboard::PauseOneTick();
    };
    for (int step = 0; step < 10; ++step) {
        InsetRect(&r, -4, -4);
        frameOnce();
        holdOneTick();
    }
    // Each frame drawn again in XOR is taken away.
    for (int step = 0; step < 10; ++step) {
        holdOneTick();
        frameOnce();
        InsetRect(&r, 4, 4);
    }
}
