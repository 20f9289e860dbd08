/*
 * Turns text into device addresses and back, each held as a transport and one 32-bit value.
 * SpecifyAddress lets DetermineTransport choose the form from the characters alone, tries the text
 * as a literal number form, and passes names to replaceable lookup functions. Those functions, the
 * last name and the last error code are static, so every address shares them and a later call
 * overwrites them. The token tests use the same parsers without touching an object.
 */
#include "CNodeAddr.h"

#include <cstring>

#include "CStream.h"
#include "DNRUtil.h"
#include "UString.h"

// While this is null, SpecifyAddress takes IP as available.
CNodeAddr::IPAvailableFunc CNodeAddr::cIPAvailable = nullptr;
SInt16 CNodeAddr::cLastSpecifyError = 0;
Str255 CNodeAddr::cLastSpecifyName = {0};
// The position gives the error number: SpecifyAddress reports the index plus one, so -23041
// becomes 1 and -3221 becomes 8. Reordering the table changes the reported errors, and its length
// must match the loop there.
const SInt32 CNodeAddr::cErrCode[8] = {-23041, -23044, -23045, -23046, -23047, -3162, -23048, -3221};
CNodeAddr::HostLookupFunc CNodeAddr::cHostLookup = DNR_LookupAddr;
CNodeAddr::NBPLookupFunc CNodeAddr::cNBPLookup = nullptr;

namespace {

// Reads one unsigned number in the base at p. Past `limit` the value
// sticks at limit + 1, so an overlong number stays out of range instead
// of wrapping back into it. False when there is no digit.
Boolean ReadNumber(const unsigned char*& p, const unsigned char* end, UInt32 base, UInt32 limit, UInt32* value) {
    UInt32 v = 0;
    const unsigned char* start = p;
    // p is the caller's own pointer and is left on the first character not consumed, where the
    // caller looks for its separator or the end.
    for (; p < end; ++p) {
        unsigned char c = *p;
        UInt32 d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        // Letters are digits only in base 16: in base 10, "12a" reads as 12 and stops at the "a".
        if (d >= base) break;
        // With limit 255, "9999" runs 9, 99, 999, which is cut to 256, and the last digit no
        // longer counts. The limit must leave room for one more step in 32 bits, as 0xFFFF does in
        // base 16.
        if (v <= limit) v = v * base + d;
        if (v > limit) v = limit + 1;
    }
    *value = v;
    return p != start;
}

// Exactly "a.b.c.d", each number at most 255.
Boolean ParseIP(const unsigned char* p, const unsigned char* end, UInt32* value) {
    UInt32 result = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != '.') return FALSE;
            ++p;
        }
        UInt32 octet;
        // An overlong number is still a successful read, returned as 256, so the range needs its
        // own test.
        if (!ReadNumber(p, end, 10, 255, &octet) || octet > 255) return FALSE;
        result = result << 8 | octet;
    }
    // Trailing characters refuse the whole text, and the caller's value is written only on
    // success.
    if (p != end) return FALSE;
    *value = result;
    return TRUE;
}

// Exactly "network/node" in the base, each number at most `limit`.
Boolean ParsePair(const unsigned char* p, const unsigned char* end, UInt32 base, UInt32 limit, UInt32* network, UInt32* node) {
    // True vouches for the shape only: a number that is too large comes back as limit + 1, and the
    // callers test the ranges themselves.
    if (!ReadNumber(p, end, base, limit, network)) return FALSE;
    if (p == end || *p != '/') return FALSE;
    ++p;
    if (!ReadNumber(p, end, base, limit, node)) return FALSE;
    return p == end;
}

}  // namespace

void CNodeAddr::INodeAddr() {
    itsTransport = kNoTransport;
    itsAddrValue = 0;
}

void CNodeAddr::INodeAddr(CNodeAddr* addr) {
    XAssert(addr);
    itsTransport = addr->itsTransport;
    itsAddrValue = addr->itsAddrValue;
}

void CNodeAddr::Save(CStream* stream) {
    stream->SafePutShort(SInt16(itsTransport));
    stream->SafePutLong(SInt32(itsAddrValue));
}

