// Panoramas: bounds, scales, position and scrolling without pixels.
#include "CPanorama.h"

#include <algorithm>

#include "CScrollPane.h"

void CPanorama::IPanorama(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth, SInt16 theHeight,
                          SInt32 theHEncl, SInt32 theVEncl, SizingOption theHSizing, SizingOption theVSizing) {
    IPane(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, theHSizing, theVSizing);
    printClip = printClipPage;
    itsBounds = itsFrame;
    itsScrollPane = nullptr;
    SetLongPt(&itsPosition, itsBounds.left, itsBounds.top);
    hScale = 1;
    vScale = 1;
}

// ---------------------------------------------------------------------------
// Extent and position

void CPanorama::GetExtent(SInt32* h, SInt32* v) {
    *h = itsBounds.right - itsBounds.left;
    *v = itsBounds.bottom - itsBounds.top;
}

void CPanorama::GetPixelExtent(SInt32* h, SInt32* v) {
    GetExtent(h, v);
    *h *= hScale;
    *v *= vScale;
}

void CPanorama::GetFramePosition(SInt32* h, SInt32* v) {
    *h = itsPosition.h - itsBounds.left;
    *v = itsPosition.v - itsBounds.top;
}

void CPanorama::GetFrameSpan(SInt16* h, SInt16* v) {
    *h = SInt16((itsFrame.right - itsFrame.left) / hScale);
    *v = SInt16((itsFrame.bottom - itsFrame.top) / vScale);
}

void CPanorama::SetBounds(const LongRect* bounds) {
    itsBounds = *bounds;
    itsBounds.right = std::max(itsBounds.right, itsBounds.left);
    itsBounds.bottom = std::max(itsBounds.bottom, itsBounds.top);
    if (itsScrollPane) itsScrollPane->AdjustScrollMax();
}

void CPanorama::SetPosition(const LongPt* position) {
    itsPosition = *position;
    if (itsScrollPane) itsScrollPane->Calibrate();
}

void CPanorama::SetScales(SInt16 h, SInt16 v) {
    hScale = std::max<SInt16>(h, 1);
    vScale = std::max<SInt16>(v, 1);
    if (itsScrollPane) itsScrollPane->AdjustScrollMax();
}

void CPanorama::GetScales(SInt16* h, SInt16* v) const {
    *h = hScale;
    *v = vScale;
}

void CPanorama::GetSteps(SInt16* h, SInt16* v) {
    if (itsScrollPane) {
        itsScrollPane->GetSteps(h, v);
    } else {
        *h = 1;
        *v = 1;
    }
}

void CPanorama::GetHomePosition(LongPt* home) { SetLongPt(home, itsBounds.left, itsBounds.top); }

// ---------------------------------------------------------------------------
// Scrolling

void CPanorama::Scroll(SInt32 dh, SInt32 dv, Boolean redraw) {
    SInt32 hp = dh * hScale, vp = dv * vScale;
    if (redraw) {
        // No bits to move off screen: a small move only prepares, a large
        // one refreshes the whole pane (which invalidates nothing here).
        if (std::abs(hp) < width && std::abs(vp) < height)
            Prepare();
        else
            Refresh();
    }
    OffsetLongRect(&itsFrame, hp, vp);
    OffsetLongRect(&itsAperture, hp, vp);
    itsPosition.h += dh;
    itsPosition.v += dv;
    hOrigin += hp;
    vOrigin += vp;
    cPreparedView = nullptr;
    for (CView* view : std::vector<CView*>(itsSubviews))
        if (auto* pane = dynamic_cast<CPane*>(view)) pane->EnclosureScrolled(hp, vp);
}

void CPanorama::ScrollTo(const LongPt* position, Boolean redraw) {
    Scroll(position->h - itsPosition.h, position->v - itsPosition.v, redraw);
    if (itsScrollPane) {
        itsScrollPane->AdjustScrollMax();
        itsScrollPane->Calibrate();
    }
}

void CPanorama::ScrollToSelection() {}

void CPanorama::ScrollToBeginning() {
    if (!itsScrollPane) return;
    LongPt home;
    GetHomePosition(&home);
    ScrollTo(&home, TRUE);
}

void CPanorama::ScrollToEnd() {
    if (!itsScrollPane) return;
    SInt32 h, v;
    GetExtent(&h, &v);
    LongPt end;
    SetLongPt(&end, std::max<SInt32>(0, h - itsScrollPane->GetHSpan()), std::max<SInt32>(0, v - itsScrollPane->GetVSpan()));
    ScrollTo(&end, TRUE);
}

// ---------------------------------------------------------------------------
// Resizing and printing

// Each frame edge moves by its delta: the frame is not reset to 0, and the
// origin stays, so the content keeps its window place.
void CPanorama::ResizeFrame(const Rect* delta) {
    width = SInt16(width + delta->right - delta->left);
    height = SInt16(height + delta->bottom - delta->top);
    itsFrame.top += delta->top;
    itsFrame.left += delta->left;
    itsFrame.bottom += delta->bottom;
    itsFrame.right += delta->right;
    itsPosition.h += delta->left / hScale;
    itsPosition.v += delta->top / vScale;
    cPreparedView = nullptr;
}

void CPanorama::AboutToPrint(SInt16* first, SInt16* last) {
    savedPosition = itsPosition;
    CPane::AboutToPrint(first, last);
}

void CPanorama::DonePrinting() {
    CPane::DonePrinting();
    if (!EqualLongPt(&savedPosition, &itsPosition)) ScrollTo(&savedPosition, FALSE);
}
