// The Ethernet-like statistics table (RFC 1643 dot3StatsTable).
//
// A static class like the other modules (UMIB_RFC1213.h): an SNMPv1
// GetNext request; the read returns false past the end of the table with
// the record untouched.
#pragma once

#include "RSNMPObjectID.h"
#include "XTypes.h"

struct MIBEthernetStats {
    UInt32 sysUpTime;
    UInt32 index;
    // Columns 2 to 11 of the table.
    UInt32 counters[10];
    UInt32 column13;
    UInt32 column16;
};

class UMIB_Ethernet {
public:
    UMIB_Ethernet() = delete;
    static void Initialize();

    // Row 0 or less: the first row.
    static SInt32 RequestEthernetStats(unsigned char* buffer, SInt32* length, SInt32 row, SInt32 id);
    static Boolean ReadEthernetStats(MIBEthernetStats* stats);

private:
    static RSNMPObjectID dot3StatsEntry;
};
