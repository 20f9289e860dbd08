// The map canvas: bounds that follow the content, and map pictures.
#include "CInfinitePanorama.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "CScrollPane.h"
#include "SKPictureState.h"
#include "SKSetBackColor.h"
#include "UColor.h"
#include "UString.h"
#include "XDateTime.h"
#include "XGraphics.h"
#include "XPlatform.h"

void CInfinitePanorama::IInfinitePanorama(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth,
                                          SInt16 theHeight, SInt32 theHEncl, SInt32 theVEncl, SizingOption theHSizing,
                                          SizingOption theVSizing) {
    IPanorama(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, theHSizing, theVSizing);
    contentRect = {0, 0, 0, 0};
    printFooter = TRUE;
}

void CInfinitePanorama::GetMaxBounds(LongRect* bounds) {
    SetLongRect(bounds, -kMaxBound, -kMaxBound, kMaxBound, kMaxBound);
}

void CInfinitePanorama::GetHomePosition(LongPt* home) { SetLongPt(home, 0, 0); }

// ---------------------------------------------------------------------------
// Content and bounds

void CInfinitePanorama::GetContentArea(LongRect* area) {
    UpdateContentRect();
    *area = contentRect;
}

void CInfinitePanorama::UpdateContentRect() { CalcContentRect(&contentRect); }

void CInfinitePanorama::CalcContentRect(LongRect* r) {
    *r = {0, 0, 0, 0};
    if (!itsSubviews.empty()) {
        *r = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (CView* view : itsSubviews) {
            auto* pane = dynamic_cast<CPane*>(view);
            if (!pane || !pane->IsVisible()) continue;
            SInt16 w, h;
            pane->GetLengths(&w, &h);
            LongRect one;
            SetLongRect(&one, pane->GetHEncl(), pane->GetVEncl(), pane->GetHEncl() + w, pane->GetVEncl() + h);
            UnionLongRect(r, &one, r);
            if (CPaneBorder* border = pane->GetBorder()) {
                Rect b;
                LongToQDRect(&one, &b);
                border->CalcBorderRect(&b);
                QDToLongRect(&b, &one);
                UnionLongRect(r, &one, r);
            }
        }
    }
    // An inverted rectangle (no visible subview) stays inverted after the
    // margin: it is empty.
    if (r->top == INT_MAX) return;
    InsetLongRect(r, -10, -10);
}

void CInfinitePanorama::UpdateBounds() {
    LongRect b;
    UnionLongRect(&contentRect, &itsFrame, &b);
    SetBounds(&b);
    if (itsScrollPane) itsScrollPane->Calibrate();
}

void CInfinitePanorama::UpdateScrollBars() {
    UpdateContentRect();
    UpdateBounds();
}

void CInfinitePanorama::GetPrintWidths(SInt32* w, SInt32* h) {
    *w = contentRect.right - contentRect.left;
    *h = contentRect.bottom - contentRect.top + 20;
}

Boolean CInfinitePanorama::IsAutoScrollLoc(const LongPt* p) const {
    return p->h < itsFrame.left + 5 || p->h > itsFrame.right - 5 || p->v < itsFrame.top + 5 ||
           p->v > itsFrame.bottom - 5;
}

namespace {

// One axis of the accelerated auto-scroll: the step toward a point that
// lies d pixels inside the 5-pixel margin (or beyond the edge), and how
// many ticks must pass before the same step repeats.
struct AutoScrollPace {
    SInt32 step;
    UInt32 delay;
};

AutoScrollPace AutoScrollPaceFor(SInt32 d) {
    if (d <= 4) return {2, 8};
    if (d <= 9) return {3, 4};
    if (d <= 14) return {4, 1};
    return {8, 0};
}

// The step of one axis before the repeat throttle: toward low or high,
// never past the bounds (bLow, bHigh) for a frame spanning span units at
// position.
SInt32 AutoScrollStep(SInt32 point, SInt32 low, SInt32 high, SInt32 bLow, SInt32 bHigh, SInt32 position, SInt32 span,
                      UInt32* delay) {
    if (point < low + 5) {
        AutoScrollPace s = AutoScrollPaceFor(low + 5 - point);
        *delay = s.delay;
        return std::min<SInt32>(0, std::max(bLow - position, -s.step));
    }
    if (point > high - 5) {
        AutoScrollPace s = AutoScrollPaceFor(point + 5 - high);
        *delay = s.delay;
        return std::max<SInt32>(0, std::min(bHigh - position - span, s.step));
    }
    *delay = 0;
    return 0;
}

// The same step again waits for its delay; a new step is taken at once.
SInt32 AutoScrollThrottle(SInt32 delta, UInt32 delay, SInt16* lastDelta, UInt32* lastTick, UInt32 now) {
    if (delta != *lastDelta) {
        *lastDelta = SInt16(delta);
        *lastTick = now;
        return delta;
    }
    if (delta == 0) return 0;
    // Wrap-safe: the tick count may pass 2^32 during a drag.
    if (SInt32(now - *lastTick) < SInt32(delay)) return 0;
    *lastTick = now;
    return delta;
}

}  // namespace

