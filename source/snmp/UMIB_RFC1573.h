// The interface extension table (RFC 1573 ifXTable) beside the MIB-II
// interface columns, asked for with SNMPv2c (64-bit counters).
//
// A static class like the other modules (UMIB_RFC1213.h): Request builds
// a GetNext request of version 1 and returns the writer's result; Read
// fills the record from the reader's reply, false with the record
// untouched when the answer is no longer a row. Columns of the extension
// table that an agent lacks leave their found flag clear.
#pragma once

#include "RSNMPObjectID.h"
#include "UMIB_RFC1213.h"
#include "XTypes.h"

struct MIBExtInterfaceInfo : MIBInterfaceInfo {
    enum : UInt16 {
        kFoundName = 1,
        kFoundAlias = 2,
        kFoundHighSpeed = 4,
        kFoundPromiscuous = 8,
        kFoundConnectorPresent = 0x10
    };
    Str255 ifName;
    Str255 ifAlias;
    UInt32 ifHighSpeed;
    UInt32 promiscuous;       // true when ifPromiscuousMode is 1
    UInt32 connectorPresent;  // true when ifConnectorPresent is 1
    UInt16 foundFlags;
};

struct MIBExtInterfaceCounts {
    enum : UInt16 {
        kFoundHCInOctets = 1,
        kFoundHCOutOctets = 2,
        kFoundInMulticast = 4,
        kFoundOutMulticast = 8,
        kFoundInBroadcast = 0x10,
        kFoundOutBroadcast = 0x20
    };
    UInt64 ifHCInOctets;
    UInt64 ifHCOutOctets;
    UInt32 ifIndex;
    UInt32 ifInUcastPkts;
    UInt32 ifInMulticastPkts;
    UInt32 ifInBroadcastPkts;
    UInt32 ifInErrors;
    UInt32 ifInDiscards;
    UInt32 ifOutUcastPkts;
    UInt32 ifOutMulticastPkts;
    UInt32 ifOutBroadcastPkts;
    UInt32 ifOutErrors;
    UInt32 ifOutDiscards;
    UInt16 ifAdminStatus;
    UInt16 ifOperStatus;
    UInt32 ifLastChange;
    UInt32 sysUpTime;
    UInt16 foundFlags;
};

class UMIB_RFC1573 {
public:
    UMIB_RFC1573() = delete;
    static void Initialize();

    // Row 0 or less: the first row.
    static SInt32 RequestInterfaceInfo(unsigned char* buffer, SInt32* length, SInt32 row, SInt32 id);
    static Boolean ReadInterfaceInfo(MIBExtInterfaceInfo* info);
    // Rows below 2: the first row.
    static SInt32 RequestInterfaceCounts(unsigned char* buffer, SInt32* length, SInt32 row, SInt32 id);
    static Boolean ReadInterfaceCounts(MIBExtInterfaceCounts* counts);

    static void InterfaceInfoToString(const MIBExtInterfaceInfo* info, unsigned char* pstr);

    static const RSNMPObjectID& GetIfXEntryOID() { return OID_ifXEntry; }

private:
    static RSNMPObjectID OID_ifXEntry;
};
