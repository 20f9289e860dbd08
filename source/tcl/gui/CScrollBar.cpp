// Scroll bars: their look, their parts, the thumb's drag, and the wiring
// to the scroll pane that owns them.
#include "CScrollBar.h"

#include <algorithm>

#include "CSizeBox.h"
#include "XPlatform.h"
#include "XPointRect.h"

namespace {

// Arrow boxes are square: as long along the bar as the bar is wide.
constexpr SInt16 kArrow = CScrollBar::kBarWidth;
// Both the shortest thumb and the shortest track that shows one.
constexpr SInt16 kMinThumb = 16;

const RGBColor kTrackColor = {0xDDDD, 0xDDDD, 0xDDDD};
const RGBColor kFaceColor = {0xBBBB, 0xBBBB, 0xBBBB};
const RGBColor kPressedColor = {0x8888, 0x8888, 0x8888};
const RGBColor kBlack = {0, 0, 0};
const RGBColor kInactiveColor = {0xEEEE, 0xEEEE, 0xEEEE};

// Relies on IScrollBar having stored the bar itself in the control's reference, so it suits only
// controls set up by that method.
CScrollBar* BarOf(ControlRef control) { return static_cast<CScrollBar*>(control->reference); }

// The one action procedure of every bar: the part under the mouse goes to
// the scroll pane by the bar's orientation.
void ScrollBarAction(ControlRef control, SInt16 part) {
    try {
        if (part == CControl::kNoPart) return;
        CScrollBar* bar = BarOf(control);
        auto* pane = dynamic_cast<CScrollPane*>(bar->GetSupervisor());
        if (!pane) return;
        if (bar->GetOrientation() == CScrollBar::kHorizontal)
            pane->DoHorizScroll(part);
        else
            pane->DoVertScroll(part);
    } catch (...) {
        XCatchLog();
    }
}

// The movement goes to the bar's own axis and the other axis gets 0; a supervisor that is not a
// scroll pane hears nothing.
void ScrollBarThumb(CScrollBar* bar, SInt16 delta) {
    try {
        auto* pane = dynamic_cast<CScrollPane*>(bar->GetSupervisor());
        if (!pane) return;
        if (bar->GetOrientation() == CScrollBar::kHorizontal)
            pane->DoThumbDrag(delta, 0);
        else
            pane->DoThumbDrag(0, delta);
    } catch (...) {
        XCatchLog();
    }
}

CScrollPaneBar* MakeBar(CScrollPane* pane, Boolean vertical, SInt16 length, SInt32 hEncl, SInt32 vEncl) {
    // The pane is passed as both enclosure and supervisor, and both are needed: the action and
    // thumb functions reach it as supervisor, while DoClick looks for it as enclosure.
    CScrollBar* bar = New<CScrollBar>([&](CScrollBar* b) {
        b->IScrollBar(pane, pane, vertical ? CScrollBar::kVertical : CScrollBar::kHorizontal, length, hEncl, vEncl);
    });
    bar->SetActionProc(ScrollBarAction);
    // Must follow IScrollBar, which clears the thumb function.
    bar->SetThumbFunc(ScrollBarThumb);
    return bar;
}

CPane* MakeSizeBox(CScrollPane* pane) { return New<CSizeBox>(&CSizeBox::ISizeBox, static_cast<CView*>(pane), static_cast<CBureaucrat*>(pane)); }

// Fills r in a colour and frames it in black.
void FramedFill(const Rect* r, const RGBColor* fill) {
    // The fill comes first because it would cover the frame; the foreground colour is left black.
    gXGraphics->RGBForeColor(fill);
    gXGraphics->PaintRect(r);
    gXGraphics->RGBForeColor(&kBlack);
    gXGraphics->FrameRect(r);
}

// A solid triangle pointing away from the bar's middle, inside an arrow box.
void DrawArrowHead(const Rect* box, Boolean vertical, Boolean towardEnd) {
    SInt16 ch = SInt16((box->left + box->right) / 2), cv = SInt16((box->top + box->bottom) / 2);
    gXGraphics->RGBForeColor(&kBlack);
    for (SInt16 i = 0; i < 4; ++i) {
        // Row i reaches 3 - i pixels to either side of the centre, so the rows shrink from seven
        // pixels to one. Toward the end they run from -2 to 1 and the tip is the farthest row;
        // toward the start they run from 1 to -2.
        SInt16 reach = towardEnd ? SInt16(i - 2) : SInt16(1 - i);
        if (vertical) {
            gXGraphics->MoveTo(SInt16(ch - 3 + i), SInt16(cv + reach));
            gXGraphics->LineTo(SInt16(ch + 3 - i), SInt16(cv + reach));
        } else {
            gXGraphics->MoveTo(SInt16(ch + reach), SInt16(cv - 3 + i));
            gXGraphics->LineTo(SInt16(ch + reach), SInt16(cv + 3 - i));
        }
    }
}

}  // namespace

