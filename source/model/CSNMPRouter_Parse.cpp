// What the SNMP device's replies put into the map model.
//
// One parse step per query of the poll script; each reads its reply from
// the shared reader through the MIB modules' read functions and returns
// true when the same query is to go again for the next row. A read that
// finds no row (end of table, wrong binding count, a name outside the
// asked table) ends the walk at once.
//
// A full reading marks every link unseen (script action 0), marks each
// link whose address, AppleTalk port or interface row arrives, then drops
// the unseen ones; between full readings only counters, status and the
// per-kind records change. Links are matched by interface index (for
// enterprise 18, whose address table numbers interfaces 1000 apart from
// its interface table, also 1000 above or below). An interface table that
// skips indexes marks the links it skipped "Not in IfTable". Rows that
// match no link change nothing and the walk goes on. The device's texts
// are stored as they came (their printouts neutralise bracket bytes); the
// link's interface texts, styled text of their own, are neutralised as
// they are stored.
#include <cstring>

#include "CAirportInfo.h"
#include "CBridgeInfo.h"
#include "CBridgePortTable.h"
#include "CInternet.h"
#include "CLink.h"
#include "CListOfLinks.h"
#include "CNetwork.h"
#include "CRepeaterInfo.h"
#include "CSNMPRouter.h"

#include "CSNMPRouterQuery.h"
#include "CUPSPowerNetInfo.h"
#include "MacRomanLiteral.h"
#include "SKNetworkID.h"
#include "SKNodeAddr.h"
#include "UMIB_APCPowerNet.h"
#include "UMIB_Airport.h"
#include "UMIB_AppleTalk.h"
#include "UMIB_Bridge.h"
#include "UMIB_CiscoWireless.h"
#include "UMIB_RFC1213.h"
#include "UMIB_RFC1573.h"
#include "UMIB_Repeater.h"
#include "UString.h"
#include "UTQMLText.h"
#include "XApplicationFlags.h"
#include "XPlatform.h"

namespace {

// Enterprise 18 numbers the interfaces of its address table 1000 apart
// from those of its interface table.
constexpr SInt16 kEnterpriseOffsetIndexes = 18;
constexpr UInt32 kEnterpriseIndexOffset = 1000;
constexpr UInt16 kAdminDown = 2;
constexpr UInt32 kRouteInvalid = 2;
constexpr UInt32 kAtPortTypeIgnored = 6;
// ifSpeed saturated: the speed is in ifHighSpeed.
constexpr UInt32 kSpeedSaturated = 0xFFFFFFFF;
// Compared with ifHighSpeed, which counts millions of bits per second. A 32-bit ifSpeed ends at
// 4,294,967,295, so from 4294 upwards the row is taken from ifHighSpeed even when the agent did
// not report ifSpeed as saturated.
constexpr UInt32 kHighSpeedAbove = 4293;

// Indexed directly by the query type in ParseCurrentOp, so the order here must follow the
// RSNMPQueryType values exactly. A query inserted in the middle of that enum needs its name
// inserted at the same place, or the log labels every later reply wrongly.
const char* const kReceiveNames[QUERY_LAST] = {
    "Receive SysInfo1",           "Receive SysInfo2",          "Receive IPAddr",
    "Receive IfInfo",             "Receive IfInfoV2c",         "Receive IfCounts",
    "Receive IfCountsV2c",        "Receive RouteInfo",         "Receive ATPort",
    "Receive ATPort_Bay",         "Receive bridgeInfo",        "Receive bridgePortEntry",
    "Receive fdbTableEntry",      "Receive ipNetToMediaTable", "Receive rptrInfo",
    "Receive rptrInfoAsante",     "Receive upsPowerNetInfo",   "Receive airportSetRequest",
    "Receive airportGetStats",    "Receive airportSetTestTimeout", "Receive airportStationTable",
    "Receive ciscoWirelessStats", "Receive ciscoWirelessStationTable", "Receive ciscoWirelessStationInfo",
    "Receive customDevice",       "Receive ppingOnly"};

// Gives the device's record of kind T, looked up by the class's own kKey and made through its init
// method when the lookup finds none. Callers therefore ask for it only after a successful read, so
// a device that never answers such a query gets no empty record.
template <class T>
T* Record(CRouter* router, void (T::*init)(CRouter*)) {
    if (auto* found = dynamic_cast<T*>(router->GetNetAttribute(T::kKey))) return found;
    return New<T>(init, router);
}

// Tables keyed by an Ethernet address walk on from the address after it.
Boolean UpdateRowAfterAddress(RSNMPScript& script, const UInt8* address) {
    // The increment works in place, so it is done on a copy and the caller's row stays as it was
    // read. Address 00:00:00:00:00:FF, for example, is followed by 00:00:00:00:01:00 when the
    // carry runs from the last byte.
    UInt8 next[6];
    memcpy(next, address, 6);
    RSNMPScript::IncrementRowBytes(next, 6);
    return script.UpdateCurrentRowBytes(next, 6);
}

}  // namespace

