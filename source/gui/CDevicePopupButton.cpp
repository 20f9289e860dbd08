// The device pop-up button: its menu from the supervisor's list.
#include "CDevicePopupButton.h"

#include "CList.h"
#include "UCarbon.h"
#include "XPlatform.h"

void CDevicePopupButton::IDevicePopupButton(CView* enclosure, CBureaucrat* supervisor, SInt16 iconID,
                                            const unsigned char* label, AddItemProc addItem, SInt32 clickCmd) {
    IPopupButton(enclosure, supervisor, iconID, label);
    itsAddItemProc = addItem;
    SetClickCmd(clickCmd);
}

CList* CDevicePopupButton::GetNodeList() {
    auto* source = dynamic_cast<NodeListSource*>(itsSupervisor);
    CList* list = source ? source->GetNodeList() : nullptr;
    XAssertText(list != nullptr, "list != NULL");
    return list;
}

void CDevicePopupButton::UpdateMenuItems(MenuHandle menu) {
    XAssertText(menu, "menuH");
    menu->items.clear();
    if (itsAddItemProc) {
        CList* list = GetNodeList();
        // A menu's items are numbered in 16 bits: a map of more devices
        // lists the first 32,767, each of which a choice still finds.
        for (SInt32 i = 1; i <= list->GetNumItems() && menu->items.size() < size_t(kMaxMenuItems); ++i)
            itsAddItemProc(list->NthItem(i), menu);
    }
    if (UCarbon::CountMenuItems(menu) == 0) UCarbon::AppendMenuItemText(menu, "None"_p);
}
