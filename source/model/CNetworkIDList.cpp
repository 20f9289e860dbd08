/*
 * Keeps a network's identifiers in sorted order and finds them by binary search, all through one
 * comparison function. Adding and exact lookup both start from the position BinarySearch returns;
 * FindEqualIndex settles whether the identifier there is really equal, and the find and remove
 * calls build on its answer. Searches by type or by contained address cannot use the order and
 * walk the whole list.
 */
#include "CNetworkIDList.h"

#include "CNetworkID.h"

namespace {

// Items are object pointers; the key of a search has the same form.
SInt32 myCompareNetids(const void* a, const void* b) {
    return CNetworkID::Compare(*static_cast<CNetworkID* const*>(a), *static_cast<CNetworkID* const*>(b));
}

}  // namespace

void CNetworkIDList::INetworkIDList() { IList(); }

void CNetworkIDList::Dispose() {
    DisposeItems();
    CList::Dispose();
}

void CNetworkIDList::AddID(CNetworkID* netid) {
    XAssert(netid);
    const SInt32 index = FindInsertionIndex(netid);
    XAssert(index >= 1 && index <= numItems + 1);
    InsertAt(netid, index);
}

SInt32 CNetworkIDList::FindInsertionIndex(const CNetworkID* netid) { return BinarySearch(&netid, myCompareNetids); }

Boolean CNetworkIDList::FindEqualIndex(const CNetworkID* netid, SInt32* index) {
    const SInt32 i = BinarySearch(&netid, myCompareNetids);
    // The search yields an insertion position, which may be numItems + 1 or hold a larger
    // identifier; both mean not found. The range test has to come first, since there is no item to
    // read past the end.
    if (i <= numItems && NthNetworkID(i)->IsEqual(netid)) {
        *index = i;
        return TRUE;
    }
    return FALSE;
}

SInt32 CNetworkIDList::FindNetIDIndex(const CNetworkID* netid) {
    SInt32 index = 0;
    return FindEqualIndex(netid, &index) ? index : 0;
}

CNetworkID* CNetworkIDList::FindNetID(const CNetworkID* netid) {
    const SInt32 index = FindNetIDIndex(netid);
    return index ? NthNetworkID(index) : nullptr;
}

CNetworkID* CNetworkIDList::RmvID(const CNetworkID* netid) {
    const SInt32 index = FindNetIDIndex(netid);
    if (index == 0) return nullptr;
    CNetworkID* stored = NthNetworkID(index);
    RmvIDIndex(index);
    return stored;
}

void CNetworkIDList::RmvIDIndex(SInt32 index) { DeleteItem(index); }

CNetworkID* CNetworkIDList::NthNetworkID(SInt32 index) const { return static_cast<CNetworkID*>(NthItem(index)); }

CNetworkID* CNetworkIDList::FindNetSameType(const CNetworkID* netid) const {
    for (SInt32 i = 1; i <= numItems; ++i)
        if (NthNetworkID(i)->GetType() == netid->GetType()) return NthNetworkID(i);
    return nullptr;
}

CNetworkID* CNetworkIDList::ContainsAddress(const CNodeAddr* addr) const {
    CNetworkID* best = nullptr;
    for (SInt32 i = 1; i <= numItems; ++i) {
        CNetworkID* netid = NthNetworkID(i);
        if (netid->ContainsAddr(addr) && (best == nullptr || netid->GetMask() >= best->GetMask())) best = netid;
    }
    return best;
}

void CNetworkIDList::CheckInvariant() { XAssert(IsArraySorted( myCompareNetids)); }
