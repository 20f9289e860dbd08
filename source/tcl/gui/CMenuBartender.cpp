/*
 * Keeps the table of loaded menus and links command numbers to menu items, so callers can change
 * an item without knowing its place. Each entry pairs a menu's items with a parallel list of
 * commands and a flag word that holds a use count in its low bits. Item changes go straight to the
 * menu, while title and structure changes pass through QueueRedraw, whose chore redraws the bar
 * when something differs from what was last drawn. Before a menu opens, UpdateAllMenus puts items
 * back to their defaults and then lets gGopher's UpdateMenus set them. Entries live in a vector,
 * so an Entry pointer is good only until a menu is loaded or removed.
 */
#include "CMenuBartender.h"

#include <algorithm>
#include <cstring>

#include <errno.h>

#include "CApplication.h"
#include "CBureaucrat.h"
#include "CSwitchboard.h"
#include "UCarbon.h"
#include "UMenuResource.h"
#include "UResource.h"
#include "XCanvasWindow.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// Pascal string to std::string: the first byte is the length and the characters follow it, so
// embedded zero bytes survive.
std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p) + 1, p[0]); }

// The reverse of Text. A length byte can count no further than 255, so a text of 300 bytes keeps
// its first 255; out needs room for n + 1 bytes.
void CopyText(const std::string& s, unsigned char* out) {
    size_t n = std::min<size_t>(s.size(), 255);
    out[0] = UInt8(n);
    memcpy(out + 1, s.data(), n);
}

// The resource's record; -192 when it is missing or malformed (a broken
// resource must not reach the menus half read).
UMenuResource::Menu ReadMenuResource(SInt16 menuID) {
    Handle h = UResource::GetResource(FourCC("MENU"), menuID);
    if (!h) XThrow(kErrResNotFound);
    UMenuResource::Menu record;
    if (!UMenuResource::DecodeMenu(*h, size_t(XGetHandleSize(h)), &record)) XThrow(kErrResNotFound);
    return record;
}

// The chain of command brings a menu's items up to date before it shows.
// Idle goes on while a bar menu is open or tracked, as under an alert:
// the maps are polled and the servers served all along. A menu shown
// from the handling of an event (a pop-up, a contextual menu) is inside
// that handling, where idle is off anyway.
void TrackMenu(Boolean opening) {
    // Called on closing too, when there is nothing to bring up to date.
    if (!opening || !gBartender) return;
    // An exception ends here instead of unwinding into the menu tracking that called; the failure
    // is logged and tracking continues.
    try {
        gBartender->UpdateAllMenus();
    } catch (...) {
        XCatchLog();
    }
}

}  // namespace

// ---------------------------------------------------------------- loading

void CMenuBartender::IBartender(SInt16 mbarID) {
    Handle h = UResource::GetResource(FourCC("MBAR"), mbarID);
    if (!h) XThrow(kErrResNotFound);
    std::vector<SInt16> ids;
    if (!UMenuResource::DecodeMenuBar(*h, size_t(XGetHandleSize(h)), &ids)) XThrow(kErrResNotFound);
    for (SInt16 id : ids) {
        // An id already in the table is not loaded again, so each id has one entry, which
        // EntryOf's first match relies on.
        if (EntryOf(id)) continue;
        itsMenus.push_back(LoadMenu(id, FALSE));
        Entry& entry = itsMenus.back();
        entry.flags |= kInBar;
        // Before-id 0 puts the menu at the right end of the bar, so the bar follows the resource's
        // order.
        InsertMenu(entry.menu, 0);
        // Last in the loop body: loading submenus can grow itsMenus, after which the reference
        // entry is no longer valid.
        AddSubmenus(&itsMenus.back());
    }
    SetMenuTrackingProc(TrackMenu);
    DrawMenuBar();
    // The bar has just been drawn whole, so nothing is left over for a chore or for UpdateMenuBar
    // to draw.
    redrawPending = FALSE;
    barChanged = FALSE;
}

