// The web server's dispatcher, as far as the map objects' pages and the
// reading of request parameters need it: the picture names of the device
// status levels and the decoding of percent escapes. The web server's
// request dispatch joins these when it lands.
#pragma once

#include <string>

#include "XTypes.h"

class CWebDispatcher {
public:
    // The picture of a device status level (1 unknown ... 8 down): 1
    // "!status_unknown.gif", 2 "!status_okay.gif", 3
    // "!status_warning_ack.gif", 4 "!status_warning.gif", 5
    // "!status_alarm_ack.gif", 6 "!status_alarm.gif", 7
    // "!status_down_ack.gif", 8 "!status_down.gif"; empty for any other.
    static void LookupStatusGifName(SInt16 level, unsigned char* out);
    // In place: "%" and two hexadecimal digits (either case) become the
    // byte they name, except "%00", which stays; any other "%" stays. "+"
    // is left alone.
    static void UnescapeStr(std::string* text);
};
