// The containers keyed by network identifier: the sorted list, the maps
// and the scratch keeper.
#include <string>
#include <vector>

#include "CNetworkID.h"
#include "CNetworkIDList.h"
#include "CNetworkIDMap.h"
#include "CNetworkIDMultiMap.h"
#include "SKNetworkID.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// The AppleTalk network set at creation is a mere starting value that parsing replaces. The caller
// owns the result until it hands it to a container that takes it over.
CNetworkID* MakeListedID(const std::string& text) {
    CNetworkID* id = New<CNetworkID>([](CNetworkID* n) { n->SetNetworkAT(1, 1); });
    EXPECT_TRUE(id->ParseNetworkID(MakeP(text).data())) << text;
    return id;
}

// An identifier for one test, disposed at its end.
struct ListedID {
    CNetworkID* id;
    explicit ListedID(const std::string& text) : id(MakeListedID(text)) {}
    ~ListedID() { CObject::ForgetCObject(&id); }
    // Lets a ListedID stand wherever a pointer is expected. A temporary one lives to the end of
    // the full expression, long enough for a call such as IsEqual(ListedID("5")), but its pointer
    // must not be kept.
    operator CNetworkID*() const { return id; }
};

UInt32 ListIP(UInt32 a, UInt32 b, UInt32 c, UInt32 d) { return a << 24 | b << 16 | c << 8 | d; }
// The network fills the upper 16 bits and the node the next 8, with the lowest byte zero: network
// 101, node 3 is 0x00650300.
UInt32 ListAT(UInt32 net, UInt32 node) { return net << 16 | node << 8; }

TEST(CNetworkIDList, KeepsIPFirstAndFindsTheNarrowestContainingSubnet) {
    CNetworkIDList* list = New<CNetworkIDList>(&CNetworkIDList::INetworkIDList);
    for (const char* text : {"100 - 101", "10.1.0.0/16", "10.0.0.0/8", "5", "9.0.0.0/8", "10.0.0.0/16"})
        list->AddID(MakeListedID(text));
    std::vector<std::string> order;
    for (SInt32 i = 1; i <= list->GetNumItems(); ++i) {
        Str255 s;
        list->NthNetworkID(i)->GetString(s);
        order.push_back(P(s));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"9.0.0.0/8", "10.0.0.0/8", "10.0.0.0/16", "10.1.0.0/16", "5",
                                               "100 - 101"}));
    list->CheckInvariant();

    SKNodeAddr addr;
    addr->SetNodeAddr(kIPTransport, ListIP(10, 1, 2, 3));
    ListedID want("10.1.0.0/16");
    ASSERT_NE(list->ContainsAddress(addr), nullptr);
    EXPECT_TRUE(list->ContainsAddress(addr)->IsEqual(want));
    addr->SetNodeAddr(kIPTransport, ListIP(11, 1, 2, 3));
    EXPECT_EQ(list->ContainsAddress(addr), nullptr);
    addr->SetNodeAddr(kAppleTalkTransport, ListAT(101, 3));
    EXPECT_TRUE(list->ContainsAddress(addr)->IsEqual(ListedID("100 - 101")));

    EXPECT_EQ(list->FindNetIDIndex(want), 4);
    // The address matches entry 4 but the mask does not, and 0 means not found, as positions count
    // from 1.
    EXPECT_EQ(list->FindNetIDIndex(ListedID("10.1.0.0/17")), 0);
    // Only the kind of network matters: "77" is not listed, yet the first AppleTalk entry, "5" at
    // place 5, is returned. Any IP identifier likewise yields place 1.
    EXPECT_EQ(list->FindNetSameType(ListedID("77")), list->NthNetworkID(5));
    EXPECT_EQ(list->FindNetSameType(ListedID("1.2.3.4/24")), list->NthNetworkID(1));

    // Removal goes by value: the object returned is the one the list held, not the key passed in,
    // and it now belongs to the caller.
    CNetworkID* removed = list->RmvID(want);
    ASSERT_NE(removed, nullptr);
    EXPECT_TRUE(removed->IsEqual(want));
    EXPECT_EQ(list->GetNumItems(), 5);
    EXPECT_EQ(list->RmvID(want), nullptr);
    CObject::ForgetCObject(&removed);  // the caller's once removed
    CObject::ForgetCObject(&list);      // disposes the rest
}

TEST(CNetworkIDList, OfEqualMasksTheLaterContainingIdentifierWins) {
    CNetworkIDList* list = New<CNetworkIDList>(&CNetworkIDList::INetworkIDList);
    list->AddID(MakeListedID("10 - 20"));
    list->AddID(MakeListedID("15 - 30"));
    SKNodeAddr addr;
    // Network 17 lies within both ranges, and the one that sorts later is expected.
    addr->SetNodeAddr(kAppleTalkTransport, ListAT(17, 1));
    EXPECT_TRUE(list->ContainsAddress(addr)->IsEqual(ListedID("15 - 30")));
    CObject::ForgetCObject(&list);
}

