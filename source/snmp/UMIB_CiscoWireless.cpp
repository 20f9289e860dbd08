// Aironet requests and reads.
#include "UMIB_CiscoWireless.h"

#include "UMIB.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"

// Gets the station count, walks the station table by Ethernet address and fetches the details of
// one known station. The walk uses GetNext and its reply supplies the address that the details
// request needs; the count and the details use GetRequest, which names exact instances. Replies
// are decoded by binding position, in the order of the request's columns.
typedef USNMPReader R;

RSNMPObjectID UMIB_CiscoWireless::awcStatistics;
RSNMPObjectID UMIB_CiscoWireless::awcDot11TpFdbEntry;
RSNMPObjectID UMIB_CiscoWireless::awcTpFdbTableEntry;

void UMIB_CiscoWireless::Initialize() {
    awcStatistics.SetValue("1.3.6.1.4.1.522.3.12.1");
    awcDot11TpFdbEntry.SetValue("1.3.6.1.4.1.522.3.12.5.1");
    awcTpFdbTableEntry.SetValue("1.3.6.1.4.1.522.3.12.3.1");
}

SInt32 UMIB_CiscoWireless::RequestAironetStats(unsigned char* buffer, SInt32* length, SInt32 id) {
    USNMPWriter::BeginGetRequest(id, 0);
    // GetRequest does not search forward, so the scalar's instance 0 must be named in full.
    USNMPWriter::AddVariable(awcStatistics, 8, 0);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_CiscoWireless::ReadAironetStats(MIBCiscoWirelessStats* stats) {
    if (R::GetVariableCount() != 1) return FALSE;
    // The 0u is the instance number. ReadInteger also has a form with an SInt32 pointer in this
    // place, for which a plain 0 could stand too.
    stats->stationCount = UInt32(R::ReadInteger(1, awcStatistics, 8, 0u));
    return TRUE;
}

SInt32 UMIB_CiscoWireless::RequestAironetStationTable(unsigned char* buffer, SInt32* length, SInt32 id,
                                                      const UInt8 address[6]) {
    unsigned char index[6];
    USNMPWriter::BeginGetNextRequest(id, 0);
    // The address less one is sent, so a station with exactly this address is included; passing
    // the last address plus one continues the walk.
    UMIB::AddColumns(awcDot11TpFdbEntry, {1, 2, 3, 9, 10}, UMIB::IndexBefore(address, index), 6);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_CiscoWireless::ReadAironetStationTable(MIBCiscoWirelessStationEntry* e) {
    if (!UMIB::IsTableRow(5, awcDot11TpFdbEntry, 1)) return FALSE;
    R::ReadBytes(1, awcDot11TpFdbEntry, 1, e->ethernetAddress, 6);
    e->column2 = R::ReadGauge(2, awcDot11TpFdbEntry, 2);
    e->column3 = R::ReadInteger(3, awcDot11TpFdbEntry, 3);
    // Bindings 4 and 5 are columns 9 and 10, as the request leaves out the columns between 3 and
    // 9.
    e->signal = R::ReadGauge(4, awcDot11TpFdbEntry, 9);
    e->column10 = R::ReadGauge(5, awcDot11TpFdbEntry, 10);
    return TRUE;
}

SInt32 UMIB_CiscoWireless::RequestAironetStationInfo(unsigned char* buffer, SInt32* length, SInt32 id,
                                                     const UInt8 address[6]) {
    USNMPWriter::BeginGetRequest(id, 0);
    // The address goes in unchanged, unlike in the table walk: one less would name a different
    // station.
    UMIB::AddColumns(awcTpFdbTableEntry, {1, 2, 16}, address, 6);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_CiscoWireless::ReadAironetStationInfo(MIBCiscoWirelessStationInfo* info) {
    if (!UMIB::IsTableRow(3, awcTpFdbTableEntry, 1)) return FALSE;
    R::ReadBytes(1, awcTpFdbTableEntry, 1, info->ethernetAddress, 6);
    info->column2 = UInt16(R::ReadInteger(2, awcTpFdbTableEntry, 2));
    info->ipAddress = R::ReadAddressAsLong(3, awcTpFdbTableEntry, 16);
    return TRUE;
}