// ---------------------------------------------------------------------------
// Dispatch

Boolean CSNMPRouter::ParseCurrentOp(SInt32 errStatus, SInt32) {
    // The type is taken before any parse step runs, because the steps move the script's row
    // position and the name for the log is looked up afterwards.
    const RSNMPQueryType query = itsScript.GetQueryType();
    Boolean more = FALSE;
    switch (query) {
        case QUERY_SysInfo1: more = ParseSysInfo1(errStatus); break;
        case QUERY_SysInfo2: more = ParseSysInfo2(); break;
        // This step and the two interface steps return directly because they write their own log
        // lines, with the row's contents or [DONE]. Leaving the switch by break would log each of
        // their replies a second time.
        case QUERY_IPAddr: return ParseIPAddr();
        case QUERY_IfInfo: return ParseIfInfo();
        case QUERY_IfInfoV2c: return ParseIfInfoV2c();
        case QUERY_IfCounts: more = ParseIfCounts(); break;
        case QUERY_IfCountsV2c: more = ParseIfCountsV2c(); break;
        case QUERY_RouteInfo: more = ParseRouteInfo(); break;
        case QUERY_ATPort: more = ParseATPort(FALSE); break;
        case QUERY_ATPort_Bay: more = ParseATPort(TRUE); break;
        case QUERY_bridgeInfo: more = ParseBridgeInfo(); break;
        case QUERY_bridgePortInfo: more = ParseBridgePortEntry(); break;
        case QUERY_FdbTableEntry: more = ParseFdbTableEntry(); break;
        case QUERY_ipNetToMediaEntry: more = ParseIPNetToMediaEntry(); break;
        case QUERY_rptrInfo: more = ParseRptrInfo(FALSE); break;
        case QUERY_rptrInfoAsante: more = ParseRptrInfo(TRUE); break;
        case QUERY_upsPowerNetInfo: more = ParseUPSPowerNet(); break;
        // A set request has no rows to walk: the reply is read, its result is not used, and more
        // stays FALSE so the script does not repeat the query.
        case QUERY_airportSetRequest: UMIB_Airport::ReadAirportSetRequest(); break;
        case QUERY_airportGetStats: more = ParseAirportGetStats(); break;
        case QUERY_airportSetTestTimeout: UMIB_Airport::ReadAirportSetTestTimeout(); break;
        case QUERY_airportStationTable: more = ParseAirportStationTable(); break;
        case QUERY_ciscoWirelessStats: more = ParseCiscoWirelessStats(); break;
        case QUERY_ciscoWirelessStationTable: more = ParseCiscoWirelessStationTable(); break;
        case QUERY_ciscoWirelessStationInfo: more = ParseCiscoWirelessStationInfo(); break;
        case QUERY_customDevice:
            // The custom query belongs to the probe type, not to the device, so the device passes
            // itself in. A probe type without one leaves more FALSE and the query ends after this
            // reply.
            if (CSNMPRouterQuery* custom = GetProbeTypeID().GetSNMPRouterQuery()) more = custom->ParseRouterResponse(this);
            break;
        default: break;
    }
    Str255 name;
    UString::CtoPcopy(kReceiveNames[query], name);
    // The second argument is the reverse of more: it is true on the reply that ends the query.
    DebugReceiveMesg(name, !more);
    return more;
}

// ---------------------------------------------------------------------------
// System group

Boolean CSNMPRouter::ParseSysInfo1(SInt32) {
    MIBSystemInfo1 info = {};
    // A reply without the seven bindings reads as empty values, no flags.
    if (!UMIB_RFC1213::ReadSystemInfo1(&info)) info = {};
    SetSysText(kSysName, info.sysName);
    SetSysServices(SInt16(info.sysServices));
    SetSysEnterprise(SInt16(info.enterprise));
    UInt16 flags = info.mibFlags;
    // The SNMPv2c bit comes from the probe type's setting rather than from the reply. It is added
    // before the member is assigned, since the assignment replaces the whole flag word on each
    // reading; after a failed read it is the one bit that can be set.
    if (GetProbeTypeID().Valid() && GetProbeTypeID().UseSnmpV2c()) flags |= kMIBSNMPv2c;
    itsMIBFlags = flags;
    const UInt16 services = info.sysServices;
    // In sysServices, layer L counts as 2 to the power L-1, so 2 is bridging and 4 is routing. A
    // value of 2 selects the switch function, while 6 (2 + 4) or 78 (64 + 8 + 4 + 2) does not,
    // because a device that also routes must not be taken for a plain switch.
    if ((services & 2) != 0 && (services & 4) == 0) AutoSetFunction(kSwitch);
    BroadcastChange(kRouterInfoChanged, nullptr);
    return FALSE;
}