CMenuBartender::~CMenuBartender() {
    ShowApplicationBar(FALSE, std::string());
    // The table owns its menus: a pointer from FindMacMenu is dead once the bartender goes or
    // RemoveMenu drops the last use.
    for (Entry& entry : itsMenus) DisposeMenu(entry.menu);
    SetMenuTrackingProc(nullptr);
}

// Builds an entry without putting it in the table or the bar. One command is pushed for each item,
// 0 when the text names none, so commands[i] belongs to items[i]. The use count starts at 1, and
// kTitleEnabled starts equal to the menu's own enabled state, so a new menu does not look changed
// to UpdateMenuBar.
CMenuBartender::Entry CMenuBartender::LoadMenu(SInt16 menuID, Boolean submenu) {
    UMenuResource::Menu record = ReadMenuResource(menuID);
    Entry entry;
    entry.id = menuID;
    entry.dimOption = 2;
    entry.flags = 1u | (submenu ? UInt32(kSubmenu) : 0u) | (record.titleEnabled ? UInt32(kTitleEnabled) : 0u);
    entry.menu = NewMenu(menuID, record.title);
    entry.menu->enabled = record.titleEnabled;
    for (const UMenuResource::Item& r : record.items) {
        Str255 text;
        CopyText(r.text, text);
        SInt32 command = 0;
        // Runs before the item's text is taken from the buffer, so the item gets the text as the
        // parser leaves it.
        ParseItemString(text, &command);
        entry.commands.push_back(command);
        XMenuItem item;
        item.text = Text(text);
        item.enabled = r.enabled;
        item.commandKey = char(r.key);
        item.mark = r.mark;
        item.modifiers = r.modifiers;
        item.icon = r.icon;
        entry.menu->items.push_back(item);
    }
    return entry;
}

// An item whose key is kMenuSubmenuKey carries its submenu's id in the mark field, not a check
// mark. The ids are gathered first and loaded afterwards, last item first. An item that names its
// own menu is skipped.
void CMenuBartender::AddSubmenus(Entry* entry) {
    SInt16 parent = entry->id;
    std::vector<SInt16> submenus;
    const std::vector<XMenuItem>& items = entry->menu->items;
    for (auto i = items.rbegin(); i != items.rend(); ++i)
        if (UInt8(i->commandKey) == kMenuSubmenuKey) {
            entry->flags |= kHasSubmenus;
            if (i->mark) submenus.push_back(i->mark);
        }
    // AddMenu may grow the table: the entry is not touched after this.
    for (SInt16 id : submenus)
        if (id != parent) AddMenu(id, TRUE, -1);
}

// Linear search by id, NULL when the menu is not loaded. The pointer leads into the vector: look
// it up again after AddMenu or RemoveMenu.
CMenuBartender::Entry* CMenuBartender::EntryOf(SInt16 menuID) {
    for (Entry& entry : itsMenus)
        if (entry.id == menuID) return &entry;
    return nullptr;
}

// ---------------------------------------------------------------- structure

void CMenuBartender::AddMenu(SInt16 menuID, Boolean install, SInt16 beforeID) {
    Entry* entry = EntryOf(menuID);
    if (entry) {
        // A menu already loaded gains a use, which RemoveMenu must give back. The count stops at
        // the mask's top value, since one more would carry into the flag bits above it.
        if ((entry->flags & kUseCountMask) < kUseCountMask) ++entry->flags;
    } else {
        itsMenus.push_back(LoadMenu(menuID, beforeID == -1));
        // The new entry is already in the table here, so a submenu that refers back to this menu
        // finds it and adds a use instead of loading it again without end.
        AddSubmenus(&itsMenus.back());
        // Looked up afresh because the submenus may have moved the table.
        entry = EntryOf(menuID);
    }
    // Submenus are installed with before-id -1 and get kInBar as well, so that bit means inserted,
    // not visible as a title. Code that wants titles only must also test kSubmenu, as
    // SetMenuBarState does.
    if (install && !(entry->flags & kInBar)) {
        entry->flags |= kInBar;
        InsertMenu(entry->menu, beforeID);
        if (beforeID != -1) {
            barChanged = TRUE;
            // Id 0 deletes nothing and only queues the redraw.
            DeleteFromBar(0);
        }
    }
}

