// The GUI's window: a window made from a template owns a canvas window
// (XCanvasWindow) whose reference names it and whose kind marks it as the
// framework's; the canvas's resize handler keeps sizes on their steps and
// tells the window's views. A window made without a template shows, hides
// and brings forward the canvases that name it, and draws on the first
// one's surface.
#include "CWindow.h"

#include "CApplication.h"
#include "CDesktop.h"
#include "CDirector.h"
#include "CPane.h"
#include "RWindowTemplate.h"
#include "UResource.h"
#include "UString.h"
#include "XCanvasWindow.h"
#include "XDrag.h"
#include "XMemory.h"
#include "XPointRect.h"
#include "XPlatform.h"
#include "XEventSource.h"
#include "XRegion.h"

namespace {

template <typename F>
void ForEachCanvasOf(CWindow* window, F step) {
    for (XCanvasWindow* canvas : XCanvasWindow::AllWindows())
        if (canvas->GetRefCon() == window) step(canvas);
}

XCanvasWindow* FirstCanvasOf(CWindow* window) {
    XCanvasWindow* first = nullptr;
    ForEachCanvasOf(window, [&first](XCanvasWindow* canvas) {
        if (!first) first = canvas;
    });
    return first;
}

std::string UTF8Of(const unsigned char* s) {
    char utf8[UString::kMaxUTF8OfPString];
    return std::string(utf8, size_t(UString::MacRomanToUTF8(s, utf8)));
}

// The canvas the window draws on: its own, else the first that names it.
XCanvasWindow* CanvasOf(CWindow* window) {
    if (void* own = window->GetWindowPtr()) return static_cast<XCanvasWindow*>(own);
    return FirstCanvasOf(window);
}

}  // namespace

// ---------------------------------------------------------------------------
// Making and disposing

void CWindow::IBareWindow(CDirectorOwner* owner, Boolean floating) {
    IView(nullptr, owner);
    itsDirector = owner;
    isFloating = floating;
    InitWindowFields();
}

void CWindow::IWindow(SInt16 templateId, Boolean floating, CDesktop* desktop, CDirectorOwner* director) {
    IView(desktop, director);
    itsDirector = director;
    itsDesktop = desktop;
    isFloating = floating;
    isSheet = FALSE;
    isDialog = FALSE;

    Handle h = UResource::GetMutableWindowResource(templateId);
    RWindowTemplate t;
    if (!t.Read(reinterpret_cast<const unsigned char*>(*h), XGetHandleSize(h))) XThrow(kErrParam);
    // Every window is made hidden; its director shows it.
    (*h)[RWindowTemplate::kVisibleOffset] = 0;
    (*h)[RWindowTemplate::kVisibleOffset + 1] = 0;
    RWindowTemplate::Kind kind = t.Classify();
    isDialog = kind.isDialog;
    isSheet = kind.isSheet;

    SInt16 width = std::max<SInt16>(SInt16(t.bounds.right - t.bounds.left), 1);
    SInt16 height = std::max<SInt16>(SInt16(t.bounds.bottom - t.bounds.top), 1);
    auto* canvas = new XCanvasWindow(UTF8Of(t.title), width, height);
    macWind = canvas;
    canvas->SetWindowClass(kind.windowClass);
    canvas->SetAttributes(kind.attributes);
    // The menu bar lives in each document window (there is no screen bar).
    if (kind.windowClass == kDocumentWindowClass && gBartender) canvas->ShowMenuBar(TRUE);
    canvas->MoveTo(t.bounds.left, t.bounds.top);
    canvas->SetRefCon(this);
    canvas->SetKind(kFrameworkWindowKind);
    canvas->itsConstrainHook = [this](SInt16* w, SInt16* h) { ConstrainSize(w, h); };
    canvas->itsResizedHook = [this](SInt16 dw, SInt16 dh) {
        Rect delta = {0, 0, dh, dw};
        SizeChanged(&delta, TRUE);
    };
    canvas->itsDragTrackHook = [this](SInt16 message, DragReference drag) {
        return DragTrackingHandler(message, this, drag);
    };
    canvas->itsDragReceiveHook = [this](DragReference drag) { return DragReceiveHandler(this, drag); };

    InitWindowFields();
    ApplySizeRules();
    if (desktop) desktop->AddWind(this);
}

