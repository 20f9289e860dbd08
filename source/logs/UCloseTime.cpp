// Close times as text: the one reader behind the remote settings editor's
// rotation texts and the log dialog's time fields.
#include "UCloseTime.h"

#include <cctype>
#include <cstdio>

namespace {

// Decimal digits only (at most ten, so the value cannot overflow), within
// lowest and highest.
Boolean CloseTimeNumber(const std::string& text, SInt32 lowest, SInt32 highest, SInt32* value) {
    if (text.empty() || text.size() > 10) return FALSE;
    // Ten nines do not fit in an SInt32, so the sum is kept in 64 bits and narrowed only after the
    // range test.
    long long v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return FALSE;
        v = v * 10 + (ch - '0');
    }
    if (v < lowest || v > highest) return FALSE;
    *value = SInt32(v);
    return TRUE;
}

// "H:MM" with the hour between lowest and highest.
Boolean CloseTimeClock(const std::string& text, SInt32 lowest, SInt32 highest, SInt32* hour, SInt32* minute) {
    // The first colon splits the text: "1:2:3" leaves "2:3" as the minutes, which the digit test
    // refuses.
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return FALSE;
    // The hour may already be set when the minutes are refused, so callers pass locals and copy
    // them out only on success.
    return CloseTimeNumber(text.substr(0, colon), lowest, highest, hour) &&
           CloseTimeNumber(text.substr(colon + 1), 0, 59, minute);
}

}  // namespace

Boolean UCloseTime::IsTimeOfDay(SInt32 hour, SInt32 minute) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

Boolean UCloseTime::ReadStored(const std::string& text, UInt8* hour, UInt8* minute) {
    SInt32 h = 0, m = 0;
    if (!CloseTimeClock(text, 0, 23, &h, &m) || !IsTimeOfDay(h, m)) return FALSE;
    *hour = UInt8(h);
    *minute = UInt8(m);
    return TRUE;
}

Boolean UCloseTime::ReadTyped(const std::string& text, UInt8* hour, UInt8* minute) {
    size_t first = 0, last = text.size();
    while (first < last && text[first] == ' ') ++first;
    while (last > first && text[last - 1] == ' ') --last;
    std::string t = text.substr(first, last - first);
    if (t.size() >= 2) {
        // The cast to UInt8 matters because toupper is undefined for negative char values.
        const char a = char(toupper(UInt8(t[t.size() - 2]))), m = char(toupper(UInt8(t[t.size() - 1])));
        // A text ending in AM or PM is settled in this block: if its clock part is bad, it is
        // refused and not tried on the 24-hour clock.
        if ((a == 'A' || a == 'P') && m == 'M') {
            std::string clock = t.substr(0, t.size() - 2);
            while (!clock.empty() && clock.back() == ' ') clock.pop_back();
            SInt32 h = 0, min = 0;
            if (!CloseTimeClock(clock, 1, 12, &h, &min)) return FALSE;
            // The remainder turns 12 into 0 before the afternoon is added: 12 AM gives 0, 12 PM
            // gives 12 and 7 PM gives 19.
            h = h % 12 + (a == 'P' ? 12 : 0);
            if (!IsTimeOfDay(h, min)) return FALSE;
            *hour = UInt8(h);
            *minute = UInt8(min);
            return TRUE;
        }
    }
    return ReadStored(t, hour, minute);
}

std::string UCloseTime::Text12(SInt32 hour, SInt32 minute) {
    if (!IsTimeOfDay(hour, minute)) return std::string();
    char text[16];
    // 0:05 becomes "12:05 AM" and 13:30 becomes "1:30 PM"; the longest text has 8 characters, well
    // within the buffer.
    snprintf(text, sizeof text, "%d:%02d %s", int(hour % 12 == 0 ? 12 : hour % 12), int(minute), hour < 12 ? "AM" : "PM");
    return text;
}
