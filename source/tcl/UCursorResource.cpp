/*
 * Converts cursors between their 68 stored bytes, the Cursor struct and the packer's text form.
 * Decode and Encode use the same offsets: image rows from 0, mask rows from 32, the hot spot at 64
 * and 66. Compile fills a Cursor from text and hands it to Encode, so the byte layout is written
 * in one place.
 */
#include "UCursorResource.h"

#include <sstream>
#include <vector>

#include "UResourceText.h"
#include "XByteOrder.h"

namespace {

Boolean InRange(SInt16 value) { return value >= 0 && value <= 15; }

}  // namespace

Boolean UCursorResource::Decode(const void* bytes, SInt32 size, Cursor* cursor) {
    if (!bytes || size != kStoredSize) return FALSE;
    const UInt8* p = static_cast<const UInt8*>(bytes);
    Cursor c;
    for (int row = 0; row < 16; ++row) {
        c.image[row] = GetBE16(p + 2 * row);
        c.mask[row] = GetBE16(p + 32 + 2 * row);
    }
    // The cast keeps the sign, so a stored 0xFFFF becomes -1 and fails the range check. The
    // caller's cursor is still untouched then, as the rows went into a local.
    c.hotV = SInt16(GetBE16(p + 64));
    c.hotH = SInt16(GetBE16(p + 66));
    if (!InRange(c.hotV) || !InRange(c.hotH)) return FALSE;
    *cursor = c;
    return TRUE;
}

std::string UCursorResource::Encode(const Cursor& cursor) {
    std::string out(kStoredSize, '\0');
    UInt8* p = reinterpret_cast<UInt8*>(out.data());
    for (int row = 0; row < 16; ++row) {
        PutBE16(p + 2 * row, cursor.image[row]);
        PutBE16(p + 32 + 2 * row, cursor.mask[row]);
    }
    PutBE16(p + 64, UInt16(cursor.hotV));
    PutBE16(p + 66, UInt16(cursor.hotH));
    return out;
}

Boolean UCursorResource::Compile(const std::string& text, std::string* stored, std::string* reason) {
    const std::vector<std::string> lines = UResourceText::SignificantLines(text);
    if (lines.size() != 17) {
        *reason = "16 rows and a hotspot line are needed, not " + std::to_string(lines.size()) + " lines";
        return FALSE;
    }
    Cursor c;
    for (int row = 0; row < 16; ++row) {
        const std::string& line = lines[size_t(row)];
        if (line.size() != 16) {
            *reason = "row " + std::to_string(row + 1) + " is not 16 pixels wide";
            return FALSE;
        }
        for (int col = 0; col < 16; ++col) {
            // Column 0 gives 0x8000 and column 15 gives 0x0001. A row "Xo.............." ends as
            // image 0x8000 and mask 0xC000.
            const UInt16 bit = UInt16(0x8000u >> col);
            switch (line[size_t(col)]) {
                case 'X': c.image[row] |= bit; c.mask[row] |= bit; break;
                case 'o': c.mask[row] |= bit; break;
                case '.': break;
                default:
                    *reason = "row " + std::to_string(row + 1) + " holds a character other than X, o and .";
                    return FALSE;
            }
        }
    }
    std::istringstream hot(lines[16]);
    std::string word, rest;
    int v = -1, h = -1;
    // Reading `rest` has to fail: a success means there is a further word after the two numbers.
    if (!(hot >> word >> v >> h) || word != "hotspot" || (hot >> rest) || v < 0 || v > 15 || h < 0 || h > 15) {
        *reason = "the last line must be \"hotspot <v> <h>\" with both from 0 to 15";
        return FALSE;
    }
    c.hotV = SInt16(v);
    c.hotH = SInt16(h);
    *stored = Encode(c);
    return TRUE;
}
