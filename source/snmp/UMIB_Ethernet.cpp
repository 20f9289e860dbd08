// Ethernet statistics request and read.
#include "UMIB_Ethernet.h"

#include "UMIB.h"
#include "UMIB_RFC1213.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"

// Reads one interface's Ethernet error counters together with the system uptime, so that two
// samples can be compared over the device's own clock. The uptime's name belongs to UMIB_RFC1213,
// which must be initialized as well.
typedef USNMPReader R;

RSNMPObjectID UMIB_Ethernet::dot3StatsEntry;

void UMIB_Ethernet::Initialize() { dot3StatsEntry.SetValue("1.3.6.1.2.1.10.7.2.1"); }

SInt32 UMIB_Ethernet::RequestEthernetStats(unsigned char* buffer, SInt32* length, SInt32 row, SInt32 id) {
    USNMPWriter::BeginGetNextRequest(id, 0);
    UMIB::AddColumns(dot3StatsEntry, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 16}, row);
    // Sent without an index and last, so it is binding 13 whatever the row.
    USNMPWriter::AddVariable(UMIB_RFC1213::GetSystemGroupOID(), 3);
    return USNMPWriter::EncodePacket(buffer, length);
}

Boolean UMIB_Ethernet::ReadEthernetStats(MIBEthernetStats* s) {
    if (!UMIB::IsTableRow(13, dot3StatsEntry, 2)) return FALSE;
    s->index = R::GetOidSuffix(1);
    // Binding and column run one apart: i = 0 reads binding 1, column 2, and i = 9 reads binding
    // 10, column 11. Columns 13 and 16 break the run and are read separately.
    for (SInt32 i = 0; i < 10; ++i) s->counters[i] = R::ReadCounter(i + 1, dot3StatsEntry, UInt32(i + 2));
    s->column13 = R::ReadCounter(11, dot3StatsEntry, 13);
    s->column16 = R::ReadCounter(12, dot3StatsEntry, 16);
    s->sysUpTime = R::ReadTimeTicks(13, UMIB_RFC1213::GetSystemGroupOID(), 3);
    return TRUE;
}
