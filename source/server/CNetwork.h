// One segment of a map: the links (device interfaces) attached to it.
//
// The network list owns its networks (a network joins in INetwork and
// leaves in Dispose); a network owns its link list but not the links,
// which belong to their devices. Broadcasts to its dependents:
//   0x5000 being disposed, 0x5002 link attached, 0x5003 link detached,
//   0x5007 a link asked for its label to be redrawn (the link's info).
//
// Work in progress: the identifiers, names, traffic sums, utilization,
// equilibration and storage join this class next.
#pragma once

#include "CNetCollaborator.h"

class CInternet;
class CLink;
class CListOfLinks;
class CNetworkList;

class CNetwork : public CNetCollaborator {
public:
    enum : SInt32 {
        kNetworkDisposed = 0x5000,
        kNetIDsChanged = 0x5001,
        kLinkAttached = 0x5002,
        kLinkDetached = 0x5003,
        kNameChanged = 0x5004,
        kUtilizationHigh = 0x5005,
        kUtilizationNormal = 0x5006,
        kLinkLabelChanged = 0x5007,
        kDiscoveryChanged = 0x5008
    };

    // Joins list (which must exist).
    virtual void INetwork(CNetworkList* list);
    // Disposes the links still attached (their RmvLink finds no list),
    // broadcasts 0x5000, leaves the list and, with broadcasting on, tells
    // the map 0x2004.
    void Dispose() override;

    virtual void AddLink(CLink* link);
    // Nothing while the network disposes its links.
    virtual void RmvLink(CLink* link);
    virtual SInt32 GetNumLinks();
    // 1-based.
    virtual CLink* GetNthLink(SInt32 n);
    virtual void DoForLinks1(CObjectFunc1 fn, void* data);
    virtual CLink* FindLink1(CObjectTest1 fn, void* data);
    virtual CInternet* GetInternet();

    // Re-derives the identifiers from the links' addresses and spreads
    // them through switches; comes with the identifiers (no identifiers
    // yet, nothing to do).
    virtual void GlobalEquilibriate() {}

    // A link's 0x4003 goes out as 0x5007 with the same info.
    void ProviderChanged(CCollaborator* provider, SInt32 code, void* info) override;

protected:
    ~CNetwork() override = default;

private:
    CNetworkList* itsSupervisor = nullptr;
    CListOfLinks* itsLinks = nullptr;
};
