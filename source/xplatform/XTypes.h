// Basic types shared by every part of the system.
//
// The system's "long" and "short" are 32 and 16 bits on every platform, so
// interfaces use these fixed-width names and never plain long.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int8_t SInt8;
typedef uint8_t UInt8;
typedef int16_t SInt16;
typedef uint16_t UInt16;
typedef int32_t SInt32;
typedef uint32_t UInt32;
typedef int64_t SInt64;
typedef uint64_t UInt64;

typedef unsigned char Boolean;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef char* Ptr;
typedef char** Handle;
typedef UInt32 OSType;
typedef UInt32 ResType;
typedef SInt16 OSErr;
typedef SInt32 OSStatus;

// Length-prefixed strings: byte 0 holds the length, at most 255.
typedef unsigned char Str255[256];
typedef unsigned char Str63[64];
typedef unsigned char Str31[32];
typedef unsigned char Str15[16];
typedef unsigned char* StringPtr;
typedef const unsigned char* ConstStr255Param;
typedef unsigned char** StringHandle;

// Four-character codes, packed high byte first ("vers" is 0x76657273).
constexpr UInt32 FourCC(const char (&s)[5]) {
    return (UInt32(UInt8(s[0])) << 24) | (UInt32(UInt8(s[1])) << 16) |
           (UInt32(UInt8(s[2])) << 8) | UInt32(UInt8(s[3]));
}

// A length-prefixed string literal with static storage: "text"_p.
template <size_t N>
struct PStrLiteral {
    static_assert(N <= 256, "a length-prefixed string holds at most 255 bytes");
    unsigned char data[N] = {};
    constexpr PStrLiteral(const char (&s)[N]) {
        data[0] = static_cast<unsigned char>(N - 1);
        for (size_t i = 0; i + 1 < N; ++i)
            data[i + 1] = static_cast<unsigned char>(s[i]);
    }
};

template <PStrLiteral S>
constexpr const unsigned char* operator""_p() {
    return S.data;
}
