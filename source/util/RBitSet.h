// Small sets of bit numbers held in plain words.
//
// RBitSet32 holds bit numbers 1 to 32 in one word, bit n being the mask
// 1 << (n - 1). RBitSet64 holds 1 to 64 in two words: the first for 1 to
// 32, the second for 33 to 64.
#pragma once

#include "XTypes.h"

class RBitSet32 {
public:
    RBitSet32() = default;

    // The mask of bit number n: 1 shifted left by (n - 1) taken modulo 64,
    // which is 0 once that count passes 31 (so 0 and 33 to 64 give 0).
    static UInt32 BitMask(SInt32 n);

    void SetBitMask(UInt32 mask) { itsBits |= mask; }
    // True when any bit of the mask is set.
    Boolean TestBitMask(UInt32 mask) const { return (itsBits & mask) != 0; }

    // The smallest set bit number above *bitNum (at most 32): stores it and
    // returns true; otherwise stores 0 and returns false. Starting from 0
    // and repeating enumerates every set bit.
    Boolean NextBit(SInt32* bitNum) const;
    // The same by masks: the next set bit above *mask (from bit 1 when
    // *mask is 0); 0 and false when there is none.
    Boolean NextBitMask(UInt32* mask) const;

private:
    UInt32 itsBits = 0;
};

class RBitSet64 {
public:
    RBitSet64() = default;

    void ClearAllBits() { itsBits[0] = itsBits[1] = 0; }
    // Bit numbers outside 1 to 64 fail "bitNum >= 1 && bitNum <= 64".
    void SetBit(SInt32 bitNum);
    void ClearBit(SInt32 bitNum);
    Boolean TestBit(SInt32 bitNum) const;
    Boolean IsEmpty() const { return itsBits[0] == 0 && itsBits[1] == 0; }

    // The word holding bit numbers 1 to 32 (index 0) or 33 to 64 (index 1).
    UInt32 GetWord(SInt32 index) const { return itsBits[index & 1]; }

private:
    UInt32 itsBits[2] = {0, 0};
};
