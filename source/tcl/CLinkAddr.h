// An interface address of a link: a device address (CNodeAddr) with the
// subnet mask of its IP interface, or the cable range of its AppleTalk
// interface (start in the upper 16 bits, end in the lower 16), and its age
// (1 when seen in the current poll, 0 after ageing).
//
// The link owns its addresses. The values come from devices and map files:
// an address whose identifier cannot be formed (another kind, or an
// AppleTalk range ending below its start) is refused by GetNetworkID, not
// asserted.
#pragma once

#include "CNodeAddr.h"

class CNetworkID;

class CLinkAddr : public CNodeAddr {
public:
    // An IP address with its mask, or an AppleTalk address with its range
    // (start in the upper 16 bits, end in the lower); age 1.
    void ILinkAddr(NodeAddrType transport, UInt32 value, UInt32 maskOrRange);

    // The identifier the address defines: IP address and mask, AppleTalk
    // the cable range. False, netid unchanged, for any other kind or an
    // AppleTalk range whose end (not 0) lies below its start.
    Boolean GetNetworkID(CNetworkID* netid) const;

    UInt32 GetIPMask() const { return itsMaskOrRange; }
    void SetIPMask(UInt32 maskOrRange) { itsMaskOrRange = maskOrRange; }
    UInt32 GetATNetStart() const { return itsMaskOrRange >> 16; }
    UInt32 GetATNetEnd() const { return itsMaskOrRange & 0xFFFF; }
    SInt32 GetAge() const { return itsAge; }
    void SetAge(SInt32 age) { itsAge = age; }

    // The address's own form, then mask or range and age, each a tagged
    // 32-bit integer.
    void Load(CStream* stream) override;
    void Save(CStream* stream) override;

protected:
    ~CLinkAddr() override = default;

private:
    UInt32 itsMaskOrRange = 0;
    SInt32 itsAge = 0;
};
