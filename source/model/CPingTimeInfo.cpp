/*
 * Holds a device's last, smallest and largest round-trip time and writes them as styled text.
 * Update takes each reply and either counts it as a repeat of the last one or records it as a new
 * sample. The validity of itsTimeUpdated doubles as the mark that a sample exists: Reset clears
 * it, and the next new sample then starts the minimum and maximum afresh. Print only reads the
 * fields.
 */
#include "CPingTimeInfo.h"

#include "CStream.h"

// The tag brackets of the styled-text markup (Mac Roman 0xB2 and 0xB3),
// kept apart from the text so no following character joins the escape.
#define TAG_OPEN "\xB2"
#define TAG_CLOSE "\xB3"

void CPingTimeInfo::IPingTimeInfo(CRouter* router) {
    INetAttribute(kKey);
    Reset();
    AddToRouter(router);
}

void CPingTimeInfo::Update(UInt16 id, UInt32 rtt) {
    // A repeat leaves before the sample fields are touched: after identifier 7 at 40 msec, another
    // 7 at 95 gives one duplicate at 95, and the round-trip time and maximum stay 40.
    if (id == itsLastID) {
        itsDupCount += 1;
        itsLastDupRTT = rtt;
        return;
    }
    itsDupCount = 0;
    itsLastID = id;
    itsRTT = rtt;
    // The zeros left by Reset are no measurement; compared with them, an unsigned time could never
    // lower the minimum. Samples of 40, 25 and 60 give 40/40, 25/40 and 25/60.
    if (itsTimeUpdated.IsValid()) {
        if (rtt < itsMinRTT) itsMinRTT = rtt;
        if (rtt > itsMaxRTT) itsMaxRTT = rtt;
    } else {
        itsMinRTT = itsMaxRTT = rtt;
    }
    // Set after the test above, which must still see whether an earlier sample existed.
    itsTimeUpdated = XDateTime(XDateTime::kNow);
}

void CPingTimeInfo::Reset() {
    itsRTT = itsMinRTT = itsMaxRTT = itsLastDupRTT = 0;
    itsLastID = itsDupCount = 0;
    itsTimeUpdated = XDateTime();
}

void CPingTimeInfo::Print(CStream* stream, CInternet*) {
    if (itsDupCount > 0)
        stream->Printf("  " TAG_OPEN "4" TAG_CLOSE "Round-trip time:" TAG_OPEN "0" TAG_CLOSE "  " TAG_OPEN
                       "U2#PgRt" TAG_CLOSE "%lu" TAG_OPEN "P0" TAG_CLOSE " msec " TAG_OPEN "i1G" TAG_CLOSE
                       "(" TAG_OPEN "PU#PgDc" TAG_CLOSE "%d" TAG_OPEN "Pi" TAG_CLOSE
                       " dups, last at %lu msec)" TAG_OPEN "P0M" TAG_CLOSE "\r",
                       itsRTT, SInt32(itsDupCount), itsLastDupRTT);
    else
        stream->Printf("  " TAG_OPEN "4" TAG_CLOSE "Round-trip time:" TAG_OPEN "0" TAG_CLOSE "  " TAG_OPEN
                       "U2#PgRt" TAG_CLOSE "%lu" TAG_OPEN "P0" TAG_CLOSE " msec\r",
                       itsRTT);
    stream->Printf("  " TAG_OPEN "4" TAG_CLOSE "Minimum time:" TAG_OPEN "0" TAG_CLOSE "     " TAG_OPEN
                   "U2#PgRm" TAG_CLOSE "%lu" TAG_OPEN "P0" TAG_CLOSE " msec  " TAG_OPEN "4" TAG_CLOSE
                   "Maximum time:" TAG_OPEN "0" TAG_CLOSE " " TAG_OPEN "U2#PgRx" TAG_CLOSE "%lu" TAG_OPEN
                   "P0" TAG_CLOSE " msec\r",
                   itsMinRTT, itsMaxRTT);
}
