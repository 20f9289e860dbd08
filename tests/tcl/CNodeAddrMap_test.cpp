/*
 * Checks the byte-keyed trie beneath the address map, then the map from a node address to one
 * object, then the multimap from an address to a list of devices. The trie counts its nodes and
 * memory in static counters shared by all tries, so the tests take a baseline first and compare
 * differences. The map turns an address into five key bytes and follows them through the trie; the
 * multimap's nodes show up in the same counters. Random runs compare the trie and the multimap
 * with standard containers as they change. Stored objects remain the caller's unless DisposeItems
 * is called.
 */
#include <array>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "CNodeAddrMap.h"
#include "CNodeAddrMultiMap.h"
#include "SKForgetObject.h"
#include "TestSupport.h"
#include "support/TestCollab.h"

namespace {

using tqtest::DisposedNames;
using tqtest::MakeCollab;
using tqtest::TestCollab;

constexpr UInt32 AT(UInt32 network, UInt32 node, UInt32 socket = 0) { return network << 16 | node << 8 | socket; }
constexpr UInt32 IP(UInt32 a, UInt32 b, UInt32 c, UInt32 d) { return a << 24 | b << 16 | c << 8 | d; }

CNodeAddr* MakeAddr(NodeAddrType transport, UInt32 value) {
    CNodeAddr* addr = New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); });
    addr->SetNodeAddr(transport, value);
    return addr;
}

// The node and memory counters a trie holding exactly these keys must
// show beyond its root: one node per distinct proper prefix, one block per
// node (root included) with two or more children.
struct Expected {
    SInt32 nodes;
    SInt32 memory;
};
template <size_t N>
Expected ExpectedCounters(const std::set<std::array<UInt8, N>>& keys) {
    // The prefixes kept as strings of bytes (g++ 12 at -O3 warns, wrongly,
    // of an overlong read where it compares vectors of bytes).
    std::map<std::string, std::set<UInt8>> children;
    // A key of N bytes has N proper prefixes, of lengths 0 to N - 1, and each maps to the set of
    // bytes that follow it. The empty prefix stands for the root.
    for (const auto& key : keys)
        for (size_t len = 0; len < N; ++len) children[std::string(key.begin(), key.begin() + len)].insert(key[len]);
    SInt32 inner = 0, blocks = 0;
    for (const auto& [prefix, kids] : children) {
        if (!prefix.empty()) ++inner;
        if (kids.size() >= 2) ++blocks;
    }
    // A node costs 8 bytes and a block 1024. Keys 2 10 1 2 3 and 2 10 1 2 4 share four inner
    // nodes, the last with two children: 4 * 8 + 1024 = 1056, beyond the root's own 8.
    return {inner, inner * 8 + blocks * 1024};
}

template <size_t N>
void RunTrieModel(unsigned seed) {
    std::mt19937 random(seed);
    // A small alphabet, so paths share prefixes and nodes switch between
    // the one-child form and blocks.
    auto byte = [&random]() -> UInt8 {
        static const UInt8 alphabet[] = {0, 1, 2, 7, 128, 254, 255};
        return alphabet[std::uniform_int_distribution<int>(0, 6)(random)];
    };
    SInt32 baseNodes = RAddrTrieNode::cNodeCount, baseMemory = RAddrTrieNode::cNodeTotalMemUsed;
    auto* root = new RAddrTrieNode;
    std::map<std::array<UInt8, N>, void*> model;
    std::set<std::array<UInt8, N>> keys;
    // The stored pointers are mere labels: next makes them distinct, and they are compared, never
    // followed.
    static int objects[1];
    uintptr_t next = 1;
    for (int step = 0; step < 2000; ++step) {
        std::array<UInt8, N> key;
        for (auto& b : key) b = byte();
        // A key already present is removed unless the step is a multiple of 3; then it stays and
        // is just looked up, so hits are tested as well as misses.
        if (model.count(key) && step % 3 != 0) {
            void* obj = root->Remove(N, key.data());
            EXPECT_EQ(obj, model[key]);
            model.erase(key);
            keys.erase(key);
        } else if (!model.count(key)) {
            void* obj = reinterpret_cast<char*>(objects) + next++;
            root->Add(N, key.data(), obj);
            model[key] = obj;
            keys.insert(key);
        }
        EXPECT_EQ(root->Lookup(N, key.data()), model.count(key) ? model[key] : nullptr);
        // Rebuilding the prefix sets takes longer as keys gather, so the counters are compared in
        // every 16th step.
        if (step % 16 != 0) continue;
        Expected e = ExpectedCounters(keys);
        // ExpectedCounters leaves the root out; the 1 here and the 8 below put it back.
        ASSERT_EQ(RAddrTrieNode::cNodeCount - baseNodes, 1 + e.nodes) << "step " << step;
        ASSERT_EQ(RAddrTrieNode::cNodeTotalMemUsed - baseMemory, 8 + e.memory) << "step " << step;
    }
    for (const auto& [key, obj] : model) EXPECT_EQ(root->Lookup(N, key.data()), obj);
    ASSERT_FALSE(model.empty());
    // Frees the inner nodes without touching the stored pointers, which are no objects to dispose.
    // The root must be empty before the delete, as its destructor asserts that no child is left.
    root->DisposeNodes(N, 0);
    EXPECT_EQ(root->GetNodeCount(), 0);
    delete root;
    EXPECT_EQ(RAddrTrieNode::cNodeCount, baseNodes);
    EXPECT_EQ(RAddrTrieNode::cNodeTotalMemUsed, baseMemory);
}

