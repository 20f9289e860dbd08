// Scroll panes: the scroll arithmetic, and the bars, size box, small panes
// and ruler a pane of the GUI has.
#include "CScrollPane.h"

#include <algorithm>
#include <new>

#include "CPanorama.h"
#include "UColor.h"
#include "XDateTime.h"
#include "XGraphics.h"
#include "XPlatform.h"

namespace {

// Shared by all scroll panes. While a maker is null, AddScrollParts leaves out the parts it would
// make.
CScrollPane::BarMaker sBarMaker = nullptr;
CScrollPane::SizeBoxMaker sSizeBoxMaker = nullptr;

// Where bars meet in the corner, or a size box sits: what each bar leaves.
constexpr SInt16 kCornerGap = 15;
// One more than the corner gap: GetInterior takes off 1 for the frame line and 15 for the bar,
// which together make this width.
constexpr SInt16 kBarWidth = 16;
// A page part repeats no faster than this while the mouse is held on it.
constexpr UInt32 kPageRepeatTicks = 10;

}  // namespace

// Applies to parts made from now on; bars and size boxes that exist are not touched.
void CScrollPane::SetPartMakers(BarMaker bar, SizeBoxMaker sizeBox) {
    sBarMaker = bar;
    sSizeBoxMaker = sizeBox;
}

// ---------------------------------------------------------------------------
// Construction

CObject* CScrollPane::Constructor() { return new (std::nothrow) CScrollPane; }

void CScrollPane::IScrollPane(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth, SInt16 theHeight,
                              SInt32 theHEncl, SInt32 theVEncl, SizingOption theHSizing, SizingOption theVSizing,
                              Boolean hasHoriz, Boolean hasVert, Boolean hasSizeBox) {
    IPane(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, theHSizing, theVSizing);
    hUnit = vUnit = 1;
    hSpan = vSpan = 0;
    hStep = vStep = 1;
    hOverlap = vOverlap = 1;
    hExtent = vExtent = 0;
    whiteBackground = FALSE;
    interiorBorder = FALSE;
    IScrollPaneX(hasHoriz, hasVert, hasSizeBox);
}

void CScrollPane::IScrollPane(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth, SInt16 theHeight,
                              SInt32 theHEncl, SInt32 theVEncl, SizingOption theHSizing, SizingOption theVSizing) {
    IScrollPane(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, theHSizing, theVSizing, FALSE, FALSE,
                FALSE);
}

void CScrollPane::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    // The whole length is required before the fields at fixed offsets are read.
    viewData.Require(kScrollPaneTemplateLength);
    CPane::IViewTemp(enclosure, supervisor, viewData);
    hStep = viewData.GetShort(22);
    vStep = viewData.GetShort(24);
    hOverlap = viewData.GetShort(26);
    vOverlap = viewData.GetShort(28);
    // Zero units are allowed here because nothing divides by them without a panorama, and
    // AdjustScrollMax makes them at least 1 once there is one.
    hUnit = vUnit = 0;
    hSpan = vSpan = 0;
    hExtent = vExtent = 0;
    whiteBackground = viewData.GetBoolean(36);
    interiorBorder = FALSE;
    IScrollPaneX(viewData.GetBoolean(30), viewData.GetBoolean(32), viewData.GetBoolean(34));
    if (viewData.GetBoolean(38)) CreateBorder(512);
}

void CScrollPane::IScrollPaneX(Boolean hasHoriz, Boolean hasVert, Boolean hasSizeBox) {
    wantsClicks = TRUE;
    // Cleared before the parts are made, so the AdjustScrollMax and Calibrate calls that end
    // AddScrollParts return at once.
    itsPanorama = nullptr;
    itsRuler = nullptr;
    AddScrollParts(hasHoriz, hasVert, hasSizeBox);
}

