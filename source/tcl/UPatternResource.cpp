/*
 * Reads one 8 by 8 pattern out of a stored list and compiles such lists from rows of "X" and ".".
 * GetIndPattern only finds the bytes and leaves all checks on them to Decode. Compile writes the
 * layout that Decode reads, and sets its output only after every row has passed.
 */
#include "UPatternResource.h"

#include <vector>

#include "UResource.h"
#include "UResourceText.h"
#include "XBundle.h"
#include "XByteOrder.h"
#include "XMemory.h"

Boolean UPatternResource::Decode(const void* bytes, SInt32 size, SInt16 index, Pattern* pattern) {
    if (!bytes || size < 2) return FALSE;
    const UInt8* p = static_cast<const UInt8*>(bytes);
    const SInt32 count = GetBE16(p);
    // Two patterns need 2 + 2 * 8 = 18 bytes; extra bytes after the last are accepted.
    if (index < 1 || index > count || 2 + SInt64(count) * 8 > size) return FALSE;
    const UInt8* row = p + 2 + (index - 1) * 8;
    for (int i = 0; i < 8; ++i) pattern->pat[i] = row[i];
    return TRUE;
}

Boolean UPatternResource::GetIndPattern(SInt16 listID, SInt16 index, Pattern* pattern) {
    // Asked first because UResource asserts that there is a resource file.
    if (!XBundle::ProgramHasResources()) return FALSE;
    Handle h = UResource::GetResource(FourCC("PAT#"), listID);
    if (!h || !*h) return FALSE;
    return Decode(*h, XGetHandleSize(h), index, pattern);
}

Boolean UPatternResource::Compile(const std::string& text, std::string* stored, std::string* reason) {
    const std::vector<std::string> lines = UResourceText::SignificantLines(text);
    if (lines.empty() || lines.size() % 8 != 0 || lines.size() / 8 > 255) {
        *reason = "1 to 255 patterns of 8 rows are needed, not " + std::to_string(lines.size()) + " rows";
        return FALSE;
    }
    const size_t count = lines.size() / 8;
    std::string out(2 + count * 8, '\0');
    UInt8* p = reinterpret_cast<UInt8*>(out.data());
    PutBE16(p, UInt16(count));
    for (size_t row = 0; row < lines.size(); ++row) {
        const std::string& line = lines[row];
        // Counted from 1 for the message: row 11 of the text is pattern 2, row 4.
        const std::string where = "pattern " + std::to_string(row / 8 + 1) + " row " + std::to_string(row % 8 + 1);
        if (line.size() != 8) {
            *reason = where + " is not 8 pixels wide";
            return FALSE;
        }
        UInt8 bits = 0;
        for (size_t col = 0; col < 8; ++col) {
            // Column 0 is the high bit, so "X......X" becomes 0x81.
            if (line[col] == 'X')
                bits = UInt8(bits | (0x80u >> col));
            else if (line[col] != '.') {
                *reason = where + " holds a character other than X and .";
                return FALSE;
            }
        }
        p[2 + row] = bits;
    }
    *stored = out;
    return TRUE;
}
