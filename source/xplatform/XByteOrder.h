// Big-endian reads and writes of stored and transmitted integers.
//
// Everything the system stores or sends keeps the high byte first,
// whatever the host's order. These work byte by byte, so the address need
// not be aligned and the host's own order never matters.
#pragma once

#include "XTypes.h"

inline UInt16 GetBE16(const unsigned char* p) { return UInt16((UInt16(p[0]) << 8) | UInt16(p[1])); }

inline UInt32 GetBE32(const unsigned char* p) {
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}

inline UInt64 GetBE64(const unsigned char* p) { return (UInt64(GetBE32(p)) << 32) | UInt64(GetBE32(p + 4)); }

inline void PutBE16(unsigned char* p, UInt16 v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

inline void PutBE32(unsigned char* p, UInt32 v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline void PutBE64(unsigned char* p, UInt64 v) {
    PutBE32(p, UInt32(v >> 32));
    PutBE32(p + 4, UInt32(v));
}
