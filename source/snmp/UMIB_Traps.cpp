// Trap texts from the shared SNMP packet.
#include "UMIB_Traps.h"

#include "DNRUtil.h"
#include "RSNMPObjectID.h"
#include "RSNMPPkt.h"
#include "UMIB_RFC1213.h"
#include "UMIB_Topowatcher.h"
#include "UString.h"
#include "USNMPReader.h"
#include "XPlatform.h"

namespace {

// The enterprise number of the system's own group (1.3.6.1.4.1.7319).
constexpr UInt32 kTopowatcherEnterprise = 7319;

// Gives the trap's identifier as text. GetTrapOID empties the identifier first, so an earlier
// trap's value cannot show up here.
void EnterpriseText(unsigned char* text) {
    RSNMPObjectID enterprise;
    USNMPReader::GetTrapOID(&enterprise);
    enterprise.GetValueAsPString(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// The line

void UMIB_Traps::PrintTrapToString(unsigned char* str) {
    XAssertText(str, "str");
    const UInt8 tag = USNMPReader::GetPDUTag();
    if (tag != RSNMPPkt::kTrapV1 && tag != RSNMPPkt::kTrapV2) {
        UString::Printf(str, "Unrecognized Trap PDU.");
        return;
    }
    GetTrapMesg(str);
    const UInt32 from = USNMPReader::GetTrapForwarderIPAddress();
    // One address is the datagram's sender as given to SpecifyTrap, the other comes from inside
    // the trap. When no version 1 trap was decoded the inner address reads as 0, so a nonzero
    // sender is then appended too.
    if (from != USNMPReader::GetTrapAgentIPAddress()) {
        Str255 fromText;
        DNR_AddrToString(from, fromText);
        UString::Concatf(str, " (via %#s)", fromText);
    }
    // The values are the sender's bytes: a CR or LF among them would end
    // the event line early and start one the sender wrote.
    UString::BlankControlCharacters(str + 1, str[0]);
}

// Meaningful only after SpecifyTrap has returned 0, because GetGenericTrap does not look at the
// decoded flag.
Boolean UMIB_Traps::IsAuthenticationFailureTrap() { return USNMPReader::GetGenericTrap() == 4; }

// ---------------------------------------------------------------------------
// Messages by version and generic trap

void UMIB_Traps::GetTrapMesg(unsigned char* pstr) {
    // These are the numbers carried in the message: 0 stands for SNMPv1 and 1 for SNMPv2c.
    switch (USNMPReader::GetVersion()) {
        case 0: GetTrapMesgV1(pstr); break;
        case 1: GetTrapMesgV2c(pstr); break;
        default: GetTrapMesgVersionUnknown(pstr); break;
    }
}

void UMIB_Traps::GetTrapMesgV1(unsigned char* pstr) {
    pstr[0] = 0;
    switch (USNMPReader::GetGenericTrap()) {
        case 0: UString::Printf(pstr, "coldStart"); break;
        case 1: UString::Printf(pstr, "warmStart"); break;
        case 2: UString::Printf(pstr, "linkDown, ifIndex = %ld", long(GetIfIndex(1))); break;
        case 3: UString::Printf(pstr, "linkUp, ifIndex = %ld", long(GetIfIndex(1))); break;
        case 4:
            UString::Printf(pstr, "authenticationFailure");
            // The list is added only when there are bindings, so a bare trap reads
            // "authenticationFailure" without the "{ <no variables> }" text.
            if (USNMPReader::GetVariableCount() >= 1) {
                Str255 list;
                GetTrapVarList(list);
                UString::Concatf(pstr, " %#s", list);
            }
            break;
        case 5: {
            Str255 addr;
            GetEgpNeighAddr(1, addr);
            UString::Printf(pstr, "egpNeighborLoss, egpNeighAddr = %#s", addr);
            break;
        }
        case 6: {
            RSNMPObjectID enterprise;
            USNMPReader::GetTrapOID(&enterprise);
            // Only the enterprise number is compared: 1.3.6.1.4.1.7319.2.1 gives 7319, as does any
            // other identifier below that number. An identifier outside the enterprises subtree
            // gives 0 and takes the other branch.
            if (!enterprise.IsEmpty() && USNMPReader::ExtractEnterpriseSubid(&enterprise) == kTopowatcherEnterprise)
                UMIB_Topowatcher::GetTrapMesg(pstr);
            else
                GetTrapMesgV1UnknownEnterprise(pstr);
            break;
        }
        // Reached for generic numbers outside 0 to 6.
        default: GetTrapMesgV1Unknown(pstr); break;
    }
}

// Version 1 has no wording of its own and prints as "Unknown SNMP trap version (1)".
void UMIB_Traps::GetTrapMesgV2c(unsigned char* pstr) { GetTrapMesgVersionUnknown(pstr); }

void UMIB_Traps::GetTrapMesgVersionUnknown(unsigned char* pstr) {
    UString::Printf(pstr, "Unknown SNMP trap version (%ld)", long(USNMPReader::GetVersion()));
}

void UMIB_Traps::GetTrapMesgV1UnknownEnterprise(unsigned char* pstr) {
    Str255 enterprise, list;
    EnterpriseText(enterprise);
    GetTrapVarList(list);
    UString::Printf(pstr, "%#s (%lu) ", enterprise, UInt32(USNMPReader::GetSpecificTrap()));
    // The list alone may fill 255 bytes, so it is appended last: what gets cut is the end of the
    // list, while the identifier and the trap number stay readable.
    UString::Concatf(pstr, " %#s", list);
}

void UMIB_Traps::GetTrapMesgV1Unknown(unsigned char* pstr) {
    Str255 enterprise, list;
    EnterpriseText(enterprise);
    GetTrapVarList(list);
    // Both numbers are printed here because the generic one is not a known trap. The casts make a
    // negative number print as a large unsigned one.
    UString::Printf(pstr, "%#s, generic=%lu, specific=%lu ", enterprise, UInt32(USNMPReader::GetGenericTrap()),
                    UInt32(USNMPReader::GetSpecificTrap()));
    UString::Concatf(pstr, " %#s", list);
}

// ---------------------------------------------------------------------------
// Bindings

void UMIB_Traps::GetTrapVarList(unsigned char* pstr) {
    SInt32 count = USNMPReader::GetVariableCount();
    if (count <= 0) {
        UString::Printf(pstr, "{ <no variables> }");
        return;
    }
    // The count is reduced before the loop so that the closing brace falls on the last binding
    // printed: with 25 bindings, number 20 counts as last and ends the list.
    if (count > kMaxListedVariables) count = kMaxListedVariables;
    UString::Printf(pstr, "{ ");
    for (SInt32 i = 1; i <= count; ++i) {
        Str255 value;
        USNMPReader::GetVariableValueAsString(i, value);
        // The type decides the quoting, so an identifier followed by a text prints as {
        // 1.3.6.1.2.1, "up" }.
        const Boolean bare = USNMPReader::GetVariableType(i) == kASN_ObjectID;
        const Boolean last = i == count;
        if (bare)
            UString::Concatf(pstr, last ? "%#s }" : "%#s, ", value);
        else
            UString::Concatf(pstr, last ? "\"%#s\" }" : "\"%#s\", ", value);
    }
}

SInt32 UMIB_Traps::GetIfIndex(SInt16 varNum) {
    XAssertText(varNum >= 1, "varNum >= 1");
    const RSNMPObjectID& ifEntry = UMIB_RFC1213::GetIfEntryOID();
    const UInt32 ifIndex = UMIB_RFC1213::GetIfIndexSUBID();
    // A binding whose value is NULL carries no index (its name's last
    // number is only what was asked about), as for egpNeighAddr below.
    if (varNum > USNMPReader::GetVariableCount() || !USNMPReader::VariableExists(varNum, ifEntry, ifIndex)) {
        if (gDebug) {
            gDebug->Timestamp();
            gDebug->Printf(" trap : no ifIndex variable in trap!\r");
        }
        return 0;
    }
    // The index comes from the binding's name, and the value only confirms it. For ifIndex.3 with
    // the value 5, the debug line is written and 3 is returned.
    const SInt32 index = SInt32(USNMPReader::GetOidSuffix(varNum));
    SInt32 value = 0;
    // A value that is not an INTEGER leaves 0 here, which shows up as a mismatch below for a
    // nonzero index.
    USNMPReader::ReadInteger(varNum, ifEntry, ifIndex, &value);
    if (value != index && gDebug) {
        gDebug->Timestamp();
        gDebug->Printf(" trap: ifIndex oid suffix doesn't match payload\r");
    }
    return index;
}

void UMIB_Traps::GetEgpNeighAddr(SInt16 varNum, unsigned char* pstr) {
    XAssertText(varNum >= 1, "varNum >= 1");
    // Cleared first so that each early return below leaves an empty string.
    pstr[0] = 0;
    const RSNMPObjectID& egp = UMIB_RFC1213::GetEgpNeighEntryOID();
    const UInt32 sub = UMIB_RFC1213::GetEgpNeighAddrSUBID();
    if (varNum > USNMPReader::GetVariableCount() || !USNMPReader::VariableExists(varNum, egp, sub)) return;
    // The text conversion below accepts a value of any type, so without this test a string or
    // number could be printed as if it were an address.
    if (USNMPReader::GetVariableType(varNum) != kASN_IpAddress) return;
    USNMPReader::GetVariableValueAsString(varNum, pstr);
}