// Unlike the table steps, a failed read does not return early: uptime zero and empty texts go
// through the same calls, and the change is broadcast either way.
Boolean CSNMPRouter::ParseSysInfo2() {
    MIBSystemInfo2 info = {};
    if (!UMIB_RFC1213::ReadSystemInfo2(&info)) info = {};
    CheckSysUpTime(info.sysUpTime);
    SetSysText(kSysDescr, info.sysDescr);
    SetSysText(kSysContact, info.sysContact);
    SetSysText(kSysLocation, info.sysLocation);
    BroadcastChange(kRouterInfoChanged, nullptr);
    return FALSE;
}

// ---------------------------------------------------------------------------
// Addresses

Boolean CSNMPRouter::ParseIPAddr() {
    MIBIPAddrEntry entry = {};
    Str255 text;
    if (!UMIB_RFC1213::ReadIPAddrEntry(&entry)) {
        if (gDebugFlags & 4) {
            DebugMessage();
            gDebug->Printf("Receive IP Addr [DONE]\r");
        }
        return FALSE;
    }
    if (gDebugFlags & 4) {
        UMIB_RFC1213::IPAddrEntryToString(&entry, text);
        DebugMessage();
        gDebug->Printf("Receive IPAddr :: %#s\r", text);
    }
    // Special addresses make no link and mark none as seen, but the row position below still moves
    // past them, so one such row does not stop the walk.
    if (!CNodeAddr::SpecialIPAddress(entry.address)) {
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, entry.address);
        SKNetworkID netid;
        netid->SetNetworkIP(entry.address, entry.netmask);
        // A known interface gains the address and has its network brought in line with it; an
        // unknown one gets a new link, created on that network. The layout is rebalanced just for
        // the new link, as an existing one adds nothing to place.
        CLink* link = FindLink(entry.ifIndex);
        if (link) {
            link->AddLinkAddress(addr, entry.netmask);
            UpdateNetwork(link, netid);
        } else {
            link = CreateLink(netid, entry.ifIndex);
            link->AddLinkAddress(addr, entry.netmask);
            Equilibriate("CSNMPRouter::ParseIPAddr");
        }
        // Done on both paths: a new link left unmarked would be dropped with the unseen ones at
        // the end of the same full reading.
        link->SetAgeFlagUpdated(TRUE);
    }
    return itsScript.UpdateCurrentRowIndex(entry.address + 1);
}

Boolean CSNMPRouter::ParseATPort(Boolean bay) {
    MIBATPortEntry entry = {};
    const Boolean read = bay ? UMIB_AppleTalk::ReadATPortEntry_Bay(&entry) : UMIB_AppleTalk::ReadATPortEntry(&entry);
    if (!read) return FALSE;
    // Ports of the ignored type or with a status other than 1 change nothing, but the walk still
    // goes on to the next port.
    if (entry.portType != kAtPortTypeIgnored && entry.status == 1) {
        // The network numbers arrive as two bytes, high byte first: 0x01 and 0x2C give 300.
        const UInt32 start = (UInt32(entry.netRangeStart[0]) << 8) | entry.netRangeStart[1];
        const UInt32 end = (UInt32(entry.netRangeEnd[0]) << 8) | entry.netRangeEnd[1];
        const UInt32 net = (UInt32(entry.atAddress[0]) << 8) | entry.atAddress[1];
        const UInt32 node = entry.atAddress[2];
        // The node must be nonzero, and the network must lie in the port's range or everything
        // must be zero. With range 100 to 110, network 105 passes and 111 fails; with start 100
        // and end 0 just the lower bound is checked; start, end and network all 0 pass as a port
        // without a network number.
        const Boolean valid = node != 0 && ((start != 0 && net >= start && (end == 0 || net <= end)) ||
                                            (start == 0 && net == 0 && end == 0));
        if (!valid) {
            DebugMessage();
            gDebug->Printf("IsValidATPort:  Something is wrong with entry.\r");
        } else {
            SKNodeAddr addr;
            // Network in the upper 16 bits, node in the next 8, and the lowest byte zero: network
            // 105, node 7 becomes 0x00690700.
            addr->SetNodeAddr(kAppleTalkTransport, (net << 16) | (node << 8));
            SKNetworkID netid;
            netid->SetNetworkAT(start, end);
            CLink* link = FindLink(entry.ifIndex);
            if (link) {
                link->AddLinkAddress(addr, start, end);
                UpdateNetwork(link, netid);
            } else {
                link = CreateLink(netid, entry.ifIndex);
                link->AddLinkAddress(addr, start, end);
                Equilibriate("CSNMPRouter::ParseATPort");
            }
            link->SetAgeFlagUpdated(TRUE);
        }
    }
    // This table is walked by its port index, which can differ from the ifIndex used to find the
    // link.
    return itsScript.UpdateCurrentRowIndex(entry.portIndex + 1);
}

