// Cisco Aironet access points: the station count, the station table and
// one station's details.
//
// A static class like the other modules (UMIB_RFC1213.h): SNMPv1 requests
// with the writer's community; table reads return false with the record
// untouched when the answer is no longer a row.
#pragma once

#include "RSNMPObjectID.h"
#include "XTypes.h"

struct MIBCiscoWirelessStats {
    UInt32 stationCount;
};

struct MIBCiscoWirelessStationEntry {
    UInt32 column2;
    SInt32 column3;
    UInt32 signal;  // column 9
    UInt32 column10;
    UInt8 ethernetAddress[6];
};

struct MIBCiscoWirelessStationInfo {
    UInt8 ethernetAddress[6];
    UInt16 column2;
    UInt32 ipAddress;
};

class UMIB_CiscoWireless {
public:
    UMIB_CiscoWireless() = delete;
    static void Initialize();

    static SInt32 RequestAironetStats(unsigned char* buffer, SInt32* length, SInt32 id);
    // Exactly one binding: the station count (true).
    static Boolean ReadAironetStats(MIBCiscoWirelessStats* stats);
    // The row after address - 1; all zeros: the first row.
    static SInt32 RequestAironetStationTable(unsigned char* buffer, SInt32* length, SInt32 id, const UInt8 address[6]);
    static Boolean ReadAironetStationTable(MIBCiscoWirelessStationEntry* entry);
    // A GetRequest for the station of that address.
    static SInt32 RequestAironetStationInfo(unsigned char* buffer, SInt32* length, SInt32 id, const UInt8 address[6]);
    static Boolean ReadAironetStationInfo(MIBCiscoWirelessStationInfo* info);

private:
    static RSNMPObjectID awcStatistics;
    static RSNMPObjectID awcDot11TpFdbEntry;
    static RSNMPObjectID awcTpFdbTableEntry;
};
