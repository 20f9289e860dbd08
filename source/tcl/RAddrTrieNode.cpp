// The trie belongs with the utilities, but disposing the stored objects
// needs the object library, so it is built here under its own name.
#undef XSOURCE_FILE
#define XSOURCE_FILE "source/util/RAddrTrieNode"

#include "RAddrTrieNode.h"

#include <new>

#include "CObject.h"

SInt32 RAddrTrieNode::cNodeCount = 0;
SInt32 RAddrTrieNode::cNodeTotalMemUsed = 0;

// The counters are plain shared statics, adjusted here and in the destructor for a node, and in
// SetNode and ClearNode for its block.
RAddrTrieNode::RAddrTrieNode() {
    ++cNodeCount;
    cNodeTotalMemUsed += kNodeMemory;
}

RAddrTrieNode::~RAddrTrieNode() {
    // Reported, never thrown out of a destructor.
    try {
        XAssertLine(mNodeData == NULL, 50);
    } catch (...) {
        XCatchLog();
    }
    try {
        XAssertLine(mNodeCount == 0, 51);
    } catch (...) {
        XCatchLog();
    }
    // Runs even when a check above failed, since both failures are caught, so the counts still
    // drop with the node.
    --cNodeCount;
    cNodeTotalMemUsed -= kNodeMemory;
}

// mNodeCount alone tells which form mNodeData has: a child pointer up to one child, a block from
// two on. An empty node has a null mNodeData, so it answers null even for i == 0, which matches
// its mNodeIndex.
void* RAddrTrieNode::GetNode(SInt32 i) const {
    if (mNodeCount <= 1) return i == mNodeIndex ? mNodeData : nullptr;
    XAssertLine(i >= 0 && i < kMaxChildCount, 68);
    XAssertLine(mNodeIndex == 0, 69);
    XAssertLine(mNodeData != NULL, 70);
    return ((VoidPtrArray) mNodeData)[i];
}

// Null marks a free slot in both forms, so a null value can't be stored and a taken slot is
// refused, not overwritten.
void RAddrTrieNode::SetNode(SInt32 i, void* value) {
    XAssertLine(i >= 0 && i < kMaxChildCount, 83);
    XAssertLine(value != NULL, 84);
    XAssertLine(mNodeCount >= 0, 85);
    if (mNodeCount == 0) {
        XAssertLine(mNodeData == NULL, 88);
        mNodeData = value;
        mNodeIndex = SInt16(i);
        mNodeCount = 1;
        return;
    }
    if (mNodeCount == 1) {
        // A second child under the same byte is refused before the node
        // changes form, so the failure leaves the node as it was.
        if (i == mNodeIndex) XAssertionFailed("((VoidPtrArray) mNodeData)[i] == NULL", XSOURCE_FILE, 99);
        // The trailing () zeroes the block, which GetNode and the slot check below rely on.
        // Nothing in the node has changed yet if the allocation fails.
        VoidPtrArray block = new (std::nothrow) void*[kMaxChildCount]();
        if (block == nullptr) XThrowException(kErrMemFull, XSOURCE_FILE, 315);
        // With a child under byte 7 and i = 9, the old child moves to block[7], mNodeIndex returns
        // to 0 as GetNode requires of a block, and the shared code below fills block[9] and raises
        // the count to 2.
        block[mNodeIndex] = mNodeData;
        mNodeData = block;
        mNodeIndex = 0;
        cNodeTotalMemUsed += kBlockMemory;
    }
    XAssertLine(mNodeData != NULL, 98);
    XAssertLine(((VoidPtrArray) mNodeData)[i] == NULL, 99);
    XAssertLine(mNodeCount < kMaxChildCount, 100);
    ((VoidPtrArray) mNodeData)[i] = value;
    ++mNodeCount;
}

void RAddrTrieNode::ClearNode(SInt32 i) {
    XAssertLine(mNodeCount > 0, 115);
    XAssertLine(mNodeData != NULL, 116);
    if (mNodeCount == 1) {
        XAssertLine(mNodeIndex == i, 119);
        mNodeData = nullptr;
        mNodeIndex = 0;
        mNodeCount = 0;
        return;
    }
    XAssertLine(((VoidPtrArray) mNodeData)[i] != NULL, 124);
    VoidPtrArray block = (VoidPtrArray) mNodeData;
    block[i] = nullptr;
    // Exactly one entry is left, so the scan must end. Clearing 7 from a node holding 7 and 9
    // stops at j = 9, which becomes the inline child with mNodeIndex 9.
    if (--mNodeCount == 1) {
        SInt32 j = 0;
        while (block[j] == nullptr) ++j;
        mNodeData = block[j];
        mNodeIndex = SInt16(j);
        delete[] block;
        cNodeTotalMemUsed -= kBlockMemory;
    }
}

RAddrTrieNode* RAddrTrieNode::InsertNode(SInt32 i) {
    XAssertLine(i >= 0 && i < kMaxChildCount, 223);
    XAssertLine(GetNode( i) == NULL, 224);
    RAddrTrieNode* node = new (std::nothrow) RAddrTrieNode;
    if (node == nullptr) XThrow(kErrMemFull);
    try {
        SetNode(i, node);
    } catch (...) {
        // The parent never took the node, so it is still owned here; being empty, it passes the
        // destructor's checks.
        delete node;
        throw;
    }
    return node;
}

