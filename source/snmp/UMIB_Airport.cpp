// AirPort base station requests and reads.
#include "UMIB_Airport.h"

#include "UMIB.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"

// Builds and reads the base station's messages: a station count, a station table fetched one row
// per GetNext, and two Set requests. A table walk alternates RequestAirportStationTable and
// ReadAirportStationTable until the read returns FALSE. The Set requests need another community
// than the shared writer normally carries, so a scoped object swaps it in while the message is
// built.
typedef USNMPReader R;

RSNMPObjectID UMIB_Airport::kbWavePointII;
RSNMPObjectID UMIB_Airport::kbWaveStationTable;

namespace {

// The write community for one message; the writer's own comes back when
// the keeper goes.
class WriteCommunity {
public:
    explicit WriteCommunity(const unsigned char* community) {
        USNMPWriter::GetCommunity(itsSaved);
        USNMPWriter::SetCommunity(community);
    }
    // Runs on a throw as well, so a failed encoding does not leave the write community in place
    // for later requests.
    ~WriteCommunity() { USNMPWriter::SetCommunity(itsSaved); }
    // A copy would restore the saved community a second time, possibly over a newer one.
    WriteCommunity(const WriteCommunity&) = delete;
    WriteCommunity& operator=(const WriteCommunity&) = delete;

private:
    Str255 itsSaved;
};

}  // namespace

void UMIB_Airport::Initialize() {
    kbWavePointII.SetValue("1.3.6.1.4.1.762.2.5");
    kbWaveStationTable.SetValue("1.3.6.1.4.1.762.2.5.2.1");
}

SInt32 UMIB_Airport::RequestAirportStats(unsigned char* buffer, SInt32* length, SInt32 id) {
    USNMPWriter::BeginGetRequest(id, 0);
    // A Get, unlike GetNext, must name the exact instance, hence the final 0; the read below
    // checks for the same one.
    USNMPWriter::AddVariable(kbWavePointII, 1, 0);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_Airport::ReadAirportStats(MIBAirportStats* stats) {
    if (R::GetVariableCount() != 1) return FALSE;
    stats->stationCount = UInt32(R::ReadInteger(1, kbWavePointII, 1, 0u));
    return TRUE;
}

SInt32 UMIB_Airport::RequestAirportStationTable(unsigned char* buffer, SInt32* length, SInt32 id, SInt32 row) {
    USNMPWriter::BeginGetNextRequest(id, 0);
    // The read depends on this list: four bindings, column 3 first. Row 3 asks for index 2, so the
    // answer is row 3 or the next one present.
    UMIB::AddColumns(kbWaveStationTable, {3, 11, 32, 33}, row);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_Airport::ReadAirportStationTable(MIBAirportStationEntry* e) {
    if (!UMIB::IsTableRow(4, kbWaveStationTable, 3)) return FALSE;
    // Taken from the answer's name, not from the row asked for, because GetNext skips gaps: asking
    // for row 3 may bring row 5.
    e->stationIndex = R::GetOidSuffix(1);
    R::ReadString(1, kbWaveStationTable, 3, e->stationName, 255);
    R::ReadBytes(2, kbWaveStationTable, 11, e->ethernetAddress, 6);
    e->signal = R::ReadInteger(3, kbWaveStationTable, 32);
    e->noise = R::ReadInteger(4, kbWaveStationTable, 33);
    return TRUE;
}

SInt32 UMIB_Airport::RequestAirportSetRequest(unsigned char* buffer, SInt32* length, SInt32 id,
                                              const unsigned char* community) {
    // Must stay in scope until EncodePacket has returned, as the community is part of the encoded
    // message.
    WriteCommunity write(community);
    USNMPWriter::BeginSetRequest(id, 0);
    for (UInt32 i = 1; i <= 3; ++i) {
        USNMPWriter::AddVariable(kbWavePointII, 5, i);
        // The count is the number of the binding just added, so the value goes to that one.
        USNMPWriter::SetVariableValueInteger(USNMPWriter::GetVariableCount(), 50);
        USNMPWriter::AddVariable(kbWavePointII, 4, i);
        USNMPWriter::SetVariableValueInteger(USNMPWriter::GetVariableCount(), 3);
    }
    return USNMPWriter::EncodePacket(buffer, length);
}

// Three passes of two bindings make 6. Only the count is checked, not the names or values.
Boolean UMIB_Airport::ReadAirportSetRequest() { return R::GetVariableCount() == 6; }

SInt32 UMIB_Airport::RequestAirportSetTestTimeout(unsigned char* buffer, SInt32* length, SInt32 id,
                                                  const unsigned char* community, SInt32 count) {
    // The count comes from a device's reply: one binding per station, as
    // many as one message holds.
    if (count < 1) count = 1;
    if (count > kMaxTestStations) count = kMaxTestStations;
    WriteCommunity write(community);
    USNMPWriter::BeginSetRequest(id, 0);
    for (SInt32 i = 1; i <= count; ++i) {
        USNMPWriter::AddVariable(kbWaveStationTable, 25, UInt32(i));
        // i is both the station's index and the binding's number, which holds because each pass
        // adds exactly one binding.
        USNMPWriter::SetVariableValueInteger(i, 1);
    }
    return USNMPWriter::EncodePacket(buffer, length);
}
