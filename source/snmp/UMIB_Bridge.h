// The bridge MIB (RFC 1493): base and spanning-tree values, the port
// table and the forwarding database.
//
// A static class like the other modules (UMIB_RFC1213.h): SNMPv1 GetNext
// requests returning the writer's result. ReadBridgeInfo clears the record
// unless exactly 5 bindings came back; the table reads return false past
// the end of the table, with the record untouched.
#pragma once

#include "RSNMPObjectID.h"
#include "XTypes.h"

struct MIBFdbTableEntry {
    UInt8 address[6];
    UInt32 port;
    UInt32 status;
};

struct MIBBridgeInfo {
    UInt8 baseBridgeAddress[6];
    UInt8 designatedRoot[8];
    UInt32 priority;
    UInt32 rootCost;
    UInt32 rootPort;
};

struct MIBBridgePortEntry {
    UInt32 bridgePort;
    UInt32 ifIndex;
    UInt16 portState;
    UInt16 portEnable;
};

class UMIB_Bridge {
public:
    UMIB_Bridge() = delete;
    static void Initialize();

    static SInt32 RequestBridgeInfo(unsigned char* buffer, SInt32* length, SInt32 id);
    static Boolean ReadBridgeInfo(MIBBridgeInfo* info);
    // Row 0 or less: the first row.
    static SInt32 RequestBridgePortEntry(unsigned char* buffer, SInt32* length, SInt32 row, SInt32 id);
    static Boolean ReadBridgePortEntry(MIBBridgePortEntry* entry);
    // The row after address - 1; all zeros: the first row.
    static SInt32 RequestFdbTableEntry(unsigned char* buffer, SInt32* length, const UInt8 address[6], SInt32 id);
    static Boolean ReadFdbTableEntry(MIBFdbTableEntry* entry);

private:
    static RSNMPObjectID dot1dTpFdbEntry;
    static RSNMPObjectID dot1dBase;
    static RSNMPObjectID dot1dStp;
    static RSNMPObjectID dot1dBasePortEntry;
    static RSNMPObjectID dot1dStpPortEntry;
};
