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
// The key glyphs an item may show: the Tab key's is shown as "Tab", the
// name the window system gives that key.
enum : SInt16 { kMenuTabGlyph = 2 };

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
    // The menu definition that draws it (0: the standard list of items).
    SInt16 definitionID = 0;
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
// is only answered, never posted. A menu drawn by the program (below) is
// popped up by PopUpDrawnMenu instead.
Boolean PopUpMenuSelect(MenuHandle menu, Point global, SInt16* chosenMenu, SInt16* chosenItem);
// The same for a pop-up choice: the current item (0: none) shows at the
// global point, under the mouse, and the items are drawn in the font
// family and pixel size given (size 0: the menus' own font). Families as
// the ports map them (0, 1 and 3 DejaVu Sans, 2 DejaVu Serif, 4 DejaVu
// Sans Mono).
Boolean PopUpMenuChoose(MenuHandle menu, Point global, SInt16 currentItem, SInt16 fontFamily, SInt16 fontSize,
                        SInt16* chosenMenu, SInt16* chosenItem);
// The menus popped up by PopUpMenuChoose and not closed yet, whether in
// the bar or not, innermost last.
const std::vector<MenuHandle>& GetOpenPopUpMenus();
// The size the menu shows at as a pop-up in that font (size 0: the
// menus' own); 0 by 0 without a window system.
void MeasurePopUpMenu(MenuHandle menu, SInt16 fontFamily, SInt16 fontSize, SInt16* width, SInt16* height);
// The small application window that carries the bar while no window of
// the program does: a window of its own, titled with the program's name,
// holding only the bar (its keys reach the program as key events). It
// comes up without taking the focus, and goes for good when hidden.
// Nothing without a window system.
void ShowApplicationBar(Boolean shown, const std::string& title);
Boolean IsApplicationBarShown();

// Menus drawn by the program. A procedure registered for a definition id
// draws and tracks every menu of that id: it hears the window system's
// menu definition messages, with the menu's rectangle in global
// coordinates and the mouse where tracking has it.
enum : SInt16 {
    kMenuDrawMsg = 0,
    kMenuSizeMsg = 2,
    kMenuPopUpMsg = 3,
    kMenuThemeSavvyMsg = 7,
    kMenuInitMsg = 8,
    kMenuDisposeMsg = 9,
    kMenuFindItemMsg = 10,
    kMenuHiliteItemMsg = 11
};
// What the find-item message fills in: the item selected (0: none), the
// item under the mouse and its rectangle.
struct MenuTrackingData {
    SInt16 itemSelected = 0;
    SInt16 itemUnderMouse = 0;
    Rect itemRect = {0, 0, 0, 0};
};
// The highlight message: the item to show plain and the one to show
// highlighted (0: none).
struct HiliteMenuItemData {
    SInt16 previousItem = 0;
    SInt16 newItem = 0;
};
// data: the pop-up item (SInt16*) for kMenuPopUpMsg, MenuTrackingData* for
// kMenuFindItemMsg, HiliteMenuItemData* for kMenuHiliteItemMsg, else NULL.
// The procedure must not throw.
typedef SInt32 (*XMenuDefProc)(SInt16 message, MenuHandle menu, Rect* menuRect, Point hitPt, void* data);
// NULL forgets the definition.
void SetMenuDefProc(SInt16 definitionID, XMenuDefProc proc);
XMenuDefProc GetMenuDefProc(SInt16 definitionID);
// Pops a menu drawn by the program up with its pop-up item's top-left at
// (left, top), global coordinates, while the mouse button is held: its
// procedure sizes and places it, draws it in a pop-up window of its own,
// and follows the mouse (find and highlight messages) until the button
// comes up. The procedure may end the tracking itself by taking the
// release (tearing the menu off). The choice as (menu id << 16) | item; 0
// when nothing was chosen or the menu has no registered procedure.
// Around what the procedure draws the window shows the menu's frame, a
// black line, and its shadow, two grey lines along the right and bottom
// (kMenuFrame and kMenuShadow pixels), so the menu stands off whatever it
// covers.
enum : SInt16 { kMenuFrame = 1, kMenuShadow = 2 };
SInt32 PopUpDrawnMenu(MenuHandle menu, SInt16 top, SInt16 left, SInt16 popUpItem);
