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

class CNetworkList : public CObject {
public:
    void INetworkList(CInternet* internet);
    void Dispose() override;

    void AddNetwork(CNetCollaborator* network);
    void RmvNetwork(CNetCollaborator* network);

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
};
