// The daemon's window: it has no screen, so a window only keeps its flags.
#include "CWindow.h"

#include "CDirectorOwner.h"

void CWindow::IWindow(CDirectorOwner* owner, Boolean floating) {
    IBureaucrat(owner);
    itsDirector = owner;
    isFloating = floating;
}

Boolean CWindow::IsActive() { return active; }

void CWindow::Activate() { active = TRUE; }

void CWindow::Deactivate() { active = FALSE; }

void CWindow::Show() { visible = TRUE; }

void CWindow::Select() {
    Show();
    active = TRUE;
}

void CWindow::Hide() { visible = FALSE; }

CPane* CWindow::FindViewByID(SInt32) { return nullptr; }

XGraphics* CWindow::GetPort() { return nullptr; }