void CScrollPane::AddScrollParts(Boolean hasHoriz, Boolean hasVert, Boolean hasSizeBox) {
    // Each flag is narrowed to a part that is wanted, not there yet and has a maker, so asking
    // again for an existing part makes no second one.
    hasHoriz = hasHoriz && !itsHorizSBar && sBarMaker;
    hasVert = hasVert && !itsVertSBar && sBarMaker;
    hasSizeBox = hasSizeBox && !itsSizeBox && sSizeBoxMaker;
    const Boolean horiz = hasHoriz || itsHorizSBar, vert = hasVert || itsVertSBar;
    // A pane 200 wide with both bars gets a horizontal bar of 185, leaving the corner free. With
    // one bar and no size box the bar runs the full length.
    SInt16 gap = (hasSizeBox || itsSizeBox || (horiz && vert)) ? kCornerGap : 0;
    if (hasHoriz)
        itsHorizSBar = sBarMaker(this, FALSE, SInt16(width - gap), itsFrame.left, itsFrame.bottom - kBarWidth);
    if (hasVert) itsVertSBar = sBarMaker(this, TRUE, SInt16(height - gap), itsFrame.right - kBarWidth, itsFrame.top);
    if (hasSizeBox) itsSizeBox = sSizeBoxMaker(this);
    AdjustScrollMax();
    Calibrate();
}

void CScrollPane::RemoveScrollParts() {
    for (CPane* part : {itsHorizSBar ? itsHorizSBar->GetBarPane() : nullptr,
                        itsVertSBar ? itsVertSBar->GetBarPane() : nullptr, itsSizeBox})
        if (part) part->Dispose();
    // Other methods take a non-null pointer to mean a live part, so these must not outlast the
    // disposal. GetInterior also gives the bars' room back once they are null.
    itsHorizSBar = nullptr;
    itsVertSBar = nullptr;
    itsSizeBox = nullptr;
}

void CScrollPane::InstallPanorama(CPanorama* panorama) {
    itsPanorama = panorama;
    panorama->SetScrollPane(this);
    // The range comes before the value: Calibrate divides by the units that AdjustScrollMax works
    // out, and in a pane made from a template these are still 0.
    AdjustScrollMax();
    Calibrate();
}

void CScrollPane::GetUnits(SInt16* h, SInt16* v) const {
    *h = hUnit;
    *v = vUnit;
}

// AdjustScrollMax raises a step that is smaller than its unit. The arrow parts in DoAxisScroll
// take their steps from the panorama, not from these fields.
void CScrollPane::SetSteps(SInt16 h, SInt16 v) {
    hStep = h;
    vStep = v;
}

void CScrollPane::GetSteps(SInt16* h, SInt16* v) {
    *h = hStep;
    *v = vStep;
}

// The overlap is how much of the old view stays visible after a page: a span of 300 with overlap
// 20 pages by 280.
void CScrollPane::SetOverlaps(SInt16 h, SInt16 v) {
    hOverlap = h;
    vOverlap = v;
}

void CScrollPane::CreateBorder(SInt32 flags) {
    XAssertText(GetBorder() == nullptr, "GetBorder() == NULL");
    CPaneBorder* border = New<CPaneBorder>(&CPaneBorder::IPaneBorder, flags);
    Rect margin = {1, 1, -1, -1};
    border->SetMargin(&margin);
    SetBorder(border);
}

// ---------------------------------------------------------------------------
// Panes beside the bars, and the ruler

void CScrollPane::InstallHorizSubpaneLeft(CPane* pane, SInt16 vOffset) {
    XAssertText(itsHorizSBar, "sbar");
    CPane* bar = itsHorizSBar->GetBarPane();
    SInt16 w, h;
    pane->GetLengths(&w, &h);
    pane->SetSizing(sizingFollowLeft, sizingFollowBottom);
    // Read before the bar moves, since the new pane takes over the bar's old left edge. For a bar
    // of 185 at 0 and a pane 40 wide, the pane goes to 0 and the bar, now 145 long, to 40.
    SInt32 oldLeft = bar->GetHEncl();
    Rect delta = {0, w, 0, 0};
    bar->ChangeSize(&delta, FALSE);
    // Growing from the left leaves the bar's stored place where it was.
    bar->Place(oldLeft + w, bar->GetVEncl(), FALSE);
    pane->Place(oldLeft, height - kCornerGap + vOffset, FALSE);
}

