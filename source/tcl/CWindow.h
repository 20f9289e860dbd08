// The smallest forms of the GUI framework's window and menu bar that the
// chain of command needs. The window has one body per program: the
// daemon's (source/headless) only keeps its flags and has no surface; the
// GUI's (source/tcl/gui) also shows and hides the canvas windows whose
// reference names it, and its surface is theirs. Neither holds views yet:
// a pane shows in a window by naming it (CPane::SetWindow), and draws on
// the window's surface. The menu bar enables nothing (the daemon has
// none); the GUI's menu manager takes its place. Panes are CPane.
#pragma once

#include "CBureaucrat.h"

class CDirectorOwner;
class CPane;
class XGraphics;

struct EventRecord;

class CWindow : public CBureaucrat {
public:
    // The owner is the window's supervisor and the director it names.
    void IWindow(CDirectorOwner* owner, Boolean floating);

    CDirectorOwner* GetDirector() const { return itsDirector; }
    Boolean IsVisible() const { return visible; }
    Boolean IsFloating() const { return isFloating; }

    virtual Boolean IsActive();
    virtual void Activate();
    virtual void Deactivate();
    // Draws what the window system asks to be drawn again.
    virtual void Update() {}
    // A mouse-down in the window (global coordinates in the event).
    virtual void DispatchClick(EventRecord* /*event*/) {}
    // Puts the content's top-left at a global point.
    virtual void Move(SInt16 /*hGlobal*/, SInt16 /*vGlobal*/) {}
    virtual void Show();
    // Shows the window and brings it to the front, where it is active.
    virtual void Select();
    virtual void Hide();
    // The view with that number, NULL when there is none.
    virtual CPane* FindViewByID(SInt32 id);
    // The surface the window's panes draw on; NULL without one.
    virtual XGraphics* GetPort();

protected:
    ~CWindow() override = default;

    CDirectorOwner* itsDirector = nullptr;
    Boolean visible = FALSE;
    Boolean isFloating = FALSE;
    Boolean active = FALSE;
};


// The menu bar and the menus the program knows, by resource ID (menu
// items numbered from 1). Every menu item is known to the code by a
// command number: positive for the program's commands, 0 for none, and
// -(menu id * 65536 + item) for an item without a number of its own.
//
// This form has no menus (the daemon's): a menu is never known, holds no
// item, every lookup answers "none" (index -1, menu NULL, command 0, item
// 0, empty text) and every change does nothing. The GUI's CMenuBartender
// keeps real menus behind the same operations; gBartender owns the one
// instance of either.
struct OpaqueMenuRef;

class CBartender {
public:
    virtual ~CBartender() = default;

    // ---- Structure. AddMenu makes the menu known with the items of its
    // resource, or counts one more use of a known one (install: put it in
    // the bar before the menu beforeID, 0 at the end, -1 as a submenu);
    // RemoveMenu undoes one use, forgetting the menu after the last.
    virtual void AddMenu(SInt16 menuID, Boolean install, SInt16 beforeID);
    virtual void RemoveMenu(SInt16 /*menuID*/) {}
    virtual void InsertInBar(SInt16 menuID, SInt16 beforeID) { AddMenu(menuID, TRUE, beforeID); }
    // Out of the bar (still known); 0 only asks for the bar to be redrawn
    // after the event.
    virtual void DeleteFromBar(SInt16 /*menuID*/) {}
    // An item with its command after item afterItem (negative: first);
    // removing by command or by position keeps the other items' commands.
    virtual void InsertMenuCmd(SInt32 /*command*/, const unsigned char* /*text*/, SInt16 /*menuID*/,
                               SInt16 /*afterItem*/) {}
    virtual void RemoveMenuCmd(SInt32 /*command*/) {}
    virtual void RemoveMenuItem(SInt16 /*menuID*/, SInt16 /*item*/) {}

    // ---- Lookup.
    virtual SInt16 FindMenuIndex(SInt16 /*menuID*/) { return -1; }
    virtual OpaqueMenuRef* FindMacMenu(SInt16 /*menuID*/) { return nullptr; }
    virtual SInt32 FindCmdNumber(SInt16 /*menuID*/, SInt16 /*item*/) { return 0; }
    virtual void FindMenuItem(SInt32 command, SInt16* menuID, OpaqueMenuRef** menu, SInt16* item);
    virtual SInt16 FindItemText(SInt16 /*menuID*/, const unsigned char* /*text*/) { return 0; }
    // Cuts the text before its first "#" and answers the number after it
    // (0 without "#").
    virtual void ParseItemString(unsigned char* text, SInt32* number);

    // ---- Item state by command (nothing for a command in no menu).
    virtual void EnableCmd(SInt32 command);
    virtual void DisableCmd(SInt32 /*command*/) {}
    virtual void SetCmdText(SInt32 /*command*/, const unsigned char* /*text*/) {}
    virtual void GetCmdText(SInt32 command, unsigned char* text);
    virtual void CheckMarkCmd(SInt32 /*command*/, Boolean /*checked*/) {}
    virtual void CheckMarkItem(SInt16 /*menuID*/, SInt16 /*item*/, Boolean /*checked*/) {}
    virtual void OtherMarkCmd(SInt32 /*command*/, UInt8 /*markChar*/) {}
    virtual void SetCmdKey(SInt32 /*command*/, char /*key*/, UInt8 /*modifiers*/) {}
    virtual void SetCmdGlyph(SInt32 /*command*/, SInt16 /*glyph*/) {}
    // iconID 0 (none) or 257 to 511 (icon iconID - 256).
    virtual void SetCmdIcon(SInt32 /*command*/, SInt16 /*iconID*/) {}

    // ---- Titles and dimming.
    virtual void EnableMenu(SInt16 /*menuID*/) {}
    virtual void DisableMenu(SInt16 /*menuID*/) {}
    virtual void EnableMenuBar() {}
    virtual void DisableMenuBar() {}
    // Bit j enables the j-th menu of the bar that is no submenu; answers
    // the titles' states before.
    virtual UInt32 SetMenuBarState(UInt32 /*stateMask*/) { return 0; }
    // How the menu's items are dimmed before each menu update: 0 not at
    // all, 1 each loaded item, 2 every item and the title when none is
    // enabled.
    virtual void SetDimOption(SInt16 menuID, SInt16 option);
    virtual void SetUnchecking(SInt16 /*menuID*/, Boolean /*on*/) {}

    // ---- Updating: every menu reset, then the chain of command enables
    // what it can (before a menu is shown and a key equivalent looked up);
    // the titles brought in line with their items after an event; a
    // command run as if chosen (only when its item and menu are enabled).
    virtual void UpdateAllMenus() {}
    virtual void UpdateMenuBar() {}
    virtual void DefaultOneMenu(SInt16 /*menuID*/) {}
    virtual void CheckMenuBarTitles() {}
    virtual void SimulateMenuCmd(SInt32 /*command*/) {}

    // ---- Items by position, for menus whose items the program lists
    // itself (added after the loaded ones, they have no command number).
    virtual SInt16 CountMenuItems(SInt16 menuID);
    virtual void DeleteMenuItem(SInt16 menuID, SInt16 item);
    // The text is shown as given ("-" is a divider line).
    virtual void AppendMenuItem(SInt16 menuID, const unsigned char* text, Boolean enabled);
    // Empty for an item the menu does not have.
    virtual void GetMenuItemText(SInt16 menuID, SInt16 item, unsigned char* text);
};
