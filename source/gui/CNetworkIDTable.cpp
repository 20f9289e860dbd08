// The subnet list of the network info window.
#include "CNetworkIDTable.h"

#include "CInternet.h"
#include "CInternetPane.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkIDList.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "RTQDoc.h"
#include "UCheckbox.h"
#include "UTableText.h"
#include "XGraphics.h"
#include "XPointRect.h"
#include "XPlatform.h"

namespace {

constexpr SInt16 kNetidRowHeight = 20;
constexpr SInt16 kNetidTextMargin = 27;

}  // namespace

void CNetworkIDTable::INetworkIDTable(CView* enclosure, CBureaucrat* supervisor, CNetwork* net,
                                      CInternetPane* pane) {
    XAssertText(net, "net");
    XAssertText(pane, "inetPane");
    IArrayPane(enclosure, supervisor, 0, 0, 1, 1, sizingElastic, sizingElastic);
    FitToEnclosure(TRUE, TRUE);
    SetSelectionFlags(kSelectOne);
    SetDefaults(0, kNetidRowHeight);
    itsNetwork = net;
    DependUpon(net);
    itsInternetPane = pane;
    // FALSE leaves the list in the network's ownership; the table only shows it and must let go of
    // it when the network is disposed (see ProviderChanged).
    SetArray(net->GetNetIDList(), FALSE);
}

void CNetworkIDTable::Dispose() {
    itsNetwork = nullptr;
    itsInternetPane = nullptr;
    CArrayPane::Dispose();
}

void CNetworkIDTable::CreateTextEnvironment() {
    // The base class runs first because it makes the environment whose text size is changed next.
    CTable::CreateTextEnvironment();
    UTableText::SetTextSize(itsEnvironment, kTextSize);
}

// ---------------------------------------------------------------------------
// Rows

CNetworkID* CNetworkIDTable::GetRowNetid(SInt32 row) {
    if (!itsArray) return nullptr;
    auto* list = static_cast<CList*>(itsArray);
    // Rows count from 0 and list items from 1: with three identifiers, row 2 gives item 3 and row
    // 3 gives NULL.
    if (row < 0 || row >= list->GetNumItems()) return nullptr;
    return dynamic_cast<CNetworkID*>(list->NthItem(row + 1));
}

CNetworkID* CNetworkIDTable::GetSelectedNetid() {
    if (!itsArray) return nullptr;
    // The search for a selected cell begins at this cell, so it has to start at the top of the
    // table.
    LongPt cell = {0, 0};
    if (!GetSelect(TRUE, &cell)) return nullptr;
    return GetRowNetid(cell.v);
}

Boolean CNetworkIDTable::IsDiscovering(CNetworkID* netid) {
    // Without a network nothing counts as being scanned, and the plain icons are used.
    return itsNetwork && !itsNetwork->GetNetidDiscoveryFlags(netid).IsEmpty();
}

SInt16 CNetworkIDTable::NetTypeToIconID(CNetworkID* netid) {
    if (netid->IsAppleTalk()) return IsDiscovering(netid) ? kAppleTalkScanningIcon : kAppleTalkIcon;
    if (netid->IsIP()) return IsDiscovering(netid) ? kIPScanningIcon : kIPIcon;
    XImpossible();
}

void CNetworkIDTable::GetNetidIconRect(const Rect* cellRect, Rect* iconRect) {
    // In a cell from top 40 to bottom 60 with left 0, the middle is 50 and the icon spans 42 to 58
    // down and 5 to 21 across.
    const SInt16 middle = SInt16((cellRect->top + cellRect->bottom) / 2);
    *iconRect = Rect{SInt16(middle - 8), SInt16(cellRect->left + 5), SInt16(middle + 8), SInt16(cellRect->left + 21)};
}

void CNetworkIDTable::GetLockIconRect(const Rect* cellRect, Rect* lockRect) {
    // In a cell from top 40 to bottom 60 with right 200, the box spans 45 to 55 down and 185 to
    // 195 across. TrackClickInCell uses the same rectangle as DrawCell, so what is drawn is what
    // can be clicked.
    const SInt16 middle = SInt16((cellRect->top + cellRect->bottom) / 2);
    *lockRect =
        Rect{SInt16(middle - 5), SInt16(cellRect->right - 15), SInt16(middle + 5), SInt16(cellRect->right - 5)};
}

