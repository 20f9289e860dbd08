// Object identifiers in encoded form: building, testing and printing.
#include "RSNMPObjectID.h"

#include <cstring>

#include "RBERBuf.h"
#include "RIPv4Address.h"
#include "XPlatform.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLetterOrDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Decimal text of value at out; returns the characters written (at most 10).
SInt32 WriteDecimal(UInt32 value, char* out) {
    // The largest UInt32, 4294967295, has ten digits, so the array is just big enough. Digits come
    // out lowest first and are copied back reversed. No NUL is written; a caller that needs one
    // adds it.
    char digits[10];
    SInt32 n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (SInt32 i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    return n;
}

// A length-prefixed string as NUL-terminated text in a buffer of 256.
const char* CText(const unsigned char* pstr, char* text) {
    // The length byte is at most 255, so the text and its NUL fit in 256 bytes. A zero byte inside
    // the string ends the text early for the parsers.
    memcpy(text, pstr + 1, pstr[0]);
    text[pstr[0]] = 0;
    return text;
}

// Where the last group of well-formed contents begins.
SInt32 LastGroupStart(const unsigned char* data, SInt32 len) {
    // Steps back while the byte before carries 0x80, because such a byte belongs to the same
    // group. For 2B 06 82 37 it starts at index 3, moves to 2 because of 82, and stops there
    // because 06 ends another group. len must be at least 1.
    SInt32 j = len - 1;
    while (j > 0 && (data[j - 1] & 0x80)) --j;
    return j;
}

}  // namespace

// ---------------------------------------------------------------------------
// Building

void RSNMPObjectID::Copy(const RSNMPObjectID* source, RSNMPObjectID* dest) {
    XAssert(source);
    XAssert(dest);
    dest->itsLength = source->itsLength;
    // memmove keeps copying an identifier onto itself valid.
    memmove(dest->itsData, source->itsData, source->itsLength);
}

void RSNMPObjectID::AddSubid(UInt32 value) {
    // Five bytes hold the longest group: 32 bits at 7 bits a byte. Going through AddDataPtr
    // applies the 128-byte limit, so a value that does not fit is left out whole.
    unsigned char bytes[5];
    AddDataPtr(bytes, BEREncodeSubid(value, bytes));
}

void RSNMPObjectID::RmvSubid() {
    // LastGroupStart needs at least one byte, and a single byte is a whole group, so both cases
    // end empty here.
    if (itsLength <= 1) {
        itsLength = 0;
        return;
    }
    itsLength = UInt8(LastGroupStart(itsData, itsLength));
}

void RSNMPObjectID::AddDataPtr(const unsigned char* data, SInt32 len) {
    XAssert(data != NULL);
    XAssert(len >= 0);
    // Counts the bytes as given, including padding dropped further down. This test alone bounds
    // the writes into itsData.
    if (len > kMaxEncodedOIDLength - itsLength) ThrowBERError(kBERErrOIDTooLong);
    // Contents ending inside a group would make every walk over them read
    // on past the end.
    if (len > 0 && (data[len - 1] & 0x80)) ThrowBERError(kBERErrBadSubid);
    // The bytes go behind the current contents and count only once they
    // all passed. Reading stays below itsLength when data is our own
    // contents, writing at or above it, so appending to itself is safe.
    SInt32 out = itsLength;
    // Counts the bytes kept in the current group, so only a 0x80 at the start of a group is
    // dropped: 80 80 05 is stored as 05, while 81 80 05 stays whole.
    SInt32 groupLen = 0;
    for (SInt32 i = 0; i < len; ++i) {
        unsigned char b = data[i];
        // A leading zero group carries no value.
        if (groupLen == 0 && b == 0x80) continue;
        itsData[out++] = b;
        if (++groupLen > 5) ThrowBERError(kBERErrBadSubid);
        if ((b & 0x80) == 0) groupLen = 0;
    }
    itsLength = UInt8(out);
}

// The old contents go first, so when AddDataPtr throws the identifier is left empty.
void RSNMPObjectID::SetDataPtr(const unsigned char* data, SInt32 len) {
    RmvAllSubids();
    AddDataPtr(data, len);
}

