/*
 * Finds status picture names and decodes percent escapes for the web pages. Neither function keeps
 * state between calls: one fills the caller's length-prefixed buffer, the other rewrites the
 * caller's string in place.
 */
#include "CWebDispatcher.h"

#include <cstring>

void CWebDispatcher::LookupStatusGifName(SInt16 level, unsigned char* out) {
    static const char* const kNames[] = {"!status_unknown.gif",     "!status_okay.gif",      "!status_warning_ack.gif",
                                         "!status_warning.gif",     "!status_alarm_ack.gif", "!status_alarm.gif",
                                         "!status_down_ack.gif",    "!status_down.gif"};
    out[0] = 0;
    if (level < 1 || level > 8) return;
    const char* name = kNames[level - 1];
    out[0] = static_cast<unsigned char>(strlen(name));
    memcpy(out + 1, name, out[0]);
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void CWebDispatcher::UnescapeStr(std::string* text) {
    std::string& s = *text;
    size_t out = 0;
    for (size_t in = 0; in < s.size();) {
        // Both digits must lie inside the string, so a cut-off "%4" at the end is copied as it
        // stands.
        if (s[in] == '%' && in + 2 < s.size() && HexValue(s[in + 1]) >= 0 && HexValue(s[in + 2]) >= 0) {
            const int byte = HexValue(s[in + 1]) * 16 + HexValue(s[in + 2]);
            // A NUL would end the text early in every C string it reaches.
            if (byte != 0) {
                // "%41" gives 4 * 16 + 1 = 65, 'A'. The result is not scanned again, so "%2541"
                // ends as "%41".
                s[out++] = static_cast<char>(byte);
                in += 3;
                continue;
            }
        }
        s[out++] = s[in++];
    }
    s.resize(out);
}
