// The GUI's menu bar: the menus of the program's resource file, each with
// a table of the command numbers stripped out of its item texts at load
// time ("Save#5" shows "Save", command 5), translated both ways (a chosen
// item becomes a command for the gopher; code enables, renames, marks and
// removes items by their commands).
//
// gBartender owns the one instance (CApplication::MakeBartender makes it
// with the menu bar resource 1). Menus are reference-counted: AddMenu of a
// known menu counts one more use, RemoveMenu one less, and the menu is
// forgotten (with its submenus) after the last. Before a menu is shown or
// a key equivalent is looked up, UpdateAllMenus resets every menu by its
// dim option and unchecking and lets the chain of command from gGopher
// enable what it can. Changes to the bar within one event are drawn once,
// after the event, by one urgent CMBarChore.
//
// Failures: a missing or malformed menu bar or menu resource throws -192
// (kErrResNotFound); a command in no menu is ignored by the item
// operations (CheckMarkCmd writes one debug line when the menu is known
// but the item is not). Assertions: SetCmdIcon outside 0 and 257 to 511,
// DefaultOneMenu of an unknown menu, FindMenuItem of a negative command
// naming a menu that is not known.
#pragma once

#include <vector>

#include "CChore.h"
#include "CWindow.h"
#include "XMenus.h"

class CMenuBartender : public CBartender {
public:
    enum : UInt32 {
        kUnchecking = 1u << 31,
        kHasSubmenus = 1u << 30,
        kInBar = 1u << 29,
        kTitleEnabled = 1u << 28,
        kSubmenu = 1u << 27,
        kUseCountMask = 0xFFFF
    };

    // Loads the bar of resource 'MBAR' mbarID and each of its menus.
    void IBartender(SInt16 mbarID);
    ~CMenuBartender() override;

    void AddMenu(SInt16 menuID, Boolean install, SInt16 beforeID) override;
    void RemoveMenu(SInt16 menuID) override;
    void DeleteFromBar(SInt16 menuID) override;
    void InsertMenuCmd(SInt32 command, const unsigned char* text, SInt16 menuID, SInt16 afterItem) override;
    void RemoveMenuCmd(SInt32 command) override;
    void RemoveMenuItem(SInt16 menuID, SInt16 item) override;

    SInt16 FindMenuIndex(SInt16 menuID) override;
    OpaqueMenuRef* FindMacMenu(SInt16 menuID) override;
    SInt32 FindCmdNumber(SInt16 menuID, SInt16 item) override;
    void FindMenuItem(SInt32 command, SInt16* menuID, OpaqueMenuRef** menu, SInt16* item) override;
    SInt16 FindItemText(SInt16 menuID, const unsigned char* text) override;

    void EnableCmd(SInt32 command) override;
    void DisableCmd(SInt32 command) override;
    void SetCmdText(SInt32 command, const unsigned char* text) override;
    void GetCmdText(SInt32 command, unsigned char* text) override;
    void CheckMarkCmd(SInt32 command, Boolean checked) override;
    void CheckMarkItem(SInt16 menuID, SInt16 item, Boolean checked) override;
    void OtherMarkCmd(SInt32 command, UInt8 markChar) override;
    void SetCmdKey(SInt32 command, char key, UInt8 modifiers) override;
    void SetCmdGlyph(SInt32 command, SInt16 glyph) override;
    void SetCmdIcon(SInt32 command, SInt16 iconID) override;

    void EnableMenu(SInt16 menuID) override;
    void DisableMenu(SInt16 menuID) override;
    void EnableMenuBar() override;
    void DisableMenuBar() override;
    UInt32 SetMenuBarState(UInt32 stateMask) override;
    void SetDimOption(SInt16 menuID, SInt16 option) override;
    void SetUnchecking(SInt16 menuID, Boolean on) override;

    void UpdateAllMenus() override;
    void UpdateMenuBar() override;
    void DefaultOneMenu(SInt16 menuID) override;
    void CheckMenuBarTitles() override;
    void SimulateMenuCmd(SInt32 command) override;

    SInt16 CountMenuItems(SInt16 menuID) override;
    void DeleteMenuItem(SInt16 menuID, SInt16 item) override;
    void AppendMenuItem(SInt16 menuID, const unsigned char* text, Boolean enabled) override;
    void GetMenuItemText(SInt16 menuID, SInt16 item, unsigned char* text) override;

    // Run by the CMBarChore after the event.
    void RedrawNow();
    // While the main loop runs and no visible window carries the bar, a
    // small application window does (checked after every event).
    void UpdateApplicationBar();
    Boolean IsRedrawPending() const { return redrawPending; }
    SInt16 GetMenuCount() const { return SInt16(itsMenus.size()); }
    UInt32 GetMenuFlags(SInt16 menuID);

private:
    struct Entry {
        SInt16 id = 0;
        MenuHandle menu = nullptr;
        SInt16 dimOption = 2;
        UInt32 flags = 0;
        // One command per loaded item (the item count is its size).
        std::vector<SInt32> commands;
    };

    Entry* EntryOf(SInt16 menuID);
    // Loads the menu resource and strips the commands out of its texts.
    Entry LoadMenu(SInt16 menuID, Boolean submenu);
    void AddSubmenus(Entry* entry);
    void UpdateOneMenu(Entry* entry);
    void QueueRedraw();
    // The item of a command, NULL when it is in no menu.
    XMenuItem* ItemOf(SInt32 command, Entry** entry = nullptr, SInt16* item = nullptr);
    void DeleteItem(Entry* entry, SInt16 item);

    std::vector<Entry> itsMenus;
    Boolean redrawPending = FALSE;
    Boolean barChanged = FALSE;
};

// Redraws the menu bar after the event in which it changed.
class CMBarChore : public CChore {
public:
    void IMBarChore(CMenuBartender* bartender) { itsBartender = bartender; }
    void Perform(SInt32* maxSleep) override;

protected:
    ~CMBarChore() override = default;

private:
    CMenuBartender* itsBartender = nullptr;
};