TEST(AddrTrieTest, BehavesLikeStdMapWithExactCounters) {
    RunTrieModel<5>(1);
    // The network-identifier maps use eight key bytes.
    RunTrieModel<8>(2);
}

TEST(AddrTrieTest, NodeFormsAndAssertions) {
    SInt32 baseMemory = RAddrTrieNode::cNodeTotalMemUsed;
    RAddrTrieNode node;
    int a = 0, b = 0, c = 0;
    node.SetNode(200, &a);
    EXPECT_EQ(node.GetNode(200), &a);
    EXPECT_EQ(node.GetNode(0), nullptr);
    EXPECT_EQ(RAddrTrieNode::cNodeTotalMemUsed - baseMemory, 8);
    EXPECT_ASSERTION(node.SetNode(200, &b), "((VoidPtrArray) mNodeData)[i] == NULL");
    // The refused second child left the one-child form intact.
    EXPECT_EQ(RAddrTrieNode::cNodeTotalMemUsed - baseMemory, 8);
    EXPECT_EQ(node.GetNode(200), &a);
    // The second child moves the node from the one-child form to a block, which adds 1024 bytes.
    node.SetNode(3, &b);
    EXPECT_EQ(RAddrTrieNode::cNodeTotalMemUsed - baseMemory, 8 + 1024);
    node.SetNode(0, &c);
    EXPECT_EQ(node.GetNodeCount(), 3);
    EXPECT_ASSERTION(node.SetNode(3, &c), "((VoidPtrArray) mNodeData)[i] == NULL");
    // Clearing an empty entry asserts in both forms but on different expressions: here on the
    // block's entry, further down on the single child's index.
    EXPECT_ASSERTION(node.ClearNode(4), "((VoidPtrArray) mNodeData)[i] != NULL");
    node.ClearNode(0);
    node.ClearNode(200);
    // Back to one child, found by scanning the block.
    EXPECT_EQ(RAddrTrieNode::cNodeTotalMemUsed - baseMemory, 8);
    EXPECT_EQ(node.GetNode(3), &b);
    EXPECT_EQ(node.GetNode(200), nullptr);
    EXPECT_ASSERTION(node.ClearNode(200), "mNodeIndex == i");
    EXPECT_ASSERTION(node.InsertNode(3), "GetNode( i) == NULL");
    EXPECT_ASSERTION(node.SetNode(256, &a), "i >= 0 && i < kMaxChildCount");
    EXPECT_ASSERTION(node.SetNode(-1, &a), "i >= 0 && i < kMaxChildCount");
    // Null marks an empty entry, so it can't be stored as a value.
    EXPECT_ASSERTION(node.SetNode(5, nullptr), "value != NULL");
    node.ClearNode(3);
    EXPECT_ASSERTION(node.ClearNode(3), "mNodeCount > 0");

    // Every one of the 256 entries, then back.
    std::vector<int> many(256);
    for (int i = 0; i < 256; ++i) node.SetNode(i, &many[i]);
    EXPECT_EQ(node.GetNodeCount(), 256);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(node.GetNode(i), &many[i]);
    // Leaves just entry 255, so the scan for the remaining child has to reach the very end of the
    // block.
    for (int i = 0; i < 255; ++i) node.ClearNode(i);
    EXPECT_EQ(node.GetNode(255), &many[255]);
    EXPECT_EQ(RAddrTrieNode::cNodeTotalMemUsed - baseMemory, 8);
    // The node is a local, and its destructor would report a child left behind.
    node.ClearNode(255);

    UInt8 key[11] = {0};
    EXPECT_ASSERTION(node.Remove(11, key), "trieDepth <= kMaxTrieDepth");
    EXPECT_ASSERTION(node.Add(5, key, nullptr), "theObject");
    // Depth counts from 0, so 4 is the deepest level of a trie of depth 5.
    EXPECT_ASSERTION(node.DisposeItems(5, 5), "depth <= trieDepth - 1");
    EXPECT_ASSERTION(node.DisposeNodes(5, -1), "depth >= 0");
}

