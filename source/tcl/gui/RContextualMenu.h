// A menu of the menu bar manager shown at a point, for a contextual-menu
// click (the right button, or a click with Control held: the window system
// marks such a mouse-down kMouseContextual), answering with the command of
// the item chosen. A value class, usually a local variable; it does not
// own the menu.
//
// The menu shows at the point (global coordinates) in a loop of the
// window system's own; the chain of command brings its items up to date
// first and idle processing stays off while it is up, as for a bar menu.
// Dismissing it (Escape, a click elsewhere) is the user's cancel: no
// choice and no log line. Errors are never thrown.
//
// Assertions: "menuID != 0", "menuH" (the menu bar manager knows no such
// menu), source/tcl/RContextualMenu.
#pragma once

#include "XEventRecord.h"
#include "XTypes.h"

struct OpaqueMenuRef;

class RContextualMenu {
public:
    explicit RContextualMenu(OpaqueMenuRef* menu) : itsMenu(menu) {}
    explicit RContextualMenu(SInt16 menuID);

    // Whether the event (the current event when NULL) is a mouse-down for
    // a contextual menu.
    static Boolean IsMenuClick(const EventRecord* event = nullptr);
    // TRUE when an item was chosen: its menu (the menu or a submenu) and
    // item; both 0 otherwise.
    Boolean MenuSelect(Point where, SInt16* menuID, SInt16* item);
    // The chosen item's command (0 for none); TRUE when not 0.
    Boolean MenuSelectCmd(Point where, SInt32* cmd);

    static Boolean HasContextualMenuSupport() { return TRUE; }
    // Nothing to set up here: TRUE.
    static Boolean InitContextualMenus() { return TRUE; }

private:
    OpaqueMenuRef* itsMenu = nullptr;
};
