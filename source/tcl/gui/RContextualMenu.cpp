#include "RContextualMenu.h"

#include "CWindow.h"
#include "CSwitchboard.h"
#include "XEvents.h"
#include "XMenus.h"
#include "XPlatform.h"

RContextualMenu::RContextualMenu(SInt16 menuID) {
    XAssert(menuID != 0);
    MenuHandle menuH = gBartender ? gBartender->FindMacMenu(menuID) : nullptr;
    XAssert(menuH);
    itsMenu = menuH;
}

Boolean RContextualMenu::IsMenuClick(const EventRecord* event) {
    if (!event) event = &gCurrentEvent;
    return event->what == mouseDown && (event->message & kMouseContextual) != 0;
}

// The window system reports no error but the user's cancel, which is not
// logged; there is nothing else to log here.
Boolean RContextualMenu::MenuSelect(Point where, SInt16* menuID, SInt16* item) {
    return PopUpMenuSelect(itsMenu, where, menuID, item);
}

Boolean RContextualMenu::MenuSelectCmd(Point where, SInt32* cmd) {
    *cmd = 0;
    SInt16 menuID = 0;
    SInt16 item = 0;
    if (MenuSelect(where, &menuID, &item) && gBartender) *cmd = gBartender->FindCmdNumber(menuID, item);
    return *cmd != 0;
}