// ---------------------------------------------------------------------------
// Interfaces

Boolean CSNMPRouter::ParseIfInfo() {
    MIBInterfaceInfo info = {};
    const Boolean read = UMIB_RFC1213::ReadInterfaceInfo(&info);
    return ParseInterfaceRow(read ? &info : nullptr, nullptr, FALSE);
}

Boolean CSNMPRouter::ParseIfInfoV2c() {
    MIBExtInterfaceInfo info = {};
    const Boolean read = UMIB_RFC1573::ReadInterfaceInfo(&info);
    // The extended record is passed twice: once as the plain interface row it also serves as, and
    // once for the fields that only the v2c reply has. Both pointers are null together after a
    // failed read.
    return ParseInterfaceRow(read ? &info : nullptr, read ? &info : nullptr, TRUE);
}

// Shared by both interface queries. A null info means the walk found no further row; a null ext
// means the plain reply, whose missing fields get defaults. The requested row index is compared
// with the one received to find the interfaces the agent skipped.
Boolean CSNMPRouter::ParseInterfaceRow(const MIBInterfaceInfo* info, const MIBExtInterfaceInfo* ext,
                                       Boolean v2c) {
    const char* caller = v2c ? "CSNMPRouter::ParseIfInfoV2c" : "CSNMPRouter::ParseIfInfo";
    const char* receive = v2c ? "Receive IfInfoV2c" : "Receive IfInfo";
    const UInt32 requested = itsScript.GetCurrentRowIndex();
    if (info == nullptr) {
        if (gDebugFlags & 4) {
            DebugMessage();
            gDebug->Printf("%s [DONE]\r", receive);
        }
        // Every link past the last row the agent has is not in its table.
        if (requested != 0) SetNotInIfTable(requested, 0xFFFFFFFF);
        return FALSE;
    }
    if (gDebugFlags & 4) {
        Str255 text;
        if (ext)
            UMIB_RFC1573::InterfaceInfoToString(ext, text);
        else
            UMIB_RFC1213::InterfaceInfoToString(info, text);
        DebugMessage();
        gDebug->Printf("%s :: %#s\r", receive, text);
    }
    const UInt32 received = info->ifIndex;
    // Zero is the opening request, which asks for no particular index, so whatever number comes
    // back shows no gap.
    if (requested != 0) {
        if (received < requested) {
            DebugMessage();
            gDebug->Printf(v2c ? " ParseIfInfoV2C: requestedIfIndex(%lu) > info.index(%lu)\r"
                               : " ParseIfInfo: requestedIfIndex(%lu) > info.index(%lu)\r",
                           requested, received);
        } else if (received > requested) {
            // Requested 4 and received 7 means the agent has no rows 4, 5 and 6; those links are
            // marked, and 7 is left out because its row is stored below.
            SetNotInIfTable(requested, received - 1);
        }
    }
    Boolean highSpeed = FALSE;
    UInt32 speed = info->ifSpeed;
    // The unit of speed depends on highSpeed, so the two must be stored together. A 10 Gbit/s port
    // with ifSpeed 0xFFFFFFFF and ifHighSpeed 10000 gives 10000 with the flag set; a 100 Mbit/s
    // port keeps 100000000 with the flag clear.
    if (ext && (info->ifSpeed == kSpeedSaturated || ext->ifHighSpeed > kHighSpeedAbove)) {
        highSpeed = TRUE;
        speed = ext->ifHighSpeed;
    }
    CLink* link = FindLink(received);
    // An interface without an address gets a link only if the device is set to show such
    // interfaces, it is not administratively down, and the optional type filter does not reject
    // it. The filter is a function pointer that may be null, hence the test before the call.
    if (link == nullptr && HasAttribute(kAttrDisplayUnnumbered) && info->ifAdminStatus != kAdminDown &&
        !(cUndesirableLinkType && cUndesirableLinkType(SInt16(info->ifType), speed))) {
        link = CreateUnnumberedLink(received);
        Equilibriate(caller);
    }
    if (link) {
        // The link's texts are styled text: the agent's bracket bytes
        // become plain ones, so its text can plant no styles or links.
        Str255 text;
        UTQMLText::NeutralizeBrackets(info->ifDescr, text);
        link->SetIfDescr(text);
        UTQMLText::NeutralizeBrackets(ext ? ext->ifName : "\0"_p, text);
        link->SetIfName(text);
        UTQMLText::NeutralizeBrackets(ext ? ext->ifAlias : "\0"_p, text);
        link->SetIfAlias(text);
        link->SetType(SInt16(info->ifType));
        link->SetMTU(info->ifMtu);
        link->SetReportedSpeed(speed);
        link->SetHighSpeedLink(highSpeed);
        link->SetStatus(SInt32(info->ifOperStatus), SInt32(info->ifAdminStatus));
        link->SetPhysAddress(info->ifPhysAddress);
        if (ext) {
            // Absent values have opposite defaults: an agent that does not report a connector is
            // taken to have one, while promiscuous mode counts as on only if it was reported and
            // nonzero.
            link->SetHasConnector((ext->foundFlags & MIBExtInterfaceInfo::kFoundConnectorPresent) == 0 ||
                                  ext->connectorPresent != 0);
            link->SetHasPromiscuousMode((ext->foundFlags & MIBExtInterfaceInfo::kFoundPromiscuous) != 0 &&
                                        ext->promiscuous != 0);
        } else {
            link->SetHasConnector(TRUE);
            link->SetHasPromiscuousMode(FALSE);
        }
        // FindLink may have matched this link 1000 away, so it takes the interface table's number.
        // A link made as 1001 and matched by row 1 gets ID 1, and later exact lookups, gap marking
        // and NextIfIndex, which all go by the ID, then agree with the agent's numbering.
        if (GetSysEnterprise() == kEnterpriseOffsetIndexes) link->SetID(SInt32(received));
        link->SetAgeFlagUpdated(TRUE);
        link->Update();
        link->InformNetworkLabelUpdate();
    }
    const Boolean more = itsScript.UpdateCurrentRowIndex(received + 1);
    // An agent that went back ends the walk: what lies past it is unknown.
    if (!more && requested != 0 && received < requested) SetNotInIfTable(requested, 0xFFFFFFFF);
    return more;
}

