// Texts of received traps, for the event log and the device that took the
// trap.
//
// A static module over the shared SNMP packet: call right after
// USNMPReader::SpecifyTrap. The standard generic traps are named
// ("coldStart", "linkDown, ifIndex = 3"), an enterprise-specific trap of
// the system's own group reads as that installation's event
// ("[Topowatcher] time message: device:: condition"), and any other trap
// is its enterprise identifier, numbers and the values of its first 20
// bindings. A trap forwarded by another host ends in " (via <sender>)".
//
// Every text is a length-prefixed string cut at 255 bytes wherever a
// piece is appended, and PrintTrapToString blanks every control byte of
// the result: the values come from whoever sent the datagram, and a line
// break in one must neither split nor forge an event line. A binding
// that is missing or of another type prints as empty or 0; nothing here
// fails on a peer's bytes.
//
// Main thread only, like the packet.
#pragma once

#include "XTypes.h"

class UMIB_Traps {
public:
    // Bindings listed in a trap text; the rest are left out.
    enum : SInt32 { kMaxListedVariables = 20 };

    UMIB_Traps() = delete;

    // Asserts "str"; the line describing the current trap.
    static void PrintTrapToString(unsigned char* str);
    // The current trap is the generic authenticationFailure (4).
    static Boolean IsAuthenticationFailureTrap();

    // By the message's version: 0 GetTrapMesgV1, 1 GetTrapMesgV2c, else
    // GetTrapMesgVersionUnknown.
    static void GetTrapMesg(unsigned char* pstr);
    static void GetTrapMesgV1(unsigned char* pstr);
    // "Unknown SNMP trap version (%ld)".
    static void GetTrapMesgV2c(unsigned char* pstr);
    static void GetTrapMesgVersionUnknown(unsigned char* pstr);
    // "{ <no variables> }", or "{ v1, "v2", ... }": identifiers bare, other
    // values quoted.
    static void GetTrapVarList(unsigned char* pstr);
    // Asserts "varNum >= 1". The last sub-identifier of binding i's name
    // when it lies under ifEntry.1 (ifIndex), else 0 and a debug line; a
    // binding past the count is missing.
    static SInt32 GetIfIndex(SInt16 varNum);
    // Asserts "varNum >= 1". Binding i's IpAddress in dotted decimal when
    // it lies under egpNeighEntry.2 (egpNeighAddr), else empty.
    static void GetEgpNeighAddr(SInt16 varNum, unsigned char* pstr);

private:
    static void GetTrapMesgV1UnknownEnterprise(unsigned char* pstr);
    static void GetTrapMesgV1Unknown(unsigned char* pstr);
};
