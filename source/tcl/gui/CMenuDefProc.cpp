/*
 * Connects the window system's menu callback, a plain function without an object argument, to the
 * virtual methods of one registered object held in a static pointer. The initialiser sets pointer
 * and route, each message then goes to a method a subclass can replace, and Dispose takes both
 * away again.
 */
#include "CMenuDefProc.h"

#include "XPlatform.h"

CMenuDefProc* CMenuDefProc::cMenuDef = nullptr;

void CMenuDefProc::IMenuDefProc(SInt16 id) {
    // Checked before itsDefID is set, so an object refused here keeps id 0 and its Dispose leaves
    // the registered one alone.
    XAssert(cMenuDef == NULL);
    itsDefID = id;
    cMenuDef = this;
    SetMenuDefProc(id, &CMenuDefProc::GenericProc);
}

void CMenuDefProc::Dispose() {
    // A failed initialiser leaves an object that never registered.
    if (cMenuDef == this || itsDefID != 0) {
        XAssert(cMenuDef == this);
        // The pointer goes first: a message that still arrives before the route is removed finds
        // NULL and is answered with 0.
        cMenuDef = nullptr;
        SetMenuDefProc(itsDefID, nullptr);
    }
    CObject::Dispose();
}

SInt32 CMenuDefProc::GenericProc(SInt16 message, MenuHandle menu, Rect* menuRect, Point hitPt, void* data) {
    try {
        CMenuDefProc* def = cMenuDef;
        if (!def) return 0;
        switch (message) {
            case kMenuDrawMsg:
                def->DrawMenu(menu, menuRect);
                break;
            case kMenuSizeMsg:
                def->SizeMenu(menu);
                break;
            case kMenuPopUpMsg:
                def->PlacePopup(menu, menuRect, hitPt);
                break;
            case kMenuFindItemMsg:
                def->FindItem(menu, menuRect, hitPt, static_cast<MenuTrackingData*>(data));
                break;
            case kMenuHiliteItemMsg:
                def->HiliteItem(menu, menuRect, hitPt, static_cast<HiliteMenuItemData*>(data));
                break;
            case kMenuThemeSavvyMsg:
                return kThemeSavvy;
            default:
                break;
        }
    } catch (...) {
        XCatchLog();
    }
    return 0;
}

void CMenuDefProc::DrawMenu(MenuHandle, Rect*) {}

void CMenuDefProc::ChooseItem(MenuHandle, Rect*, Point, SInt16* item) { *item = 0; }

void CMenuDefProc::FindItem(MenuHandle, Rect*, Point, MenuTrackingData*) {}

void CMenuDefProc::HiliteItem(MenuHandle, Rect*, Point, HiliteMenuItemData*) {}

void CMenuDefProc::SizeMenu(MenuHandle menu) {
    menu->width = 25;
    menu->height = 25;
}

// Uses the size already stored in the menu, so sizing has to come first. A 25 x 25 menu at v 100,
// h 40 gets top 100, left 40, bottom 125, right 65.
void CMenuDefProc::PlacePopup(MenuHandle menu, Rect* rect, Point topLeft) {
    *rect = Rect{topLeft.v, topLeft.h, SInt16(topLeft.v + menu->height), SInt16(topLeft.h + menu->width)};
}
