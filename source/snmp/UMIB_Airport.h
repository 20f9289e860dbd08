// AirPort and KarlNet-based base stations: the station count, the station
// table, and the two set requests that make a base station fill its table.
//
// A static class like the other modules (UMIB_RFC1213.h). The gets are
// SNMPv1 requests with the writer's community. The two set requests carry
// the write community the caller passes (a parameter of the AirPort probe
// types), for that one message: the writer's community is put back after
// encoding, so the write community never goes out with another request.
#pragma once

#include "RSNMPObjectID.h"
#include "XTypes.h"

struct MIBAirportStats {
    UInt32 stationCount;
};

struct MIBAirportStationEntry {
    UInt32 stationIndex;
    Str255 stationName;
    SInt32 signal;
    SInt32 noise;
    UInt32 unused;  // never set by the read
    UInt8 ethernetAddress[6];
};

class UMIB_Airport {
public:
    enum : SInt32 { kMaxTestStations = 50 };

    UMIB_Airport() = delete;
    static void Initialize();

    static SInt32 RequestAirportStats(unsigned char* buffer, SInt32* length, SInt32 id);
    // Exactly one binding: the station count (true).
    static Boolean ReadAirportStats(MIBAirportStats* stats);
    // Row 0 or less: the first row.
    static SInt32 RequestAirportStationTable(unsigned char* buffer, SInt32* length, SInt32 id, SInt32 row);
    static Boolean ReadAirportStationTable(MIBAirportStationEntry* entry);
    // community: a length-prefixed string.
    static SInt32 RequestAirportSetRequest(unsigned char* buffer, SInt32* length, SInt32 id,
                                           const unsigned char* community);
    // True when exactly 6 bindings came back.
    static Boolean ReadAirportSetRequest();
    // count is the station count a device reported: it is taken as 1 to 50.
    static SInt32 RequestAirportSetTestTimeout(unsigned char* buffer, SInt32* length, SInt32 id,
                                               const unsigned char* community, SInt32 count);
    static Boolean ReadAirportSetTestTimeout() { return TRUE; }

private:
    static RSNMPObjectID kbWavePointII;
    static RSNMPObjectID kbWaveStationTable;
};
