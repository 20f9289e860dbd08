// The smallest menu bar: no menu is known and the changes do nothing.
#include "CWindow.h"

void CBartender::EnableCmd(SInt32) {}
void CBartender::AddMenu(SInt16, Boolean, SInt16) {}
void CBartender::SetDimOption(SInt16, SInt16) {}
SInt16 CBartender::CountMenuItems(SInt16) { return 0; }
void CBartender::DeleteMenuItem(SInt16, SInt16) {}
void CBartender::AppendMenuItem(SInt16, const unsigned char*, Boolean) {}
void CBartender::GetMenuItemText(SInt16, SInt16, unsigned char* text) { text[0] = 0; }
