// The view tree: enclosure, subviews, visibility and activation.
#include "CView.h"

#include <algorithm>

#include "XPlatform.h"

CView* CView::cPreparedView = nullptr;

// ---------------------------------------------------------------------------
// Construction

void CView::IView(CView* enclosure, CBureaucrat* supervisor) {
    IBureaucrat(supervisor);
    itsEnclosure = enclosure;
}

void CView::Dispose() {
    // Each subview leaves this list as it goes; take them from the end so
    // the walk never reads a slot that moved.
    while (!itsSubviews.empty()) itsSubviews.back()->Dispose();
    if (itsEnclosure) itsEnclosure->RemoveSubview(this);
    itsEnclosure = nullptr;
    if (cPreparedView == this) cPreparedView = nullptr;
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
    auto it = std::find(itsSubviews.begin(), itsSubviews.end(), view);
    if (it != itsSubviews.end()) itsSubviews.erase(it);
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

void CView::DoClick(Point, SInt16, UInt32) {}
