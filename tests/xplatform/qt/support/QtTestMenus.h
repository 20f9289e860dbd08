// The bar menus' Qt menus for the GUI's tests, without Qt in the tests'
// own headers: open one as a click on its title would (its items made
// again after the program's update), read back what it shows, choose an
// item, close it; and a step run from Qt's loop, which keeps running while
// a menu is open, until it says it is done.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "XMenus.h"

namespace qttest {

struct ShownMenuItem {
    std::string text;  // UTF-8, the key after a tab
    bool enabled;
    bool checked;
    bool separator;
    bool hasShortcut;  // a Qt shortcut of its own
};

void OpenMenu(MenuHandle menu, SInt16 h, SInt16 v);
void CloseMenu(MenuHandle menu);
std::vector<ShownMenuItem> ShownItems(MenuHandle menu);
// Triggers the index-th line (from 0, separators counted).
void ChooseShownItem(MenuHandle menu, size_t index);
// Runs step every few milliseconds from Qt's loop until it answers true;
// boundMs only bounds a step that never does (it is then run once more
// with its last chance and dropped).
void RepeatFromQt(std::function<bool()> step, int boundMs = 10000);
// How many steps given to RepeatFromQt have not yet had their first run:
// input the program is still to get.
int RepeatsNotYetRun();

}  // namespace qttest
