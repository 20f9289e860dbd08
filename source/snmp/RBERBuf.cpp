// The BER pieces of SNMP: tags, lengths, integers, strings, identifiers
// and addresses.
#include "RBERBuf.h"

#include <cstring>
#include <new>

#include "RIPv4Address.h"
#include "RSNMPObjectID.h"
#include "XByteOrder.h"
#include "XPlatform.h"

// ---------------------------------------------------------------------------
// Construction

RBERBuf::RBERBuf(SInt32 size) : itsStart(nullptr), itsSize(size), itsCursor(nullptr), itsEnd(nullptr), itsOwned(TRUE) {
    XAssert(size >= 0);
    // The extra byte lies beyond itsEnd and is not part of the usable range. The nothrow form
    // returns null on failure, which the next line turns into the exception.
    itsStart = new (std::nothrow) unsigned char[size_t(size) + 1];
    XThrowIfNULL(itsStart);
    itsCursor = itsStart;
    itsEnd = itsStart + size;
}

RBERBuf::RBERBuf(unsigned char* bytes, SInt32 size)
    : itsStart(bytes), itsSize(size), itsCursor(bytes), itsEnd(bytes + size), itsOwned(FALSE) {
    XAssert(size >= 0);
    XAssert(bytes != NULL || size == 0);
}

RBERBuf::~RBERBuf() {
    // A buffer over the caller's bytes must leave them alone.
    if (itsOwned) delete[] itsStart;
    itsCursor = nullptr;
}

// Both compare a count with what is left, so no pointer is ever formed
// beyond the range.
void RBERBuf::NeedRoom(SInt32 n) const {
    if (n > itsEnd - itsCursor) ThrowBERError(kBERErrNoRoom);
}

void RBERBuf::NeedBytes(SInt32 n) const {
    if (n > itsEnd - itsCursor) ThrowBERError(kBERErrPastEnd);
}

unsigned char* RBERBuf::DecodeRaw(SInt32 n) {
    // A negative count would pass NeedBytes and move the cursor backwards, so it is refused first.
    if (n < 0) ThrowBERError(kBERErrPastEnd);
    NeedBytes(n);
    unsigned char* p = itsCursor;
    itsCursor += n;
    return p;
}

// ---------------------------------------------------------------------------
// Tags and lengths

void RBERBuf::EncodeTag(UInt8 tag) {
    // A tag is always followed by a length.
    NeedRoom(2);
    *itsCursor++ = tag;
}

void RBERBuf::DecodeTag(UInt8& tag) {
    NeedBytes(1);
    tag = *itsCursor++;
}

// DecodeTag has moved past the byte before the comparison, so a mismatch can't be retried with
// another tag.
void RBERBuf::ExpectTag(UInt8 tag) {
    UInt8 found;
    DecodeTag(found);
    if (found != tag) ThrowBERError(kBERErrUnexpectedTag);
}

void RBERBuf::EncodeLength(SInt32 len) {
    XAssert(len >= 0);
    SInt32 lengthBytes;
    if (len <= 127)
        lengthBytes = 1;
    else if (len <= 255)
        lengthBytes = 2;
    else if (len <= 65535)
        lengthBytes = 3;
    else
        ThrowBERError(kBERErrNoRoom);
    SInt32 room = GetRemaining();
    // Checks the contents' room together with the length bytes, which is why the callers copy
    // their contents without a check of their own. With 10 bytes left, a len of 9 fits and a len
    // of 10 does not.
    if (room < lengthBytes || room - lengthBytes < len) ThrowBERError(kBERErrNoRoom);
    if (lengthBytes == 1) {
        *itsCursor++ = UInt8(len);
    } else if (lengthBytes == 2) {
        *itsCursor++ = 0x81;
        *itsCursor++ = UInt8(len);
    } else {
        *itsCursor++ = 0x82;
        // High byte first: 300 is written as 82 01 2C.
        PutBE16(itsCursor, UInt16(len));
        itsCursor += 2;
    }
}

// Longer forms than necessary are accepted, so 81 05 reads as 5. Without check, the caller must
// itself compare len with the bytes that remain.
void RBERBuf::DecodeLength(SInt32& len, Boolean check) {
    NeedBytes(1);
    UInt8 first = *itsCursor++;
    SInt32 value;
    if (first < 0x80) {
        value = first;
    } else if (first == 0x81) {
        NeedBytes(1);
        value = *itsCursor++;
    } else if (first == 0x82) {
        NeedBytes(2);
        value = GetBE16(itsCursor);
        itsCursor += 2;
    } else {
        // The indefinite form and lengths of three bytes or more.
        ThrowBERError(kBERErrNoRoom);
    }
    if (check) NeedBytes(value);
    len = value;
}

// Adds the tag byte and the one to three length bytes: contents of 127 bytes make 129, contents of
// 128 make 131.
SInt32 RBERBuf::LengthTLV(SInt32 n) const {
    SInt32 c = GetWritten() + n;
    if (c <= 127) return c + 2;
    if (c <= 255) return c + 3;
    return c + 4;
}

// ---------------------------------------------------------------------------
// Integers

