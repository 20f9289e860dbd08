// One variable binding: building, matching, coding and printing.
#include "RSNMPVar.h"

#include <cstdio>
#include <cstring>

#include "XPlatform.h"

// Keeps a name and one typed value in a flat set of fields, where the type tag alone says which
// field counts. The setters write the tag and the matching field and leave the others stale, so a
// reader goes by the tag first. Encode, Decode and GetValueAsString each switch on that tag to
// choose the wire form or the text. The name tests with extra sub-identifiers encode them into a
// small local array and leave the comparison to IsaExtended.
RSNMPVar::RSNMPVar() { Clear(); }

void RSNMPVar::Clear() {
    itsName.RmvAllSubids();
    itsType = 0;
    itsInteger = 0;
    itsHigh = itsLow = 0;
    itsOID.RmvAllSubids();
    itsAddress = RIPv4Address();
    itsBytes = nullptr;
    itsBytesLen = 0;
}

// ---------------------------------------------------------------------------
// Values

void RSNMPVar::SetNullVal() {
    itsType = kASN_Null;
    itsBytes = nullptr;
    itsBytesLen = 0;
}

// Unsigned types come in through the same signed field: a Gauge of 4294967295 is held as -1, and
// Encode and GetValueAsString cast it back to UInt32.
void RSNMPVar::SetIntegerVal(SInt32 value, UInt8 type) {
    itsType = type;
    itsInteger = value;
}

// 0x100000002 is held as high 1 and low 2, and GetValueAsString prints it as "1.2".
void RSNMPVar::SetCounter64Val(UInt64 value) {
    itsType = kASN_Counter64;
    itsHigh = UInt32(value >> 32);
    itsLow = UInt32(value);
}

void RSNMPVar::SetOIDVal(const RSNMPObjectID& oid) {
    itsType = kASN_ObjectID;
    itsOID = oid;
}

void RSNMPVar::SetAddressVal(const RIPv4Address& address) {
    itsType = kASN_IpAddress;
    itsAddress = address;
}

// The type must be one that Encode sends through its default case; with kASN_Integer, for example,
// Encode would send itsInteger and ignore these bytes.
void RSNMPVar::SetBytesVal(const unsigned char* bytes, SInt32 n, UInt8 type) {
    itsType = type;
    itsBytes = bytes;
    itsBytesLen = n;
}

void RSNMPVar::GetPStringVal(unsigned char* pstr, SInt32 max) const {
    // Set first, so that each early return leaves a valid empty string.
    pstr[0] = 0;
    if (!IsType(kASN_OctetString)) return;
    SInt32 n = itsBytesLen;
    if (n > max) n = max;
    // A length byte holds at most 255: a 300-byte value with max 300 is cut to 255, with max 10 to
    // 10.
    if (n > 255) n = 255;
    // Also stops a negative max or length before the cast to size_t turns it into a huge count.
    if (n <= 0) return;
    memcpy(pstr + 1, itsBytes, size_t(n));
    pstr[0] = UInt8(n);
}

// ---------------------------------------------------------------------------
// Matching

Boolean RSNMPVar::IsaExtended(const RSNMPObjectID& oid, const unsigned char* extra, SInt32 n) const {
    if (!itsName.Isa(oid)) return FALSE;
    // The name is known to begin with oid here, so the extra sub-identifiers must start right
    // after oid's encoded bytes.
    SInt32 at = oid.GetDataLen();
    // The length test must come first: it keeps memcmp from reading past the end of a name shorter
    // than oid plus extra.
    return n <= itsName.GetDataLen() - at && memcmp(itsName.GetDataPtr() + at, extra, size_t(n)) == 0;
}

Boolean RSNMPVar::Isa(const char* text) const {
    RSNMPObjectID prefix;
    try {
        prefix.SetValue(text);
    } catch (const RBERError&) {
        // Longer than any name can be.
        return FALSE;
    }
    return itsName.Isa(prefix);
}

Boolean RSNMPVar::Isa(const RSNMPObjectID& oid, UInt32 sub) const {
    // BER puts 7 bits of a sub-identifier in each byte, so a 32-bit one takes up to 5 bytes.
    unsigned char extra[5];
    return IsaExtended(oid, extra, RSNMPObjectID::BEREncodeSubid(sub, extra));
}

Boolean RSNMPVar::Isa(const RSNMPObjectID& oid, UInt32 sub1, UInt32 sub2) const {
    unsigned char extra[10];
    SInt32 n = RSNMPObjectID::BEREncodeSubid(sub1, extra);
    n += RSNMPObjectID::BEREncodeSubid(sub2, extra + n);
    return IsaExtended(oid, extra, n);
}

Boolean RSNMPVar::Isa(const RSNMPObjectID& oid, UInt32 sub, const RIPv4Address& address) const {
    // Up to 5 bytes for sub and 2 for each address byte, since a value above 127 needs two: 192
    // becomes 0x81 0x40.
    unsigned char extra[13];
    SInt32 n = RSNMPObjectID::BEREncodeSubid(sub, extra);
    for (UInt8 b : address.itsBytes) n += RSNMPObjectID::BEREncodeSubid(b, extra + n);
    return IsaExtended(oid, extra, n);
}

