/*
 * Fills and runs the pop-up menus for a network and for a link. A network's menu is built from its
 * identifier list, and the chosen item's number is then used as the position in that same list, so
 * menu and list must keep one order. The choice ends in a ping test picked by the identifier's
 * kind. The link's menu only reports whether its item was chosen.
 */
#include "CNetworkCommandPopup.h"

#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkIDList.h"
#include "CPingUtility.h"
#include "CRouterCommandPopup.h"
#include "UCarbon.h"
#include "UString.h"
#include "XPlatform.h"

void CNetworkCommandPopup::AddNetsToPopup(CNetwork* net, MenuHandle menu) {
    XAssertText(net, "net");
    XAssertText(menu, "menuH");
    menu->items.clear();
    CNetworkIDList* ids = net->GetNetIDList();
    const SInt32 count = ids ? ids->GetNumItems() : 0;
    for (SInt32 i = 1; i <= count; ++i) {
        Str255 id, text;
        ids->NthNetworkID(i)->GetString(id);
        UString::StdToP("Ping Net " + UString::PToStd(id), text);
        UCarbon::AppendMenuItemText(menu, text);
        // The item just appended is the last one, so back() reaches it. A disabled item still
        // takes its place, which keeps item n on identifier n.
        menu->items.back().enabled = CPingUtility::CanTest(ids->NthNetworkID(i)->IsAppleTalk());
    }
}

void CNetworkCommandPopup::PingNetID(CNetwork* net, UInt16 item) {
    XAssertText(net, "net");
    CNetworkIDList* ids = net->GetNetIDList();
    if (!ids || item < 1 || SInt32(item) > ids->GetNumItems()) XImpossible();
    CNetworkID* id = ids->NthNetworkID(item);
    CPingUtility* utility = CPingUtility::Make();
    try {
        if (id->IsAppleTalk())
            utility->TestAppleTalkNet(SInt16(id->GetATNetLo()));
        else if (id->IsIP())
            utility->TestIPSubnet(id->GetLow(), id->GetMask());
        else
            XImpossible();
    } catch (...) {
        // The utility made above is disposed on both paths, here before the exception goes on to
        // the caller.
        utility->Dispose();
        throw;
    }
    utility->Dispose();
}

Boolean CNetworkCommandPopup::PopUpSelect(CNetwork* net, Point where) {
    XAssertText(net, "net");
    const SInt16 item =
        CRouterCommandPopup::PopUpFilledMenu(kMenuID, where, [net](MenuHandle menu) { AddNetsToPopup(net, menu); });
    if (item > 0) PingNetID(net, UInt16(item));
    return item > 0;
}

void CLinkCommandPopup::AddLinkItems(MenuHandle menu) {
    XAssertText(menu, "menuH");
    menu->items.clear();
    UCarbon::AppendMenuItemText(menu, "No Command Options"_p);
}

Boolean CLinkCommandPopup::PopUpSelect(CLink* link, Point where) {
    XAssertText(link, "link");
    return CRouterCommandPopup::PopUpFilledMenu(kMenuID, where, AddLinkItems) > 0;
}