void RSNMPObjectID::SetValue(const char* text) {
    RmvAllSubids();
    const char* p = text;
    while (*p != 0 && !IsDigit(*p)) ++p;
    if (*p == 0) return;
    UInt32 first = ReadSubid(p);
    // One number alone is no identifier.
    char next = *p;
    if (next != 0) ++p;
    if (next != '.') return;
    UInt32 second = ReadSubid(p);
    // The first two arcs share one group: "1.3" gives 43 (byte 2B), "2.100" gives 180 (bytes 81
    // 34).
    AddSubid(40 * first + second);
    // Parsing ends at the first character after a sub-identifier that is not a dot, and the rest
    // is ignored. If AddSubid throws, the groups added so far remain.
    while (*p == '.') {
        ++p;
        AddSubid(ReadSubid(p));
    }
}

void RSNMPObjectID::SetValue(const unsigned char* pstr) {
    char text[256];
    SetValue(CText(pstr, text));
}

void RSNMPObjectID::Concat(const RSNMPObjectID* oid) {
    XAssert(oid);
    // The first group goes in as it stands, as one sub-identifier: appending 1.3.6 to 1.3 gives
    // 1.3.43.6.
    AddDataPtr(oid->itsData, oid->itsLength);
}

void RSNMPObjectID::Concat(const RIPv4Address& address) {
    // An octet of 128 or more takes two bytes (192 becomes 81 40), hence eight for four octets.
    // The single AddDataPtr call appends all four or none.
    unsigned char bytes[8];
    SInt32 n = 0;
    for (UInt8 b : address.itsBytes) n += BEREncodeSubid(b, bytes + n);
    AddDataPtr(bytes, n);
}

void RSNMPObjectID::Concat(const char* text) {
    const char* p = text;
    // Text that does not start with a dot adds nothing. Each value is added on its own, so those
    // before a failing one stay.
    while (*p == '.') {
        ++p;
        AddSubid(ReadSubid(p));
    }
}

void RSNMPObjectID::Concat(const unsigned char* pstr) {
    char text[256];
    Concat(CText(pstr, text));
}

// ---------------------------------------------------------------------------
// Sub-identifiers

SInt32 RSNMPObjectID::BEREncodeSubid(UInt32 value, unsigned char* out) {
    // One byte per 7 bits of value. 300 needs two: 300 >> 7 is 2, written 82 with the continuation
    // bit, and the low 7 bits are 44, written 2C.
    SInt32 n = value < 0x80 ? 1 : value < 0x4000 ? 2 : value < 0x200000 ? 3 : value < 0x10000000 ? 4 : 5;
    for (SInt32 i = 0; i < n; ++i) {
        UInt8 group = UInt8((value >> (7 * (n - 1 - i))) & 0x7F);
        out[i] = (i < n - 1) ? UInt8(group | 0x80) : group;
    }
    return n;
}

SInt32 RSNMPObjectID::BERDecodeSubid(const unsigned char* in, SInt32 available, UInt32& value) {
    UInt32 v = 0;
    SInt32 i = 0;
    for (;;) {
        // Tested before each read, so no byte at or beyond available is touched. Five bytes carry
        // 35 bits; the top three are shifted out of v.
        if (i >= available || i >= 5) ThrowBERError(kBERErrBadSubid);
        unsigned char b = in[i++];
        v = (v << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) break;
    }
    value = v;
    return i;
}

UInt32 RSNMPObjectID::ReadSubid(const char*& text) {
    const char* p = text;
    UInt32 value = 0;
    if (*p == '\'') {
        ++p;
        // 'ab' gives 97 * 256 + 98 = 24930. A fifth character is not consumed, so a caller looking
        // for the next dot stops there.
        for (SInt32 n = 0; n < 4 && IsLetterOrDigit(*p); ++n) value = (value << 8) | UInt8(*p++);
        if (*p == '\'') ++p;
    } else if (IsDigit(*p)) {
        while (IsDigit(*p)) value = value * 10 + UInt32(*p++ - '0');
    }
    text = p;
    return value;
}

// ---------------------------------------------------------------------------
// Tests and walks

Boolean RSNMPObjectID::Isa(const RSNMPObjectID& prefix) const {
    // Bytes can stand for values because leading zero groups are never stored, giving each value
    // one encoding, and because prefix ends at the end of a group. The length test keeps memcmp
    // inside the contents.
    return prefix.itsLength <= itsLength && memcmp(itsData, prefix.itsData, prefix.itsLength) == 0;
}