void CNodeAddr::Load(CStream* stream) {
    // Both values go into locals first, so refused data leaves the address as it was.
    SInt16 transport = stream->SafeGetShort();
    UInt32 value = UInt32(stream->SafeGetLong());
    // Stored data is outside input: a transport no code knows would fail
    // assertions later (its name, its text).
    if (transport != kNoTransport && transport != kAppleTalkTransport && transport != kIPTransport &&
        transport != kCampusTransport)
        XThrow(kStreamErrBadData);
    itsTransport = NodeAddrType(transport);
    itsAddrValue = value;
}

Boolean CNodeAddr::SpecifyAddress(const unsigned char* text, SInt16* error) {
    XAssert(text);
    XAssert(error);
    *error = kSpecifyNoError;
    // The transport is set before the text is parsed, so it changes even when the call returns
    // false; use the address only after a true result.
    itsTransport = DetermineTransport(text);
    UString::CopyPString(text, cLastSpecifyName);
    const unsigned char* begin = text + 1;
    const unsigned char* end = begin + text[0];

    switch (itsTransport) {
        case kAppleTalkTransport: {
            UInt32 network, node;
            if (ParsePair(begin, end, 10, 0xFFFF, &network, &node)) {
                if (network > 0xFFFF || node > 0xFF) {
                    *error = kSpecifyATOutOfRange;
                    return FALSE;
                }
                // The network takes the upper 16 bits and the node the next 8, with the low byte
                // 0: "10/5" becomes 0x000A0500.
                itsAddrValue = network << 16 | node << 8;
                return TRUE;
            }
            cLastSpecifyError = 0;
            if (cNBPLookup != nullptr) {
                UInt32 address = 0;
                *error = cNBPLookup(text, &address);
                if (*error != kSpecifyNoError) return FALSE;
                itsAddrValue = address;
                return TRUE;
            }
            // Only a text with an at sign can be an NBP name; and this
            // program has no NBP lookup.
            if (std::memchr(begin, '@', text[0]) == nullptr) *error = kSpecifyNotNBPName;
            return FALSE;
        }
        case kIPTransport: {
            if (cIPAvailable != nullptr && !cIPAvailable()) {
                *error = kSpecifyNoIP;
                return FALSE;
            }
            UInt32 address = 0;
            SInt32 code;
            // A dotted address needs no lookup. When parsing fails, address is still 0 as the
            // lookup receives it.
            if (ParseIP(begin, end, &address))
                code = 0;
            else if (cHostLookup == nullptr)
                code = kErrMemFull;
            else
                code = cHostLookup(cLastSpecifyName, &address);
            cLastSpecifyError = SInt16(code);
            itsAddrValue = address;
            if (code == 0) return TRUE;
            *error = kSpecifyLookupFailed;
            // The general lookup error stands unless the code is in the table: -23045, at index 2,
            // is reported as 3.
            for (SInt16 i = 0; i < 8; ++i)
                if (cErrCode[i] == code) *error = i + 1;
            return FALSE;
        }
        case kCampusTransport: {
            // Every decimal digit counts as an octal digit, 8 and 9 too;
            // anything else is skipped.
            UInt32 value = 0;
            // Skips the five characters of "Node ", which DetermineTransport has already matched.
            for (const unsigned char* p = begin + 5; p < end; ++p) {
                if (*p < '0' || *p > '9') continue;
                // "Node 17" gives 1 * 8 + 7 = 15. Once past 255 the value stops growing, so a long
                // number cannot wrap back into range: "Node 400" runs 4, 32, 256 and is refused.
                if (value <= 255) value = value * 8 + UInt32(*p - '0');
            }
            if (value < 1 || value > 255) {
                *error = kSpecifyNotCampus;
                return FALSE;
            }
            itsAddrValue = value;
            return TRUE;
        }
        default:
            // Not reached, as DetermineTransport returns only the three transports handled above.
            XImpossible();
    }
}

