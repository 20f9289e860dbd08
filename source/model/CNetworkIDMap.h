// Finds one object by network identifier, through an address trie of
// eight key bytes (NetworkIDToTrieStr):
//
//     IP          mask (4 bytes), network address (4 bytes)
//     AppleTalk   4 zero bytes, lowest network (2), highest network (2)
//
// all high byte first, so a subnet and its identically addressed wider or
// narrower subnets are different keys. The map keeps the stored objects
// but does not own them: Dispose frees the trie only, DisposeItems
// disposes the objects (framework objects) as well. Adding a key already
// present is an assertion (the trie's).
#pragma once

#include "CObject.h"
#include "RAddrTrieNode.h"

class CNetworkID;

class CNetworkIDMap : public CObject {
public:
    enum : SInt32 { kTrieDepth = 8 };

    // A failed allocation of the trie's root throws -108.
    void INetworkIDMap();
    void Dispose() override;

    void Add(const CNetworkID* netid, void* obj);
    // The object taken out, or NULL when the key is absent.
    void* Remove(const CNetworkID* netid);
    void* Lookup(const CNetworkID* netid) const;
    // Disposes every stored object and empties the trie.
    void DisposeItems();

protected:
    ~CNetworkIDMap() override = default;

private:
    RAddrTrieNode* itsRoot = nullptr;
};

// The key of an identifier of either type; another type is an assertion.
void NetworkIDToTrieStr(const CNetworkID* netid, UInt8 key[CNetworkIDMap::kTrieDepth]);
