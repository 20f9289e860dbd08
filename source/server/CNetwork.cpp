#include "CNetwork.h"

#include "CInternet.h"
#include "CLink.h"
#include "CListOfLinks.h"
#include "CNetworkList.h"

void CNetwork::INetwork(CNetworkList* list) {
    XAssertText(list, "aSupervisor");
    INetCollaborator();
    itsLinks = New<CListOfLinks>(&CListOfLinks::IListOfLinks);
    itsSupervisor = list;
    list->AddNetwork(this);
}

void CNetwork::Dispose() {
    if (itsSupervisor && itsLinks) {
        // The links' RmvLink calls find no list while they go.
        CListOfLinks* links = itsLinks;
        itsLinks = nullptr;
        try {
            links->DisposeLinks();
        } catch (...) {
            itsLinks = links;
            throw;
        }
        itsLinks = links;
        BroadcastChange(kNetworkDisposed, nullptr);
        itsSupervisor->RmvNetwork(this);
        if (IsBroadcastOn()) {
            if (CInternet* map = itsSupervisor->GetInternet()) map->ComponentChange(CInternet::kNetworkGoing, this);
        }
    }
    // The links belong to their devices: only the list goes.
    if (itsLinks) {
        while (itsLinks->GetNumItems() > 0) itsLinks->Remove(itsLinks->LastItem());
        CObject::ForgetCObject(&itsLinks);
    }
    CNetCollaborator::Dispose();
}

void CNetwork::AddLink(CLink* link) {
    itsLinks->AddLink(link);
    BroadcastChange(kLinkAttached, nullptr);
}

void CNetwork::RmvLink(CLink* link) {
    if (!itsLinks) return;
    itsLinks->RmvLink(link);
    BroadcastChange(kLinkDetached, nullptr);
}

SInt32 CNetwork::GetNumLinks() { return itsLinks ? itsLinks->GetNumLinks() : 0; }

CLink* CNetwork::GetNthLink(SInt32 n) { return itsLinks->NthLink(n); }

void CNetwork::DoForLinks1(CObjectFunc1 fn, void* data) {
    if (itsLinks) itsLinks->DoForEach1(fn, data);
}

CLink* CNetwork::FindLink1(CObjectTest1 fn, void* data) {
    return itsLinks ? static_cast<CLink*>(itsLinks->FindItem1(fn, data)) : nullptr;
}

CInternet* CNetwork::GetInternet() {
    XAssertText(itsSupervisor, "itsSupervisor");
    return itsSupervisor->GetInternet();
}

void CNetwork::ProviderChanged(CCollaborator* provider, SInt32 code, void* info) {
    if (code == CLink::kLinkLabel) {
        BroadcastChange(kLinkLabelChanged, info);
        return;
    }
    CNetCollaborator::ProviderChanged(provider, code, info);
}
