/*
 * Drags a wire's free end with a line in XOR mode, where drawing the same line twice restores the
 * pixels. DragWire makes the task and passes it to the pane's TrackMouse; BeginTracking draws the
 * first line, KeepTracking moves it and EndTracking takes the last one away before the base class
 * finishes the resize. Each line drawn therefore needs exactly one erase, at the point it was
 * drawn to.
 */
#include "CWireResizeTask.h"

#include "CGraphEditPane.h"
#include "LongRect.h"
#include "TCLSystem.h"
#include "UCarbon.h"
#include "XGraphics.h"

namespace {

constexpr SInt16 kOptionKeyCode = 58, kCommandKeyCode = 55, kShiftKeyCode = 56;

}  // namespace

void CWireResizeTask::IWireResizeTask(CGraphEditPane* pane, CVertexPane* wire, Point anchor) {
    IVertexResizeTask(pane, wire, anchor);
}

Boolean CWireResizeTask::OptionKeyHeld() {
    return TCLKeyIsDown(kOptionKeyCode) || (TCLKeyIsDown(kCommandKeyCode) && TCLKeyIsDown(kShiftKeyCode));
}

void CWireResizeTask::ToggleOutline(const LongPt* point) {
    if (!gXGraphics) return;
    Point anchor = GetAnchor();
    LongPt from = {anchor.v, anchor.h};
    Point a, b;
    itsPane->FrameToQD(&from, &a);
    itsPane->FrameToQD(point, &b);
    gXGraphics->PenNormal();
    gXGraphics->PenSize(4, 4);
    gXGraphics->PenMode(patXor);
    // The pen hangs right and down from the point: offset by half its
    // width, the line is centred on the segment.
    gXGraphics->MoveTo(SInt16(a.h - 2), SInt16(a.v - 2));
    gXGraphics->LineTo(SInt16(b.h - 2), SInt16(b.v - 2));
    gXGraphics->PenNormal();
}

void CWireResizeTask::BeginTracking(LongPt* start) {
    itsPane->Prepare();
    ToggleOutline(start);
    if (gXGraphics) UCarbon::QDFlushPortBuffer(gXGraphics, nullptr);
}

void CWireResizeTask::KeepTracking(LongPt* current, LongPt* previous, LongPt*) {
    // A resting mouse still goes on while it is in the auto-scroll zone, or scrolling would stop
    // until the next move.
    if (current->h == previous->h && current->v == previous->v && !itsPane->IsAutoScrollLoc(current)) return;
    itsPane->Prepare();
    // The old line is erased before AutoScroll, while points still map to the pixels it was drawn
    // on; afterwards the XOR would miss it.
    ToggleOutline(previous);
    itsPane->AutoScroll(current);
    itsPane->Prepare();
    ToggleOutline(current);
    if (gXGraphics) UCarbon::QDFlushPortBuffer(gXGraphics, nullptr);
}

void CWireResizeTask::EndTracking(LongPt* current, LongPt* previous, LongPt* start) {
    itsPane->Prepare();
    ToggleOutline(previous);
    if (gXGraphics) UCarbon::QDFlushPortBuffer(gXGraphics, nullptr);
    CVertexResizeTask::EndTracking(current, previous, start);
    // Comes after the base class has placed the end, so the cleanup starts from the new geometry.
    if (OptionKeyHeld()) CleanupWire();
}

void CWireResizeTask::DragWire(CGraphEditPane* pane, CVertexPane* wire, Point anchor, Point start) {
    CWireResizeTask* task = New<CWireResizeTask>(&CWireResizeTask::IWireResizeTask, pane, wire, anchor);
    try {
        pane->Prepare();
        LongRect pin;
        pane->GetMaxBounds(&pin);
        LongPt from = {start.v, start.h};
        pane->TrackMouse(task, &from, &pin);
    } catch (...) {
        // Until Notify takes the task it belongs to this call, so a throw while tracking must
        // dispose it here.
        task->Dispose();
        throw;
    }
    pane->Notify(task);
    pane->UpdateScrollBars();
}
