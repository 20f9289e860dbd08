// A set of subnet-scan methods for one network identifier (32 bits, one
// per method; empty: no scan). A value: copied freely.
#pragma once

#include "XTypes.h"

class RNetidDiscFlags {
public:
    RNetidDiscFlags(UInt32 bits = 0) : itsBits(bits) {}
    UInt32 Get() const { return itsBits; }
    Boolean IsEmpty() const { return itsBits == 0; }
    // Any of the bits of mask is set.
    Boolean Contains(UInt32 mask) const { return (itsBits & mask) != 0; }
    bool operator==(const RNetidDiscFlags&) const = default;

private:
    UInt32 itsBits;
};