void CWindow::Dispose() {
    if (visible) Hide();
    while (!itsSubviews.empty()) itsSubviews.back()->Dispose();
    if (itsDesktop) itsDesktop->RemoveWind(this);
    auto* canvas = static_cast<XCanvasWindow*>(macWind);
    // The surface goes with the canvas: it must not stay the current one.
    if (canvas && gXGraphics == canvas->GetPort()) gXGraphics = nullptr;
    macWind = nullptr;
    delete canvas;
    CView::Dispose();
}

void CWindow::ApplySizeRules() {
    if (auto* canvas = static_cast<XCanvasWindow*>(macWind))
        canvas->SetSizeLimits(sizeRect.left, sizeRect.top, sizeRect.right, sizeRect.bottom, hStep, vStep);
}

// ---------------------------------------------------------------------------
// State

Boolean CWindow::IsActive() { return active; }

void CWindow::Activate() {
    if (active) return;
    CView::Activate();
    if (auto* director = dynamic_cast<CDirector*>(itsDirector)) director->ActivateWind(this);
}

void CWindow::Deactivate() {
    if (!active) return;
    CView::Deactivate();
    if (auto* director = dynamic_cast<CDirector*>(itsDirector)) director->DeactivateWind(this);
}

void CWindow::Show() {
    Boolean was = visible;
    CView::Show();
    if (macWind && itsDesktop) {
        if (!was) itsDesktop->ShowWind(this);
    } else {
        ForEachCanvasOf(this, [](XCanvasWindow* canvas) { canvas->Show(); });
    }
}

// The canvas comes to the front when it is shown.
void CWindow::Select() {
    if (macWind && itsDesktop) {
        itsDesktop->SelectWind(this);
    } else {
        Show();
    }
    visible = TRUE;
    // Active at once, as the window system's focus-in would make it (and
    // the offscreen platform never gives one): the director must hear of
    // it, or the document behind the window never takes its commands.
    Activate();
}

void CWindow::Hide() {
    Boolean was = visible;
    CView::Hide();
    if (macWind && itsDesktop) {
        if (was) itsDesktop->HideWind(this);
    } else {
        ForEachCanvasOf(this, [](XCanvasWindow* canvas) { canvas->Hide(); });
    }
}

void CWindow::Close(UInt16 modifiers) {
    if ((modifiers & optionKey) && gApplication)
        gApplication->DoCommand(cmdCloseAll);
    else if (auto* director = dynamic_cast<CDirector*>(itsDirector))
        director->CloseWind(this);
}

void CWindow::Zoom(SInt16 part) {
    if (zoomCmd != 0) {
        DoCommand(zoomCmd);
        return;
    }
    auto* canvas = static_cast<XCanvasWindow*>(macWind);
    if (!canvas) return;
    Rect target;
    if (part == inZoomOut) {
        Rect content;
        GetContentRect(&content);
        canvas->SetUserState(content);
        DetermineStdState(&target);
        canvas->SetStandardState(target);
    } else {
        target = canvas->GetUserState();
    }
    canvas->MoveTo(target.left, target.top);
    canvas->SetSize(SInt16(target.right - target.left), SInt16(target.bottom - target.top));
    if (isFloating && itsDesktop) itsDesktop->SelectWind(this);
}

void CWindow::SimulateZoomClick() {
    XAssertText(HasZoomBox(), "HasZoomBox()");
    XAssertText(IsVisible(), "IsVisible()");
    Rect content, user = static_cast<XCanvasWindow*>(macWind)->GetUserState();
    GetContentRect(&content);
    const Boolean atUserSize =
        content.right - content.left == user.right - user.left && content.bottom - content.top == user.bottom - user.top;
    Zoom(atUserSize ? inZoomOut : inZoomIn);
}

void CWindow::HideSuspend() {
    auto* canvas = static_cast<XCanvasWindow*>(macWind);
    if (!visible || !canvas) return;
    CView::Hide();
    Rect content = canvas->GetScreenBounds();
    hiddenPos = Point{content.top, content.left};
    // The window system hides the window itself; nothing is moved away.
    canvas->Hide();
}

void CWindow::ShowResume() {
    auto* canvas = static_cast<XCanvasWindow*>(macWind);
    if (visible || !canvas || hiddenPos.h == 0x7FFF) return;
    CView::Show();
    canvas->MoveTo(hiddenPos.h, hiddenPos.v);
    canvas->Show();
    hiddenPos = Point{0x7FFF, 0x7FFF};
}

void CWindow::SetTitle(const unsigned char* title) {
    XAssertText(macWind, "macWind");
    XAssertText(title, "title");
    static_cast<XCanvasWindow*>(macWind)->SetTitle(UTF8Of(title));
}