// Gives back one use. While others remain, only the count drops: a count of 3 becomes 2 and the
// menu stays. The last use takes the menu out of the bar, releases its submenus in turn, then
// disposes the menu and its entry. An id not in the table is simply passed to DeleteMenu.
void CMenuBartender::RemoveMenu(SInt16 menuID) {
    Entry* entry = EntryOf(menuID);
    if (!entry) {
        DeleteMenu(menuID);
        return;
    }
    if ((entry->flags & kUseCountMask) > 1) {
        --entry->flags;
        return;
    }
    DeleteFromBar(menuID);
    std::vector<SInt16> submenus;
    entry = EntryOf(menuID);
    if (entry->flags & kHasSubmenus)
        for (const XMenuItem& item : entry->menu->items)
            if (UInt8(item.commandKey) == kMenuSubmenuKey && item.mark && item.mark != menuID)
                submenus.push_back(item.mark);
    // The ids were copied out first because each call may erase entries and shift the table; for
    // the same reason the entry is looked up again below.
    for (SInt16 id : submenus) RemoveMenu(id);
    entry = EntryOf(menuID);
    DisposeMenu(entry->menu);
    itsMenus.erase(itsMenus.begin() + (entry - itsMenus.data()));
}

// Takes a menu out of the bar but leaves its entry loaded. Removing a submenu, or a menu that was
// not inserted, changes no title and so queues no redraw.
void CMenuBartender::DeleteFromBar(SInt16 menuID) {
    Boolean redraw = TRUE;
    if (menuID != 0) {
        Entry* entry = EntryOf(menuID);
        DeleteMenu(menuID);
        if (entry) {
            redraw = (entry->flags & kInBar) && !(entry->flags & kSubmenu);
            entry->flags &= ~kInBar;
        }
        if (redraw) barChanged = TRUE;
    }
    if (redraw) QueueRedraw();
}

// Many changes in one pass share a single redraw: while one is pending, further calls do nothing.
void CMenuBartender::QueueRedraw() {
    if (redrawPending) return;
    // Must be set before the chore is handed over. If the chore runs at once, RedrawNow clears the
    // flag; set afterwards, it would stay TRUE and block every later redraw.
    redrawPending = TRUE;
    // Without an application's queue the chore runs at once.
    AssignUrgentChore(New<CMBarChore>(&CMBarChore::IMBarChore, this));
}

void CMBarChore::Perform(SInt32*) { itsBartender->RedrawNow(); }

void CMenuBartender::RedrawNow() {
    UpdateMenuBar();
    redrawPending = FALSE;
}

// kTitleEnabled holds the title state last drawn and menu->enabled the state wanted. Where they
// differ the bit is flipped to match and the bar is drawn. A title disabled and enabled again
// before the chore runs therefore causes no drawing by itself.
void CMenuBartender::UpdateMenuBar() {
    Boolean redraw = barChanged;
    barChanged = FALSE;
    for (Entry& entry : itsMenus) {
        Boolean shown = (entry.flags & kTitleEnabled) != 0;
        if (shown != entry.menu->enabled) {
            entry.flags ^= kTitleEnabled;
            redraw = TRUE;
        }
    }
    if (redraw) DrawMenuBar();
}

void CMenuBartender::InsertMenuCmd(SInt32 command, const unsigned char* text, SInt16 menuID, SInt16 afterItem) {
    Entry* entry = EntryOf(menuID);
    if (!entry) return;
    SInt16 count = SInt16(entry->commands.size());
    // Clamped to the command list so both insertions stay in range. With three commands, afterItem
    // 1 makes the new item number 2, 9 makes it number 4, and 0 or less makes it number 1.
    SInt16 at = afterItem < 0 ? 0 : std::min(afterItem, count);
    UCarbon::InsertMenuItemText(entry->menu, text, at);
    entry->commands.insert(entry->commands.begin() + at, command);
}

