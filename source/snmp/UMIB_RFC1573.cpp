// Interface extension requests and reads.
#include "UMIB_RFC1573.h"

#include "UMIB.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"

// Reads interface rows as UMIB_RFC1213 does, but adds the columns of the extension table in the
// same message. The basic columns decide whether a row exists; each extension value is optional
// and reported by a bit in foundFlags, so a device without the extension table still gives a
// usable row. Both tables are indexed by interface number. UMIB_RFC1213 must be initialized too,
// as its names are used here.
typedef USNMPReader R;

RSNMPObjectID UMIB_RFC1573::OID_ifXEntry;

void UMIB_RFC1573::Initialize() { OID_ifXEntry.SetValue("1.3.6.1.2.1.31.1.1.1"); }

SInt32 UMIB_RFC1573::RequestInterfaceInfo(unsigned char* buffer, SInt32* length, SInt32 row, SInt32 id) {
    // The 1 is the version field of SNMPv2c, where a 0 stands for SNMPv1. In v2c an object past
    // the end of the agent's data is marked in its own binding instead of failing the whole
    // message, so the basic columns survive.
    USNMPWriter::BeginGetNextRequest(id, 1);
    UMIB::AddColumns(UMIB_RFC1213::GetIfEntryOID(), {2, 3, 4, 5, 7, 8, 6}, row);
    UMIB::AddColumns(OID_ifXEntry, {1, 15, 16, 17, 18}, row);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_RFC1573::ReadInterfaceInfo(MIBExtInterfaceInfo* info) {
    const RSNMPObjectID& ifEntry = UMIB_RFC1213::GetIfEntryOID();
    // 7 basic and 5 extension columns. Only the basic table is named, so missing extension values
    // do not end the walk.
    if (!UMIB::IsTableRow(12, ifEntry, 2)) return FALSE;
    info->ifIndex = R::GetOidSuffix(1);
    R::ReadString(1, ifEntry, 2, info->ifDescr, 255);
    info->ifType = UInt32(R::ReadInteger(2, ifEntry, 3));
    info->ifMtu = UInt32(R::ReadInteger(3, ifEntry, 4));
    info->ifSpeed = R::ReadGauge(4, ifEntry, 5);
    info->ifAdminStatus = UInt16(R::ReadInteger(5, ifEntry, 7));
    info->ifOperStatus = UInt16(R::ReadInteger(6, ifEntry, 8));
    R::ReadBytes(7, ifEntry, 6, info->ifPhysAddress, 6);

    // Cleared for each row, since the caller may reuse a record that still has the bits of the one
    // before.
    info->foundFlags = 0;
    if (R::ReadString(8, OID_ifXEntry, 1, info->ifName, 255)) info->foundFlags |= MIBExtInterfaceInfo::kFoundName;
    // The bit tells a true 0 from a missing value. The column counts in millions of bits per
    // second, for links too fast for the 32-bit ifSpeed: 10 Gbit/s reads as 10000.
    if (R::ReadGauge(9, OID_ifXEntry, 15, &info->ifHighSpeed))
        info->foundFlags |= MIBExtInterfaceInfo::kFoundHighSpeed;
    SInt32 value;
    // SNMP truth values are 1 for true and 2 for false, so the test is for 1 and not for non-zero.
    // value is looked at only after a successful read.
    info->promiscuous = R::ReadInteger(10, OID_ifXEntry, 16, &value) && value == 1;
    // Kept apart from the value: an answer of 2 leaves promiscuous false but still sets the bit,
    // while no answer leaves both clear.
    if (R::ReadInteger(10, OID_ifXEntry, 16, &value)) info->foundFlags |= MIBExtInterfaceInfo::kFoundPromiscuous;
    info->connectorPresent = R::ReadInteger(11, OID_ifXEntry, 17, &value) && value == 1;
    if (R::ReadInteger(11, OID_ifXEntry, 17, &value))
        info->foundFlags |= MIBExtInterfaceInfo::kFoundConnectorPresent;
    if (R::ReadString(12, OID_ifXEntry, 18, info->ifAlias, 255)) info->foundFlags |= MIBExtInterfaceInfo::kFoundAlias;
    return TRUE;
}

SInt32 UMIB_RFC1573::RequestInterfaceCounts(unsigned char* buffer, SInt32* length, SInt32 row, SInt32 id) {
    USNMPWriter::BeginGetNextRequest(id, 1);
    // The 32-bit octet columns 10 and 16 are left out; the 64-bit ones from the extension table
    // take their place. At 1 Gbit/s a 32-bit octet counter wraps in about 34 seconds.
    UMIB::AddColumns(UMIB_RFC1213::GetIfEntryOID(), {7, 8, 11, 14, 13, 17, 20, 19, 9}, row, 2);
    USNMPWriter::AddVariable(UMIB_RFC1213::GetSystemGroupOID(), 3);
    // Added after the uptime, so these are bindings 11 to 16. The 64-bit columns 6 and 10 need
    // version 2c, as SNMPv1 has no 64-bit counter type.
    UMIB::AddColumns(OID_ifXEntry, {6, 10, 2, 3, 4, 5}, row, 2);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_RFC1573::ReadInterfaceCounts(MIBExtInterfaceCounts* c) {
    const RSNMPObjectID& ifEntry = UMIB_RFC1213::GetIfEntryOID();
    // 9 basic columns, the uptime and 6 extension columns make 16.
    if (!UMIB::IsTableRow(16, ifEntry, 7)) return FALSE;
    c->foundFlags = 0;
    c->ifIndex = R::GetOidSuffix(1);
    c->ifAdminStatus = UInt16(R::ReadInteger(1, ifEntry, 7));
    c->ifOperStatus = UInt16(R::ReadInteger(2, ifEntry, 8));
    c->ifInUcastPkts = R::ReadCounter(3, ifEntry, 11);
    c->ifInErrors = R::ReadCounter(4, ifEntry, 14);
    c->ifInDiscards = R::ReadCounter(5, ifEntry, 13);
    c->ifOutUcastPkts = R::ReadCounter(6, ifEntry, 17);
    c->ifOutErrors = R::ReadCounter(7, ifEntry, 20);
    c->ifOutDiscards = R::ReadCounter(8, ifEntry, 19);
    c->ifLastChange = R::ReadTimeTicks(9, ifEntry, 9);
    c->sysUpTime = R::ReadTimeTicks(10, UMIB_RFC1213::GetSystemGroupOID(), 3);
    typedef MIBExtInterfaceCounts K;
    // Without this bit the octet count is unknown, not 0, and there is no 32-bit count in the
    // record's reply to fall back on.
    if (R::ReadCounter64(11, OID_ifXEntry, 6, &c->ifHCInOctets)) c->foundFlags |= K::kFoundHCInOctets;
    if (R::ReadCounter64(12, OID_ifXEntry, 10, &c->ifHCOutOctets)) c->foundFlags |= K::kFoundHCOutOctets;
    // Columns 2 to 5 are 32-bit counters even in the extension table, so they wrap at 4294967296
    // and are read with ReadCounter.
    if (R::ReadCounter(13, OID_ifXEntry, 2, &c->ifInMulticastPkts)) c->foundFlags |= K::kFoundInMulticast;
    if (R::ReadCounter(14, OID_ifXEntry, 3, &c->ifInBroadcastPkts)) c->foundFlags |= K::kFoundInBroadcast;
    if (R::ReadCounter(15, OID_ifXEntry, 4, &c->ifOutMulticastPkts)) c->foundFlags |= K::kFoundOutMulticast;
    if (R::ReadCounter(16, OID_ifXEntry, 5, &c->ifOutBroadcastPkts)) c->foundFlags |= K::kFoundOutBroadcast;
    return TRUE;
}

void UMIB_RFC1573::InterfaceInfoToString(const MIBExtInterfaceInfo* info, unsigned char* pstr) {
    Str255 phys;
    const UInt8* p = info->ifPhysAddress;
    UMIB::PPrintf(phys, "%2.2X%2.2X%2.2X%2.2X%2.2X%2.2X", p[0], p[1], p[2], p[3], p[4], p[5]);
    // vars prints foundFlags as a decimal sum of its bits; it shows which of name, highSpeed,
    // connPresent and alias were really answered.
    UMIB::PPrintf(pstr,
                  "vars=%u, ifIndex=%lu, descr=%#s, type=%lu, mtu=%lu, speed=%lu, name=%#s, highSpeed=%lu, "
                  "connPresent=%d, admStat=%lu, oprStat=%lu, physAddr=%#s, alias=%#s",
                  info->foundFlags, info->ifIndex, info->ifDescr, info->ifType, info->ifMtu, info->ifSpeed,
                  info->ifName, info->ifHighSpeed, info->connectorPresent, info->ifAdminStatus, info->ifOperStatus, phys,
                  info->ifAlias);
}