Boolean CInfinitePanorama::AutoScroll(const LongPt* point) {
    const LongRect saved = itsBounds;
    GetMaxBounds(&itsBounds);
    SInt16 hSpan, vSpan;
    GetFrameSpan(&hSpan, &vSpan);
    UInt32 hDelay = 0, vDelay = 0;
    SInt32 dh = AutoScrollStep(point->h, itsFrame.left, itsFrame.right, itsBounds.left, itsBounds.right, itsPosition.h,
                               hSpan, &hDelay);
    SInt32 dv = AutoScrollStep(point->v, itsFrame.top, itsFrame.bottom, itsBounds.top, itsBounds.bottom, itsPosition.v,
                               vSpan, &vDelay);
    const UInt32 now = XTickCount();
    dh = AutoScrollThrottle(dh, hDelay, &lastHDelta, &lastHTick, now);
    dv = AutoScrollThrottle(dv, vDelay, &lastVDelta, &lastVTick, now);
    Boolean scrolled = FALSE;
    try {
        if (dh != 0 || dv != 0) {
            // Scroll recomputes the bounds from the content; the maximum
            // stays in force until the end of this call.
            CPanorama::Scroll(dh, dv, TRUE);
            if (itsScrollPane) itsScrollPane->Calibrate();
            Prepare();
            scrolled = TRUE;
        }
    } catch (...) {
        itsBounds = saved;
        throw;
    }
    itsBounds = saved;
    if (scrolled) UpdateBounds();
    return scrolled;
}

void CInfinitePanorama::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    enum : UInt8 { kHomeKey = 0x73, kEndKey = 0x77, kLeftKey = 0x7B, kRightKey = 0x7C, kDownKey = 0x7D, kUpKey = 0x7E };
    switch (keyCode) {
        case kHomeKey:
        case kEndKey: return;
        case kLeftKey:
        case kRightKey:
        case kUpKey:
        case kDownKey:
            if (itsScrollPane) {
                const SInt16 part = keyCode == kLeftKey || keyCode == kUpKey ? CScrollPane::kPartUpButton
                                                                             : CScrollPane::kPartDownButton;
                if (keyCode == kLeftKey || keyCode == kRightKey)
                    itsScrollPane->DoHorizScroll(part);
                else
                    itsScrollPane->DoVertScroll(part);
                itsScrollPane->AdjustScrollMax();
            }
            return;
        default: CPanorama::DoKeyDown(theChar, keyCode, macEvent); return;
    }
}

void CInfinitePanorama::Scroll(SInt32 dh, SInt32 dv, Boolean redraw) {
    CPanorama::Scroll(dh, dv, redraw);
    UpdateBounds();
}

void CInfinitePanorama::ResizeFrame(const Rect* delta) {
    CPanorama::ResizeFrame(delta);
    UpdateBounds();
}

// ---------------------------------------------------------------------------
// Printing

void CInfinitePanorama::AboutToPrint(SInt16* first, SInt16* last) {
    UpdateContentRect();
    SInt16 dh = SInt16(-contentRect.left), dv = SInt16(-contentRect.top);
    for (CView* view : std::vector<CView*>(itsSubviews))
        if (auto* pane = dynamic_cast<CPane*>(view)) pane->Offset(dh, dv, FALSE);
    UpdateContentRect();
    CPanorama::Scroll(dh, dv, FALSE);
    itsBounds.bottom += 20;
    CPanorama::AboutToPrint(first, last);
}

void CInfinitePanorama::DonePrinting() {
    CPanorama::DonePrinting();
    UpdateBounds();
}

// ---------------------------------------------------------------------------
// Drawing

void CInfinitePanorama::DrawAll(Rect* area) {
    screenDepth = GetScreenDepth();
    CPane::DrawAll(area);
}

// Only while printing: the footer and the corner marks of a printed page.
void CInfinitePanorama::Draw(Rect* area) {
    if (!printing || !gXGraphics) return;
    XGraphics* g = gXGraphics;
    if (printFooter) DrawFooter();
    SInt16 l = area->left, t = area->top, r = area->right, b = area->bottom;
    auto mark = [g](SInt16 h1, SInt16 v1, SInt16 h2, SInt16 v2, SInt16 h3, SInt16 v3) {
        g->MoveTo(h1, v1);
        g->LineTo(h2, v2);
        g->LineTo(h3, v3);
    };
    mark(l, SInt16(t + 4), l, SInt16(t + 1), SInt16(l + 3), SInt16(t + 1));
    mark(l, SInt16(b - 4), l, SInt16(b - 1), SInt16(l + 3), SInt16(b - 1));
    mark(SInt16(r - 1), SInt16(t + 4), SInt16(r - 1), SInt16(t + 1), SInt16(r - 4), SInt16(t + 1));
    mark(SInt16(r - 1), SInt16(b - 4), SInt16(r - 1), SInt16(b - 1), SInt16(r - 4), SInt16(b - 1));
}