Boolean RSNMPObjectID::Split(const RSNMPObjectID& prefix, RSNMPObjectID* suffix) const {
    XAssert(suffix);
    // suffix is emptied before the prefix test, so it must be a different object from this
    // identifier and from prefix.
    suffix->RmvAllSubids();
    if (!Isa(prefix)) return FALSE;
    SInt32 suffixLen = itsLength - prefix.itsLength;
    memmove(suffix->itsData, itsData + prefix.itsLength, size_t(suffixLen));
    suffix->itsLength = UInt8(suffixLen);
    return TRUE;
}

SInt32 RSNMPObjectID::GetSubidCount() const {
    // Exactly one byte of each group, its last, lacks 0x80, so counting those bytes counts groups
    // without decoding.
    SInt32 count = 0;
    for (SInt32 i = 0; i < itsLength; ++i)
        if ((itsData[i] & 0x80) == 0) ++count;
    return count;
}

UInt32 RSNMPObjectID::GetNthSubid(SInt32 index) const {
    if (index < 1) return 0;
    SInt32 pos = 0;
    UInt32 value = 0;
    // Groups vary in length, so reaching the n-th means decoding all those before it.
    for (SInt32 n = 1; pos < itsLength; ++n) {
        pos += BERDecodeSubid(itsData + pos, itsLength - pos, value);
        if (n == index) return value;
    }
    return 0;
}

UInt32 RSNMPObjectID::GetLastSubid() const {
    if (itsLength == 0) return 0;
    SInt32 start = LastGroupStart(itsData, itsLength);
    UInt32 value;
    BERDecodeSubid(itsData + start, itsLength - start, value);
    return value;
}

SInt32 RSNMPObjectID::Compare(const RSNMPObjectID& a, const RSNMPObjectID& b) {
    SInt32 pa = 0, pb = 0;
    // Values are decoded because byte order is not numeric order: 16383 is FF 7F and 16384 is 81
    // 80 00, so a byte comparison would put them the wrong way round.
    while (pa < a.itsLength && pb < b.itsLength) {
        UInt32 va, vb;
        pa += BERDecodeSubid(a.itsData + pa, a.itsLength - pa, va);
        pb += BERDecodeSubid(b.itsData + pb, b.itsLength - pb, vb);
        if (va != vb) return va < vb ? -1 : 1;
    }
    if (pa < a.itsLength) return 1;
    if (pb < b.itsLength) return -1;
    return 0;
}

void RSNMPObjectID::GetValueAsString(char* text, SInt32 maxlen) const {
    // The first two arcs take at most 12 characters and the empty text 11, so neither is checked
    // against maxlen below.
    XAssert(maxlen >= 32);
    if (itsLength == 0) {
        strcpy(text, "<empty oid>");
        return;
    }
    UInt32 v;
    SInt32 pos = BERDecodeSubid(itsData, itsLength, v);
    // X.690: the first arc is 0 or 1 only below 80; from 80 up it is 2 and
    // the second arc takes the rest, so "2.100" prints as it parses.
    UInt32 first = v < 80 ? v / 40 : 2;
    // 43 gives 1 and 3; 180 gives 2 and 100.
    UInt32 second = v - 40 * first;
    SInt32 n = WriteDecimal(first, text);
    text[n++] = '.';
    n += WriteDecimal(second, text + n);
    while (pos < itsLength) {
        pos += BERDecodeSubid(itsData + pos, itsLength - pos, v);
        char group[12];
        group[0] = '.';
        SInt32 g = 1 + WriteDecimal(v, group + 1);
        // n may reach maxlen exactly; the NUL then takes the one extra byte of the buffer.
        if (n + g > maxlen) break;
        memcpy(text + n, group, size_t(g));
        n += g;
    }
    text[n] = 0;
}

void RSNMPObjectID::GetValueAsPString(unsigned char* text) const {
    // 255 is the most a length byte can express, and the NUL needs the 256th byte.
    char c[256];
    GetValueAsString(c, 255);
    size_t n = strlen(c);
    text[0] = UInt8(n);
    memcpy(text + 1, c, n);
}