void CNetworkIDTable::RefreshNetworkID(CNetworkID* netid) {
    if (!itsArray || !netid) return;
    // The scans announce their own copy of the identifier: the row is the
    // one showing an equal identifier.
    auto* list = static_cast<CList*>(itsArray);
    for (SInt32 n = 1; n <= list->GetNumItems(); ++n) {
        auto* shown = dynamic_cast<CNetworkID*>(list->NthItem(n));
        if (shown && (shown == netid || shown->IsEqual(netid))) {
            const LongPt cell = {n - 1, 0};
            RefreshCell(&cell);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Drawing

void CNetworkIDTable::DrawCellString(const Rect* rect, SInt16 margin, const unsigned char* cellText) {
    XAssertText(margin >= 0, "margin >= 0");
    XAssertText(cellText, "cellText");
    if (!gXGraphics) return;
    // The text origin's vertical part is the baseline's distance below the top of the cell.
    gXGraphics->MoveTo(SInt16(rect->left + margin), SInt16(rect->top + textOrigin.v));
    gXGraphics->DrawString(cellText);
}

void CNetworkIDTable::DrawCell(const LongPt* cell, const Rect* rect) {
    XAssertText(itsArray, "list");
    CNetworkID* netid = GetRowNetid(cell->v);
    XAssertText(netid, "netid");
    Rect box;
    GetLockIconRect(rect, &box);
    UCheckbox::DrawCheckbox(&box, netid->IsUserEntered());
    Rect icon;
    GetNetidIconRect(rect, &icon);
    UCheckbox::DrawIcon(&icon, NetTypeToIconID(netid), FALSE, FALSE);
    Str255 text;
    netid->GetString(text);
    DrawCellString(rect, kNetidTextMargin, text);
}

// ---------------------------------------------------------------------------
// Clicks

void CNetworkIDTable::DoClick(Point hitPt, SInt16 modifiers, UInt32 when) {
    LongPt cell;
    Rect rect;
    // The second click of a double click skips the lock and the icon and goes to the base class,
    // so double-clicking the lock box flips it once, not twice.
    if (gClicks < 2 && HitCellRect(hitPt, &cell, &rect)) {
        // The lock and the icon are tracked in the table's drawing surface.
        Prepare();
        // TRUE means the click is used up, and the row selection stays as it was.
        if (TrackClickInCell(hitPt, &cell, &rect)) return;
    }
    CArrayPane::DoClick(hitPt, modifiers, when);
}

Boolean CNetworkIDTable::TrackClickInCell(Point hitPt, const LongPt* cell, const Rect* cellRect) {
    XAssertText(itsArray, "list");
    CNetworkID* netid = GetRowNetid(cell->v);
    XAssertText(netid, "netid");
    Rect box;
    GetLockIconRect(cellRect, &box);
    if (PtInRect(hitPt, &box)) {
        // The state before the click is kept because it is needed twice: for the value to set, and
        // afterwards to tell a release, which spreads the identifiers again, from a new lock.
        const Boolean locked = netid->IsUserEntered();
        const RGBColor highlight = {0xCCCC, 0xCCCC, 0xFFFF};
        // A release outside the box changes nothing but still returns TRUE, so the abandoned click
        // does not turn into a row selection.
        if (!TrackCellCheckbox(cell, &box, locked, &highlight, nullptr)) return TRUE;
        netid->SetUserEntered(!locked);
        // The row is redrawn while the cell still belongs to this identifier; the spreading below
        // may remove or shift rows.
        RefreshCell(cell);
        // Spreading again may remove the identifier (and its row): it is
        // not used past here.
        if (locked && itsNetwork) itsNetwork->GlobalEquilibriate();
        if (itsNetwork)
            if (CInternet* internet = itsNetwork->GetInternet()) internet->SetDirtyBit();
        BroadcastChange(kTableSelectionChanged, nullptr);
        return TRUE;
    }
    Rect icon;
    GetNetidIconRect(cellRect, &icon);
    if (PtInRect(hitPt, &icon)) {
        if (UCheckbox::TrackClickInIcon(&icon, NetTypeToIconID(netid))) SelectNetidDevices(netid);
        return TRUE;
    }
    return FALSE;
}

namespace {

struct NetidDevicesSearch {
    CNetworkID* netid;
    CInternetPane* pane;
};

void NetidDevicesSelectLink(CObject* object, void* data) {
    auto* search = static_cast<NetidDevicesSearch*>(data);
    auto* link = dynamic_cast<CLink*>(object);
    // Links without an address in the searched identifier are passed over.
    if (!link || !link->FindLinkAddress(search->netid)) return;
    CRouter* router = link->GetRouter();
    if (!router) return;
    CRouterPane* vertex = search->pane->LookupRouter(router);
    // A device may have no vertex on this map, or a hidden one; neither is selected. TRUE adds the
    // vertex to those already selected by earlier links.
    if (vertex && vertex->IsVisible()) search->pane->SelectVertex(vertex, TRUE);
}

}  // namespace

void CNetworkIDTable::SelectNetidDevices(CNetworkID* netid) {
    XAssertText(itsNetwork, "itsNetwork");
    XAssertText(itsInternetPane, "itsInternetPane");
    // The old selection goes first because the callback only adds to it. If no device matches, the
    // map is left with nothing selected.
    itsInternetPane->EmptySelection();
    NetidDevicesSearch search = {netid, itsInternetPane};
    itsNetwork->DoForLinks1(&NetidDevicesSelectLink, &search);
}

// ---------------------------------------------------------------------------
// Changes of the network

void CNetworkIDTable::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider == itsNetwork && itsNetwork) {
        switch (reason) {
            case CNetwork::kNetworkDisposed:
                // Its identifier list goes with it: the rows go first.
                // The network is still telling its dependents: the
                // dependencies end with it and its list.
                if (GetRowCount() > 0) DeleteRow(GetRowCount(), 0);
                // With both pointers NULL, GetRowNetid and GetSelectedNetid return NULL, and
                // further broadcasts go straight to the base class.
                itsArray = nullptr;
                itsNetwork = nullptr;
                return;
            case CNetwork::kLinkAttached:
            case CNetwork::kLinkDetached:
                Refresh();
                return;
            case CNetwork::kDiscoveryChanged:
                // The identifier passed may be a scan's own copy, so its row is looked up by
                // equality and not by address alone.
                RefreshNetworkID(static_cast<CNetworkID*>(info));
                return;
            default:
                break;
        }
    }
    // Broadcasts of the identifier list itself end up here; the base class adds and removes the
    // rows for them.
    CArrayPane::ProviderChanged(provider, reason, info);
}
