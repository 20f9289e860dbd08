// Repeater requests and reads.
#include "UMIB_Repeater.h"

#include <cstring>

#include "UMIB.h"
#include "UMIB_RFC1213.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"

// Gathers traffic and collision counts for the first two groups of a hub, from either the standard
// repeater objects or the 1.3.6.1.4.1.298 subtree, into the same record. Each request adds its
// bindings to the shared writer in a fixed order, and the matching read fetches them by position
// and checks their names, so the two must change together. Initialize has to run before either,
// since it gives the identifiers their values.
typedef USNMPReader R;

RSNMPObjectID UMIB_Repeater::rptrGroupCapacity;
RSNMPObjectID UMIB_Repeater::rptrMonitorTransmitCollisions;
RSNMPObjectID UMIB_Repeater::rptrMonitorGroupEntry;
RSNMPObjectID UMIB_Repeater::concChassisGroupCapacity;
RSNMPObjectID UMIB_Repeater::eGlobalHubCollisions;
RSNMPObjectID UMIB_Repeater::eGrpStatisticsEntry;

void UMIB_Repeater::Initialize() {
    rptrGroupCapacity.SetValue("1.3.6.1.2.1.22.1.1.1");
    rptrMonitorTransmitCollisions.SetValue("1.3.6.1.2.1.22.2.1.1");
    rptrMonitorGroupEntry.SetValue("1.3.6.1.2.1.22.2.2.1.1");
    concChassisGroupCapacity.SetValue("1.3.6.1.4.1.298.1.3.1.1.6");
    eGlobalHubCollisions.SetValue("1.3.6.1.4.1.298.1.3.3.1.1.12");
    eGrpStatisticsEntry.SetValue("1.3.6.1.4.1.298.1.3.3.1.3.1");
}

SInt32 UMIB_Repeater::RequestRptrInfo(unsigned char* buffer, SInt32* length, SInt32 id) {
    USNMPWriter::BeginGetNextRequest(id, 0);
    USNMPWriter::AddVariable(UMIB_RFC1213::GetSystemGroupOID(), 3);
    USNMPWriter::AddVariable(rptrGroupCapacity);
    USNMPWriter::AddVariable(rptrMonitorTransmitCollisions);
    // GetNext of the bare columns answers group 1, of column.1 group 2.
    UMIB::AddColumns(rptrMonitorGroupEntry, {2, 3, 4}, 1, 2);
    UMIB::AddColumns(rptrMonitorGroupEntry, {2, 3, 4}, 2);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_Repeater::ReadRptrInfo(MIBRptrInfo* info) {
    if (R::IsEndOfTable()) return FALSE;
    memset(info, 0, sizeof *info);
    // Three single values plus three columns for each of two groups make nine. With another count
    // the positions below would not line up with the request.
    if (R::GetVariableCount() != 9) return FALSE;
    info->sysUpTime = R::ReadTimeTicks(1, UMIB_RFC1213::GetSystemGroupOID(), 3);
    // The u suffix matters: a plain 0 is also a null pointer constant, which would make the call
    // ambiguous with the overload taking an SInt32 pointer.
    info->groupCapacity = UInt32(R::ReadInteger(2, rptrGroupCapacity, 0u));
    info->transmitCollisions = R::ReadCounter(3, rptrMonitorTransmitCollisions, 0);
    for (UInt32 g = 1; g <= 2; ++g) {
        // Positions count from 1: group 1 starts at 4 and uses 4 to 6, group 2 starts at 7 and
        // uses 7 to 9.
        SInt32 at = 4 + 3 * SInt32(g - 1);
        // The group number is part of the name checked. On a hub with one group, GetNext runs on
        // into another column, and the second group then reads as 0.
        info->frames[g - 1] = R::ReadCounter(at, rptrMonitorGroupEntry, 2, g);
        info->octets[g - 1] = R::ReadCounter(at + 1, rptrMonitorGroupEntry, 3, g);
        info->errors[g - 1] = R::ReadCounter(at + 2, rptrMonitorGroupEntry, 4, g);
    }
    return TRUE;
}

SInt32 UMIB_Repeater::RequestRptrInfo_Asante(unsigned char* buffer, SInt32* length, SInt32 id) {
    USNMPWriter::BeginGetNextRequest(id, 0);
    USNMPWriter::AddVariable(UMIB_RFC1213::GetSystemGroupOID(), 3);
    USNMPWriter::AddVariable(concChassisGroupCapacity);
    USNMPWriter::AddVariable(eGlobalHubCollisions);
    UMIB::AddColumns(eGrpStatisticsEntry, {2, 18}, 1, 2);
    UMIB::AddColumns(eGrpStatisticsEntry, {2, 18}, 2);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_Repeater::ReadRptrInfo_Asante(MIBRptrInfo* info) {
    if (R::IsEndOfTable()) return FALSE;
    memset(info, 0, sizeof *info);
    // Three single values plus two columns for each of two groups.
    if (R::GetVariableCount() != 7) return FALSE;
    info->sysUpTime = R::ReadTimeTicks(1, UMIB_RFC1213::GetSystemGroupOID(), 3);
    info->groupCapacity = UInt32(R::ReadInteger(2, concChassisGroupCapacity, 0u));
    info->transmitCollisions = R::ReadCounter(3, eGlobalHubCollisions, 0);
    for (UInt32 g = 1; g <= 2; ++g) {
        // Group 1 uses bindings 4 and 5, group 2 uses 6 and 7. Octets are not requested here and
        // stay 0 from the memset.
        SInt32 at = 4 + 2 * SInt32(g - 1);
        info->frames[g - 1] = R::ReadCounter(at, eGrpStatisticsEntry, 2, g);
        info->errors[g - 1] = R::ReadCounter(at + 1, eGrpStatisticsEntry, 18, g);
    }
    return TRUE;
}