TEST(AddrTrieTest, DestroyingANodeWithChildrenIsReported) {
    auto* node = new RAddrTrieNode;
    int a = 0;
    node->SetNode(1, &a);
    // The list may already hold reports, so the checks below look at those added after this point.
    size_t before = tqtest::RecordedBugReports().size();
    delete node;
    ASSERT_EQ(tqtest::RecordedBugReports().size(), before + 2);
    EXPECT_EQ(tqtest::AssertedExpression(tqtest::RecordedBugReports()[before]), "mNodeData == NULL");
    EXPECT_EQ(tqtest::AssertedExpression(tqtest::RecordedBugReports()[before + 1]), "mNodeCount == 0");
}

TEST(AddrTrieTest, MemoryStats) {
    SInt32 nodes = RAddrTrieNode::cNodeCount, memory = RAddrTrieNode::cNodeTotalMemUsed;
    tqtest::CapturingDebug debug;
    RAddrTrieNode::DumpMemoryStats();
    EXPECT_EQ(debug.itsText, "RAddrTrieNode: cNodeCount = " + std::to_string(nodes) +
                                 "\rRAddrTrieNode: cNodeTotalMemUsed = " + std::to_string(memory) + "\r");
}

class NodeAddrMapTest : public testing::Test {
protected:
    void SetUp() override {
        // Taken before the map is made, so the map's root counts: Nodes() is 1 and Memory() is 8
        // while it is empty.
        itsBaseNodes = RAddrTrieNode::cNodeCount;
        itsBaseMemory = RAddrTrieNode::cNodeTotalMemUsed;
        itsMap = New<CNodeAddrMap>(&CNodeAddrMap::INodeAddrMap);
        DisposedNames().clear();
    }
    void TearDown() override {
        itsMap->Dispose();
        for (CNodeAddr* a : itsAddrs) a->Dispose();
        EXPECT_EQ(RAddrTrieNode::cNodeCount, itsBaseNodes);
        EXPECT_EQ(RAddrTrieNode::cNodeTotalMemUsed, itsBaseMemory);
    }
    CNodeAddr* Addr(NodeAddrType transport, UInt32 value) {
        itsAddrs.push_back(MakeAddr(transport, value));
        return itsAddrs.back();
    }
    SInt32 Nodes() const { return RAddrTrieNode::cNodeCount - itsBaseNodes; }
    SInt32 Memory() const { return RAddrTrieNode::cNodeTotalMemUsed - itsBaseMemory; }

    CNodeAddrMap* itsMap;
    std::vector<CNodeAddr*> itsAddrs;
    SInt32 itsBaseNodes, itsBaseMemory;
};

