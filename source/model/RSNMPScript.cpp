// The built-in poll script and its interpreter.
#include "RSNMPScript.h"

#include <cstring>

#include "CAirportInfo.h"
#include "CListOfLinks.h"
#include "CSNMPRouter.h"
#include "CSNMPRouterQuery.h"
#include "CUPSPowerNetInfo.h"
#include "RProbeTypeID.h"
#include "UString.h"
#include "XDateTime.h"
#include "XPlatform.h"

namespace {

enum : UInt32 {
    kIfWord = 0x00020000,
    kActionWord = 0x00030000,
    kLabelWord = 0x00040000,
    kElseWord = 0x00F20000,
    kGotoWord = 0x1A000000,
    kLoopWord = 0x1B000000,
    kReturnWord = 0x1F000000
};

// What the device broadcasts around its route reading (auto-discovery
// follows it).
enum : SInt32 { kRoutesBegin = 0x300D, kRoutesEnd = 0x300E };

UInt32 Kind(UInt32 word) { return word & 0xFFFF0000; }
UInt32 Operand(UInt32 word) { return word & 0xFFFF; }

const char* const kQueryNames[QUERY_LAST] = {"SysInfo1",
                                             "SysInfo2",
                                             "IPAddr",
                                             "IfInfo",
                                             "IfInfoV2c",
                                             "IfCounts",
                                             "IfCountsV2c",
                                             "RouteInfo",
                                             "ATPort",
                                             "ATPort_Bay",
                                             "bridgeInfo",
                                             "bridgePortInfo",
                                             "FdbTableEntry",
                                             "ipNetToMediaEntry",
                                             "rptrInfo",
                                             "rptrInfoAsante",
                                             "upsPowerNetInfo",
                                             "airportSetRequest",
                                             "airportGetStats",
                                             "airportSetTestTimeout",
                                             "airportStationTable",
                                             "ciscoWirelessStats",
                                             "ciscoWirelessStationTable",
                                             "ciscoWirelessStationInfo",
                                             "customDevice",
                                             "ppingOnly"};

Boolean IsProbe(CSNMPRouter* router, const unsigned char* canonical) {
    Str255 name;
    router->GetProbeTypeID().GetStringValue(name);
    return UString::EqualsExactMatch(name, canonical);
}

}  // namespace

// Labels are written Ln; then- and else-words belong to the if before them.
const UInt32 RSNMPScript::cSNMPScript[kScriptLength] = {
    QUERY_SysInfo2,
    0x0002000A,  // if the Mac OS 9 Open Transport agent
    0x1A00000B,  //   goto L11
    QUERY_SysInfo1,
    0x00030000,  // age links
    QUERY_IPAddr,
    0x00020000,  // if AppleTalk is ignored
    0x1A000000,  //   goto L0
    0x00020001,  // if AppleTalk MIB
    0x1A000002,  //   goto L2
    0x00020005,  // if enterprise 18
    0x1A000003,  //   goto L3
    0x1A000000,  // goto L0
    0x00040000,  // L0
    0x00030002,  // remove unseen numbered links
    0x0002000C,  // if SNMPv2c
    QUERY_IfInfoV2c,
    0x00F20000,  // else
    QUERY_IfInfo,
    0x00030001,  // remove unseen links, sort by ID
    0x00020007,  // if AirPort probe
    0x1A000008,  //   goto L8
    0x00020008,  // if Aironet probe
    0x1A00000C,  //   goto L12
    0x00020009,  // if KarlNet probe
    0x1A000008,  //   goto L8
    0x00020002,  // if bridge MIB
    0x1A000004,  //   goto L4
    0x00020003,  // if repeater MIB
    0x1A000005,  //   goto L5
    0x00020004,  // if Asante repeater
    0x1A000006,  //   goto L6
    0x00020006,  // if APC UPS
    0x1A000007,  //   goto L7
    0x1A000001,  // goto L1
    0x00040001,  // L1: steady state of ordinary devices
    0x0002000C,  // if SNMPv2c
    QUERY_IfCountsV2c,
    0x00F20000,  // else
    QUERY_IfCounts,
    QUERY_customDevice,
    0x1B000001,  // loop to L1
    0x00040002,  // L2
    QUERY_ATPort,
    0x1A000000,  // goto L0
    0x00040003,  // L3
    QUERY_ATPort_Bay,
    0x1A000000,  // goto L0
    0x00040004,  // L4: bridges
    QUERY_bridgeInfo,
    QUERY_bridgePortInfo,
    0x1A000001,  // goto L1
    0x00040005,  // L5: repeaters, steady state
    QUERY_rptrInfo,
    QUERY_IfCounts,
    QUERY_customDevice,
    0x1B000005,  // loop to L5
    0x00040006,  // L6: Asante repeaters, steady state
    QUERY_rptrInfoAsante,
    QUERY_IfCounts,
    QUERY_customDevice,
    0x1B000006,  // loop to L6
    0x00040007,  // L7: APC UPS, steady state
    QUERY_upsPowerNetInfo,
    0x0002000B,  // if not an APC UPS
    0x1A000001,  //   goto L1
    QUERY_customDevice,
    0x1B000007,  // loop to L7
    0x00040008,  // L8: AirPort and KarlNet, steady state
    QUERY_airportSetRequest,
    0x00030006,  // next query in 3 seconds
    QUERY_airportGetStats,
    0x0002000D,  // if no stations
    0x1A000009,  //   goto L9
    QUERY_airportSetTestTimeout,
    0x00030005,  // next query in 2 seconds
    QUERY_airportStationTable,
    0x00040009,  // L9
    QUERY_IfCounts,
    QUERY_customDevice,
    0x1B000008,  // loop to L8
    0x0004000C,  // L12: Aironet, steady state
    QUERY_ciscoWirelessStats,
    QUERY_ciscoWirelessStationTable,
    QUERY_ciscoWirelessStationInfo,
    QUERY_IfCounts,
    QUERY_customDevice,
    0x1B00000C,  // loop to L12
    0x0004000A,  // L10: route sub-query
    0x00030003,  // route discovery begins
    QUERY_RouteInfo,
    0x00030004,  // route discovery ends
    0x1F000000,  // return
    0x0004000B,  // L11: Mac OS 9 Open Transport agents, steady state
    QUERY_ppingOnly,
    0x1B00000B,  // loop to L11
};

