// The menu bar without menus: nothing is known and the changes do nothing.
#include "CWindow.h"

#include <cstring>

void CBartender::AddMenu(SInt16, Boolean, SInt16) {}
void CBartender::EnableCmd(SInt32) {}
void CBartender::SetDimOption(SInt16, SInt16) {}
SInt16 CBartender::CountMenuItems(SInt16) { return 0; }
void CBartender::DeleteMenuItem(SInt16, SInt16) {}
void CBartender::AppendMenuItem(SInt16, const unsigned char*, Boolean) {}
void CBartender::GetMenuItemText(SInt16, SInt16, unsigned char* text) { text[0] = 0; }
void CBartender::GetCmdText(SInt32, unsigned char* text) { text[0] = 0; }

void CBartender::FindMenuItem(SInt32, SInt16* menuID, OpaqueMenuRef** menu, SInt16* item) {
    *menuID = 0;
    *menu = nullptr;
    *item = 0;
}

void CBartender::ParseItemString(unsigned char* text, SInt32* number) {
    *number = 0;
    const unsigned char* hash = static_cast<const unsigned char*>(memchr(text + 1, '#', text[0]));
    if (!hash) return;
    // The platform's string-to-number: an optional sign, then digits up to
    // the first other character.
    size_t at = size_t(hash - text) + 1;
    Boolean negative = FALSE;
    if (at <= text[0] && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    SInt64 n = 0;
    for (; at <= text[0] && text[at] >= '0' && text[at] <= '9'; ++at) n = (n * 10 + (text[at] - '0')) & 0xFFFFFFFF;
    *number = SInt32(UInt32(negative ? -n : n));
    text[0] = UInt8(hash - text - 1);
}