// Item numbers are 1-based and one out of range is ignored. The command list may be shorter than
// the items, because AppendMenuItem adds no command, so it has its own check.
void CMenuBartender::DeleteItem(Entry* entry, SInt16 item) {
    if (item < 1 || item > SInt16(entry->menu->items.size())) return;
    entry->menu->items.erase(entry->menu->items.begin() + (item - 1));
    if (size_t(item) <= entry->commands.size()) entry->commands.erase(entry->commands.begin() + (item - 1));
}

void CMenuBartender::RemoveMenuCmd(SInt32 command) {
    Entry* entry = nullptr;
    SInt16 item = 0;
    if (ItemOf(command, &entry, &item)) DeleteItem(entry, item);
}

void CMenuBartender::RemoveMenuItem(SInt16 menuID, SInt16 item) {
    if (Entry* entry = EntryOf(menuID)) DeleteItem(entry, item);
}

// ---------------------------------------------------------------- lookup

SInt16 CMenuBartender::FindMenuIndex(SInt16 menuID) {
    // A 0-based place in the table, not in the bar; it shifts when an earlier entry is removed.
    Entry* entry = EntryOf(menuID);
    return entry ? SInt16(entry - itsMenus.data()) : -1;
}

OpaqueMenuRef* CMenuBartender::FindMacMenu(SInt16 menuID) {
    Entry* entry = EntryOf(menuID);
    return entry ? entry->menu : nullptr;
}

// An item past the command list, or with a negative command stored, is named by its position
// instead: item 5 of menu 3 gives -(3 * 65536 + 5) = -196613. FindMenuItem decodes that form. An
// item whose stored command is 0 gives 0.
SInt32 CMenuBartender::FindCmdNumber(SInt16 menuID, SInt16 item) {
    Entry* entry = EntryOf(menuID);
    if (!entry || item < 1) return 0;
    if (size_t(item) <= entry->commands.size() && entry->commands[size_t(item) - 1] >= 0)
        return entry->commands[size_t(item) - 1];
    return -(SInt32(menuID) * 65536 + item);
}

void CMenuBartender::FindMenuItem(SInt32 command, SInt16* menuID, OpaqueMenuRef** menu, SInt16* item) {
    *menuID = 0;
    *menu = nullptr;
    *item = 0;
    // Undoes FindCmdNumber's packing: -196613 becomes 196613, whose high half is menu 3 and low
    // half item 5. The item number is not checked against the menu here, so callers check it.
    // Negating as unsigned keeps the lowest SInt32 from overflowing.
    if (command < 0) {
        UInt32 named = UInt32(0) - UInt32(command);
        *menuID = SInt16(named >> 16);
        *item = SInt16(named & 0xFFFF);
        *menu = FindMacMenu(*menuID);
        XAssertText(*menu, "macMenu != NULL");
        return;
    }
    // Items without a command hold 0, so a search for 0 would hit the first of them; it reports
    // nothing found instead.
    if (command == 0) return;
    // When several items share a command, the first in table order wins and the others are not
    // reached through it.
    for (Entry& entry : itsMenus)
        for (size_t i = 0; i < entry.commands.size(); ++i)
            if (entry.commands[i] == command) {
                *menuID = entry.id;
                *menu = entry.menu;
                *item = SInt16(i + 1);
                return;
            }
}

