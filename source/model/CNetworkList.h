// The networks of one map, in the order they were made.
//
// The map model owns the list; the list owns its networks (a network joins
// in its initialiser and leaves in its Dispose; disposing the list
// disposes every network still on it), the map from every network
// identifier to the networks carrying it (the identifiers stay their
// networks') and the map's subnet scans (CNetworkDiscoveryList). An
// identifier that no network carries any more is no longer scanned.
// Main thread only.
#pragma once

#include "CObject.h"
#include "RNetidDiscFlags.h"

class CInternet;
class CLList;
class CNetCollaborator;
class CNetwork;
class CNetworkDiscoveryList;
class CNetworkID;
class CNetworkIDMultiMap;
class CNodeAddr;
class CSocket;

class XWaitSet;
class CNetworkList : public CObject {
public:
    void INetworkList(CInternet* internet);
    void Dispose() override;

    void AddNetwork(CNetCollaborator* network);
    void RmvNetwork(CNetCollaborator* network);

    // The identifier map: every identifier to the networks carrying it.
    // The identifiers stay their networks'.
    void AddNetworkID(CNetworkID* netid, CNetwork* net);
    // When no network carries netid any more, its scan ends.
    void RmvNetworkID(CNetworkID* netid, CNetwork* net);
    // The identifier now belongs to newNet instead of net; its scan goes on.
    void MoveNetworkID(CNetworkID* netid, CNetwork* net, CNetwork* newNet);
    // The network that received netid first, or NULL.
    CNetwork* LookupNetwork(const CNetworkID* netid) const;
    // The network with the most specific identifier holding addr (on equal
    // masks the later network); NULL when none.
    CNetwork* ContainsAddress(const CNodeAddr* addr) const;
    // Every network holds its broadcasts and sends one identifier change
    // at the end, if any.
    void BeginMassiveNetworkChanges();
    void EndMassiveNetworkChanges();

    // Counts by walking the list (with a debug line saying so).
    SInt32 GetNumNetworks() const;
    void DoForNetworks1(CObjectFunc1 fn, void* arg);
    // Every network carrying netid.
    void DoForNetworks1(const CNetworkID* netid, CObjectFunc1 fn, void* arg);
    CNetCollaborator* FindNetwork1(CObjectTest1 fn, void* arg);
    void ClearOnceOnlyFlags();

    // --- Subnet scans
    void PollDiscovery();
    void AddDiscoveryWaits(XWaitSet& wait) const;
    // The number of scans that took a datagram no device claimed.
    SInt32 ReceivePktByDiscovery(CSocket* sock);
    RNetidDiscFlags GetNetidDiscoveryFlags(const CNetworkID* netid) const;
    void SetNetidDiscoveryFlags(const CNetworkID* netid, RNetidDiscFlags flags);
    void StopNetworkDiscovery(RNetidDiscFlags flags);
    void PauseNetworkDiscovery(Boolean pause);
    // Every network carrying netid broadcasts 0x5008 with it.
    void ReportNetworkDiscoveryChange(CNetworkID* netid);
    CNetworkDiscoveryList* GetNetworkDiscoveryList() const { return itsNetidDiscovery; }

    CInternet* GetInternet() const { return itsInternet; }

protected:
    ~CNetworkList() override = default;

private:
    CInternet* itsInternet = nullptr;
    CLList* itsNetworks = nullptr;
    CNetworkIDMultiMap* itsNetidMap = nullptr;
    CNetworkDiscoveryList* itsNetidDiscovery = nullptr;
};
