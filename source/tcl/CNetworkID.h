// A network identifier: the address range of one network segment, an IP
// subnet (network address and mask) or an AppleTalk cable range (lowest
// and highest network number).
//
//     field  IP                              AppleTalk
//     low    the network address (masked)    lowest network << 16
//     high   0                               highest network << 16
//     mask   the subnet mask                 0xFFFF0000
//
// Every initialiser, setter and load leaves the identifier in that form;
// our own code breaking it is an assertion. A stored identifier is outside
// input (map files): Load refuses one that breaks the form with the
// stream's bad-data error 2052 and leaves the identifier as it was.
//
// Networks own their identifiers (through CNetworkIDList). The marked flag
// is a scratch mark for networks re-deriving their identifiers and is
// never saved; the user-entered flag (typed in by hand) is saved.
//
// Walking the host addresses:
//
//     SKNodeAddr addr;
//     netid->GetNextAddress(addr);        // false: the first address
//     do Probe(addr); while (netid->GetNextAddress(addr));
//
// A subnet of 31 or 32 bits has no host addresses: its count is 0 and a
// walk over it ends at once (a caller that counts addresses left is done
// before it starts).
#pragma once

#include "CNodeAddr.h"

class CLinkAddr;
class CStream;

class CNetworkID : public CObject {
public:
    enum NetIDType : SInt32 { kNetIDNone = 0, kNetIDAppleTalk = 1, kNetIDIP = 2 };
    enum : UInt32 { kATMask = 0xFFFF0000 };

    // A copy of from's value; both flags start false.
    void INetworkID(const CNetworkID* from);
    // The four fields as given, flags false; they must form an identifier.
    void INetworkIDOld(NetIDType type, UInt32 low, UInt32 high, UInt32 mask);

    // Each number keeps its low 16 bits; a high number of 0 means the low
    // one. netLo must not lie above netHi (assertion "netLo <= netHi").
    // Clears both flags.
    void SetNetworkAT(UInt32 netLo, UInt32 netHi);
    // The masked address with its mask; clears both flags.
    void SetNetworkIP(UInt32 addr, UInt32 mask);

    // Tagged form: type (16 bits), low, high, mask (32 bits), user-entered
    // (boolean).
    void Load(CStream* stream);
    void Save(CStream* stream) const;

    // IP "10.0.0.0/8", with "*" after a mask that is not contiguous;
    // AppleTalk as GetAddrString.
    void GetString(unsigned char* text) const;
    // AppleTalk "5" or "10 - 20"; IP the dotted network address.
    void GetAddrString(unsigned char* text) const;
    // IP the dotted mask; empty for AppleTalk.
    void GetMaskString(unsigned char* text) const;

    // What a user typed: a bare number is an AppleTalk network, "lo - hi"
    // an AppleTalk range, "address/bits" an IP subnet (host bits dropped).
    // False, and the identifier unchanged, for anything else.
    Boolean ParseNetworkID(const unsigned char* text);
    Boolean ParseNetidAT(const unsigned char* text);
    Boolean ParseNetidATRange(const unsigned char* text);
    Boolean ParseNetidIP(const unsigned char* text);

    // Type, low, high and mask equal; the flags do not count.
    Boolean IsEqual(const CNetworkID* other) const;
    // The list order: IP before AppleTalk; then low ascending; on equal
    // low, IP by mask ascending (the wider subnet first), AppleTalk by
    // high ascending. -1, 0 or +1.
    static SInt32 Compare(const CNetworkID* a, const CNetworkID* b);

    // The address lies inside; AppleTalk network 0 holds every address on
    // network 0 and on the start-up networks 65280 to 65534.
    Boolean ContainsAddr(const CNodeAddr* addr) const;
    // The interface address addr (with its mask or cable range) defines
    // exactly this identifier.
    Boolean EqualsAddr(const CLinkAddr* addr) const;

    // The host addresses: AppleTalk 254 per network; IP all but the
    // network and broadcast addresses (0 for 31 and 32 bits).
    UInt32 GetAddressCount() const;
    // One step of a walk over the host addresses (see above): an address
    // of 0 or outside the identifier becomes the first address (false);
    // otherwise the next one (true), or, past the last, the first again
    // (false).
    Boolean GetNextAddress(CNodeAddr* addr) const;
    // IP with a network address of 0.0.0.0, 255.255.255.255 or on 127/8.
    Boolean IsSpecialCase() const;

    NetIDType GetType() const { return itsType; }
    Boolean IsIP() const { return itsType == kNetIDIP; }
    Boolean IsAppleTalk() const { return itsType == kNetIDAppleTalk; }
    UInt32 GetLow() const { return itsLow; }
    UInt32 GetHigh() const { return itsHigh; }
    UInt32 GetMask() const { return itsMask; }
    // The AppleTalk network numbers.
    UInt32 GetATNetLo() const { return itsLow >> 16; }
    UInt32 GetATNetHi() const { return itsHigh >> 16; }
    Boolean IsMarked() const { return itsMarked; }
    void SetMarked(Boolean marked) { itsMarked = marked; }
    Boolean IsUserEntered() const { return itsUserEntered; }
    void SetUserEntered(Boolean userEntered) { itsUserEntered = userEntered; }

    // The number of leading one bits.
    static SInt32 CountBitsInMask(UInt32 mask);
    // No one bit after the first zero bit.
    static Boolean IsMaskContiguous(UInt32 mask);
    // n leading one bits (0 for n = 0); n must lie in 0 .. 32.
    static UInt32 GetContiguousMask(SInt32 n);
    // Whether the four fields form an identifier (see the table above).
    static Boolean IsWellFormed(SInt32 type, UInt32 low, UInt32 high, UInt32 mask);

protected:
    ~CNetworkID() override = default;

private:
    void CheckInvariant() const;
    UInt32 FirstAddress() const;
    UInt32 LastAddress() const;

    UInt32 itsLow = 0;
    UInt32 itsHigh = 0;
    UInt32 itsMask = 0;
    NetIDType itsType = kNetIDNone;
    Boolean itsMarked = FALSE;
    Boolean itsUserEntered = FALSE;
};