// Both ends are included. The notice replaces the interface description of each real link in the
// range; fake links are passed over, as they stand for no row of the agent's table.
void CSNMPRouter::SetNotInIfTable(UInt32 from, UInt32 to) {
    Str255 text;
    // Styled text of the program's own, so it is stored as it is; passing it through
    // NeutralizeBrackets like the agent's texts would spoil its styling.
    UString::CtoPcopy("≤1≥[[[Not in IfTable]]]≤0≥"_mr, text);
    CListOfLinks* links = GetLinks();
    for (SInt32 n = 1; links && n <= links->GetNumLinks(); ++n) {
        CLink* link = links->NthLink(n);
        const UInt32 index = UInt32(link->GetID());
        if (index >= from && index <= to && !link->IsFakeLink()) link->SetIfDescr(text);
    }
}

// ---------------------------------------------------------------------------
// Counters

Boolean CSNMPRouter::ParseIfCounts() {
    MIBInterfaceCounts counts = {};
    if (!UMIB_RFC1213::ReadInterfaceCounts(&counts)) return FALSE;
    CheckSysUpTime(counts.sysUpTime);
    return ParseCountsRow(counts.ifIndex, &counts, FALSE, counts.ifOperStatus, counts.ifAdminStatus);
}

Boolean CSNMPRouter::ParseIfCountsV2c() {
    MIBExtInterfaceCounts counts = {};
    if (!UMIB_RFC1573::ReadInterfaceCounts(&counts)) return FALSE;
    CheckSysUpTime(counts.sysUpTime);
    return ParseCountsRow(counts.ifIndex, &counts, TRUE, counts.ifOperStatus, counts.ifAdminStatus);
}