std::string CScrollBar::InspectedName() {
    return std::to_string(GetValue()) + " " + std::to_string(GetMinValue()) + " " + std::to_string(GetMaxValue());
}

void CScrollBar::MakeForScrollPanes() { CScrollPane::SetPartMakers(MakeBar, MakeSizeBox); }

void CScrollBar::IScrollBar(CView* enclosure, CBureaucrat* supervisor, Orientation theOrientation, SInt16 length,
                            SInt32 hEncl, SInt32 vEncl) {
    Boolean horizontal = theOrientation == kHorizontal;
    INewControl(SupportsLiveFeedback() ? kLiveKind : kPlainKind, horizontal ? length : kBarWidth,
                horizontal ? kBarWidth : length, hEncl, vEncl, TRUE, enclosure, supervisor);
    orientation = theOrientation;
    if (horizontal)
        SetSizing(sizingElastic, sizingFollowBottom);
    else
        SetSizing(sizingFollowRight, sizingElastic);
    wantsClicks = TRUE;
    thumbFunc = nullptr;
    // Possible only after INewControl, which provides macControl; BarOf reads it back when the
    // action procedure is called.
    macControl->reference = this;
}

void CScrollBar::DoThumbDragged(SInt16 delta) {
    if (thumbFunc) thumbFunc(this, delta);
}

void CScrollBar::SetViewSize(SInt16 units) {
    if (macControl->viewSize == units) return;
    macControl->viewSize = units;
    Refresh();
}

void CScrollBar::DoClick(Point where, SInt16 modifiers, UInt32 when) {
    // The base class handles the click first, so the pane is asked to adjust its scroll maximum
    // only once that has returned.
    CControl::DoClick(where, modifiers, when);
    if (auto* pane = dynamic_cast<CScrollPane*>(itsEnclosure)) pane->AdjustScrollMax();
}

// ---------------------------------------------------------------------------
// Geometry of the parts

Boolean CScrollBar::GetThumb(Rect* track, Rect* thumb) {
    // Drawing, hit testing and dragging all take their geometry from here, so they agree on where
    // the thumb is. The track is filled in even when the result is FALSE, but the thumb is not.
    Rect b = macControl->bounds;
    Boolean horizontal = orientation == kHorizontal;
    *track = horizontal ? Rect{b.top, SInt16(b.left + kArrow), b.bottom, SInt16(b.right - kArrow)}
                        : Rect{SInt16(b.top + kArrow), b.left, SInt16(b.bottom - kArrow), b.right};
    SInt32 length = horizontal ? track->right - track->left : track->bottom - track->top;
    SInt32 range = SInt32(macControl->maximum) - macControl->minimum;
    // Besides hiding the thumb, these tests protect the arithmetic below: range is a divisor, and
    // the clamp needs length to be at least kMinThumb.
    if (range <= 0 || macControl->hilite == kInactiveHilite || length < kMinThumb) return FALSE;
    SInt32 size = kMinThumb;
    // The thumb takes the share of the track that the view has of the whole: with length 200,
    // range 300 and view size 100 it is 200 * 100 / 400 = 50 pixels.
    if (macControl->viewSize > 0)
        size = std::clamp<SInt32>(length * macControl->viewSize / (range + macControl->viewSize), kMinThumb, length);
    // Only the track left over by the thumb is travelled, so the greatest value puts the thumb's
    // end exactly at the track's end. In the same example a value 150 above the minimum gives 150
    // * 150 / 300 = 75.
    SInt32 offset = (SInt32(macControl->value) - macControl->minimum) * (length - size) / range;
    *thumb = *track;
    if (horizontal) {
        thumb->left = SInt16(track->left + offset);
        thumb->right = SInt16(thumb->left + size);
    } else {
        thumb->top = SInt16(track->top + offset);
        thumb->bottom = SInt16(thumb->top + size);
    }
    return TRUE;
}

