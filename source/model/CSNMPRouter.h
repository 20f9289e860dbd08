// The SNMP device kind as the threshold test and the poll script see it:
// whether its agent is the Mac OS 9 Open Transport one (known to give bad
// figures), whether its last answer was an echo reply instead of SNMP, and
// the MIB flags its system-information reply showed (1 AppleTalk, 2
// repeater, 4 bridge, 0x10 Ethernet-like; 0x20 polled with SNMPv2c),
// beside the enterprise number and sysServices every device keeps. The
// SNMP probe sets them from its replies; until it lands they stay as set
// here (false and 0).
#pragma once

#include "CRouter.h"

class CSNMPRouter : public CRouter {
public:
    enum : UInt32 {
        kMIBAppleTalk = 0x1,
        kMIBRepeater = 0x2,
        kMIBBridge = 0x4,
        kMIBEthernet = 0x10,
        kMIBSNMPv2c = 0x20
    };

    Boolean IsMacOS9OpenTptSNMP() const { return itsMacOS9OpenTpt; }
    void SetMacOS9OpenTptSNMP(Boolean on) { itsMacOS9OpenTpt = on; }
    Boolean AcceptedICMPReply() const { return itsAcceptedICMPReply; }
    void SetAcceptedICMPReply(Boolean on) { itsAcceptedICMPReply = on; }

    UInt32 GetMIBFlags() const { return itsMIBFlags; }
    void SetMIBFlags(UInt32 flags) { itsMIBFlags = flags; }
    // A hub: sysServices has the physical layer (1) without the data link
    // (2) or internet (4) layers, or the agent has the repeater MIB.
    Boolean IsRepeater() const {
        const UInt16 services = UInt16(GetSysServices());
        return ((services & 1) != 0 && (services & (2 | 4)) == 0) || (itsMIBFlags & kMIBRepeater) != 0;
    }

protected:
    ~CSNMPRouter() override = default;

private:
    Boolean itsMacOS9OpenTpt = FALSE;
    Boolean itsAcceptedICMPReply = FALSE;
    UInt32 itsMIBFlags = 0;
};
