/*
 * Lets the user drag an XOR band from an anchor vertex and turns the release into a graph edit.
 * DragEdge and DragExistingEdge each make a task and pass it to Track, where TrackMouse drives
 * BeginTracking, KeepTracking and EndTracking. Drawing is a toggle: a second ToggleBand at the
 * same point erases the first, so calls must pair up. EndTracking adds, moves or removes an edge
 * through the inherited edit methods, or shrinks the band when released over empty space. Track
 * then hands the task on or disposes it, depending on IsChanged.
 */
#include "CEdgeTask.h"

#include <cmath>
#include <vector>

#include "CEdge.h"
#include "CGraphEditPane.h"
#include "CVertexPane.h"
#include "LongRect.h"
#include "RCursor.h"
#include "TCLSystem.h"
#include "UCarbon.h"
#include "CSwitchboard.h"
#include "XGraphics.h"

namespace {

// The band's steps back, from the release point (1) to the end (0).
constexpr float kContractSteps[] = {1.0f, 0.75f, 0.5f, 0.35f, 0.2f, 0.15f, 0.1f, 0.05f, 0.02f, 0.0f};

// Shared by all tasks and refilled by each ZoomContractLine; a drag that ends on a vertex leaves
// the earlier steps here.
std::vector<Point> sLastContraction;

Point ToPoint(const LongPt* p) {
    Point q;
    LongToQDPt(p, &q);
    return q;
}

Boolean SamePoint(const LongPt* a, const LongPt* b) { return a->h == b->h && a->v == b->v; }

// Lets the window show what was drawn and waits one tick: through the
// event source, so a test's source decides how long a tick is.
void ShowAndHoldOneTick() {
    if (gXGraphics) UCarbon::QDFlushPortBuffer(gXGraphics, nullptr);
    CSwitchboard::PauseOneTick();
}

}  // namespace

// ---------------------------------------------------------------------------
// Making

void CEdgeTask::IEdgeCreateTask(CGraphEditPane* pane, CVertexPane* anchor) {
    XAssertText(anchor, "anchor");
    IGraphEditTask(kNameAddEdge, pane);
    itsGraph = pane;
    itsAnchor = anchor;
}

// A null itsEdge is what marks a task as drawing a new edge, so only this initializer sets it.
void CEdgeTask::IEdgeMoveTask(CGraphEditPane* pane, CEdge* edge) {
    XAssertText(edge, "edge");
    IGraphEditTask(kNameReattach, pane);
    itsGraph = pane;
    itsEdge = edge;
    itsAnchor = edge->GetV1();
    XAssertText(itsAnchor, "anchor");
}

// ---------------------------------------------------------------------------
// Following the mouse

void CEdgeTask::ToggleBand(Point p) {
    // The line starts at the anchor's outline point toward p, computed afresh from p. The same p
    // therefore gives the same line, and XOR cancels it, as long as the anchor and the scroll
    // position are unchanged between the two calls.
    if (!gXGraphics) return;
    Point from = itsAnchor->GetIncidentPt(p, nullptr);
    LongPt lFrom = {from.v, from.h}, lTo = {p.v, p.h};
    Point a, b;
    itsGraph->FrameToQD(&lFrom, &a);
    itsGraph->FrameToQD(&lTo, &b);
    gXGraphics->PenNormal();
    gXGraphics->PenMode(patXor);
    gXGraphics->MoveTo(a.h, a.v);
    gXGraphics->LineTo(b.h, b.v);
    gXGraphics->PenNormal();
}

void CEdgeTask::BeginTracking(LongPt* start) {
    RCursor::SetCursorID(kEdgeCursorID);
    itsGraph->Prepare();
    ToggleBand(ToPoint(start));
    if (gXGraphics) UCarbon::QDFlushPortBuffer(gXGraphics, nullptr);
}

void CEdgeTask::KeepTracking(LongPt* current, LongPt* previous, LongPt*) {
    // A resting mouse needs no redraw, except in an auto-scroll zone, where the graph must keep
    // scrolling under it.
    if (SamePoint(current, previous) && !itsGraph->IsAutoScrollLoc(current)) return;
    itsGraph->Prepare();
    ToggleBand(ToPoint(previous));
    // A scroll moves what is drawn, the band with it: it goes first and
    // comes back at the new place.
    itsGraph->AutoScroll(current);
    itsGraph->Prepare();
    ToggleBand(ToPoint(current));
    if (gXGraphics) UCarbon::QDFlushPortBuffer(gXGraphics, nullptr);
}