// The common way from a command to its item: NULL when there is none, and then the out parameters
// are left as they were. The result points into the menu's item vector, so inserting or deleting
// items invalidates it.
XMenuItem* CMenuBartender::ItemOf(SInt32 command, Entry** entryOut, SInt16* itemOut) {
    SInt16 menuID = 0, item = 0;
    OpaqueMenuRef* menu = nullptr;
    // A negative command of a menu no longer known is in no menu here.
    if (command < 0 && !EntryOf(SInt16((UInt32(0) - UInt32(command)) >> 16))) return nullptr;
    FindMenuItem(command, &menuID, &menu, &item);
    if (!menu || item < 1 || size_t(item) > menu->items.size()) return nullptr;
    if (entryOut) *entryOut = EntryOf(menuID);
    if (itemOut) *itemOut = item;
    return &menu->items[size_t(item) - 1];
}

// Compares whole texts byte for byte, case included. Returns a 1-based item number, 0 for no match
// or an unknown menu.
SInt16 CMenuBartender::FindItemText(SInt16 menuID, const unsigned char* text) {
    Entry* entry = EntryOf(menuID);
    if (!entry) return 0;
    std::string wanted = Text(text);
    for (size_t i = 0; i < entry->menu->items.size(); ++i)
        if (entry->menu->items[i].text == wanted) return SInt16(i + 1);
    return 0;
}

// ---------------------------------------------------------------- item state

void CMenuBartender::EnableCmd(SInt32 command) {
    if (XMenuItem* item = ItemOf(command)) item->enabled = TRUE;
}

void CMenuBartender::DisableCmd(SInt32 command) {
    if (XMenuItem* item = ItemOf(command)) item->enabled = FALSE;
}

void CMenuBartender::SetCmdText(SInt32 command, const unsigned char* text) {
    if (XMenuItem* item = ItemOf(command)) item->text = Text(text);
}

void CMenuBartender::GetCmdText(SInt32 command, unsigned char* text) {
    text[0] = 0;
    if (XMenuItem* item = ItemOf(command)) CopyText(item->text, text);
}

void CMenuBartender::CheckMarkCmd(SInt32 command, Boolean checked) {
    // FindMenuItem asserts on a negative command whose menu is not loaded, so that case leaves
    // quietly first.
    if (command < 0 && !EntryOf(SInt16((UInt32(0) - UInt32(command)) >> 16))) return;
    SInt16 menuID = 0, item = 0;
    OpaqueMenuRef* menu = nullptr;
    FindMenuItem(command, &menuID, &menu, &item);
    if (!menu) return;
    if (item < 1 || size_t(item) > menu->items.size()) {
        if (gDebug) gDebug->Printf("Unregonized cmd in CBartender::CheckMarkCmd: %ld, itemNo = %d\r", command, item);
        return;
    }
    menu->items[size_t(item) - 1].mark = checked ? kMenuCheckMark : 0;
}

void CMenuBartender::CheckMarkItem(SInt16 menuID, SInt16 item, Boolean checked) {
    Entry* entry = EntryOf(menuID);
    if (entry && item >= 1 && size_t(item) <= entry->menu->items.size())
        entry->menu->items[size_t(item) - 1].mark = checked ? kMenuCheckMark : 0;
}

void CMenuBartender::OtherMarkCmd(SInt32 command, UInt8 markChar) {
    if (XMenuItem* item = ItemOf(command)) item->mark = markChar;
}

void CMenuBartender::SetCmdKey(SInt32 command, char key, UInt8 modifiers) {
    if (XMenuItem* item = ItemOf(command)) {
        item->commandKey = key;
        // Modifiers of 0 keep the item's present ones, so this call cannot clear them.
        if (modifiers) item->modifiers = modifiers;
    }
}

void CMenuBartender::SetCmdGlyph(SInt32 command, SInt16 glyph) {
    if (XMenuItem* item = ItemOf(command)) item->keyGlyph = glyph;
}

void CMenuBartender::SetCmdIcon(SInt32 command, SInt16 iconID) {
    XAssertText(iconID == 0 || (iconID > 256 && iconID < 512), "iconID == 0 || (iconID > 256 && iconID < 512)");
    // The item stores the icon's id less 256 in one byte: 300 is kept as 44, and the asserted
    // range 257 to 511 gives 1 to 255. That leaves 0 free to mean no icon.
    if (XMenuItem* item = ItemOf(command)) item->icon = UInt8(iconID ? iconID - 256 : 0);
}

