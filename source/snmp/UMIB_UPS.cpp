// Standard UPS request and read.
#include "UMIB_UPS.h"

#include <cstring>

#include "UMIB.h"
#include "UMIB_RFC1213.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"

// Asks a UPS for its identity, battery state, output source and rated power in one GetNext
// request, and decodes the reply into a MIBUPSInfo. The read relies on the exact order in which
// the request adds its bindings, so a column added to one needs the same change in the other.
// Initialize must have set the group identifiers first.
typedef USNMPReader R;

RSNMPObjectID UMIB_UPS::upsIdentGroup;
RSNMPObjectID UMIB_UPS::upsBatteryGroup;
RSNMPObjectID UMIB_UPS::upsOutputGroup;
RSNMPObjectID UMIB_UPS::upsConfigGroup;

void UMIB_UPS::Initialize() {
    upsIdentGroup.SetValue("1.3.6.1.2.1.33.1.1");
    upsBatteryGroup.SetValue("1.3.6.1.2.1.33.1.2");
    upsOutputGroup.SetValue("1.3.6.1.2.1.33.1.4");
    upsConfigGroup.SetValue("1.3.6.1.2.1.33.1.9");
}

SInt32 UMIB_UPS::RequestUPSInfo(unsigned char* buffer, SInt32* length, SInt32 id) {
    USNMPWriter::BeginGetNextRequest(id, 0);
    UMIB::AddColumns(upsIdentGroup, {1, 2}, 0);
    UMIB::AddColumns(upsBatteryGroup, {1, 2, 3, 4, 7}, 0);
    UMIB::AddColumns(upsOutputGroup, {1}, 0);
    UMIB::AddColumns(upsConfigGroup, {5}, 0);
    UMIB::AddColumns(UMIB_RFC1213::GetSystemGroupOID(), {3}, 0);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_UPS::ReadUPSInfo(MIBUPSInfo* info) {
    memset(info, 0, sizeof *info);
    // Two identity, five battery, one output, one configuration and one system binding make ten.
    if (R::GetVariableCount() != 10) return FALSE;
    // The limit of 63 leaves room for the length byte in the 64-byte field.
    R::ReadString(1, upsIdentGroup, 1, info->manufacturer, 63);
    R::ReadString(2, upsIdentGroup, 2, info->model, 63);
    info->batteryStatus = UInt32(R::ReadInteger(3, upsBatteryGroup, 1));
    info->secondsOnBattery = UInt32(R::ReadInteger(4, upsBatteryGroup, 2));
    info->estimatedMinutesRemaining = UInt32(R::ReadInteger(5, upsBatteryGroup, 3));
    info->estimatedChargeRemaining = UInt32(R::ReadInteger(6, upsBatteryGroup, 4));
    // Battery columns 5 and 6 are not requested, so column 7 follows column 4 directly, at
    // position 7.
    info->batteryTemperature = UInt32(R::ReadInteger(7, upsBatteryGroup, 7));
    info->outputSource = UInt32(R::ReadInteger(8, upsOutputGroup, 1));
    info->configuredOutputVA = UInt32(R::ReadInteger(9, upsConfigGroup, 5));
    info->sysUpTime = R::ReadTimeTicks(10, UMIB_RFC1213::GetSystemGroupOID(), 3);
    return TRUE;
}
