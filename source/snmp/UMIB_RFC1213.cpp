// MIB-II requests and reads.
#include "UMIB_RFC1213.h"

#include <cstring>

#include "CNodeAddr.h"
#include "UMIB.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"

// Builds the MIB-II requests and decodes their replies: the system group in two exchanges, then
// the interface, address, route and address-translation tables a row at a time. A Request leaves
// its message in the caller's buffer, and once the reply is in the shared reader the matching Read
// picks the values by position and name. Table rows name themselves, by index or address, and the
// caller derives the next request from that. The object names are shared with other modules
// through the getters, so Initialize must run before those modules build requests too.
typedef USNMPReader R;

RSNMPObjectID UMIB_RFC1213::ifEntry;
RSNMPObjectID UMIB_RFC1213::ipAddrEntry;
RSNMPObjectID UMIB_RFC1213::systemGroup;
RSNMPObjectID UMIB_RFC1213::ipRouteEntry;
RSNMPObjectID UMIB_RFC1213::ipNetToMediaEntry;
RSNMPObjectID UMIB_RFC1213::standardMib;
RSNMPObjectID UMIB_RFC1213::egpNeighEntry;
RSNMPObjectID UMIB_RFC1213::enterpriseGroup;

void UMIB_RFC1213::Initialize() {
    ifEntry.SetValue("1.3.6.1.2.1.2.2.1");
    ipAddrEntry.SetValue("1.3.6.1.2.1.4.20.1");
    systemGroup.SetValue("1.3.6.1.2.1.1");
    ipRouteEntry.SetValue("1.3.6.1.2.1.4.21.1");
    ipNetToMediaEntry.SetValue("1.3.6.1.2.1.4.22.1");
    standardMib.SetValue("1.3.6.1.2.1");
    egpNeighEntry.SetValue("1.3.6.1.2.1.8.5.1");
    enterpriseGroup.SetValue("1.3.6.1.4.1");
}

// ---------------------------------------------------------------------------
// System group

