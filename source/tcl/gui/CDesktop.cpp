// The desktop: window order, click dispatch with the framework's
// modality, and the screens; the decorator: where windows go.
#include "CDesktop.h"

#include <algorithm>
#include <cstdlib>

#include "CApplication.h"
#include "CDirector.h"
#include "CList.h"
#include "CPane.h"
#include "CWindow.h"
#include "RCursor.h"
#include "UResource.h"
#include "XByteOrder.h"
#include "XCanvasWindow.h"
#include "XEvents.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPointRect.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "XRegion.h"

// Keeps the framework's windows in two lists, floating ones apart from the rest, and sends clicks,
// activation and cursor changes to the right one. Front-to-back order is not taken from those
// lists: queries walk the window system's canvases and map each back to its CWindow. IDesktop
// makes the lists and has to run before a window is added. DispatchClick refuses clicks outside a
// modal top window, then selects and activates as needed before passing the click on. The
// decorator measures screens and window frames to stagger, size or centre windows, and asks the
// desktop which window is on top.
CDesktop* gDesktop = nullptr;
// May be NULL, and then nobody places the windows; CDLOGDirector tests it before centring its
// dialog.
CDecorator* gDecorator = nullptr;

namespace {

// The window system brings no bar of its own to a screen; the on-screen
// area still keeps the main screen's top 20 pixels for one.
const SInt16 kMenuBarHeight = 20;

// The kind is checked before the refCon is cast, because a canvas that is not the framework's may
// hold anything there. NULL is accepted and gives NULL.
CWindow* FrameworkWindowOf(XCanvasWindow* canvas) {
    if (!canvas || canvas->GetKind() != CWindow::kFrameworkWindowKind) return nullptr;
    return static_cast<CWindow*>(canvas->GetRefCon());
}

// The framework's window of a canvas that shows, else NULL. The window's
// own flag is read first: a hidden window is then passed over without a
// look at the window system's (this runs on every turn).
CWindow* ShownWindowOf(XCanvasWindow* canvas) {
    CWindow* window = FrameworkWindowOf(canvas);
    return window && window->IsVisible() && canvas->IsVisible() ? window : nullptr;
}

// Overlap of two rectangles in pixels. With a = {0, 0, 100, 100} and b = {80, 60, 200, 200} (top,
// left, bottom, right), w is 100 - 60 = 40 and h is 100 - 80 = 20, so 800. Both differences are
// tested, since two negative ones would multiply to a positive area.
SInt32 Area(const Rect& a, const Rect& b) {
    SInt32 w = std::min<SInt32>(a.right, b.right) - std::max<SInt32>(a.left, b.left);
    SInt32 h = std::min<SInt32>(a.bottom, b.bottom) - std::max<SInt32>(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The right and bottom edges are outside, so a point on the border of two adjoining screens
// belongs to one of them.
Boolean Holds(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

// Never empty, so callers may take front() without a test; with no screen known it holds one empty
// rectangle.
std::vector<Rect> Screens() {
    std::vector<Rect> screens = XCanvasWindow::ScreenRects();
    if (screens.empty()) screens.push_back(Rect{0, 0, 0, 0});
    return screens;
}

}  // namespace

// ---------------------------------------------------------------------------
// Making and disposing

void CDesktop::IDesktop(CBureaucrat* supervisor) {
    IView(nullptr, supervisor);
    // Set directly and not through Show and Activate, which walk the lists that are made just
    // below.
    visible = TRUE;
    active = TRUE;
    wantsClicks = TRUE;
    itsWindows = New<CList>(&CList::IList);
    itsFloats = New<CList>(&CList::IList);
}

void CDesktop::Dispose() {
    // A list can still be NULL if IDesktop did not get as far as making it.
    for (CList* list : {itsFloats, itsWindows}) {
        if (!list) continue;
        // Each window leaves the list as it goes.
        while (list->GetNumItems() > 0) {
            CObject* window = list->LastItem();
            // Taken off before it is disposed of, so the count falls on each pass and the loop
            // ends even if the window does not remove itself.
            list->Remove(window);
            window->Dispose();
        }
    }
    CObject::ForgetCObject(&itsFloats);
    CObject::ForgetCObject(&itsWindows);
    CView::Dispose();
}

// ---------------------------------------------------------------------------
// Window order

void CDesktop::AddWind(CWindow* window) {
    // Floating windows go in at the front of their list, so the newest is item 1;
    // ValidateWindowList relies on this. The others are appended.
    if (window->IsFloating())
        itsFloats->Prepend(window);
    else
        itsWindows->Append(window);
}

void CDesktop::RemoveWind(CWindow* window) {
    // Hidden while it is still registered. The removal then tries both lists, so it does not
    // matter how the window was filed, and tests each for NULL because the desktop may be part-way
    // through its own disposal.
    if (window->IsVisible()) HideWind(window);
    if (itsFloats) itsFloats->Remove(window);
    if (itsWindows) itsWindows->Remove(window);
}

// The canvas is found by searching for the one that maps back to this window; a window without a
// canvas is left alone.
void CDesktop::SelectWind(CWindow* window) {
    for (XCanvasWindow* canvas : XCanvasWindow::AllWindows())
        if (FrameworkWindowOf(canvas) == window) canvas->Show();
}

// Showing and selecting are one operation here: Show on a canvas also serves to bring it forward,
// as BringAllToFront uses it.
void CDesktop::ShowWind(CWindow* window) { SelectWind(window); }

void CDesktop::HideWind(CWindow* window) {
    for (XCanvasWindow* canvas : XCanvasWindow::AllWindows())
        if (FrameworkWindowOf(canvas) == window) canvas->Hide();
}

void CDesktop::UpdateWindows() {
    for (XCanvasWindow* canvas : XCanvasWindow::AllWindows()) {
        CWindow* window = FrameworkWindowOf(canvas);
        // Floating windows are not updated here.
        if (window && !window->IsFloating() && canvas->IsUpdatePending()) window->Update();
    }
}

// ---------------------------------------------------------------------------
// Queries

std::vector<CWindow*> CDesktop::WindowsFrontToBack() {
    // Floating windows are included. The result is the caller's own copy, so it stays usable if
    // the order changes meanwhile.
    std::vector<CWindow*> windows;
    for (XCanvasWindow* canvas : XCanvasWindow::WindowsInOrder())
        if (CWindow* window = ShownWindowOf(canvas)) windows.push_back(window);
    return windows;
}

// Asked on every turn of the loop: a walk of the window list, no copy.
// Floating windows are passed over before their visibility is looked at.
CWindow* CDesktop::GetFirstWindow(SInt32 n) {
    for (XCanvasWindow* canvas : XCanvasWindow::WindowsInOrder()) {
        CWindow* window = FrameworkWindowOf(canvas);
        // The countdown stands last in the chain, so only shown, non-floating windows count. With
        // a float, A, a hidden B and C from front to back, n = 1 gives A and n = 2 gives C.
        // Counting starts at 1; an n of 0 finds nothing.
        if (window && !window->IsFloating() && ShownWindowOf(canvas) && --n == 0) return window;
    }
    return nullptr;
}

CWindow* CDesktop::GetFirstFloat() {
    for (XCanvasWindow* canvas : XCanvasWindow::WindowsInOrder())
        if (CWindow* window = ShownWindowOf(canvas); window && window->IsFloating()) return window;
    return nullptr;
}

CWindow* CDesktop::CalcTopWindow() { return GetFirstWindow(1); }

CWindow* CDesktop::CalcTopFloat() { return GetFirstFloat(); }

CWindow* CDesktop::GetTopWindow() {
    // When no window is shown, the application's front window stands in. Code that needs a window
    // really on screen, such as SendToBack, asks CalcTopWindow instead.
    if (CWindow* top = CalcTopWindow()) return top;
    return gApplication ? gApplication->GetFrontWindow() : nullptr;
}

Boolean CDesktop::IsTopWindowModal() {
    CWindow* top = GetTopWindow();
    return top && top->IsModal();
}

CWindow* CDesktop::NextWindow(CWindow* window) {
    // NULL also when the window is not among the shown ones or has only floating windows behind
    // it.
    if (!window->IsVisible()) return nullptr;
    std::vector<CWindow*> windows = WindowsFrontToBack();
    auto it = std::find(windows.begin(), windows.end(), window);
    if (it == windows.end()) return nullptr;
    for (++it; it != windows.end(); ++it)
        if (!(*it)->IsFloating()) return *it;
    return nullptr;
}

Boolean CDesktop::CanSendToBack() {
    // The same conditions under which SendToBack acts; keep the two in step.
    CWindow* top = CalcTopWindow();
    return top && !top->IsModal() && GetFirstWindow(2) != nullptr;
}

// ---------------------------------------------------------------------------
// Clicks

void CDesktop::DispatchClick(EventRecord* event) {
    XCanvasWindow* canvas = nullptr;
    const SInt16 part = XCanvasWindow::FindWindowPart(*event, &canvas);
    CWindow* window = FrameworkWindowOf(canvas);
    if (canvas && !window) return;  // a window of the window system's own
    CWindow* top = GetTopWindow();
    // A floating window, and a click that hit no framework window at all, are refused here too,
    // since neither is the modal top window.
    if (top && top->IsModal() && window != top) {
        // Not the top window while a modal one is: refused.
        SysBeep(3);
        return;
    }
    switch (part) {
        case inContent: {
            // Activation follows the window system's focus, which may lag:
            // a window behind the top one counts as inactive already.
            const Boolean behind = window->IsFloating() ? XCanvasWindow::AllWindows().front() != canvas
                                                        : window != CalcTopWindow();
            // The click that brings a window forward is used up by that, unless the window asks
            // for it through WantsActClick. In that case it is activated at once, so that its
            // views handle the click as an active window's.
            if (!window->IsActive() || behind) {
                window->Select();
                if (!window->WantsActClick()) return;
                window->Activate();
            }
            if (window->GetWantsClicks()) {
                // Redraws that are still waiting are done first, so the views handle the click
                // with their contents up to date.
                UpdateWindows();
                window->DispatchClick(event);
                return;
            }
            // The window does not want clicks, so the desktop handles this one itself.
            DoClick(event->where, SInt16(event->modifiers), event->when);
            return;
        }
        case inGoAway:
            window->Close(event->modifiers);
            return;
        case inZoomIn:
        case inZoomOut:
            window->Zoom(part);
            return;
        default:
            DoClick(event->where, SInt16(event->modifiers), event->when);
            return;
    }
}

// Up to 4 pixels in each direction, 4 included: (10, 10) and (14, 6) are the same part, (10, 10)
// and (15, 10) are not.
Boolean CDesktop::HitSamePart(Point a, Point b) { return std::abs(a.h - b.h) <= 4 && std::abs(a.v - b.v) <= 4; }

// ---------------------------------------------------------------------------
// Window commands

void CDesktop::SendToBack() {
    CWindow* top = CalcTopWindow();
    if (!top || top->IsModal()) return;
    CWindow* second = GetFirstWindow(2);
    if (!second) return;
    // Both assertions restate what GetFirstWindow promises: shown, non-floating windows, and a
    // different one for each count.
    XAssertText(top->IsVisible() && !top->IsFloating(), "topWindow->IsVisible() && !topWindow->IsFloating()");
    XAssertText(second != top, "secondWindow != topWindow");
    // The next window is selected before the old top one is lowered, so there is a new front
    // window by the time the old one goes back.
    second->Select();
    for (XCanvasWindow* canvas : XCanvasWindow::AllWindows())
        if (FrameworkWindowOf(canvas) == top) canvas->SendToBack();
}

void CDesktop::ZoomTopWindow() {
    CWindow* top = GetTopWindow();
    if (top && top->HasZoomBox()) top->SimulateZoomClick();
}

void CDesktop::CollapseTopWindow() {
    CWindow* top = GetTopWindow();
    if (top && top->IsCollapsable() && !top->IsCollapsed()) top->SetCollapsed(TRUE);
}

void CDesktop::BringAllToFront() {
    // Back to front, so that the order stays.
    std::vector<XCanvasWindow*> canvases = XCanvasWindow::AllWindows();
    // Walks a copy, because Show changes the order of the window system's own list. With A, B, C
    // from front to back, the calls go C, B, A, and A is in front again at the end.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
        if (FrameworkWindowOf(*it) && (*it)->IsVisible()) (*it)->Show();
}

// ---------------------------------------------------------------------------
// The desktop view

void CDesktop::Show() {
    // Without this test a second Show would also bring back windows that had been hidden one by
    // one since. A real change shows all the listed windows; no record is kept of which were
    // visible before Hide.
    if (visible) return;
    CView::Show();
    for (CList* list : {itsFloats, itsWindows})
        for (SInt32 i = 1; i <= list->GetNumItems(); ++i) static_cast<CWindow*>(list->NthItem(i))->Show();
}

void CDesktop::Hide() {
    if (!visible) return;
    CView::Hide();
    for (CList* list : {itsWindows, itsFloats})
        for (SInt32 i = 1; i <= list->GetNumItems(); ++i) static_cast<CWindow*>(list->NthItem(i))->Hide();
}

void CDesktop::Activate() {
    // The flag keeps a repeated call from activating the windows twice. Deactivate undoes this in
    // the opposite order, floating windows first and the top window last.
    if (active) return;
    active = TRUE;
    if (CWindow* top = GetTopWindow()) top->Activate();
    for (SInt32 i = 1; i <= itsFloats->GetNumItems(); ++i)
        if (auto* window = static_cast<CWindow*>(itsFloats->NthItem(i)); window->IsVisible()) window->Activate();
}

void CDesktop::Deactivate() {
    if (!active) return;
    active = FALSE;
    for (SInt32 i = 1; i <= itsFloats->GetNumItems(); ++i)
        if (auto* window = static_cast<CWindow*>(itsFloats->NthItem(i)); window->IsVisible()) window->Deactivate();
    if (CWindow* top = GetTopWindow()) top->Deactivate();
}

// ---------------------------------------------------------------------------
// The window list's order

void CDesktop::ValidateWindowList() {
    // Without floating windows there is nothing to reorder, and the order check at the end is
    // skipped as well.
    if (itsFloats->GetNumItems() == 0) return;
    // The front of the window system's order, shown or not: a hidden
    // floating window brought there once stays there, and is not brought
    // (and reported) again before every event.
    // Read in place (this runs before every event): only the front is
    // looked at, before anything is brought forward.
    const std::vector<XCanvasWindow*>& canvases = XCanvasWindow::WindowsInOrder();
    CWindow* window = canvases.empty() ? nullptr : FrameworkWindowOf(canvases.front());
    if (!window) {
        gDebug->Printf(" CDesktop::ValidateWindowList() - first window is not mine.\r");
    } else if (!window->IsSheet() && !window->IsFloating() && !window->IsModal()) {
        // A document window in front although floating windows exist.
        for (SInt32 i = itsFloats->GetNumItems(); i >= 1; --i) {
            auto* floating = static_cast<CWindow*>(itsFloats->NthItem(i));
            XCanvasWindow* canvas = static_cast<XCanvasWindow*>(floating->GetWindowPtr());
            if (canvas && canvas->IsVisible()) {
                gDebug->Timestamp();
                gDebug->Printf(" CDesktop::ValidateWindowList() - visible floater found.\r");
                return;
            }
            if (canvas) canvas->BringToFront();
            gDebug->Printf(" CDesktop::ValidateWindowList() - brought invisble floater to front.\r");
        }
    }
    // Also reached when the front canvas is not the framework's, which was merely reported above.
    AssertWindowList();
}

// Checks and reports, but changes nothing, and stops at the first problem.
void CDesktop::AssertWindowList() {
    // Sheets aside, the class never decreases toward the back.
    SInt32 last = 0;
    for (XCanvasWindow* canvas : XCanvasWindow::WindowsInOrder()) {
        CWindow* window = FrameworkWindowOf(canvas);
        if (!window || window->IsSheet() || !canvas->IsVisible()) continue;
        // A modal window, a float and a document from front to back give 1, 2, 3 and pass. A
        // document in front of a float gives 3, then 2, and is reported.
        const SInt32 layer = window->IsModal() ? 1 : window->IsFloating() ? 2 : 3;
        if (layer < last) {
            gDebug->Printf("\xA5 Detected a problem with the Window List Ordering. (AssertWindowList) \xA5\r");
            return;
        }
        last = layer;
    }
}

// ---------------------------------------------------------------------------
// The cursor

namespace {

// The next movement must end the wait: a region that misses the point
// becomes the square around it.
void KeepPointInRegion(Point where, RgnHandle mouseRgn) {
    if (!mouseRgn || PtInRgn(where, mouseRgn)) return;
    // For v 100, h 50 this is {99, 49, 101, 51}, a 2 by 2 square. It reaches one past the point
    // because a rectangle's right and bottom edges lie outside it.
    Rect around = {SInt16(where.v - 1), SInt16(where.h - 1), SInt16(where.v + 1), SInt16(where.h + 1)};
    RectRgn(mouseRgn, &around);
}

}  // namespace

// The menu bar is inside the top window, above its content: the arrow
// there. Over the content of the active top window its views set the
// cursor, with or without a region to keep (the switchboard keeps none:
// it sets the cursor again each turn).
void CDesktop::DispatchCursor(Point where, RgnHandle mouseRgn) {
    // In the background the cursor is another program's to set.
    if (gInBackground) return;
    CWindow* top = CalcTopWindow();
    if (auto* canvas = top ? static_cast<XCanvasWindow*>(top->GetWindowPtr()) : nullptr) {
        Rect bar = canvas->GetMenuBarBounds();
        if (PtInRect(where, &bar)) {
            RCursor::SetArrowCursor();
            // The whole bar is one region, so the arrow need not be set again until the mouse
            // leaves it.
            if (mouseRgn) RectRgn(mouseRgn, &bar);
            return;
        }
    }
    if (top && top->IsActive()) {
        Rect content;
        top->GetContentRect(&content);
        if (PtInRect(where, &content)) {
            top->DispatchCursor(where, mouseRgn);
            // The views may have left a region that misses the mouse; this corrects it.
            KeepPointInRegion(where, mouseRgn);
            return;
        }
    }
    // Reached for points outside the top window's content, and for any point outside its menu bar
    // while that window is inactive.
    AdjustCursor(where, mouseRgn);
}

void CDesktop::AdjustCursor(Point where, RgnHandle mouseRgn) {
    // Sets the arrow, then builds the region in which it stays right: all screens, less the areas
    // where a window's views choose the cursor.
    RCursor::SetArrowCursor();
    if (!mouseRgn) return;
    RgnHandle part = NewRgn();
    SetEmptyRgn(mouseRgn);
    for (const Rect& screen : Screens()) {
        RectRgn(part, &screen);
        UnionRgn(mouseRgn, part, mouseRgn);
    }
    if (CWindow* top = CalcTopWindow()) {
        Rect content;
        top->GetContentRect(&content);
        RectRgn(part, &content);
        // Cut out so that moving into the content ends the wait and DispatchCursor is asked again.
        DiffRgn(mouseRgn, part, mouseRgn);
    }
    for (SInt32 i = 1; i <= itsFloats->GetNumItems(); ++i) {
        auto* window = static_cast<CWindow*>(itsFloats->NthItem(i));
        if (!window->IsVisible()) continue;
        Rect r;
        window->GetStructureRect(&r);
        RectRgn(part, &r);
        // A float's whole structure is added back before its content is cut out, since its frame
        // may lie over the top window's content, where the arrow still applies. This has to follow
        // the cut above, or that cut would remove the frame again.
        UnionRgn(mouseRgn, part, mouseRgn);
        window->GetContentRect(&r);
        RectRgn(part, &r);
        DiffRgn(mouseRgn, part, mouseRgn);
    }
    KeepPointInRegion(where, mouseRgn);
    DisposeRgn(part);
}

// ---------------------------------------------------------------------------
// Screens

void CDesktop::GetMainScreenRectNMB(Rect* rect) { *rect = Screens().front(); }

// A point on no screen gets the first one.
void CDesktop::GetScreenRectNMB(Point point, Rect* rect) {
    std::vector<Rect> screens = Screens();
    for (const Rect& screen : screens)
        if (Holds(screen, point)) {
            *rect = screen;
            return;
        }
    *rect = screens.front();
}

void CDesktop::GetRectScreenNMB(const Rect* r, Rect* rect) {
    std::vector<Rect> screens = Screens();
    *rect = screens.front();
    // Starting at 0 with a strict comparison, a rectangle that touches no screen keeps the first
    // one, and of two equal overlaps the earlier screen wins.
    SInt32 best = 0;
    for (const Rect& screen : screens)
        if (SInt32 a = Area(*r, screen); a > best) {
            best = a;
            *rect = screen;
        }
}

SInt32 CDesktop::GetOnScreenAreaNMB(const Rect* r) {
    // Asks for the screens directly and not through Screens(), as an empty list simply adds up to
    // 0.
    std::vector<Rect> screens = XCanvasWindow::ScreenRects();
    SInt32 area = 0;
    for (size_t i = 0; i < screens.size(); ++i) {
        Rect screen = screens[i];
        // On a first screen with its corner at 0, 0, the rectangle {0, 0, 100, 100} counts 80 by
        // 100, which is 8000. The other screens count in full.
        if (i == 0) screen.top = SInt16(screen.top + kMenuBarHeight);
        area += Area(*r, screen);
    }
    return area;
}

// ---------------------------------------------------------------------------
// The decorator

void CDecorator::GetWindowFrameSize(CWindow* window, Rect* frame) {
    // The result is four thicknesses and not a rectangle: with the structure's top at 100 and the
    // content's at 122, frame->top is 22.
    Rect content, structure;
    window->GetContentRect(&content);
    window->GetStructureRect(&structure);
    *frame = Rect{SInt16(content.top - structure.top), SInt16(content.left - structure.left),
                  SInt16(structure.bottom - content.bottom), SInt16(structure.right - content.right)};
}

void CDecorator::DetermineScreenRect(DecoratorScreen screen, Rect* rect) {
    CWindow* top = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    // Asking for the top window's screen when there is no top window falls through to the main
    // screen.
    if (screen == kTopWindowScreen && top) {
        top->GetScreenRect(rect);
    } else if (screen == kMouseScreen) {
        CDesktop::GetScreenRectNMB(XCanvasWindow::MousePosition(), rect);
    } else {
        CDesktop::GetMainScreenRectNMB(rect);
    }
}

void CDecorator::GetNextStaggerLocation(const Rect* screenRect, Point* location) {
    // A screen is known by its rectangle alone, so one whose size or place changes starts a new
    // sequence.
    auto same = [screenRect](const Stagger& s) {
        return s.screen.top == screenRect->top && s.screen.left == screenRect->left &&
               s.screen.bottom == screenRect->bottom && s.screen.right == screenRect->right;
    };
    const Point first = {SInt16(screenRect->top + 2), SInt16(screenRect->left + 4)};
    auto it = std::find_if(itsStaggers.begin(), itsStaggers.end(), same);
    if (it == itsStaggers.end()) it = itsStaggers.insert(itsStaggers.end(), Stagger{*screenRect, 1, first});
    *location = it->next;
    // On a screen at 0, 0 the places are, as v and h, 2,4, 18,12, 34,20, 50,28 and 66,36; the
    // sixth window starts at 2,4 again. The place is handed out before the step, so next is always
    // the one for the following window.
    if (it->step < 5) {
        ++it->step;
        it->next = Point{SInt16(it->next.v + 16), SInt16(it->next.h + 8)};
    } else {
        it->step = 1;
        it->next = first;
    }
}

void CDecorator::StaggerWindow(CWindow* window, DecoratorScreen screen) {
    Rect screenRect, frame;
    DetermineScreenRect(screen, &screenRect);
    Point location;
    GetNextStaggerLocation(&screenRect, &location);
    GetWindowFrameSize(window, &frame);
    // The location is for the outer corner of the window; the frame's thickness is added to reach
    // the corner of the content, which Move is given.
    window->Move(SInt16(location.h + frame.left), SInt16(location.v + frame.top));
}

void CDecorator::PlaceNewWindow(CWindow* window) {
    StaggerWindow(window, kMainScreen);
    Rect screen, frame;
    CDesktop::GetMainScreenRectNMB(&screen);
    GetWindowFrameSize(window, &frame);
    // The 40 and 70 leave room for the stagger: its last place is 36 across and 66 down, so even
    // the fifth window ends inside the screen. On 1024 by 768, with a frame of 4 at the left,
    // right and bottom and 22 at the top, the content becomes 976 by 672.
    window->ChangeSize(SInt16(screen.right - screen.left - frame.left - frame.right - 40),
                       SInt16(screen.bottom - screen.top - frame.top - frame.bottom - 70), FALSE);
}

Point CDecorator::CenteredTopLeft(const Rect* area, SInt16 width, SInt16 height, Boolean thirds) {
    // A 400 by 300 window on a 1024 by 768 screen at 0, 0 gets dh = 312 and dv = 234, or 156 with
    // thirds, which puts a third of the spare height above it. A window larger than the area gets
    // negative values and starts outside it.
    const SInt32 dh = (SInt32(area->right - area->left) - width) / 2;
    const SInt32 dv = (SInt32(area->bottom - area->top) - height) / (thirds ? 3 : 2);
    return Point{SInt16(area->top + dv), SInt16(area->left + dh)};
}

namespace {
void CenterIn(CWindow* window, const Rect& area) {
    Rect structure, frame;
    window->GetStructureRect(&structure);
    CDecorator::GetWindowFrameSize(window, &frame);
    // Centres the outer size, frame included; modal windows and dialogs sit at a third of the
    // height, others in the middle.
    Point at = CDecorator::CenteredTopLeft(&area, SInt16(structure.right - structure.left),
                                           SInt16(structure.bottom - structure.top),
                                           window->IsModal() || window->IsDialog());
    window->Move(SInt16(at.h + frame.left), SInt16(at.v + frame.top));
    // The window has moved, so the next preparation of a view for drawing must not be skipped as
    // already done.
    CView::ForceNextPrepare();
}
}  // namespace

void CDecorator::CenterWindow(CWindow* window, DecoratorScreen screen) {
    Rect area;
    DetermineScreenRect(screen, &area);
    CenterIn(window, area);
}

void CDecorator::CenterWindow(CWindow* window, CWindow* overWindow) {
    XAssertText(window, "window");
    XAssertText(overWindow, "overWindow");
    // A window cannot be centred over itself. The area used below is the other window's content,
    // without its frame.
    XAssertText(window != overWindow, "window != overWindow");
    Rect area;
    overWindow->GetContentRect(&area);
    CenterIn(window, area);
}

void CDecorator::PositionDialog(ResType type, SInt16 id) {
    // Rewrites the rectangle at the start of the loaded resource, so a dialog made from it
    // afterwards opens in the new place. The four big-endian words are top, left, bottom and
    // right. {100, 80, 300, 400} is 320 wide and 200 high; on a 1024 by 768 screen at 0, 0 it
    // becomes {189, 352, 389, 672}.
    Handle h = UResource::GetMutableResource(type, id);
    if (!h) XThrow(kErrResNotFound);
    // The rectangle takes up the first 8 bytes; anything shorter cannot be read or written below.
    if (XGetHandleSize(h) < 8) XThrow(kErrParam);
    auto* bytes = reinterpret_cast<unsigned char*>(*h);
    const SInt16 top = SInt16(GetBE16(bytes)), left = SInt16(GetBE16(bytes + 2));
    const SInt16 height = SInt16(GetBE16(bytes + 4) - top), width = SInt16(GetBE16(bytes + 6) - left);
    Rect screen;
    DetermineScreenRect(kMouseScreen, &screen);
    Point at = CenteredTopLeft(&screen, width, height, TRUE);
    PutBE16(bytes, UInt16(at.v));
    PutBE16(bytes + 2, UInt16(at.h));
    PutBE16(bytes + 4, UInt16(at.v + height));
    PutBE16(bytes + 6, UInt16(at.h + width));
}

void CDecorator::PositionDialog(XCanvasWindow* dialog) {
    if (!dialog) return;
    Rect screen;
    DetermineScreenRect(kMouseScreen, &screen);
    Point at = CenteredTopLeft(&screen, dialog->GetWidth(), dialog->GetHeight(), TRUE);
    // Uses the canvas's own size and moves it directly, with no allowance for a frame.
    dialog->MoveTo(at.h, at.v);
}

// Builds the part of the area where the view's cursor holds: the area, less the holes, less what
// is not visible in its port.
void CDesktop::ViewMouseRegion(CView* view, RgnHandle rgn, const Rect* area, const std::vector<Rect>& holes) {
    RectRgn(rgn, area);
    RgnHandle other = NewRgn();
    for (const Rect& hole : holes) {
        RectRgn(other, &hole);
        DiffRgn(rgn, other, rgn);
    }
    // The port's visible region is in its local coordinates: moved by its
    // origin to the window's, then by the content's place to global ones.
    auto* pane = dynamic_cast<CPane*>(view);
    XGraphics* surface = pane ? pane->GetPort() : nullptr;
    XQtPort* port = surface ? XQtGraphics::PortOf(surface) : nullptr;
    // A view without a port on a window is not clipped and keeps the area less its holes.
    if (port && port->GetWindow()) {
        port->GetVisibleRegion(other);
        Point origin = port->GetOrigin();
        Rect content = port->GetWindow()->GetScreenBounds();
        // With the content at 200 from the left of the screen and a port origin of 50, the region
        // moves by 150, so local 50 becomes global 200.
        OffsetRgn(other, SInt16(content.left - origin.h), SInt16(content.top - origin.v));
        SectRgn(rgn, other, rgn);
    }
    DisposeRgn(other);
}
