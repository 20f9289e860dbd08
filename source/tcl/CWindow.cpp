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

void CBartender::EnableCmd(SInt32) {}
void CBartender::AddMenu(SInt16, Boolean, SInt16) {}
void CBartender::SetDimOption(SInt16, SInt16) {}
SInt16 CBartender::CountMenuItems(SInt16) { return 0; }
void CBartender::DeleteMenuItem(SInt16, SInt16) {}
void CBartender::AppendMenuItem(SInt16, const unsigned char*, Boolean) {}
void CBartender::GetMenuItemText(SInt16, SInt16, unsigned char* text) { text[0] = 0; }
