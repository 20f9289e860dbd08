// A pop-up button whose menu lists objects (the map summary's devices, or
// those down, in alarm or in warning): before it pops up, the menu is
// emptied and the add-item function appends one item for each object of
// the supervisor's list, in list order (the menu passed with it);
// an empty menu gets the one item "None", so a choice still sends the
// click command (last selection 1).
//
// The supervisor gives the list through NodeListSource. Assertions
// (source/gui/CDevicePopupButton): "menuH", "list != NULL".
#pragma once

#include "CPopupButton.h"

class CList;
class CObject;

class CDevicePopupButton : public CPopupButton {
public:
    // The menu goes as itself: a handle does not fit the 32 bits of a
    // number on this system.
    typedef void (*AddItemProc)(CObject* object, MenuHandle menu);
    // The most items a menu can number.
    static constexpr SInt32 kMaxMenuItems = 32767;

    // What a device pop-up button's supervisor implements.
    class NodeListSource {
    public:
        virtual CList* GetNodeList() = 0;

    protected:
        virtual ~NodeListSource() = default;
    };

    virtual void IDevicePopupButton(CView* enclosure, CBureaucrat* supervisor, SInt16 iconID,
                                    const unsigned char* label, AddItemProc addItem, SInt32 clickCmd);
    virtual CList* GetNodeList();
    void UpdateMenuItems(MenuHandle menu) override;

protected:
    ~CDevicePopupButton() override = default;

    AddItemProc itsAddItemProc = nullptr;
};
