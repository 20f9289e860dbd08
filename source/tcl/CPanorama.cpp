// Panoramas: bounds, scales, position and scrolling without pixels.
#include "CPanorama.h"

#include <algorithm>

#include "CPrinter.h"
#include "CScrollPane.h"
#include "CWindow.h"
#include "XGraphics.h"

// Bounds start equal to the frame at a scale of 1, so one unit is one pixel and the position is
// the frame's top left corner. IPane must run first: it computes the frame copied here and sets
// the clip option replaced here.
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

void CPanorama::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    viewData.Require(kPanoramaTemplateLength);
    CPane::IViewTemp(enclosure, supervisor, viewData);
    // The panorama's fields follow the pane's 22 bytes: bounds at 22, the two scales at 30 and 32,
    // the position at 34.
    Rect bounds = viewData.GetRect(22);
    // Inverted bounds collapse to empty ones, left 10 and right 4 giving right 10. The clamps on
    // the position below need low <= high.
    SetLongRect(&itsBounds, bounds.left, bounds.top, std::max(bounds.left, bounds.right),
                std::max(bounds.top, bounds.bottom));
    // Pixels are counted in 32 bits: a scale is held to what keeps the
    // whole extent, in pixels, within 2^30, and the position inside the
    // bounds, so no scroll's pixel distance can overflow.
    auto fitScale = [](SInt16 scale, SInt32 extent) {
        const SInt32 most = extent > 0 ? std::max<SInt32>(1, (SInt32(1) << 30) / extent) : 32767;
        return SInt16(std::clamp<SInt32>(scale, 1, std::min<SInt32>(most, 32767)));
    };
    // For example, bounds from -20000 to 20000 span 40000 units, so a stored scale of 30000 is cut
    // to 2^30 / 40000 = 26843. A scale of zero or less becomes 1.
    hScale = fitScale(viewData.GetShort(30), itsBounds.right - itsBounds.left);
    vScale = fitScale(viewData.GetShort(32), itsBounds.bottom - itsBounds.top);
    Point position = viewData.GetPoint(34);
    SetLongPt(&itsPosition, std::clamp<SInt32>(position.h, itsBounds.left, itsBounds.right),
              std::clamp<SInt32>(position.v, itsBounds.top, itsBounds.bottom));
    itsScrollPane = nullptr;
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

// Measured from the bounds' corner: with bounds.left -50 and a position of 30, h is 80.
void CPanorama::GetFramePosition(SInt32* h, SInt32* v) {
    *h = itsPosition.h - itsBounds.left;
    *v = itsPosition.v - itsBounds.top;
}

// The frame is in pixels and the span in whole units, so a partly shown unit is dropped: 250
// pixels at scale 16 give 15.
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

// Records the position and has the scroll pane follow; frame, aperture and origin stay put. Use
// Scroll or ScrollTo to move the content.
void CPanorama::SetPosition(const LongPt* position) {
    itsPosition = *position;
    if (itsScrollPane) itsScrollPane->Calibrate();
}

// Scales are held to at least 1 because GetFrameSpan, ResizeFrame and PrintPage divide by them.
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
    // dh and dv are in units, hp and vp in pixels: 3 units at scale 16 are 48 pixels. The position
    // moves by the former, all other geometry by the latter.
    SInt32 hp = dh * hScale, vp = dv * vScale;
    if (redraw) {
        // A move shorter than the pane moves the pixels that stay in view
        // and leaves only the uncovered strip to draw; a longer one has
        // nothing to keep, and the whole pane is drawn again.
        if (std::abs(hp) < width && std::abs(vp) < height) {
            Prepare();
            if (itsWindow && ReallyVisible()) {
                Rect shown;
                FrameToWindR(&itsAperture, &shown);
                // Content moves against the scroll, hence the minus signs. The casts lose nothing,
                // since both distances were just found shorter than the 16-bit width and height.
                itsWindow->ScrollRect(&shown, SInt16(-hp), SInt16(-vp));
            }
        } else {
            Refresh();
        }
    }
    // Frame, aperture and origin shift together, so the pane keeps its window place: frame.left
    // 100 with origin 80 shows at 20, and after 48 pixels 148 - 128 is still 20.
    OffsetLongRect(&itsFrame, hp, vp);
    OffsetLongRect(&itsAperture, hp, vp);
    itsPosition.h += dh;
    itsPosition.v += dv;
    hOrigin += hp;
    vOrigin += vp;
    // The surface was set up for the old origin; without this, the next Prepare would take the
    // pane as already prepared and keep it.
    cPreparedView = nullptr;
    // Walks a copy of the list, so a subview that changes the list while being told cannot upset
    // the loop.
    for (CView* view : std::vector<CView*>(itsSubviews))
        if (auto* pane = dynamic_cast<CPane*>(view)) pane->EnclosureScrolled(hp, vp);
    // The uncovered strip is drawn before the scroll returns.
    if (redraw && itsWindow) itsWindow->Update();
}

// Turns an absolute position in units into a distance for Scroll. The target is not held to the
// bounds here.
void CPanorama::ScrollTo(const LongPt* position, Boolean redraw) {
    Scroll(position->h - itsPosition.h, position->v - itsPosition.v, redraw);
    if (itsScrollPane) {
        itsScrollPane->AdjustScrollMax();
        itsScrollPane->Calibrate();
    }
}

