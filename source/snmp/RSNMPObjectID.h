// An SNMP object identifier kept in its encoded form: a length byte and up
// to 128 contents octets of a BER OBJECT IDENTIFIER. Encoding it is a copy
// and prefix tests are byte comparisons.
//
// Each sub-identifier is written in base 128, most significant group
// first, with 0x80 on every byte but the last of a group; the first group
// carries the first two arcs as 40 * X + Y. Length 0 is the empty
// identifier. A plain value: copying copies the length byte and that many
// content bytes.
//
// Every identifier held is well formed: AddDataPtr drops leading zero
// groups (a 0x80 byte at the start of a sub-identifier), refuses a group
// longer than five bytes and contents whose last byte still carries 0x80
// (-14), and refuses to pass 128 bytes (-6), appending nothing on any
// failure. Failures throw RBERError (see RBERBuf.h). Every walk over the
// groups stops at the content end.
//
// Text forms: "1.3.6.1.2.1.1.3.0" parses and prints both ways; the first
// group prints in the X.690 form (0.Y and 1.Y below 80, 2.(v - 80) from
// 80 up), so every printed identifier parses back to itself.
#pragma once

#include "XTypes.h"

struct RIPv4Address;

class RSNMPObjectID {
public:
    enum : SInt32 { kMaxEncodedOIDLength = 128 };

    RSNMPObjectID() : itsLength(0) {}
    RSNMPObjectID(const RSNMPObjectID& other) { Copy(&other, this); }
    RSNMPObjectID& operator=(const RSNMPObjectID& other) {
        Copy(&other, this);
        return *this;
    }
    // Parses dotted text (SetValue).
    explicit RSNMPObjectID(const char* text) : itsLength(0) { SetValue(text); }

    const unsigned char* GetDataPtr() const { return itsData; }
    SInt32 GetDataLen() const { return itsLength; }
    Boolean IsEmpty() const { return itsLength == 0; }

    void RmvAllSubids() { itsLength = 0; }
    void AddSubid(UInt32 value);
    // Removes the last sub-identifier; an identifier of one content byte
    // or less becomes empty.
    void RmvSubid();
    // Appends encoded contents (normalised; -6 and -14 as above).
    void AddDataPtr(const unsigned char* data, SInt32 len);
    void SetDataPtr(const unsigned char* data, SInt32 len);

    void SetValue(const RSNMPObjectID* oid) { Copy(oid, this); }
    // Dotted text, NUL-terminated or length-prefixed. Everything before the
    // first digit is skipped; one number alone, or no number, gives the
    // empty identifier. After the first two arcs a sub-identifier may be a
    // four-character code in apostrophes ('abcd').
    void SetValue(const char* text);
    void SetValue(const unsigned char* pstr);

    void Concat(const RSNMPObjectID* oid);
    // Four sub-identifiers, the address bytes in order.
    void Concat(const RIPv4Address& address);
    // Text made of a dot and a sub-identifier, repeated (".1.2").
    void Concat(const char* text);
    void Concat(const unsigned char* pstr);

    // True when this identifier starts with all of prefix's content bytes;
    // the empty prefix matches everything.
    Boolean Isa(const RSNMPObjectID& prefix) const;
    // Empties suffix; when Isa(prefix), the rest becomes suffix's contents
    // (its first group an ordinary sub-identifier, not an X.Y pair) and the
    // result is true.
    Boolean Split(const RSNMPObjectID& prefix, RSNMPObjectID* suffix) const;

    // Encoded groups; the first group, holding two arcs, counts once.
    SInt32 GetSubidCount() const;
    // The n-th group (n = 1 gives 40 * X + Y); 0 when there is none.
    UInt32 GetNthSubid(SInt32 index) const;
    // The last group; 0 for the empty identifier.
    UInt32 GetLastSubid() const;

    // Dotted text of at most maxlen characters (the buffer holds maxlen +
    // 1): a group that would pass maxlen is left out with all after it.
    // The empty identifier gives "<empty oid>". maxlen is at least 32.
    void GetValueAsString(char* text, SInt32 maxlen) const;
    // The same with maxlen 255, as a length-prefixed string.
    void GetValueAsPString(unsigned char* text) const;

    // -1, 0 or 1, group by group as unsigned numbers; an identifier that
    // runs out first is the smaller.
    static SInt32 Compare(const RSNMPObjectID& a, const RSNMPObjectID& b);
    static void Copy(const RSNMPObjectID* source, RSNMPObjectID* dest);
    // Writes 1 to 5 bytes; returns their number.
    static SInt32 BEREncodeSubid(UInt32 value, unsigned char* out);
    // Reads one group from at most available bytes (keeping the low 32
    // bits); returns the bytes used. A group that has not ended within
    // five bytes, or within the bytes available, gives -14.
    static SInt32 BERDecodeSubid(const unsigned char* in, SInt32 available, UInt32& value);
    // Reads one sub-identifier of dotted text and moves past it: digits
    // (value * 10 + digit, wrapping), or a code of up to four letters or
    // digits in apostrophes packed high byte first. Where neither starts it
    // gives 0 and moves nothing.
    static UInt32 ReadSubid(const char*& text);

    bool operator==(const RSNMPObjectID& other) const { return Compare(*this, other) == 0; }

private:
    UInt8 itsLength;
    unsigned char itsData[kMaxEncodedOIDLength];
};