// ---------------------------------------------------------------- titles and dimming

void CMenuBartender::EnableMenu(SInt16 menuID) {
    Entry* entry = EntryOf(menuID);
    if (entry && !entry->menu->enabled) {
        // Only the wanted state changes. The entry's kTitleEnabled bit must stay as it is, or
        // UpdateMenuBar would find no difference and skip the drawing.
        entry->menu->enabled = TRUE;
        QueueRedraw();
    }
}

void CMenuBartender::DisableMenu(SInt16 menuID) {
    Entry* entry = EntryOf(menuID);
    if (entry && entry->menu->enabled) {
        entry->menu->enabled = FALSE;
        QueueRedraw();
    }
}

void CMenuBartender::EnableMenuBar() {
    // Inserted submenus carry kInBar too, so they are enabled along with the titles.
    for (Entry& entry : itsMenus)
        if (entry.flags & kInBar) EnableMenu(entry.id);
}

void CMenuBartender::DisableMenuBar() {
    for (Entry& entry : itsMenus)
        if (entry.flags & kInBar) DisableMenu(entry.id);
}

// Sets the titles from a mask and returns the old one, which can be passed back to restore them.
// Bits follow table order and skip submenus: with three titles and the second disabled, the result
// is binary 101, or 5. Adding or removing a menu in between shifts the bits.
UInt32 CMenuBartender::SetMenuBarState(UInt32 stateMask) {
    UInt32 before = 0;
    UInt32 bit = 0;
    for (Entry& entry : itsMenus) {
        if (!(entry.flags & kInBar) || (entry.flags & kSubmenu)) continue;
        // The mask has 32 bits and a shift by 32 is undefined; further menus keep their state.
        if (bit == 32) break;
        if (entry.menu->enabled) before |= 1u << bit;
        if (stateMask & (1u << bit))
            EnableMenu(entry.id);
        else
            DisableMenu(entry.id);
        ++bit;
    }
    return before;
}

void CMenuBartender::SetDimOption(SInt16 menuID, SInt16 option) {
    if (Entry* entry = EntryOf(menuID)) entry->dimOption = option;
}

void CMenuBartender::SetUnchecking(SInt16 menuID, Boolean on) {
    if (Entry* entry = EntryOf(menuID)) entry->flags = on ? entry->flags | kUnchecking : entry->flags & ~kUnchecking;
}

UInt32 CMenuBartender::GetMenuFlags(SInt16 menuID) {
    Entry* entry = EntryOf(menuID);
    // A loaded menu has a use count of at least 1, so 0 means the menu is not loaded.
    return entry ? entry->flags : 0;
}

// ---------------------------------------------------------------- updating

void CMenuBartender::UpdateOneMenu(Entry* entry) {
    std::vector<XMenuItem>& items = entry->menu->items;
    // Option 2 dims the whole menu. Option 1 dims only items that have a place in the command
    // list, so items added by AppendMenuItem past its end keep their state. Other values dim
    // nothing.
    if (entry->dimOption == 2)
        UCarbon::DisableAllMenuItems(entry->menu);
    else if (entry->dimOption == 1)
        for (size_t i = 0; i < entry->commands.size() && i < items.size(); ++i) items[i].enabled = FALSE;
    // A submenu item keeps its mark because that is the submenu's id; clearing it would cut the
    // link RemoveMenu and DefaultOneMenu follow.
    if (entry->flags & kUnchecking)
        for (XMenuItem& item : items)
            if (!((entry->flags & kHasSubmenus) && UInt8(item.commandKey) == kMenuSubmenuKey)) item.mark = 0;
}

void CMenuBartender::UpdateAllMenus() {
    // Defaults come first: run after UpdateMenus, they would dim and uncheck what the chain of
    // command had just set.
    for (Entry& entry : itsMenus) UpdateOneMenu(&entry);
    if (gGopher) gGopher->UpdateMenus();
}