void CPanorama::ScrollToSelection() {}

// One axis: toward the point when it lies outside the frame, at most one
// step, never past the bounds.
static SInt32 AutoScrollAxis(SInt32 point, SInt32 low, SInt32 high, SInt32 boundLow, SInt32 boundHigh, SInt32 position,
                             SInt32 span, SInt32 step) {
    // With the bound at 0, position 3 and step 10, the result is -3, not -10. The outer min gives
    // 0 when the position already lies before the bound.
    if (point < low) return std::min<SInt32>(0, std::max(boundLow - position, -step));
    // The high edge itself counts as outside. With bound 100, position 85, span 10 and step 10 the
    // result is 5; a span larger than what remains gives 0 instead of a backward move.
    if (point >= high) return std::max<SInt32>(0, std::min(boundHigh - position - span, step));
    return 0;
}

// The point is compared with the frame in pixels, while bounds, position, span and step are in
// units. TRUE means the panorama scrolled.
Boolean CPanorama::AutoScroll(const LongPt* point) {
    SInt16 hSpan, vSpan, hStep, vStep;
    GetFrameSpan(&hSpan, &vSpan);
    GetSteps(&hStep, &vStep);
    SInt32 dh = AutoScrollAxis(point->h, itsFrame.left, itsFrame.right, itsBounds.left, itsBounds.right, itsPosition.h,
                               hSpan, hStep);
    SInt32 dv = AutoScrollAxis(point->v, itsFrame.top, itsFrame.bottom, itsBounds.top, itsBounds.bottom, itsPosition.v,
                               vSpan, vStep);
    if (dh == 0 && dv == 0) return FALSE;
    Scroll(dh, dv, TRUE);
    if (itsScrollPane) itsScrollPane->Calibrate();
    // Scroll dropped the prepared view and may have updated the window, so the pane is prepared
    // again before the caller goes on.
    Prepare();
    return TRUE;
}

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

void CPanorama::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    enum : UInt8 { kHomeKey = 0x73, kPageUpKey = 0x74, kEndKey = 0x77, kPageDownKey = 0x79 };
    switch (keyCode) {
        case kHomeKey: ScrollToBeginning(); return;
        case kEndKey: ScrollToEnd(); return;
        case kPageUpKey:
        case kPageDownKey:
            // Page keys are used up here even without a scroll pane; they are not passed on to
            // CPane.
            if (itsScrollPane) {
                itsScrollPane->DoVertScroll(keyCode == kPageUpKey ? CScrollPane::kPartPageUp : CScrollPane::kPartPageDown);
                itsScrollPane->AdjustScrollMax();
            }
            return;
        default: CPane::DoKeyDown(theChar, keyCode, macEvent); return;
    }
}

// ---------------------------------------------------------------------------
// Resizing and printing

// Each frame edge moves by its delta: the frame is not reset to 0, and the
// origin stays, so the content keeps its window place.
void CPanorama::ResizeFrame(const Rect* delta) {
    // A left delta of -10 and a right delta of 20 widen the pane by 30.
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

void CPanorama::Paginate(CPrinter* printer, SInt16 pageWidth, SInt16 pageHeight) {
    // Also keeps the strip count below from dividing by zero.
    if (pageWidth <= 0 || pageHeight <= 0) {
        printer->ResetPagination();
        return;
    }
    SInt32 h, v;
    GetPixelExtent(&h, &v);
    // A picture exactly a page long is one page, not one and a blank one.
    auto strips = [](SInt32 extent, SInt16 page) { return SInt16(std::clamp<SInt32>((extent + page - 1) / page, 1, 0x7FFF)); };
    // Rounds up: with a page of 500, an extent of 1000 gives 2 strips and 1001 gives 3. An empty
    // extent still gives one.
    printer->SetStrips(strips(h, pageWidth), strips(v, pageHeight));
    printer->SetAllStripWidths(pageWidth);
    printer->SetAllStripHeights(pageHeight);
}

void CPanorama::PrintPage(SInt16 page, SInt16, SInt16, CPrinter* printer) {
    LongRect area;
    printer->GetPageArea(page, &area);
    // Scrolling must not take the printing surface away.
    XGraphics* printing = gXGraphics;
    LongPt position;
    // The page area is in pixels, the position in units: a left edge of 960 at scale 16 is
    // position 60.
    SetLongPt(&position, area.left / hScale, area.top / vScale);
    ScrollTo(&position, FALSE);
    gXGraphics = printing;
    // Must follow the scroll, because the conversion uses the origin the scroll has just moved.
    FrameToWindR(&area, &cPageArea);
    cPreparedView = nullptr;
    Prepare();
    // DrawAll gets a copy, so changes to its argument leave cPageArea intact while the page draws.
    Rect drawn = cPageArea;
    DrawAll(&drawn);
    cPageArea = {0, 0, 0, 0};
}

void CPanorama::AboutToPrint(SInt16* first, SInt16* last) {
    // PrintPage scrolls the panorama from page to page; DonePrinting uses this to return.
    savedPosition = itsPosition;
    CPane::AboutToPrint(first, last);
}

void CPanorama::DonePrinting() {
    CPane::DonePrinting();
    // Scrolls back without redrawing, and not at all if printing left the position unchanged.
    if (!EqualLongPt(&savedPosition, &itsPosition)) ScrollTo(&savedPosition, FALSE);
}