TEST(CNetworkIDMap, FindsByIdentifierNotByAddressAlone) {
    CNetworkIDMap* map = New<CNetworkIDMap>(&CNetworkIDMap::INetworkIDMap);
    ListedID wide("10.0.0.0/8"), narrow("10.0.0.0/16"), at("10 - 20"), at2("10 - 21");
    int a = 1, b = 2, c = 3;
    map->Add(wide, &a);
    map->Add(narrow, &b);
    map->Add(at, &c);
    EXPECT_EQ(map->Lookup(ListedID("10.9.9.9/8")), &a);
    EXPECT_EQ(map->Lookup(narrow), &b);
    EXPECT_EQ(map->Lookup(at), &c);
    // "10 - 21" starts like the stored "10 - 20", but the end of the range is part of the key too.
    EXPECT_EQ(map->Lookup(at2), nullptr);
    EXPECT_EQ(map->Remove(narrow), &b);
    EXPECT_EQ(map->Lookup(narrow), nullptr);
    EXPECT_EQ(map->Remove(narrow), nullptr);
    CObject::ForgetCObject(&map);  // the stored values are not objects: never touched

    UInt8 key[CNetworkIDMap::kTrieDepth];
    NetworkIDToTrieStr(ListedID("192.168.1.0/24"), key);
    // The key begins with the four mask bytes, followed by the address, so subnets that share an
    // address but not a mask get different keys.
    EXPECT_EQ(tqtest::Hex(std::string(key, key + 8)), "ffffff00c0a80100");
    NetworkIDToTrieStr(ListedID("258 - 772"), key);
    // An AppleTalk range has zeros in place of the mask, then its two ends as 16-bit numbers, high
    // byte first: 258 is 0x0102 and 772 is 0x0304.
    EXPECT_EQ(tqtest::Hex(std::string(key, key + 8)), "0000000001020304");
}

TEST(CNetworkIDMap, DisposeItemsDisposesTheStoredObjects) {
    CNetworkIDMap* map = New<CNetworkIDMap>(&CNetworkIDMap::INetworkIDMap);
    ListedID key1("10.0.0.0/8"), key2("5");
    map->Add(key1, MakeListedID("1.0.0.0/8"));
    map->Add(key2, MakeListedID("6"));
    // Disposes the stored values and empties the map, which stays usable for lookups. The two keys
    // remain the test's own and go with their ListedID holders.
    map->DisposeItems();  // the leak check sees anything left over
    EXPECT_EQ(map->Lookup(key1), nullptr);
    CObject::ForgetCObject(&map);
}

TEST(CNetworkIDMultiMap, HoldsSeveralNetworksPerIdentifier) {
    CNetworkIDMultiMap* multi = New<CNetworkIDMultiMap>(&CNetworkIDMultiMap::INetworkIDMultiMap);
    // Any framework objects stand for the networks.
    CNetworkID* first = MakeListedID("1");
    CNetworkID* second = MakeListedID("2");
    CNetworkID* third = MakeListedID("3");
    ListedID key("10.0.0.0/24"), other("10.0.0.0/25");

    multi->Add(key, first);
    multi->Add(key, second);
    multi->AddOnce(key, first);
    multi->AddOnce(key, third);
    // Three and not four: AddOnce passes over the first network, which is already there, but adds
    // the third.
    EXPECT_EQ(multi->CountNets(key), 3);
    EXPECT_EQ(multi->FirstNet(key), first);
    EXPECT_EQ(multi->CountNets(other), 0);
    EXPECT_EQ(multi->FirstNet(other), nullptr);

    std::vector<CObject*> seen;
    multi->DoForEach1(
        key, [](CObject* net, void* data) { static_cast<std::vector<CObject*>*>(data)->push_back(net); }, &seen);
    // The walk runs from the last added to the first, whereas FirstNet gives the earliest one
    // still held.
    EXPECT_EQ(seen, (std::vector<CObject*>{third, second, first}));

    // TRUE comes back only from the removal that takes the identifier's last network. FALSE means
    // that others remain or, as in the block below, that the identifier is not there at all.
    EXPECT_FALSE(multi->Remove(key, first));
    EXPECT_EQ(multi->FirstNet(key), second);
    EXPECT_FALSE(multi->Remove(key, second));
    EXPECT_TRUE(multi->Remove(key, third));
    EXPECT_EQ(multi->CountNets(key), 0);
    {
        tqtest::CapturingDebug debug;
        EXPECT_FALSE(multi->Remove(key, third));
        EXPECT_EQ(debug.itsText, "NetworkID does not exist!!\r");
    }
    // Lists left at the end are the map's; the networks never are.
    multi->Add(other, first);
    // The map still holds a list for the other key here, so this checks that disposing it frees
    // that list but leaves the network in it alive.
    CObject::ForgetCObject(&multi);
    for (CNetworkID* net : {first, second, third}) {
        EXPECT_TRUE(CObject::IsCObject(net));
        CObject::ForgetCObject(&net);
    }
}

TEST(SKNetworkID, NestedKeepersHoldDifferentIdentifiers) {
    CNetworkID* saved = nullptr;
    {
        SKNetworkID outer;
        // The bare pointer is kept past the keeper's scope just to compare identities later; it
        // does not hold on to the identifier.
        saved = outer;
        outer->SetNetworkIP(ListIP(10, 0, 0, 0), 0xFF000000);
        {
            SKNetworkID inner;
            EXPECT_NE(inner.Get(), saved);
            inner->SetNetworkAT(5, 5);
            {
                SKNetworkID innermost;
                EXPECT_NE(innermost.Get(), inner.Get());
                EXPECT_NE(innermost.Get(), saved);
            }
        }
        EXPECT_EQ(outer->GetLow(), ListIP(10, 0, 0, 0)) << "an inner keeper must not touch the outer identifier";
    }
    // Given back: the next outermost keeper gets the saved identifier again,
    // also after an exception left the scope.
    try {
        SKNetworkID again;
        EXPECT_EQ(again.Get(), saved);
        SKNetworkID nested;
        // Unwinding destroys the nested keeper and then the outer one, so both identifiers are
        // given back before the keeper below asks for one.
        throw 1;
    } catch (int) {
    }
    SKNetworkID last;
    EXPECT_EQ(last.Get(), saved);
}

}  // namespace
