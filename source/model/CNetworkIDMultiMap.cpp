/*
 * Files several networks under one identifier by storing a linked list of them as the map's
 * object. The first Add for a key makes the list, later ones extend it, and Remove drops it with
 * its last network, so a key that is present has a non-empty list.
 */
#include "CNetworkIDMultiMap.h"

void CNetworkIDMultiMap::INetworkIDMultiMap() { itsMap = New<CNetworkIDMap>(&CNetworkIDMap::INetworkIDMap); }

void CNetworkIDMultiMap::Dispose() {
    // The map's own Dispose frees the trie only, so the lists have to go first.
    if (itsMap) itsMap->DisposeItems();
    CObject::ForgetCObject(&itsMap);
    CObject::Dispose();
}

void CNetworkIDMultiMap::Add(const CNetworkID* netid, CObject* net) {
    XAssert(net);
    if (CLList* list = ListOf(netid)) {
        list->Prepend(net);
        return;
    }
    CLList* list = New<CLList>(&CLList::ILList);
    try {
        list->Add(net);
        itsMap->Add(netid, list);
    } catch (...) {
        // Until the map has taken the list nothing else refers to it, so a failure in either step
        // must dispose it here.
        list->Dispose();
        throw;
    }
}

void CNetworkIDMultiMap::AddOnce(const CNetworkID* netid, CObject* net) {
    CLList* list = ListOf(netid);
    if (list && list->Includes(net)) return;
    Add(netid, net);
}

Boolean CNetworkIDMultiMap::Remove(const CNetworkID* netid, CObject* net) {
    CLList* list = ListOf(netid);
    if (list == nullptr) {
        gDebug->Printf("NetworkID does not exist!!\r");
        return FALSE;
    }
    list->Remove(net);
    if (!list->IsEmpty()) return FALSE;
    itsMap->Remove(netid);
    list->Dispose();
    return TRUE;
}

void CNetworkIDMultiMap::RemoveAll() { itsMap->DisposeItems(); }

SInt32 CNetworkIDMultiMap::CountNets(const CNetworkID* netid) const {
    CLList* list = ListOf(netid);
    return list ? list->GetNumItems() : 0;
}

CObject* CNetworkIDMultiMap::FirstNet(const CNetworkID* netid) const {
    CLList* list = ListOf(netid);
    // Adding A, B and C leaves the list as C, B, A, so the back holds A.
    return list ? list->LastItem() : nullptr;
}

void CNetworkIDMultiMap::DoForEach1(const CNetworkID* netid, CObjectFunc1 fn, void* data) {
    if (CLList* list = ListOf(netid)) list->DoForEach1(fn, data);
}
