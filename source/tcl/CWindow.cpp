// The window's rules that do not depend on a screen: sizes and their
// steps, the standard (zoomed) state, and the parts of the chain of
// command a window takes part in. Each program's body (source/headless,
// source/tcl/gui) supplies the rest.
#include "CWindow.h"

#include <algorithm>

#include "CDirectorOwner.h"
#include "CPane.h"
#include "XPlatform.h"

CView* CWindow::cViewInDropArea = nullptr;
Boolean CWindow::cDragLeftSender = FALSE;

// ---------------------------------------------------------------------------
// Fields

void CWindow::InitWindowFields() {
    // Only the fields below are reset: isFloating, isDialog, isSheet, visible and active keep the
    // values they had.
    fModal = FALSE;
    sizeRect = Rect{kDefaultMinSize, kDefaultMinSize, kDefaultMaxSize, kDefaultMaxSize};
    vStep = 0;
    hStep = 0;
    actClick = FALSE;
    wantsClicks = TRUE;
    zoomCmd = 0;
    toolBarCmd = 0;
    hiddenPos = Point{0x7FFF, 0x7FFF};
}

void CWindow::SetModal(Boolean modal) {
    XAssertText(!modal || !isFloating, "!fModal || !isFloating");
    fModal = modal;
}

// The search starts with the window itself, which is no CPane. A number equal to the window's own
// ID therefore gives NULL, even if a pane further down has the same one.
CPane* CWindow::FindViewByID(SInt32 id) { return dynamic_cast<CPane*>(CView::FindViewByID(id)); }

// ---------------------------------------------------------------------------
// Geometry

void CWindow::GetFrame(LongRect* frame) {
    SInt16 w = 0, h = 0;
    GetContentSize(&w, &h);
    *frame = LongRect{-1, -1, SInt32(h) + 1, SInt32(w) + 1};
}

void CWindow::GetInterior(LongRect* interior) {
    SInt16 w = 0, h = 0;
    GetContentSize(&w, &h);
    *interior = LongRect{0, 0, h, w};
}

void CWindow::GetAperture(LongRect* aperture) { GetInterior(aperture); }

// ---------------------------------------------------------------------------
// Sizes

void CWindow::SetSizeRect(const Rect* r) {
    sizeRect = *r;
    ApplySizeRules();
}

void CWindow::SetMinWindowSize(SInt16 width, SInt16 height) {
    sizeRect.left = width;
    sizeRect.top = height;
    ApplySizeRules();
}

void CWindow::SetMaxWindowSize(SInt16 width, SInt16 height) {
    // A greatest size below the least is raised to it, so set the least size first.
    sizeRect.right = std::max(sizeRect.left, width);
    sizeRect.bottom = std::max(sizeRect.top, height);
    ApplySizeRules();
}

void CWindow::SetDeltaWindowSize(SInt16 h, SInt16 v) {
    hStep = h;
    vStep = v;
    ApplySizeRules();
}

namespace {
// Division truncates toward zero, so a size below the least one rounds
// toward it rather than away.
SInt16 Snap(SInt16 size, SInt16 least, SInt16 step) {
    if (step == 0) return size;
    // Adding half a step rounds to the nearest step, a tie going up. With least 100 and step 16,
    // size 130 gives 38 / 16 = 2 steps, so 132, and 123 gives 31 / 16 = 1, so 116.
    SInt32 snapped = SInt32(least) + SInt32(step) * ((SInt32(size) + step / 2 - least) / step);
    return SInt16(std::clamp<SInt32>(snapped, -32768, 32767));
}
}  // namespace

void CWindow::ConstrainSize(SInt16* width, SInt16* height) const {
    *height = Snap(*height, sizeRect.top, vStep);
    *width = Snap(*width, sizeRect.left, hStep);
}

void CWindow::ChangeSize(SInt16 width, SInt16 height, Boolean /*animate*/) {
    // The least size is applied last, so it wins should it exceed the greatest.
    width = std::max(sizeRect.left, std::min(width, sizeRect.right));
    height = std::max(sizeRect.top, std::min(height, sizeRect.bottom));
    ConstrainSize(&width, &height);
    SetContentSize(width, height);
}

void CWindow::SizeChanged(const Rect* delta, Boolean drawNow) {
    // The walk uses a copy of the list, so a pane that adds or removes subviews while adjusting
    // does not upset the iteration. Subviews that are not panes are passed over.
    for (CView* view : std::vector<CView*>(itsSubviews))
        if (auto* pane = dynamic_cast<CPane*>(view)) pane->AdjustToEnclosure(delta);
    if (drawNow) {
        // The prepared view's origin and clip date from the old size, so they must be dropped
        // before anything draws.
        ForceNextPrepare();
        Update();
    } else {
        InvalidateContent();
    }
}

void CWindow::SetContentColor(const RGBColor* color) {
    itsContentColor = *color;
    InvalidateContent();
}

void CWindow::SetContentRect(const Rect* content) {
    // A refused rectangle changes neither place nor size.
    if (!IsSafeWindowPosition(content)) return;
    Move(content->left, content->top);
    SInt16 savedH = hStep, savedV = vStep;
    // With both steps 0, Snap returns sizes unchanged, while ChangeSize still holds them to the
    // least and greatest. The fields are set directly, so ApplySizeRules does not hear of this
    // passing change.
    hStep = vStep = 0;
    ChangeSize(SInt16(content->right - content->left), SInt16(content->bottom - content->top), FALSE);
    hStep = savedH;
    vStep = savedV;
}

