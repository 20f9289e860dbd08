/*
 * Compares the 32-bit and 64-bit sets with std::bitset under random operations, then pins down the
 * edges. Bits are numbered from 1 here but from 0 in the model, hence the n - 1 throughout. The
 * generators have fixed seeds, so a failure can be repeated. The 32-bit set works through masks,
 * where a number out of range can yield an empty mask, while the 64-bit set takes bit numbers and
 * asserts their range.
 */
#include <bitset>
#include <climits>
#include <random>

#include "RBitSet.h"
#include "TestSupport.h"

namespace {

TEST(BitSet32Test, BitMask) {
    // The count is n - 1 modulo 64, and counts of 32 to 63 give 0. So 0 becomes 63 and yields 0,
    // 65 becomes 0 and yields 1, and INT32_MIN wraps to INT32_MAX, whose low six bits are 63,
    // yielding 0.
    struct Case {
        SInt32 n;
        UInt32 mask;
    } cases[] = {{1, 1}, {2, 2}, {32, 0x80000000u}, {33, 0}, {64, 0}, {0, 0}, {-5, 0},
                 // The shift count is taken modulo 64.
                 {65, 1}, {66, 2},
                 // The extremes wrap in the count, never in the arithmetic.
                 {INT32_MIN, 0}, {INT32_MIN + 1, 1}, {INT32_MAX, 0}};
    for (const Case& c : cases) EXPECT_EQ(RBitSet32::BitMask(c.n), c.mask) << c.n;
}

TEST(BitSet32Test, EnumeratesLikeStdBitset) {
    std::mt19937 random(6);
    for (int round = 0; round < 300; ++round) {
        RBitSet32 set;
        std::bitset<32> model;
        // Zero is included so that empty sets are walked too, and repeated numbers must leave the
        // set unchanged.
        int count = std::uniform_int_distribution<int>(0, 12)(random);
        for (int i = 0; i < count; ++i) {
            SInt32 n = std::uniform_int_distribution<SInt32>(1, 32)(random);
            set.SetBitMask(RBitSet32::BitMask(n));
            model.set(n - 1);
        }
        for (SInt32 n = 1; n <= 32; ++n) EXPECT_EQ(set.TestBitMask(RBitSet32::BitMask(n)), model.test(n - 1));
        std::vector<SInt32> bits, expected;
        for (SInt32 n = 1; n <= 32; ++n)
            if (model.test(n - 1)) expected.push_back(n);
        // A walk starts from 0 and leaves 0 behind when it ends, so the same variable could begin
        // another.
        SInt32 n = 0;
        while (set.NextBit(&n)) bits.push_back(n);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(bits, expected);
        std::vector<SInt32> byMask;
        // The mask walk follows the same rule. __builtin_ctz is undefined for 0, but the loop body
        // runs only after a bit was found.
        UInt32 mask = 0;
        while (set.NextBitMask(&mask)) byMask.push_back(__builtin_ctz(mask) + 1);
        EXPECT_EQ(mask, 0u);
        EXPECT_EQ(byMask, expected);
    }
}

TEST(BitSet32Test, EdgeCases) {
    RBitSet32 set;
    set.SetBitMask(RBitSet32::BitMask(2) | RBitSet32::BitMask(5));
    SInt32 n = 0;
    EXPECT_TRUE(set.NextBit(&n));
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(set.NextBit(&n));
    EXPECT_EQ(n, 5);
    EXPECT_FALSE(set.NextBit(&n));
    EXPECT_EQ(n, 0);
    // Starting beyond bit 32 ends the walk at once, even at INT32_MAX, where stepping to the next
    // number would overflow.
    n = 40;
    EXPECT_FALSE(set.NextBit(&n));
    EXPECT_EQ(n, 0);
    n = INT32_MAX;
    EXPECT_FALSE(set.NextBit(&n));
    EXPECT_EQ(n, 0);
    n = -1;
    EXPECT_ASSERTION(set.NextBit(&n), "*bitNum >= 0");
    // One shared bit is enough: 0xFF covers bits 2 and 5, although the others in it are clear.
    EXPECT_TRUE(set.TestBitMask(0xFF));
    EXPECT_FALSE(set.TestBitMask(RBitSet32::BitMask(33)));
    // Bit 32 is reachable by masks and the walk ends after it.
    set.SetBitMask(0x80000000u);
    UInt32 mask = RBitSet32::BitMask(5);
    EXPECT_TRUE(set.NextBitMask(&mask));
    EXPECT_EQ(mask, 0x80000000u);
    EXPECT_FALSE(set.NextBitMask(&mask));
    EXPECT_EQ(mask, 0u);
}

TEST(BitSet64Test, BehavesLikeStdBitset) {
    std::mt19937 random(9);
    RBitSet64 set;
    std::bitset<64> model;
    for (int step = 0; step < 3000; ++step) {
        SInt32 n = std::uniform_int_distribution<SInt32>(1, 64)(random);
        switch (std::uniform_int_distribution<int>(0, 5)(random)) {
            case 0: case 1: set.SetBit(n); model.set(n - 1); break;
            case 2: case 3: set.ClearBit(n); model.reset(n - 1); break;
            case 4: EXPECT_EQ(set.TestBit(n), model.test(n - 1)); break;
            case 5:
                // Clearing everything is kept rare, about one step in 42, so the set has time to
                // fill up.
                if (step % 7 == 0) { set.ClearAllBits(); model.reset(); }
                break;
        }
        ASSERT_EQ(set.IsEmpty(), model.none());
        // Word 1 holds bits 33 to 64. It must be widened before the shift, as a 32-bit value
        // cannot be shifted by 32.
        ASSERT_EQ(UInt64(set.GetWord(1)) << 32 | set.GetWord(0), model.to_ullong());
    }
}

TEST(BitSet64Test, WordsAndRange) {
    RBitSet64 set;
    EXPECT_TRUE(set.IsEmpty());
    set.SetBit(33);
    EXPECT_EQ(set.GetWord(0), 0u);
    EXPECT_EQ(set.GetWord(1), 1u);
    set.SetBit(32);
    EXPECT_EQ(set.GetWord(0), 0x80000000u);
    EXPECT_ASSERTION(set.SetBit(65), "bitNum >= 1 && bitNum <= 64");
    EXPECT_ASSERTION(set.SetBit(0), "bitNum >= 1 && bitNum <= 64");
    EXPECT_ASSERTION(set.ClearBit(65), "bitNum >= 1 && bitNum <= 64");
    EXPECT_ASSERTION(set.TestBit(-1), "bitNum >= 1 && bitNum <= 64");
    // Bits 32 and 33 are still set after the refused calls.
    EXPECT_FALSE(set.IsEmpty());
    set.ClearAllBits();
    EXPECT_TRUE(set.IsEmpty());
}

}  // namespace