// The first trieDepth - 1 bytes choose nodes, made on demand, and the last byte chooses the
// object's slot. With depth 4 and key 10, 0, 0, 5, three steps go down and SetNode(5) stores the
// object; a key already in use fails there.
void RAddrTrieNode::Add(SInt32 trieDepth, const UInt8* key, void* theObject) {
    XAssertLine(theObject, 143);
    RAddrTrieNode* node = this;
    for (SInt32 d = 0; d < trieDepth - 1; ++d) {
        RAddrTrieNode* child = static_cast<RAddrTrieNode*>(node->GetNode(key[d]));
        node = child ? child : node->InsertNode(key[d]);
    }
    node->SetNode(key[trieDepth - 1], theObject);
}

void* RAddrTrieNode::Lookup(SInt32 trieDepth, const UInt8* key) const {
    const RAddrTrieNode* node = this;
    for (SInt32 d = 0; d < trieDepth - 1; ++d) {
        node = static_cast<const RAddrTrieNode*>(node->GetNode(key[d]));
        if (node == nullptr) return nullptr;
    }
    return node->GetNode(key[trieDepth - 1]);
}

void RAddrTrieNode::Replace(SInt32 trieDepth, const UInt8* key, void* theObject) {
    XAssertText(theObject, "theObject");
    RAddrTrieNode* node = this;
    for (SInt32 d = 0; d < trieDepth - 1 && node; ++d) node = static_cast<RAddrTrieNode*>(node->GetNode(key[d]));
    XAssertText(node && node->GetNode(key[trieDepth - 1]), "node->GetNode(key) != NULL");
    const SInt32 i = key[trieDepth - 1];
    // The assertion above proved the slot filled, so an inline child is the one under i. The count
    // and form stay the same.
    if (node->mNodeCount == 1)
        node->mNodeData = theObject;
    else
        ((VoidPtrArray) node->mNodeData)[i] = theObject;
}

void* RAddrTrieNode::Remove(SInt32 trieDepth, const UInt8* key) {
    // Keeps the walk inside the fixed path array, where path[d] is the node that key[d] indexes.
    XAssertLine(trieDepth <= kMaxTrieDepth, 166);
    RAddrTrieNode* path[kMaxTrieDepth];
    RAddrTrieNode* node = this;
    for (SInt32 d = 0; d < trieDepth - 1; ++d) {
        path[d] = node;
        node = static_cast<RAddrTrieNode*>(node->GetNode(key[d]));
        if (node == nullptr) return nullptr;
    }
    path[trieDepth - 1] = node;
    void* obj = node->GetNode(key[trieDepth - 1]);
    node->ClearNode(key[trieDepth - 1]);
    // Climbs from the last level while nodes are empty, unhooking each from its parent before
    // deleting it so no slot keeps a dead pointer. A node with another child ends the climb, and d
    // > 0 spares this node.
    for (SInt32 d = trieDepth - 1; d > 0 && path[d]->mNodeCount == 0; --d) {
        path[d - 1]->ClearNode(key[d - 1]);
        delete path[d];
    }
    return obj;
}

// Each slot is cleared before its child is released or descended into. If that returns the node to
// inline form, the remaining child lies above i, so the loop still reaches it; a count of zero
// ends the scan early. Recursion empties a child node before its delete, as the destructor
// demands.
void RAddrTrieNode::EmptySubtree(SInt32 trieDepth, SInt32 depth, void (*release)(void*)) {
    for (SInt32 i = 0; i < kMaxChildCount && mNodeCount > 0; ++i) {
        void* child = GetNode(i);
        if (child == nullptr) continue;
        ClearNode(i);
        if (depth == trieDepth - 1) {
            if (release) release(child);
        } else {
            RAddrTrieNode* node = static_cast<RAddrTrieNode*>(child);
            node->EmptySubtree(trieDepth, depth + 1, release);
            delete node;
        }
    }
}

void RAddrTrieNode::DisposeItems(SInt32 trieDepth, SInt32 depth) {
    XAssertLine(depth >= 0, 244);
    XAssertLine(depth <= trieDepth - 1, 245);
    // The cast from void* adjusts nothing, so the pointers given to Add must be CObject pointers.
    EmptySubtree(trieDepth, depth, [](void* obj) { static_cast<CObject*>(obj)->Dispose(); });
}

void RAddrTrieNode::DisposeNodes(SInt32 trieDepth, SInt32 depth) {
    XAssertLine(depth >= 0, 278);
    XAssertLine(depth <= trieDepth - 1, 279);
    EmptySubtree(trieDepth, depth, nullptr);
}

void RAddrTrieNode::ReleaseItems(SInt32 trieDepth, SInt32 depth, void (*release)(void*)) {
    XAssertLine(depth >= 0, 278);
    XAssertLine(depth <= trieDepth - 1, 279);
    EmptySubtree(trieDepth, depth, release);
}

void RAddrTrieNode::DumpMemoryStats() {
    gDebug->Printf("RAddrTrieNode: cNodeCount = %ld\r", cNodeCount);
    gDebug->Printf("RAddrTrieNode: cNodeTotalMemUsed = %ld\r", cNodeTotalMemUsed);
}