void CScrollPane::InstallHorizSubpaneRight(CPane* pane, SInt16 vOffset) {
    XAssertText(itsHorizSBar, "sbar");
    CPane* bar = itsHorizSBar->GetBarPane();
    SInt16 w, h, bw, bh;
    pane->GetLengths(&w, &h);
    pane->SetSizing(sizingFollowRight, sizingFollowBottom);
    Rect delta = {0, 0, 0, SInt16(-w)};
    bar->ChangeSize(&delta, FALSE);
    // Measured again after shrinking, because the pane is placed from the bar's new right end. The
    // 1 taken off makes the two overlap by one pixel: a bar of 185 at 0 cut to 145 puts a pane of
    // 40 at 144.
    bar->GetLengths(&bw, &bh);
    pane->Place(bar->GetHEncl() + bw - 1, height - kCornerGap + vOffset, FALSE);
}

void CScrollPane::InstallVertSubpaneTop(CPane* pane, SInt16 hOffset) {
    XAssertText(itsVertSBar, "sbar");
    CPane* bar = itsVertSBar->GetBarPane();
    SInt16 w, h;
    pane->GetLengths(&w, &h);
    pane->SetSizing(sizingFollowRight, sizingFollowTop);
    SInt32 oldTop = bar->GetVEncl();
    // The bar gives up one less than the pane's height, so the pane's last row and the bar's first
    // coincide. A pane 20 high moves the bar down by 19.
    Rect delta = {SInt16(h - 1), 0, 0, 0};
    bar->ChangeSize(&delta, FALSE);
    bar->Place(bar->GetHEncl(), oldTop + h - 1, FALSE);
    pane->Place(width - kCornerGap + hOffset, oldTop, FALSE);
}

void CScrollPane::InstallRulerTop(CPanorama* ruler) {
    itsRuler = ruler;
    ruler->SetSizing(sizingElastic, sizingFollowTop);
    LongRect r = itsFrame;
    // The ruler lies inside the frame line and stops short of the vertical bar's column, which is
    // left free whether or not the pane has that bar.
    r.left += 1;
    r.right -= 1 + kCornerGap;
    ruler->FitToEnclRect(&r, TRUE, FALSE);
}

// ---------------------------------------------------------------------------
// Geometry and drawing

void CScrollPane::GetInterior(LongRect* interior) {
    *interior = itsFrame;
    if (!itsHorizSBar && !itsVertSBar && !itsSizeBox && !itsRuler) return;
    interior->top += 1;
    interior->left += 1;
    interior->bottom -= 1;
    interior->right -= 1;
    // A frame of 200 by 100 at the origin with both bars leaves an interior from (1, 1) to (184,
    // 84). A size box alone costs just the inset of 1.
    if (itsHorizSBar) interior->bottom -= kCornerGap;
    if (itsVertSBar) interior->right -= kCornerGap;
    if (itsRuler) {
        SInt16 w, h;
        itsRuler->GetLengths(&w, &h);
        interior->top += h;
    }
}

void CScrollPane::ChangeSize(const Rect* delta, Boolean redraw) {
    // The base class resizes first, so that the spans and positions read from the panorama
    // afterwards belong to the new size.
    CPane::ChangeSize(delta, redraw);
    AdjustScrollMax();
    Calibrate();
}

void CScrollPane::Draw(Rect* area) {
    if (!gXGraphics) return;
    if (whiteBackground) {
        LongRect inner = itsFrame;
        InsetLongRect(&inner, 1, 1);
        LongRect areaLong, erase;
        QDToLongRect(area, &areaLong);
        // Erasing is limited to the part of the update area inside the frame's outermost pixel,
        // and the previous background colour is put back for whatever draws next.
        if (SectLongRect(&inner, &areaLong, &erase)) {
            Rect r;
            LongToQDRect(&erase, &r);
            RGBColor saved;
            gXGraphics->GetBackColor(&saved);
            gXGraphics->RGBBackColor(&UColor::kWhite);
            gXGraphics->EraseRect(&r);
            gXGraphics->RGBBackColor(&saved);
        }
    }
    if (!interiorBorder || printing) return;
    // Separator lines along the bars, and the strip left free beside the
    // horizontal bar (small panes may have moved it) erased white.
    if (itsHorizSBar) {
        gXGraphics->MoveTo(0, SInt16(height - kBarWidth));
        gXGraphics->LineTo(width, SInt16(height - kBarWidth));
        // With the bar at the pane's left edge the strip's right side is -1, which makes it an
        // empty rectangle.
        Rect strip = {SInt16(height - kCornerGap), 0, SInt16(height + 1),
                      SInt16(itsHorizSBar->GetBarPane()->GetHEncl() - 1)};
        RGBColor saved;
        gXGraphics->GetBackColor(&saved);
        gXGraphics->RGBBackColor(&UColor::kWhite);
        gXGraphics->EraseRect(&strip);
        gXGraphics->RGBBackColor(&saved);
    }
    if (itsVertSBar) {
        gXGraphics->MoveTo(SInt16(width - kBarWidth), 0);
        gXGraphics->LineTo(SInt16(width - kBarWidth), height);
    }
}

