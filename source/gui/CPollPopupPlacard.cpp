// The poll-interval placard (see CPollPopupPlacard.h).
#include "CPollPopupPlacard.h"

#include "CMenuBartender.h"
#include "CPopUpMenu.h"
#include "UCarbon.h"
#include "UString.h"

namespace {

// "1 Second" must stay last: HasShortIntervals tells by the last item alone whether the three are
// there. RmvMenuItems counts on there being exactly three.
const unsigned char* const kShortIntervals[] = {"10 Seconds"_p, "5 Seconds"_p, "1 Second"_p};

}  // namespace

Boolean CPollPopupPlacard::WantsShortIntervals(SInt16 modifiers) {
    const UInt16 held = UInt16(modifiers);
    return (held & optionKey) != 0 || ((held & cmdKey) != 0 && (held & shiftKey) != 0);
}

MenuHandle CPollPopupPlacard::GetPollMenu() { return gBartender ? gBartender->FindMacMenu(kPollMenuID) : nullptr; }

Boolean CPollPopupPlacard::HasShortIntervals(MenuHandle menu) {
    const SInt16 count = UCarbon::CountMenuItems(menu);
    return count > 0 && CPopUpMenu::FindItemText(menu, kShortIntervals[2], count) == count;
}

// The shared menu is put right before the inherited click handling, so that it already holds the
// proper items by then.
void CPollPopupPlacard::DoClick(Point where, SInt16 modifiers, UInt32 when) {
    if (WantsShortIntervals(modifiers))
        AddMenuItems();
    else
        RmvMenuItems();
    CPlacard::DoClick(where, modifiers, when);
}

void CPollPopupPlacard::AddMenuItems() {
    if (itsMenuID != kPollMenuID) return;
    MenuHandle menu = GetPollMenu();
    if (menu == nullptr || HasShortIntervals(menu)) return;
    for (const unsigned char* text : kShortIntervals) UCarbon::AppendMenuItemText(menu, text);
}

void CPollPopupPlacard::RmvMenuItems() {
    MenuHandle menu = GetPollMenu();
    if (menu == nullptr || !HasShortIntervals(menu)) return;
    const SInt16 count = UCarbon::CountMenuItems(menu);
    // With 22 items the limit is 19: a selection of 18 lets the three go, while 19 ("30 Seconds")
    // or 20 to 22 keeps them.
    if (itsMenuSelection < count - 3) UCarbon::DeleteAllMenuItems(menu, SInt16(count - 3));
}
