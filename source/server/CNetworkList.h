// The networks of one map, in the order they were made.
//
// The map model owns the list; the list owns its networks (a network joins
// in its initialiser and leaves in its Dispose; disposing the list
// disposes every network still on it). The lookup by network identifier
// and the discovery list of subnet scans join this class with the
// networks themselves. Main thread only.
#pragma once

#include "CObject.h"

class CInternet;
class CLList;
class CNetCollaborator;
class CNetwork;
class CNetworkID;
class CNetworkIDMultiMap;
class CNodeAddr;

class CNetworkList : public CObject {
public:
    void INetworkList(CInternet* internet);
    void Dispose() override;

    void AddNetwork(CNetCollaborator* network);
    void RmvNetwork(CNetCollaborator* network);

    // The identifier map: every identifier to the networks carrying it.
    // The identifiers stay their networks'.
    void AddNetworkID(CNetworkID* netid, CNetwork* net);
    void RmvNetworkID(CNetworkID* netid, CNetwork* net);
    // The identifier now belongs to newNet instead of net.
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

    SInt32 GetNumNetworks() const;
    void DoForNetworks1(CObjectFunc1 fn, void* arg);
    CNetCollaborator* FindNetwork1(CObjectTest1 fn, void* arg);
    // The discovery poll of subnet scans; nothing runs so far.
    void Poll() {}

    CInternet* GetInternet() const { return itsInternet; }

protected:
    ~CNetworkList() override = default;

private:
    CInternet* itsInternet = nullptr;
    CLList* itsNetworks = nullptr;
    CNetworkIDMultiMap* itsNetidMap = nullptr;
};