// ---------------------------------------------------------------------------
// Scroll arithmetic

void CScrollPane::AdjustScrollMax() {
    // Without a panorama the last extents, spans and units stay as they are.
    if (!itsPanorama) return;
    itsPanorama->GetExtent(&hExtent, &vExtent);
    XAssert(hExtent >= 0);
    XAssert(vExtent >= 0);
    itsPanorama->GetFrameSpan(&hSpan, &vSpan);
    // Keeps bar values within 16 bits. An extent of 100000 gives 100000 / 32767 + 1 = 4, so the
    // bar counts to 25000 at most.
    hUnit = SInt16(hExtent / 32767 + 1);
    vUnit = SInt16(vExtent / 32767 + 1);
    // A step below one unit could scroll the content without moving the bar. Steps are raised here
    // but not lowered again when the extent shrinks.
    hStep = std::max(hStep, hUnit);
    vStep = std::max(vStep, vUnit);
    SInt32 hPos, vPos;
    itsPanorama->GetFramePosition(&hPos, &vPos);
    if (itsHorizSBar) {
        XAssert(hUnit != 0);
        AdjustBarMax(itsHorizSBar, hUnit, hPos, hExtent, hSpan);
    }
    if (itsVertSBar) {
        XAssert(vUnit != 0);
        AdjustBarMax(itsVertSBar, vUnit, vPos, vExtent, vSpan);
    }
}

// A position past the end (the content shrank under the frame) keeps the
// bar's range reaching it.
void CScrollPane::AdjustBarMax(CScrollPaneBar* bar, SInt16 unit, SInt32 pos, SInt32 extent, SInt16 span) {
    // With extent 1000, span 300 and unit 1 the maximum is 700, or 800 if the frame still stands
    // at 800. Content smaller than the frame, at position 0, gives 0.
    bar->SetBarMax(SInt16(std::max(pos, extent - span) / unit));
    bar->SetBarViewSize(SInt16(span / unit));
}

void CScrollPane::Calibrate() {
    if (!itsPanorama) return;
    SInt32 h, v;
    itsPanorama->GetFramePosition(&h, &v);
    // The division drops the remainder: position 10 with unit 4 shows as 2. The bar value is
    // therefore an approximation, and the panorama holds the true position.
    if (itsHorizSBar) itsHorizSBar->SetBarValue(SInt16(h / hUnit));
    if (itsRuler) {
        LongRect bounds;
        itsRuler->GetBounds(&bounds);
        // The ruler is set to an absolute place from its own left bound and kept at its top, so it
        // follows the horizontal position alone.
        LongPt to = {bounds.top, bounds.left + h};
        itsRuler->ScrollTo(&to, TRUE);
    }
    if (itsVertSBar) itsVertSBar->SetBarValue(SInt16(v / vUnit));
}

// Negative moves toward the start, positive toward the end; an unknown part gives 0.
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
            // An overlap as large as the span would make a page stand still or go backwards, so it
            // moves by 1 instead.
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
    // At position 500 of 1000 with span 300, a page of 280 is cut to the 200 that remain. The
    // inner maximum stops a frame already past the end from being pulled back by a downward part.
    if (delta > 0) delta = std::min(delta, std::max<SInt32>(0, extent - pos - span));
    return delta;
}

