// An interface address of a link: a device address (CNodeAddr) with the
// subnet mask of its IP interface, or the cable range of its AppleTalk
// interface (start in the upper 16 bits, end in the lower 16), and its age
// (1 when seen in the current poll, 0 after ageing).
//
// So far only what network identifiers need of it, the mask or range; the
// link, which owns its addresses, adds their stored form, their ageing and
// the identifier an address defines.
#pragma once

#include "CNodeAddr.h"

class CLinkAddr : public CNodeAddr {
public:
    // An IP address with its mask, or an AppleTalk address with its range
    // (start in the upper 16 bits, end in the lower); age 1.
    void ILinkAddr(NodeAddrType transport, UInt32 value, UInt32 maskOrRange);

    UInt32 GetIPMask() const { return itsMaskOrRange; }
    void SetIPMask(UInt32 maskOrRange) { itsMaskOrRange = maskOrRange; }
    UInt32 GetATNetStart() const { return itsMaskOrRange >> 16; }
    UInt32 GetATNetEnd() const { return itsMaskOrRange & 0xFFFF; }
    SInt32 GetAge() const { return itsAge; }
    void SetAge(SInt32 age) { itsAge = age; }

protected:
    ~CLinkAddr() override = default;

private:
    UInt32 itsMaskOrRange = 0;
    SInt32 itsAge = 0;
};
