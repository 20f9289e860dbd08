// Looks for a pattern in data that arrives in pieces of any size, without
// keeping the data: a match that spans pieces is found through the heads
// of the pattern that earlier pieces ended with.
//
// Only the pattern's first 64 bytes are looked for (kMaxPattern), so that
// every head a piece can end with has a bit in a 64-bit set. Case is
// folded for ASCII letters only when asked. A match forgets the heads; the
// pattern may change between pieces (the heads then refer to the new
// one). An empty pattern is found in any piece.
#pragma once

#include "RBitSet.h"
#include "XTypes.h"

class RStreamSearch {
public:
    enum : SInt32 { kMaxPattern = 64 };

    // True when the pattern ends in this piece, started here or in an
    // earlier one since the last match or Reset.
    Boolean Search(const unsigned char* pattern, SInt32 patternLength, Boolean ignoreCase, const unsigned char* data,
                   SInt32 length);
    void Reset() { itsPartial.ClearAllBits(); }

private:
    // Bit k: the data so far ends with the pattern's first k bytes.
    RBitSet64 itsPartial;
};
