// APC PowerNet request and read.
#include "UMIB_APCPowerNet.h"

#include <cstring>

#include "UMIB.h"
#include "UMIB_RFC1213.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"

// Asks a UPS for its battery, line, output, environment and identity values in one GetNext message
// and unpacks the answer into a record. Request and read are tied by position: the nth column
// added is the nth binding read. A column added, dropped or moved in one must be changed in the
// other, together with the count of 16. The read works on whatever answer the shared reader holds
// at that moment.
typedef USNMPReader R;

RSNMPObjectID UMIB_APCPowerNet::upsPNBasicBatteryGroup;
RSNMPObjectID UMIB_APCPowerNet::upsPNAdvBatteryGroup;
RSNMPObjectID UMIB_APCPowerNet::upsPNAdvInputLineGroup;
RSNMPObjectID UMIB_APCPowerNet::upsPNBasicOutputGroup;
RSNMPObjectID UMIB_APCPowerNet::upsPNAdvOutputGroup;
RSNMPObjectID UMIB_APCPowerNet::upsPNBasicIdentGroup;
RSNMPObjectID UMIB_APCPowerNet::upsPNsymmetraUPS;
RSNMPObjectID UMIB_APCPowerNet::upsPNEnvironGroup;

void UMIB_APCPowerNet::Initialize() {
    upsPNBasicBatteryGroup.SetValue("1.3.6.1.4.1.318.1.1.1.2.1");
    upsPNAdvBatteryGroup.SetValue("1.3.6.1.4.1.318.1.1.1.2.2");
    upsPNAdvInputLineGroup.SetValue("1.3.6.1.4.1.318.1.1.1.3.2");
    upsPNBasicOutputGroup.SetValue("1.3.6.1.4.1.318.1.1.1.4.1");
    upsPNAdvOutputGroup.SetValue("1.3.6.1.4.1.318.1.1.1.4.2");
    upsPNBasicIdentGroup.SetValue("1.3.6.1.4.1.318.1.1.1.1.1");
    upsPNsymmetraUPS.SetValue("1.3.6.1.4.1.318.1.3.5");
    upsPNEnvironGroup.SetValue("1.3.6.1.4.1.318.1.1.2.1");
}

SInt32 UMIB_APCPowerNet::RequestUPSPowerNet(unsigned char* buffer, SInt32* length, SInt32 id) {
    USNMPWriter::BeginGetNextRequest(id, 0);
    // Row 0 leaves the columns bare. GetNext on a bare column answers with its first instance,
    // which for a scalar is the one ending in .0.
    UMIB::AddColumns(upsPNBasicBatteryGroup, {1, 2}, 0);
    UMIB::AddColumns(upsPNAdvBatteryGroup, {1, 2, 3, 4}, 0);
    UMIB::AddColumns(upsPNAdvInputLineGroup, {5}, 0);
    UMIB::AddColumns(upsPNBasicOutputGroup, {1}, 0);
    UMIB::AddColumns(upsPNAdvOutputGroup, {3}, 0);
    UMIB::AddColumns(upsPNEnvironGroup, {1, 2, 3, 4}, 0);
    UMIB::AddColumns(upsPNBasicIdentGroup, {1}, 0);
    UMIB::AddColumns(UMIB_RFC1213::GetSystemGroupOID(), {2, 3}, 0);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_APCPowerNet::ReadUPSPowerNet(MIBUPSPowerNet* ups) {
    memset(ups, 0, sizeof *ups);
    // The columns requested: 2 + 4 + 1 + 1 + 1 + 4 + 1 + 2. On any other count the caller gets a
    // zeroed record, environment values included, as the -1 marks are set only later.
    if (R::GetVariableCount() != 16) return FALSE;
    ups->batteryStatus = UInt32(R::ReadInteger(1, upsPNBasicBatteryGroup, 1));
    ups->timeOnBattery = R::ReadTimeTicks(2, upsPNBasicBatteryGroup, 2);
    ups->batteryCapacity = R::ReadGauge(3, upsPNAdvBatteryGroup, 1);
    ups->batteryTemperature = R::ReadGauge(4, upsPNAdvBatteryGroup, 2);
    ups->runTimeRemaining = R::ReadTimeTicks(5, upsPNAdvBatteryGroup, 3);
    ups->replaceIndicator = UInt32(R::ReadInteger(6, upsPNAdvBatteryGroup, 4));
    ups->inputLineFailCause = UInt32(R::ReadInteger(7, upsPNAdvInputLineGroup, 5));
    ups->outputStatus = UInt32(R::ReadInteger(8, upsPNBasicOutputGroup, 1));
    ups->outputLoad = R::ReadGauge(9, upsPNAdvOutputGroup, 3);

    // Marks the probes as absent, since the 0 left by memset could be a real reading.
    ups->ambientTemperature1 = ups->humidity1 = ups->ambientTemperature2 = ups->humidity2 = -1;
    if (R::VariableExists(10, upsPNEnvironGroup, 1)) {
        ups->ambientTemperature1 = SInt32(R::ReadGauge(10, upsPNEnvironGroup, 1));
        ups->humidity1 = SInt32(R::ReadGauge(11, upsPNEnvironGroup, 2));
        // Looked at only when the first probe answered, so a second probe without a first stays at
        // -1.
        if (R::VariableExists(12, upsPNEnvironGroup, 3)) {
            ups->ambientTemperature2 = SInt32(R::ReadGauge(12, upsPNEnvironGroup, 3));
            ups->humidity2 = SInt32(R::ReadGauge(13, upsPNEnvironGroup, 4));
        }
    }

    // 63 characters and the length byte fill the 64 bytes of model.
    R::ReadString(14, upsPNBasicIdentGroup, 1, ups->model, 63);
    const RSNMPObjectID* sysObjectID = R::ReadObjectIdentifier(15, UMIB_RFC1213::GetSystemGroupOID(), 2);
    // The fallback name is built only when the unit gave no model; without a sysObjectID either,
    // model stays empty.
    if (ups->model[0] == 0 && sysObjectID != nullptr) {
        Str255 model;
        if (sysObjectID->Isa(upsPNsymmetraUPS)) {
            const char* size;
            // The last sub-identifier picks the size: an identifier ending in 5.3 gives "APC
            // Symmetra 12000 VA (source: sysObjectID)".
            switch (sysObjectID->GetLastSubid()) {
                case 1: size = "4000"; break;
                case 2: size = "8000"; break;
                case 3: size = "12000"; break;
                case 4: size = "16000"; break;
                default: size = "??"; break;
            }
            UMIB::PPrintf(model, "APC Symmetra %s VA (source: sysObjectID)", size);
        } else {
            char text[64];
            // 63 characters plus the terminator, above the 32 that an identifier's text needs.
            sysObjectID->GetValueAsString(text, 63);
            UMIB::PPrintf(model, "%s", text);
        }
        // The local string can hold 255 characters but the record only 63, so the length is cut
        // before the copy, which takes the length byte as well.
        if (model[0] > 63) model[0] = 63;
        memcpy(ups->model, model, size_t(model[0]) + 1);
    }
    ups->sysUpTime = R::ReadTimeTicks(16, UMIB_RFC1213::GetSystemGroupOID(), 3);
    return TRUE;
}
