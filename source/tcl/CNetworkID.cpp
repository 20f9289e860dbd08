#include "CNetworkID.h"

#include "CLinkAddr.h"
#include "CStream.h"
#include "RGrep.h"
#include "UString.h"

namespace {

// The decimal number of a regular-expression memory (digits only). Past
// `limit` the value sticks at limit + 1, so an overlong number stays out of
// range instead of wrapping back into it.
UInt32 MemoryNumber(const RGrep& grep, SInt32 memory, UInt32 limit) {
    Str255 digits;
    grep.GetMemoryString(memory, digits);
    UInt32 value = 0;
    for (SInt32 i = 1; i <= digits[0]; ++i) {
        if (value <= limit) value = value * 10 + UInt32(digits[i] - '0');
        if (value > limit) value = limit + 1;
    }
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Making and setting

void CNetworkID::INetworkID(const CNetworkID* from) {
    XAssert(from);
    itsType = from->itsType;
    itsLow = from->itsLow;
    itsHigh = from->itsHigh;
    itsMask = from->itsMask;
    itsMarked = FALSE;
    itsUserEntered = FALSE;
    CheckInvariant();
}

void CNetworkID::INetworkIDOld(NetIDType type, UInt32 low, UInt32 high, UInt32 mask) {
    itsType = type;
    itsLow = low;
    itsHigh = high;
    itsMask = mask;
    itsMarked = FALSE;
    itsUserEntered = FALSE;
    CheckInvariant();
}

void CNetworkID::SetNetworkAT(UInt32 netLo, UInt32 netHi) {
    netLo &= 0xFFFF;
    netHi &= 0xFFFF;
    if (netHi == 0) netHi = netLo;
    XAssert(netLo <= netHi);
    itsType = kNetIDAppleTalk;
    itsLow = netLo << 16;
    itsHigh = netHi << 16;
    itsMask = kATMask;
    itsMarked = FALSE;
    itsUserEntered = FALSE;
    CheckInvariant();
}

void CNetworkID::SetNetworkIP(UInt32 addr, UInt32 mask) {
    itsType = kNetIDIP;
    itsLow = addr & mask;
    itsHigh = 0;
    itsMask = mask;
    itsMarked = FALSE;
    itsUserEntered = FALSE;
    CheckInvariant();
}

Boolean CNetworkID::IsWellFormed(SInt32 type, UInt32 low, UInt32 high, UInt32 mask) {
    switch (type) {
        case kNetIDAppleTalk:
            return mask == kATMask && low <= high && (low & 0xFFFF) == 0 && (high & 0xFFFF) == 0;
        case kNetIDIP:
            return high == 0 && (low & ~mask) == 0;
        default:
            return FALSE;
    }
}

void CNetworkID::CheckInvariant() const { XAssertText(IsWellFormed(itsType, itsLow, itsHigh, itsMask), "CheckInvariant()"); }

// ---------------------------------------------------------------------------
// Stored form

void CNetworkID::Load(CStream* stream) {
    const SInt16 type = stream->SafeGetShort();
    const UInt32 low = UInt32(stream->SafeGetLong());
    const UInt32 high = UInt32(stream->SafeGetLong());
    const UInt32 mask = UInt32(stream->SafeGetLong());
    const Boolean userEntered = stream->SafeGetBoolean() != 0;
    // A map file is outside input: an identifier that breaks the form would
    // fail the invariant's assertion, so it is a read error like a bad tag.
    // So is an IP network address with host bits set: it would contain no
    // address, not even its own first one.
    if (!IsWellFormed(type, low, high, mask)) XThrow(kStreamErrBadData);
    itsType = NetIDType(type);
    itsLow = low;
    itsHigh = high;
    itsMask = mask;
    itsUserEntered = userEntered;
}

void CNetworkID::Save(CStream* stream) const {
    stream->SafePutShort(SInt16(itsType));
    stream->SafePutLong(SInt32(itsLow));
    stream->SafePutLong(SInt32(itsHigh));
    stream->SafePutLong(SInt32(itsMask));
    stream->SafePutBoolean(itsUserEntered ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Text forms

void CNetworkID::GetString(unsigned char* text) const {
    if (!IsIP()) {
        GetAddrString(text);
        return;
    }
    Str255 addr;
    CNodeAddr::IP2String(itsLow, addr);
    UString::Printf(text, "%#s/%d", addr, CountBitsInMask(itsMask));
    if (!IsMaskContiguous(itsMask)) UString::ConcatPChar(text, '*');
}

void CNetworkID::GetAddrString(unsigned char* text) const {
    if (IsIP()) {
        CNodeAddr::IP2String(itsLow, text);
    } else if (GetATNetLo() == GetATNetHi()) {
        UString::Printf(text, "%lu", GetATNetLo());
    } else {
        UString::Printf(text, "%lu - %lu", GetATNetLo(), GetATNetHi());
    }
}

void CNetworkID::GetMaskString(unsigned char* text) const {
    if (IsIP())
        CNodeAddr::IP2String(itsMask, text);
    else
        text[0] = 0;
}

Boolean CNetworkID::ParseNetworkID(const unsigned char* text) {
    return ParseNetidAT(text) || ParseNetidATRange(text) || ParseNetidIP(text);
}

Boolean CNetworkID::ParseNetidAT(const unsigned char* text) {
    RGrep grep("^(#+)$", TRUE);
    if (!grep.FindMatchInStr(text, 1)) return FALSE;
    const UInt32 net = MemoryNumber(grep, 1, 0xFFFF);
    if (net > 0xFFFF) return FALSE;
    SetNetworkAT(net, net);
    return TRUE;
}

Boolean CNetworkID::ParseNetidATRange(const unsigned char* text) {
    RGrep grep("^ *(#+) *- *(#+) *$", TRUE);
    if (!grep.FindMatchInStr(text, 1)) return FALSE;
    const UInt32 lo = MemoryNumber(grep, 1, 0xFFFF);
    const UInt32 hi = MemoryNumber(grep, 2, 0xFFFF);
    if (lo > 0xFFFF || hi > 0xFFFF) return FALSE;
    // "20 - 10" is no range: turned away here rather than reaching the
    // setter's precondition. A high number of 0 still means the low one.
    if (hi != 0 && hi < lo) return FALSE;
    SetNetworkAT(lo, hi);
    return TRUE;
}

Boolean CNetworkID::ParseNetidIP(const unsigned char* text) {
    RGrep grep("^([^@/,;% ]+)/(#+)$", TRUE);
    if (!grep.FindMatchInStr(text, 1)) return FALSE;
    Str255 addrText;
    grep.GetMemoryString(1, addrText);
    const UInt32 bits = MemoryNumber(grep, 2, 32);
    // A bare number before the slash would read as an AppleTalk network
    // elsewhere; an IP subnet needs its dotted address.
    if (RGrep("^#+$", TRUE).FindMatchInStr(addrText, 1)) return FALSE;
    if (bits > 32) return FALSE;
    UInt32 addr;
    if (!CNodeAddr::IsIPAddressStr(addrText, &addr)) return FALSE;
    SetNetworkIP(addr, GetContiguousMask(SInt32(bits)));
    return TRUE;
}

// ---------------------------------------------------------------------------
// Comparing and containing

Boolean CNetworkID::IsEqual(const CNetworkID* other) const {
    return itsType == other->itsType && itsLow == other->itsLow && itsHigh == other->itsHigh &&
           itsMask == other->itsMask;
}

SInt32 CNetworkID::Compare(const CNetworkID* a, const CNetworkID* b) {
    if (a->itsType != b->itsType) return a->itsType < b->itsType ? 1 : -1;
    if (a->itsLow != b->itsLow) return a->itsLow < b->itsLow ? -1 : 1;
    const UInt32 x = a->IsIP() ? a->itsMask : a->itsHigh;
    const UInt32 y = a->IsIP() ? b->itsMask : b->itsHigh;
    if (x == y) return 0;
    return x < y ? -1 : 1;
}

Boolean CNetworkID::ContainsAddr(const CNodeAddr* addr) const {
    const UInt32 value = addr->GetAddress();
    if (SInt32(addr->GetTransport()) != SInt32(itsType)) return FALSE;
    if (IsIP()) return (value & itsMask) == itsLow;
    const UInt32 m = value & kATMask;
    if (itsLow == 0) {
        // Network 0 stands for "this cable": it holds the nodes still on
        // the start-up networks too.
        const UInt32 net = m >> 16;
        return m == 0 || (net >= 0xFF00 && net <= 0xFFFE);
    }
    return itsLow <= m && m <= itsHigh;
}

Boolean CNetworkID::EqualsAddr(const CLinkAddr* addr) const {
    if (IsAppleTalk())
        return addr->IsAppleTalk() && addr->GetATNetStart() == GetATNetLo() && addr->GetATNetEnd() == GetATNetHi();
    const UInt32 mask = addr->GetIPMask();
    return addr->IsIP() && mask == itsMask && (addr->GetAddress() & mask) == itsLow;
}

Boolean CNetworkID::IsSpecialCase() const { return IsIP() && CNodeAddr::SpecialIPAddress(itsLow); }

// ---------------------------------------------------------------------------
// Host addresses

UInt32 CNetworkID::FirstAddress() const { return IsIP() ? itsLow + 1 : (itsLow | 0x100); }

UInt32 CNetworkID::LastAddress() const { return IsIP() ? (itsLow | ~itsMask) - 1 : (itsHigh | 0xFE00); }

UInt32 CNetworkID::GetAddressCount() const {
    if (IsAppleTalk()) return (GetATNetHi() - GetATNetLo()) * 254 + 254;
    // With 31 or 32 mask bits the first address lies past the last; the
    // 32-bit difference of a /32 would wrap to four billion.
    if (~itsMask <= 1) return 0;
    return LastAddress() - FirstAddress() + 1;
}

Boolean CNetworkID::GetNextAddress(CNodeAddr* addr) const {
    const UInt32 value = addr->GetAddress();
    if (value == 0 || !ContainsAddr(addr) || GetAddressCount() == 0) {
        addr->SetNodeAddr(NodeAddrType(itsType), FirstAddress());
        return FALSE;
    }
    // Computed in 64 bits, so a step past 255.255.255.255 or past network
    // 65535 lies beyond the last address instead of wrapping to the start.
    UInt64 next;
    if (IsIP()) {
        next = UInt64(value) + 1;
    } else if (((value >> 8) & 0xFF) >= 254) {
        next = (UInt64(value & kATMask) + 0x10000) | 0x100;
    } else {
        next = UInt64(value & 0xFFFFFF00) + 0x100;
    }
    if (next > LastAddress()) {
        addr->SetNodeAddr(NodeAddrType(itsType), FirstAddress());
        return FALSE;
    }
    addr->SetNodeAddr(NodeAddrType(itsType), UInt32(next));
    return TRUE;
}

// ---------------------------------------------------------------------------
// Masks

SInt32 CNetworkID::CountBitsInMask(UInt32 mask) {
    SInt32 n = 0;
    while (n < 32 && (mask & (0x80000000u >> n)) != 0) ++n;
    return n;
}

Boolean CNetworkID::IsMaskContiguous(UInt32 mask) { return mask == GetContiguousMask(CountBitsInMask(mask)); }

UInt32 CNetworkID::GetContiguousMask(SInt32 n) {
    XAssert(n >= 0 && n <= 32);
    return n == 0 ? 0 : 0xFFFFFFFFu << (32 - n);
}
