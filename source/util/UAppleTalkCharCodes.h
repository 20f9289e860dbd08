// The order of AppleTalk names: case-insensitive over ASCII and the Mac
// Roman letters that have both cases in the character set's first half.
#pragma once

#include <array>

#include "XTypes.h"

class UAppleTalkCharCodes {
public:
    // Maps every byte to the form names are compared in: the identity
    // except that 39 lower-case letters map to their capitals.
    static const std::array<UInt8, 256> cAppleTalkCharCodes;

    // -1, 0 or 1 over the mapped bytes, unsigned; a prefix orders first.
    static SInt32 Compare(const unsigned char* a, const unsigned char* b);
};