void CScrollPane::DoAxisScroll(Boolean horizontal, SInt16 part) {
    if (!itsPanorama) return;
    CScrollPaneBar* bar = horizontal ? itsHorizSBar : itsVertSBar;
    // A page part held on a bar would race through the content.
    if (bar && (part == kPartPageUp || part == kPartPageDown)) XDelay(kPageRepeatTicks);
    SInt16 h, v;
    itsPanorama->GetSteps(&h, &v);
    SInt32 ph, pv;
    itsPanorama->GetFramePosition(&ph, &pv);
    SInt32 pos = horizontal ? ph : pv, extent = horizontal ? hExtent : vExtent;
    SInt32 span = horizontal ? hSpan : vSpan;
    SInt32 delta;
    if (part == kPartThumb && bar) {
        SInt16 unit = horizontal ? hUnit : vUnit;
        // The thumb gives an absolute place, turned here into a distance: value 25 with unit 4 and
        // position 60 scrolls by 40.
        delta = SInt32(bar->GetBarValue()) * unit - pos;
        // The last bar unit may hold less than a whole unit of content:
        // the thumb at the bottom reaches the very end.
        if (!horizontal && bar->GetBarValue() == bar->GetBarMax()) delta += vStep;
        if (delta < 0) delta = std::max(delta, -pos);
        if (delta > 0) delta = std::min(delta, std::max<SInt32>(0, extent - pos - span));
    } else {
        delta = horizontal ? PartDelta(part, h, hSpan, hOverlap, ph, hExtent)
                           : PartDelta(part, v, vSpan, vOverlap, pv, vExtent);
    }
    if (delta == 0) return;
    horizontal ? DoScroll(delta, 0) : DoScroll(0, delta);
    // The extent and position are read again after the scroll, so the bar shows where the panorama
    // really ended up rather than where it was sent.
    AdjustScrollMax();
    Calibrate();
    if (bar) bar->GetBarPane()->Prepare();
}

void CScrollPane::DoHorizScroll(SInt16 part) { DoAxisScroll(TRUE, part); }

void CScrollPane::DoVertScroll(SInt16 part) { DoAxisScroll(FALSE, part); }

// At either end of the bar the content goes all the way to its start or
// its end, whatever the units lost on the way.
void CScrollPane::DoThumbDrag(SInt16 dh, SInt16 dv) {
    if (!itsPanorama) return;
    SInt32 ph, pv;
    itsPanorama->GetFramePosition(&ph, &pv);
    LongPt home;
    itsPanorama->GetHomePosition(&home);
    LongRect bounds;
    itsPanorama->GetBounds(&bounds);
    // The bar must already hold its new value, since the ends are recognised from that and not
    // from the delta. There the size of the delta is ignored; between the ends, 3 bar units of 4
    // scroll by 12.
    auto amount = [](CScrollPaneBar* bar, SInt16 delta, SInt16 unit, SInt32 homeFromStart, SInt32 pos, SInt32 extent,
                     SInt16 span) -> SInt32 {
        if (delta == 0 || !bar) return 0;
        // Positions count from the start of the bounds, so the home position is converted to the
        // same origin before the difference is taken. This test comes first and also decides when
        // the minimum and maximum are equal.
        if (bar->GetBarValue() == bar->GetBarMin()) return homeFromStart - pos;
        if (bar->GetBarValue() == bar->GetBarMax()) return std::max<SInt32>(0, extent - span - pos);
        return SInt32(delta) * unit;
    };
    SInt32 h = amount(itsHorizSBar, dh, hUnit, home.h - bounds.left, ph, hExtent, hSpan);
    SInt32 v = amount(itsVertSBar, dv, vUnit, home.v - bounds.top, pv, vExtent, vSpan);
    // Both axes go into one scroll, so a diagonal drag moves the content once.
    if (h != 0 || v != 0) DoScroll(h, v);
}

// The amounts are passed on unclamped; keeping them within the extent is up to the caller. The
// ruler gets the horizontal part alone.
void CScrollPane::DoScroll(SInt32 h, SInt32 v) {
    if (itsPanorama) itsPanorama->Scroll(h, v, TRUE);
    if (itsRuler) itsRuler->Scroll(h, 0, TRUE);
}
