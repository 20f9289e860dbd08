// One SNMP variable binding: an object identifier and a typed value.
//
// The type is the BER tag of the value. INTEGER, Counter, Gauge and
// TimeTicks hold a 32-bit value (the unsigned ones as the same bits);
// Counter64 two 32-bit words; OBJECT IDENTIFIER an identifier; IpAddress
// four bytes; every other type (OCTET STRING, NULL, Opaque, the SNMPv2
// exceptions noSuchObject, noSuchInstance and endOfMibView, ...) a pointer
// and a length. A binding never owns bytes: a pointer value points into the
// message it was decoded from, or into the caller's storage it was given,
// and is valid only as long as those bytes are.
//
// Encode and Decode handle one binding's contents (the name, then the
// value), without the SEQUENCE around them. Failures throw RBERError (see
// RBERBuf.h). Reads of a value whose type does not fit give the no-match
// value (an empty string, 0) rather than failing: the type comes from a
// peer.
#pragma once

#include "RBERBuf.h"
#include "RIPv4Address.h"
#include "RSNMPObjectID.h"

class RSNMPVar {
public:
    // An empty name, type 0, a zero value.
    RSNMPVar();
    void Clear();

    RSNMPObjectID& GetName() { return itsName; }
    const RSNMPObjectID& GetName() const { return itsName; }
    UInt8 GetType() const { return itsType; }
    Boolean IsType(UInt8 type) const { return itsType == type; }

    // INTEGER, Counter, Gauge, TimeTicks.
    SInt32 GetIntegerVal() const { return itsInteger; }
    UInt64 GetCounter64Val() const { return (UInt64(itsHigh) << 32) | itsLow; }
    const RSNMPObjectID& GetOIDVal() const { return itsOID; }
    const RIPv4Address& GetAddressVal() const { return itsAddress; }
    // The pointer-and-length types.
    const unsigned char* GetBytesPtr() const { return itsBytes; }
    SInt32 GetBytesLen() const { return itsBytesLen; }

    void SetNullVal();
    void SetIntegerVal(SInt32 value, UInt8 type = kASN_Integer);
    void SetCounter64Val(UInt64 value);
    void SetOIDVal(const RSNMPObjectID& oid);
    void SetAddressVal(const RIPv4Address& address);
    // The bytes must outlive the encoding.
    void SetBytesVal(const unsigned char* bytes, SInt32 n, UInt8 type = kASN_OctetString);

    // The name starts with the identifier of the text; with oid.sub;
    // with oid.sub1.sub2; with oid.sub and the four address bytes.
    Boolean Isa(const char* text) const;
    Boolean Isa(const RSNMPObjectID& oid, UInt32 sub) const;
    Boolean Isa(const RSNMPObjectID& oid, UInt32 sub1, UInt32 sub2) const;
    Boolean Isa(const RSNMPObjectID& oid, UInt32 sub, const RIPv4Address& address) const;

    // The first min(length, max) bytes of an OCTET STRING value as a
    // length-prefixed string (max cut to 0..255); empty for another type.
    void GetPStringVal(unsigned char* pstr, SInt32 max) const;

    void Encode(RBERBuf* buf) const;
    void Decode(RBERBuf* buf);

    // The value as text in a buffer of maxlen + 1 bytes (maxlen at least
    // 31): "%ld" for INTEGER; the string's first bytes as they are; "NULL";
    // the identifier's dotted text; "a.b.c.d"; "%lu" for Counter, Gauge and
    // TimeTicks; "high.low" of the two words of a Counter64; "unknown type"
    // for anything else.
    void GetValueAsString(char* text, SInt32 maxlen) const;
    // The same with maxlen 255, as a length-prefixed string.
    void GetValueAsPString(unsigned char* pstr) const;

private:
    Boolean IsaExtended(const RSNMPObjectID& oid, const unsigned char* extra, SInt32 n) const;

    RSNMPObjectID itsName;
    UInt8 itsType;
    SInt32 itsInteger;
    UInt32 itsHigh;
    UInt32 itsLow;
    RSNMPObjectID itsOID;
    RIPv4Address itsAddress;
    const unsigned char* itsBytes;
    SInt32 itsBytesLen;
};
