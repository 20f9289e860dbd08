// The subnet scans of one map: the discovery methods asked for each
// network identifier being scanned.
//
// The network list owns it. It keeps its own copy of every identifier it
// scans and broadcasts 0x6500 (a scan started) and 0x6501 (a scan ended)
// with the identifier; each change of an identifier's methods is
// reported to the network list (ReportNetworkDiscoveryChange), whose
// networks tell their dependents. The probes themselves, their pacing
// and the replies arrive with the subnet scan: until then Poll sends
// nothing and Receive accepts nothing. Main thread only.
#pragma once

#include <vector>

#include "CCollaborator.h"
#include "RNetidDiscFlags.h"

class CNetworkID;
class CNetworkList;
class CSocket;

class CNetworkDiscoveryList : public CCollaborator {
public:
    enum : SInt32 { kScanStarted = 0x6500, kScanEnded = 0x6501 };

    void INetworkDiscoveryList(CNetworkList* netList);
    void Dispose() override;

    void Poll() {}
    // The number of scans that took the datagram.
    SInt32 Receive(CSocket*) { return 0; }

    // Empty when netid is not being scanned.
    RNetidDiscFlags GetNetidDiscoveryFlags(const CNetworkID* netid) const;
    // Non-empty flags start or restart the scan of netid; empty ones end
    // it. Reported to the network list when anything changed.
    void SetNetidDiscoveryFlags(const CNetworkID* netid, RNetidDiscFlags flags);
    // Ends every scan using method 0x8 or exactly flags.
    void StopNetworkDiscovery(RNetidDiscFlags flags);
    void PauseNetworkDiscovery(Boolean pause) { itsPaused = pause; }
    Boolean IsPaused() const { return itsPaused; }

protected:
    ~CNetworkDiscoveryList() override = default;

private:
    struct Scan {
        CNetworkID* netid;
        RNetidDiscFlags flags;
    };
    SInt32 FindScan(const CNetworkID* netid) const;
    void EndScan(SInt32 index);

    CNetworkList* itsNetworkList = nullptr;
    std::vector<Scan> itsScans;
    Boolean itsPaused = FALSE;
};