SInt32 UMIB_RFC1213::RequestSystemInfo1(unsigned char* buffer, SInt32* length, SInt32 id) {
    USNMPWriter::BeginGetNextRequest(id, 0);
    UMIB::AddColumns(systemGroup, {5, 2, 7}, 0);
    // This and the next three bindings are probes for whole groups: GetNext answers with the first
    // object after the name, which lies inside the group only if the agent has something there.
    USNMPWriter::AddVariable(standardMib, 13, 3);
    UMIB::AddColumns(standardMib, {22, 17}, 0);
    USNMPWriter::AddVariable(standardMib, 10, 7);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_RFC1213::ReadSystemInfo1(MIBSystemInfo1* info) {
    // The flags are only ever added to below, so they have to start at 0.
    memset(info, 0, sizeof *info);
    if (R::GetVariableCount() != 7) return FALSE;
    R::ReadString(1, systemGroup, 5, info->sysName, 255);
    info->enterprise = R::ReadEnterpriseSubid(2, systemGroup, 2);
    info->sysServices = UInt16(R::ReadInteger(3, systemGroup, 7));
    // An agent without this group answers with a later object, for example one under 17, and the
    // bit stays clear. With only the bridge and Ethernet groups present the flags come to 4 + 0x10
    // = 0x14.
    if (R::VariableExists(4, standardMib, 13)) info->mibFlags |= 1;
    if (R::VariableExists(5, standardMib, 22)) info->mibFlags |= 2;
    if (R::VariableExists(6, standardMib, 17)) info->mibFlags |= 4;
    // Both numbers are tested because 10 holds the groups of many kinds of media; an answer under
    // 10 but outside 10.7 says nothing about Ethernet.
    if (R::VariableExists(7, standardMib, 10, 7)) info->mibFlags |= 0x10;
    // Some agents answer a request for the bridge or Ethernet groups they
    // do have with genErr.
    if (R::GetErrorStatus() == 5) info->mibFlags |= 4 | 0x10;
    return TRUE;
}

SInt32 UMIB_RFC1213::RequestSystemInfo2(unsigned char* buffer, SInt32* length, SInt32 id) {
    USNMPWriter::BeginGetNextRequest(id, 0);
    UMIB::AddColumns(systemGroup, {3, 1, 4, 6}, 0);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_RFC1213::ReadSystemInfo2(MIBSystemInfo2* info) {
    memset(info, 0, sizeof *info);
    if (R::GetVariableCount() != 4) return FALSE;
    info->sysUpTime = R::ReadTimeTicks(1, systemGroup, 3);
    // 255 is the most a Str255 can hold after its length byte.
    R::ReadString(2, systemGroup, 1, info->sysDescr, 255);
    R::ReadString(3, systemGroup, 4, info->sysContact, 255);
    R::ReadString(4, systemGroup, 6, info->sysLocation, 255);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Interfaces

SInt32 UMIB_RFC1213::RequestInterfaceInfo(unsigned char* buffer, SInt32* length, SInt32 row, SInt32 id) {
    USNMPWriter::BeginGetNextRequest(id, 0);
    UMIB::AddColumns(ifEntry, {2, 3, 4, 5, 7, 8, 6}, row);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_RFC1213::ReadInterfaceInfo(MIBInterfaceInfo* info) {
    // GetNext past the last row runs on into the next column or table, so an answer outside column
    // 2, the first one requested, means that the walk is over.
    if (!UMIB::IsTableRow(7, ifEntry, 2)) return FALSE;
    // Interface numbers may have gaps, so the number comes from the answer's name and can differ
    // from the row requested.
    info->ifIndex = R::GetOidSuffix(1);
    R::ReadString(1, ifEntry, 2, info->ifDescr, 255);
    info->ifType = UInt32(R::ReadInteger(2, ifEntry, 3));
    info->ifMtu = UInt32(R::ReadInteger(3, ifEntry, 4));
    info->ifSpeed = R::ReadGauge(4, ifEntry, 5);
    info->ifAdminStatus = UInt16(R::ReadInteger(5, ifEntry, 7));
    info->ifOperStatus = UInt16(R::ReadInteger(6, ifEntry, 8));
    // Column 6 is requested last, after 7 and 8, hence binding 7.
    R::ReadBytes(7, ifEntry, 6, info->ifPhysAddress, 6);
    return TRUE;
}

SInt32 UMIB_RFC1213::RequestInterfaceCounts(unsigned char* buffer, SInt32* length, SInt32 row, SInt32 id) {
    USNMPWriter::BeginGetNextRequest(id, 0);
    UMIB::AddColumns(ifEntry, {10, 16, 7, 8, 11, 12, 14, 13, 17, 18, 20, 19, 9}, row, 2);
    // Carried in the same message as the counters, so that a rate can be worked out from two
    // replies without the network delay, and ifLastChange can be set against the same clock.
    USNMPWriter::AddVariable(systemGroup, 3);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_RFC1213::ReadInterfaceCounts(MIBInterfaceCounts* c) {
    // 13 interface columns and the uptime make 14 bindings.
    if (!UMIB::IsTableRow(14, ifEntry, 10)) return FALSE;
    c->ifIndex = R::GetOidSuffix(1);
    c->ifInOctets = R::ReadCounter(1, ifEntry, 10);
    c->ifOutOctets = R::ReadCounter(2, ifEntry, 16);
    c->ifAdminStatus = UInt16(R::ReadInteger(3, ifEntry, 7));
    c->ifOperStatus = UInt16(R::ReadInteger(4, ifEntry, 8));
    c->ifInUcastPkts = R::ReadCounter(5, ifEntry, 11);
    c->ifInNUcastPkts = R::ReadCounter(6, ifEntry, 12);
    // Errors come before discards in the request, here 14 before 13 and below 20 before 19;
    // swapping the positions would swap the two without any failure.
    c->ifInErrors = R::ReadCounter(7, ifEntry, 14);
    c->ifInDiscards = R::ReadCounter(8, ifEntry, 13);
    c->ifOutUcastPkts = R::ReadCounter(9, ifEntry, 17);
    c->ifOutNUcastPkts = R::ReadCounter(10, ifEntry, 18);
    c->ifOutErrors = R::ReadCounter(11, ifEntry, 20);
    c->ifOutDiscards = R::ReadCounter(12, ifEntry, 19);
    c->ifLastChange = R::ReadTimeTicks(13, ifEntry, 9);
    c->sysUpTime = R::ReadTimeTicks(14, systemGroup, 3);
    return TRUE;
}

// ---------------------------------------------------------------------------
// IP tables

SInt32 UMIB_RFC1213::RequestIPAddrEntry(unsigned char* buffer, SInt32* length, UInt32 address, SInt32 id) {
    unsigned char index[4];
    USNMPWriter::BeginGetNextRequest(id, 0);
    UMIB::AddColumns(ipAddrEntry, {1, 2, 3}, UMIB::IndexBefore(address, index), 4);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_RFC1213::ReadIPAddrEntry(MIBIPAddrEntry* entry) {
    if (!UMIB::IsTableRow(3, ipAddrEntry, 1)) return FALSE;
    entry->address = R::ReadAddressAsLong(1, ipAddrEntry, 1);
    entry->ifIndex = UInt32(R::ReadInteger(2, ipAddrEntry, 2));
    entry->netmask = R::ReadAddressAsLong(3, ipAddrEntry, 3);
    return TRUE;
}

SInt32 UMIB_RFC1213::RequestIPRouteEntry(unsigned char* buffer, SInt32* length, UInt32 destination, SInt32 id) {
    unsigned char index[4];
    USNMPWriter::BeginGetNextRequest(id, 0);
    UMIB::AddColumns(ipRouteEntry, {1, 2, 7, 8, 11}, UMIB::IndexBefore(destination, index), 4);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_RFC1213::ReadIPRouteEntry(MIBIPRouteEntry* entry) {
    if (!UMIB::IsTableRow(5, ipRouteEntry, 1)) return FALSE;
    entry->destination = R::ReadAddressAsLong(1, ipRouteEntry, 1);
    entry->ifIndex = UInt32(R::ReadInteger(2, ipRouteEntry, 2));
    entry->nextHop = R::ReadAddressAsLong(3, ipRouteEntry, 7);
    entry->routeType = UInt32(R::ReadInteger(4, ipRouteEntry, 8));
    entry->mask = R::ReadAddressAsLong(5, ipRouteEntry, 11);
    return TRUE;
}

SInt32 UMIB_RFC1213::RequestIPNetToMediaEntry(unsigned char* buffer, SInt32* length, UInt32 ifIndex, UInt32 address,
                                              SInt32 id) {
    unsigned char index[4];
    // Null for address 0, in which case the loop below sends no address octets.
    const unsigned char* before = UMIB::IndexBefore(address, index);
    USNMPWriter::BeginGetNextRequest(id, 0);
    for (UInt32 column : {1, 2, 3}) {
        // A copy, because AddSubid changes the object and the shared name must keep its value for
        // the next column and request.
        RSNMPObjectID cell = ipNetToMediaEntry;
        cell.AddSubid(column);  // a fixed short name: it cannot overflow
        USNMPWriter::AddVariable(cell, ifIndex, before, before ? 4 : 0);
    }
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_RFC1213::ReadNetToMediaEntry(MIBIPNetToMediaEntry* entry) {
    if (!UMIB::IsTableRow(3, ipNetToMediaEntry, 1)) return FALSE;
    // The interface can differ from the one requested, as the walk runs on into the next
    // interface; the next request needs both values from this record.
    entry->ifIndex = UInt32(R::ReadInteger(1, ipNetToMediaEntry, 1));
    R::ReadBytes(2, ipNetToMediaEntry, 2, entry->physAddress, 6);
    entry->netAddress = R::ReadAddressAsLong(3, ipNetToMediaEntry, 3);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Texts

void UMIB_RFC1213::IPAddrEntryToString(const MIBIPAddrEntry* entry, unsigned char* pstr) {
    Str255 address, mask;
    // The address is turned into a length-prefixed string, which the # in %#s calls for.
    CNodeAddr::IP2String(entry->address, address);
    CNodeAddr::IP2String(entry->netmask, mask);
    UMIB::PPrintf(pstr, "ifIndex=%lu, addr=%#s, mask=%#s", entry->ifIndex, address, mask);
}

void UMIB_RFC1213::InterfaceInfoToString(const MIBInterfaceInfo* info, unsigned char* pstr) {
    Str255 phys;
    const UInt8* p = info->ifPhysAddress;
    // Each byte gives two digits, with a leading zero: 00 0A 95 01 02 03 becomes 000A95010203. It
    // is formatted apart because the text below takes it as a single string.
    UMIB::PPrintf(phys, "%2.2X%2.2X%2.2X%2.2X%2.2X%2.2X", p[0], p[1], p[2], p[3], p[4], p[5]);
    UMIB::PPrintf(pstr, "ifIndex=%lu, descr=%#s, type=%lu, mtu=%lu, speed=%lu, admStat=%lu, oprStat=%lu, physAddr=%#s",
                  info->ifIndex, info->ifDescr, info->ifType, info->ifMtu, info->ifSpeed, info->ifAdminStatus,
                  info->ifOperStatus, phys);
}
