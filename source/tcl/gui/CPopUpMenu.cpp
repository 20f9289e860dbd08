// Free pop-up menus: the menu by id, its placement on the screen, and the
// choice.
#include "CPopUpMenu.h"

#include <algorithm>
#include <cctype>

#include "CBureaucrat.h"
#include "CDesktop.h"
#include "CWindow.h"
#include "UMenuResource.h"
#include "UResource.h"
#include "XMemory.h"
#include "XPlatform.h"

// Looks for the menu in three places, the menu list, the menu bar's record, then the resource, and
// only the last makes it ours to dispose of. The owned flag is set after the load returns, so a
// load that throws leaves nothing marked as owned.
void CPopUpMenu::IPopUpMenu(SInt16 menuID) {
    XAssertText(menuID > 0, "menuID > 0");
    itsMenuID = menuID;
    // The menu bar's record when it has one: what it enables and marks
    // is then what shows.
    itsMenuRef = ::GetMenuHandle(menuID);
    if (!itsMenuRef && gBartender) itsMenuRef = gBartender->FindMacMenu(menuID);
    if (itsMenuRef) return;
    itsMenuRef = LoadPopUpMenu(menuID);
    itsOwned = TRUE;
}

MenuHandle CPopUpMenu::LoadPopUpMenu(SInt16 menuID) {
    Handle h = UResource::GetResource(FourCC("MENU"), menuID);
    UMenuResource::Menu record;
    // Decoding comes before NewMenu, so a missing or malformed resource throws with no half-built
    // menu left behind.
    if (!h || !UMenuResource::DecodeMenu(*h, size_t(XGetHandleSize(h)), &record)) XThrow(kErrResNotFound);
    MenuHandle menu = NewMenu(menuID, record.title);
    for (const UMenuResource::Item& r : record.items) {
        // Command numbers after "#" are the menu bar's business, not text.
        Str255 text;
        // A Str255 keeps its length in byte 0, so a 300-byte text is cut to 255 here.
        const size_t length = std::min<size_t>(r.text.size(), 255);
        text[0] = UInt8(length);
        std::copy_n(r.text.data(), length, text + 1);
        SInt32 command = 0;
        // The text is handed over in place and read back by its length byte below, so whatever the
        // parse takes off is gone from the item. The command number itself is dropped.
        if (gBartender) gBartender->ParseItemString(text, &command);
        XMenuItem item;
        item.text.assign(reinterpret_cast<const char*>(text + 1), text[0]);
        item.enabled = r.enabled;
        item.mark = r.mark;
        menu->items.push_back(item);
    }
    InsertMenu(menu, -1);
    return menu;
}

void CPopUpMenu::Dispose() {
    // A menu found rather than loaded belongs to the program and is only forgotten here.
    if (itsOwned && itsMenuRef) {
        XAssertText(itsMenuID > 0, "itsMenuID > 0");
        DisposeMenu(itsMenuRef);
    }
    itsMenuRef = nullptr;
    CObject::Dispose();
}

void CPopUpMenu::SetPopupFontAndSize(SInt16 font, SInt16 size) {
    XAssertText(font >= 0, "font >= 0");
    itsFontNum = font;
    itsFontSize = size;
}

SInt16 CPopUpMenu::FindItemText(MenuHandle menu, const unsigned char* text, SInt16 start) {
    const std::string wanted(reinterpret_cast<const char*>(text + 1), text[0]);
    // Items count from 1, so a start of 0 or less becomes 1; a start past the last item skips the
    // loop and gives 0.
    for (SInt16 item = std::max<SInt16>(start, 1); item <= SInt16(menu->items.size()); ++item) {
        const std::string& shown = menu->items[size_t(item - 1)].text;
        // The lengths must match first: std::equal walks the whole of shown and would run past a
        // shorter wanted.
        if (shown.size() == wanted.size() &&
            std::equal(shown.begin(), shown.end(), wanted.begin(), [](char a, char b) {
                // The cast keeps bytes above 127 from reaching tolower as negative values, for
                // which it is undefined.
                return std::tolower(UInt8(a)) == std::tolower(UInt8(b));
            }))
            return item;
    }
    return 0;
}

Boolean CPopUpMenu::SetMenuItemSelected(const unsigned char* text) {
    XAssertText(itsMenuRef, "menuH");
    const SInt16 item = FindItemText(itsMenuRef, text, 1);
    // Without a match the earlier selection stays as it was.
    if (item == 0) return FALSE;
    itsMenuItemSelected = item;
    return TRUE;
}

void CPopUpMenu::SetMenuItemChecked(SInt16 item, Boolean checked) {
    XAssertText(itsMenuRef, "itsMenuRef");
    // An item number out of range is passed over silently, while a missing menu asserts.
    if (item < 1 || size_t(item) > itsMenuRef->items.size()) return;
    itsMenuRef->items[size_t(item - 1)].mark = checked ? kMenuCheckMark : 0;
}

void CPopUpMenu::CalcSize(SInt16* width, SInt16* height) {
    XAssertText(itsMenuRef, "itsMenuRef");
    MeasurePopUpMenu(itsMenuRef, itsFontNum, itsFontSize, width, height);
    *height = SInt16(*height + 6);
}

void CPopUpMenu::PlaceOnScreen(Point* point, SInt16 width, SInt16 height, const Rect& screen) {
    // One axis at a time: below (right of) the point, else above (left
    // of) it, else centred on it, else 5 inside the screen's edge.
    auto place = [](SInt16 at, SInt16 extent, SInt16 low, SInt16 high) {
        SInt32 start = at;
        // On a screen from 0 to 600, a point at 500 with extent 200 would reach 700, past 595, so
        // it starts at 300. At 300 with extent 400, going back gives -100, so it is centred at
        // 100. At 150 with extent 500, centring gives -100 too, so it starts at 5.
        if (start + extent > high - 5) {
            start = at - extent;
            if (start < low + 5) {
                start = at - extent / 2;
                if (start < low + 5) start = low + 5;
            }
        }
        return SInt16(start);
    };
    point->v = place(point->v, height, screen.top, screen.bottom);
    point->h = place(point->h, width, screen.left, screen.right);
}

void CPopUpMenu::RepositionPopup(Point* point) {
    SInt16 width = 0, height = 0;
    CalcSize(&width, &height);
    Rect screen;
    // The screen is chosen by the point as given, before it moves.
    CDesktop::GetScreenRectNMB(*point, &screen);
    PlaceOnScreen(point, width, height, screen);
}

SInt16 CPopUpMenu::PopUpSelect(Point where, SInt16 options) {
    XAssertText(itsMenuRef, "itsMenuRef");
    // The setter by number takes its value unchecked, so the upper bound is tested here; 0 passes
    // as no selection.
    XAssertText(itsMenuItemSelected <= SInt16(itsMenuRef->items.size()),
                "itsMenuItemSelected <= CountMenuItems( itsMenuRef)");
    if (options & kRepositionOnScreen) RepositionPopup(&where);
    SInt16 chosenMenu = 0, chosenItem = 0;
    // The 3 pixels added downwards fit within the 6 that CalcSize adds to the height. The choice
    // starts at 0 and is returned without being stored as the new selection.
    PopUpMenuChoose(itsMenuRef, Point{SInt16(where.v + 3), where.h}, itsMenuItemSelected, itsFontNum,
                    itsFontSize, &chosenMenu, &chosenItem);
    return chosenItem;
}
