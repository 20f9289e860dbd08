#include "XMenus.h"

#include <algorithm>

namespace {
std::vector<MenuHandle> sBar;
UInt32 sDraws = 0;
}

MenuHandle NewMenu(SInt16 menuID, const std::string& title) {
    MenuHandle menu = new XMenu;
    menu->id = menuID;
    menu->title = title;
    return menu;
}

void InsertMenu(MenuHandle menu, SInt16 beforeID) {
    if (std::find(sBar.begin(), sBar.end(), menu) != sBar.end()) return;
    menu->submenu = beforeID == -1;
    auto before = std::find_if(sBar.begin(), sBar.end(), [beforeID](MenuHandle m) { return m->id == beforeID; });
    sBar.insert(beforeID <= 0 ? sBar.end() : before, menu);
}

void DeleteMenu(SInt16 menuID) {
    std::erase_if(sBar, [menuID](MenuHandle m) { return m->id == menuID; });
}

void DisposeMenu(MenuHandle menu) {
    std::erase(sBar, menu);
    delete menu;
}

const std::vector<MenuHandle>& GetMenuBarMenus() { return sBar; }

MenuHandle GetMenuHandle(SInt16 menuID) {
    for (MenuHandle m : sBar)
        if (m->id == menuID) return m;
    return nullptr;
}

void DrawMenuBar() { ++sDraws; }

UInt32 CountMenuBarDraws() { return sDraws; }
