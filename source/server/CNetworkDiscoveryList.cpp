/*
 * Keeps one entry per identifier under scan, found by a linear search on equality rather than by
 * pointer. SetNetidDiscoveryFlags opens, changes or closes a scan, and both it and
 * StopNetworkDiscovery close one through EndScan. Dependents hear of starts and ends by broadcast,
 * while the network list is told of each change of methods.
 */
#include "CNetworkDiscoveryList.h"

#include "CNetworkID.h"
#include "CNetworkList.h"
#include "XPlatform.h"

void CNetworkDiscoveryList::INetworkDiscoveryList(CNetworkList* netList) {
    XAssertText(netList, "netList");
    ICollaborator();
    itsNetworkList = netList;
}

void CNetworkDiscoveryList::Dispose() {
    // Scans dropped here go without kScanEnded or a report; only the copied identifiers are
    // released.
    for (Scan& scan : itsScans) scan.netid->Dispose();
    itsScans.clear();
    CCollaborator::Dispose();
}

SInt32 CNetworkDiscoveryList::FindScan(const CNetworkID* netid) const {
    for (size_t i = 0; i < itsScans.size(); ++i)
        if (itsScans[i].netid->IsEqual(netid)) return SInt32(i);
    return -1;
}

RNetidDiscFlags CNetworkDiscoveryList::GetNetidDiscoveryFlags(const CNetworkID* netid) const {
    SInt32 i = FindScan(netid);
    return i < 0 ? RNetidDiscFlags() : itsScans[size_t(i)].flags;
}

void CNetworkDiscoveryList::SetNetidDiscoveryFlags(const CNetworkID* netid, RNetidDiscFlags flags) {
    XAssertText(netid, "netid");
    SInt32 i = FindScan(netid);
    if (flags.IsEmpty()) {
        if (i >= 0) EndScan(i);
        return;
    }
    if (i < 0) {
        // The entry starts with empty flags, so the comparison below finds a difference and the
        // first methods are stored and reported.
        itsScans.push_back({New<CNetworkID>(&CNetworkID::INetworkID, netid), RNetidDiscFlags()});
        i = SInt32(itsScans.size() - 1);
        BroadcastChange(kScanStarted, itsScans[size_t(i)].netid);
    }
    if (itsScans[size_t(i)].flags == flags) return;
    itsScans[size_t(i)].flags = flags;
    itsNetworkList->ReportNetworkDiscoveryChange(itsScans[size_t(i)].netid);
}

void CNetworkDiscoveryList::EndScan(SInt32 index) {
    CNetworkID* netid = itsScans[size_t(index)].netid;
    // The entry goes first, so a dependent that asks for the flags during the broadcast gets empty
    // ones; the copy stays alive until everyone has been told.
    itsScans.erase(itsScans.begin() + index);
    try {
        BroadcastChange(kScanEnded, netid);
        itsNetworkList->ReportNetworkDiscoveryChange(netid);
    } catch (...) {
        netid->Dispose();
        throw;
    }
    netid->Dispose();
}

void CNetworkDiscoveryList::StopNetworkDiscovery(RNetidDiscFlags flags) {
    // Runs backwards because EndScan erases entry i, which shifts only entries already visited.
    for (SInt32 i = SInt32(itsScans.size()) - 1; i >= 0; --i) {
        const RNetidDiscFlags& mine = itsScans[size_t(i)].flags;
        if (mine.Contains(0x8) || mine == flags) EndScan(i);
    }
}
