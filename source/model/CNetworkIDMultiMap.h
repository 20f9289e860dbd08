// Finds the networks of an identifier: one identifier may belong to
// several networks at once, so each key holds a linked list of networks,
// the one added last in front. The map owns the lists, never the
// networks: Dispose disposes the lists (not the networks) and the trie; a
// key whose list runs empty is removed.
//
// The networks are held as framework objects, as the map model hands
// them in.
#pragma once

#include "CLList.h"
#include "CNetworkIDMap.h"

class CNetworkIDMultiMap : public CObject {
public:
    void INetworkIDMultiMap();
    void Dispose() override;

    // Puts net in front of the key's list, without looking for it there.
    void Add(const CNetworkID* netid, CObject* net);
    // The same, but a network already under the key is not added again.
    void AddOnce(const CNetworkID* netid, CObject* net);
    // Takes net out of the key's list: true when that emptied the list (the
    // key is gone). A missing key is reported to the debug output (false).
    Boolean Remove(const CNetworkID* netid, CObject* net);
    // Disposes every list and empties the trie.
    void RemoveAll();

    // The number of networks under the key, 0 when absent.
    SInt32 CountNets(const CNetworkID* netid) const;
    // The network added first under the key (the back of its list), or
    // NULL.
    CObject* FirstNet(const CNetworkID* netid) const;
    // fn(net, data) for every network under the key, safe against removals.
    void DoForEach1(const CNetworkID* netid, CObjectFunc1 fn, void* data);

protected:
    ~CNetworkIDMultiMap() override = default;

private:
    CLList* ListOf(const CNetworkID* netid) const { return static_cast<CLList*>(itsMap->Lookup(netid)); }

    CNetworkIDMap* itsMap = nullptr;
};