// The key is the transport byte and then four value bytes, highest first. AppleTalk drops the
// socket by shifting the value right 8 bits: 0x12345678 becomes 00 12 34 56. The octal 0377 is 255
// and stays in the last byte for the Campus transport.
TEST_F(NodeAddrMapTest, KeyBytes) {
    struct Case {
        NodeAddrType transport;
        UInt32 value;
        std::array<UInt8, 5> key;
    } cases[] = {{kIPTransport, IP(10, 1, 2, 3), {2, 10, 1, 2, 3}},
                 {kAppleTalkTransport, AT(0x1234, 0x56, 0x78), {1, 0, 0x12, 0x34, 0x56}},
                 {kCampusTransport, 0377, {4, 0, 0, 0, 0xFF}}};
    for (const Case& c : cases) {
        std::array<UInt8, 5> key;
        CNodeAddrMap::NodeAddrToTrieStr(Addr(c.transport, c.value), key.data());
        EXPECT_EQ(key, c.key);
    }
}

TEST_F(NodeAddrMapTest, SharedPathsAndCounters) {
    int x = 0, y = 0;
    EXPECT_EQ(Nodes(), 1);
    EXPECT_EQ(Memory(), 8);
    CNodeAddr *first = Addr(kIPTransport, IP(10, 1, 2, 3)), *second = Addr(kIPTransport, IP(10, 1, 2, 4));
    // Never added: found nowhere, and nothing is made on the way.
    EXPECT_EQ(itsMap->Lookup(first), nullptr);
    EXPECT_EQ(itsMap->Remove(first), nullptr);
    EXPECT_EQ(Nodes(), 1);
    itsMap->Add(first, &x);
    // Five key bytes need the root and four inner nodes; the fifth byte selects the object in the
    // last of them.
    EXPECT_EQ(Nodes(), 5);
    EXPECT_EQ(Memory(), 5 * 8);
    itsMap->Add(second, &y);
    // The keys differ in the last byte alone, so no node is added, but the last node now has two
    // children and takes a block.
    EXPECT_EQ(Nodes(), 5);
    EXPECT_EQ(Memory(), 5 * 8 + 1024);
    EXPECT_EQ(itsMap->Lookup(first), &x);
    EXPECT_EQ(itsMap->Lookup(second), &y);
    EXPECT_EQ(itsMap->Remove(first), &x);
    EXPECT_EQ(Memory(), 5 * 8);
    EXPECT_EQ(itsMap->Lookup(first), nullptr);
    EXPECT_EQ(itsMap->Lookup(second), &y);
    EXPECT_EQ(itsMap->Remove(second), &y);
    // Removing the last object also removes the nodes that became empty along its path.
    EXPECT_EQ(Nodes(), 1);
    EXPECT_EQ(Memory(), 8);
}

TEST_F(NodeAddrMapTest, TransportsAndSockets) {
    int atObj = 0, ipObj = 0;
    // One node on two sockets is one entry.
    itsMap->Add(Addr(kAppleTalkTransport, AT(5, 7, 0)), &atObj);
    EXPECT_EQ(itsMap->Lookup(Addr(kAppleTalkTransport, AT(5, 7, 253))), &atObj);
    // The socket isn't in the key, so this meets the entry made for socket 0 and must not replace
    // it, as the AppleTalk lookup further down shows.
    EXPECT_ASSERTION(itsMap->Add(Addr(kAppleTalkTransport, AT(5, 7, 4)), &ipObj), "((VoidPtrArray) mNodeData)[i] == NULL");
    EXPECT_EQ(itsMap->Lookup(Addr(kAppleTalkTransport, AT(5, 8))), nullptr);
    // The same 32-bit value under another transport is another entry.
    itsMap->Add(Addr(kIPTransport, AT(5, 7)), &ipObj);
    // The keys differ from the first byte on: 2 0 5 7 0 for IP, 1 0 0 5 7 for AppleTalk.
    EXPECT_EQ(itsMap->Lookup(Addr(kIPTransport, AT(5, 7))), &ipObj);
    EXPECT_EQ(itsMap->Lookup(Addr(kAppleTalkTransport, AT(5, 7))), &atObj);
    EXPECT_EQ(itsMap->Lookup(Addr(kCampusTransport, AT(5, 7))), nullptr);
    EXPECT_EQ(itsMap->Remove(Addr(kAppleTalkTransport, AT(5, 7, 9))), &atObj);
    EXPECT_EQ(itsMap->Remove(Addr(kIPTransport, AT(5, 7))), &ipObj);
}

