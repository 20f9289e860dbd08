// One node of a 256-way trie keyed by address bytes.
//
// A node with at most one child keeps it inline (the child pointer and its
// key byte); a second child turns the node into a block of 256 child
// pointers, and going back to one child returns it to the inline form.
// Sparse levels, the common case for addresses, thus cost one small node
// each and dense levels index directly. Inner children are nodes; on the
// last level of a trie of `trieDepth` key bytes the children are the
// stored objects.
//
// The counters track live nodes and their memory in fixed units: 8 bytes
// per node and 1024 per 256-entry block.
#pragma once

#include "XTypes.h"

typedef void** VoidPtrArray;

class RAddrTrieNode {
public:
    enum : SInt32 { kMaxChildCount = 256, kMaxTrieDepth = 10 };
    enum : SInt32 { kNodeMemory = 8, kBlockMemory = 1024 };

    RAddrTrieNode();
    // The node must be empty; it is an assertion otherwise.
    ~RAddrTrieNode();
    RAddrTrieNode(const RAddrTrieNode&) = delete;
    RAddrTrieNode& operator=(const RAddrTrieNode&) = delete;

    void* GetNode(SInt32 i) const;
    void SetNode(SInt32 i, void* value);
    void ClearNode(SInt32 i);
    // A new empty node set as child i, which must be free.
    RAddrTrieNode* InsertNode(SInt32 i);
    SInt16 GetNodeCount() const { return mNodeCount; }

    // Key strings are trieDepth bytes.
    void Add(SInt32 trieDepth, const UInt8* key, void* theObject);
    void* Lookup(SInt32 trieDepth, const UInt8* key) const;
    // Puts theObject in place of the object stored under key, which must
    // exist (an assertion otherwise); allocates nothing.
    void Replace(SInt32 trieDepth, const UInt8* key, void* theObject);
    // Takes the object out and frees every node left without children on
    // its path (never this node). NULL when the path does not exist.
    void* Remove(SInt32 trieDepth, const UInt8* key);
    // Empties the subtree below this node, which is at `depth` (0 for the
    // root): DisposeItems disposes the stored objects (framework objects),
    // DisposeNodes leaves them alone.
    void DisposeItems(SInt32 trieDepth, SInt32 depth);
    void DisposeNodes(SInt32 trieDepth, SInt32 depth);
    // As DisposeNodes, handing every stored object to release first.
    void ReleaseItems(SInt32 trieDepth, SInt32 depth, void (*release)(void*));

    static void DumpMemoryStats();

    static SInt32 cNodeCount;
    static SInt32 cNodeTotalMemUsed;

private:
    void EmptySubtree(SInt32 trieDepth, SInt32 depth, void (*release)(void*));

    void* mNodeData = nullptr;
    SInt16 mNodeCount = 0;
    SInt16 mNodeIndex = 0;
};
