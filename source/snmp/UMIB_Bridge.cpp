// Bridge requests and reads.
#include "UMIB_Bridge.h"

#include <cstring>

#include "UMIB.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"

// Reads a bridge's base and spanning-tree values, its ports and its forwarding database through
// GetNext requests. The scalars come in one exchange; the two tables are walked a row per
// exchange, the caller choosing the next start from the row just read. Requests and reads are tied
// by binding position, and the names they share are set in Initialize.
typedef USNMPReader R;

RSNMPObjectID UMIB_Bridge::dot1dTpFdbEntry;
RSNMPObjectID UMIB_Bridge::dot1dBase;
RSNMPObjectID UMIB_Bridge::dot1dStp;
RSNMPObjectID UMIB_Bridge::dot1dBasePortEntry;
RSNMPObjectID UMIB_Bridge::dot1dStpPortEntry;

void UMIB_Bridge::Initialize() {
    dot1dTpFdbEntry.SetValue("1.3.6.1.2.1.17.4.3.1");
    dot1dBase.SetValue("1.3.6.1.2.1.17.1");
    dot1dStp.SetValue("1.3.6.1.2.1.17.2");
    dot1dBasePortEntry.SetValue("1.3.6.1.2.1.17.1.4.1");
    dot1dStpPortEntry.SetValue("1.3.6.1.2.1.17.2.15.1");
}

SInt32 UMIB_Bridge::RequestBridgeInfo(unsigned char* buffer, SInt32* length, SInt32 id) {
    USNMPWriter::BeginGetNextRequest(id, 0);
    USNMPWriter::AddVariable(dot1dBase, 1);
    // Row 0 adds no index: GetNext on the bare name of a scalar answers with its only instance,
    // .0.
    UMIB::AddColumns(dot1dStp, {5, 2, 6, 7}, 0);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_Bridge::ReadBridgeInfo(MIBBridgeInfo* info) {
    memset(info, 0, sizeof *info);
    if (R::GetVariableCount() != 5) return FALSE;
    R::ReadBytes(1, dot1dBase, 1, info->baseBridgeAddress, 6);
    R::ReadBytes(2, dot1dStp, 5, info->designatedRoot, 8);
    info->priority = UInt32(R::ReadInteger(3, dot1dStp, 2));
    info->rootCost = UInt32(R::ReadInteger(4, dot1dStp, 6));
    info->rootPort = UInt32(R::ReadInteger(5, dot1dStp, 7));
    return TRUE;
}

SInt32 UMIB_Bridge::RequestBridgePortEntry(unsigned char* buffer, SInt32* length, SInt32 row, SInt32 id) {
    USNMPWriter::BeginGetNextRequest(id, 0);
    UMIB::AddColumns(dot1dBasePortEntry, {2}, row);
    // Both tables are indexed by port number, so one row value serves for the two.
    UMIB::AddColumns(dot1dStpPortEntry, {3, 4}, row);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_Bridge::ReadBridgePortEntry(MIBBridgePortEntry* e) {
    if (R::IsEndOfTable() || R::GetVariableCount() != 3) return FALSE;
    memset(e, 0, sizeof *e);
    // The port table and the spanning-tree table are walked side by side;
    // a port missing from the second leaves its values 0.
    if (!UMIB::IsTableRow(3, dot1dBasePortEntry, 2)) return FALSE;
    // The port number is taken from the end of the answer's name, since its own column is not
    // requested and GetNext may skip to a later port.
    e->bridgePort = R::GetOidSuffix(1);
    e->ifIndex = UInt32(R::ReadInteger(1, dot1dBasePortEntry, 2));
    // If binding 1 is for port 3 but binding 2 for port 5, the state stays 0 instead of being
    // taken from the wrong port.
    if (R::GetOidSuffix(2) == e->bridgePort) e->portState = UInt16(R::ReadInteger(2, dot1dStpPortEntry, 3));
    if (R::GetOidSuffix(3) == e->bridgePort) e->portEnable = UInt16(R::ReadInteger(3, dot1dStpPortEntry, 4));
    return TRUE;
}

SInt32 UMIB_Bridge::RequestFdbTableEntry(unsigned char* buffer, SInt32* length, const UInt8 address[6], SInt32 id) {
    unsigned char index[6];
    USNMPWriter::BeginGetNextRequest(id, 0);
    // GetNext answers with the name after the one sent, so the address less one is sent: for
    // 00:00:00:00:01:00 that is 00:00:00:00:00:FF, and a row for the address itself is still
    // found. To move on, a walk must pass the last address plus one.
    UMIB::AddColumns(dot1dTpFdbEntry, {1, 2, 3}, UMIB::IndexBefore(address, index), 6);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_Bridge::ReadFdbTableEntry(MIBFdbTableEntry* e) {
    if (!UMIB::IsTableRow(3, dot1dTpFdbEntry, 1)) return FALSE;
    R::ReadBytes(1, dot1dTpFdbEntry, 1, e->address, 6);
    e->port = UInt32(R::ReadInteger(2, dot1dTpFdbEntry, 2));
    e->status = UInt32(R::ReadInteger(3, dot1dTpFdbEntry, 3));
    return TRUE;
}
