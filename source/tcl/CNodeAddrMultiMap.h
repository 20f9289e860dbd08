// Finds the devices of an address: each known address holds a linked list
// of its device objects, the one added last first. The map never disposes
// the devices; an address whose list runs empty is removed.
#pragma once

#include "CLList.h"
#include "CNodeAddrMap.h"

class CNodeAddrMultiMap : public CObject {
public:
    void INodeAddrMultiMap();
    // Disposes every list (not the devices), then the map.
    void Dispose() override;

    // Puts node at the front of the address's list; a node already listed
    // is listed again.
    void Add(const CNodeAddr* addr, CObject* node);
    // Takes one listing of node out. An unknown address is only reported
    // to the debug output.
    void Remove(const CNodeAddr* addr, CObject* node);
    // Disposes every list and empties the trie.
    void RemoveAll();

    SInt32 CountNodes(const CNodeAddr* addr) const;
    // The front of the address's list, NULL when the address is unknown.
    CObject* FirstNode(const CNodeAddr* addr) const;
    Boolean Exists(const CNodeAddr* addr, CObject* node) const;
    // Walk the address's list in order, safe against removals from it;
    // nothing or NULL for an unknown address.
    void DoForEach1(const CNodeAddr* addr, CObjectFunc1 fn, void* data);
    CObject* FindNode1(const CNodeAddr* addr, CObjectTest1 test, void* data);

protected:
    ~CNodeAddrMultiMap() override = default;

private:
    CLList* ListOf(const CNodeAddr* addr) const { return static_cast<CLList*>(itsMap->Lookup(addr)); }

    CNodeAddrMap* itsMap = nullptr;
};
