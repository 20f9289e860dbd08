// The view tree: enclosure, subviews, visibility and activation.
#include "CView.h"

#include <algorithm>
#include <iterator>

#include "CWindow.h"
#include "RCursor.h"
#include "SKHandleLock.h"
#include "UResource.h"
#include "XMemory.h"
#include "XPlatform.h"

CView* CView::cPreparedView = nullptr;
UInt32 CView::cDoubleClickTime = 30;
CView* gLastViewHit = nullptr;
SInt16 gClicks = 0;
EventRecord gLastMouseDown = {};
EventRecord gLastMouseUp = {};

namespace {
CView::MouseRegionProc sMouseRegionProc = nullptr;
// Where the last counted click fell, in the coordinates its view was
// given it (window coordinates for a window's views). gLastMouseDown
// keeps the event as the event loop had it, in global coordinates, which
// a view's parts are not measured in.
Point sViewLastHitWhere = {0, 0};
}  // namespace

// ---------------------------------------------------------------------------
// Construction

void CView::IView(CView* enclosure, CBureaucrat* supervisor) {
    IBureaucrat(supervisor);
    itsEnclosure = enclosure;
}

void CView::IViewRes(ResType type, SInt16 id, CView* enclosure, CBureaucrat* supervisor) {
    canBeGopher = FALSE;
    usingLongCoord = FALSE;
    ID = 0;
    Handle h = UResource::GetMutableResource(type, id);  // throws kErrResNotFound
    SKHandleLock lock(h);
    IViewTemp(enclosure, supervisor, RViewTemplate(*h, XGetHandleSize(h)));
}

void CView::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    viewData.Require(kViewTemplateLength);
    IBureaucrat(supervisor);
    itsEnclosure = enclosure;
    itsSubviews.clear();
    visible = viewData.GetBoolean(0);
    active = viewData.GetBoolean(2);
    wantsClicks = viewData.GetBoolean(4);
    usingLongCoord = FALSE;
}

void CView::Dispose() {
    // Each subview leaves this list as it goes; take them from the end so
    // the walk never reads a slot that moved.
    while (!itsSubviews.empty()) itsSubviews.back()->Dispose();
    if (itsEnclosure) itsEnclosure->RemoveSubview(this);
    itsEnclosure = nullptr;
    if (cPreparedView == this) cPreparedView = nullptr;
    if (gLastViewHit == this) gLastViewHit = nullptr;
    if (CWindow::cViewInDropArea == this) CWindow::cViewInDropArea = nullptr;
    CBureaucrat::Dispose();
}

// ---------------------------------------------------------------------------
// State

void CView::Show() {
    visible = TRUE;
    cPreparedView = nullptr;
}

void CView::Hide() {
    visible = FALSE;
    if (gGopher == this && itsSupervisor) itsSupervisor->BecomeGopher(TRUE);
    cPreparedView = nullptr;
}

Boolean CView::IsActive() { return active && (itsEnclosure == nullptr || itsEnclosure->IsActive()); }

Boolean CView::ReallyVisible() { return visible && (itsEnclosure == nullptr || itsEnclosure->ReallyVisible()); }

void CView::Activate() {
    active = TRUE;
    cPreparedView = nullptr;
    for (CView* view : std::vector<CView*>(itsSubviews)) {
        if (view->active && view->visible) {
            view->active = FALSE;
            view->Activate();
        }
    }
}

void CView::Deactivate() {
    active = FALSE;
    cPreparedView = nullptr;
    for (CView* view : std::vector<CView*>(itsSubviews)) {
        if (!view->visible) continue;
        Boolean was = view->active;
        view->Deactivate();
        view->active = was;
    }
    if (gGopher == this && itsSupervisor) itsSupervisor->BecomeGopher(TRUE);
}

void CView::UseLongCoordinates(Boolean on) {
    usingLongCoord = on;
    cPreparedView = nullptr;
}

// ---------------------------------------------------------------------------
// Geometry defaults

void CView::GetOrigin(SInt32* h, SInt32* v) {
    *h = 0;
    *v = 0;
}

void CView::GetFrame(LongRect*) {}

void CView::GetInterior(LongRect* interior) { GetFrame(interior); }

void CView::GetAperture(LongRect*) {}

Boolean CView::Contains(Point) { return FALSE; }

void CView::SubpaneLocation(SInt32 h, SInt32 v, SInt32* sh, SInt32* sv) {
    SInt32 oh = 0, ov = 0;
    GetOrigin(&oh, &ov);
    *sh = SInt32(UInt32(h) - UInt32(oh));
    *sv = SInt32(UInt32(v) - UInt32(ov));
}

void CView::FrameToGlobalR(const LongRect*, Rect*) {}

void CView::Prepare() { cPreparedView = this; }