void CWindow::GetTitle(unsigned char* title) {
    XAssertText(macWind, "macWind");
    XAssertText(title, "title");
    const std::string& utf8 = static_cast<XCanvasWindow*>(macWind)->GetTitle();
    UString::UTF8ToMacRoman(utf8.data(), SInt32(utf8.size()), title);
}

Boolean CWindow::IsCollapsable() {
    auto* canvas = static_cast<XCanvasWindow*>(macWind);
    return canvas && (canvas->GetAttributes() & kWindowCollapseBoxAttribute) != 0;
}

Boolean CWindow::IsCollapsed() {
    auto* canvas = static_cast<XCanvasWindow*>(macWind);
    return canvas && canvas->IsCollapsed();
}

void CWindow::SetCollapsed(Boolean collapsed) {
    if (auto* canvas = static_cast<XCanvasWindow*>(macWind)) canvas->SetCollapsed(collapsed);
}

Boolean CWindow::Contains(Point global) {
    Rect r;
    GetContentRect(&r);
    return global.h >= r.left && global.h < r.right && global.v >= r.top && global.v < r.bottom;
}

Boolean CWindow::HasZoomBox() {
    auto* canvas = static_cast<XCanvasWindow*>(macWind);
    return canvas && (canvas->GetAttributes() & kWindowFullZoomAttribute) != 0;
}

// ---------------------------------------------------------------------------
// Geometry

void CWindow::GetContentSize(SInt16* width, SInt16* height) {
    XCanvasWindow* canvas = macWind ? static_cast<XCanvasWindow*>(macWind) : FirstCanvasOf(this);
    *width = canvas ? canvas->GetWidth() : 0;
    *height = canvas ? canvas->GetHeight() : 0;
}

void CWindow::SetContentSize(SInt16 width, SInt16 height) {
    if (auto* canvas = static_cast<XCanvasWindow*>(macWind)) canvas->SetSize(width, height);
}

void CWindow::InvalidateContent() {
    if (auto* canvas = static_cast<XCanvasWindow*>(macWind)) canvas->InvalRect(nullptr);
}

void CWindow::GetContentRect(Rect* r) {
    XCanvasWindow* canvas = macWind ? static_cast<XCanvasWindow*>(macWind) : FirstCanvasOf(this);
    *r = canvas ? canvas->GetScreenBounds() : Rect{0, 0, 0, 0};
}

void CWindow::GetStructureRect(Rect* r) {
    XCanvasWindow* canvas = macWind ? static_cast<XCanvasWindow*>(macWind) : FirstCanvasOf(this);
    *r = canvas ? canvas->GetStructureBounds() : Rect{0, 0, 0, 0};
}

void CWindow::GetScreenRect(Rect* r) {
    Rect structure;
    GetStructureRect(&structure);
    CDesktop::GetRectScreenNMB(&structure, r);
}

namespace {

SInt32 SharedArea(const Rect& a, const Rect& b) {
    Rect shared;
    if (!SectRect(&a, &b, &shared)) return 0;
    return SInt32(shared.right - shared.left) * (shared.bottom - shared.top);
}

// The screen numbered n (from 1), NULL for none.
const XCanvasWindow::ScreenDevice* DeviceOf(const std::vector<XCanvasWindow::ScreenDevice>& devices, SInt16 n) {
    return n >= 1 && size_t(n) <= devices.size() ? &devices[size_t(n - 1)] : nullptr;
}

}  // namespace

SInt16 CWindow::GetRectDevice(const Rect* r) {
    std::vector<XCanvasWindow::ScreenDevice> devices = XCanvasWindow::ScreenDevices();
    if (devices.empty()) return 0;
    SInt16 best = 1;
    SInt32 bestArea = 0;
    for (size_t i = 0; i < devices.size(); ++i)
        if (SInt32 a = SharedArea(*r, devices[i].bounds); a > bestArea) {
            bestArea = a;
            best = SInt16(i + 1);
        }
    return best;
}

SInt16 CWindow::GetDevice() {
    Rect structure;
    GetStructureRect(&structure);
    return GetRectDevice(&structure);
}

void CWindow::GetDeviceRect(Rect* r) {
    const auto devices = XCanvasWindow::ScreenDevices();
    const XCanvasWindow::ScreenDevice* device = DeviceOf(devices, GetDevice());
    *r = device ? device->bounds : Rect{0, 0, 0, 0};
}

