// Texts of received traps, for the event log and the device that took the
// trap.
//
// A static module over the shared SNMP packet: call right after
// USNMPReader::SpecifyTrap succeeded. So far it writes the enterprise
// identifier with the generic and specific trap numbers; the full texts
// (the standard generic traps by name, bindings, the system's own trap
// group) replace this line when the trap-text module is built.
#pragma once

#include "XTypes.h"

class UMIB_Traps {
public:
    UMIB_Traps() = delete;

    // Asserts "str"; the line describing the current trap.
    static void PrintTrapToString(unsigned char* str);
    // The current trap is the generic authenticationFailure (4).
    static Boolean IsAuthenticationFailureTrap();
};
