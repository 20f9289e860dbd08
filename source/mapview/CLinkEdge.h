// The edge of one link (CLink) on a map view: end 1 is the device's vertex,
// end 2 the network's. It depends upon its link and shows the link's state
// four ways, each announced to remote clients with the edge as info:
//   the line (thickness, style) from the link style table by interface
//     type and speed (RLinkStyleTable)           0xDEAF9001
//   the mark: 11 down, 13 acknowledged, 0 up      0xDEAF9002
//   the halo: 9 at the warning utilisation, 10 at the alarm one (the row's
//     percentages, else 50 and 90); a change writes a "link" event line
//                                                  0xDEAF9003
//   the ants: line modes from the traffic rates in each direction and end
//     marks from errors plus discards             0xDEAF9004
//
// Link codes: 0x4000 LinkUpdate, 0x4002 LinkReattach; any other code is
// ignored (the map view removes the edge when the map drops the link).
//
// Thresholds (the map view's): P1 moderate packet rate, F bytes per packet,
// E errors (its top byte set: byte rates drive the ants instead of packet
// rates; its low 24 bits the count), P2 heavy packet rate. Rates and counts
// a link reports as not available (0xFFFFFFFF) count as 0. A count of 0 in
// E marks both ends on every update, since any sum reaches it.
#pragma once

#include "CAnimEdge.h"
#include "RPercent.h"

class CInternetPane;
class CNetworkPane;
class CRouterPane;

class CLinkEdge : public CAnimEdge {
public:
    enum : SInt32 {
        kLineChange = SInt32(0xDEAF9001),
        kMarkChange = SInt32(0xDEAF9002),
        kHaloChange = SInt32(0xDEAF9003),
        kAntsChange = SInt32(0xDEAF9004)
    };
    struct Thresholds {
        UInt32 moderate, bytesPerPacket, errors, heavy;
    };

    void ILinkEdge(CGraphPane* graph, CLink* link, CVertexPane* routerPane, CVertexPane* networkPane);

    CInternetPane* GetInternetPane() const;
    CRouterPane* GetRouterPane() const;
    CNetworkPane* GetNetworkPane() const;

    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    // The mark from the link's status; nothing announced.
    void LinkInit(CLink* link);
    void LinkUpdate(CLink* link);
    void LinkReattach(CLink* link);
    // The row's line; *warn and *alarm get the row's percentages (50 and
    // 90 without a row).
    void UpdateLinkType(SInt16 ifType, UInt32 speed, SInt16* warnPercent, SInt16* alarmPercent);
    void UpdateLinkUtilization(RPercent utilization, SInt16 warnPercent, SInt16 alarmPercent);
    void UpdateLinkStatus(CLink* link);
    void LogUtilization(RPercent utilization, const char* text);
    void UpdateReachableFromRP();

    // 0 none, 1 moderate, 2 heavy, 3 large packets.
    static SInt16 CalcLineAnimMode(UInt32 packets, UInt32 bytes, const Thresholds& thresholds);
    static Boolean IsUndesirableLinkType(SInt16 ifType, UInt32 speed);

    // An edge of a link that is down or acknowledged blocks the reference
    // point.
    Boolean DenyReferencePoint() override;
    // Hidden links are not polled: a change of visibility switches the
    // link's polling.
    void Show() override;
    void Hide() override;
    // Only the network end moves, and only onto a network vertex; the link
    // then moves to that network. Anything else changes nothing.
    void MoveEndpoint(CVertexPane* oldEnd, CVertexPane* newEnd, Boolean broadcast) override;

protected:
    ~CLinkEdge() override = default;

private:
    void Announce(SInt32 code);
};
