// The probe-type pop-up menu of the GUI application's dialogs (menu 505),
// one menu shared by every dialog that offers a probe-type choice. A
// dialog embeds a holder; the holder turns menu items and menu commands
// into probe type IDs and back, and tells its owner (command 221013) when
// BuildProbeTypeMenu has rebuilt the menu.
//
// After a rebuild the menu holds the first two items of its resource, then
// the visible probe types in six groups by equivalence class, in the order
// NONE, CORE, SNMP, BUIL, TCPP, DEMO, each sorted by human name without
// regard to case. Every group but the first that has members, visible or
// not, is preceded by a divider ("-"). A probe type of another class is in
// no group; a URL probe type is disabled when the platform offers no URL
// access. Items are found again by their text, the human name. A probe
// type the menu does not show (an invisible one) is appended on request,
// after one divider before all such extras.
//
// A menu command is -(menu ID * 65536 + item). Works through gBartender
// and gProbeTypeDatabase, which must exist. Main thread only; the daemon
// never uses it.
#pragma once

#include "RProbeTypeID.h"
#include "XTypes.h"

class CBureaucrat;

class RProbeTypeMenu {
public:
    enum : SInt16 { kMenuID = 505, kKeptItems = 2 };
    enum : SInt32 { kCmdMenuRebuilt = 221013 };

    // Menu 505, no owner; the holder joins the class list (newest first).
    RProbeTypeMenu();
    // The holder leaves the class list.
    ~RProbeTypeMenu();
    RProbeTypeMenu(const RProbeTypeMenu&) = delete;
    RProbeTypeMenu& operator=(const RProbeTypeMenu&) = delete;

    // The command handler told of every rebuild (NULL: none).
    void SetOwner(CBureaucrat* owner) { itsOwner = owner; }
    SInt16 GetMenuID() const { return itsMenuID; }

    // Rebuilds the menu from the probe type database, then tells the owner
    // of every holder.
    static void BuildProbeTypeMenu();
    // Appends the name after the divider of the extras (appended once);
    // the new item's number.
    static SInt16 AddProbeTypeToMenu(const unsigned char* humanName);

    // The probe type whose human name is the item's text; false, id
    // unchanged, when none has it.
    Boolean MenuItemToProbeType(SInt16 item, RProbeTypeID* id) const;
    // The item whose text is the probe type's human name exactly, appended
    // when there is none.
    void ProbeTypeToMenuItem(RProbeTypeID id, SInt16* item) const;
    // False, id unchanged, for a command that is not negative or that
    // belongs to another menu (or names no probe type).
    Boolean MenuCommandToProbeType(SInt32 command, RProbeTypeID* id) const;
    void ProbeTypeToMenuCommand(RProbeTypeID id, SInt32* command) const;

private:
    SInt16 itsMenuID;
    RProbeTypeMenu* itsNext = nullptr;
    CBureaucrat* itsOwner = nullptr;

    static RProbeTypeMenu* cMenuList;
    static Boolean cMiscDividerAdded;
};
