// Base64 between memory buffers and length-prefixed strings, with the
// alphabet and padding of RFC 2045 and no line breaks.
//
// Decoding never fails: bytes outside the alphabet are skipped, the first
// "=" ends the data (whatever follows it is ignored) and an incomplete
// last group yields the whole bytes it holds.
#pragma once

#include "XTypes.h"

class UBase64 {
public:
    enum : UInt8 { kPadValue = 64, kSkipValue = 255 };

    // 4 * ceiling(n / 3): the characters that n bytes encode to.
    static SInt32 LengthAsBase64(SInt32 n);
    // (n / 4) * 3 + 3: room enough for decoding n characters.
    static SInt32 ApproxLengthAsRawData(SInt32 n);

    // Into a buffer of at least LengthAsBase64(len) characters (no NUL is
    // added); the number of characters.
    static SInt32 EncodeBase64(const void* data, SInt32 len, char* buf, SInt32 buflen);
    // Into a buffer of at least ApproxLengthAsRawData(len) bytes; the number
    // of bytes.
    static SInt32 DecodeBase64(const char* data, SInt32 len, void* buf, SInt32 buflen);
    // Into a length-prefixed string, cut at 255 characters or bytes.
    static void EncodeBase64(const void* data, SInt32 len, unsigned char* str);
    static void DecodeBase64(const char* data, SInt32 len, unsigned char* str);

    // The character of a value below 64.
    static char Base64Char(UInt8 x);
    // 0 to 63 for the alphabet, kPadValue for "=", kSkipValue otherwise.
    static UInt8 CharBase64(char c);
    // The value of the next alphabet character or "=" at or after *cursor,
    // which moves behind it; kPadValue at the end of the text.
    static UInt8 NextCharBase64(const char** cursor, const char* end);

private:
    // Decodes up to max bytes into dst; the number written.
    static SInt32 Decode(const char* data, SInt32 len, UInt8* dst, SInt32 max);
};
