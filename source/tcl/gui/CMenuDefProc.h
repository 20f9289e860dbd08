// A menu definition of the program's own: menus whose definition id is
// this object's are drawn and tracked by it rather than shown as a list
// of items (XMenus' PopUpMenuSelect and PopUpDrawnMenu pop them up).
//
// At most one is registered at a time (cMenuDef): its initialiser
// registers it and has the window system route the id's menu messages to
// the generic procedure, which hands them to the registered object
// (draw, size, pop-up placement, find and highlight; the theme query
// answers 'ts', init and dispose 0, others nothing). An exception inside
// is caught and logged, never passed to the window system. Dispose
// unregisters it and forgets the id.
//
// This base draws nothing, chooses item 0, finds and highlights nothing,
// sizes every menu 25 x 25 and pops a menu up with its top-left at the
// point. Assertions: "cMenuDef == NULL" when one is registered already,
// "cMenuDef == this" when a registered one is disposed by another.
#pragma once

#include "CObject.h"
#include "XMenus.h"

class CMenuDefProc : public CObject {
public:
    enum : SInt32 { kThemeSavvy = 0x7473 };

    void IMenuDefProc(SInt16 id);
    void Dispose() override;

    virtual void DrawMenu(MenuHandle menu, Rect* rect);
    virtual void ChooseItem(MenuHandle menu, Rect* rect, Point point, SInt16* item);
    virtual void FindItem(MenuHandle menu, Rect* rect, Point point, MenuTrackingData* data);
    virtual void HiliteItem(MenuHandle menu, Rect* rect, Point point, HiliteMenuItemData* data);
    virtual void SizeMenu(MenuHandle menu);
    virtual void PlacePopup(MenuHandle menu, Rect* rect, Point topLeft);

    SInt16 GetDefinitionID() const { return itsDefID; }
    static CMenuDefProc* GetRegistered() { return cMenuDef; }
    // The procedure the window system calls for the registered id.
    static SInt32 GenericProc(SInt16 message, MenuHandle menu, Rect* menuRect, Point hitPt, void* data);

protected:
    ~CMenuDefProc() override = default;

    SInt16 itsDefID = 0;

private:
    static CMenuDefProc* cMenuDef;
};
