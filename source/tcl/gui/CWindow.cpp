// The GUI's smallest window: it keeps its flags as the daemon's does and
// shows, hides and brings forward the canvas windows whose reference names
// it (a window built on a canvas sets the canvas's reference to itself).
// Its surface is the first such canvas's, so its panes draw into that
// canvas's backing image.
#include "CWindow.h"

#include "CDirectorOwner.h"
#include "XCanvasWindow.h"

namespace {

template <typename F>
void ForEachCanvasOf(CWindow* window, F step) {
    for (XCanvasWindow* canvas : XCanvasWindow::AllWindows())
        if (canvas->GetRefCon() == window) step(canvas);
}

}  // namespace

void CWindow::IWindow(CDirectorOwner* owner, Boolean floating) {
    IBureaucrat(owner);
    itsDirector = owner;
    isFloating = floating;
}

Boolean CWindow::IsActive() { return active; }

void CWindow::Activate() { active = TRUE; }

void CWindow::Deactivate() { active = FALSE; }

void CWindow::Show() {
    visible = TRUE;
    ForEachCanvasOf(this, [](XCanvasWindow* canvas) { canvas->Show(); });
}

// The canvas comes to the front when it is shown.
void CWindow::Select() {
    Show();
    active = TRUE;
}

void CWindow::Hide() {
    visible = FALSE;
    ForEachCanvasOf(this, [](XCanvasWindow* canvas) { canvas->Hide(); });
}

CPane* CWindow::FindViewByID(SInt32) { return nullptr; }

XGraphics* CWindow::GetPort() {
    XGraphics* port = nullptr;
    ForEachCanvasOf(this, [&port](XCanvasWindow* canvas) {
        if (!port) port = canvas->GetPort();
    });
    return port;
}
