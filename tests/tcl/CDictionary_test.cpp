/*
 * Exercises a hash table that stores pointer-sized keys and values in probed slots, and the object
 * mapping that offers the same walks and counts. The first test runs random adds, removes and
 * lookups against a standard multimap. The later ones use small keys with known home slots to pin
 * down growth, probing, deleted slots and refused input. Tables are made through one helper and
 * end with Dispose, which each test calls itself.
 */
#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "CDictionary.h"
#include "CObjectMapping.h"
#include "TestSupport.h"

namespace {

// Keys and values are small numbers carried in the pointer words.
void* W(uintptr_t n) { return reinterpret_cast<void*>(n); }
uintptr_t N(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// With this hash the home slot can be worked out by hand: in a table of 64 slots, key 65 homes at
// slot 1 and key 64 at slot 0. The slot numbers expected below rest on that.
UInt32 IdentityHash(const void* key) { return UInt32(N(key)); }
// Few home slots, long probe runs: collisions are the rule.
UInt32 ClusterHash(const void* key) { return UInt32(N(key) % 5); }
Boolean SameNumber(const void* a, const void* b) { return N(a) == N(b); }

// The equality function is fixed here, so tests vary only the starting size and the hash. The
// caller owns the result and must call Dispose on it.
CDictionary* MakeDictionary(SInt32 size, CDictionary::HashFunc hash) {
    return New<CDictionary>(&CDictionary::IDictionaryX, size, hash, &SameNumber);
}

// Visitor for the table walks: data must point to the vector that receives each item as a number.
void Collect(void* item, void* data) { static_cast<std::vector<uintptr_t>*>(data)->push_back(N(item)); }

TEST(DictionaryTest, BehavesLikeAnUnorderedMultimap) {
    // Both hashes replay the same operations, since the generator is seeded afresh with 5 inside
    // the loop. A failure can therefore be repeated, and one that shows under a single hash points
    // at the probing.
    for (CDictionary::HashFunc hash : {&IdentityHash, &ClusterHash}) {
        std::mt19937 random(5);
        auto pick = [&random](uintptr_t lo, uintptr_t hi) { return std::uniform_int_distribution<uintptr_t>(lo, hi)(random); };
        CDictionary* dict = MakeDictionary(0, hash);
        std::unordered_multimap<uintptr_t, uintptr_t> model;
        // Values are never 0 or all ones; keys repeat.
        uintptr_t nextValue = 1;
        // Two of the four choices add and one removes, so the table gains pairs over the run and
        // has to grow along the way.
        for (int step = 0; step < 6000; ++step) {
            uintptr_t key = pick(1, 150);
            switch (pick(0, 3)) {
                case 0:
                case 1: {
                    dict->AddX(W(key), W(nextValue));
                    // Each stored value is new, so a value alone identifies its pair even when the
                    // key occurs many times.
                    model.emplace(key, nextValue++);
                    break;
                }
                case 2: {
                    // The value removed is the one a lookup finds first.
                    void* found = dict->LookupX(W(key));
                    // Created after the lookup and just before the removal, so the captured text
                    // can come only from RemoveX.
                    tqtest::CapturingDebug debug;
                    dict->RemoveX(W(key));
                    if (found == nullptr) {
                        EXPECT_EQ(model.count(key), 0u);
                        EXPECT_EQ(debug.itsText, "CDictionary::RemoveX failed.\r");
                    } else {
                        auto range = model.equal_range(key);
                        // Which duplicate goes first is up to the dictionary, so the model follows
                        // its choice: it erases the one pair whose value the lookup returned, not
                        // all pairs under the key.
                        auto it = std::find_if(range.first, range.second, [&](const auto& kv) { return kv.second == N(found); });
                        // This has to stop the test, because range.second is not an entry of this
                        // key and must not reach erase.
                        ASSERT_NE(it, range.second) << "lookup returned a value never stored under the key";
                        model.erase(it);
                        EXPECT_EQ(debug.itsText, "");
                    }
                    break;
                }
                case 3: {
                    void* found = dict->LookupX(W(key));
                    auto range = model.equal_range(key);
                    if (range.first == range.second)
                        EXPECT_EQ(found, nullptr);
                    else
                        EXPECT_TRUE(std::any_of(range.first, range.second, [&](const auto& kv) { return kv.second == N(found); }));
                    break;
                }
            }
            ASSERT_EQ(dict->GetKeyCount(), SInt32(model.size()));
        }
        // The walks see exactly the stored pairs.
        std::vector<uintptr_t> keys, values, modelKeys, modelValues;
        dict->DoForKeysX(&Collect, &keys);
        dict->DoForValuesX(&Collect, &values);
        for (const auto& [k, v] : model) modelKeys.push_back(k), modelValues.push_back(v);
        // The two containers walk in unrelated orders, so both sides are sorted before comparing.
        // A key stored three times must also turn up three times in the key walk.
        for (auto* v : {&keys, &values, &modelKeys, &modelValues}) std::sort(v->begin(), v->end());
        EXPECT_EQ(keys, modelKeys);
        EXPECT_EQ(values, modelValues);
        EXPECT_GT(dict->GetSlotCount(), 64);
        dict->Dispose();
    }
}

TEST(DictionaryTest, SizeAndGrowth) {
    CDictionary* small = MakeDictionary(10, &IdentityHash);
    EXPECT_EQ(small->GetSlotCount(), 64);
    small->Dispose();

    CDictionary* dict = MakeDictionary(0, &ClusterHash);
    // All 58 keys crowd into five home slots, yet the table stays at 64. The 59th pair is the one
    // that doubles it.
    for (uintptr_t k = 1; k <= 58; ++k) dict->AddX(W(k), W(k + 1000));
    EXPECT_EQ(dict->GetSlotCount(), 64);
    dict->AddX(W(59), W(1059));
    EXPECT_EQ(dict->GetSlotCount(), 128);
    EXPECT_EQ(dict->GetKeyCount(), 59);
    // Doubling changes where keys belong, so every pair is looked up again to show that none was
    // lost in the move.
    for (uintptr_t k = 1; k <= 59; ++k) EXPECT_EQ(N(dict->LookupX(W(k))), k + 1000) << k;
    dict->Dispose();

    // A request below 64 is raised to 64, as with 10 above, while 300 is taken as it is and not
    // rounded to a power of two.
    CDictionary* big = MakeDictionary(300, &IdentityHash);
    EXPECT_EQ(big->GetSlotCount(), 300);
    big->Dispose();
    EXPECT_XTHROW(MakeDictionary(0x7FFFFFFF, &IdentityHash), kErrMemFull);
}

TEST(DictionaryTest, ProbingPastCollisionsAndDeletedSlots) {
    // Keys 1 and 65 share home slot 1 of 64.
    CDictionary* dict = MakeDictionary(0, &IdentityHash);
    // AddX returns the slot it used. Key 1 gets its home slot 1; key 65 has the same home, finds
    // it occupied and settles in slot 2.
    EXPECT_EQ(dict->AddX(W(1), W(10)), 1);
    EXPECT_EQ(dict->AddX(W(65), W(650)), 2);
    EXPECT_EQ(N(dict->LookupX(W(1))), 10u);
    EXPECT_EQ(N(dict->LookupX(W(65))), 650u);
    // Slot 1 must be marked deleted rather than empty. An empty slot ends a probe, and key 65 in
    // slot 2 would then no longer be found.
    dict->RemoveX(W(1));
    EXPECT_EQ(dict->LookupX(W(1)), nullptr);
    EXPECT_EQ(N(dict->LookupX(W(65))), 650u);
    // The deleted slot is reused by the next key homed there.
    EXPECT_EQ(dict->AddX(W(129), W(1290)), 1);
    EXPECT_EQ(N(dict->LookupX(W(129))), 1290u);
    dict->Dispose();
}

TEST(DictionaryTest, LookupEndsAfterOnePassWithoutEmptySlots) {
    CDictionary* dict = MakeDictionary(0, &IdentityHash);
    // Slots 0 to 57 used and removed, 58 to 63 occupied: nothing is empty.
    for (uintptr_t k = 64; k < 64 + 58; ++k) dict->AddX(W(k), W(1));
    for (uintptr_t k = 64; k < 64 + 58; ++k) dict->RemoveX(W(k));
    for (uintptr_t k = 58; k < 64; ++k) EXPECT_EQ(dict->AddX(W(k), W(2)), SInt32(k));
    // The six new pairs caused no growth although all 64 slots have now been used, so removed
    // pairs do not count towards the limit.
    EXPECT_EQ(dict->GetSlotCount(), 64);
    EXPECT_EQ(dict->LookupX(W(64)), nullptr);
    // Key 1000 homes at slot 40, since 1000 - 15 * 64 = 40. That slot is deleted, not empty, so
    // only the limit of one pass ends the search.
    EXPECT_EQ(dict->LookupX(W(1000)), nullptr);
    EXPECT_EQ(N(dict->LookupX(W(60))), 2u);
    dict->Dispose();
}

TEST(DictionaryTest, RemovingAbsentOrNullKeyAndStoringVacantValues) {
    CDictionary* dict = MakeDictionary(0, &IdentityHash);
    dict->AddX(W(3), W(30));
    {
        tqtest::CapturingDebug debug;
        dict->RemoveX(W(4));
        EXPECT_EQ(debug.itsText, "CDictionary::RemoveX failed.\r");
    }
    EXPECT_EQ(dict->GetKeyCount(), 1);
    // The expected text is the asserted condition as CDictionary spells it, so rewording the
    // assertion there means changing it here.
    EXPECT_ASSERTION(dict->RemoveX(nullptr), "key != NULL");
    // A vacant value would silently lose the pair: refused.
    EXPECT_ASSERTION(dict->AddX(W(5), nullptr), "reinterpret_cast<uintptr_t>(value) != kEmptySlot && reinterpret_cast<uintptr_t>(value) != kDeletedSlot");
    EXPECT_ASSERTION(dict->AddX(W(5), W(CDictionary::kDeletedSlot)), "reinterpret_cast<uintptr_t>(value) != kEmptySlot && reinterpret_cast<uintptr_t>(value) != kDeletedSlot");
    EXPECT_EQ(dict->GetKeyCount(), 1);
    dict->Dispose();
}

TEST(DictionaryTest, FindValueInTableOrder) {
    CDictionary* dict = MakeDictionary(0, &IdentityHash);
    dict->AddX(W(9), W(90));
    dict->AddX(W(2), W(21));
    dict->AddX(W(5), W(51));
    auto odd = [](void* value, void*) -> Boolean { return N(value) % 2 == 1; };
    auto none = [](void*, void*) -> Boolean { return FALSE; };
    // Slots are visited in ascending order: 21 sits in slot 2, 51 in slot 5 and 90 in slot 9, so
    // the first odd value is 21.
    EXPECT_EQ(N(dict->FindValueX(odd, nullptr)), 21u);
    EXPECT_EQ(dict->FindValueX(none, nullptr), nullptr);
    dict->Dispose();
}

// Keys are real objects' addresses, past several doublings.
TEST(ObjectMappingTest, MapsObjectsByIdentity) {
    CObjectMapping* mapping = New<CObjectMapping>(&CObjectMapping::IObjectMapping);
    // The objects stay allocated for the whole test, including those whose mapping is removed, so
    // no address can be reused for a second key.
    std::vector<std::unique_ptr<int>> keys;
    std::unordered_map<void*, uintptr_t> model;
    for (int i = 0; i < 500; ++i) {
        keys.push_back(std::make_unique<int>(i));
        mapping->AddMapping(keys.back().get(), W(i + 1));
        model[keys.back().get()] = i + 1;
    }
    // Removes indices 0, 3, up to 498, which is 167 mappings, and leaves 333.
    for (int i = 0; i < 500; i += 3) {
        mapping->RmvMapping(keys[i].get());
        model.erase(keys[i].get());
    }
    EXPECT_EQ(mapping->GetKeyCount(), SInt32(model.size()));
    for (auto& key : keys) {
        auto it = model.find(key.get());
        // An absent object gives NULL, read here as 0. Stored values start at 1, so the two cases
        // cannot be confused.
        EXPECT_EQ(N(mapping->GetValue(key.get())), it == model.end() ? 0 : it->second);
    }
    std::vector<uintptr_t> values;
    mapping->DoForValues1(&Collect, &values);
    EXPECT_EQ(values.size(), model.size());

    int other = 0;
    EXPECT_EQ(mapping->GetValue(&other), nullptr);
    // Index 1 is not a multiple of 3, so its mapping is still there. An object may be mapped only
    // once, and the refused call must leave the old value, 1 + 1 = 2.
    EXPECT_ASSERTION(mapping->AddMapping(keys[1].get(), W(7)), "GetValue(obj) == NULL");
    EXPECT_EQ(N(mapping->GetValue(keys[1].get())), 2u);
    mapping->Dispose();
}

}  // namespace
