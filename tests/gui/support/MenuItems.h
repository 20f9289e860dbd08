// The menu bar's items by command, as the tests of menus read them: the
// item (NULL when no menu holds the command), whether it is enabled and
// whether it carries a check mark.
#pragma once

#include "CWindow.h"
#include "XMenus.h"

namespace guitest {

inline const XMenuItem* MenuItemOf(SInt32 command) {
    SInt16 menuID = 0, item = 0;
    OpaqueMenuRef* menu = nullptr;
    gBartender->FindMenuItem(command, &menuID, &menu, &item);
    return menu && item > 0 ? &menu->items[size_t(item - 1)] : nullptr;
}

inline bool MenuItemEnabled(SInt32 command) {
    const XMenuItem* item = MenuItemOf(command);
    return item && item->enabled;
}

inline bool MenuItemChecked(SInt32 command) {
    const XMenuItem* item = MenuItemOf(command);
    return item && item->mark == kMenuCheckMark;
}

}  // namespace guitest