void CInfinitePanorama::GetDocumentName(unsigned char* name) {
    XAssertText(name, "docName");
    UString::CopyPString("[DOCUMENT TITLE]"_p, name);
}

void CInfinitePanorama::DrawFooter() {
    XGraphics* g = gXGraphics;
    const SInt16 font = g->GetFontFamily(), size = g->GetFontSize(), style = g->GetFontStyle();
    g->FontFamily(kFooterFont);
    g->FontSize(kFooterSize);
    Str255 name, date, time, rest;
    GetDocumentName(name);
    const XDateTime now(XDateTime::kNow);
    now.GetString_IUDate(date);
    now.GetString_IUTime(time);
    UString::Printf(rest, " %#s at %#s.", static_cast<const unsigned char*>(date),
                    static_cast<const unsigned char*>(time));
    // Drawing text leaves the pen where it was: each part moves it on.
    const SInt16 h = SInt16(itsBounds.left + 5), v = SInt16(itsBounds.bottom - 3);
    g->MoveTo(h, v);
    g->FontStyle(bold | underline);
    g->DrawString(name);
    const SInt16 after = SInt16(h + g->GetStringWidth(name));
    g->FontStyle(bold);
    g->MoveTo(after, v);
    g->DrawString(rest);
    g->FontFamily(font);
    g->FontSize(size);
    g->FontStyle(style);
}

void* CInfinitePanorama::SavePicture(const LongRect* area) {
    LongRect r;
    if (area && !EmptyLongRect(area)) {
        r = *area;
    } else {
        GetContentArea(&r);
        if (EmptyLongRect(&r)) r = itsFrame;
    }
    // A peer can spread a map to +/-30000 by edits: the picture stops at
    // kMaxPictureSide on a side, cut from the top-left.
    if (SInt64(r.right) - r.left > kMaxPictureSide - 1 || SInt64(r.bottom) - r.top > kMaxPictureSide - 1) {
        gDebug->Printf("CInfinitePanorama::SavePicture - area %ld x %ld cut to %ld x %ld\r",
                       SInt32(std::min<SInt64>(SInt64(r.right) - r.left + 1, INT_MAX)),
                       SInt32(std::min<SInt64>(SInt64(r.bottom) - r.top + 1, INT_MAX)), kMaxPictureSide,
                       kMaxPictureSide);
        r.right = SInt32(std::min<SInt64>(r.right, SInt64(r.left) + kMaxPictureSide - 1));
        r.bottom = SInt32(std::min<SInt64>(r.bottom, SInt64(r.top) + kMaxPictureSide - 1));
    }
    Rect qd, wind;
    FrameToQDR(&r, &qd);
    FrameToWindR(&r, &wind);
    // The surface's pixels are window coordinates from the area's corner:
    // each pane's origin (Prepare) maps its drawing coordinates onto them.
    LongRect windLong;
    QDToLongRect(&wind, &windLong);
    gXGraphics = new XGraphics(&windLong);
    // Prepared as the picture's pane: a canvas inside a window would
    // otherwise take the window's surface here, draw the picture into the
    // window and leave the new surface to whoever frees gXGraphics.
    cPreparedView = nullptr;
    printing = TRUE;
    RgnHandle saved = nullptr;
    try {
        Prepare();
        RestoreEnvironment();
        saved = gXGraphics->NewRgn();
        if (!saved) XThrow(kErrMemFull);
    } catch (...) {
        printing = FALSE;
        throw;
    }
    gXGraphics->GetClip(saved);
    gXGraphics->ClipRect(&qd);
    Boolean heading = printFooter;
    {
        SKPictureState keep(this, gXGraphics, saved);
        SKSetBackColor white(&UColor::kWhite);
        cPageArea = {-32768, -32768, 32767, 32767};
        printing = TRUE;
        for (CView* view : itsSubviews)
            if (auto* pane = dynamic_cast<CPane*>(view)) pane->SetPrinting(TRUE);
        printFooter = FALSE;
        try {
            gXGraphics->RGBForeColor(&UColor::kBlack);
            cPreparedView = nullptr;
            DrawAll(&wind);
        } catch (...) {
            printFooter = heading;
            throw;
        }
        printFooter = heading;
    }
    return nullptr;
}
