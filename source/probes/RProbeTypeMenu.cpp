/*
 * Fills the menu of probe types from the type database and translates between its items, probe
 * type IDs and menu commands. Items are matched by their human name, so no table of positions has
 * to be kept. RProbeTypeMenu objects share the one menu and are linked through cMenuList, which
 * lets BuildProbeTypeMenu tell their owners about a rebuild. A type that is looked up but not
 * listed is appended as an extra behind a divider.
 */
#include "RProbeTypeMenu.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "CBureaucrat.h"
#include "CNetworkSoftware.h"
#include "CProbeType.h"
#include "CProbeTypeDatabase.h"
#include "CWindow.h"
#include "UString.h"
#include "XPlatform.h"

RProbeTypeMenu* RProbeTypeMenu::cMenuList = nullptr;
Boolean RProbeTypeMenu::cMiscDividerAdded = FALSE;

namespace {

constexpr const unsigned char* kDivider = "-"_p;

Boolean IsEqualText(const unsigned char* a, const unsigned char* b) {
    // The lengths are compared first, so the second text is not read past its end.
    return a[0] == b[0] && std::equal(a + 1, a + 1 + a[0], b + 1);
}

// Human names compared without regard to case.
bool NameBefore(const CProbeType* a, const CProbeType* b) {
    const unsigned char* x = a->GetHumanName();
    const unsigned char* y = b->GetHumanName();
    // When one name is the start of the other, the shorter goes first. Names that differ only in
    // case count as equal, and the stable sort leaves them in database order.
    return std::lexicographical_compare(x + 1, x + 1 + x[0], y + 1, y + 1 + y[0], [](unsigned char c, unsigned char d) {
        return std::tolower(c) < std::tolower(d);
    });
}

}  // namespace

RProbeTypeMenu::RProbeTypeMenu() : itsMenuID(kMenuID), itsNext(cMenuList) { cMenuList = this; }

RProbeTypeMenu::~RProbeTypeMenu() {
    // Walking the links rather than the objects lets the first holder be removed in the same way
    // as a later one.
    for (RProbeTypeMenu** p = &cMenuList; *p; p = &(*p)->itsNext)
        if (*p == this) {
            *p = itsNext;
            break;
        }
}

void RProbeTypeMenu::BuildProbeTypeMenu() {
    XAssertText(gBartender, "gBartender");
    XAssertText(gProbeTypeDatabase, "gProbeTypeDatabase");
    gBartender->AddMenu(kMenuID, TRUE, -1);
    gBartender->SetDimOption(kMenuID, 0);
    // Deleting from the end keeps the numbers of the items still to be deleted unchanged.
    for (SInt16 n = gBartender->CountMenuItems(kMenuID); n > kKeptItems; --n) gBartender->DeleteMenuItem(kMenuID, n);
    // The divider before the extras went with the rest: the next extra
    // brings it back.
    cMiscDividerAdded = FALSE;

    std::vector<CProbeType*> all;
    gProbeTypeDatabase->DoForProbeTypes1(
        [](CObject* type, void* list) {
            static_cast<std::vector<CProbeType*>*>(list)->push_back(static_cast<CProbeType*>(type));
        },
        &all);
    const Boolean urlAccess = CNetworkSoftware::HasURLAccess();
    bool first = true;
    // The order here is the order in the menu. A type of another class is not listed by the
    // rebuild and can only come in as an extra.
    for (OSType group : {FourCC("NONE"), FourCC("CORE"), FourCC("SNMP"), FourCC("BUIL"), FourCC("TCPP"), FourCC("DEMO")}) {
        std::vector<CProbeType*> members;
        for (CProbeType* type : all)
            if (type->GetEquivClass() == group) members.push_back(type);
        if (!members.empty()) {
            if (!first) gBartender->AppendMenuItem(kMenuID, kDivider, TRUE);
            std::stable_sort(members.begin(), members.end(), NameBefore);
            for (CProbeType* type : members)
                if (type->IsVisible())
                    gBartender->AppendMenuItem(kMenuID, type->GetHumanName(),
                                               type->GetType() != kProbeURLAccess || urlAccess);
        }
        first = false;
    }

    // Comes last, because item numbers may have moved and the owners must find the finished menu.
    // A holder without an owner is passed over.
    for (RProbeTypeMenu* holder = cMenuList; holder; holder = holder->itsNext)
        if (holder->itsOwner) holder->itsOwner->DoCommand(kCmdMenuRebuilt);
}

SInt16 RProbeTypeMenu::AddProbeTypeToMenu(const unsigned char* humanName) {
    XAssertText(gBartender, "gBartender");
    if (!cMiscDividerAdded) {
        gBartender->AppendMenuItem(kMenuID, kDivider, TRUE);
        cMiscDividerAdded = TRUE;
    }
    gBartender->AppendMenuItem(kMenuID, humanName, TRUE);
    // The new item is the last, so the count is its number: with 12 items and no divider yet, the
    // divider becomes 13 and the name 14.
    return gBartender->CountMenuItems(kMenuID);
}

Boolean RProbeTypeMenu::MenuItemToProbeType(SInt16 item, RProbeTypeID* id) const {
    Str255 text;
    gBartender->GetMenuItemText(itsMenuID, item, text);
    RProbeTypeID found;
    // On failure the caller's id stays as it was.
    if (!found.SetProbeTypeID_HumanName(text)) return FALSE;
    *id = found;
    return TRUE;
}

// Gives an item for a type that is hidden or unlisted too, by adding it, so a lookup can lengthen
// the menu.
void RProbeTypeMenu::ProbeTypeToMenuItem(RProbeTypeID id, SInt16* item) const {
    Str255 name, text;
    id.GetHumanName(name);
    const SInt16 count = gBartender->CountMenuItems(itsMenuID);
    for (SInt16 n = 1; n <= count; ++n) {
        gBartender->GetMenuItemText(itsMenuID, n, text);
        if (IsEqualText(text, name)) {
            *item = n;
            return;
        }
    }
    *item = AddProbeTypeToMenu(name);
}

Boolean RProbeTypeMenu::MenuCommandToProbeType(SInt32 command, RProbeTypeID* id) const {
    // Undoes ProbeTypeToMenuCommand: with menu ID 200 and item 5 the command is -13107205, which
    // divides back into 200 with remainder 5.
    if (command >= 0 || -command / 65536 != itsMenuID) return FALSE;
    return MenuItemToProbeType(SInt16(-command % 65536), id);
}

void RProbeTypeMenu::ProbeTypeToMenuCommand(RProbeTypeID id, SInt32* command) const {
    SInt16 item = 0;
    ProbeTypeToMenuItem(id, &item);
    *command = -(SInt32(itsMenuID) * 65536 + item);
}
