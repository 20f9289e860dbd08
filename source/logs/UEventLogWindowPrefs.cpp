/*
 * Converts the event log windows' stored places between a byte block and records, both ways in
 * big-endian order, so that the block does not depend on the machine's own byte order.
 */
#include "UEventLogWindowPrefs.h"

#include <cstring>

#include "XByteOrder.h"

std::vector<REventLogWindowPref> UEventLogWindowPrefs::Read(const void* data, SInt32 length) {
    std::vector<REventLogWindowPref> records;
    // A block shorter than its 4-byte header gives no records.
    if (data == nullptr || length < 4) return records;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const unsigned char* end = bytes + length;
    const UInt16 count = GetBE16(bytes + 2);
    const unsigned char* p = bytes + 4;
    for (UInt16 n = 0; n < count; ++n) {
        // Tested before the length byte is read, since the count may promise more records than the
        // block holds.
        if (p >= end) break;
        // A name of 5 characters needs 1 + 5 + 8 + 1 = 15 bytes for its whole record.
        const size_t nameLength = *p;
        // Name, rectangle and open byte.
        if (size_t(end - p) < 1 + nameLength + 8 + 1) break;
        REventLogWindowPref record;
        // The length byte is at most 255, so the copy is at most 256 bytes, which a Str255 holds.
        std::memcpy(record.name, p, 1 + nameLength);
        p += 1 + nameLength;
        record.place.top = SInt16(GetBE16(p));
        record.place.left = SInt16(GetBE16(p + 2));
        record.place.bottom = SInt16(GetBE16(p + 4));
        record.place.right = SInt16(GetBE16(p + 6));
        record.open = p[8] != 0;
        p += 9;
        records.push_back(record);
    }
    return records;
}

std::string UEventLogWindowPrefs::Write(const std::vector<REventLogWindowPref>& records) {
    std::string out;
    auto put16 = [&](UInt16 v) {
        out.push_back(char(v >> 8));
        out.push_back(char(v & 0xFF));
    };
    put16(0);
    put16(UInt16(records.size()));
    for (const REventLogWindowPref& r : records) {
        out.append(reinterpret_cast<const char*>(r.name), size_t(r.name[0]) + 1);
        put16(UInt16(r.place.top));
        put16(UInt16(r.place.left));
        put16(UInt16(r.place.bottom));
        put16(UInt16(r.place.right));
        out.push_back(r.open ? 1 : 0);
    }
    return out;
}
