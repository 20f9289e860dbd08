/*
 * Turns an address into five key bytes and runs every operation on the trie under that key.
 * INodeAddrMap must have made the root first, because the operations use it without a test. The
 * stored objects stay the caller's unless DisposeItems or ReleaseItems is called.
 */
#include "CNodeAddrMap.h"

#include <new>

void CNodeAddrMap::NodeAddrToTrieStr(const CNodeAddr* addr, UInt8 key[kTrieDepth]) {
    UInt32 value = addr->GetAddress();
    // AppleTalk 12/34 is stored as 0x000C2200; shifted it is 0x0C22, and the key becomes 1, 0, 0,
    // 12, 34.
    if (addr->IsAppleTalk()) value >>= 8;
    key[0] = UInt8(addr->GetTransport());
    key[1] = UInt8(value >> 24);
    key[2] = UInt8(value >> 16);
    key[3] = UInt8(value >> 8);
    key[4] = UInt8(value);
}

void CNodeAddrMap::INodeAddrMap() {
    itsRoot = new (std::nothrow) RAddrTrieNode;
    if (itsRoot == nullptr) XThrowException(kErrMemFull, XSOURCE_FILE, 82);
}

void CNodeAddrMap::Dispose() {
    // The root is NULL when INodeAddrMap threw and New disposed the half-made map.
    if (itsRoot) {
        itsRoot->DisposeNodes(kTrieDepth, 0);
        delete itsRoot;
        itsRoot = nullptr;
    }
    CObject::Dispose();
}

void CNodeAddrMap::Add(const CNodeAddr* addr, void* obj) {
    UInt8 key[kTrieDepth];
    NodeAddrToTrieStr(addr, key);
    itsRoot->Add(kTrieDepth, key, obj);
}

void* CNodeAddrMap::Remove(const CNodeAddr* addr) {
    UInt8 key[kTrieDepth];
    NodeAddrToTrieStr(addr, key);
    return itsRoot->Remove(kTrieDepth, key);
}

void* CNodeAddrMap::Lookup(const CNodeAddr* addr) const {
    UInt8 key[kTrieDepth];
    NodeAddrToTrieStr(addr, key);
    return itsRoot->Lookup(kTrieDepth, key);
}

void CNodeAddrMap::Replace(const CNodeAddr* addr, void* obj) {
    UInt8 key[kTrieDepth];
    NodeAddrToTrieStr(addr, key);
    itsRoot->Replace(kTrieDepth, key, obj);
}

void CNodeAddrMap::DisposeItems() { itsRoot->DisposeItems(kTrieDepth, 0); }

void CNodeAddrMap::ReleaseItems(void (*release)(void*)) { itsRoot->ReleaseItems(kTrieDepth, 0, release); }
