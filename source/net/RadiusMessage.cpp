// RADIUS packets: building access requests and reading their replies.
#include "RadiusMessage.h"

#include <cstring>

#include "RMesgDigest5.h"
#include "URandom.h"
#include "XByteOrder.h"
#include "XMemory.h"
#include "XPlatform.h"

// ---------------------------------------------------------------------------
// Construction

RadiusMessage::RadiusMessage() : itsCapacity(kBuildSize), itsCursor(kHeaderSize), itsOwnsBuffer(TRUE) {
    itsBuffer = reinterpret_cast<unsigned char*>(XNewPtrClear(kBuildSize));
    XThrowIfNULL(itsBuffer);
    itsBuffer[0] = kRadiusAccessRequest;
    PutBE16(itsBuffer + 2, UInt16(kHeaderSize));
}

RadiusMessage::RadiusMessage(const void* buffer, SInt32 length)
    : itsBuffer(static_cast<unsigned char*>(const_cast<void*>(buffer))),
      itsCapacity(length < 0 ? 0 : length),
      itsCursor(kHeaderSize),
      itsOwnsBuffer(FALSE) {
    XAssert(buffer != NULL);
}

RadiusMessage::~RadiusMessage() {
    if (itsOwnsBuffer) XDisposePtr(itsBuffer);
}

// ---------------------------------------------------------------------------
// Header

SInt32 RadiusMessage::GetSize() const {
    // A received datagram may be shorter than the header's length field.
    if (itsCapacity < 4) return 0;
    return GetBE16(itsBuffer + 2);
}

void RadiusMessage::GetAuth(UInt8* auth) const {
    if (itsCapacity < kHeaderSize) {
        std::memset(auth, 0, kAuthSize);
        return;
    }
    std::memcpy(auth, itsBuffer + 4, kAuthSize);
}

void RadiusMessage::SetAuth(const UInt8* auth) { std::memcpy(itsBuffer + 4, auth, kAuthSize); }

void RadiusMessage::SetAuthRandom() {
    // The authenticator must not be predictable (RFC 2865 section 3): a
    // tick count hashed is guessable from the send time, the kernel's
    // generator is not.
    UInt8 auth[kAuthSize];
    for (SInt32 i = 0; i < kAuthSize; i += 4) PutBE32(auth + i, UInt32(URandom::NewUniqueSInt32()));
    SetAuth(auth);
}

// ---------------------------------------------------------------------------
// Building

void RadiusMessage::AddAttribute(UInt8 type, const void* data, SInt32 len) {
    XAssert(data);
    if (len < 0 || len > kMaxAttrValue || IsPosPastBufferEnd(len + 2)) XThrow(kRadiusErrBadFormat);
    itsBuffer[itsCursor] = type;
    itsBuffer[itsCursor + 1] = UInt8(len + 2);
    std::memcpy(itsBuffer + itsCursor + 2, data, size_t(len));
    itsCursor += len + 2;
    PutBE16(itsBuffer + 2, UInt16(GetBE16(itsBuffer + 2) + len + 2));
}

void RadiusMessage::AddAttributeString(UInt8 type, const unsigned char* str) {
    AddAttribute(type, str + 1, str[0]);
}

void RadiusMessage::AddAttributePassword(UInt8 type, const unsigned char* str, const unsigned char* secret) {
    if (str[0] > kMaxPassword) XThrow(kRadiusErrBadFormat);
    UInt8 hidden[kMaxPassword] = {};
    std::memcpy(hidden, str + 1, str[0]);
    SInt32 size = str[0] == 0 ? kAuthSize : (str[0] + kAuthSize - 1) / kAuthSize * kAuthSize;
    // The first block's mask hides with the request authenticator, each
    // later one with the block hidden before it: a server that unhides the
    // chain needs every block in this order.
    const UInt8* previous = itsBuffer + 4;
    for (SInt32 at = 0; at < size; at += kAuthSize) {
        UInt8 mask[kAuthSize];
        MD5Hash(secret, previous, mask);
        Xor16Bytes(hidden + at, mask);
        previous = hidden + at;
    }
    AddAttribute(type, hidden, size);
}

// ---------------------------------------------------------------------------
// Reading

SInt32 RadiusMessage::ReadEnd() const {
    if (itsOwnsBuffer) return itsCapacity;
    SInt32 claimed = GetSize();
    return (claimed >= kHeaderSize && claimed < itsCapacity) ? claimed : itsCapacity;
}

Boolean RadiusMessage::IsPosPastBufferEnd(SInt32 count) const { return itsCursor + count > ReadEnd(); }

Boolean RadiusMessage::ReadAttributeType(UInt8* type) {
    if (IsPosPastBufferEnd(1)) return FALSE;
    *type = itsBuffer[itsCursor++];
    return TRUE;
}

Boolean RadiusMessage::ReadAttributeData(void* data, SInt32* len) {
    if (IsPosPastBufferEnd(1)) return FALSE;
    SInt32 attrLen = itsBuffer[itsCursor];
    // The length counts the type and length bytes: below 2 is malformed.
    if (attrLen < 2) return FALSE;
    SInt32 valueLen = attrLen - 2;
    if (IsPosPastBufferEnd(1 + valueLen)) return FALSE;
    const unsigned char* value = itsBuffer + itsCursor + 1;
    SInt32 copied = 0;
    if (data) {
        copied = *len < valueLen ? *len : valueLen;
        if (copied < 0) copied = 0;
        std::memcpy(data, value, size_t(copied));
    }
    *len = copied;
    itsCursor += 1 + valueLen;
    return TRUE;
}

Boolean RadiusMessage::IsResponseAuthentic(const UInt8* requestAuth, const unsigned char* secret) const {
    SInt32 size = GetSize();
    // The length field comes from the peer: it must cover a header and no
    // more than was received, or the digest would read past the datagram.
    if (size < kHeaderSize || size > itsCapacity) return FALSE;
    RMesgDigest5 md5;
    md5.Update(itsBuffer, 4);
    md5.Update(requestAuth, kAuthSize);
    md5.Update(itsBuffer + kHeaderSize, size - kHeaderSize);
    md5.Update(secret + 1, secret[0]);
    UInt8 digest[kAuthSize];
    md5.Finish(digest);
    return std::memcmp(digest, itsBuffer + 4, kAuthSize) == 0;
}

// ---------------------------------------------------------------------------
// Helpers

void RadiusMessage::MD5Hash(const unsigned char* secret, const UInt8* block, UInt8* digest) {
    RMesgDigest5 md5;
    md5.Update(secret + 1, secret[0]);
    md5.Update(block, kAuthSize);
    md5.Finish(digest);
}

void RadiusMessage::Xor16Bytes(UInt8* block, const UInt8* mask) {
    for (SInt32 i = 0; i < kAuthSize; ++i) block[i] ^= mask[i];
}