SInt16 CScrollBar::FindPart(Point where) {
    if (!macControl->visible || !PtInRect(where, &macControl->bounds)) return kNoPart;
    Rect track, thumb;
    // Without a thumb the arrows answer nothing either.
    if (!GetThumb(&track, &thumb)) return kNoPart;
    SInt16 at = Along(where);
    Boolean horizontal = orientation == kHorizontal;
    // The tests run from one end of the bar to the other, and each part owns its first pixel but
    // not the one past its last. On a horizontal bar from 0 to 232 with a track of 16 to 216 and a
    // thumb of 91 to 141, 15 is the up arrow, 16 page up, 91 the thumb, 141 page down and 216 the
    // down arrow.
    if (at < (horizontal ? track.left : track.top)) return kUpButtonPart;
    if (at >= (horizontal ? track.right : track.bottom)) return kDownButtonPart;
    if (at < (horizontal ? thumb.left : thumb.top)) return kPageUpPart;
    if (at >= (horizontal ? thumb.right : thumb.bottom)) return kPageDownPart;
    return kIndicatorPart;
}

// The value moves with the mouse as the thumb would: the thumb's free
// travel maps onto the range.
SInt16 CScrollBar::IndicatorValue(Point start, Point where, SInt16 startValue) {
    Rect track, thumb;
    if (!GetThumb(&track, &thumb)) return startValue;
    // Only the lengths are used, not the thumb's position, so a value that changes during the drag
    // does not disturb the result.
    SInt32 travel = orientation == kHorizontal ? (track.right - track.left) - (thumb.right - thumb.left)
                                               : (track.bottom - track.top) - (thumb.bottom - thumb.top);
    // A thumb that fills the track, as on a track of exactly 16 pixels, cannot move, and travel is
    // the divisor below.
    if (travel <= 0) return startValue;
    SInt32 range = SInt32(macControl->maximum) - macControl->minimum;
    SInt32 moved = SInt32(Along(where)) - Along(start);
    // Rounded to the nearest value, away from zero at the half.
    SInt32 scaled = moved * range;
    // Division truncates toward zero, so half the divisor is added on the side of the sign. With
    // range 100 and travel 150, moving 10 pixels gives 1075 / 150 = 7, and moving -10 gives -7.
    SInt32 delta = (scaled >= 0 ? scaled + travel / 2 : scaled - travel / 2) / travel;
    // Clamped while still 32 bits wide, so a drag far beyond either end stops at the limit instead
    // of wrapping when narrowed.
    return SInt16(std::clamp<SInt32>(startValue + delta, macControl->minimum, macControl->maximum));
}

// ---------------------------------------------------------------------------
// Drawing

void CScrollBar::DrawControl() {
    Rect b = macControl->bounds;
    gXGraphics->PenNormal();
    Boolean horizontal = orientation == kHorizontal;
    Rect track, thumb;
    Boolean hasThumb = GetThumb(&track, &thumb);
    if (macControl->hilite == kInactiveHilite) {
        FramedFill(&b, &kInactiveColor);
        return;
    }
    FramedFill(&b, &kTrackColor);
    Rect up = horizontal ? Rect{b.top, b.left, b.bottom, SInt16(b.left + kArrow)}
                         : Rect{b.top, b.left, SInt16(b.top + kArrow), b.right};
    Rect down = horizontal ? Rect{b.top, SInt16(b.right - kArrow), b.bottom, b.right}
                           : Rect{SInt16(b.bottom - kArrow), b.left, b.bottom, b.right};
    // The highlight state holds the code of the pressed part, so at most one of the arrows and the
    // thumb is drawn dark.
    FramedFill(&up, macControl->hilite == kUpButtonPart ? &kPressedColor : &kFaceColor);
    FramedFill(&down, macControl->hilite == kDownButtonPart ? &kPressedColor : &kFaceColor);
    // An active bar with nothing to scroll keeps its arrow boxes but loses the arrow heads,
    // matching FindPart, which gives no part there.
    if (hasThumb) {
        DrawArrowHead(&up, !horizontal, FALSE);
        DrawArrowHead(&down, !horizontal, TRUE);
        FramedFill(&thumb, macControl->hilite == kIndicatorPart ? &kPressedColor : &kFaceColor);
    }
}
