/*
 * Encodes and decodes Base64 across calls, with itsHeld and itsRemainder carrying an incomplete
 * group from one call to the next. Whole groups go through EncodeQuantum or DecodeQuantum straight
 * to the stream. Because both directions use the same held bytes, a finish call must come before
 * the object changes direction or starts another text.
 */
#include "RBase64.h"

#include "SKHandleLock.h"
#include "UBase64.h"
#include "XMemory.h"
#include "XPlatform.h"

RBase64::RBase64(CStream* stream) : itsStream(stream) {
    XAssert(stream);
}

// Splits 24 bits into four 6-bit values: 77, 97, 110 give 19, 22, 5, 46, written as "TWFu".
void RBase64::EncodeQuantum(const UInt8* b) {
    itsStream->PutChar(UBase64::Base64Char(b[0] >> 2));
    itsStream->PutChar(UBase64::Base64Char(((b[0] & 3) << 4) | (b[1] >> 4)));
    itsStream->PutChar(UBase64::Base64Char(((b[1] & 15) << 2) | (b[2] >> 6)));
    itsStream->PutChar(UBase64::Base64Char(b[2] & 63));
}

void RBase64::Encode(const void* data, SInt32 len) {
    XAssert(data != NULL);
    const UInt8* src = static_cast<const UInt8*>(data);
    const UInt8* end = src + (len > 0 ? len : 0);
    // Complete the held group first.
    while (itsRemainder > 0 && itsRemainder < 3 && src < end) itsHeld[itsRemainder++] = *src++;
    // If the group is still short here, the input is used up and the loops below do nothing.
    // Otherwise itsRemainder is 0, so the last loop stores at most 2 bytes from the start of
    // itsHeld.
    if (itsRemainder == 3) {
        EncodeQuantum(itsHeld);
        itsRemainder = 0;
    }
    for (; end - src >= 3; src += 3) EncodeQuantum(src);
    while (src < end) itsHeld[itsRemainder++] = *src++;
}

void RBase64::Encode(Handle dataH) {
    XAssert(dataH);
    // Keeps the block from moving while the raw pointer *dataH is in use.
    SKHandleLock lock(dataH);
    Encode(*dataH, XGetHandleSize(dataH));
}

void RBase64::EncodeFinish() {
    const UInt8* b = itsHeld;
    switch (itsRemainder) {
        // One byte fills two characters, the second padded with zero bits: 77 gives "TQ==".
        case 1:
            itsStream->PutChar(UBase64::Base64Char(b[0] >> 2));
            itsStream->PutChar(UBase64::Base64Char((b[0] & 3) << 4));
            itsStream->PutChar('=');
            itsStream->PutChar('=');
            break;
        case 2:
            itsStream->PutChar(UBase64::Base64Char(b[0] >> 2));
            itsStream->PutChar(UBase64::Base64Char(((b[0] & 3) << 4) | (b[1] >> 4)));
            itsStream->PutChar(UBase64::Base64Char((b[1] & 15) << 2));
            itsStream->PutChar('=');
            break;
        default:
            for (int i = 0; i < 4; ++i) itsStream->PutChar('=');
            break;
    }
    itsRemainder = 0;
}

Boolean RBase64::DecodeQuantum(const UInt8* x) {
    const UInt8 pad = UBase64::kPadValue;
    if (x[0] == pad || x[1] == pad) return FALSE;
    itsStream->PutChar(static_cast<char>((x[0] << 2) | (x[1] >> 4)));
    if (x[2] == pad) return FALSE;
    // The cast keeps the low 8 bits: 22 and 5 give 353, stored as 97.
    itsStream->PutChar(static_cast<char>((x[1] << 4) | (x[2] >> 2)));
    if (x[3] == pad) return FALSE;
    itsStream->PutChar(static_cast<char>((x[2] << 6) | x[3]));
    return TRUE;
}

void RBase64::Decode(const void* data, SInt32 len) {
    const char* text = static_cast<const char*>(data);
    for (SInt32 i = 0; i < len; ++i) {
        UInt8 v = UBase64::CharBase64(text[i]);
        if (v == UBase64::kSkipValue) continue;
        if (itsRemainder < 3) {
            itsHeld[itsRemainder++] = v;
            continue;
        }
        // The fourth value completes the group without being stored, as itsHeld has room for
        // three. Clearing itsRemainder before decoding means that after a "=" the next piece
        // starts with a fresh group.
        const UInt8 group[4] = {itsHeld[0], itsHeld[1], itsHeld[2], v};
        itsRemainder = 0;
        if (!DecodeQuantum(group)) return;
    }
}

void RBase64::Decode(Handle dataH) {
    XAssert(dataH);
    SKHandleLock lock(dataH);
    Decode(*dataH, XGetHandleSize(dataH));
}

void RBase64::DecodeFinish() {
    itsRemainder = 0;
}
