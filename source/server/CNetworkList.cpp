/*
 * Holds a map's networks in order of creation, next to a map from identifiers to the networks
 * carrying them. Networks enter and leave through AddNetwork and RmvNetwork, and their identifiers
 * are registered separately through the identifier calls. LookupNetwork answers from the
 * identifier map, whereas ContainsAddress asks each network in turn.
 */
#include "CNetworkList.h"

#include "CLList.h"
#include "CNetCollaborator.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkIDMultiMap.h"

void CNetworkList::INetworkList(CInternet* internet) {
    itsInternet = internet;
    itsNetworks = New<CLList>(&CLList::ILList);
    itsNetidMap = New<CNetworkIDMultiMap>(&CNetworkIDMultiMap::INetworkIDMultiMap);
}

void CNetworkList::Dispose() {
    // Each network leaves the list in its own Dispose.
    while (itsNetworks && !itsNetworks->IsEmpty()) {
        // The first item is fetched afresh on each pass, since disposing a network changes the
        // list. Removing an item that is still listed afterwards keeps the loop moving towards an
        // empty list.
        CObject* first = itsNetworks->FirstItem();
        first->Dispose();
        if (itsNetworks->Includes(first)) itsNetworks->Remove(first);
    }
    // The identifier map must outlive the networks, because RmvNetworkID uses it without a check.
    CObject::ForgetCObject(&itsNetidMap);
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

void CNetworkList::AddNetworkID(CNetworkID* netid, CNetwork* net) { itsNetidMap->Add(netid, net); }

void CNetworkList::RmvNetworkID(CNetworkID* netid, CNetwork* net) { itsNetidMap->Remove(netid, net); }

// AddOnce is used here where AddNetworkID uses Add, as newNet may carry an equal identifier
// already.
void CNetworkList::MoveNetworkID(CNetworkID* netid, CNetwork* net, CNetwork* newNet) {
    itsNetidMap->Remove(netid, net);
    itsNetidMap->AddOnce(netid, newNet);
}

CNetwork* CNetworkList::LookupNetwork(const CNetworkID* netid) const {
    return static_cast<CNetwork*>(itsNetidMap->FirstNet(netid));
}

// The larger mask value counts as the more specific. With 0xFFFF0000 found first and 0xFFFFFF00
// later, the later network replaces the first; in the opposite order the first one stays.
CNetwork* CNetworkList::ContainsAddress(const CNodeAddr* addr) const {
    struct Search {
        const CNodeAddr* addr;
        CNetwork* best;
        UInt32 bestMask;
    } search{addr, nullptr, 0};
    itsNetworks->DoForEach1(
        [](CObject* item, void* data) {
            Search* s = static_cast<Search*>(data);
            // AddNetwork accepts a CNetCollaborator, but this cast requires each listed item to be
            // a CNetwork.
            CNetwork* net = static_cast<CNetwork*>(item);
            CNetworkID* id = net->ContainsAddress(s->addr);
            // Creation order: on equal masks the later network wins.
            if (id && (!s->best || id->GetMask() >= s->bestMask)) {
                s->best = net;
                s->bestMask = id->GetMask();
            }
        },
        &search);
    return search.best;
}

void CNetworkList::BeginMassiveNetworkChanges() {
    itsNetworks->DoForEach1([](CObject* net, void*) { static_cast<CNetwork*>(net)->BeginNetworkChanges(); }, nullptr);
}

void CNetworkList::EndMassiveNetworkChanges() {
    itsNetworks->DoForEach1([](CObject* net, void*) { static_cast<CNetwork*>(net)->EndNetworkChanges(); }, nullptr);
}
