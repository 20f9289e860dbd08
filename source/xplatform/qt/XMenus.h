// Menus of the window system stand-in: numbered items (from 1) with their
// text, enabled state, Command key, the modifiers the key needs besides
// Command and the glyph shown for it, and the bar of installed menus that
// a key equivalent is looked up in.
//
// The menu bar manager of the framework builds on these; nothing here
// interprets item texts (no metacharacters).
//
// On screen each menu is one Qt menu, shared by every bar that shows it.
// Its items are made again from the record each time it opens, after the
// tracking procedure has been told (so the program brings the states up
// to date first): texts literal ("&" shown as is), "-" a separator line,
// the Command key shown after a tab but never a Qt shortcut (keys reach
// the program as key events and MenuEvent), a mark as a check, an item
// whose key is the submenu marker opening that submenu. Choosing an item
// only posts an operating-system event of kind menuChoiceMessage whose
// where holds the menu id (v) and the item (h); the program's loop acts
// on it.
#pragma once

#include <string>
#include <vector>

#include "XGeometry.h"
#include "XTypes.h"

// An item's modifiers: which keys its Command key needs with it.
enum : UInt8 {
    kMenuNoModifiers = 0,
    kMenuShiftModifier = 1,
    kMenuOptionModifier = 2,
    kMenuControlModifier = 4,
    kMenuNoCommandModifier = 8
};

struct XMenuItem {
    std::string text;
    Boolean enabled = TRUE;
    char commandKey = 0;
    UInt8 modifiers = kMenuNoModifiers;
    // The glyph shown in place of the key (0: the key itself).
    SInt16 keyGlyph = 0;
    // The mark shown before the text (0: none; for an item whose key is
    // the submenu marker 27, the submenu's id) and the icon number.
    UInt8 mark = 0;
    UInt8 icon = 0;
};

// The mark characters the framework sets.
enum : UInt8 { kMenuCheckMark = 18, kMenuDiamondMark = 19, kMenuSubmenuKey = 27 };

// The platform layer's menu handle names this structure.
struct OpaqueMenuRef {
    SInt16 id = 0;
    std::string title;
    Boolean enabled = TRUE;
    // The size the menu shows at, in pixels; 0 until set.
    SInt16 width = 0;
    SInt16 height = 0;
    std::vector<XMenuItem> items;
    // In the bar as a submenu or pop-up (inserted before -1): its key
    // equivalents answer, but it shows no title.
    Boolean submenu = FALSE;
    // Shown on the screen now (between its Qt menu's aboutToShow and
    // aboutToHide).
    Boolean open = FALSE;
};
typedef OpaqueMenuRef XMenu;
typedef struct OpaqueMenuRef* MenuHandle;

MenuHandle NewMenu(SInt16 menuID, const std::string& title);
// Puts the menu in the bar before the menu beforeID (0 or an id not in
// the bar: at the end; -1: as a submenu).
void InsertMenu(MenuHandle menu, SInt16 beforeID);
void DeleteMenu(SInt16 menuID);
// Leaves the bar first.
void DisposeMenu(MenuHandle menu);
// Front to back as in the bar.
const std::vector<MenuHandle>& GetMenuBarMenus();
// The menu of the bar with that id, NULL when none.
MenuHandle GetMenuHandle(SInt16 menuID);
// Shows the bar's titles and their states as they are now.
void DrawMenuBar();
// How many times the bar was drawn (for tests).
UInt32 CountMenuBarDraws();

// Told TRUE when a menu is about to open and FALSE when it has closed
// (each opening of a submenu too); NULL for none. It must not throw.
typedef void (*XMenuTrackingProc)(Boolean opening);
void SetMenuTrackingProc(XMenuTrackingProc proc);
// The QMenu* showing the menu (made on first use, gone with the menu).
void* GetMenuWidget(MenuHandle menu);
// Adds every bar menu's title, in bar order, to a QMenuBar* (what was in
// it before goes); DrawMenuBar does it again for every bar made this way.
void FillMenuBar(void* menuBar);
// Stops DrawMenuBar from filling a bar that is going away.
void ForgetMenuBar(void* menuBar);
// Shows the menu as a contextual menu with its top-left at a global point
// and waits for the user; the tracking procedure is told around it, as for
// a bar menu, and the menu is open meanwhile. TRUE with the chosen item of
// it or of one of its submenus (*chosenMenu that menu's id); FALSE, with
// both 0, when it was dismissed (or there is no window system). The choice
// is only answered, never posted.
Boolean PopUpMenuSelect(MenuHandle menu, Point global, SInt16* chosenMenu, SInt16* chosenItem);
// The small application window that carries the bar while no window of
// the program does: a window of its own, titled with the program's name,
// holding only the bar (its keys reach the program as key events). It
// comes up without taking the focus, and goes for good when hidden.
// Nothing without a window system.
void ShowApplicationBar(Boolean shown, const std::string& title);
Boolean IsApplicationBarShown();
