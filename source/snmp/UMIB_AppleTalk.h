// AppleTalk ports: the standard AppleTalk MIB's port table and Bay
// Networks' own port table.
//
// A static class like the other modules (UMIB_RFC1213.h): SNMPv1 GetNext
// requests; table reads return false with the record untouched past the
// end of the table.
#pragma once

#include "RSNMPObjectID.h"
#include "XTypes.h"

struct MIBATPortEntry {
    UInt32 portIndex;
    UInt32 portType;
    UInt8 netRangeStart[2];
    UInt8 netRangeEnd[2];
    // Network high, network low, node, 0.
    UInt8 atAddress[4];
    UInt32 ifIndex;
    UInt16 status;
};

class UMIB_AppleTalk {
public:
    UMIB_AppleTalk() = delete;
    static void Initialize();

    // Row 0 or less: the first row.
    static SInt32 RequestATPort(unsigned char* buffer, SInt32* length, SInt32 row, SInt32 id);
    static Boolean ReadATPortEntry(MIBATPortEntry* entry);
    static SInt32 RequestATPort_Bay(unsigned char* buffer, SInt32* length, SInt32 row, SInt32 id);
    static Boolean ReadATPortEntry_Bay(MIBATPortEntry* entry);

private:
    static RSNMPObjectID atPortEntry;
    static RSNMPObjectID wfApplePortEntry;
};
