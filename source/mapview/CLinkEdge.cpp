/*
 * Turns the figures of one link into what its edge shows, and keeps the edge's network end and the
 * link's network in step, whichever of them moves. A notice from the link enters at
 * ProviderChanged. LinkUpdate then handles line, mark, halo and ants in that order, because the
 * line step supplies the percentages that the halo step needs. An announcement follows only a
 * change, so an update with the same figures stays quiet. Showing and hiding the edge also
 * switches the link's polling.
 */
#include "CLinkEdge.h"

#include <cstdio>

#include "CInternetDispatcher.h"
#include "CInternetPane.h"
#include "CLink.h"
#include "CNetworkPane.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "RLinkStyleTable.h"

namespace {

constexpr SInt16 kDownMark = 11, kAckMark = 13, kWarnHalo = 9, kAlarmHalo = 10;
constexpr UInt32 kNotAvailable = 0xFFFFFFFF;

// Without this an unavailable counter would be the largest 32-bit value and reach every threshold.
UInt32 Counted(UInt32 value) { return value == kNotAvailable ? 0 : value; }

SInt16 MarkOf(LinkStatus status) {
    switch (status) {
        case kLinkUp: return 0;
        case kLinkDown: return kDownMark;
        default: return kAckMark;
    }
}

}  // namespace

void CLinkEdge::ILinkEdge(CGraphPane* graph, CLink* link, CVertexPane* routerPane, CVertexPane* networkPane) {
    IAnimEdge(graph, link, routerPane, networkPane);
}

CInternetPane* CLinkEdge::GetInternetPane() const { return dynamic_cast<CInternetPane*>(GetGraph()); }
CRouterPane* CLinkEdge::GetRouterPane() const { return dynamic_cast<CRouterPane*>(GetV1()); }
CNetworkPane* CLinkEdge::GetNetworkPane() const { return dynamic_cast<CNetworkPane*>(GetV2()); }

void CLinkEdge::Announce(SInt32 code) {
    XAssertText(GetGraph(), "itsGraph");
    GetGraph()->BroadcastTarnChange(code, this);
}

// ---------------------------------------------------------------------------
// Link codes

void CLinkEdge::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    CLink* link = GetLink();
    // A notice from the edge's own link stops here, whatever its code; others go to the base
    // class.
    if (!link || provider != link) {
        CAnimEdge::ProviderChanged(provider, reason, info);
        return;
    }
    switch (reason) {
        case CLink::kLinkUpdate: LinkUpdate(link); break;
        case CLink::kLinkMoved: LinkReattach(link); break;
        default: break;
    }
}

void CLinkEdge::LinkInit(CLink* link) {
    XAssertText(link, "link");
    SetXColor(MarkOf(link->GetStatus()));
}

void CLinkEdge::LinkUpdate(CLink* link) {
    XAssertText(link, "link");
    SInt16 type = link->GetType();
    UInt32 speed = link->GetSpeed();
    RPercent utilization = link->GetUtilization();
    SetMiscData(1);
    SInt16 warn, alarm;
    UpdateLinkType(type, speed, &warn, &alarm);
    UpdateLinkStatus(link);
    // For a link that is not up the halo is not recomputed, so the last one stays and no
    // utilisation event is logged.
    if (link->GetStatus() == kLinkUp) UpdateLinkUtilization(utilization, warn, alarm);

    // Used only by an edge without a graph. The order is that of the struct and of
    // GetLinkThresholds.
    Thresholds t = {10, 200, 10, 100};
    if (CGraphPane* graph = GetGraph()) {
        SInt32 values[4];
        graph->GetLinkThresholds(values);
        t = {UInt32(values[0]), UInt32(values[1]), UInt32(values[2]), UInt32(values[3])};
    }
    // The |= runs each Animate call even after an earlier one reported a change; the four results
    // share one announcement.
    Boolean changed = FALSE;
    changed |= AnimateLeft(
        CalcLineAnimMode(Counted(link->GetInPkts().GetValue()), Counted(link->GetInBytes().GetValue()), t));
    changed |= AnimateRight(
        CalcLineAnimMode(Counted(link->GetOutPkts().GetValue()), Counted(link->GetOutBytes().GetValue()), t));
    UInt64 inBad = 0, outBad = 0;
    if (!link->IgnoreErrors()) {
        inBad += Counted(link->GetInErrs().GetValue());
        outBad += Counted(link->GetOutErrs().GetValue());
    }
    if (!link->IgnoreDiscards()) {
        inBad += Counted(link->GetInDiscards().GetValue());
        outBad += Counted(link->GetOutDiscards().GetValue());
    }
    // A count of 0 is reached by any sum: both ends are marked.
    UInt32 count = t.errors & 0x00FFFFFF;
    changed |= AnimateEnd0(inBad >= count ? 1 : 0);
    changed |= AnimateEnd1(outBad >= count ? 1 : 0);
    CheckAnimate();
    if (changed && IsVisible()) Announce(kAntsChange);
}

// Thresholds are inclusive, and 0 switches one off. With 10, 200, 10, 100 as thresholds, 50
// packets and 12000 bytes give mode 1 first, then 3, since 12000 >= 50 * 200; with 8000 bytes the
// mode stays 1. Mode 3 can replace 1 or 2, but not 0.
SInt16 CLinkEdge::CalcLineAnimMode(UInt32 packets, UInt32 bytes, const Thresholds& t) {
    UInt32 v = (t.errors & 0xFF000000) != 0 ? bytes : packets;
    SInt16 mode = (t.moderate != 0 && v >= t.moderate) ? 1 : 0;
    if (t.heavy != 0 && v >= t.heavy) mode = 2;
    // Widened because the product can pass 32 bits: 50,000,000 packets * 200 is 10,000,000,000.
    if (mode != 0 && t.bytesPerPacket != 0 && UInt64(bytes) >= UInt64(packets) * t.bytesPerPacket) mode = 3;
    return mode;
}

