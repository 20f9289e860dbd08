/*
 * Builds a length-prefixed search string key by key, dropping the old string after a pause before
 * judging the new key.
 */
#include "RKeyRecorder.h"

#include "UString.h"
#include "XDateTime.h"

RKeyRecorder::RKeyRecorder() : itsSearch{0}, itsLastKeyTick(RTickCount::GetCurrentTickCount()) {}

Boolean RKeyRecorder::HandleKeyPress(unsigned char ch, unsigned char* text) {
    const UInt32 now = RTickCount::GetCurrentTickCount();
    // Unsigned difference: right across the tick count's wrap.
    if (now - itsLastKeyTick > UInt32(kResetTicks)) itsSearch[0] = 0;
    itsLastKeyTick = now;
    if (!UString::IsLetterOrDigit(ch) && ch != '-' && ch != '.') {
        text[0] = 0;
        return FALSE;
    }
    // Byte 0 is the length: after two characters, a third raises it to 3 and lands in
    // itsSearch[3].
    if (itsSearch[0] < kMaxSearchLength) itsSearch[++itsSearch[0]] = ch;
    UString::CopyPString(itsSearch, text);
    return TRUE;
}