// Puts one menu and its loaded submenus back to their defaults without asking gGopher to enable
// anything. The menu itself must be loaded; submenus that are not are passed over, as the
// assertion would stop on them.
void CMenuBartender::DefaultOneMenu(SInt16 menuID) {
    Entry* entry = EntryOf(menuID);
    XAssertText(entry, "i < numMenus");
    UpdateOneMenu(entry);
    if (!(entry->flags & kHasSubmenus)) return;
    std::vector<SInt16> submenus;
    for (const XMenuItem& item : entry->menu->items)
        if (UInt8(item.commandKey) == kMenuSubmenuKey && item.mark && item.mark != menuID) submenus.push_back(item.mark);
    for (SInt16 id : submenus)
        if (EntryOf(id)) DefaultOneMenu(id);
}

void CMenuBartender::CheckMenuBarTitles() {
    UpdateAllMenus();
    Boolean changed = FALSE;
    for (Entry& entry : itsMenus) {
        // Only option 2 starts the update with every item dimmed, so only there does an enabled
        // item show that something has just enabled it. Titles of other menus are left alone.
        if (!(entry.flags & kInBar) || entry.dimOption != 2) continue;
        Boolean hasEnabled = UCarbon::MenuHasEnabledItems(entry.menu);
        if (entry.menu->enabled != hasEnabled) {
            // The entry's bit keeps the state drawn, so the redraw sees the
            // change.
            entry.menu->enabled = hasEnabled;
            changed = TRUE;
        }
    }
    if (changed) DeleteFromBar(0);
    UpdateApplicationBar();
}

// The application's own bar stands in when no visible window has a menu bar, and only while the
// run state is 1. ShowApplicationBar is called only when that answer changes, with the program's
// short name.
void CMenuBartender::UpdateApplicationBar() {
    Boolean carried = FALSE;
    for (XCanvasWindow* w : XCanvasWindow::AllWindows())
        if (w->IsVisible() && w->HasMenuBar()) carried = TRUE;
    Boolean wanted = !carried && gApplication && gApplication->GetRunState() == 1;
    if (wanted != IsApplicationBarShown()) ShowApplicationBar(wanted, program_invocation_short_name);
}

// Acts as if the user had chosen the item: the menus are updated first, and the command goes out
// only if both the menu and the item are enabled then. Otherwise nothing happens and the caller is
// not told.
void CMenuBartender::SimulateMenuCmd(SInt32 command) {
    UpdateAllMenus();
    Entry* entry = nullptr;
    XMenuItem* item = ItemOf(command, &entry);
    if (item && entry->menu->enabled && item->enabled && gGopher) gGopher->DoCommand(command);
}

// ---------------------------------------------------------------- items by position

SInt16 CMenuBartender::CountMenuItems(SInt16 menuID) {
    Entry* entry = EntryOf(menuID);
    return entry ? SInt16(entry->menu->items.size()) : 0;
}

void CMenuBartender::DeleteMenuItem(SInt16 menuID, SInt16 item) { RemoveMenuItem(menuID, item); }

// The new item gets no entry in the command list, so while the list ends before it FindCmdNumber
// names it by menu and position.
void CMenuBartender::AppendMenuItem(SInt16 menuID, const unsigned char* text, Boolean enabled) {
    Entry* entry = EntryOf(menuID);
    if (!entry) return;
    UCarbon::AppendMenuItemText(entry->menu, text);
    entry->menu->items.back().enabled = enabled;
}

void CMenuBartender::GetMenuItemText(SInt16 menuID, SInt16 item, unsigned char* text) {
    // Set first, so an unknown menu or item number yields an empty string.
    text[0] = 0;
    Entry* entry = EntryOf(menuID);
    if (entry && item >= 1 && size_t(item) <= entry->menu->items.size())
        CopyText(entry->menu->items[size_t(item) - 1].text, text);
}