void CWindow::GetDeviceRectNMB(Rect* r) {
    const auto devices = XCanvasWindow::ScreenDevices();
    const XCanvasWindow::ScreenDevice* device = DeviceOf(devices, GetDevice());
    *r = device ? device->available : Rect{0, 0, 0, 0};
}

SInt16 CWindow::GetMinDevice(const Rect* r) {
    std::vector<XCanvasWindow::ScreenDevice> devices = XCanvasWindow::ScreenDevices();
    if (devices.empty()) return 0;
    SInt16 best = 1;
    SInt16 least = devices.front().depth;
    for (size_t i = 0; i < devices.size(); ++i)
        if (SharedArea(*r, devices[i].bounds) > 0 && devices[i].depth < least) {
            least = devices[i].depth;
            best = SInt16(i + 1);
        }
    return best;
}

SInt16 CWindow::GetScreenDepth() {
    const auto devices = XCanvasWindow::ScreenDevices();
    const XCanvasWindow::ScreenDevice* device = DeviceOf(devices, GetDevice());
    return device ? device->depth : 32;
}

SInt16 CWindow::GetMinScreenDepth() {
    Rect structure;
    GetStructureRect(&structure);
    const auto devices = XCanvasWindow::ScreenDevices();
    const XCanvasWindow::ScreenDevice* device = DeviceOf(devices, GetMinDevice(&structure));
    return device ? device->depth : 32;
}

void CWindow::Move(SInt16 h, SInt16 v) {
    auto* canvas = static_cast<XCanvasWindow*>(macWind);
    if (!canvas) return;
    Rect content = canvas->GetScreenBounds();
    Rect user = canvas->GetUserState();
    const SInt16 dh = SInt16(h - content.left), dv = SInt16(v - content.top);
    canvas->MoveTo(h, v);
    canvas->SetUserState(Rect{SInt16(user.top + dv), SInt16(user.left + dh), SInt16(user.bottom + dv),
                              SInt16(user.right + dh)});
}

Boolean CWindow::IsSafeWindowPosition(const Rect* content) {
    if (content->right <= content->left || content->bottom <= content->top) return FALSE;
    Rect strip = {SInt16(content->top - 20), content->left, content->top, content->right};
    const SInt32 stripArea = SInt32(strip.right - strip.left) * 20;
    return CDesktop::GetOnScreenAreaNMB(content) > 0 && 2 * CDesktop::GetOnScreenAreaNMB(&strip) > stripArea;
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

// Above this many rectangles the update region is drawn in one pass of
// its bounding box (each pass walks every pane).
constexpr size_t kMaxUpdatePasses = 16;

}  // namespace

// Only what is to be drawn again is drawn, a rectangle of it at a time:
// each pass erases its rectangle and has the panes draw what meets it
// (a pane walks only its subpanes there), and lands only in its part of
// the region, so no pixel is drawn twice (a pane that inverts stays
// right). Then that region goes to the screen, with what was drawn into
// the window outside an update since it was last shown (a selection's
// hilite, a tracking outline), and nothing else.
void CWindow::Update() {
    auto* canvas = static_cast<XCanvasWindow*>(macWind);
    if (!canvas) return;
    XGraphics* port = canvas->GetPort();
    std::vector<Rect> areas = canvas->GetUpdateRects();
    RgnHandle damaged = NewRgn();
    canvas->GetUpdateRgn(damaged);
    if (areas.size() > kMaxUpdatePasses) {
        Rect box;
        GetRegionBounds(damaged, &box);
        areas.assign(1, box);
    }
    canvas->BeginUpdate();
    try {
        for (Rect& area : areas) {
            canvas->ClipUpdateTo(&area);
            // A pane drawn last left its own clip behind; the origin
            // changes under the pane prepared last, which must prepare
            // again.
            port->SetOrigin(0, 0);
            ForceNextPrepare();
            port->ClipRect(&area);
            port->RGBBackColor(&itsContentColor);
            port->EraseRect(&area);
            // Each pane prepares the window's surface for itself.
            for (CView* view : std::vector<CView*>(itsSubviews))
                if (auto* pane = dynamic_cast<CPane*>(view); pane && pane->IsVisible()) pane->DrawAll(&area);
        }
    } catch (...) {
        canvas->EndUpdate();
        DisposeRgn(damaged);
        ForceNextPrepare();
        throw;
    }
    canvas->EndUpdate();
    canvas->FlushUpdated();
    DisposeRgn(damaged);
    ForceNextPrepare();
}

