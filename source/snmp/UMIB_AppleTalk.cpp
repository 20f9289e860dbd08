// AppleTalk port requests and reads.
#include "UMIB_AppleTalk.h"

#include "UMIB.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"

// Asks for one AppleTalk port row at a time, from the standard table or the Bay one, and brings
// both replies into the same record type. Each Read takes its bindings by position from the shared
// reader, so the column list of a Request and the positions in its Read must change together.
// Initialize has to run before either.
typedef USNMPReader R;

RSNMPObjectID UMIB_AppleTalk::atPortEntry;
RSNMPObjectID UMIB_AppleTalk::wfApplePortEntry;

void UMIB_AppleTalk::Initialize() {
    atPortEntry.SetValue("1.3.6.1.2.1.13.3.1.1");
    wfApplePortEntry.SetValue("1.3.6.1.4.1.18.3.5.4.3.1");
}

SInt32 UMIB_AppleTalk::RequestATPort(unsigned char* buffer, SInt32* length, SInt32 row, SInt32 id) {
    USNMPWriter::BeginGetNextRequest(id, 0);
    UMIB::AddColumns(atPortEntry, {1, 3, 4, 5, 6, 11, 7}, row);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_AppleTalk::ReadATPortEntry(MIBATPortEntry* e) {
    if (!UMIB::IsTableRow(7, atPortEntry, 1)) return FALSE;
    e->portIndex = UInt32(R::ReadInteger(1, atPortEntry, 1));
    e->portType = UInt32(R::ReadInteger(2, atPortEntry, 3));
    R::Read2Bytes(3, atPortEntry, 4, e->netRangeStart);
    R::Read2Bytes(4, atPortEntry, 5, e->netRangeEnd);
    R::ReadBytes(5, atPortEntry, 6, e->atAddress, 3);
    e->atAddress[3] = 0;
    // Column 11 is requested ahead of column 7, so it is binding 6 and the status is binding 7.
    e->ifIndex = UInt32(R::ReadInteger(6, atPortEntry, 11));
    e->status = UInt16(R::ReadInteger(7, atPortEntry, 7));
    return TRUE;
}

SInt32 UMIB_AppleTalk::RequestATPort_Bay(unsigned char* buffer, SInt32* length, SInt32 row, SInt32 id) {
    USNMPWriter::BeginGetNextRequest(id, 0);
    UMIB::AddColumns(wfApplePortEntry, {3, 4, 17, 18, 19, 20}, row);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_AppleTalk::ReadATPortEntry_Bay(MIBATPortEntry* e) {
    if (!UMIB::IsTableRow(6, wfApplePortEntry, 3)) return FALSE;
    e->portIndex = e->ifIndex = UInt32(R::ReadInteger(1, wfApplePortEntry, 3));
    SInt32 state = R::ReadInteger(2, wfApplePortEntry, 4);
    // 1 stays 1 and 2 becomes 3; the rest, including the 0 of a missing value, becomes 4.
    e->status = UInt16(state == 1 ? 1 : state == 2 ? 3 : 4);
    SInt32 node = R::ReadInteger(3, wfApplePortEntry, 17);
    SInt32 network = R::ReadInteger(4, wfApplePortEntry, 18);
    // The network comes as one integer and is split high byte first: 1000 (0x03E8) is stored as 3,
    // 232.
    e->atAddress[0] = UInt8(network >> 8);
    e->atAddress[1] = UInt8(network);
    e->atAddress[2] = UInt8(node);
    e->atAddress[3] = 0;
    SInt32 start = R::ReadInteger(5, wfApplePortEntry, 19);
    SInt32 end = R::ReadInteger(6, wfApplePortEntry, 20);
    e->netRangeStart[0] = UInt8(start >> 8);
    e->netRangeStart[1] = UInt8(start);
    e->netRangeEnd[0] = UInt8(end >> 8);
    e->netRangeEnd[1] = UInt8(end);
    // The request has no column for the type, so 0 replaces whatever the caller's record held.
    e->portType = 0;
    return TRUE;
}
