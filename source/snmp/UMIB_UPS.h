// The standard UPS MIB (RFC 1628): identity, battery, output source and
// configured power.
//
// A static class like the other modules (UMIB_RFC1213.h): an SNMPv1
// GetNext request; the read clears the record and fills it only from
// exactly 10 bindings (true).
#pragma once

#include "RSNMPObjectID.h"
#include "XTypes.h"

struct MIBUPSInfo {
    unsigned char manufacturer[64];
    unsigned char model[64];
    UInt32 batteryStatus;
    UInt32 secondsOnBattery;
    UInt32 estimatedMinutesRemaining;
    UInt32 estimatedChargeRemaining;
    UInt32 batteryTemperature;
    UInt32 outputSource;
    UInt32 configuredOutputVA;
    UInt32 sysUpTime;
};

class UMIB_UPS {
public:
    UMIB_UPS() = delete;
    static void Initialize();

    static SInt32 RequestUPSInfo(unsigned char* buffer, SInt32* length, SInt32 id);
    static Boolean ReadUPSInfo(MIBUPSInfo* info);

private:
    static RSNMPObjectID upsIdentGroup;
    static RSNMPObjectID upsBatteryGroup;
    static RSNMPObjectID upsOutputGroup;
    static RSNMPObjectID upsConfigGroup;
};