// ---------------------------------------------------------------------------
// The standard state

SInt16 CWindow::CalcOffsetAmount(SInt16 lo, SInt16 hi, SInt16 sectLo, SInt16 sectHi, SInt16 screenLo,
                                 SInt16 screenHi) {
    // A range that overhangs both ends cannot be helped by moving; DetermineStdState cuts it
    // afterwards.
    if (lo < screenLo && screenHi < hi) return 0;
    // An empty intersection means the range is wholly off screen, and it lands 2 pixels inside an
    // edge. On a screen from 0 to 1000, the range 1100 to 1300 moves by -302, to 798 to 998.
    if (sectLo == sectHi) return SInt16(hi < screenLo ? screenLo - lo + 2 : screenHi - hi - 2);
    // Only one end can overhang here, so at most one term is not 0. On that same screen, -30 to
    // 170 gives 30 + 2 and moves to 2 to 202, while 900 to 1100 gives -102.
    SInt32 d = (sectLo - lo) + (hi - sectHi);
    if (d != 0) d += 2;
    return SInt16(hi > screenHi ? -d : d);
}

void CWindow::GetStandardRect(Rect* r) { *r = Rect{0, 0, sizeRect.bottom, sizeRect.right}; }

namespace {
Boolean Inside(const Rect& r, const Rect& outer) {
    return r.left >= outer.left && r.top >= outer.top && r.right <= outer.right && r.bottom <= outer.bottom;
}
}  // namespace

void CWindow::DetermineStdState(Rect* stdState) {
    Rect content, structure, screen, std;
    GetContentRect(&content);
    GetStructureRect(&structure);
    GetScreenRect(&screen);
    GetStandardRect(&std);
    // The frame's thickness on each side: fitting is done on the whole structure, and these are
    // taken off again at the end to give the content.
    const SInt16 top = SInt16(content.top - structure.top), left = SInt16(content.left - structure.left);
    const SInt16 bottom = SInt16(structure.bottom - content.bottom), right = SInt16(structure.right - content.right);

    Rect r = {0, 0, SInt16(std.bottom - std.top), SInt16(std.right - std.left)};
    r.right = std::max(r.right, sizeRect.left);
    r.bottom = std::max(r.bottom, sizeRect.top);
    r = Rect{SInt16(content.top - top), SInt16(content.left - left), SInt16(content.top + r.bottom + bottom),
             SInt16(content.left + r.right + right)};
    if (!Inside(r, screen)) {
        Rect sect = {std::max(r.top, screen.top), std::max(r.left, screen.left), std::min(r.bottom, screen.bottom),
                     std::min(r.right, screen.right)};
        // Without an overlap the edges come out crossed; making them equal is how CalcOffsetAmount
        // recognises that case.
        if (sect.right < sect.left) sect.right = sect.left;
        if (sect.bottom < sect.top) sect.bottom = sect.top;
        SInt16 dh = CalcOffsetAmount(r.left, r.right, sect.left, sect.right, screen.left, screen.right);
        SInt16 dv = CalcOffsetAmount(r.top, r.bottom, sect.top, sect.bottom, screen.top, screen.bottom);
        r = Rect{SInt16(r.top + dv), SInt16(r.left + dh), SInt16(r.bottom + dv), SInt16(r.right + dh)};
    }
    // Moving is not enough for a window larger than the screen. On a screen from 0 to 1000, 100 to
    // 1300 first moves to -202 to 998, then is cut to 2 to 998. Each direction is cut on its own.
    if (!Inside(r, screen)) {
        if (r.right - r.left > screen.right - screen.left) {
            r.left = SInt16(screen.left + 2);
            r.right = SInt16(screen.right - 2);
        }
        if (r.bottom - r.top > screen.bottom - screen.top) {
            r.top = SInt16(screen.top + 2);
            r.bottom = SInt16(screen.bottom - 2);
        }
    }
    *stdState = Rect{SInt16(r.top + top), SInt16(r.left + left), SInt16(r.bottom - bottom), SInt16(r.right - right)};
}

// ---------------------------------------------------------------------------
// Commands

void CWindow::TitleButton(SInt16) {
    if (toolBarCmd != 0) DoCommand(toolBarCmd);
}

// ---------------------------------------------------------------------------
// Clicks and the cursor

namespace {

Point GlobalToWindow(CWindow* window, Point global) {
    Point origin = {0, 0};
    window->WindToGlobal(&origin);
    return Point{SInt16(global.v - origin.v), SInt16(global.h - origin.h)};
}

}  // namespace

void CWindow::DispatchClick(EventRecord* event) {
    Prepare();
    // The change is made to a copy, so the caller's event keeps its global point.
    EventRecord local = *event;
    local.where = GlobalToWindow(this, event->where);
    CView::DispatchClick(&local);
}

void CWindow::DispatchCursor(Point where, RgnHandle mouseRgn) {
    CView::DispatchCursor(GlobalToWindow(this, where), mouseRgn);
}
