// The subnet list of the network info window: a one-column table whose
// row r shows identifier r + 1 of the network's identifier list, and
// follows the list's own broadcasts (identifiers added and removed).
//
// A row: the kind icon (16 x 16, 5 pixels in from the left, centred
// vertically), the identifier's text from 27 pixels in, and the lock box
// (10 x 10, 5 pixels in from the right), checked while the identifier is
// locked (entered by the user: spreading the identifiers over the
// networks joined through switches leaves it alone). Kind icons: an
// AppleTalk range 8001, an IP subnet 8002, and 8003 and 8004 while the
// identifier is being scanned (its scan settings are not empty).
//
// A click in the lock box is tracked while the button is down and counts
// only when released inside: the lock flips, releasing a lock spreads the
// identifiers again (CNetwork::GlobalEquilibriate), the map is marked
// changed and the table broadcasts 3, as for a change of its selection. A
// click in the kind icon, released inside, selects on the map every
// visible vertex of a device with an address in that identifier, and
// only those. Any other click is the table's ordinary selection and
// double click.
//
// The table depends on its network: 0x5000 leaves it without one, 0x5002
// and 0x5003 (links came or went) redraw it, 0x5008 (an identifier's scan
// settings changed, info: the identifier) redraws that row.
//
// Without a network (gone) the table has no rows and no list.
// Assertions (source/gui/CNetworkIDTable): "net", "inetPane", "list",
// "netid", "itsNetwork", "itsInternetPane", "margin >= 0", "cellText",
// "_IMPOSSIBLE_" for an identifier of no known kind.
#pragma once

#include "CArrayPane.h"

class CInternetPane;
class CNetwork;
class CNetworkID;

class CNetworkIDTable : public CArrayPane {
public:
    enum : SInt16 {
        kAppleTalkIcon = 8001,
        kAppleTalkScanningIcon = 8003,
        kIPIcon = 8002,
        kIPScanningIcon = 8004,
        kTextSize = 9
    };

    void INetworkIDTable(CView* enclosure, CBureaucrat* supervisor, CNetwork* net, CInternetPane* pane);
    void Dispose() override;

    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void DoClick(Point hitPt, SInt16 modifiers, UInt32 when) override;
    void DrawCell(const LongPt* cell, const Rect* rect) override;

    // The identifier of the first selected row; NULL without one.
    CNetworkID* GetSelectedNetid();
    // The identifier shown in that row (0-based); NULL past the list.
    CNetworkID* GetRowNetid(SInt32 row);
    SInt16 NetTypeToIconID(CNetworkID* netid);
    Boolean IsDiscovering(CNetworkID* netid);
    // In the coordinates of the cell's rectangle.
    static void GetNetidIconRect(const Rect* cellRect, Rect* iconRect);
    static void GetLockIconRect(const Rect* cellRect, Rect* lockRect);
    void SelectNetidDevices(CNetworkID* netid);
    void RefreshNetworkID(CNetworkID* netid);
    CNetwork* GetNetwork() const { return itsNetwork; }

protected:
    ~CNetworkIDTable() override = default;
    void CreateTextEnvironment() override;
    // TRUE when the click was the lock's or the icon's.
    virtual Boolean TrackClickInCell(Point hitPt, const LongPt* cell, const Rect* cellRect);
    void DrawCellString(const Rect* rect, SInt16 margin, const unsigned char* cellText);

    CNetwork* itsNetwork = nullptr;
    CInternetPane* itsInternetPane = nullptr;
};
