// The network command menu: one item per network ID of the network, in
// the order of its list, "Ping Net " and the ID's text (10.1.2.0/24).
// Choosing one asks the ping utility to test the ID: an AppleTalk cable
// range by its first network, an IP subnet by every host address of it
// (CPingUtility::TestIPSubnet). An AppleTalk ID's item is disabled while
// the ping utility has no AppleTalk test.
//
// The link command menu has nothing to run: its one item, "No Command
// Options", does nothing when chosen.
//
// Both pop up from menu 500, emptied first. Assertions
// (source/gui/CNetworkCommandPopup): "net", "link", "_IMPOSSIBLE_".
#pragma once

#include "XGeometry.h"
#include "UCarbon.h"
#include "XTypes.h"

class CLink;
class CNetwork;

class CNetworkCommandPopup {
public:
    enum : SInt16 { kMenuID = 500 };

    // At a global point; TRUE when an item was chosen.
    static Boolean PopUpSelect(CNetwork* net, Point where);
    static void AddNetsToPopup(CNetwork* net, MenuHandle menu);
    static void PingNetID(CNetwork* net, UInt16 item);
};

class CLinkCommandPopup {
public:
    enum : SInt16 { kMenuID = 500 };

    static Boolean PopUpSelect(CLink* link, Point where);
    static void AddLinkItems(MenuHandle menu);
};
