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
// items numbered from 1). This form has no menus: a menu is never known,
// holds no item, and the changes do nothing. The GUI application's menu
// manager takes its place.
class CBartender {
public:
    virtual ~CBartender() = default;
    // Enables the menu item of a command for the current menu update.
    virtual void EnableCmd(SInt32 command);
    // Makes the menu known with the items of its resource (install: put it
    // in the bar before the menu beforeID, -1 for a hierarchical or pop-up
    // menu); nothing when it is known.
    virtual void AddMenu(SInt16 menuID, Boolean install, SInt16 beforeID);
    // How the menu's items are dimmed while no command handler enables
    // them (0: not at all).
    virtual void SetDimOption(SInt16 menuID, SInt16 option);
    virtual SInt16 CountMenuItems(SInt16 menuID);
    virtual void DeleteMenuItem(SInt16 menuID, SInt16 item);
    // The text is shown as given ("-" is a divider line).
    virtual void AppendMenuItem(SInt16 menuID, const unsigned char* text, Boolean enabled);
    // Empty for an item the menu does not have.
    virtual void GetMenuItemText(SInt16 menuID, SInt16 item, unsigned char* text);
    // What the event loop asks of the menu bar: bring every menu up to
    // date before a key equivalent is looked up, the command of a menu
    // item (0 here: no item is known), a command chosen as if from its
    // menu (only when enabled; here nothing is), the titles' enabled state
    // after an event, and an item's text by its command.
    virtual void UpdateAllMenus() {}
    virtual SInt32 FindCmdNumber(SInt16 /*menuID*/, SInt16 /*item*/) { return 0; }
    virtual void SimulateMenuCmd(SInt32 /*command*/) {}
    virtual void CheckMenuBarTitles() {}
    virtual void SetCmdText(SInt32 /*command*/, const unsigned char* /*text*/) {}
    virtual void RemoveMenuCmd(SInt32 /*command*/) {}
};