// A hidden vertex counts as empty space, so a release over it contracts the band.
CVertexPane* CEdgeTask::VertexAt(const LongPt* point) const {
    Point window;
    itsGraph->FrameToWind(point, &window);
    CVertexPane* v = itsGraph->FindVertexAtPoint(window);
    return v && v->IsVisible() ? v : nullptr;
}

void CEdgeTask::EndTracking(LongPt* current, LongPt* previous, LongPt*) {
    itsGraph->Prepare();
    // The band on screen still ends at previous, not at current, so this is the toggle that
    // removes it.
    ToggleBand(ToPoint(previous));
    if (gXGraphics) UCarbon::QDFlushPortBuffer(gXGraphics, nullptr);
    RCursor::SetArrowCursor();
    Point end = ToPoint(current);
    // Delete is tested before the target vertex, so it wins even when the release is over one. The
    // task ends here either way, without a contraction.
    if (itsEdge && TCLKeyIsDown(kDeleteKeyCode)) {
        // Only an edge the user drew goes; a link's edge stands for the
        // map's link.
        if (!itsEdge->GetLink()) RmvEdge(itsEdge);
        return;
    }
    if (CVertexPane* target = VertexAt(current)) {
        if (!itsEdge) {
            // A re-attached edge dropped on its anchor or on its present second end makes no edit,
            // and the band doesn't contract either.
            AddEdge(itsAnchor, target);
        } else if (target != itsAnchor) {
            CVertexPane* second = itsEdge->GetV2();
            XAssertText(second, "otherVertex");
            if (target != second) MoveEdge(itsEdge, second, target);
        }
        return;
    }
    if (!itsEdge) {
        ZoomContractLine(end, itsAnchor->GetIncidentPt(end, nullptr));
    } else {
        CVertexPane* other = itsEdge->GetV2();
        XAssertText(other, "otherVertex");
        // The band shrinks to where the old edge met its second vertex, seen from the anchor's
        // center.
        ZoomContractLine(end, other->GetIncidentPt(itsAnchor->GetCenter(), itsAnchor));
    }
}

void CEdgeTask::ZoomContractLine(Point from, Point to) {
    sLastContraction.clear();
    // Each point is to + t * (from - to). With from.h 101 and to.h 0, t = 0.75 gives 75.75, cut to
    // 75; the last step, t = 0, lands exactly on to. Toggling twice per step leaves no band
    // behind.
    for (float t : kContractSteps) {
        // Truncated toward zero, as the band's end points are.
        Point p = {SInt16(std::trunc(float(to.v) + t * float(from.v - to.v))),
                   SInt16(std::trunc(float(to.h) + t * float(from.h - to.h)))};
        sLastContraction.push_back(p);
        itsGraph->Prepare();
        ToggleBand(p);
        ShowAndHoldOneTick();
        itsGraph->Prepare();
        ToggleBand(p);
    }
    if (gXGraphics) {
        gXGraphics->PenNormal();
        UCarbon::QDFlushPortBuffer(gXGraphics, nullptr);
    }
}

const std::vector<Point>& CEdgeTask::GetLastContraction() { return sLastContraction; }

// ---------------------------------------------------------------------------
// Entry points

void CEdgeTask::Track(CGraphEditPane* pane, CEdgeTask* task, Point point) {
    try {
        pane->Prepare();
        LongRect pin;
        pane->GetBounds(&pin);
        LongPt start = {point.v, point.h};
        pane->TrackMouse(task, &start, &pin);
    } catch (...) {
        // The task hasn't been handed on yet, so it is disposed here before the exception
        // continues.
        task->Dispose();
        gClicks = 0;
        throw;
    }
    // Notify takes over a changed task; after either branch the task must not be used here again.
    if (task->IsChanged())
        pane->Notify(task);
    else
        task->Dispose();
    gClicks = 0;
}

void CEdgeTask::DragEdge(CGraphEditPane* pane, CVertexPane* vertex, Point point) {
    pane->NotifyClean(nullptr);
    Track(pane, New<CEdgeTask>(&CEdgeTask::IEdgeCreateTask, pane, vertex), point);
}

void CEdgeTask::DragExistingEdge(CGraphEditPane* pane, CEdge* edge, Point point) {
    pane->NotifyClean(nullptr);
    Track(pane, New<CEdgeTask>(&CEdgeTask::IEdgeMoveTask, pane, edge), point);
}
