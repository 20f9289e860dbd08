// Finds the devices of an address: each known address holds a linked list
// of its device objects, the one added last first. The map never disposes
// the devices; an address whose list runs empty is removed.
//
// An address with one device, the common case, holds the device itself
// rather than a list of one: a map of many devices would otherwise spend a
// list and a list node on each. The list is made when a second device
// joins and stays until the address is empty, so a walk of the list never
// sees it replaced under it.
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
    // What the trie holds for an address: a device, or a list tagged in
    // its lowest bit (objects are aligned, so the bit is free).
    struct Entry {
        CObject* node = nullptr;
        CLList* list = nullptr;
        Boolean IsEmpty() const { return node == nullptr && list == nullptr; }
    };
    Entry EntryOf(const CNodeAddr* addr) const;
    static void* Tagged(CLList* list);
    static void DisposeListEntry(void* stored);

    CNodeAddrMap* itsMap = nullptr;
};
