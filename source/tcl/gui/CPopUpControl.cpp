// Pop-up menu controls: the template's flags, the items, the click that
// pops the menu up, and the commands a choice sends.
#include "CPopUpControl.h"

#include <algorithm>
#include <map>
#include <string>

#include "CBureaucrat.h"
#include "CDesktop.h"
#include "CPopUpMenu.h"
#include "CWindow.h"
#include "SKSetBackColor.h"
#include "UResource.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPointRect.h"

namespace {

// The part a click on the pop-up is.
constexpr SInt16 kPopUpMenuPart = 2;

// The menus the pop-ups loaded themselves, by id, with how many pop-ups
// show each.
struct LoadedPopUpMenu {
    MenuHandle menu;
    // Counts the controls holding the menu. Dispose frees the menu when this drops to zero, so it
    // must go up once for each control that sets itsLoadedMenu.
    SInt32 users;
};
std::map<SInt16, LoadedPopUpMenu>& LoadedPopUpMenus() {
    // Built at first use and shared by all pop-ups, so two controls with the same menu ID show one
    // menu and see each other's item changes.
    static std::map<SInt16, LoadedPopUpMenu> menus;
    return menus;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

void CPopUpControl::IPopUpControl(CView* enclosure, CBureaucrat* supervisor, SInt16 resID, SInt32) {
    // These defaults come before IControl because InitControlResource takes the click command from
    // the template's title; clearing it afterwards would lose the command.
    itsWhiteBackground = FALSE;
    itsClickCmd = 0;
    itsTextFont = 0;
    itsTextSize = 0;
    itsTextFace = 0;
    IControl(resID, enclosure, supervisor);
    // The template set-up leaves the minimum at 1. A pop-up without a selection needs 0 as a legal
    // value, since DoClick and PopUpSelect set it before tracking.
    if (itsNoSelection) SetMinValue(0);
    if (itsItemCommands) RegisterWithBartender();
}

// The copy of the template is read here and the control made from its
// fields changed: the title without its flags and command number, the
// kind mapped.
void CPopUpControl::InitControlResource(SInt16 resID, Boolean* isVisible) {
    Handle copy = UResource::GetMutableControlResource(resID);
    try {
        UDialogResource::Control fields;
        // A template that can't be decoded throws inside the try, so the copy is still released
        // before the error goes on.
        if (!UDialogResource::DecodeControl(*copy, size_t(XGetHandleSize(copy)), &fields)) XThrow(kErrParam);
        Str255 title;
        title[0] = UInt8(fields.title.size());
        std::copy_n(fields.title.data(), title[0], title + 1);
        itsNoSelection = itsItemCommands = itsAlwaysSend = FALSE;
        if (title[0] > 0 && gBartender) {
            SInt32 command = 0;
            gBartender->ParseItemString(title, &command);
            itsClickCmd = command;
        }
        // Flags may come in any order and end at the first other character. "@!Size" sets two
        // flags and stops with first at 3, so the title becomes 6 + 1 - 3 = 4 characters, "Size".
        // A title made up of flags alone becomes empty.
        size_t first = 1;
        for (; first <= title[0]; ++first) {
            const char c = char(title[first]);
            if (c == '@')
                itsNoSelection = TRUE;
            else if (c == '!')
                itsItemCommands = TRUE;
            else if (c == '$')
                itsAlwaysSend = TRUE;
            else
                break;
        }
        fields.title.assign(reinterpret_cast<const char*>(title + first), title[0] + 1 - first);
        // Moves a block of 16 kinds down and keeps the place within it: 2048 becomes 1008 and 2063
        // becomes 1023.
        if (fields.procID >= 2048 && fields.procID <= 2063) fields.procID = SInt16(fields.procID - 1040);
        // The template carries the menu ID in its minimum field. It is saved here because the
        // control's real minimum is set to 1 further down.
        const SInt16 menuID = fields.min;

        // The menu bar's own record of the menu, when it has one, so that
        // what it enables and marks is what shows.
        if (itsItemCommands) RegisterWithBartender(menuID);
        // The table of loaded menus is searched first, so a menu that another pop-up loaded is
        // shared and counted. Then come the installed menus and the bartender's, and a new one is
        // loaded when none of these has it.
        auto loaded = LoadedPopUpMenus().find(menuID);
        MenuHandle menu = loaded != LoadedPopUpMenus().end() ? loaded->second.menu : ::GetMenuHandle(menuID);
        if (!menu && gBartender) menu = gBartender->FindMacMenu(menuID);
        if (!menu) {
            menu = CPopUpMenu::LoadPopUpMenu(menuID);
            loaded = LoadedPopUpMenus().emplace(menuID, LoadedPopUpMenu{menu, 0}).first;
        }

        *isVisible = fields.visible;
        MakeControl(fields);
        SetControlPopupMenuHandle(macControl, menu);
        macControl->popupMenuID = menuID;
        macControl->minimum = 1;
        macControl->maximum = SInt16(menu->items.size());
        // Item numbers start at 1, so the first item is selected at the start; an empty menu gets
        // 0.
        macControl->value = macControl->maximum > 0 ? 1 : 0;
        // Counted when the menu stands in the table. A menu found elsewhere belongs to someone
        // else, and itsLoadedMenu stays unset so that Dispose leaves it alone.
        if (loaded != LoadedPopUpMenus().end()) {
            ++loaded->second.users;
            itsLoadedMenu = TRUE;
        }
    } catch (...) {
        UResource::ReleaseMutableResource(copy);
        throw;
    }
    UResource::ReleaseMutableResource(copy);
}

void CPopUpControl::Dispose() {
    // The menu ID is read from the control, so this must run before CControl::Dispose. With two
    // pop-ups on one menu, the first disposal takes the count from 2 to 1 and keeps the menu; the
    // second reaches 0 and frees it.
    if (itsLoadedMenu && macControl) {
        auto loaded = LoadedPopUpMenus().find(macControl->popupMenuID);
        if (loaded != LoadedPopUpMenus().end() && --loaded->second.users <= 0) {
            DisposeMenu(loaded->second.menu);
            LoadedPopUpMenus().erase(loaded);
        }
    }
    itsLoadedMenu = FALSE;
    CControl::Dispose();
}

void CPopUpControl::RegisterWithBartender() { RegisterWithBartender(GetMenuID()); }

void CPopUpControl::RegisterWithBartender(SInt16 menuID) {
    // A negative index means the bartender doesn't have the menu yet. The test makes repeated
    // calls harmless, as when both InitControlResource and IPopUpControl register the same menu.
    if (gBartender && gBartender->FindMenuIndex(menuID) < 0) gBartender->AddMenu(menuID, FALSE, -1);
}

// ---------------------------------------------------------------------------
// Selection and count

SInt16 CPopUpControl::GetSelection() {
    XAssertText(macControl != nullptr, "macControl != NULL");
    return GetValue();
}

void CPopUpControl::SetSelection(SInt16 item) {
    XAssertText(macControl != nullptr, "macControl != NULL");
    const SInt16 count = GetMenuItemCount();
    // Items can be added to the menu without the control's maximum changing. Bringing it up to
    // date first lets a new item be chosen: with maximum 5 and a sixth item just added,
    // SetSelection(6) raises the maximum to 6 before setting the value.
    if (GetMaxValue() != count) SetMaxValue(count);
    SetValue(item);
}

SInt16 CPopUpControl::GetNumItems() {
    XAssertText(macControl != nullptr, "macControl != NULL");
    // This is the control's maximum, not the menu's own count. The two differ after AddItemSpecial
    // or RemoveItemsSpecial until UpdateNumItems runs.
    return GetMaxValue();
}

void CPopUpControl::SetNumItems(SInt16 count) {
    XAssertText(macControl != nullptr, "macControl != NULL");
    SetMaxValue(count);
}

Boolean CPopUpControl::SetSelectionStr(const unsigned char* text, SInt16 startMenuItem) {
    XAssertText(startMenuItem > 0, "startMenuItem > 0");
    const SInt16 item = CPopUpMenu::FindItemText(GetMenuHandle(), text, startMenuItem);
    // Zero means no match from startMenuItem on; the selection then stays as it was.
    if (item == 0) return FALSE;
    SetSelection(item);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Items

void CPopUpControl::AddItemSpecial(const unsigned char* text) {
    XMenuItem item;
    item.text.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    // The text is stored as it stands, and the control's maximum is left alone. After a run of
    // these calls, UpdateNumItems brings the maximum in line once.
    GetMenuHandle()->items.push_back(item);
}

void CPopUpControl::AddItem(const unsigned char* text, SInt16) {
    AddItemSpecial(text);
    SetNumItems(SInt16(GetNumItems() + 1));
}

void CPopUpControl::AddSeparator() {
    const unsigned char line[] = {1, '-'};
    AddItem(line, 0);
}

void CPopUpControl::AddPtr(const char* text, SInt32 itemLen) {
    XAssertText(itemLen >= 0, "itemLen >= 0");
    // Empty text adds no item, which is what lets AddMultipleItems skip empty pieces. Text over
    // 255 bytes is cut to 255.
    if (itemLen == 0) return;
    Str255 item;
    item[0] = UInt8(std::min<SInt32>(itemLen, 255));
    std::copy_n(text, item[0], item + 1);
    AddItem(item, 0);
}

void CPopUpControl::AddMultipleItems(const char* text, SInt32 textLen, char delimiter) {
    XAssertText(text, "text");
    XAssertText(textLen >= 0, "textLen >= 0");
    try {
        SInt32 start = 0;
        // The loop runs one step past the text so that its end closes the last piece like a
        // delimiter. "A;B;;C" split at ';' gives A, B and C; the empty piece between the two
        // delimiters is passed on with length 0 and dropped.
        for (SInt32 i = 0; i <= textLen; ++i) {
            if (i < textLen && text[i] != delimiter) continue;
            AddPtr(text + start, i - start);
            start = i + 1;
        }
    } catch (...) {
        XCatchLog();
    }
}

void CPopUpControl::AddMultipleItems(Handle someText, char delimiter) {
    XAssertText(someText, "someText");
    // Adding items allocates memory, which could move an unlocked block while its text is being
    // read. The earlier state is restored, not simply unlocked, so a lock the caller already held
    // survives.
    const XHandleState state = XLockHandle(someText);
    try {
        AddMultipleItems(*someText, XGetHandleSize(someText), delimiter);
    } catch (...) {
        XRestoreHandle(someText, state);
        throw;
    }
    XRestoreHandle(someText, state);
}

void CPopUpControl::AddResMenu(ResType type) {
    MenuHandle menu = GetMenuHandle();
    UResource::DoForAppResources1(
        type,
        [](Handle h, void* data) {
            // The callback captures nothing, so the menu reaches it through the data pointer. It
            // appends names straight to the menu, and the maximum is updated once after the last
            // resource.
            Str255 name;
            UResource::LookupResourceName(h, name);
            XMenuItem item;
            item.text.assign(reinterpret_cast<const char*>(name + 1), name[0]);
            static_cast<MenuHandle>(data)->items.push_back(item);
        },
        menu);
    UpdateNumItems();
}

void CPopUpControl::GetPopupItem(SInt16 item, unsigned char* text) {
    XAssertText(item > 0 && item <= GetNumItems(), "item > 0 && item <= GetNumItems()");
    // Item numbers start at 1 and the vector at 0. The caller's buffer needs room for up to 256
    // bytes, counting the length byte.
    const std::string& shown = GetMenuHandle()->items[size_t(item - 1)].text;
    text[0] = UInt8(std::min<size_t>(shown.size(), 255));
    std::copy_n(shown.data(), text[0], text + 1);
}

void CPopUpControl::RemoveItem(SInt16 item) {
    XAssertText(item > 0 && item <= GetNumItems(), "item > 0 && item <= GetNumItems()");
    MenuHandle menu = GetMenuHandle();
    // Later items move down by one: after item 2 is removed, the old item 3 answers to number 2.
    menu->items.erase(menu->items.begin() + (item - 1));
    UpdateNumItems();
}

void CPopUpControl::RemoveItems(SInt16 keep) {
    MenuHandle menu = GetMenuHandle();
    // Keeps the first items and drops the rest: keep 2 of 5 leaves items 1 and 2. A negative
    // number or one past the end removes nothing, but the maximum is still brought in line with
    // the menu.
    if (keep >= 0 && size_t(keep) < menu->items.size()) menu->items.resize(size_t(keep));
    SetNumItems(SInt16(menu->items.size()));
}

// Leaves the control's maximum at its old value, so a caller refilling the menu must finish with
// UpdateNumItems.
void CPopUpControl::RemoveItemsSpecial() { GetMenuHandle()->items.clear(); }

void CPopUpControl::UpdateNumItems() { SetNumItems(GetMenuItemCount()); }

void CPopUpControl::CheckMenuItems(Boolean checked) {
    MenuHandle menu = macControl ? macControl->popupMenu : nullptr;
    XAssertText(menu, "menuH");
    for (XMenuItem& item : menu->items) item.mark = checked ? kMenuCheckMark : 0;
}

MenuHandle CPopUpControl::GetMenuHandle() {
    XAssertText(macControl, "macControl");
    XAssertText(macControl->popupMenu, "menuH");
    return macControl->popupMenu;
}

SInt16 CPopUpControl::GetMenuID() {
    const SInt16 menuID = macControl ? macControl->popupMenuID : 0;
    XAssertText(menuID > 0, "menuID > 0");
    return menuID;
}

SInt16 CPopUpControl::GetMenuItemCount() { return SInt16(GetMenuHandle()->items.size()); }

// Prepare and TrackPopUp read these. A zero field makes Prepare leave what CControl set up.
void CPopUpControl::SetTextParams(SInt16 font, SInt16 size, SInt16 face) {
    itsTextFont = font;
    itsTextSize = size;
    itsTextFace = UInt8(face);
}

void CPopUpControl::SetPopupFontAndSize(SInt16 font, SInt16 size) {
    SetTextParams(font, size, 0);
    ControlFontStyleRec style;
    // The mask tells which fields of the style count, so the ones left unset here aren't meant to
    // be used.
    style.flags = kControlUseFontMask | kControlUseSizeMask;
    style.font = font;
    style.size = size;
    SetControlFontStyle(&style);
}

void CPopUpControl::UpdateOurMenu() {
    // The bartender goes first, so what the supervisor's UpdateMenus then sets for this menu is
    // not overwritten by it.
    if (gBartender) gBartender->DefaultOneMenu(GetMenuID());
    if (itsSupervisor) itsSupervisor->UpdateMenus();
}

// ---------------------------------------------------------------------------
// Drawing

void CPopUpControl::Prepare() {
    // Runs first so that the font choices below are applied on top of what it sets.
    CControl::Prepare();
    if (!gXGraphics) return;
    if (itsTextFont) gXGraphics->FontFamily(SInt16(itsTextFont));
    if (itsTextSize) gXGraphics->FontSize(SInt16(itsTextSize));
    if (itsTextFace) gXGraphics->FontStyle(itsTextFace);
}

// The current choice's text in a combo box over the control's rectangle.
void CPopUpControl::DrawControl() {
    XThemeControlInfo info;
    info.kind = kThemePopupButton;
    info.bounds = macControl->bounds;
    const SInt16 value = macControl->value;
    // A value of 0, or one past the end of the menu, leaves the title empty; this is how a pop-up
    // without a selection is drawn.
    if (macControl->popupMenu && value > 0 && size_t(value) <= macControl->popupMenu->items.size())
        info.title = macControl->popupMenu->items[size_t(value - 1)].text;
    info.active = macControl->hilite != kInactiveHilite && active;
    info.pressed = itsTracking;
    DrawThemeControl(gXGraphics, info);
}

// ---------------------------------------------------------------------------
// Clicks

SInt16 CPopUpControl::FindPart(Point where) {
    if (!macControl || !macControl->visible || macControl->hilite == kInactiveHilite) return kNoPart;
    return PtInRect(where, &macControl->bounds) ? kPopUpMenuPart : kNoPart;
}

SInt16 CPopUpControl::TrackPopUp() {
    MenuHandle menu = GetMenuHandle();
    Rect global;
    FrameToGlobalR(&itsFrame, &global);
    // DrawControl shows the pressed look from this flag. The window is updated at once because
    // PopUpMenuChoose doesn't return until the user has finished with the menu.
    itsTracking = TRUE;
    Refresh();
    if (itsWindow) itsWindow->Update();
    SInt16 chosenMenu = 0, chosenItem = 0;
    const Boolean chosen = PopUpMenuChoose(menu, Point{global.top, global.left}, macControl->value,
                                           SInt16(itsTextFont), SInt16(itsTextSize), &chosenMenu, &chosenItem);
    itsTracking = FALSE;
    Refresh();
    // A cancelled menu leaves the value, itsLastMenu and itsLastItem as they were, and the callers
    // send nothing.
    if (!chosen) return kNoPart;
    itsLastMenu = chosenMenu;
    itsLastItem = chosenItem;
    // The window system sets the value itself: nothing is broadcast.
    if (chosenMenu == macControl->popupMenuID) macControl->value = chosenItem;
    return kPopUpMenuPart;
}

void CPopUpControl::DoClick(Point where, SInt16, UInt32) {
    XAssertText(macControl != nullptr, "macControl != NULL");
    Point local;
    LongPt frame;
    // FindPart compares with the control's bounds in window coordinates, so the point goes from
    // the pane's drawing coordinates through the frame to the window.
    QDToFrame(where, &frame);
    FrameToWind(&frame, &local);
    if (FindPart(local) == kNoPart) return;
    AdjustMenuItems();
    if (itsItemCommands) UpdateOurMenu();
    // Reset before the old selection is read, so picking the same item twice still counts as a
    // change: before is 0, the choice is 3, and the command goes out.
    if (itsNoSelection) SetSelection(0);
    const SInt16 before = GetSelection();
    SInt16 part = kNoPart;
    {
        const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
        SKSetBackColor back(itsWhiteBackground ? &white : nullptr);
        part = TrackPopUp();
    }
    if (part == kNoPart) return;
    // Choosing the item already selected sends nothing unless the '$' flag was in the title.
    if (itsAlwaysSend || GetSelection() != before) DoGoodClick(part);
}

void CPopUpControl::DoGoodClick(SInt16) {
    if (itsItemCommands) {
        const SInt16 menuID = itsLastMenu == GetMenuID() ? GetMenuID() : itsLastMenu;
        const SInt16 item = itsLastMenu == GetMenuID() ? GetSelection() : itsLastItem;
        const SInt32 command = gBartender ? gBartender->FindCmdNumber(menuID, item) : 0;
        if (command != 0 && itsSupervisor) itsSupervisor->DoCommand(command);
        // With item commands, an item whose command is 0 sends nothing; the control's own click
        // command isn't used in its place.
        return;
    }
    if (itsClickCmd != 0 && itsSupervisor) itsSupervisor->DoCommand(itsClickCmd);
}

SInt16 CPopUpControl::PopUpSelect(Point point) {
    if (itsNoSelection) SetSelection(0);
    const SInt16 before = GetSelection();
    XAssertText(macControl != nullptr, "macControl != NULL");
    Prepare();
    // Offset takes a distance, so the pane's present position is subtracted: from hEncl 10 to a
    // point at 50 it moves by 40. This must come before tracking, which places the menu at the
    // frame's corner.
    Offset(point.h - hEncl, point.v - vEncl, FALSE);
    if (itsItemCommands) UpdateOurMenu();
    // Answers 0 for a cancelled menu and for an unchanged selection alike. The '$' flag is not
    // looked at here, unlike in DoClick.
    if (TrackPopUp() == kNoPart || GetSelection() == before) return 0;
    DoGoodClick(1);
    return GetSelection();
}

SInt16 CPopUpControl::PositionOnScreen(Point* point) {
    SInt16 width = 0, height = 0;
    MeasurePopUpMenu(GetMenuHandle(), 0, 0, &width, &height);
    SInt32 oh = 0, ov = 0;
    if (itsEnclosure) itsEnclosure->GetOrigin(&oh, &ov);
    // To global coordinates through the enclosure's window.
    Point global = {SInt16(point->v - ov), SInt16(point->h - oh)};
    if (itsWindow) itsWindow->WindToGlobal(&global);
    Rect screen;
    CDesktop::GetScreenRectNMB(global, &screen);
    InsetRect(&screen, 2, 2);
    Point placed = global;
    CPopUpMenu::PlaceOnScreen(&placed, width, height, screen);
    // Just the shift made on screen is added, so the point stays in the enclosure's coordinates.
    // If the menu has to move from global 900 to 860, point->h drops by 40.
    point->h = SInt16(point->h + placed.h - global.h);
    point->v = SInt16(point->v + placed.v - global.v);
    return width;
}
