// Repeater (hub) statistics: the standard repeater MIB (RFC 2108) and
// Asanté's own hub MIB, for the first two groups of a hub.
//
// A static class like the other modules (UMIB_RFC1213.h): SNMPv1 GetNext
// requests. A read leaves the record as it was when the answer is an
// end-of-table error, clears it when the binding count is wrong (false),
// and fills it otherwise (true).
#pragma once

#include "RSNMPObjectID.h"
#include "XTypes.h"

struct MIBRptrInfo {
    UInt32 sysUpTime;
    UInt32 groupCapacity;
    UInt32 transmitCollisions;
    UInt32 frames[2];
    UInt32 octets[2];
    UInt32 errors[2];
};

class UMIB_Repeater {
public:
    UMIB_Repeater() = delete;
    static void Initialize();

    static SInt32 RequestRptrInfo(unsigned char* buffer, SInt32* length, SInt32 id);
    static Boolean ReadRptrInfo(MIBRptrInfo* info);
    static SInt32 RequestRptrInfo_Asante(unsigned char* buffer, SInt32* length, SInt32 id);
    static Boolean ReadRptrInfo_Asante(MIBRptrInfo* info);

private:
    static RSNMPObjectID rptrGroupCapacity;
    static RSNMPObjectID rptrMonitorTransmitCollisions;
    static RSNMPObjectID rptrMonitorGroupEntry;
    static RSNMPObjectID concChassisGroupCapacity;
    static RSNMPObjectID eGlobalHubCollisions;
    static RSNMPObjectID eGrpStatisticsEntry;
};
