// RADIUS packets (RFC 2865) as the RADIUS probe builds and reads them.
//
// A RadiusMessage is either being built (it owns a 4096-byte buffer: code 1,
// identifier 0, length 20, authenticator all zero) or wraps a received
// datagram (it owns nothing; the bytes must live as long as the message).
// The 20-byte header (code, identifier, length, authenticator) is read and
// written in place; attributes are appended, or read in order, at a cursor
// that starts behind the header.
//
// Building past the buffer, or a value longer than its attribute can
// carry, throws 15000 (kRadiusErrBadFormat) and leaves the message as it
// was; an exhausted heap throws -108. Values may come from map files, so
// no length is asserted on. Reading never passes the end of what was received, nor
// the packet's own length field when that is shorter (the bytes behind it
// are padding): the readers answer false there. A received packet whose
// length field is below 20 or above the bytes received is not authentic.
//
// The request authenticator comes from the kernel's random generator, so a
// peer cannot predict it.
#pragma once

#include "XTypes.h"

enum : SInt32 { kRadiusErrBadFormat = 15000 };

enum : UInt8 {
    kRadiusAccessRequest = 1,
    kRadiusAccessAccept = 2,
    kRadiusAccessReject = 3,
    kRadiusAccessChallenge = 11,
    kRadiusAttrUserName = 1,
    kRadiusAttrUserPassword = 2
};

struct RadiusHeader {
    UInt8 code;
    UInt8 identifier;
    UInt8 length[2];
    UInt8 authenticator[16];
};
static_assert(sizeof(RadiusHeader) == 20, "the RADIUS header is 20 bytes on the wire");

class RadiusMessage {
public:
    static constexpr SInt32 kHeaderSize = SInt32(sizeof(RadiusHeader));
    static constexpr SInt32 kBuildSize = 4096;
    static constexpr SInt32 kAuthSize = 16;
    static constexpr SInt32 kMaxAttrValue = 253;
    // RFC 2865 section 5.2: a User-Password of up to 128 bytes.
    static constexpr SInt32 kMaxPassword = 128;

    RadiusMessage();
    // A received packet, neither copied nor owned; asserts "buffer != NULL".
    RadiusMessage(const void* buffer, SInt32 length);
    ~RadiusMessage();
    RadiusMessage(const RadiusMessage&) = delete;
    RadiusMessage& operator=(const RadiusMessage&) = delete;

    // 0 for a received datagram too short to hold the byte.
    UInt8 GetCode() const { return itsCapacity > 0 ? itsBuffer[0] : 0; }
    void SetCode(UInt8 code) { itsBuffer[0] = code; }
    UInt8 GetID() const { return itsCapacity > 1 ? itsBuffer[1] : 0; }
    void SetID(UInt8 id) { itsBuffer[1] = id; }
    void GetAuth(UInt8* auth) const;
    void SetAuth(const UInt8* auth);
    void SetAuthRandom();

    // The length field: the size of the packet being built, or what the
    // received packet claims to be.
    SInt32 GetSize() const;
    const unsigned char* GetBuffer() const { return itsBuffer; }
    // The bytes received (a packet being read) or the buffer's size.
    SInt32 GetCapacity() const { return itsCapacity; }

    // Asserts "data"; throws 15000 for a length outside 0 to 253 or when
    // the attribute would pass the end of the buffer.
    void AddAttribute(UInt8 type, const void* data, SInt32 len);
    // Throws 15000 for a text over 253 bytes.
    void AddAttributeString(UInt8 type, const unsigned char* str);
    // The password hidden as RFC 2865 section 5.2 says, with the secret and
    // the request authenticator (set the authenticator first): zero-padded
    // to a multiple of 16 bytes (an empty password is one block), each
    // block XORed with the MD5 of the secret and the hidden block before
    // it. Throws 15000 for a password over 128 bytes.
    void AddAttributePassword(UInt8 type, const unsigned char* str, const unsigned char* secret);

    // False when no attribute is left; else the next attribute's type.
    Boolean ReadAttributeType(UInt8* type);
    // The value of the attribute whose type was just read: false when its
    // length byte or value would pass the end (nothing is read then). Copies
    // at most *len bytes (reduced to the value's length) into data when
    // data is given, sets *len to the number copied, and skips the whole
    // value.
    Boolean ReadAttributeData(void* data, SInt32* len);

    // RFC 2865 section 3: MD5(code, identifier, length, request
    // authenticator, attributes, secret) equals the authenticator field.
    Boolean IsResponseAuthentic(const UInt8* requestAuth, const unsigned char* secret) const;
    Boolean IsPosPastBufferEnd(SInt32 count) const;

    // MD5 of the secret's bytes followed by the 16-byte block.
    static void MD5Hash(const unsigned char* secret, const UInt8* block, UInt8* digest);
    static void Xor16Bytes(UInt8* block, const UInt8* mask);

private:
    // Where reading stops: the bytes received, or the length field when it
    // is shorter and at least a header.
    SInt32 ReadEnd() const;

    unsigned char* itsBuffer;
    SInt32 itsCapacity;
    SInt32 itsCursor;
    Boolean itsOwnsBuffer;
};
