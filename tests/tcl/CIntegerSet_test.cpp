/*
 * Compares CIntegerSet with std::multiset: in spite of its name it keeps repeated values, sorted
 * as unsigned numbers. One test mixes random additions and lookups, the other fixes the positions
 * that additions broadcast and the lookups at the edges.
 */
#include <random>
#include <set>
#include <vector>

#include "CIntegerSet.h"
#include "TestSupport.h"
#include "support/TestCollab.h"

namespace {

// Positions in the set count from 1 while the vector counts from 0, hence the i - 1.
std::vector<UInt32> Items(CIntegerSet* set) {
    std::vector<UInt32> items(set->GetNumItems());
    for (SInt32 i = 1; i <= set->GetNumItems(); ++i) set->GetArrayItem(&items[i - 1], i);
    return items;
}

TEST(IntegerSetTest, BehavesLikeStdMultiset) {
    CIntegerSet* set = New<CIntegerSet>(&CIntegerSet::IIntegerSet);
    std::multiset<UInt32> model;
    std::mt19937 random(2);
    // Small values with repeats, and the two ends of the unsigned range.
    auto value = [&random]() -> UInt32 {
        // Seven draws in ten fall in 1 to 300, so repeats are common. Values from 0x80000000 up
        // would sort before the small ones if compared as signed.
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
            case 0: return 0;
            case 1: return 0xFFFFFFFF;
            case 2: return 0x80000000u + std::uniform_int_distribution<UInt32>(0, 3)(random);
            default: return std::uniform_int_distribution<UInt32>(1, 300)(random);
        }
    };
    for (int step = 0; step < 1500; ++step) {
        UInt32 n = value();
        // Odd steps only look up, so values that were not added are tried too.
        if (step % 2 == 0) {
            set->AddInteger(n);
            model.insert(n);
        }
        EXPECT_EQ(set->FindInteger(n), model.count(n) > 0) << n;
    }
    EXPECT_EQ(Items(set), std::vector<UInt32>(model.begin(), model.end()));
    set->Dispose();
}

TEST(IntegerSetTest, EqualValuesAndExtremes) {
    CIntegerSet* set = New<CIntegerSet>(&CIntegerSet::IIntegerSet);
    tqtest::ChangeLog log(set);
    set->AddInteger(7);
    set->AddInteger(3);
    set->AddInteger(7);
    EXPECT_EQ(Items(set), (std::vector<UInt32>{3, 7, 7}));
    // The second 7 went in before the first one, at position 2.
    std::vector<tqtest::Change> expected = {{set, 1, 1, 0}, {set, 1, 1, 0}, {set, 1, 2, 0}};
    EXPECT_EQ(log.Take(), expected);
    EXPECT_FALSE(set->FindInteger(5));
    // Above every item while absent, then found once added as the last item.
    EXPECT_FALSE(set->FindInteger(0xFFFFFFFF));
    set->AddInteger(0xFFFFFFFF);
    EXPECT_TRUE(set->FindInteger(0xFFFFFFFF));
    EXPECT_EQ(Items(set).back(), 0xFFFFFFFFu);
    // Falls between 7 and the largest value, while 0 lies below the first item.
    EXPECT_FALSE(set->FindInteger(8));
    EXPECT_FALSE(set->FindInteger(0));
    set->Dispose();
}

}  // namespace