RSNMPScript::RSNMPScript() : RSNMPScript(cSNMPScript, kScriptLength) {}

RSNMPScript::RSNMPScript(const UInt32* table, SInt32 length) : itsTable(table), itsLength(length) {
    XAssert(length > 0 && length <= 256);
    ResetScript();
}

void RSNMPScript::ResetScript() {
    itsCurrPos = 0;
    itsReturnPos = 0;
    ResetCurrentRow();
    itsResetTime = XTickCount() + kResetTicks;
}

void RSNMPScript::ResetCurrentRow() {
    itsRow = {};
    itsRowCount = 0;
    itsRowContext = 0;
}

UInt32 RSNMPScript::Word(SInt32 pos) const {
    XAssertText(pos >= 0 && pos < itsLength, "itsCurrPos < ARRAY_LENGTH(cSNMPScript)");
    return itsTable[pos];
}

RSNMPQueryType RSNMPScript::GetQueryType() const {
    const UInt32 code = Word(itsCurrPos);
    XAssertText(code < QUERY_LAST, "code >= QUERY_SysInfo1 && code < QUERY_LAST");
    return RSNMPQueryType(code);
}

void RSNMPScript::GetQueryTypeName(unsigned char* out) const { UString::Printf(out, "[query = %ld]", itsCurrPos); }

const char* RSNMPScript::GetQueryName(SInt32 code) { return code >= 0 && code < QUERY_LAST ? kQueryNames[code] : ""; }

SInt32 RSNMPScript::FindLabel(UInt32 label, SInt32 from, SInt32 step) const {
    for (SInt32 pos = from; pos >= 0 && pos < itsLength; pos += step)
        if (itsTable[pos] == (kLabelWord | label)) return pos;
    return -1;
}

