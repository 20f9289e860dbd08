// APC PowerNet UPS values: battery, input, output, the environment probes
// and the model.
//
// A static class like the other modules (UMIB_RFC1213.h): an SNMPv1
// GetNext request; the read clears the record and fills it only from
// exactly 16 bindings (true). Environment values an agent lacks read as
// -1; a unit that names no model gets one from its sysObjectID.
#pragma once

#include "RSNMPObjectID.h"
#include "XTypes.h"

struct MIBUPSPowerNet {
    UInt32 batteryStatus;
    UInt32 timeOnBattery;
    UInt32 batteryCapacity;
    UInt32 batteryTemperature;
    UInt32 runTimeRemaining;
    UInt32 replaceIndicator;
    UInt32 inputLineFailCause;
    UInt32 outputStatus;
    UInt32 outputLoad;
    SInt32 ambientTemperature1;
    SInt32 humidity1;
    SInt32 ambientTemperature2;
    SInt32 humidity2;
    unsigned char model[64];
    UInt32 sysUpTime;
};

class UMIB_APCPowerNet {
public:
    UMIB_APCPowerNet() = delete;
    static void Initialize();

    static SInt32 RequestUPSPowerNet(unsigned char* buffer, SInt32* length, SInt32 id);
    static Boolean ReadUPSPowerNet(MIBUPSPowerNet* ups);

    static const RSNMPObjectID& GetUPSBasicBatteryGroupOID() { return upsPNBasicBatteryGroup; }
    static UInt32 GetUPSBasicBatteryStatusSUBID() { return 1; }

private:
    static RSNMPObjectID upsPNBasicBatteryGroup;
    static RSNMPObjectID upsPNAdvBatteryGroup;
    static RSNMPObjectID upsPNAdvInputLineGroup;
    static RSNMPObjectID upsPNBasicOutputGroup;
    static RSNMPObjectID upsPNAdvOutputGroup;
    static RSNMPObjectID upsPNBasicIdentGroup;
    static RSNMPObjectID upsPNsymmetraUPS;
    static RSNMPObjectID upsPNEnvironGroup;
};
