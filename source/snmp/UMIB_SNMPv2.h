// The SNMPv2 trap identifier: snmpTrapOID is snmpTrap.1
// (1.3.6.1.6.3.1.1.4.1), the binding that names an SNMPv2 trap.
//
// A static class; Initialize is called by UMIB::Initialize.
#pragma once

#include "RSNMPObjectID.h"
#include "XTypes.h"

class UMIB_SNMPv2 {
public:
    UMIB_SNMPv2() = delete;
    static void Initialize() { snmpTrap.SetValue("1.3.6.1.6.3.1.1.4"); }
    static const RSNMPObjectID& GetSnmpTrapOID() { return snmpTrap; }
    static UInt32 GetSnmpTrapOIDSUBID() { return 1; }

private:
    static inline RSNMPObjectID snmpTrap;
};
