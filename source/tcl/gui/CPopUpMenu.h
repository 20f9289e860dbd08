// A menu popped up at a point, not attached to a control: bevel buttons,
// map objects and dialogs use it for one choice and dispose of it at
// once. It uses the menu the program already has under that id, or loads
// the menu resource itself (kErrResNotFound when it is missing or
// malformed), puts it among the pop-up menus and takes it away again when
// disposed. It pops up with the selected item (0: none) under the mouse,
// in its own font when one is set (size 0: the menus' own), and answers
// the item chosen, 0 for none. While it is up the program's idle turns
// wait, as for any menu.
#pragma once

#include "CObject.h"
#include "XGeometry.h"
#include "XMenus.h"

class CPopUpMenu : public CObject {
public:
    enum : SInt16 { kRepositionOnScreen = 1 };

    void IPopUpMenu(SInt16 menuID);
    void Dispose() override;

    // where: global coordinates; bit 0 of options moves the point so the
    // whole menu shows on the screen that holds it.
    SInt16 PopUpSelect(Point where, SInt16 options);
    void CalcSize(SInt16* width, SInt16* height);
    void SetPopupFontAndSize(SInt16 font, SInt16 size);
    void SetMenuItemSelected(SInt16 item) { itsMenuItemSelected = item; }
    // The first item equal to the text, whatever the case; FALSE when none.
    Boolean SetMenuItemSelected(const unsigned char* text);
    void SetMenuItemChecked(SInt16 item, Boolean checked);
    // Where the menu would open below and right of the point, moved so it
    // shows whole: upwards by its height when it would pass the screen's
    // bottom (less 5), then centred on the point, then 5 below the top;
    // the same across.
    void RepositionPopup(Point* point);
    // The same placement for a menu of that size on that screen.
    static void PlaceOnScreen(Point* point, SInt16 width, SInt16 height, const Rect& screen);
    MenuHandle GetMenuHandle() const { return itsMenuRef; }
    // The menu resource as a new menu among the pop-up menus, its command
    // numbers taken out of the item texts; kErrResNotFound when it is
    // missing or malformed.
    static MenuHandle LoadPopUpMenu(SInt16 menuID);
    // The first item from start on whose text equals the text without
    // regard to case; 0 when none.
    static SInt16 FindItemText(MenuHandle menu, const unsigned char* text, SInt16 start);

protected:
    ~CPopUpMenu() override = default;

    SInt16 itsMenuID = 0;
    MenuHandle itsMenuRef = nullptr;
    Boolean itsOwned = FALSE;
    SInt16 itsMenuItemSelected = 0;
    SInt16 itsFontNum = 0;
    SInt16 itsFontSize = 0;
};