void RSNMPScript::NextQueryType(CSNMPRouter* router) {
    XAssertText(itsCurrPos < itsLength, "itsCurrPos < ARRAY_LENGTH(cSNMPScript)");
    Boolean stop = FALSE;
    Boolean loopSeen = FALSE;
    ResetCurrentRow();
    SInt32 pos = itsCurrPos + 1;
    // Every word of the table moves the position on or jumps to a label;
    // a table whose words never reach a query is the program's own fault.
    for (SInt32 steps = 0;; ++steps) {
        XAssertText(steps <= 4 * itsLength, "the script reaches a query");
        if (pos >= itsLength) {
            // Only a table of a test runs off its end; it starts over, as
            // a loop would.
            pos = 0;
            loopSeen = TRUE;
        }
        const UInt32 word = itsTable[pos];
        switch (Kind(word)) {
            case kIfWord:
                if (HandleIf(Operand(word), router)) {
                    pos += 1;
                } else {
                    pos += 2;
                    if (pos < itsLength && Kind(itsTable[pos]) == kElseWord) pos += 1;
                }
                continue;
            case kElseWord:
                pos += 2;
                continue;
            case kActionWord:
                if (HandleAction(Operand(word), router)) stop = TRUE;
                pos += 1;
                continue;
            case kLabelWord:
                pos += 1;
                continue;
            case kGotoWord: {
                const SInt32 at = FindLabel(Operand(word), 0, 1);
                if (at < 0 || at == pos) {
                    gDebug->Printf("RSNMPScript - can't find goto %lx\r", word);
                    pos += 1;
                } else {
                    pos = at;
                }
                continue;
            }
            case kLoopWord: {
                const SInt32 at = FindLabel(Operand(word), pos - 1, -1);
                loopSeen = TRUE;
                if (at < 0) {
                    // Ends the burst all the same, going on past the word.
                    gDebug->Printf("RSNMPScript - can't find loop %lx\r", word);
                    pos += 1;
                } else {
                    pos = at;
                }
                continue;
            }
            case kReturnWord:
                pos = itsReturnPos;
                itsReturnPos = 0;
                ResetCurrentRow();
                continue;
            default:
                break;
        }
        itsCurrPos = UInt8(pos);
        if (SkipQuery(SInt32(word), router)) {
            pos = itsCurrPos;
            continue;
        }
        break;
    }
    if (stop) return;  // the action scheduled the next send
    if (!loopSeen) {
        router->SetNextPollTime(0);
    } else if (RTickCount::IsPast(itsResetTime)) {
        // The next regular poll starts the full reading again.
        ResetScript();
    }
}

void RSNMPScript::StartSubQuery(CSNMPRouter* router, RSNMPQueryType type) {
    itsReturnPos = itsCurrPos;
    if (type == QUERY_RouteInfo) {
        const SInt32 at = FindLabel(0x000A, 0, 1);
        if (at < 0)
            gDebug->Printf("RSNMPScript - can't find goto %lx\r", kGotoWord | 0x000A);
        else
            itsCurrPos = UInt8(at);
    }
    NextQueryType(router);
    router->SetNextPollTime(0);
}

void RSNMPScript::AbortSubQuery(CSNMPRouter* router, RSNMPQueryType type) {
    if (GetQueryType() == type) NextQueryType(router);
}

Boolean RSNMPScript::SkipQuery(SInt32 code, CSNMPRouter* router) {
    if (code != QUERY_customDevice || HasCustomRouterQuery(router)) return FALSE;
    itsCurrPos += 1;
    return TRUE;
}

Boolean RSNMPScript::EndWalk(Boolean silently) {
    if (!silently) {
        Str255 name;
        GetQueryTypeName(name);
        gDebug->Printf(" SNMP traversal appears to loop (%#s)\r", name);
    }
    return FALSE;
}

Boolean RSNMPScript::UpdateCurrentRowIndex(UInt32 next) {
    if (next <= itsRow.index) {
        itsRow.index = next;
        return EndWalk(next == 0);
    }
    itsRow.index = next;
    const SInt32 limit = Word(itsCurrPos) == QUERY_RouteInfo ? kMaxRouteRows : kMaxRows;
    const Boolean more = itsRowCount <= limit;
    itsRowCount += 1;
    return more;
}

void RSNMPScript::IncrementRowBytes(UInt8* bytes, SInt32 len) {
    for (SInt32 i = len - 1; i >= 0; --i)
        if (++bytes[i] != 0) break;
}

Boolean RSNMPScript::UpdateCurrentRowBytes(const UInt8* bytes, SInt32 len) {
    XAssertText(len >= 0 && len <= SInt32(sizeof(RowHolder)), "(len >= 0) && (len <= sizeof(RowHolder))");
    Boolean zero = TRUE;
    for (SInt32 i = 0; i < len; ++i)
        if (bytes[i] != 0) zero = FALSE;
    // Byte strings of one length compare as big-endian numbers.
    const Boolean beyond = memcmp(bytes, itsRow.bytes, size_t(len)) > 0;
    memcpy(itsRow.bytes, bytes, size_t(len));
    if (!beyond) return EndWalk(zero);
    const Boolean more = itsRowCount <= kMaxRows;
    itsRowCount += 1;
    return more;
}