void CNodeAddr::GetString(unsigned char* out) const {
    switch (itsTransport) {
        case kAppleTalkTransport:
            UString::Printf(out, "%lu/%lu", itsAddrValue >> 16, (itsAddrValue >> 8) & 0xFF);
            break;
        case kIPTransport:
            IP2String(itsAddrValue, out);
            break;
        case kCampusTransport:
            // Printed in octal, the reverse of the parsing: 15 appears as "Node 17".
            UString::Printf(out, "%#s%lo", "Node "_p, itsAddrValue);
            break;
        default:
            UString::Print(out, "Unknown");
            break;
    }
}

Boolean CNodeAddr::IsEqual(const CNodeAddr* other) const {
    if (itsTransport != other->itsTransport) return FALSE;
    if (itsTransport == kAppleTalkTransport) return IsEqualAT(itsAddrValue, other->itsAddrValue);
    return itsAddrValue == other->itsAddrValue;
}

Boolean CNodeAddr::IsEqualAT(UInt32 a, UInt32 b) {
    // Node 255 matches every node of its network, so 10/255 equals both 10/5 and 10/7, though
    // those two differ. Equality is therefore not transitive and cannot serve as a sorting or
    // hashing key. The low byte never counts.
    if (((a >> 8) & 0xFF) == 0xFF || ((b >> 8) & 0xFF) == 0xFF) return (a >> 16) == (b >> 16);
    return (a >> 8) == (b >> 8);
}

SInt32 CNodeAddr::CompareAddress(const CNodeAddr* a, const CNodeAddr* b) {
    // A strict order, by transport and then by the unsigned value. It knows no node wildcard, so
    // it can tell apart two AppleTalk addresses that IsEqual calls equal.
    if (a->itsTransport != b->itsTransport) return a->itsTransport < b->itsTransport ? -1 : 1;
    if (a->itsAddrValue != b->itsAddrValue) return a->itsAddrValue < b->itsAddrValue ? -1 : 1;
    return 0;
}

void CNodeAddr::IP2String(UInt32 value, unsigned char* out) {
    // Written digit by digit, not through the formatter: pages and logs
    // print addresses by the thousand.
    unsigned char* p = out + 1;
    for (int shift = 24; shift >= 0; shift -= 8) {
        UInt32 octet = (value >> shift) & 0xFF;
        if (octet >= 100) *p++ = UInt8('0' + octet / 100);
        // The test looks at the whole octet, so the middle zero of 205 is kept: 205 / 10 % 10 is 0
        // and is still written.
        if (octet >= 10) *p++ = UInt8('0' + octet / 10 % 10);
        *p++ = UInt8('0' + octet % 10);
        if (shift > 0) *p++ = '.';
    }
    // The length goes in last, once known. The longest text has 15 characters, so out needs 16
    // bytes.
    out[0] = UInt8(p - out - 1);
}

void CNodeAddr::AT2String(UInt32 value, unsigned char* out) {
    UString::Printf(out, "%lu.%lu", value >> 16, (value >> 8) & 0xFF);
}

Boolean CNodeAddr::IsIPAddress(const char* token, UInt32* value) {
    XAssert(token != NULL);
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(token);
    UInt32 address;
    if (!ParseIP(begin, begin + std::strlen(token), &address)) return FALSE;
    // value may be null when only the test matters; after a false result it is unchanged.
    if (value) *value = address;
    return TRUE;
}

Boolean CNodeAddr::IsIPAddressStr(const unsigned char* text, UInt32* value) {
    UInt32 address;
    if (!ParseIP(text + 1, text + 1 + text[0], &address)) return FALSE;
    if (value) *value = address;
    return TRUE;
}

Boolean CNodeAddr::IsATAddress(const char* token, UInt32* value) {
    XAssert(token != NULL);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(token);
    const unsigned char* end = p + std::strlen(token);
    UInt32 base = 10;
    // A single prefix sets the base for both numbers: "$A/1F" is network 10, node 31, giving
    // 0x000A1F00.
    if (p < end && *p == '$') {
        base = 16;
        ++p;
    } else if (p < end && *p == 'o') {
        base = 8;
        ++p;
    }
    UInt32 network, node;
    if (!ParsePair(p, end, base, 0xFFFF, &network, &node) || network > 0xFFFF || node > 0xFF) return FALSE;
    if (value) *value = network << 16 | node << 8;
    return TRUE;
}

