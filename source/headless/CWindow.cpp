// The daemon's window: it has no screen, so a window keeps its flags and
// a content rectangle in memory; resizing tells its views at once. A
// template names no window system here: the window starts at the least
// size, and no position is safe.
#include "CWindow.h"

#include "CDirector.h"
#include "CPane.h"

void CWindow::IBareWindow(CDirectorOwner* owner, Boolean floating) {
    IView(nullptr, owner);
    itsDirector = owner;
    isFloating = floating;
    InitWindowFields();
}

// The template number and the desktop are ignored; only the owner and the floating flag are used.
void CWindow::IWindow(SInt16, Boolean floating, CDesktop*, CDirectorOwner* director) {
    IBareWindow(director, floating);
    // Rect lists top, left, bottom, right, so sizeRect.top becomes the height and sizeRect.left
    // the width.
    itsContent = Rect{0, 0, sizeRect.top, sizeRect.left};
}

void CWindow::Dispose() { CView::Dispose(); }

void CWindow::ApplySizeRules() {}

Boolean CWindow::IsActive() { return active; }

void CWindow::Activate() { CView::Activate(); }

void CWindow::Deactivate() { CView::Deactivate(); }

void CWindow::Show() { CView::Show(); }

void CWindow::Select() {
    Show();
    // Set directly, without going through Activate; IsActive answers from this flag.
    active = TRUE;
}

void CWindow::Hide() { CView::Hide(); }

void CWindow::Close(UInt16) {
    // The window does not dispose itself but asks its director to close it. With an owner that is
    // no CDirector, or none, nothing happens.
    if (auto* director = dynamic_cast<CDirector*>(itsDirector)) director->CloseWind(this);
}

void CWindow::Zoom(SInt16) {
    // The part code is ignored, and a zoom command of 0 means there is nothing to send.
    if (zoomCmd != 0) DoCommand(zoomCmd);
}

Boolean CWindow::HasZoomBox() { return FALSE; }

void CWindow::GetContentSize(SInt16* width, SInt16* height) {
    *width = SInt16(itsContent.right - itsContent.left);
    *height = SInt16(itsContent.bottom - itsContent.top);
}

void CWindow::SetContentSize(SInt16 width, SInt16 height) {
    SInt16 w = 0, h = 0;
    GetContentSize(&w, &h);
    // Without a change the views are not told, which spares them a needless layout.
    if (w == width && h == height) return;
    itsContent.right = SInt16(itsContent.left + width);
    itsContent.bottom = SInt16(itsContent.top + height);
    // The rectangle holds changes, not edges: going from 100 wide and 80 high to 150 by 60 gives
    // right 50 and bottom -20. itsContent is already updated, so a view that asks for the size
    // during SizeChanged gets the new one.
    Rect delta = {0, 0, SInt16(height - h), SInt16(width - w)};
    SizeChanged(&delta, TRUE);
}

void CWindow::InvalidateContent() {}

void CWindow::GetContentRect(Rect* r) { *r = itsContent; }

// There is no title bar or border here, so the outer rectangle equals the content.
void CWindow::GetStructureRect(Rect* r) { *r = itsContent; }

void CWindow::GetScreenRect(Rect* r) { *r = Rect{0, 0, 0, 0}; }

SInt16 CWindow::GetRectDevice(const Rect*) { return 1; }

SInt16 CWindow::GetDevice() { return 1; }

void CWindow::GetDeviceRect(Rect* r) { *r = Rect{0, 0, 0, 0}; }

void CWindow::GetDeviceRectNMB(Rect* r) { *r = Rect{0, 0, 0, 0}; }

SInt16 CWindow::GetMinDevice(const Rect*) { return 1; }

SInt16 CWindow::GetScreenDepth() { return 32; }

SInt16 CWindow::GetMinScreenDepth() { return 32; }

void CWindow::Move(SInt16 h, SInt16 v) {
    // Keeps the size and moves the origin: top 10, left 20, bottom 110, right 220 moved to h 5, v
    // 7 becomes 7, 5, 107, 205. The new rectangle is complete before it is assigned, so the old
    // edges are still there to read.
    itsContent = Rect{v, h, SInt16(v + itsContent.bottom - itsContent.top), SInt16(h + itsContent.right - itsContent.left)};
}

Boolean CWindow::IsSafeWindowPosition(const Rect*) { return FALSE; }

void CWindow::Update() {}

XGraphics* CWindow::GetPort() { return nullptr; }

void CWindow::SimulateZoomClick() {}

void CWindow::HideSuspend() {}

void CWindow::ShowResume() {}

void CWindow::SetTitle(const unsigned char*) {}

// SetTitle keeps nothing, so the answer is the empty Pascal string, of which only the length byte
// is written.
void CWindow::GetTitle(unsigned char* title) { title[0] = 0; }

Boolean CWindow::IsCollapsable() { return FALSE; }

Boolean CWindow::IsCollapsed() { return FALSE; }

void CWindow::SetCollapsed(Boolean) {}

Boolean CWindow::Contains(Point global) {
    // The left and top edges count as inside, the right and bottom ones do not, so an empty window
    // contains no point.
    return global.h >= itsContent.left && global.h < itsContent.right && global.v >= itsContent.top &&
           global.v < itsContent.bottom;
}
void CWindow::InvalRect(const Rect*) {}

void CWindow::ValidRect(const Rect*) {}

Boolean CWindow::RectPendingUpdate(const Rect*) { return FALSE; }

void CWindow::ScrollRect(const Rect*, SInt16, SInt16) {}

void CWindow::WindToGlobal(Point* point) {
    point->h = SInt16(point->h + itsContent.left);
    point->v = SInt16(point->v + itsContent.top);
}

Boolean CWindow::TrackMouseLocation(Point*) { return FALSE; }