// ---------------------------------------------------------------------------
// Coding

void RSNMPVar::Encode(RBERBuf* buf) const {
    buf->EncodeTag(kASN_ObjectID);
    buf->EncodeLV(itsName);
    buf->EncodeTag(itsType);
    switch (itsType) {
        case kASN_Integer:
            buf->EncodeLV(itsInteger);
            break;
        case kASN_Counter:
        case kASN_Gauge:
        case kASN_TimeTicks:
            // Without the cast, a counter above 2147483647 would go out as a negative number.
            buf->EncodeUnsignedLV(UInt32(itsInteger));
            break;
        case kASN_Counter64:
            buf->EncodeUnsignedLV(GetCounter64Val());
            break;
        case kASN_Null:
            buf->EncodeLength(0);
            break;
        case kASN_ObjectID:
            buf->EncodeLV(itsOID);
            break;
        case kASN_IpAddress:
            buf->EncodeLV(itsAddress);
            break;
        default:
            // A value decoded with a tag not listed above kept its tag and raw bytes, so it is
            // sent on in the same form.
            buf->EncodeLV(itsBytes, itsBytesLen);
            break;
    }
}

// Fields are overwritten as they are read, so after a throw the binding may pair a new name or tag
// with an old value and must not be used.
void RSNMPVar::Decode(RBERBuf* buf) {
    buf->ExpectTag(kASN_ObjectID);
    buf->DecodeLV(itsName);
    buf->DecodeTag(itsType);
    switch (itsType) {
        case kASN_Integer:
        case kASN_Counter:
        case kASN_Gauge:
        case kASN_TimeTicks:
            buf->DecodeLV(itsInteger);
            break;
        case kASN_Counter64: {
            SInt64 value;
            buf->DecodeLV(value);
            // The cast to unsigned comes before the shift, so a counter of 2^63 or more, negative
            // in value, still splits into its true high word.
            itsHigh = UInt32(UInt64(value) >> 32);
            itsLow = UInt32(UInt64(value));
            break;
        }
        case kASN_ObjectID:
            buf->DecodeLV(itsOID);
            break;
        case kASN_IpAddress:
            buf->DecodeLV(itsAddress);
            break;
        // NULL, the SNMPv2 exceptions and unknown tags land here along with strings; only the tag
        // tells them apart later.
        default: {
            unsigned char* bytes;
            buf->DecodeLV(bytes, itsBytesLen);
            itsBytes = bytes;
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Text

void RSNMPVar::GetValueAsString(char* text, SInt32 maxlen) const {
    // The strcpy calls below have no bound of their own and rely on this minimum. The longest
    // number text, 4294967295.4294967295, takes 21 characters.
    XAssert(maxlen >= 31);
    size_t room = size_t(maxlen) + 1;
    text[0] = 0;
    switch (itsType) {
        case kASN_Integer:
            snprintf(text, room, "%ld", long(itsInteger));
            break;
        case kASN_OctetString: {
            SInt32 n = itsBytesLen < maxlen ? itsBytesLen : maxlen;
            if (n > 0) memcpy(text, itsBytes, size_t(n));
            // A zero or negative length gives an empty text. Zero bytes inside the string are
            // copied too, so a caller using strlen sees only the part before the first one.
            text[n > 0 ? n : 0] = 0;
            break;
        }
        case kASN_Null:
            strcpy(text, "NULL");
            break;
        case kASN_ObjectID:
            if (maxlen >= 32) {
                itsOID.GetValueAsString(text, maxlen);
            } else {
                // The identifier's text needs 32 characters of room; cut
                // back to the last whole group that fits.
                char full[33];
                itsOID.GetValueAsString(full, 32);
                size_t n = strlen(full);
                if (n > size_t(maxlen)) {
                    // With maxlen 31 and a 32-character text, n starts at 31 and moves back to the
                    // nearest dot. The dot itself is dropped, so no group is left with some of its
                    // digits missing.
                    n = size_t(maxlen);
                    while (n > 0 && full[n] != '.') --n;
                }
                memcpy(text, full, n);
                text[n] = 0;
            }
            break;
        case kASN_IpAddress:
            snprintf(text, room, "%u.%u.%u.%u", itsAddress.itsBytes[0], itsAddress.itsBytes[1],
                     itsAddress.itsBytes[2], itsAddress.itsBytes[3]);
            break;
        case kASN_Counter:
        case kASN_Gauge:
        case kASN_TimeTicks:
            snprintf(text, room, "%u", unsigned(UInt32(itsInteger)));
            break;
        case kASN_Counter64:
            snprintf(text, room, "%u.%u", unsigned(itsHigh), unsigned(itsLow));
            break;
        default:
            strcpy(text, "unknown type");
            break;
    }
}

void RSNMPVar::GetValueAsPString(unsigned char* pstr) const {
    XAssertText(pstr, "s");
    char text[256];
    GetValueAsString(text, 255);
    // At most 255, which fits the length byte. An OCTET STRING with a zero byte inside ends there.
    size_t n = strlen(text);
    pstr[0] = UInt8(n);
    memcpy(pstr + 1, text, n);
}
