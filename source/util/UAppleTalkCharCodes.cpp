/*
 * Builds a table that folds lower-case letters to capitals and orders length-prefixed strings by
 * their folded bytes.
 */
#include "UAppleTalkCharCodes.h"

namespace {

constexpr std::array<UInt8, 256> MakeCharCodes() {
    std::array<UInt8, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = UInt8(i);
    for (int c = 'a'; c <= 'z'; ++c) t[c] = UInt8(c - 'a' + 'A');
    // Mac Roman lower case letter, then its capital.
    constexpr UInt8 kPairs[][2] = {
        {0x88, 0xCB}, {0x8A, 0x80}, {0x8B, 0xCC}, {0x8C, 0x81}, {0x8D, 0x82}, {0x8E, 0x83}, {0x96, 0x84},
        {0x9A, 0x85}, {0x9B, 0xCD}, {0x9F, 0x86}, {0xBE, 0xAE}, {0xBF, 0xAF}, {0xCF, 0xCE},
    };
    for (const auto& p : kPairs) t[p[0]] = p[1];
    return t;
}

}  // namespace

const std::array<UInt8, 256> UAppleTalkCharCodes::cAppleTalkCharCodes = MakeCharCodes();

SInt32 UAppleTalkCharCodes::Compare(const unsigned char* a, const unsigned char* b) {
    int n = a[0] < b[0] ? a[0] : b[0];
    // Byte 0 is the length, so characters start at 1. Folding goes to capitals, which matters for
    // punctuation: "a" (0x61) counts as 0x41 and sorts before "_" (0x5F). Lengths decide only when
    // the shared part is equal.
    for (int i = 1; i <= n; ++i) {
        UInt8 ca = cAppleTalkCharCodes[a[i]];
        UInt8 cb = cAppleTalkCharCodes[b[i]];
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a[0] == b[0]) return 0;
    return a[0] < b[0] ? -1 : 1;
}