// ---------------------------------------------------------------------------
// The tree

void CView::AddSubview(CView* view) { itsSubviews.push_back(view); }

void CView::RemoveSubview(CView* view) {
    // Looked for from the last: a view disposing its subviews goes from the
    // last one, so taking down a graph of many vertices stays linear.
    auto it = std::find(itsSubviews.rbegin(), itsSubviews.rend(), view);
    if (it != itsSubviews.rend()) itsSubviews.erase(std::next(it).base());
}

CView* CView::NthSubview(SInt32 n) const {
    if (n < 1 || n > SInt32(itsSubviews.size())) return nullptr;
    return itsSubviews[size_t(n - 1)];
}

CView* CView::FindSubview(Point point) {
    for (auto it = itsSubviews.rbegin(); it != itsSubviews.rend(); ++it) {
        CView* view = *it;
        if (view->visible && view->Contains(point)) return view->wantsClicks ? view : nullptr;
    }
    return nullptr;
}

CView* CView::MatchView(ViewMatchFunc match, void* data) {
    if (match(this, data)) return this;
    for (CView* view : itsSubviews)
        if (CView* found = view->MatchView(match, data)) return found;
    return nullptr;
}

CView* CView::FindViewByID(SInt32 id) {
    return MatchView([](CView* view, void* data) -> Boolean { return view->ID == *static_cast<SInt32*>(data); },
                     &id);
}

// ---------------------------------------------------------------------------
// Clicks, cursor and drags

void CView::DispatchClick(EventRecord* event) {
    if (CView* view = FindSubview(event->where)) {
        view->DispatchClick(event);
        return;
    }
    CountClicks(event);
    if (canBeGopher && gGopher != this && !BecomeGopher(TRUE)) return;
    Prepare();
    // Window to drawing coordinates, in 16 bits as the port has them: a
    // long-coordinate view draws with the port's own origin.
    SInt32 dh = 0, dv = 0;
    if (usingLongCoord) {
        if (gXGraphics) {
            Rect bounds;
            gXGraphics->GetAperture(&bounds);
            dh = bounds.left;
            dv = bounds.top;
        }
    } else {
        GetOrigin(&dh, &dv);
    }
    Point point = {SInt16(event->where.v + dv), SInt16(event->where.h + dh)};
    DoClick(point, SInt16(event->modifiers), event->when);
}

void CView::CountClicks(const EventRecord* event) {
    // The difference of ticks is signed, so a wrapped tick count still
    // counts, and so does a press queued before a tracking loop stamped the
    // release it let go (a quick double click, read in one batch).
    if (gLastViewHit == this && SInt32(event->when - gLastMouseUp.when) < SInt32(cDoubleClickTime) &&
        HitSamePart(sViewLastHitWhere, event->where))
        ++gClicks;
    else
        gClicks = 1;
    gLastViewHit = this;
    sViewLastHitWhere = event->where;
}

void CView::DoClick(Point, SInt16, UInt32) {}

CView::MouseRegionProc CView::SetMouseRegionProc(MouseRegionProc proc) {
    MouseRegionProc previous = sMouseRegionProc;
    sMouseRegionProc = proc;
    return previous;
}

void CView::DispatchCursor(Point point, RgnHandle mouseRgn) {
    if (CView* view = FindSubview(point)) {
        view->DispatchCursor(point, mouseRgn);
        return;
    }
    AdjustCursorOver(point, mouseRgn, TRUE);
}

void CView::AdjustCursorOver(Point point, RgnHandle mouseRgn, Boolean leaveSubviewsOut) {
    if (mouseRgn && sMouseRegionProc) {
        LongRect aperture;
        GetAperture(&aperture);
        Rect area;
        FrameToGlobalR(&aperture, &area);
        // Where a subview that takes clicks lies, another view sets the
        // cursor: the region leaves it out.
        std::vector<Rect> holes;
        for (CView* view : itsSubviews) {
            if (!leaveSubviewsOut || !view->visible || !view->wantsClicks) continue;
            LongRect frame;
            view->GetFrame(&frame);
            Rect global;
            view->FrameToGlobalR(&frame, &global);
            holes.push_back(global);
        }
        sMouseRegionProc(this, mouseRgn, &area, holes);
    }
    AdjustCursor(point, mouseRgn);
}

void CView::AdjustCursor(Point, RgnHandle) { RCursor::SetArrowCursor(); }

CView* CView::FindDropViewByCoord(DragReference drag, Point point) {
    for (auto it = itsSubviews.rbegin(); it != itsSubviews.rend(); ++it) {
        CView* view = *it;
        if (!view->visible || !view->Contains(point)) continue;
        if (view->DragWillAccept(drag)) return view->FindDropViewByCoord(drag, point);
        break;
    }
    return this;
}
