#include "CNetworkList.h"

#include "CLList.h"
#include "CNetCollaborator.h"

void CNetworkList::INetworkList(CInternet* internet) {
    itsInternet = internet;
    itsNetworks = New<CLList>(&CLList::ILList);
}

void CNetworkList::Dispose() {
    // Each network leaves the list in its own Dispose.
    while (itsNetworks && !itsNetworks->IsEmpty()) {
        CObject* first = itsNetworks->FirstItem();
        first->Dispose();
        if (itsNetworks->Includes(first)) itsNetworks->Remove(first);
    }
    CObject::ForgetCObject(&itsNetworks);
    CObject::Dispose();
}

void CNetworkList::AddNetwork(CNetCollaborator* network) {
    XAssertText(network, "network");
    XAssertText(!itsNetworks->Includes(network), "!itsNetworks->Includes(network)");
    itsNetworks->Append(network);
}

void CNetworkList::RmvNetwork(CNetCollaborator* network) {
    if (itsNetworks && itsNetworks->Includes(network)) itsNetworks->Remove(network);
}

SInt32 CNetworkList::GetNumNetworks() const { return itsNetworks->GetNumItems(); }

void CNetworkList::DoForNetworks1(CObjectFunc1 fn, void* arg) { itsNetworks->DoForEach1(fn, arg); }

CNetCollaborator* CNetworkList::FindNetwork1(CObjectTest1 fn, void* arg) {
    return static_cast<CNetCollaborator*>(itsNetworks->FindItem1(fn, arg));
}
