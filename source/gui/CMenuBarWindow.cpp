/*
 * Shows one shared window when the desktop has no top window or that window is already on top,
 * making it on first need; Dispose clears the shared pointer, so a later call to ShowIfAlone makes
 * a new one.
 */
#include "CMenuBarWindow.h"

#include "CDesktop.h"
#include "CWindow.h"

CMenuBarWindow* CMenuBarWindow::cMenuBarWindow = nullptr;

void CMenuBarWindow::ShowIfAlone(CDirectorOwner* owner) {
    if (gDesktop == nullptr) return;
    CWindow* top = gDesktop->GetTopWindow();
    if (top != nullptr && (cMenuBarWindow == nullptr || top != cMenuBarWindow->GetWindow())) return;
    if (cMenuBarWindow == nullptr) cMenuBarWindow = New<CMenuBarWindow>(&CMenuBarWindow::IMenuBarWindow, owner);
    cMenuBarWindow->GetWindow()->Select();
}

void CMenuBarWindow::IMenuBarWindow(CDirectorOwner* owner) {
    IDirector(owner);
    itsWindow = New<CWindow>([this](CWindow* w) { w->IWindow(kMenuBarWindowID, FALSE, gDesktop, this); });
}

void CMenuBarWindow::Dispose() {
    if (cMenuBarWindow == this) cMenuBarWindow = nullptr;
    CDirector::Dispose();
}
