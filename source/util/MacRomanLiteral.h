// Mac Roman text literals written in UTF-8 source: "° Celsius"_mr is the
// NUL-terminated Mac Roman bytes "\xA1 Celsius", made at compile time. A
// character with no Mac Roman form, or malformed UTF-8, stops the build.
#pragma once

#include <cstddef>

#include "XTypes.h"

namespace macroman_literal {

// Unicode of the bytes 0x80 to 0xFF.
inline constexpr UInt16 kHighHalf[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// ASCII maps to itself; anything else is searched for in kHighHalf, whose index plus 0x80 is the
// byte. The degree sign 0x00B0 is at index 33, giving 0xA1.
constexpr unsigned char FromUnicode(UInt32 u) {
    if (u < 0x80) return static_cast<unsigned char>(u);
    for (int i = 0; i < 128; ++i)
        if (kHighHalf[i] == u) return static_cast<unsigned char>(0x80 + i);
    // A throw reached during constant evaluation is not a constant expression, which is what turns
    // a bad character into a build error.
    throw "character with no Mac Roman form";
}

// Bytes the UTF-8 text s takes in Mac Roman, its NUL included.
template <size_t N>
constexpr size_t Length(const char (&s)[N]) {
    size_t n = 0;
    // N counts the NUL, so the loop stops before it. Each step skips one whole character by its
    // lead byte: "° Celsius" is 10 UTF-8 bytes but 9 characters, so the result is 10 with the NUL.
    for (size_t i = 0; i + 1 < N; ++n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    }
    return n + 1;
}

// Carries a literal's characters as a template argument, since a string literal cannot be one
// itself. The array must stay public for the type to be allowed there.
template <size_t N>
struct Text {
    char utf8[N] = {};
    constexpr Text(const char (&s)[N]) {
        for (size_t i = 0; i < N; ++i) utf8[i] = s[i];
    }
};

template <Text T>
struct Converted {
    static constexpr size_t kSize = Length(T.utf8);
    char bytes[kSize] = {};
    constexpr Converted() {
        size_t out = 0;
        for (size_t i = 0; i + 1 < sizeof T.utf8;) {
            const unsigned char c = static_cast<unsigned char>(T.utf8[i]);
            UInt32 u = c;
            size_t more = 0;
            // Tested from the longest form down; the mask strips the length bits from the lead
            // byte. For 0xC2 0xB0, u starts as 2 and becomes (2 << 6) | 0x30 = 0xB0.
            if (c >= 0xF0) {
                u = c & 0x07;
                more = 3;
            } else if (c >= 0xE0) {
                u = c & 0x0F;
                more = 2;
            } else if (c >= 0xC0) {
                u = c & 0x1F;
                more = 1;
            } else if (c >= 0x80) {
                throw "malformed UTF-8";
            }
            for (size_t k = 1; k <= more; ++k) {
                const unsigned char d = static_cast<unsigned char>(T.utf8[i + k]);
                // This also catches a sequence cut short at the end: the NUL is not a continuation
                // byte, so the loop stops there and never reads past the array.
                if ((d & 0xC0) != 0x80) throw "malformed UTF-8";
                u = (u << 6) | (d & 0x3F);
            }
            // One byte per character, matching the count in Length, so the final NUL lands in the
            // last element of bytes.
            bytes[out++] = static_cast<char>(FromUnicode(u));
            i += more + 1;
        }
        bytes[out] = 0;
    }
};

template <Text T>
inline constexpr Converted<T> kConverted{};

}  // namespace macroman_literal

template <macroman_literal::Text T>
constexpr const char* operator""_mr() {
    // Points into a constant with static storage, so the pointer stays valid for the whole run.
    return macroman_literal::kConverted<T>.bytes;
}