TEST_F(NodeAddrMapTest, DisposeItemsDisposesTheObjects) {
    itsMap->Add(Addr(kIPTransport, IP(1, 2, 3, 4)), MakeCollab("a"));
    itsMap->Add(Addr(kIPTransport, IP(1, 2, 3, 5)), MakeCollab("b"));
    itsMap->Add(Addr(kCampusTransport, 9), MakeCollab("c"));
    itsMap->DisposeItems();
    // Disposal follows key order: transport 2 before 4, and within it last byte 4 before 5.
    EXPECT_EQ(DisposedNames(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Nodes(), 1);
    EXPECT_EQ(itsMap->Lookup(Addr(kIPTransport, IP(1, 2, 3, 4))), nullptr);
    // Dispose leaves the stored objects alone.
    TestCollab* d = MakeCollab("d");
    itsMap->Add(Addr(kIPTransport, IP(1, 2, 3, 4)), d);
    CObject::ForgetCObject(&itsMap);
    EXPECT_EQ(DisposedNames().size(), 3u);
    d->Dispose();
    // TearDown disposes of itsMap, so the field needs a map again.
    itsMap = New<CNodeAddrMap>(&CNodeAddrMap::INodeAddrMap);
}

class MultiMapTest : public NodeAddrMapTest {
protected:
    void SetUp() override {
        // The base fixture runs first, so its baseline leaves out the multimap's root.
        NodeAddrMapTest::SetUp();
        itsMulti = New<CNodeAddrMultiMap>(&CNodeAddrMultiMap::INodeAddrMultiMap);
        for (const char* name : {"A", "B", "C", "D"}) itsDevices.push_back(MakeCollab(name));
        DisposedNames().clear();
    }
    void TearDown() override {
        itsMulti->Dispose();
        // The devices outlive the index.
        EXPECT_TRUE(DisposedNames().empty());
        for (TestCollab* d : itsDevices) d->Dispose();
        // Runs last, since its counter check holds only once the multimap's nodes are gone as
        // well.
        NodeAddrMapTest::TearDown();
    }
    std::vector<CObject*> Listed(CNodeAddr* addr) {
        std::vector<CObject*> listed;
        // The lambda captures nothing, so it can serve as a plain function pointer; the vector
        // reaches it through the data argument.
        itsMulti->DoForEach1(addr, [](CObject* obj, void* data) { static_cast<std::vector<CObject*>*>(data)->push_back(obj); }, &listed);
        return listed;
    }

    CNodeAddrMultiMap* itsMulti;
    std::vector<TestCollab*> itsDevices;
};

TEST_F(MultiMapTest, NewestFirstAndRemoval) {
    CObject *a = itsDevices[0], *b = itsDevices[1], *c = itsDevices[2];
    CNodeAddr* addr = Addr(kIPTransport, IP(10, 0, 0, 1));
    SInt32 emptyNodes = Nodes(), emptyMemory = Memory();
    itsMulti->Add(addr, a);
    // Another address object with the same value: the list is found by value, not by pointer.
    itsMulti->Add(Addr(kIPTransport, IP(10, 0, 0, 1)), b);
    EXPECT_EQ(itsMulti->FirstNode(addr), b);
    EXPECT_EQ(itsMulti->CountNodes(addr), 2);
    EXPECT_EQ(Listed(addr), (std::vector<CObject*>{b, a}));
    EXPECT_TRUE(itsMulti->Exists(addr, a));
    EXPECT_FALSE(itsMulti->Exists(addr, c));
    auto isA = [](CObject* obj, void* data) -> Boolean { return obj == data; };
    EXPECT_EQ(itsMulti->FindNode1(addr, isA, a), a);
    EXPECT_EQ(itsMulti->FindNode1(addr, isA, c), nullptr);

    // A device not listed under a known address changes nothing.
    itsMulti->Remove(addr, c);
    EXPECT_EQ(itsMulti->CountNodes(addr), 2);
    itsMulti->Remove(addr, a);
    EXPECT_EQ(Listed(addr), std::vector<CObject*>{b});
    itsMulti->Remove(addr, b);
    EXPECT_EQ(itsMulti->CountNodes(addr), 0);
    EXPECT_EQ(itsMulti->FirstNode(addr), nullptr);
    EXPECT_FALSE(itsMulti->Exists(addr, b));
    EXPECT_EQ(itsMulti->FindNode1(addr, isA, b), nullptr);
    EXPECT_TRUE(Listed(addr).empty());
    // The address and its path are gone.
    EXPECT_EQ(Nodes(), emptyNodes);
    EXPECT_EQ(Memory(), emptyMemory);

    tqtest::CapturingDebug debug;
    // An unknown address gives a debug message rather than an assertion, and the failed search
    // leaves no nodes behind.
    itsMulti->Remove(addr, a);
    EXPECT_EQ(debug.itsText, "Address does not exist!!\r");
    EXPECT_EQ(Nodes(), emptyNodes);
}

TEST_F(MultiMapTest, RepeatedListingsRemoveAllAndAssertions) {
    CObject *a = itsDevices[0], *b = itsDevices[1];
    CNodeAddr *one = Addr(kAppleTalkTransport, AT(3, 4)), *two = Addr(kCampusTransport, 2);
    itsMulti->Add(one, a);
    itsMulti->Add(one, a);
    EXPECT_EQ(itsMulti->CountNodes(one), 2);
    // One call takes off one listing, not every listing of the device.
    itsMulti->Remove(one, a);
    EXPECT_EQ(itsMulti->CountNodes(one), 1);
    itsMulti->Add(two, b);
    itsMulti->RemoveAll();
    EXPECT_EQ(itsMulti->CountNodes(one), 0);
    EXPECT_EQ(itsMulti->CountNodes(two), 0);
    // Only the roots are left: this fixture's own map's and the multimap's.
    EXPECT_EQ(Nodes(), 2);
    EXPECT_ASSERTION(itsMulti->Add(nullptr, a), "addr");
    EXPECT_ASSERTION(itsMulti->Add(one, nullptr), "node");
    EXPECT_ASSERTION(itsMulti->Remove(nullptr, a), "addr");
    EXPECT_ASSERTION(itsMulti->Remove(one, nullptr), "node");
    // The index is left holding lists for Dispose to free.
    itsMulti->Add(one, a);
    // TearDown then expects the device undisposed and the node counters back at their baseline.
    itsMulti->Add(two, a);
}

TEST_F(MultiMapTest, BehavesLikeAMapOfLists) {
    std::mt19937 random(12);
    std::vector<CNodeAddr*> addrs;
    for (UInt32 i = 0; i < 6; ++i) addrs.push_back(Addr(kIPTransport, IP(10, 0, i / 3, i)));
    addrs.push_back(Addr(kAppleTalkTransport, AT(10, 0)));
    std::map<size_t, std::deque<CObject*>> model;
    for (int step = 0; step < 2000; ++step) {
        size_t which = std::uniform_int_distribution<size_t>(0, addrs.size() - 1)(random);
        CObject* device = itsDevices[std::uniform_int_distribution<size_t>(0, itsDevices.size() - 1)(random)];
        std::deque<CObject*>& list = model[which];
        if (std::uniform_int_distribution<int>(0, 1)(random)) {
            itsMulti->Add(addrs[which], device);
            list.push_front(device);
        } else if (!list.empty()) {
            // Skipped for an empty list, where the multimap would write its debug message. The
            // device may still be missing from a list that has others.
            itsMulti->Remove(addrs[which], device);
            // find stops at the newest listing, and Remove must pick the same one: taking a from
            // a, b, a leaves b, a.
            auto it = std::find(list.begin(), list.end(), device);
            if (it != list.end()) list.erase(it);
        }
        // All addresses are compared after each step, so a change that spoils another address's
        // list is caught at once.
        for (size_t i = 0; i < addrs.size(); ++i) {
            const std::deque<CObject*>& expected = model[i];
            ASSERT_EQ(Listed(addrs[i]), std::vector<CObject*>(expected.begin(), expected.end())) << "step " << step;
            EXPECT_EQ(itsMulti->FirstNode(addrs[i]), expected.empty() ? nullptr : expected.front());
        }
    }
}

}  // namespace