Boolean CNodeAddr::IsFixedAddress(const unsigned char* text) {
    if (IsIPAddressStr(text, nullptr)) return TRUE;
    // As a C string: a NUL inside the text ends it, and the part before
    // it alone must not pass for the address.
    if (std::memchr(text + 1, 0, text[0]) != nullptr) return FALSE;
    // Room for the longest Pascal string, 255 characters, and the closing NUL.
    char token[256];
    UString::PtoCcopy(text, token);
    return IsATAddress(token, nullptr);
}

Boolean CNodeAddr::SpecialIPAddress(UInt32 value) {
    return value == 0 || value == 0xFFFFFFFF || (value >> 24) == 127;
}

Boolean CNodeAddr::MulticastIPAddress(UInt32 value) { return value >= 0xE0000000 && value <= 0xEFFFFFFF; }

NodeAddrType CNodeAddr::DetermineTransport(const unsigned char* text) {
    Boolean hasAt = FALSE, hasSlash = FALSE, digitsAndSlashes = TRUE;
    for (SInt32 i = 1; i <= text[0]; ++i) {
        unsigned char c = text[i];
        if (c == '@')
            hasAt = TRUE;
        else if (c == '/')
            hasSlash = TRUE;
        else if (c < '0' || c > '9')
            digitsAndSlashes = FALSE;
    }
    // An at sign decides first, even after "Node ". A slash counts only among digits: "10/5" is
    // AppleTalk, while "a/b" and a bare "12" fall through to IP.
    if (hasAt || (hasSlash && digitsAndSlashes)) return kAppleTalkTransport;
    if (UString::HasPrefixCaseInsens(text, "Node "_p)) return kCampusTransport;
    return kIPTransport;
}

void CNodeAddr::GetTransportName(NodeAddrType transport, unsigned char* out) {
    switch (transport) {
        case kAppleTalkTransport:
            UString::CopyPString("AppleTalk"_p, out);
            break;
        case kIPTransport:
            UString::CopyPString("IP"_p, out);
            break;
        case kCampusTransport:
            UString::CopyPString("Campus"_p, out);
            break;
        case kNoTransport:
            // Load accepts a stored address whose transport was never set,
            // so it needs a name as much as the others.
            UString::CopyPString("Unknown"_p, out);
            break;
        default:
            XImpossible();
    }
}

CNodeAddr::IPAvailableFunc CNodeAddr::SetIPAvailableCheck(IPAvailableFunc check) {
    // The previous function is returned so that a caller can put it back afterwards; the two
    // lookup setters do the same.
    IPAvailableFunc previous = cIPAvailable;
    cIPAvailable = check;
    return previous;
}

Boolean CNodeAddr::IsValidDNSNBPName(const unsigned char* name) {
    XAssert(name);
    const void* chars = name + 1;
    if (name[0] > 0 && std::memchr(chars, '@', name[0]) != nullptr) return TRUE;
    return !IsIPAddressStr(name, nullptr) && std::memchr(chars, '.', name[0]) != nullptr;
}

CNodeAddr::HostLookupFunc CNodeAddr::SetHostLookup(HostLookupFunc lookup) {
    HostLookupFunc previous = cHostLookup;
    // With null installed, SpecifyAddress accepts dotted addresses only, and a host name fails
    // with kErrMemFull as its code.
    cHostLookup = lookup;
    return previous;
}

CNodeAddr::NBPLookupFunc CNodeAddr::SetNBPLookup(NBPLookupFunc lookup) {
    NBPLookupFunc previous = cNBPLookup;
    // The lookup serves AppleTalk texts that are not a network/node pair; its result becomes the
    // error SpecifyAddress reports.
    cNBPLookup = lookup;
    return previous;
}
