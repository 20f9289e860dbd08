/*
 * Converts between raw bytes and Base64 text. Encoding turns three bytes at a time into four
 * characters and pads what is left over. Both public decoders share Decode, which draws its values
 * from NextCharBase64 and stops at padding, the end of the text or a full destination.
 */
#include "UBase64.h"

#include <cstddef>

#include "XPlatform.h"

// Reports name the codec's own file.
#undef XSOURCE_FILE
#define XSOURCE_FILE "source/server/UBase64"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// Rounds up to whole groups: 4 bytes give 4 * (6 / 3) = 8 characters. The 64-bit sum keeps n + 2
// from overflowing.
SInt32 UBase64::LengthAsBase64(SInt32 n) {
    return static_cast<SInt32>(4 * ((static_cast<SInt64>(n) + 2) / 3));
}

// The extra 3 cover an incomplete last group: 10 characters give 2 * 3 + 3 = 9.
SInt32 UBase64::ApproxLengthAsRawData(SInt32 n) {
    return static_cast<SInt32>((static_cast<SInt64>(n) / 4) * 3 + 3);
}

char UBase64::Base64Char(UInt8 x) {
    XAssert(x < 64);
    return kAlphabet[x];
}

UInt8 UBase64::CharBase64(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<UInt8>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<UInt8>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<UInt8>(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return kPadValue;
    return kSkipValue;
}

// The end of the text reads as padding, so Decode needs no separate test for a text that stops
// inside a group.
UInt8 UBase64::NextCharBase64(const char** cursor, const char* end) {
    while (*cursor < end) {
        UInt8 v = CharBase64(*(*cursor)++);
        if (v != kSkipValue) return v;
    }
    return kPadValue;
}

SInt32 UBase64::EncodeBase64(const void* data, SInt32 len, char* buf, SInt32 buflen) {
    XAssert(buflen >= LengthAsBase64( len));
    const UInt8* src = static_cast<const UInt8*>(data);
    char* dst = buf;
    for (; len >= 3; len -= 3, src += 3) {
        *dst++ = kAlphabet[src[0] >> 2];
        *dst++ = kAlphabet[((src[0] & 3) << 4) | (src[1] >> 4)];
        *dst++ = kAlphabet[((src[1] & 15) << 2) | (src[2] >> 6)];
        *dst++ = kAlphabet[src[2] & 63];
    }
    // Unused low bits of the last character are zero. The single byte 0x4D gives 0x4D >> 2 = 19
    // and (0x4D & 3) << 4 = 16, hence "TQ==".
    if (len == 1) {
        *dst++ = kAlphabet[src[0] >> 2];
        *dst++ = kAlphabet[(src[0] & 3) << 4];
        *dst++ = '=';
        *dst++ = '=';
    } else if (len == 2) {
        *dst++ = kAlphabet[src[0] >> 2];
        *dst++ = kAlphabet[((src[0] & 3) << 4) | (src[1] >> 4)];
        *dst++ = kAlphabet[(src[1] & 15) << 2];
        *dst++ = '=';
    }
    XAssert(dst - buf <= (ptrdiff_t) buflen);
    return static_cast<SInt32>(dst - buf);
}

SInt32 UBase64::Decode(const char* data, SInt32 len, UInt8* dst, SInt32 max) {
    const char* cursor = data;
    const char* end = data + (len > 0 ? len : 0);
    SInt32 n = 0;
    auto put = [&](unsigned v) {
        if (n >= max) return false;
        dst[n++] = static_cast<UInt8>(v);
        return true;
    };
    for (;;) {
        unsigned x1 = NextCharBase64(&cursor, end);
        unsigned x2 = NextCharBase64(&cursor, end);
        unsigned x3 = NextCharBase64(&cursor, end);
        unsigned x4 = NextCharBase64(&cursor, end);
        // One character holds only six bits, so a byte needs at least two. "TQ==" reads as 19, 16,
        // 64, 64: the first put writes 76 | 1 = 77, then the padding in x3 ends the loop. The cast
        // in put drops high bits already used by the byte before.
        if (x1 == kPadValue || x2 == kPadValue) break;
        if (!put((x1 << 2) | (x2 >> 4)) || x3 == kPadValue) break;
        if (!put((x2 << 4) | (x3 >> 2)) || x4 == kPadValue) break;
        if (!put((x3 << 6) | x4)) break;
    }
    return n;
}

SInt32 UBase64::DecodeBase64(const char* data, SInt32 len, void* buf, SInt32 buflen) {
    XAssert(buflen >= ApproxLengthAsRawData( len));
    return Decode(data, len, static_cast<UInt8*>(buf), buflen);
}

void UBase64::EncodeBase64(const void* data, SInt32 len, unsigned char* str) {
    // Whole groups of three bytes give whole groups of four characters: 63
    // groups fill 252 of the 255 characters, and a 64th group is encoded
    // apart and cut.
    const UInt8* src = static_cast<const UInt8*>(data);
    SInt32 whole = len < 189 ? len : 189;
    SInt32 n = whole > 0 ? EncodeBase64(src, whole, reinterpret_cast<char*>(str + 1), 252) : 0;
    // Only three of the last group's four characters fit after the 252. Up to 191 bytes that cuts
    // off just an "=", and the string still decodes whole; from 192 on, the group's third byte is
    // lost with its fourth character.
    if (len > whole) {
        char last[4];
        EncodeBase64(src + whole, len - whole < 3 ? len - whole : 3, last, 4);
        for (int i = 0; i < 3; ++i) str[1 + n++] = static_cast<unsigned char>(last[i]);
    }
    str[0] = static_cast<unsigned char>(n);
}

void UBase64::DecodeBase64(const char* data, SInt32 len, unsigned char* str) {
    XAssert(data);
    XAssert(len >= 0);
    XAssert(str);
    str[0] = static_cast<unsigned char>(Decode(data, len, str + 1, 255));
}