XGraphics* CWindow::GetPort() {
    XCanvasWindow* canvas = CanvasOf(this);
    return canvas ? canvas->GetPort() : nullptr;
}

// ---------------------------------------------------------------------------
// Drawing and tracking on the canvas

void CWindow::InvalRect(const Rect* r) {
    if (XCanvasWindow* canvas = CanvasOf(this)) canvas->InvalRect(r);
}

void CWindow::ValidRect(const Rect* r) {
    if (XCanvasWindow* canvas = CanvasOf(this)) canvas->ValidRect(r);
}

Boolean CWindow::RectPendingUpdate(const Rect* r) {
    XCanvasWindow* canvas = CanvasOf(this);
    if (!canvas) return FALSE;
    RgnHandle rgn = NewRgn();
    canvas->GetUpdateRgn(rgn);
    Boolean pending = RectInRgn(r, rgn);
    DisposeRgn(rgn);
    return pending;
}

void CWindow::ScrollRect(const Rect* r, SInt16 dh, SInt16 dv) {
    if (XCanvasWindow* canvas = CanvasOf(this)) canvas->ScrollRect(r, dh, dv, nullptr);
}

void CWindow::WindToGlobal(Point* point) {
    XCanvasWindow* canvas = CanvasOf(this);
    if (!canvas) return;
    Rect content = canvas->GetScreenBounds();
    point->h = SInt16(point->h + content.left);
    point->v = SInt16(point->v + content.top);
}

Boolean CWindow::TrackMouseLocation(Point* where) {
    XCanvasWindow* canvas = CanvasOf(this);
    if (!canvas) return FALSE;
    XEventSource* source = GetEventSource();
    XQueuedEvent release;
    // Only the release is taken; keys and other clicks wait for the loop.
    Boolean released = source->WaitNextEvent(EventMaskOf(mouseUp), &release, 1);
    Point global = released ? release.event.where : source->GetMouse();
    Rect content = canvas->GetScreenBounds();
    *where = Point{SInt16(global.v - content.top), SInt16(global.h - content.left)};
    return !released;
}

// ---------------------------------------------------------------------------
// Drags over the window

Boolean CWindow::DragTrackingHandler(SInt16 message, CWindow* window, DragReference drag) {
    try {
        switch (message) {
            case kDragTrackingEnterWindow: {
                UInt32 attributes = 0;
                GetDragAttributes(drag, &attributes);
                cDragLeftSender = (attributes & kDragHasLeftSenderWindow) != 0;
                break;
            }
            case kDragTrackingInWindow:
                TrackDragInWindow(window, drag);
                break;
            case kDragTrackingLeaveWindow:
                if (CView* view = cViewInDropArea) {
                    cViewInDropArea = nullptr;
                    view->DragMouseLeave(drag);
                }
                cDragLeftSender = TRUE;
                break;
            default:
                break;
        }
    } catch (...) {
        XCatchLog();
    }
    // What a view drew as it heard of the drag (its drop highlight) shows
    // now: the window system's drag loop brings no update.
    if (XCanvasWindow* canvas = window ? CanvasOf(window) : nullptr) canvas->FlushUpdated();
    return cViewInDropArea != nullptr;
}

void CWindow::TrackDragInWindow(CWindow* window, DragReference drag) {
    Point where = {0, 0};
    GetDragMouse(drag, &where);
    Rect content;
    window->GetContentRect(&content);
    where.h = SInt16(where.h - content.left);
    where.v = SInt16(where.v - content.top);
    CView* view = window->FindDropViewByCoord(drag, where);
    if (view == window) view = nullptr;
    CView* previous = cViewInDropArea;
    if (view && view == previous) {
        view->DragMouseInside(drag);
        return;
    }
    cViewInDropArea = nullptr;
    if (previous) previous->DragMouseLeave(drag);
    if (!view) return;
    cViewInDropArea = view;
    view->DragMouseEnter(drag);
    view->DragMouseInside(drag);
}

OSErr CWindow::DragReceiveHandler(CWindow* window, DragReference drag) {
    try {
        CView* view = cViewInDropArea;
        if (!view) return dragNotAcceptedErr;
        cViewInDropArea = nullptr;
        const Boolean taken = view->DragDropped(drag);
        if (XCanvasWindow* canvas = window ? CanvasOf(window) : nullptr) canvas->FlushUpdated();
        return taken ? OSErr(0) : OSErr(dragNotAcceptedErr);
    } catch (...) {
        SInt32 code = XCaughtException();
        XCatchLog();
        return OSErr(code);
    }
}