void CLinkEdge::UpdateLinkType(SInt16 ifType, UInt32 speed, SInt16* warnPercent, SInt16* alarmPercent) {
    *warnPercent = RLinkStyleTable::kDefaultWarn;
    *alarmPercent = RLinkStyleTable::kDefaultAlarm;
    RLinkStyleTable::Row row;
    if (!RLinkStyleTable::FindRow(ifType, speed, &row)) return;
    Boolean changed = SetThickness(row.thickness);
    changed |= SetStyle(row.style);
    *warnPercent = row.warnPercent;
    *alarmPercent = row.alarmPercent;
    if (changed) Announce(kLineChange);
}

void CLinkEdge::UpdateLinkStatus(CLink* link) {
    if (SetXColor(MarkOf(link->GetStatus()))) {
        Announce(kMarkChange);
        UpdateReachableFromRP();
    }
}

// Compares whole percents. With 50 and 90, a value of 49 clears the halo, 50 to 89 give the
// warning halo, and 90 or more the alarm one. Going from 60 to 70 is therefore silent, while 60 to
// 95 is logged and announced.
void CLinkEdge::UpdateLinkUtilization(RPercent utilization, SInt16 warnPercent, SInt16 alarmPercent) {
    SInt32 u = utilization.GetWhole();
    SInt16 halo;
    char text[32];
    if (u < warnPercent) {
        halo = 0;
        snprintf(text, sizeof text, "util < %d", int(warnPercent));
    } else if (u < alarmPercent) {
        halo = kWarnHalo;
        snprintf(text, sizeof text, "util >= %d", int(warnPercent));
    } else {
        halo = kAlarmHalo;
        snprintf(text, sizeof text, "util >= %d", int(alarmPercent));
    }
    if (halo != GetHaloColor()) {
        LogUtilization(utilization, text);
        SetHaloColor(halo);
        Announce(kHaloChange);
    }
    // Independent of the halo: this runs on each update above 110, also when the band is
    // unchanged.
    if (u > 110)
        if (CLink* link = GetLink()) link->LogUtilizationCalculation(utilization);
}

void CLinkEdge::LogUtilization(RPercent utilization, const char* text) {
    CLink* link = GetLink();
    if (!gInternetDispatcher || !link) return;
    Str255 percent, device, descr;
    utilization.ToString(percent);
    // A zero length byte makes an empty Pascal string, printed when the link has no device.
    device[0] = 0;
    if (CRouter* router = link->GetRouter()) router->GetNickName(device);
    link->GetIfDescr(descr);
    gInternetDispatcher->CustomLogPrintf("link"_p, "%s (%#s%%) : [%ld] %#s - %#s", text, percent, link->GetID(), device,
                                         descr);
}

void CLinkEdge::UpdateReachableFromRP() {
    if (GetGraph() && GetReachableFromRP() == 2) GetGraph()->CalculateReachableFromRP();
}

Boolean CLinkEdge::IsUndesirableLinkType(SInt16 ifType, UInt32 speed) {
    return RLinkStyleTable::IsUndesirableLinkType(ifType, speed);
}

// ---------------------------------------------------------------------------
// Reference point, visibility, moving the network end

Boolean CLinkEdge::DenyReferencePoint() {
    CLink* link = GetLink();
    return link && link->GetStatus() != kLinkUp;
}

void CLinkEdge::Show() {
    Boolean was = IsVisible();
    CAnimEdge::Show();
    // Tested again after the base call, so polling starts only on a real change from hidden to
    // visible.
    if (!was && IsVisible())
        if (CLink* link = GetLink()) link->SetPolling(TRUE);
}

void CLinkEdge::Hide() {
    if (!IsVisible()) return;
    if (CLink* link = GetLink()) link->SetPolling(FALSE);
    CAnimEdge::Hide();
}

void CLinkEdge::LinkReattach(CLink* link) {
    XAssertText(link, "link");
    CInternetPane* pane = GetInternetPane();
    CVertexPane* oldNetPane = GetV2();
    CVertexPane* newNetPane = pane && link->GetNetwork() ? pane->LookupNetwork(link->GetNetwork()) : nullptr;
    // A network the view does not show leaves the edge where it is.
    if (!oldNetPane || !newNetPane) return;
    // The link has moved already and only the edge follows, so the base form is called, past the
    // override that writes back to the link.
    CEdge::MoveEndpoint(oldNetPane, newNetPane, TRUE);
}

void CLinkEdge::MoveEndpoint(CVertexPane* oldEnd, CVertexPane* newEnd, Boolean broadcast) {
    auto* net = dynamic_cast<CNetworkPane*>(newEnd);
    if (oldEnd != GetV2() || !net || !net->GetNetwork()) return;
    CEdge::MoveEndpoint(oldEnd, newEnd, broadcast);
    // The link follows only once the edge sits on the new vertex, and is left alone when it is on
    // that network already.
    if (CLink* link = GetLink(); link && GetV2() == newEnd && link->GetNetwork() != net->GetNetwork())
        link->ReattachNet(net->GetNetwork());
}
