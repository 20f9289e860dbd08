// The SNMP device kind as the threshold test sees it: whether its agent is
// the Mac OS 9 Open Transport one (known to give bad figures) and whether
// its last answer was an echo reply instead of SNMP. The SNMP probe sets
// both from its replies; until it lands they stay as set here (false).
#pragma once

#include "CRouter.h"

class CSNMPRouter : public CRouter {
public:
    Boolean IsMacOS9OpenTptSNMP() const { return itsMacOS9OpenTpt; }
    void SetMacOS9OpenTptSNMP(Boolean on) { itsMacOS9OpenTpt = on; }
    Boolean AcceptedICMPReply() const { return itsAcceptedICMPReply; }
    void SetAcceptedICMPReply(Boolean on) { itsAcceptedICMPReply = on; }

protected:
    ~CSNMPRouter() override = default;

private:
    Boolean itsMacOS9OpenTpt = FALSE;
    Boolean itsAcceptedICMPReply = FALSE;
};
