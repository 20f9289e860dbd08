// A cursor over a byte range that writes and reads the pieces of the Basic
// Encoding Rules that SNMP uses: tags, definite lengths, integers, octet
// strings, object identifiers and IPv4 addresses.
//
// A buffer either allocates its own block (and frees it) or works on the
// caller's bytes (and never frees them). Buffers are never copied. The
// cursor advances past everything written or read.
//
// Failures throw RBERError, a plain value holding one of the codes below.
// It writes no exception line and no stack walk and counts nothing: a
// hostile datagram must not be able to fill the debug log or use up its
// budget. Whoever runs a whole message through the codec catches it and
// turns it into a return code (RSNMPPkt::Encode and Decode do). A failed
// operation leaves the cursor wherever it stood; callers abandon the whole
// message.
//
// Reading never goes past the range: every tag, length byte and content
// read compares the count it needs with the bytes left, and a length is
// compared with what remains, never added to a pointer. A TLV's contents
// are read through a buffer of their own (DecodeRaw), so nothing inside
// them can reach the bytes after them.
#pragma once

#include "XTypes.h"

class RSNMPObjectID;
struct RIPv4Address;

// Error codes of the SNMP layer.
enum : SInt32 {
    kBERErrNoRoom = -2,          // no room for what is written; a length form not accepted
    kBERErrPastEnd = -3,         // a length or a read past the end of the data
    kBERErrIntegerLength = -4,   // an integer of length 0 or over 5 (64-bit: over 9)
    kBERErrOIDTooLong = -6,      // an identifier over 128 content bytes
    kBERErrUnexpectedTag = -7,   // an expected tag is not there
    kBERErrAddressLength = -8,   // an IP address not 4 bytes long
    kBERErrTooManyVars = -9,     // more than 50 bindings added
    kBERErrNotResponse = -12,    // a reply that is not a GetResponse
    kBERErrNotTrap = -13,        // a trap that is not an SNMPv1 Trap-PDU
    kBERErrBadSubid = -14        // a sub-identifier over five bytes, or one left unfinished
};

struct RBERError {
    SInt32 code;
};

[[noreturn]] inline void ThrowBERError(SInt32 code) { throw RBERError{code}; }

// BER tags of SNMP.
enum : UInt8 {
    kASN_Integer = 0x02,
    kASN_OctetString = 0x04,
    kASN_Null = 0x05,
    kASN_ObjectID = 0x06,
    kASN_Sequence = 0x30,
    kASN_IpAddress = 0x40,
    kASN_Counter = 0x41,
    kASN_Gauge = 0x42,
    kASN_TimeTicks = 0x43,
    kASN_Opaque = 0x44,
    kASN_Counter64 = 0x46,
    kASN_NoSuchObject = 0x80,
    kASN_NoSuchInstance = 0x81,
    kASN_EndOfMibView = 0x82
};

class RBERBuf {
public:
    // A new block of size bytes, owned (throws -108 when it can't be had).
    explicit RBERBuf(SInt32 size);
    // The caller's bytes, not owned.
    RBERBuf(unsigned char* bytes, SInt32 size);
    ~RBERBuf();
    RBERBuf(const RBERBuf&) = delete;
    RBERBuf& operator=(const RBERBuf&) = delete;

    unsigned char* GetStart() const { return itsStart; }
    unsigned char* GetCursor() const { return itsCursor; }
    SInt32 GetSize() const { return itsSize; }
    // Bytes written or read so far, and bytes left after the cursor.
    SInt32 GetWritten() const { return SInt32(itsCursor - itsStart); }
    SInt32 GetRemaining() const { return SInt32(itsEnd - itsCursor); }
    // The cursor back to the start.
    void Rewind() { itsCursor = itsStart; }

    // One tag byte; needs room for it and at least one byte after it (-2).
    void EncodeTag(UInt8 tag);
    void DecodeTag(UInt8& tag);
    // Reads one byte; -7 when it is not tag (the byte stays consumed).
    void ExpectTag(UInt8 tag);

    // Lengths: 0 to 127 in one byte, up to 255 as 81 and one byte, up to
    // 65535 as 82 and two bytes. Writing needs room for the length bytes
    // and len contents bytes after them (-2); a length over 65535 has no
    // form here (-2). Reading accepts exactly these forms (any other first
    // byte with 0x80 set gives -2); with check, a length past the end of
    // the range gives -3.
    void EncodeLength(SInt32 len);
    void DecodeLength(SInt32& len, Boolean check);
    // Size of a whole TLV whose contents are the bytes written so far
    // plus n more.
    SInt32 LengthTLV(SInt32 n) const;

    // Integers: a length and the value in minimal two's complement.
    // INTEGER takes 1 to 4 bytes (the signed forms). The unsigned forms
    // serve Counter, Gauge, TimeTicks and Counter64: a value whose top bit
    // is set gets a leading 00 byte (5 bytes for 32 bits, 9 for 64), as
    // every other agent and manager writes and reads them.
    void EncodeLV(SInt32 value);
    void EncodeLV(SInt64 value);
    void EncodeUnsignedLV(UInt32 value);
    void EncodeUnsignedLV(UInt64 value);
    // Bounded length, then 1 to 4 bytes sign-extended, or 5 bytes of which
    // the first is skipped; 0 or over 5 bytes give -4. The 64-bit forms
    // take 1 to 8 bytes, or 9 with the first skipped. Both the signed and
    // the unsigned forms written above read back to the same bits.
    void DecodeLV(SInt32& value);
    void DecodeLV(UInt32& value);
    void DecodeLV(SInt64& value);

    // Octet strings: the length and the bytes; reading gives a pointer to
    // the contents inside this buffer (no copy) and their length.
    void EncodeLV(const unsigned char* bytes, SInt32 n);
    void DecodeLV(unsigned char*& bytes, SInt32& n);

    // Object identifiers: the length and the content bytes. Reading sets
    // the identifier through SetDataPtr (normalised; -6 above 128 bytes,
    // -14 for a sub-identifier over five bytes or one left unfinished).
    void EncodeLV(const RSNMPObjectID& oid);
    void DecodeLV(RSNMPObjectID& oid);

    // IPv4 addresses: length 4 and the four bytes; reading any other
    // length gives -8.
    void EncodeLV(const RIPv4Address& address);
    void DecodeLV(RIPv4Address& address);

    // Appends the bytes other has written (its start to its cursor); -2
    // when they do not fit.
    void Concat(const RBERBuf& other);

    // The next n bytes in place, the cursor moved past them; -3 when fewer
    // remain. A TLV's contents are read through RBERBuf(DecodeRaw(n), n).
    unsigned char* DecodeRaw(SInt32 n);

private:
    void NeedRoom(SInt32 n) const;
    void NeedBytes(SInt32 n) const;
    // Writes the length and the minimal two's-complement form of value.
    void EncodeInteger(SInt64 value);
    // Bounded length and its 1 to maxLen bytes (maxLen: skip the first);
    // the value sign-extended to 64 bits.
    SInt64 DecodeInteger(SInt32 maxLen);

    unsigned char* itsStart;
    SInt32 itsSize;
    unsigned char* itsCursor;
    unsigned char* itsEnd;
    Boolean itsOwned;
};