// The counts pointer carries no type, so v2c must state truly which record is behind it: the cast
// below relies on it to choose the UpdateCounters overload. An unknown interface is logged and the
// walk goes on.
Boolean CSNMPRouter::ParseCountsRow(UInt32 ifIndex, const void* counts, Boolean v2c, UInt16 operStatus,
                                    UInt16 adminStatus) {
    const char* caller = v2c ? "ParseIfCountsV2c" : "ParseIfCounts";
    // Logged here but not stopped here: NextIfIndex below answers 0 for a negative index, and that
    // ends the walk.
    if (SInt32(ifIndex) < 0) {
        DebugMessage();
        gDebug->Printf("%s: negative ifIndex %ld\r", caller, SInt32(ifIndex));
    }
    if (CLink* link = FindLink(ifIndex)) {
        if (v2c)
            link->UpdateCounters(static_cast<const MIBExtInterfaceCounts*>(counts));
        else
            link->UpdateCounters(static_cast<const MIBInterfaceCounts*>(counts));
        link->SetStatus(SInt32(operStatus), SInt32(adminStatus));
        link->Update();
    } else {
        DebugMessage();
        gDebug->Printf("%s:: Unknown link %ld\r", caller, SInt32(ifIndex));
    }
    // The next row comes from the map's links instead of ifIndex + 1, so on a device with many
    // interfaces just the polled ones are asked for.
    const UInt32 next = NextIfIndex(SInt32(ifIndex));
    if (next == 0) return FALSE;
    return itsScript.UpdateCurrentRowIndex(next);
}

// Finds the smallest interface index above after among the links being polled, or 0 when there is
// none. The list need not be sorted, since every link is looked at. With links 1, 2 and 5, where 2
// is not polled, after 1 gives 5 and after 5 gives 0.
UInt32 CSNMPRouter::NextIfIndex(SInt32 after) {
    if (after < 0) {
        DebugMessage();
        gDebug->Printf(" CSNMPRouter::NextIfIndex called with negative ifIndex = %ld\r", after);
        return 0;
    }
    UInt32 next = 0, lowest = 0;
    CListOfLinks* links = GetLinks();
    for (SInt32 n = 1; links && n <= links->GetNumLinks(); ++n) {
        CLink* link = links->NthLink(n);
        const UInt32 index = UInt32(link->GetID());
        // Taken over all links, polled or not, so that the test after the loop can tell whether
        // the first polled link is also the first one of the device.
        if (lowest == 0 || index < lowest) lowest = index;
        if (link->IsPolling() && index > UInt32(after) && (next == 0 || index < next)) next = index;
    }
    // The first request names the bare columns, so the agent's first row
    // comes back whatever its number.
    if (after == 0 && next == lowest && next > 1) return 1;
    return next;
}

// ---------------------------------------------------------------------------
// Routes

Boolean CSNMPRouter::ParseRouteInfo() {
    MIBIPRouteEntry route = {};
    if (!UMIB_RFC1213::ReadIPRouteEntry(&route)) return FALSE;
    if (route.routeType != kRouteInvalid) {
        UInt32 candidate = route.nextHop;
        // A host route straight out of an interface names a neighbour.
        if (candidate == 0) candidate = route.mask == 0xFFFFFFFF ? route.destination : 0;
        if (!CNodeAddr::SpecialIPAddress(candidate)) {
            SKNodeAddr addr;
            addr->SetNodeAddr(kIPTransport, candidate);
            // The address is just announced to listeners; no link or device is made in this step.
            BroadcastChange(kRouterRouteFound, static_cast<CNodeAddr*>(addr));
        }
    }
    // The row position moves on before auto-discovery is checked. With discovery off, or no map,
    // the walk ends after the current row, since further next hops would serve no purpose.
    const Boolean more = itsScript.UpdateCurrentRowIndex(route.destination + 1);
    CInternet* map = GetInternet();
    return more && map && map->IsAutoDiscover();
}

// ---------------------------------------------------------------------------
// Bridges and stations

Boolean CSNMPRouter::ParseBridgeInfo() {
    MIBBridgeInfo info = {};
    if (UMIB_Bridge::ReadBridgeInfo(&info)) Record<CBridgeInfo>(this, &CBridgeInfo::IBridgeInfo)->Update(&info);
    return FALSE;
}

Boolean CSNMPRouter::ParseBridgePortEntry() {
    MIBBridgePortEntry entry = {};
    if (!UMIB_Bridge::ReadBridgePortEntry(&entry)) return FALSE;
    // These rows pair bridge port numbers with interface indexes. MoveStationToSwitchPort looks
    // them up, so they have to arrive before the forwarding table's rows for the translation to
    // take effect.
    Record<CBridgePortTable>(this, &CBridgePortTable::IBridgePortTable)->AddEntry(&entry);
    return itsScript.UpdateCurrentRowIndex(entry.bridgePort + 1);
}

