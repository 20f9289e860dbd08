/*
 * Draws a rubber band while the mouse is tracked and selects by it on release. Between calls one
 * band, from the start to the last point handled, stands on the screen in XOR; KeepTracking and
 * EndTracking must draw exactly that band again to remove it.
 */
#include "CGraphSelectTask.h"

#include <algorithm>

#include "CGraphEditPane.h"
#include "CWindow.h"
#include "RCursor.h"
#include "XGraphics.h"

void CGraphSelectTask::IGraphSelectTask(CGraphEditPane* pane) {
    IGraphEditTask(kName, pane);
    itsPane = pane;
}

void CGraphSelectTask::SpanRect(const LongPt* a, const LongPt* b, LongRect* r) {
    r->left = std::min(a->h, b->h);
    // One past the farther point: h of 10 and 4 gives left 4 and right 11, and a press without
    // movement still spans one pixel.
    r->right = std::max(a->h, b->h) + 1;
    r->top = std::min(a->v, b->v);
    r->bottom = std::max(a->v, b->v) + 1;
}

void CGraphSelectTask::DrawBand(const LongPt* start, const LongPt* point) {
    if (!itsPane->GetWindow() || !gXGraphics) return;
    itsPane->Prepare();
    LongRect band;
    SpanRect(start, point, &band);
    Rect drawn;
    itsPane->FrameToQDR(&band, &drawn);
    Pattern gray;
    gXGraphics->GetGrayPat(&gray);
    gXGraphics->PenPat(&gray);
    gXGraphics->PenMode(patXor);
    gXGraphics->FrameRect(&drawn);
    // Resets the pen, or later drawing would go on in gray XOR.
    gXGraphics->PenNormal();
    if (CGraphEditPane::Tracker* tracker = itsPane->GetTracker()) tracker->Flush(itsPane, &drawn);
}

void CGraphSelectTask::BeginTracking(LongPt* start) {
    RCursor::SetCursorID(CGraphEditPane::kSelectCursor);
    DrawBand(start, start);
}

void CGraphSelectTask::KeepTracking(LongPt* current, LongPt* previous, LongPt* start) {
    const Boolean still = current->h == previous->h && current->v == previous->v;
    // A resting mouse is skipped to avoid flicker, unless it lies where the pane must keep
    // scrolling.
    if (still && !itsPane->IsAutoScrollLoc(current)) return;
    // Erased before AutoScroll moves the pixels under it.
    DrawBand(start, previous);
    itsPane->AutoScroll(current);
    DrawBand(start, current);
}

void CGraphSelectTask::EndTracking(LongPt* current, LongPt* previous, LongPt* start) {
    DrawBand(start, previous);
    RCursor::SetArrowCursor();
    LongRect band;
    SpanRect(start, current, &band);
    // Clamped, since a plain cast would wrap: 40000 becomes 32767.
    auto fit = [](SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); };
    const Rect r = {fit(band.top), fit(band.left), fit(band.bottom), fit(band.right)};
    itsPane->SelectRect(&r);
}
