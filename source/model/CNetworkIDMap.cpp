/*
 * Turns an identifier into an eight-byte key and keeps one object pointer per key in a trie.
 * Adding, removing and finding build the key with the same function, so equal identifiers meet at
 * the same entry.
 */
#include "CNetworkIDMap.h"

#include <new>

#include "CNetworkID.h"
#include "XByteOrder.h"

void NetworkIDToTrieStr(const CNetworkID* netid, UInt8 key[CNetworkIDMap::kTrieDepth]) {
    if (netid->IsIP()) {
        PutBE32(key, netid->GetMask());
        PutBE32(key + 4, netid->GetLow());
    } else if (netid->IsAppleTalk()) {
        PutBE32(key, 0);
        // Networks 5 to 9 give 0x00050009, stored as the bytes 00 05 00 09. Both numbers have to
        // fit 16 bits, or they would run into each other.
        PutBE32(key + 4, netid->GetATNetLo() << 16 | netid->GetATNetHi());
    } else {
        XImpossible();
    }
}

void CNetworkIDMap::INetworkIDMap() {
    itsRoot = new (std::nothrow) RAddrTrieNode;
    if (itsRoot == nullptr) XThrow(kErrMemFull);
}

void CNetworkIDMap::Dispose() {
    if (itsRoot) {
        itsRoot->DisposeNodes(kTrieDepth, 0);
        delete itsRoot;
        itsRoot = nullptr;
    }
    CObject::Dispose();
}

void CNetworkIDMap::Add(const CNetworkID* netid, void* obj) {
    UInt8 key[kTrieDepth];
    NetworkIDToTrieStr(netid, key);
    itsRoot->Add(kTrieDepth, key, obj);
}

void* CNetworkIDMap::Remove(const CNetworkID* netid) {
    UInt8 key[kTrieDepth];
    NetworkIDToTrieStr(netid, key);
    return itsRoot->Remove(kTrieDepth, key);
}

void* CNetworkIDMap::Lookup(const CNetworkID* netid) const {
    UInt8 key[kTrieDepth];
    NetworkIDToTrieStr(netid, key);
    return itsRoot->Lookup(kTrieDepth, key);
}

void CNetworkIDMap::DisposeItems() { itsRoot->DisposeItems(kTrieDepth, 0); }