Boolean CSNMPRouter::ParseFdbTableEntry() {
    MIBFdbTableEntry entry = {};
    if (!UMIB_Bridge::ReadFdbTableEntry(&entry)) return FALSE;
    MoveStationToSwitchPort(entry.address, entry.port);
    return UpdateRowAfterAddress(itsScript, entry.address);
}

// Looks through the networks on this device's links for a station with the given Ethernet address
// and moves it to the network behind the port where the switch learned it. The first match ends
// the search, whether or not it was moved.
void CSNMPRouter::MoveStationToSwitchPort(const UInt8* address, UInt32 port) {
    CListOfLinks* links = GetLinks();
    // The count is read again on every turn: a move changes the lists.
    for (SInt32 n = 1; links && n <= links->GetNumLinks(); ++n) {
        CNetwork* net = links->NthLink(n)->GetNetwork();
        if (net == nullptr) continue;
        for (SInt32 m = net->GetNumLinks(); m >= 1; --m) {
            CLink* station = net->GetNthLink(m);
            XAssertText(station, "link");
            UInt8 mac[6];
            station->GetPhysAddress(mac);
            if (!station->HasPhysAddress() || memcmp(mac, address, 6) != 0) continue;
            // The forwarding table gives a bridge port, but links are found by interface index. If
            // the port table pairs port 3 with interface 12, 12 is used; without a table or an
            // entry (FindIfIndex gives 0), the port number itself serves as the index.
            UInt32 ifIndex = port;
            auto* ports = dynamic_cast<CBridgePortTable*>(GetNetAttribute(CBridgePortTable::kKey));
            if (ports && ports->FindIfIndex(port) != 0) ifIndex = ports->FindIfIndex(port);
            Str255 nick;
            station->GetRouter()->GetNickName(nick);
            gDebug->Printf("%5lu  %#s\r", ifIndex, nick);
            CNetwork* target = GetNetworkPort(ifIndex);
            // A station stays where it is when the port has no network or it is already on the
            // right one. Returning straight after a move also keeps the loops from going on over
            // lists that have just changed.
            if (target && target != net) station->ReattachNet(target);
            return;
        }
    }
}

Boolean CSNMPRouter::ParseIPNetToMediaEntry() {
    MIBIPNetToMediaEntry entry = {};
    if (!UMIB_RFC1213::ReadNetToMediaEntry(&entry)) return FALSE;
    // Stored before the interface is checked, so the row that ends the walk is used as well.
    SetStationEthernetAddr(entry.ifIndex, entry.netAddress, entry.physAddress);
    // The table is ordered by interface and then by IP address, and the script's row context holds
    // the interface being walked. A row for another interface means this one is finished.
    if (entry.ifIndex != itsScript.GetRowContextIndex()) return FALSE;
    return itsScript.UpdateCurrentRowIndex(entry.netAddress + 1);
}

// Gives the Ethernet address to links on that interface's network that own the IP address, either
// on the link itself or anywhere on its device. The loop does not stop at a match, so several
// links can receive it.
void CSNMPRouter::SetStationEthernetAddr(UInt32 ifIndex, UInt32 ip, const UInt8* mac) {
    SKNodeAddr addr;
    addr->SetNodeAddr(kIPTransport, ip);
    Str255 text;
    CNodeAddr::IP2String(ip, text);
    gDebug->Printf("SetStationEthernetAddr( %ld, %#s, xx)\r", SInt32(ifIndex), text);
    CNetwork* net = GetNetworkPort(ifIndex);
    if (net == nullptr) return;
    for (SInt32 m = net->GetNumLinks(); m >= 1; --m) {
        CLink* link = net->GetNthLink(m);
        // An address already known is kept; this table only fills in the missing ones.
        if (link->HasPhysAddress()) continue;
        if (link->FindLinkAddress(addr) || link->GetRouter()->HasAddress(addr)) link->SetPhysAddress(mac);
    }
}

// Tries the exact index first, so an interface with its own link is never matched to one 1000
// away. For enterprise 18, index 5 then tries 1005, and index 1005 tries 2005 and then 5.
CLink* CSNMPRouter::FindLink(UInt32 ifIndex) {
    CListOfLinks* links = GetLinks();
    if (links == nullptr) return nullptr;
    CLink* link = links->LookupLink(SInt32(ifIndex));
    if (link == nullptr && GetSysEnterprise() == kEnterpriseOffsetIndexes) {
        link = links->LookupLink(SInt32(ifIndex + kEnterpriseIndexOffset));
        // The index is unsigned, so subtracting is allowed only above 1000; a smaller one would
        // wrap round to a huge number.
        if (link == nullptr && ifIndex > kEnterpriseIndexOffset)
            link = links->LookupLink(SInt32(ifIndex - kEnterpriseIndexOffset));
    }
    XAssertText(link == nullptr || link->GetRouter() == this, "link->GetRouter() == fls->router");
    return link;
}

