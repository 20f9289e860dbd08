// Menus of the window system stand-in: numbered items (from 1) with their
// text, enabled state and Command key, and the bar of installed menus that
// a key equivalent is looked up in.
//
// The menu bar manager of the framework builds on these; nothing here
// interprets item texts (no metacharacters).
#pragma once

#include <string>
#include <vector>

#include "XTypes.h"

struct XMenuItem {
    std::string text;
    Boolean enabled = TRUE;
    char commandKey = 0;
};

// The platform layer's menu handle names this structure.
struct OpaqueMenuRef {
    SInt16 id = 0;
    std::string title;
    Boolean enabled = TRUE;
    std::vector<XMenuItem> items;
};
typedef OpaqueMenuRef XMenu;
typedef struct OpaqueMenuRef* MenuHandle;

MenuHandle NewMenu(SInt16 menuID, const std::string& title);
// Puts the menu in the bar before the menu beforeID (0: at the end).
void InsertMenu(MenuHandle menu, SInt16 beforeID);
void DeleteMenu(SInt16 menuID);
// Leaves the bar first.
void DisposeMenu(MenuHandle menu);
// Front to back as in the bar.
const std::vector<MenuHandle>& GetMenuBarMenus();
