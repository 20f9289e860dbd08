/*
 * Finds, sets and tests numbered bits in 32-bit words. Bit numbers start at 1, so each shift uses
 * the number minus one. The two search methods share a cursor pattern: the caller passes back the
 * last result, and 0 both starts a search and marks its end.
 */
#include "RBitSet.h"

#include "XPlatform.h"

#define XAssertAt(expr, line) ((expr) ? (void)0 : XAssertionFailed(#expr, XSOURCE_FILE, (line)))

UInt32 RBitSet32::BitMask(SInt32 n) {
    // In unsigned arithmetic: n - 1 must not overflow for the smallest n.
    UInt32 shift = (UInt32(n) - 1) & 63;
    // Shifting a 32-bit value by 32 or more is undefined, hence the test. For n = 0 the count
    // wraps to 63 and the mask is 0.
    return shift > 31 ? 0 : UInt32(1) << shift;
}

Boolean RBitSet32::NextBit(SInt32* bitNum) const {
    XAssertAt(*bitNum >= 0, 18);
    // Counting from the bit after *bitNum, in a range where that cannot
    // overflow.
    for (SInt32 n = *bitNum < 32 ? *bitNum + 1 : 33; n <= 32; ++n) {
        if (itsBits & (UInt32(1) << (n - 1))) {
            *bitNum = n;
            return TRUE;
        }
    }
    *bitNum = 0;
    return FALSE;
}

Boolean RBitSet32::NextBitMask(UInt32* mask) const {
    // The top bit shifts out to 0, which ends the loop.
    for (UInt32 m = *mask == 0 ? 1 : *mask << 1; m != 0; m <<= 1) {
        if (itsBits & m) {
            *mask = m;
            return TRUE;
        }
    }
    *mask = 0;
    return FALSE;
}

void RBitSet64::SetBit(SInt32 bitNum) {
    XAssertAt(bitNum >= 1 && bitNum <= 64, 83);
    // Bit 33 gives word 1, shift 0.
    itsBits[(bitNum - 1) / 32] |= UInt32(1) << ((bitNum - 1) % 32);
}

void RBitSet64::ClearBit(SInt32 bitNum) {
    XAssertAt(bitNum >= 1 && bitNum <= 64, 99);
    itsBits[(bitNum - 1) / 32] &= ~(UInt32(1) << ((bitNum - 1) % 32));
}

Boolean RBitSet64::TestBit(SInt32 bitNum) const {
    XAssertAt(bitNum >= 1 && bitNum <= 64, 115);
    return (itsBits[(bitNum - 1) / 32] & (UInt32(1) << ((bitNum - 1) % 32))) != 0;
}
