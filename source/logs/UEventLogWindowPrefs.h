// The stored places of the event log windows (preference 2002), read and
// written without any window: a big-endian block of a reserved 16-bit
// word (0), the count of records, then per window the log's name (length
// byte and text), its content rectangle (top, left, bottom, right, 16 bits
// each) and one byte that is 1 when the window was open at quit.
//
// The block comes from the settings folder, so it is outside input: the
// count is bounded by the bytes stored (a record that does not fit whole
// ends the reading) and a name longer than a log name may be is kept as
// stored but never matches a log.
#pragma once

#include <string>
#include <vector>

#include "XGeometry.h"
#include "XTypes.h"

struct REventLogWindowPref {
    Str255 name = {0};
    Rect place = {0, 0, 0, 0};
    Boolean open = FALSE;
};

class UEventLogWindowPrefs {
public:
    enum : SInt16 { kPrefEventLogWindows = 2002 };

    // Every whole record of the block, in order.
    static std::vector<REventLogWindowPref> Read(const void* data, SInt32 length);
    static std::string Write(const std::vector<REventLogWindowPref>& records);
};
