// The scroll pane without bars.
#include "CScrollPane.h"

#include <algorithm>

#include "CPanorama.h"
#include "UColor.h"
#include "XGraphics.h"
#include "XPlatform.h"

void CScrollPane::IScrollPane(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth, SInt16 theHeight,
                              SInt32 theHEncl, SInt32 theVEncl, SizingOption theHSizing, SizingOption theVSizing) {
    IPane(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, theHSizing, theVSizing);
    wantsClicks = TRUE;
    itsPanorama = nullptr;
}

void CScrollPane::InstallPanorama(CPanorama* panorama) {
    itsPanorama = panorama;
    panorama->SetScrollPane(this);
    AdjustScrollMax();
    Calibrate();
}

void CScrollPane::GetUnits(SInt16* h, SInt16* v) const {
    *h = hUnit;
    *v = vUnit;
}

void CScrollPane::SetSteps(SInt16 h, SInt16 v) {
    hStep = h;
    vStep = v;
}

void CScrollPane::GetSteps(SInt16* h, SInt16* v) {
    *h = hStep;
    *v = vStep;
}

void CScrollPane::SetOverlaps(SInt16 h, SInt16 v) {
    hOverlap = h;
    vOverlap = v;
}

void CScrollPane::ChangeSize(const Rect* delta, Boolean redraw) {
    CPane::ChangeSize(delta, redraw);
    AdjustScrollMax();
    Calibrate();
}

void CScrollPane::Draw(Rect* area) {
    if (!whiteBackground || !gXGraphics) return;
    LongRect inner = itsFrame;
    InsetLongRect(&inner, 1, 1);
    LongRect areaLong, erase;
    QDToLongRect(area, &areaLong);
    if (!SectLongRect(&inner, &areaLong, &erase)) return;
    Rect r;
    LongToQDRect(&erase, &r);
    RGBColor saved;
    gXGraphics->GetBackColor(&saved);
    gXGraphics->RGBBackColor(&UColor::kWhite);
    gXGraphics->EraseRect(&r);
    gXGraphics->RGBBackColor(&saved);
}

// ---------------------------------------------------------------------------
// Scroll arithmetic

void CScrollPane::AdjustScrollMax() {
    if (!itsPanorama) return;
    itsPanorama->GetExtent(&hExtent, &vExtent);
    XAssert(hExtent >= 0);
    XAssert(vExtent >= 0);
    itsPanorama->GetFrameSpan(&hSpan, &vSpan);
    hUnit = SInt16(hExtent / 32767 + 1);
    vUnit = SInt16(vExtent / 32767 + 1);
    hStep = std::max(hStep, hUnit);
    vStep = std::max(vStep, vUnit);
}

// Without bars there is no value to set: the position is only read.
void CScrollPane::Calibrate() {
    if (!itsPanorama) return;
    SInt32 h, v;
    itsPanorama->GetFramePosition(&h, &v);
}

SInt32 CScrollPane::PartDelta(SInt16 part, SInt32 step, SInt32 span, SInt32 overlap, SInt32 pos,
                              SInt32 extent) const {
    SInt32 delta = 0;
    switch (part) {
        case kPartUpButton:
            delta = -step;
            break;
        case kPartDownButton:
            delta = step;
            break;
        case kPartPageUp:
            delta = overlap - span;
            if (delta >= 0) delta = -1;
            break;
        case kPartPageDown:
            delta = span - overlap;
            if (delta <= 0) delta = 1;
            break;
        default:
            break;
    }
    if (delta < 0) delta = std::max(delta, -pos);
    if (delta > 0) delta = std::min(delta, std::max<SInt32>(0, extent - pos - span));
    return delta;
}

void CScrollPane::DoAxisScroll(Boolean horizontal, SInt16 part) {
    if (!itsPanorama) return;
    SInt16 h, v;
    itsPanorama->GetSteps(&h, &v);
    SInt32 ph, pv;
    itsPanorama->GetFramePosition(&ph, &pv);
    SInt32 delta = horizontal ? PartDelta(part, h, hSpan, hOverlap, ph, hExtent)
                              : PartDelta(part, v, vSpan, vOverlap, pv, vExtent);
    if (delta == 0) return;
    horizontal ? DoScroll(delta, 0) : DoScroll(0, delta);
    AdjustScrollMax();
    Calibrate();
}

void CScrollPane::DoHorizScroll(SInt16 part) { DoAxisScroll(TRUE, part); }

void CScrollPane::DoVertScroll(SInt16 part) { DoAxisScroll(FALSE, part); }

void CScrollPane::DoScroll(SInt32 h, SInt32 v) {
    if (itsPanorama) itsPanorama->Scroll(h, v, TRUE);
}
