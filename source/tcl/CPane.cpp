// Panes: geometry, coordinate conversions, drawing into the current
// surface and printing.
#include "CPane.h"

#include <algorithm>
#include <vector>

#include "CEnvironment.h"
#include "CMouseTask.h"
#include "CPrinter.h"
#include "CWindow.h"
#include "TCLSystem.h"
#include "XDateTime.h"
#include "XGraphics.h"
#include "XPlatform.h"
#include "XPointRect.h"

// The page being printed, in window coordinates. PrintPage sets it before drawing and zeroes it
// afterwards; PrepareToPrint reads it for the page clip.
Rect CPane::cPageArea = {0, 0, 0, 0};

namespace {

// Takes 64 bits so that the difference of two 32-bit coordinates cannot overflow before it is
// clamped: 40000 gives 32767.
SInt16 Clamp16(SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction

void CPane::IPane(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth, SInt16 theHeight, SInt32 theHEncl,
                  SInt32 theVEncl, SizingOption theHSizing, SizingOption theVSizing) {
    IView(enclosure, supervisor);
    width = theWidth;
    height = theHeight;
    hEncl = theHEncl;
    vEncl = theVEncl;
    hSizing = theHSizing;
    vSizing = theVSizing;
    autoRefresh = TRUE;
    printClip = printClipFrame;
    visible = TRUE;
    active = TRUE;
    // Must come last, because it computes the frame and aperture from the sizes and the place set
    // above.
    IPaneX();
}

void CPane::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    viewData.Require(kPaneTemplateLength);
    CView::IViewTemp(enclosure, supervisor, viewData);
    width = viewData.GetShort(6);
    height = viewData.GetShort(8);
    hEncl = viewData.GetShort(10);
    vEncl = viewData.GetShort(12);
    hSizing = SizingOption(viewData.GetShort(14));
    vSizing = SizingOption(viewData.GetShort(16));
    autoRefresh = viewData.GetBoolean(18);
    printClip = ClipOption(viewData.GetShort(20));
    IPaneX();
}

// The shared end of both initialisers: joins the enclosure, takes over its window and computes the
// geometry.
void CPane::IPaneX() {
    itsBorder = nullptr;
    CView* enclosure = GetEnclosure();
    if (enclosure) {
        enclosure->AddSubview(this);
        // A pane inside a pane inherits window and port. One placed directly in a window takes the
        // window alone, and GetPort then falls back on the window's surface.
        if (auto* pane = dynamic_cast<CPane*>(enclosure)) {
            itsWindow = pane->itsWindow;
            itsPort = pane->itsPort;
        } else if (auto* window = dynamic_cast<CWindow*>(enclosure)) {
            itsWindow = window;
        }
    }
    printing = FALSE;
    // The frame comes first: the aperture is the frame cut by the enclosure's aperture, and
    // converting that needs the origin CalcFrame sets.
    CalcFrame();
    CalcAperture();
    itsEnvironment = nullptr;
    undimmed = TRUE;
}

void CPane::MoveInto(CView* enclosure, CBureaucrat* supervisor) {
    // Leaves the old enclosure's list before joining the new one, so the pane is not listed in
    // both.
    if (CView* old = GetEnclosure()) old->RemoveSubview(this);
    itsEnclosure = enclosure;
    itsSupervisor = supervisor;
    CWindow* window = nullptr;
    XGraphics* port = nullptr;
    if (enclosure) {
        enclosure->AddSubview(this);
        if (auto* pane = dynamic_cast<CPane*>(enclosure)) {
            window = pane->itsWindow;
            port = pane->itsPort;
        } else if (auto* w = dynamic_cast<CWindow*>(enclosure)) {
            window = w;
        }
    }
    // The panes inside take the window with it.
    std::vector<CPane*> panes = {this};
    while (!panes.empty()) {
        CPane* pane = panes.back();
        panes.pop_back();
        pane->itsWindow = window;
        pane->itsPort = port;
        for (CView* view : pane->GetSubviews())
            if (auto* inner = dynamic_cast<CPane*>(view)) panes.push_back(inner);
    }
    // hEncl and vEncl are unchanged, so the pane takes the same place in the new enclosure that it
    // had in the old one; its origin is worked out again from there.
    CalcFrame();
    CalcAperture();
    ForceNextPrepare();
}

// The pane owns its environment and its border. Both end before CView::Dispose, after which the
// pane's fields can no longer be used.
void CPane::Dispose() {
    CObject::ForgetCObject(&itsEnvironment);
    if (itsBorder) itsBorder->Dispose();
    itsBorder = nullptr;
    CView::Dispose();
}

// ---------------------------------------------------------------------------
// Accessors

void CPane::GetOrigin(SInt32* h, SInt32* v) {
    *h = hOrigin;
    *v = vOrigin;
}

void CPane::GetLengths(SInt16* w, SInt16* h) const {
    *w = width;
    *h = height;
}

void CPane::GetPixelExtent(SInt32* h, SInt32* v) {
    *h = width;
    *v = height;
}

// Only the border's area is drawn again: the aperture is validated unless
// it was waiting for an update already.
void CPane::SetBorder(CPaneBorder* border) {
    Rect aperture;
    FrameToWindR(&itsAperture, &aperture);
    // Asked before the border is invalidated, since that rectangle can cover the aperture and
    // would make the answer true. An update that was already waiting must not be cancelled by the
    // ValidRect at the end.
    Boolean pending = itsWindow && itsWindow->RectPendingUpdate(&aperture);
    Rect frame;
    FrameToWindR(&itsFrame, &frame);
    // The pane takes over the new border and disposes the old one. Setting the same border again
    // just redraws it, and NULL removes the border.
    if (itsBorder && itsBorder != border) {
        InvalBorderRect(itsBorder, frame);
        itsBorder->Dispose();
    }
    itsBorder = border;
    if (itsBorder) InvalBorderRect(itsBorder, frame);
    if (itsWindow && !pending) itsWindow->ValidRect(&aperture);
}

// frame is a copy, which CalcBorderRect turns into the outer rectangle. The whole of it is
// invalidated, not just the border's edge, which is why SetBorder validates the aperture
// afterwards.
void CPane::InvalBorderRect(CPaneBorder* border, Rect frame) {
    if (!itsWindow) return;
    border->CalcBorderRect(&frame);
    itsWindow->InvalRect(&frame);
}

// Without an enclosure the origin is 0, so enclosure and window coordinates are the same.
void CPane::EnclosureOrigin(SInt32* h, SInt32* v) const {
    *h = 0;
    *v = 0;
    if (itsEnclosure) itsEnclosure->GetOrigin(h, v);
}

// ---------------------------------------------------------------------------
// Geometry

void CPane::SetFrameOrigin(SInt32 h, SInt32 v) {
    SInt32 w = itsFrame.right - itsFrame.left, ht = itsFrame.bottom - itsFrame.top;
    SetLongRect(&itsFrame, h, v, h + w, v + ht);
    // Clearing cPreparedView makes the next Prepare set the surface's origin and clip afresh;
    // otherwise TakePort could return early and leave the old ones in force. The other geometry
    // methods clear it for the same reason.
    cPreparedView = nullptr;
}

void CPane::SetLengths(SInt16 theWidth, SInt16 theHeight, Boolean redraw) {
    XAssert(theWidth >= 0);
    XAssert(theHeight >= 0);
    // delta holds the movement of each edge, not a rectangle. Going from width 100 to 120 gives
    // right = 20, and with left and top at 0 the upper left corner stays put.
    Rect delta = {0, 0, SInt16(theHeight - height), SInt16(theWidth - width)};
    ChangeSize(&delta, redraw);
}

// SubpaneLocation turns the place in the enclosure into window coordinates, and the origin is its
// negative, because window = frame - origin. A pane at window 30 gets hOrigin -30, and its frame
// coordinate 5 shows at 5 + 30 = 35.
void CPane::CalcFrame() {
    SetLongRect(&itsFrame, 0, 0, width, height);
    SInt32 sh = 0, sv = 0;
    if (itsEnclosure) itsEnclosure->SubpaneLocation(hEncl, vEncl, &sh, &sv);
    hOrigin = -sh;
    vOrigin = -sv;
    cPreparedView = nullptr;
}

// The frame starts at 0 again, so a moved left or top edge goes into the origin. With width 100 at
// window 30, left = -10 gives width 110 and hOrigin -20: the left edge shows at 20 and the right
// edge stays at 130.
void CPane::ResizeFrame(const Rect* delta) {
    width = SInt16(width + delta->right - delta->left);
    height = SInt16(height + delta->bottom - delta->top);
    SetLongRect(&itsFrame, 0, 0, width, height);
    hOrigin -= delta->left;
    vOrigin -= delta->top;
    cPreparedView = nullptr;
}

void CPane::CalcAperture() {
    LongRect old = itsAperture;
    LongRect r = itsFrame;
    if (itsEnclosure) {
        LongRect encl;
        itsEnclosure->GetAperture(&encl);
        // The enclosure's aperture is in the enclosure's own coordinates and must be converted
        // before it can be cut with this frame.
        EnclToFrameR(&encl);
        SectLongRect(&encl, &itsFrame, &r);
    }
    itsAperture = r;
    cPreparedView = nullptr;
    // The panes inside are recomputed just when this aperture changed, which spares the whole
    // subtree otherwise.
    if (!EqualLongRect(&old, &itsAperture))
        for (CView* view : std::vector<CView*>(itsSubviews))
            if (auto* pane = dynamic_cast<CPane*>(view)) pane->CalcAperture();
}

void CPane::Place(SInt32 h, SInt32 v, Boolean redraw) {
    hEncl = h;
    vEncl = v;
    SInt32 sh = 0, sv = 0;
    if (itsEnclosure) itsEnclosure->SubpaneLocation(h, v, &sh, &sv);
    // The pane now shows at itsFrame.left - hOrigin and should show at sh, and the difference is
    // the distance to move. With frame left 0, hOrigin -30 and sh 50 that is 20.
    Offset(hOrigin - itsFrame.left + sh, vOrigin - itsFrame.top + sv, redraw);
}

// Moves the pane by a distance in window coordinates. With redraw, it is invalidated once at the
// old place and once at the new, so the first Refresh must run before the origin changes.
void CPane::Offset(SInt32 dh, SInt32 dv, Boolean redraw) {
    if (redraw) {
        Refresh();
        RefreshBorder();
    }
    hOrigin -= dh;
    vOrigin -= dv;
    SInt32 eh = 0, ev = 0;
    EnclosureOrigin(&eh, &ev);
    // Works the place in the enclosure back from the new origin. With frame left 0, enclosure
    // origin -20 and hOrigin -50, hEncl is 0 - 20 + 50 = 30.
    hEncl = itsFrame.left + eh - hOrigin;
    vEncl = itsFrame.top + ev - vOrigin;
    CalcAperture();
    if (redraw) {
        Refresh();
        RefreshBorder();
    }
    // Origins are relative to the window, so the panes inside must move by the same distance. This
    // enclosure's origin has moved already, so their hEncl and vEncl come out unchanged. The list
    // is walked as a copy, so changes to itsSubviews do not upset the loop.
    for (CView* view : std::vector<CView*>(itsSubviews))
        if (auto* pane = dynamic_cast<CPane*>(view)) pane->Offset(dh, dv, FALSE);
}

void CPane::ChangeSize(const Rect* delta, Boolean redraw) {
    if (redraw) {
        Refresh();
        RefreshBorder();
    }
    // Kept because ResizeFrame changes both frame and origin, and the old border can be placed
    // only with the old pair.
    LongRect oldAperture = itsAperture, oldFrame = itsFrame;
    SInt32 oldH = hOrigin, oldV = vOrigin;
    ResizeFrame(delta);
    CalcAperture();
    if (redraw) {
        Refresh();
        RefreshBorder();
        // Only what the resize uncovered is drawn again: the part of the
        // aperture that showed before and still shows is validated, and
        // so is the part the old and new border rectangles share.
        if (!autoRefresh && itsWindow && ReallyVisible()) {
            LongRect kept;
            if (SectLongRect(&oldAperture, &itsAperture, &kept)) {
                Rect r;
                FrameToWindR(&kept, &r);
                itsWindow->ValidRect(&r);
            }
            if (itsBorder) {
                // Converted by hand with the saved origin, as FrameToWindR would apply the new
                // one.
                Rect before = {Clamp16(SInt64(oldFrame.top) - oldV), Clamp16(SInt64(oldFrame.left) - oldH),
                               Clamp16(SInt64(oldFrame.bottom) - oldV), Clamp16(SInt64(oldFrame.right) - oldH)};
                Rect after;
                FrameToWindR(&itsFrame, &after);
                itsBorder->CalcBorderRect(&before);
                itsBorder->CalcBorderRect(&after);
                Rect both;
                if (SectRect(&before, &after, &both)) itsWindow->ValidRect(&both);
            }
        }
    }
    // Each pane inside gets the same edge movements and answers them by its own sizing options.
    for (CView* view : std::vector<CView*>(itsSubviews))
        if (auto* pane = dynamic_cast<CPane*>(view)) pane->AdjustToEnclosure(delta);
}

// Turns the enclosure's edge movements into a move or a resize, each axis on its own. If the
// enclosure's right edge moves by 20, a pane with sizingFollowRight moves by 20, an elastic one
// grows by 20, and one with sizingFollowLeft stays. Other options leave their axis alone.
void CPane::AdjustToEnclosure(const Rect* delta) {
    SInt32 h = 0, v = 0;
    Rect size = {0, 0, 0, 0};
    Boolean moved = FALSE, resized = FALSE;
    switch (hSizing) {
        case sizingFollowLeft:
            h = delta->left;
            moved = h != 0;
            break;
        case sizingFollowRight:
            h = delta->right;
            moved = h != 0;
            break;
        case sizingElastic:
            size.left = delta->left;
            size.right = delta->right;
            resized = size.left != 0 || size.right != 0;
            break;
        default:
            break;
    }
    switch (vSizing) {
        case sizingFollowTop:
            v = delta->top;
            moved = moved || v != 0;
            break;
        case sizingFollowBottom:
            v = delta->bottom;
            moved = moved || v != 0;
            break;
        case sizingElastic:
            size.top = delta->top;
            size.bottom = delta->bottom;
            resized = resized || size.top != 0 || size.bottom != 0;
            break;
        default:
            break;
    }
    if (moved) {
        // Both can apply at once, as when a pane follows the right edge and is elastic vertically.
        Offset(h, v, TRUE);
        if (resized) ChangeSize(&size, TRUE);
    } else if (resized) {
        ChangeSize(&size, TRUE);
    } else {
        // Even a pane that keeps its place and size can show more or less of itself now. The other
        // branches recompute the aperture within Offset and ChangeSize.
        CalcAperture();
    }
}

// The enclosure's origin moved by (dh, dv): a pane moves with the content
// on screen (its origin follows, its place in the enclosure stays), except
// on a sticky axis, where it keeps its place in the window and so its place
// in the enclosure moves by the amount.
void CPane::EnclosureScrolled(SInt32 dh, SInt32 dv) {
    SInt32 mh = hSizing == sizingSticky ? 0 : dh;
    SInt32 mv = vSizing == sizingSticky ? 0 : dv;
    // Offset subtracts its argument, so -mh raises the origin by mh. When the enclosure's origin
    // goes up by 10, the pane's does too, and it shows 10 further left.
    if (mh != 0 || mv != 0) Offset(-mh, -mv, FALSE);
    // Needed for a pane sticky on both axes, for which Offset did not run: its origin stays while
    // the enclosure's moved by 10, so hEncl grows by 10.
    SInt32 eh = 0, ev = 0;
    EnclosureOrigin(&eh, &ev);
    hEncl = itsFrame.left + eh - hOrigin;
    vEncl = itsFrame.top + ev - vOrigin;
    CalcAperture();
}

// The fitting arithmetic is 16-bit, as the stored sizes are.
void CPane::FitToEnclRect(const LongRect* rect, Boolean horiz, Boolean vert) {
    LongRect r = *rect;
    EnclToFrameR(&r);
    SInt16 dh = 0, dv = 0;
    Rect size = {0, 0, 0, 0};
    if (horiz) {
        // The move brings the upper left corner to the rectangle's, and the size change then moves
        // just the right and bottom edges. If a frame of 0 to 100 must fill 10 to 210, dh is 10
        // and size.right is 200 - 100 = 100.
        dh = SInt16(r.left - itsFrame.left);
        size.right = SInt16(SInt16(r.right - r.left) - width);
    }
    if (vert) {
        dv = SInt16(r.top - itsFrame.top);
        size.bottom = SInt16(SInt16(r.bottom - r.top) - height);
    }
    Offset(dh, dv, FALSE);
    ChangeSize(&size, FALSE);
}

void CPane::FitToEnclosure(Boolean horiz, Boolean vert) {
    if (!itsEnclosure) return;
    LongRect r;
    itsEnclosure->GetInterior(&r);
    FitToEnclRect(&r, horiz, vert);
}

void CPane::FitToEnclFrame(Boolean horiz, Boolean vert) {
    if (!itsEnclosure) return;
    LongRect r;
    itsEnclosure->GetFrame(&r);
    FitToEnclRect(&r, horiz, vert);
}

void CPane::CenterWithinEnclosure(Boolean horiz, Boolean vert) {
    if (!itsEnclosure) return;
    LongRect r;
    itsEnclosure->GetInterior(&r);
    EnclToFrameR(&r);
    SInt16 dh = 0, dv = 0;
    // Moves to the interior's left edge plus half the spare width: 200 wide with a pane of 80
    // gives 60. For a pane wider than the interior the spare width is negative, so it overhangs on
    // both sides.
    if (horiz) dh = SInt16(SInt16(r.left - itsFrame.left) + SInt16(SInt16(r.right - r.left) - width) / 2);
    if (vert) dv = SInt16(SInt16(r.top - itsFrame.top) + SInt16(SInt16(r.bottom - r.top) - height) / 2);
    Offset(dh, dv, FALSE);
}

// A pane shows only if every enclosure above it does too. One with an edge outside 16-bit window
// coordinates counts as hidden, because FrameToWindR would clamp that edge: a pane 5000 wide at
// window 30000 would end at 35000.
Boolean CPane::ReallyVisible() {
    if (!visible) return FALSE;
    if (SInt64(itsFrame.left) - hOrigin < -32768 || SInt64(itsFrame.right) - hOrigin > 32767) return FALSE;
    if (SInt64(itsFrame.top) - vOrigin < -32768 || SInt64(itsFrame.bottom) - vOrigin > 32767) return FALSE;
    return itsEnclosure == nullptr || itsEnclosure->ReallyVisible();
}

// Tests a window point against the aperture rather than the frame, so a part of the pane cut off
// by its enclosure does not count.
Boolean CPane::Contains(Point point) {
    LongPt lp;
    WindToFrame(point, &lp);
    return PtInLongRect(&lp, &itsAperture);
}

void CPane::Show() { CView::Show(); }

void CPane::Hide() { CView::Hide(); }

// ---------------------------------------------------------------------------
// Conversions

void CPane::FrameToGlobalR(const LongRect* frame, Rect* global) {
    FrameToWindR(frame, global);
    // Without a window the result stays in window coordinates.
    if (!itsWindow) return;
    Point topLeft = {global->top, global->left}, botRight = {global->bottom, global->right};
    itsWindow->WindToGlobal(&topLeft);
    itsWindow->WindToGlobal(&botRight);
    *global = Rect{topLeft.v, topLeft.h, botRight.v, botRight.h};
}

void CPane::GetPortOrigin(SInt16* h, SInt16* v) const {
    // A long-coordinate origin may not fit the surface's 16 bits, so just its remainder is used:
    // 20000 gives 3616 and -20000 gives -3616. The conversions to and from drawing coordinates
    // must use this same remainder.
    if (usingLongCoord) {
        *h = SInt16(hOrigin % 8192);
        *v = SInt16(vOrigin % 8192);
    } else {
        *h = SInt16(hOrigin);
        *v = SInt16(vOrigin);
    }
}

void CPane::WindToFrame(Point point, LongPt* frame) {
    // Added unsigned, so a sum beyond 32 bits wraps around instead of being undefined signed
    // overflow. Negative points still come out right.
    frame->h = SInt32(UInt32(point.h) + UInt32(hOrigin));
    frame->v = SInt32(UInt32(point.v) + UInt32(vOrigin));
}

void CPane::WindToFrameR(const Rect* rect, LongRect* frame) {
    SetLongRect(frame, rect->left + hOrigin, rect->top + vOrigin, rect->right + hOrigin, rect->bottom + vOrigin);
}

// Points truncate to 16 bits, rectangles clamp.
void CPane::FrameToWind(const LongPt* frame, Point* point) {
    point->h = SInt16(frame->h - hOrigin);
    point->v = SInt16(frame->v - vOrigin);
}

void CPane::FrameToWindR(const LongRect* frame, Rect* rect) {
    rect->top = Clamp16(SInt64(frame->top) - vOrigin);
    rect->left = Clamp16(SInt64(frame->left) - hOrigin);
    rect->bottom = Clamp16(SInt64(frame->bottom) - vOrigin);
    rect->right = Clamp16(SInt64(frame->right) - hOrigin);
}

// Goes through window coordinates: subtract the enclosure's origin, then add this pane's. With
// hOrigin -50 and an enclosure origin of -20, the enclosure's 30 becomes 30 - 50 + 20 = 0, this
// pane's left edge. FrameToEncl does the reverse.
void CPane::EnclToFrame(LongPt* point) {
    SInt32 eh = 0, ev = 0;
    EnclosureOrigin(&eh, &ev);
    point->h += hOrigin - eh;
    point->v += vOrigin - ev;
}

void CPane::EnclToFrameR(LongRect* rect) {
    SInt32 eh = 0, ev = 0;
    EnclosureOrigin(&eh, &ev);
    OffsetLongRect(rect, hOrigin - eh, vOrigin - ev);
}

void CPane::FrameToEncl(LongPt* point) {
    SInt32 eh = 0, ev = 0;
    EnclosureOrigin(&eh, &ev);
    point->h -= hOrigin - eh;
    point->v -= vOrigin - ev;
}

void CPane::FrameToEnclR(LongRect* rect) {
    SInt32 eh = 0, ev = 0;
    EnclosureOrigin(&eh, &ev);
    OffsetLongRect(rect, eh - hOrigin, ev - vOrigin);
}

// For a short-coordinate pane, drawing and frame coordinates are one and are merely widened.
// Otherwise the remainder is exchanged for the whole origin: with hOrigin 20000 and ph 3616,
// drawing coordinate 3700 is frame coordinate 20084. FrameToQD turns it back, clamping to 16 bits.
void CPane::QDToFrame(Point point, LongPt* frame) {
    if (!usingLongCoord) {
        QDToLongPt(&point, frame);
        return;
    }
    SInt16 ph, pv;
    GetPortOrigin(&ph, &pv);
    frame->h = SInt32(point.h) - ph + hOrigin;
    frame->v = SInt32(point.v) - pv + vOrigin;
}

void CPane::QDToFrameR(const Rect* rect, LongRect* frame) {
    if (!usingLongCoord) {
        QDToLongRect(rect, frame);
        return;
    }
    SInt16 ph, pv;
    GetPortOrigin(&ph, &pv);
    SetLongRect(frame, rect->left - ph + hOrigin, rect->top - pv + vOrigin, rect->right - ph + hOrigin,
                rect->bottom - pv + vOrigin);
}

void CPane::FrameToQD(const LongPt* frame, Point* point) {
    if (!usingLongCoord) {
        LongToQDPt(frame, point);
        return;
    }
    SInt16 ph, pv;
    GetPortOrigin(&ph, &pv);
    point->h = Clamp16(SInt64(frame->h) - hOrigin + ph);
    point->v = Clamp16(SInt64(frame->v) - vOrigin + pv);
}

void CPane::FrameToQDR(const LongRect* frame, Rect* rect) {
    if (!usingLongCoord) {
        LongToQDRect(frame, rect);
        return;
    }
    SInt16 ph, pv;
    GetPortOrigin(&ph, &pv);
    rect->top = Clamp16(SInt64(frame->top) - vOrigin + pv);
    rect->left = Clamp16(SInt64(frame->left) - hOrigin + ph);
    rect->bottom = Clamp16(SInt64(frame->bottom) - vOrigin + pv);
    rect->right = Clamp16(SInt64(frame->right) - hOrigin + ph);
}

Boolean CPane::SectAperture(const LongRect* rect, Rect* qd) {
    // Leaves the surface prepared, so the caller can draw at once in the rectangle it gets.
    Prepare();
    LongRect s;
    if (SectLongRect(rect, &itsAperture, &s)) {
        FrameToQDR(&s, qd);
        // Tested again after the conversion, since clamping can flatten a rectangle that lies far
        // off to nothing.
        if (qd->top < qd->bottom && qd->left < qd->right) return TRUE;
    }
    *qd = {0, 0, 0, 0};
    return FALSE;
}

// ---------------------------------------------------------------------------
// Drawing

XGraphics* CPane::GetPort() const {
    // A port of the pane's own takes precedence over the window's.
    if (itsPort) return itsPort;
    return itsWindow ? itsWindow->GetPort() : nullptr;
}

void CPane::SetPort(XGraphics* port) {
    itsPort = port;
    // Any other pane picks up its new port at its next Prepare anyway.
    if (cPreparedView == this) ForceNextPrepare();
}

// TRUE tells Prepare to set origin and clip. FALSE means that they are still in force, that
// PrepareToPrint has dealt with them, or that there is no surface to draw on.
Boolean CPane::TakePort() {
    // Prepared once, until something else takes the port.
    XGraphics* port = GetPort();
    if (cPreparedView == this && (!port || gXGraphics == port)) return FALSE;
    cPreparedView = this;
    // gXGraphics is not switched to the pane's port here, so printing goes to the surface that is
    // current.
    if (printing) {
        PrepareToPrint();
        return FALSE;
    }
    if (port) gXGraphics = port;
    return gXGraphics != nullptr;
}

void CPane::Prepare() {
    if (!TakePort()) return;
    SInt16 ph, pv;
    GetPortOrigin(&ph, &pv);
    // The origin comes before the clip, because the clip rectangle is given in the coordinates
    // this origin sets up.
    gXGraphics->SetOrigin(ph, pv);
    Rect clip;
    FrameToQDR(&itsAperture, &clip);
    gXGraphics->ClipRect(&clip);
    RestoreEnvironment();
}

void CPane::PrepareToPrint() {
    if (!gXGraphics) return;
    SInt16 ph, pv;
    GetPortOrigin(&ph, &pv);
    gXGraphics->SetOrigin(ph, pv);
    Rect clip = {0, 0, 0, 0};
    switch (printClip) {
        case printClipAperture:
            FrameToQDR(&itsAperture, &clip);
            break;
        case printClipFrame:
            FrameToQDR(&itsFrame, &clip);
            break;
        case printClipPage: {
            // The page is in window coordinates; drawing coordinates add
            // the surface origin (the whole origin for a short-coordinate
            // pane, where drawing and frame coordinates are one).
            LongRect page;
            QDToLongRect(&cPageArea, &page);
            // For a short-coordinate pane at window 30, hOrigin is -30, so a page starting at
            // window 30 is clipped from drawing coordinate 0.
            SInt32 oh = usingLongCoord ? ph : hOrigin, ov = usingLongCoord ? pv : vOrigin;
            clip = {Clamp16(SInt64(page.top) + ov), Clamp16(SInt64(page.left) + oh), Clamp16(SInt64(page.bottom) + ov),
                    Clamp16(SInt64(page.right) + oh)};
            break;
        }
    }
    gXGraphics->ClipRect(&clip);
}

void CPane::Draw(Rect*) {}

void CPane::GrayOut(const Rect* area) {
    if (!gXGraphics) return;
    Pattern gray;
    gXGraphics->GetGrayPat(&gray);
    gXGraphics->PenPat(&gray);
    // patBic erases the pixels that are set in the gray pattern and leaves the others, so the
    // drawing is thinned out rather than covered.
    gXGraphics->PenMode(patBic);
    gXGraphics->PaintRect(area);
    gXGraphics->PenNormal();
}

// area is in window coordinates, and so is what the subviews get; only the pane's own Draw
// receives drawing coordinates. The environment Prepare restored is put back after the subviews
// have drawn.
void CPane::DrawAll(Rect* area) {
    Prepare();
    SInt16 ph, pv;
    GetPortOrigin(&ph, &pv);
    Rect drawArea = *area;
    // Adding the surface origin turns window into drawing coordinates: with ph -30, window 40
    // becomes 10.
    OffsetRect(&drawArea, ph, pv);
    // Off screen the pane's own drawing is not clipped to its aperture:
    // the surface's clip is what Prepare set.
    Draw(&drawArea);
    // The gray goes over what Draw has just drawn, but under the subviews, which dim by their own
    // undimmed flag.
    if (!undimmed) GrayOut(&drawArea);
    if (!itsSubviews.empty()) {
        Rect sub = *area;
        // When printing, the subviews get the whole area, as the page may hold more than shows on
        // screen.
        if (!printing) {
            Rect ap;
            FrameToWindR(&itsAperture, &ap);
            if (!SectRect(area, &ap, &sub)) sub = {0, 0, 0, 0};
        }
        DrawSubviews(&sub);
    }
    PutBackEnvironment();
}

void CPane::DrawSubviews(Rect* area) {
    for (CView* view : std::vector<CView*>(itsSubviews)) Pane_Draw(view, area);
}

void CPane::Pane_Draw(CView* view, Rect* area) {
    auto* pane = dynamic_cast<CPane*>(view);
    if (!pane || !pane->ReallyVisible()) return;
    if (CPaneBorder* border = pane->GetBorder()) {
        Rect b, r;
        pane->FrameToWindR(&pane->itsFrame, &b);
        // r is widened just to test whether the border meets the area. DrawBorder gets the bare
        // frame b, because it works out the border rectangle itself.
        r = b;
        border->CalcBorderRect(&r);
        Rect meet;
        if (SectRect(&r, area, &meet) && gXGraphics) {
            // The border is placed in window coordinates, whatever origin
            // the pane drawn before it left on the surface.
            gXGraphics->SetOrigin(0, 0);
            gXGraphics->ClipRect(&meet);
            // The surface now has the border's origin and clip, so the pane must prepare again
            // even if it was the prepared one.
            cPreparedView = nullptr;
            border->DrawBorder(&b);
        }
    }
    // A printing pane skips the tests against its aperture and the visible surface, which concern
    // the screen.
    if (pane->printing) {
        pane->DrawAll(area);
        return;
    }
    // A pane outside the part of the window being drawn again is not
    // drawn at all.
    Rect ap, sub;
    pane->FrameToWindR(&pane->itsAperture, &ap);
    if (SectRect(&ap, area, &sub) && (!gXGraphics || gXGraphics->IsSurfaceRectVisible(&sub))) pane->DrawAll(&sub);
}

// A pane without a window (the daemon's) has nothing to invalidate.
void CPane::Refresh() { RefreshLongRect(&itsFrame); }

void CPane::RefreshRect(const Rect* rect) {
    LongRect r;
    QDToLongRect(rect, &r);
    RefreshLongRect(&r);
}

// Invalidates just the part of rect inside the aperture. The conversion clamps to 16 bits, so the
// result is tested for being empty before it reaches the window.
void CPane::RefreshLongRect(const LongRect* rect) {
    if (!itsWindow || !ReallyVisible()) return;
    LongRect shown;
    if (!SectLongRect(rect, &itsAperture, &shown)) return;
    Rect r;
    FrameToWindR(&shown, &r);
    if (r.top < r.bottom && r.left < r.right) itsWindow->InvalRect(&r);
}

// Refresh is cut to the aperture and so misses a border drawn outside the frame; methods that move
// or resize the pane call both.
void CPane::RefreshBorder() {
    if (!itsBorder) return;
    Rect frame;
    FrameToWindR(&itsFrame, &frame);
    InvalBorderRect(itsBorder, frame);
}

// ---------------------------------------------------------------------------
// Environment

void CPane::AppendEnvironment(CEnvironment* environment) {
    // A pane holds one environment at a time and owns it from here on, since Dispose ends it.
    XAssertText(itsEnvironment == nullptr, "itsEnvironment == NULL");
    itsEnvironment = environment;
}

void CPane::RestoreEnvironment() {
    if (itsEnvironment) itsEnvironment->Restore();
}

void CPane::PutBackEnvironment() {
    if (itsEnvironment) itsEnvironment->PutBack();
}

// ---------------------------------------------------------------------------
// Printing

void CPane::AboutToPrint(SInt16* first, SInt16* last) {
    printing = TRUE;
    // Makes the next Prepare go through TakePort again, where the printing flag now leads to
    // PrepareToPrint. DonePrinting clears both in the same way for the screen.
    cPreparedView = nullptr;
    for (CView* view : std::vector<CView*>(itsSubviews))
        if (auto* pane = dynamic_cast<CPane*>(view)) pane->AboutToPrint(first, last);
}

// A plain pane asks for one strip each way. The page range is not used.
void CPane::Paginate(CPrinter* printer, SInt16, SInt16) { printer->SetStrips(1, 1); }

void CPane::PrintPage(SInt16 page, SInt16 pageWidth, SInt16 pageHeight, CPrinter* printer) {
    LongRect pageArea;
    printer->GetPageArea(page, &pageArea);
    // Must be set before DrawAll, which reaches PrepareToPrint through Prepare. The prepared mark
    // is cleared as well, so that each page gets its own clip.
    FrameToWindR(&pageArea, &cPageArea);
    cPreparedView = nullptr;
    LongRect drawn;
    // The area starts at the frame's upper left corner and is one page in size, then goes to
    // window coordinates as DrawAll expects.
    SetLongRect(&drawn, itsFrame.left, itsFrame.top, itsFrame.left + pageWidth, itsFrame.top + pageHeight);
    Rect area;
    FrameToWindR(&drawn, &area);
    DrawAll(&area);
    cPageArea = {0, 0, 0, 0};
}

void CPane::DonePrinting() {
    printing = FALSE;
    cPreparedView = nullptr;
    for (CView* view : std::vector<CView*>(itsSubviews))
        if (auto* pane = dynamic_cast<CPane*>(view)) pane->DonePrinting();
}

// ---------------------------------------------------------------------------
// Mouse

// The window is asked for the mouse about every 15 ms even while it stays
// still, so a task that auto-scrolls goes on scrolling at the edge. The
// release ends the loop and is recorded as the last mouse-up.
void CPane::TrackMouse(CMouseTask* task, LongPt* start, const LongRect* pin) {
    XAssertText(task, "theTask");
    Prepare();
    task->BeginTracking(start);
    LongPt previous = *start, current = *start;
    // Where the tracking ends when the window cannot follow the mouse.
    Point where;
    // Without a window the loop does not run, and EndTracking gets the starting point.
    FrameToWind(start, &where);
    Boolean released = FALSE;
    while (itsWindow) {
        // Repeated in each round, because the task may have scrolled the pane or drawn elsewhere.
        // The point is also converted anew with the current origin, so it stays right after a
        // scroll.
        Prepare();
        Boolean held = itsWindow->TrackMouseLocation(&where);
        released = !held;
        WindToFrame(where, &current);
        // The release point skips KeepTracking and goes to EndTracking instead, pinned below like
        // the others.
        if (!held) break;
        if (pin) TCLPinInRect(pin, &current);
        task->KeepTracking(&current, &previous, start);
        previous = current;
    }
    if (released && itsWindow) {
        // The recorded mouse-up keeps the real place of the release, not the pinned one, in global
        // coordinates.
        Point global = where;
        itsWindow->WindToGlobal(&global);
        gLastMouseUp = EventRecord{mouseUp, 0, XTickCount(), global, 0};
    }
    Prepare();
    if (pin) TCLPinInRect(pin, &current);
    task->EndTracking(&current, &previous, start);
}

// ---------------------------------------------------------------------------
// Borders

void CPaneBorder::IPaneBorder(SInt32 flags) { borderFlags = flags; }

// Turns a pane's frame into the border's outer rectangle, in place. The margins are added to the
// edges as they are, so a negative left or top margin moves its edge outwards, as a positive right
// or bottom one does.
void CPaneBorder::CalcBorderRect(Rect* r) {
    r->top = SInt16(r->top + itsMargin.top);
    r->left = SInt16(r->left + itsMargin.left);
    r->bottom = SInt16(r->bottom + itsMargin.bottom);
    r->right = SInt16(r->right + itsMargin.right);
    SInt16 ph = penSize.h, pv = penSize.v;
    switch (borderFlags) {
        case 15:
        case 16:
        case 32:
            r->left = SInt16(r->left - ph);
            r->right = SInt16(r->right + ph);
            r->top = SInt16(r->top - pv);
            r->bottom = SInt16(r->bottom + pv);
            break;
        // These three values take two pen widths on each side, where the group above takes one.
        case 256:
        case 512:
        case 768:
            r->left = SInt16(r->left - 2 * ph);
            r->right = SInt16(r->right + 2 * ph);
            r->top = SInt16(r->top - 2 * pv);
            r->bottom = SInt16(r->bottom + 2 * pv);
            break;
        default:
            // Other values pick single sides by bit: 1 left, 2 top, 4 right, 8 bottom. With flags
            // 5, a pen of 1 and no margins, 10 to 50 across becomes 9 to 51, and top and bottom
            // stay.
            if (borderFlags & 1) r->left = SInt16(r->left - ph);
            if (borderFlags & 4) r->right = SInt16(r->right + ph);
            if (borderFlags & 2) r->top = SInt16(r->top - pv);
            if (borderFlags & 8) r->bottom = SInt16(r->bottom + pv);
            break;
    }
}

void CPaneBorder::DrawBorder(const Rect* rect) {
    Rect r = *rect;
    CalcBorderRect(&r);
}