void RBERBuf::EncodeInteger(SInt64 value) {
    // Drop leading bytes while the nine top bits of what remains are all
    // 0 or all 1: the byte after carries the sign.
    SInt32 n = 8;
    // Stops at the shortest form that keeps the sign: 127 takes one byte (7F), 128 needs two (00
    // 80), and -128 again fits in one (80).
    while (n > 1) {
        SInt64 top = value >> (8 * (n - 1) - 1);
        if (top != 0 && top != -1) break;
        --n;
    }
    EncodeLength(n);
    UInt64 bits = UInt64(value);
    for (SInt32 i = n - 1; i >= 0; --i) *itsCursor++ = UInt8(bits >> (8 * i));
}

void RBERBuf::EncodeLV(SInt32 value) { EncodeInteger(value); }

void RBERBuf::EncodeLV(SInt64 value) { EncodeInteger(value); }

// Widening to 64 bits first keeps the value positive, so 0xFFFFFFFF is written as 00 FF FF FF FF
// and not as -1.
void RBERBuf::EncodeUnsignedLV(UInt32 value) { EncodeInteger(SInt64(value)); }

void RBERBuf::EncodeUnsignedLV(UInt64 value) {
    if (value >> 63 == 0) {
        EncodeInteger(SInt64(value));
        return;
    }
    // With the top bit set the value would read as negative, so a zero byte goes in front of its
    // eight bytes.
    EncodeLength(9);
    *itsCursor++ = 0;
    PutBE64(itsCursor, value);
    itsCursor += 8;
}

SInt64 RBERBuf::DecodeInteger(SInt32 maxLen) {
    SInt32 len;
    DecodeLength(len, TRUE);
    // maxLen is one more than the value's width: 5 for 32 bits, 9 for 64. Length 0 is refused
    // because p[0] is read below.
    if (len < 1 || len > maxLen) ThrowBERError(kBERErrIntegerLength);
    const unsigned char* p = itsCursor;
    itsCursor += len;
    // The longest form carries a byte in front of the value (the 00 of an
    // unsigned value with its top bit set); it is not examined.
    if (len == maxLen) {
        ++p;
        --len;
    }
    // Starting from all ones or all zeros extends the sign as the bytes shift in: the single byte
    // FE gives -2.
    UInt64 bits = (p[0] & 0x80) ? ~UInt64(0) : 0;
    for (SInt32 i = 0; i < len; ++i) bits = (bits << 8) | p[i];
    return SInt64(bits);
}

// Keeps the low 32 bits. For 00 FF FF FF FF, DecodeInteger skips the 00 and returns -1, which
// becomes 0xFFFFFFFF in the unsigned form and -1 in this one.
void RBERBuf::DecodeLV(SInt32& value) { value = SInt32(UInt32(UInt64(DecodeInteger(5)))); }

void RBERBuf::DecodeLV(UInt32& value) { value = UInt32(UInt64(DecodeInteger(5))); }

void RBERBuf::DecodeLV(SInt64& value) { value = DecodeInteger(9); }

// ---------------------------------------------------------------------------
// Strings, identifiers, addresses

void RBERBuf::EncodeLV(const unsigned char* bytes, SInt32 n) {
    EncodeLength(n);
    if (n > 0) {
        // memmove allows the source to overlap the place written, for example when it lies in the
        // same block.
        memmove(itsCursor, bytes, size_t(n));
        itsCursor += n;
    }
}

// The pointer refers to this buffer's own block, so it must not be used after that block is gone.
// DecodeLength has already checked that all len bytes are there.
void RBERBuf::DecodeLV(unsigned char*& bytes, SInt32& n) {
    SInt32 len;
    DecodeLength(len, TRUE);
    bytes = itsCursor;
    itsCursor += len;
    n = len;
}

void RBERBuf::EncodeLV(const RSNMPObjectID& oid) { EncodeLV(oid.GetDataPtr(), oid.GetDataLen()); }

void RBERBuf::DecodeLV(RSNMPObjectID& oid) {
    SInt32 len;
    DecodeLength(len, TRUE);
    const unsigned char* p = itsCursor;
    // The cursor moves past the contents only after the identifier has accepted them.
    oid.SetDataPtr(p, len);
    itsCursor += len;
}

void RBERBuf::EncodeLV(const RIPv4Address& address) { EncodeLV(address.itsBytes, 4); }

void RBERBuf::DecodeLV(RIPv4Address& address) {
    SInt32 len;
    DecodeLength(len, TRUE);
    // The copy below takes exactly four bytes, so any other length has to be refused first.
    if (len != 4) ThrowBERError(kBERErrAddressLength);
    memcpy(address.itsBytes, itsCursor, 4);
    itsCursor += 4;
}

// Copies the bytes as they are, without adding a tag or length. What counts is other's cursor, so
// rewinding it beforehand would append nothing.
void RBERBuf::Concat(const RBERBuf& other) {
    SInt32 n = other.GetWritten();
    NeedRoom(n);
    if (n > 0) {
        memcpy(itsCursor, other.itsStart, size_t(n));
        itsCursor += n;
    }
}
