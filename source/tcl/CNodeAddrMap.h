// Finds one object by network address, through a trie of five key bytes:
// the transport, then the 32-bit value high byte first. AppleTalk values
// are shifted right by 8 first, so the socket byte never counts: the
// addresses of one node on its different sockets are one entry.
#pragma once

#include "CNodeAddr.h"
#include "RAddrTrieNode.h"

class CNodeAddrMap : public CObject {
public:
    enum : SInt32 { kTrieDepth = 5 };

    void INodeAddrMap();
    // Empties the trie without disposing the stored objects.
    void Dispose() override;

    // An address already present fails the trie's assertions.
    void Add(const CNodeAddr* addr, void* obj);
    // The object, or NULL when the address's path does not exist.
    void* Remove(const CNodeAddr* addr);
    void* Lookup(const CNodeAddr* addr) const;
    // Stores obj in place of the address's object, which must exist (an
    // assertion otherwise). Allocates nothing, so it cannot fail.
    void Replace(const CNodeAddr* addr, void* obj);
    // Disposes every stored object (framework objects) and empties the trie.
    void DisposeItems();
    // Hands every stored object to release and empties the trie.
    void ReleaseItems(void (*release)(void*));

    static void NodeAddrToTrieStr(const CNodeAddr* addr, UInt8 key[kTrieDepth]);

protected:
    ~CNodeAddrMap() override = default;

private:
    RAddrTrieNode* itsRoot = nullptr;
};
