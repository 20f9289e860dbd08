// libFuzzer entry point for replies and traps read through the shared
// SNMP reader and the MIB modules: a datagram is given to SpecifyReply and
// SpecifyTrap; every typed read, query and module read then runs on it
// (indexes past the binding count included) without reaching an
// assertion, a table row is only taken from a reply of the shape asked
// for, and a refused datagram reads as no bindings. The same bytes also
// choose the arguments of every module request, whose encoding must
// succeed and decode to as many bindings as were added.
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "UMIB.h"
#include "UMIB_APCPowerNet.h"
#include "UMIB_Airport.h"
#include "UMIB_AppleTalk.h"
#include "UMIB_Bridge.h"
#include "UMIB_CiscoWireless.h"
#include "UMIB_Ethernet.h"
#include "UMIB_RFC1213.h"
#include "UMIB_RFC1573.h"
#include "UMIB_Repeater.h"
#include "UMIB_UPS.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"

namespace {

// The reader is used through static calls, so no object is passed around: SpecifyReply or
// SpecifyTrap sets the current datagram, and the reads that follow act on it until the next one is
// given.
typedef USNMPReader R;

// Runs once after SpecifyReply and once after SpecifyTrap, whether or not they took the datagram.
// Most results are dropped, because a bad read shows up as a sanitizer report or an assertion;
// only what must hold for any input is compared.
void ReadEverything() {
    const RSNMPObjectID& sys = UMIB_RFC1213::GetSystemGroupOID();
    const RSNMPObjectID& ifEntry = UMIB_RFC1213::GetIfEntryOID();
    SInt32 count = R::GetVariableCount();
    if (count < 0 || count > RSNMPPkt::kMaxVars) tqfuzz::Finding("binding count out of range");
    // Bindings count from 1, so this covers a negative index, zero and two past the end. With a
    // count of 0, as after a refused datagram, it still tries -1, 0, 1 and 2.
    for (SInt32 i = -1; i <= count + 2; ++i) {
        Str255 text;
        unsigned char bytes[8];
        UInt32 u;
        SInt32 s;
        UInt64 w;
        R::ReadCounter(i, ifEntry);
        R::ReadCounter(i, ifEntry, 10, &u);
        R::ReadCounter64(i, sys, &w);
        R::ReadGauge(i, ifEntry, 5);
        R::ReadTimeTicks(i, sys, 3);
        R::ReadInteger(i, ifEntry, 3, &s);
        R::ReadAddressAsLong(i, sys, 1);
        R::ReadString(i, sys, text, 255);
        if (text[0] > 255) tqfuzz::Finding("string too long");
        R::ReadBytes(i, sys, 1, bytes, 6);
        R::Read2Bytes(i, sys, 1, bytes);
        R::ReadEnterpriseSubid(i, sys, 2);
        R::VariableExists(i, sys);
        R::CheckGroup(sys, 1, i);
        R::GetOidSuffix(i);
        R::GetVariableValueAsString(i, text);
        varTypeToString(R::GetVariableType(i), text);
        // The result may be null, so the subid is only extracted from an identifier that was
        // found.
        const RSNMPObjectID* oid = R::ReadObjectIdentifier(i, sys);
        if (oid) R::ExtractEnterpriseSubid(oid);
        // With a count of 2, the indexes -1, 0, 3 and 4 must each give type 0 and an empty name.
        // Anything else would be a binding left from an earlier datagram or made up.
        if ((i < 1 || i > count) && (R::GetVariableType(i) != 0 || !R::GetVariableName(i).IsEmpty()))
            tqfuzz::Finding("a binding outside the count was read");
    }
    // These run on replies too, so the trap getters also meet a datagram that is no trap.
    RSNMPObjectID trapOID;
    R::GetTrapOID(&trapOID);
    R::GetTrapTimeStamp();
    R::GetTrapAgentIPAddress();
    R::IsEndOfTable();
    Str255 community;
    R::GetCommunity(community);
    R::DumpPacketData();

    // Table rows only from replies of the right shape.
    auto rowShape = [&](SInt32 n) {
        // Called right after a module read returned true, while the reader still holds the reply
        // that was accepted. Where a request below has a matching row read, n is the number of
        // bindings it encodes, such as 7 for RequestInterfaceInfo.
        if (R::IsEndOfTable() || R::GetVariableCount() != n) tqfuzz::Finding("a table row from the wrong shape");
        UInt8 type = R::GetVariableType(1);
        // The range takes in the three SNMPv2 exception values, noSuchObject, noSuchInstance and
        // endOfMibView, which have consecutive tags. Like Null, they stand in place of a value, so
        // a row must not be built on them.
        if (type == kASN_Null || (type >= kASN_NoSuchObject && type <= kASN_EndOfMibView))
            tqfuzz::Finding("a table row from an empty first binding");
    };
    MIBSystemInfo1 s1;
    MIBSystemInfo2 s2;
    MIBInterfaceInfo ii;
    MIBInterfaceCounts ic;
    MIBIPAddrEntry ae;
    MIBIPRouteEntry re;
    MIBIPNetToMediaEntry ne;
    MIBExtInterfaceInfo xi;
    MIBExtInterfaceCounts xc;
    MIBATPortEntry at;
    MIBBridgeInfo bi;
    MIBBridgePortEntry bp;
    MIBFdbTableEntry fe;
    MIBEthernetStats es;
    MIBRptrInfo ri;
    MIBUPSPowerNet up;
    MIBUPSInfo ui;
    MIBAirportStats as;
    MIBAirportStationEntry ase;
    MIBCiscoWirelessStats cs;
    MIBCiscoWirelessStationEntry cse;
    MIBCiscoWirelessStationInfo csi;
    // Reads whose result is ignored, like these two, have no shape asserted here; they only have
    // to finish without a report.
    UMIB_RFC1213::ReadSystemInfo1(&s1);
    UMIB_RFC1213::ReadSystemInfo2(&s2);
    if (UMIB_RFC1213::ReadInterfaceInfo(&ii)) rowShape(7);
    if (UMIB_RFC1213::ReadInterfaceCounts(&ic)) rowShape(14);
    if (UMIB_RFC1213::ReadIPAddrEntry(&ae)) rowShape(3);
    if (UMIB_RFC1213::ReadIPRouteEntry(&re)) rowShape(5);
    if (UMIB_RFC1213::ReadNetToMediaEntry(&ne)) rowShape(3);
    if (UMIB_RFC1573::ReadInterfaceInfo(&xi)) rowShape(12);
    if (UMIB_RFC1573::ReadInterfaceCounts(&xc)) rowShape(16);
    if (UMIB_AppleTalk::ReadATPortEntry(&at)) rowShape(7);
    // Fills the same record from 6 bindings instead of 7, so one reply can satisfy at most one of
    // the two AppleTalk reads.
    if (UMIB_AppleTalk::ReadATPortEntry_Bay(&at)) rowShape(6);
    UMIB_Bridge::ReadBridgeInfo(&bi);
    if (UMIB_Bridge::ReadBridgePortEntry(&bp)) rowShape(3);
    if (UMIB_Bridge::ReadFdbTableEntry(&fe)) rowShape(3);
    if (UMIB_Ethernet::ReadEthernetStats(&es)) rowShape(13);
    UMIB_Repeater::ReadRptrInfo(&ri);
    UMIB_Repeater::ReadRptrInfo_Asante(&ri);
    // The texts are Pascal strings, so the first byte is the length being checked.
    if (UMIB_APCPowerNet::ReadUPSPowerNet(&up) && up.model[0] > 63) tqfuzz::Finding("APC model too long");
    if (UMIB_UPS::ReadUPSInfo(&ui) && (ui.manufacturer[0] > 63 || ui.model[0] > 63))
        tqfuzz::Finding("UPS text too long");
    UMIB_Airport::ReadAirportStats(&as);
    if (UMIB_Airport::ReadAirportStationTable(&ase)) rowShape(4);
    UMIB_Airport::ReadAirportSetRequest();
    UMIB_CiscoWireless::ReadAironetStats(&cs);
    if (UMIB_CiscoWireless::ReadAironetStationTable(&cse)) rowShape(5);
    if (UMIB_CiscoWireless::ReadAironetStationInfo(&csi)) rowShape(3);
    Str255 text;
    UMIB_RFC1213::InterfaceInfoToString(&ii, text);
    UMIB_RFC1213::IPAddrEntryToString(&ae, text);
    UMIB_RFC1573::InterfaceInfoToString(&xi, text);
}

// Reads four bytes, high byte first, with 0 for those past the end. If size is 6 and bytes 4 and 5
// are 12 34 hex, Word at 4 gives 0x12340000.
UInt32 Word(const uint8_t* data, size_t size, size_t at) {
    UInt32 w = 0;
    for (size_t i = at; i < at + 4; ++i) w = w << 8 | (i < size ? data[i] : 0);
    return w;
}

// Bytes 0 to 3 give the row, 4 to 7 the address, 8 to 11 the station count, 12 the community's
// length and the rest its characters. The MAC address overlaps the first six bytes. Short input is
// padded, so every request can be built from any size.
void RequestEverything(const uint8_t* data, size_t size) {
    SInt32 row = SInt32(Word(data, size, 0));
    UInt32 address = Word(data, size, 4);
    SInt32 stations = SInt32(Word(data, size, 8));
    UInt8 mac[6] = {0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < 6 && i < size; ++i) mac[i] = data[i];
    Str255 community;
    community[0] = UInt8(size > 12 ? data[12] : 0);
    // The length byte is kept even when the input ends early. With 15 input bytes and a length of
    // 5, two characters come from the input and three are 'x'.
    for (size_t i = 0; i < community[0]; ++i) community[i + 1] = i + 13 < size ? data[i + 13] : 'x';
    USNMPWriter::SetCommunity(community);
    unsigned char* buffer = USNMPWriter::GetPacketBuffer();
    // Decodes into a fresh packet, apart from the shared reader. The count is only looked at once
    // decoding has succeeded.
    auto check = [&](SInt32 bindings, SInt32 result, SInt32 length) {
        if (result != 0) tqfuzz::Finding("a module request did not encode");
        RSNMPPkt back(0);
        if (back.Decode(buffer, length) != 0 || back.GetVarCount() != bindings)
            tqfuzz::Finding("a module request does not decode to its bindings");
    };
    SInt32 length;
// The length goes in as the buffer's capacity and comes back as the encoded size, so it must be
// set again before each call. The paste turns RFC1213::RequestInterfaceInfo into
// UMIB_RFC1213::RequestInterfaceInfo.
#define TQ_REQUEST(n, call)                    \
    do {                                       \
        length = USNMPWriter::kPktBufferSize;  \
        SInt32 result = UMIB_##call;           \
        check(n, result, length);              \
    } while (0)
    TQ_REQUEST(7, RFC1213::RequestInterfaceInfo(buffer, &length, row, 1));
    TQ_REQUEST(14, RFC1213::RequestInterfaceCounts(buffer, &length, row, 1));
    TQ_REQUEST(3, RFC1213::RequestIPAddrEntry(buffer, &length, address, 1));
    TQ_REQUEST(5, RFC1213::RequestIPRouteEntry(buffer, &length, address, 1));
    TQ_REQUEST(3, RFC1213::RequestIPNetToMediaEntry(buffer, &length, UInt32(row), address, 1));
    TQ_REQUEST(12, RFC1573::RequestInterfaceInfo(buffer, &length, row, 1));
    TQ_REQUEST(16, RFC1573::RequestInterfaceCounts(buffer, &length, row, 1));
    TQ_REQUEST(7, AppleTalk::RequestATPort(buffer, &length, row, 1));
    TQ_REQUEST(3, Bridge::RequestBridgePortEntry(buffer, &length, row, 1));
    TQ_REQUEST(3, Bridge::RequestFdbTableEntry(buffer, &length, mac, 1));
    TQ_REQUEST(13, Ethernet::RequestEthernetStats(buffer, &length, row, 1));
    TQ_REQUEST(4, Airport::RequestAirportStationTable(buffer, &length, 1, row));
    TQ_REQUEST(6, Airport::RequestAirportSetRequest(buffer, &length, 1, community));
    // The request gets the raw station count, but its bindings must match the count held to 1
    // through 50: -1 gives 1 and 200 gives 50.
    SInt32 clamped = stations < 1 ? 1 : stations > 50 ? 50 : stations;
    TQ_REQUEST(clamped, Airport::RequestAirportSetTestTimeout(buffer, &length, 1, community, stations));
    TQ_REQUEST(5, CiscoWireless::RequestAironetStationTable(buffer, &length, 1, mac));
    TQ_REQUEST(3, CiscoWireless::RequestAironetStationInfo(buffer, &length, 1, mac));
#undef TQ_REQUEST
    // The set requests take a community of their own, and the writer must hold the one set above
    // once they are done. The compare covers the length byte and the characters.
    Str255 after;
    USNMPWriter::GetCommunity(after);
    if (memcmp(after, community, size_t(community[0]) + 1) != 0) tqfuzz::Finding("a write community stayed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("USNMPReader_fuzz", true);
    // libFuzzer calls this function many times in one process, so the MIB modules are set up on
    // the first call only.
    static bool initialized = false;
    if (!initialized) {
        UMIB::Initialize();
        initialized = true;
    }
    std::vector<unsigned char> datagram(data, data + size);
    // Starting at -1 shows that a refused reply really writes zeros, rather than leaving the
    // caller's values alone.
    SInt32 id = -1, status = -1, index = -1;
    SInt32 result = R::SpecifyReply(datagram.data(), SInt32(datagram.size()), &id, &status, &index);
    if (result != 0 && (id != 0 || status != 0 || index != 0 || R::GetVariableCount() != 0))
        tqfuzz::Finding("a refused reply left something to read");
    if (result == 0 && R::GetPDUTag() != RSNMPPkt::kGetResponse) tqfuzz::Finding("a reply that is no GetResponse");
    ReadEverything();

    // The reader was handed writable bytes, so the buffer is filled again and the trap read starts
    // from the input as given.
    datagram.assign(data, data + size);
    result = R::SpecifyTrap(0x7F000001, datagram.data(), SInt32(datagram.size()));
    if (result != 0 && R::GetVariableCount() != 0) tqfuzz::Finding("a refused trap left something to read");
    if (result == 0 && R::GetPDUTag() != RSNMPPkt::kTrapV1) tqfuzz::Finding("a trap that is no SNMPv1 trap");
    ReadEverything();

    // The requests depend on a few argument bytes only: one input in eight
    // is enough for them, and the reads get the rest of the time.
    if (size > 0 && (data[size - 1] & 7) == 0) RequestEverything(data, size);
    return 0;
}