// Exact match only, without the 1000 offset that FindLink tries. Null means either no such link or
// a link without a network, and callers treat both alike.
CNetwork* CSNMPRouter::GetNetworkPort(UInt32 ifIndex) {
    CListOfLinks* links = GetLinks();
    CLink* link = links ? links->LookupLink(SInt32(ifIndex)) : nullptr;
    return link ? link->GetNetwork() : nullptr;
}

// ---------------------------------------------------------------------------
// Repeater, UPS and wireless records

Boolean CSNMPRouter::ParseRptrInfo(Boolean asante) {
    MIBRptrInfo info = {};
    const Boolean read = asante ? UMIB_Repeater::ReadRptrInfo_Asante(&info) : UMIB_Repeater::ReadRptrInfo(&info);
    // An uptime of zero counts as no answer, so neither the uptime check nor the repeater record
    // sees such a reply.
    if (!read || info.sysUpTime == 0) return FALSE;
    CheckSysUpTime(info.sysUpTime);
    // An unexpected capacity is only logged; the record is still updated with it.
    if (info.groupCapacity != 2) {
        DebugMessage();
        gDebug->Printf("ParseRptrInfo -- group capacity = %ld\r", SInt32(info.groupCapacity));
    }
    Record<CRepeaterInfo>(this, &CRepeaterInfo::IRepeaterInfo)->Update(&info);
    return FALSE;
}

Boolean CSNMPRouter::ParseUPSPowerNet() {
    MIBUPSPowerNet ups = {};
    if (UMIB_APCPowerNet::ReadUPSPowerNet(&ups))
        Record<CUPSPowerNetInfo>(this, &CUPSPowerNetInfo::IUPSPowerNetInfo)->Update(&ups);
    return FALSE;
}

Boolean CSNMPRouter::ParseAirportGetStats() {
    MIBAirportStats stats = {};
    // The Airport and Cisco wireless steps share one CAirportInfo record per device; the type of
    // the structure passed in picks the matching UpdateStats or UpdateStation overload.
    if (UMIB_Airport::ReadAirportStats(&stats)) Record<CAirportInfo>(this, &CAirportInfo::IAirportInfo)->UpdateStats(&stats);
    return FALSE;
}

Boolean CSNMPRouter::ParseAirportStationTable() {
    MIBAirportStationEntry entry = {};
    if (!UMIB_Airport::ReadAirportStationTable(&entry)) return FALSE;
    Record<CAirportInfo>(this, &CAirportInfo::IAirportInfo)->UpdateStation(&entry);
    return itsScript.UpdateCurrentRowIndex(entry.stationIndex + 1);
}

Boolean CSNMPRouter::ParseCiscoWirelessStats() {
    MIBCiscoWirelessStats stats = {};
    if (UMIB_CiscoWireless::ReadAironetStats(&stats))
        Record<CAirportInfo>(this, &CAirportInfo::IAirportInfo)->UpdateStats(&stats);
    return FALSE;
}

Boolean CSNMPRouter::ParseCiscoWirelessStationTable() {
    MIBCiscoWirelessStationEntry entry = {};
    if (!UMIB_CiscoWireless::ReadAironetStationTable(&entry)) return FALSE;
    Record<CAirportInfo>(this, &CAirportInfo::IAirportInfo)->UpdateStation(&entry);
    return UpdateRowAfterAddress(itsScript, entry.ethernetAddress);
}

// Asks for one station at a time, following the addresses in the airport record instead of
// counting up from the last one as the station table does.
Boolean CSNMPRouter::ParseCiscoWirelessStationInfo() {
    MIBCiscoWirelessStationInfo info = {};
    if (!UMIB_CiscoWireless::ReadAironetStationInfo(&info)) return FALSE;
    CAirportInfo* airport = Record<CAirportInfo>(this, &CAirportInfo::IAirportInfo);
    airport->UpdateStation(&info);
    UInt8 next[8] = {};
    memcpy(next, info.ethernetAddress, 6);
    // The buffer goes in holding the station just read and comes back holding the one to ask for
    // next; false means there is none left and ends the walk. Only its first 6 bytes form the row
    // index.
    if (!airport->GetNextMacAddress(next)) return FALSE;
    return itsScript.UpdateCurrentRowBytes(next, 6);
}
