// MIB-II (RFC 1213): the system group, the interface table and its
// counters, the IP address, route and address-translation tables.
//
// A static class: identifiers set up by Initialize (called by
// UMIB::Initialize). Each Request operation builds an SNMPv1 GetNext
// request in the shared packet with the caller's request identifier and
// encodes it into the caller's buffer (length: its size in, the message's
// length out); it returns the writer's result, and on a non-zero result
// nothing is to be sent. The community is the writer's: the caller sets
// it. Each Read operation fills the caller's record from the reply in the
// shared reader: table reads return false with the record untouched when
// the answer is no longer a row of the table (the walk is over); values
// of another name or type read as 0.
#pragma once

#include "RSNMPObjectID.h"
#include "XTypes.h"

struct MIBSystemInfo1 {
    Str255 sysName;
    UInt32 enterprise;
    UInt16 sysServices;
    // 1 AppleTalk MIB, 2 repeater MIB, 4 bridge MIB, 0x10 Ethernet-like MIB.
    UInt16 mibFlags;
};

struct MIBSystemInfo2 {
    UInt32 sysUpTime;
    Str255 sysDescr;
    Str255 sysContact;
    Str255 sysLocation;
};

struct MIBInterfaceInfo {
    UInt32 ifIndex;
    Str255 ifDescr;
    UInt32 ifType;
    UInt32 ifMtu;
    UInt32 ifSpeed;
    UInt16 ifAdminStatus;
    UInt16 ifOperStatus;
    UInt8 ifPhysAddress[6];
};

struct MIBInterfaceCounts {
    UInt32 ifIndex;
    UInt32 ifInOctets;
    UInt32 ifInUcastPkts;
    UInt32 ifInNUcastPkts;
    UInt32 ifInErrors;
    UInt32 ifInDiscards;
    UInt32 ifOutOctets;
    UInt32 ifOutUcastPkts;
    UInt32 ifOutNUcastPkts;
    UInt32 ifOutErrors;
    UInt32 ifOutDiscards;
    UInt16 ifAdminStatus;
    UInt16 ifOperStatus;
    UInt32 ifLastChange;
    UInt32 sysUpTime;
};

struct MIBIPAddrEntry {
    UInt32 address;
    UInt32 ifIndex;
    UInt32 netmask;
};

struct MIBIPRouteEntry {
    UInt32 destination;
    UInt32 ifIndex;
    UInt32 nextHop;
    UInt32 routeType;
    UInt32 mask;
};

struct MIBIPNetToMediaEntry {
    UInt32 ifIndex;
    UInt32 netAddress;
    UInt8 physAddress[6];
};

class UMIB_RFC1213 {
public:
    UMIB_RFC1213() = delete;
    static void Initialize();

    static SInt32 RequestSystemInfo1(unsigned char* buffer, SInt32* length, SInt32 id);
    // Cleared first; filled from exactly 7 bindings (true).
    static Boolean ReadSystemInfo1(MIBSystemInfo1* info);
    static SInt32 RequestSystemInfo2(unsigned char* buffer, SInt32* length, SInt32 id);
    // Cleared first; filled from exactly 4 bindings (true).
    static Boolean ReadSystemInfo2(MIBSystemInfo2* info);
    // Row 0 or less: the first row.
    static SInt32 RequestInterfaceInfo(unsigned char* buffer, SInt32* length, SInt32 row, SInt32 id);
    static Boolean ReadInterfaceInfo(MIBInterfaceInfo* info);
    // Rows below 2: the first row.
    static SInt32 RequestInterfaceCounts(unsigned char* buffer, SInt32* length, SInt32 row, SInt32 id);
    static Boolean ReadInterfaceCounts(MIBInterfaceCounts* counts);
    // The row after address - 1 (first octet high); 0: the first row.
    static SInt32 RequestIPAddrEntry(unsigned char* buffer, SInt32* length, UInt32 address, SInt32 id);
    static Boolean ReadIPAddrEntry(MIBIPAddrEntry* entry);
    static SInt32 RequestIPRouteEntry(unsigned char* buffer, SInt32* length, UInt32 destination, SInt32 id);
    static Boolean ReadIPRouteEntry(MIBIPRouteEntry* entry);
    // The row after ifIndex.(address - 1); address 0: from ifIndex on.
    static SInt32 RequestIPNetToMediaEntry(unsigned char* buffer, SInt32* length, UInt32 ifIndex, UInt32 address,
                                           SInt32 id);
    static Boolean ReadNetToMediaEntry(MIBIPNetToMediaEntry* entry);

    // Debug texts of entries.
    static void IPAddrEntryToString(const MIBIPAddrEntry* entry, unsigned char* pstr);
    static void InterfaceInfoToString(const MIBInterfaceInfo* info, unsigned char* pstr);

    static const RSNMPObjectID& GetSystemGroupOID() { return systemGroup; }
    static UInt32 GetSysUpTimeSUBID() { return 3; }
    static UInt32 GetSysObjectSUBID() { return 2; }
    static const RSNMPObjectID& GetIfEntryOID() { return ifEntry; }
    static UInt32 GetIfIndexSUBID() { return 1; }
    static const RSNMPObjectID& GetEgpNeighEntryOID() { return egpNeighEntry; }
    static UInt32 GetEgpNeighAddrSUBID() { return 2; }
    static const RSNMPObjectID& GetEnterpriseGroup() { return enterpriseGroup; }
    static const RSNMPObjectID& GetIpAddrEntryOID() { return ipAddrEntry; }
    static const RSNMPObjectID& GetIpRouteEntryOID() { return ipRouteEntry; }
    static const RSNMPObjectID& GetIpNetToMediaEntryOID() { return ipNetToMediaEntry; }
    static const RSNMPObjectID& GetStandardMibOID() { return standardMib; }

private:
    static RSNMPObjectID ifEntry;
    static RSNMPObjectID ipAddrEntry;
    static RSNMPObjectID systemGroup;
    static RSNMPObjectID ipRouteEntry;
    static RSNMPObjectID ipNetToMediaEntry;
    static RSNMPObjectID standardMib;
    static RSNMPObjectID egpNeighEntry;
    static RSNMPObjectID enterpriseGroup;
};
