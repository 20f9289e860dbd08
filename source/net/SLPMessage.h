// Service Location Protocol version 2 messages (RFC 2608), as the
// remote-access server answers service requests on its UDP port.
//
// A SLPMessage is either being built (it owns a 512-byte buffer holding the
// header of a service request: version 2, length 16, XID 0, language tag
// "en") or wraps a received datagram (it owns nothing; the bytes must live
// as long as the message). The header is 14 bytes and the language tag,
// whose length its bytes 12 and 13 give. A received message of fewer than
// 17 bytes, or whose language tag runs past its end, is invalid: it has no
// buffer and IsValid is false. The cursor starts behind the header; a
// service reply's error code and URL count follow it.
//
// Reading never passes the end of the received bytes: the readers return
// false (and zeros) there, and a URL entry that does not fit, or that
// carries authentication blocks this system cannot read, is refused with
// false. Writing past the 512-byte buffer throws -50; an exhausted heap when
// a message is made throws -108.
#pragma once

#include "XTypes.h"

class SLPMessage {
public:
    static constexpr SInt32 kBuildSize = 512;
    // The header of a message built here, whose tag is "en".
    static constexpr SInt32 kHeaderSize = 16;
    static constexpr SInt32 kMinValidSize = 17;
    enum : UInt8 { kSrvRqst = 1, kSrvRply = 2 };

    SLPMessage();
    // Asserts "data".
    SLPMessage(const void* data, SInt32 length);
    ~SLPMessage();
    SLPMessage(const SLPMessage&) = delete;
    SLPMessage& operator=(const SLPMessage&) = delete;

    Boolean IsValid() const { return itsBuffer != nullptr && itsCursor >= 0; }
    const unsigned char* GetBuffer() const { return itsBuffer; }
    // The cursor's offset: the bytes written so far.
    SInt32 GetCursor() const { return itsCursor; }

    UInt8 GetFuncID() const;
    // Function 2 while nothing follows the header moves the cursor past the
    // reply's error code and URL count.
    void SetFuncID(UInt8 id);
    UInt8 GetReserved() const;
    void SetReserved(UInt8 b);
    UInt32 GetLength() const;
    // Writes the cursor's offset into the length field.
    void UpdateLength();
    UInt16 GetXID() const;
    void SetXID(UInt16 xid);
    // The tag as a length-prefixed string (at most 255 bytes kept);
    // setting asserts "lang[0] == 2".
    void GetLangTag(unsigned char* lang) const;
    void SetLangTag(const unsigned char* lang);
    UInt16 GetReplyError() const;
    void SetReplyError(UInt16 code);
    UInt16 GetReplyCount() const;
    void SetReplyCount(UInt16 count);

    // A URL entry: reserved 0, lifetime, URL length, URL, no authentication.
    void WriteURL(const unsigned char* url, UInt16 lifetime);
    // False, with nothing kept, when the entry passes the end, its URL is
    // longer than 255 or it carries authentication blocks.
    Boolean ReadURL(unsigned char* url, UInt16* lifetime);
    void WriteList(const unsigned char* text);
    // A 2-byte length and that many bytes, at most 255 kept; false when it
    // would pass the end.
    Boolean ReadList(unsigned char* text);

    // Cursor primitives, big-endian. A read past the end gives false and 0.
    Boolean Read1Byte(UInt8* value);
    Boolean Read2Bytes(UInt16* value);
    Boolean ReadNBytes(void* data, SInt32 len);
    void Write1Byte(UInt8 value);
    void Write2Bytes(UInt16 value);
    // Asserts "len >= 0".
    void WriteNBytes(const void* data, SInt32 len);

    void DebugPrint();

    // The service reply this system sends for a request with `xid`:
    // function 2, reserved byte 255, language "en", error 0, one URL entry
    // with a lifetime of 10 seconds, length updated. Call on a new message.
    void MakeServiceReply(UInt16 xid, const unsigned char* url);

private:
    // Header bytes of a received message lie inside it (it has at least
    // 17); the reply fields may not.
    Boolean Holds(SInt32 offset, SInt32 count) const { return offset + count <= itsSize; }
    // Where the header ends: behind the language tag.
    SInt32 BodyStart() const;

    unsigned char* itsBuffer;
    SInt32 itsCursor;
    SInt32 itsSize;
    Boolean itsOwnsBuffer;
};