// --- Conditions and actions

Boolean RSNMPScript::HandleIf(UInt32 condition, CSNMPRouter* router) {
    const UInt32 flags = router->GetMIBFlags();
    const SInt32 enterprise = router->GetSysEnterprise();
    switch (condition) {
        case 0:
            return router->HasAttribute(CRouter::kAttrIgnoreAppleTalk);
        case 1:
            return (flags & CSNMPRouter::kMIBAppleTalk) != 0;
        case 2:
            return (flags & CSNMPRouter::kMIBBridge) != 0;
        case 3:
            return (flags & CSNMPRouter::kMIBRepeater) != 0;
        case 4:
            return router->IsRepeater() && enterprise == 298;
        case 5:
            return enterprise == 18;
        case 6:
            return HasAPCPowerNetUPS(router);
        case 7:
            return IsAppleAirportProbe(router);
        case 8:
            return IsCiscoWirelessProbe(router);
        case 9:
            return IsKarlnetProbe(router);
        case 10:
            return router->IsMacOS9OpenTptSNMP();
        case 11:
            return !HasAPCPowerNetUPS(router);
        case 12:
            return (flags & CSNMPRouter::kMIBSNMPv2c) != 0;
        case 13:
            return HasAirportNoStations(router);
        default:
            return FALSE;
    }
}

Boolean RSNMPScript::HandleAction(UInt32 action, CSNMPRouter* router) {
    switch (action) {
        case 0:
            router->GetLinks()->AgeLinks(router);
            return FALSE;
        case 1:
            router->GetLinks()->RemoveOldLinks(router, TRUE);
            router->GetLinks()->SortByID();
            return FALSE;
        case 2:
            router->GetLinks()->RemoveOldLinks(router, FALSE);
            return FALSE;
        case 3:
            router->BroadcastChange(kRoutesBegin, nullptr);
            return FALSE;
        case 4:
            router->BroadcastChange(kRoutesEnd, nullptr);
            return FALSE;
        case 5:
            router->SetNextPollTime(120);
            return TRUE;
        case 6:
            router->SetNextPollTime(180);
            return TRUE;
        default:
            return FALSE;
    }
}

Boolean RSNMPScript::HasCustomRouterQuery(CSNMPRouter* router) {
    XAssertText(router, "router");
    CSNMPRouterQuery* query = router->GetProbeTypeID().GetSNMPRouterQuery();
    return query != nullptr && query->HasRequest();
}

Boolean RSNMPScript::HasAPCPowerNetUPS(CSNMPRouter* router) {
    XAssertText(router, "router");
    if (router->GetSysEnterprise() != 318) return FALSE;
    auto* ups = dynamic_cast<CUPSPowerNetInfo*>(router->GetNetAttribute(CUPSPowerNetInfo::kKey));
    return !ups || ups->IsUPS();
}

Boolean RSNMPScript::IsAppleAirportProbe(CSNMPRouter* router) {
    XAssertText(router, "router");
    const SInt32 enterprise = router->GetSysEnterprise();
    return (enterprise == 0 || enterprise == 762 || enterprise == 1751) &&
           IsProbe(router, "com.quillbay.snmp.airport"_p);
}

Boolean RSNMPScript::IsCiscoWirelessProbe(CSNMPRouter* router) {
    XAssertText(router, "router");
    const SInt32 enterprise = router->GetSysEnterprise();
    return (enterprise == 9 || enterprise == 522) && IsProbe(router, "com.quillbay.snmp.aironet"_p);
}

Boolean RSNMPScript::IsKarlnetProbe(CSNMPRouter* router) {
    XAssertText(router, "router");
    return IsProbe(router, "com.quillbay.snmp.karlnet"_p);
}

Boolean RSNMPScript::HasAirportNoStations(CSNMPRouter* router) {
    XAssertText(router, "router");
    auto* airport = dynamic_cast<CAirportInfo*>(router->GetNetAttribute(CAirportInfo::kKey));
    return !airport || airport->GetStationCount() == 0;
}
