// The stored form of cursors ('CURS') and the text form the resource
// packer compiles them from. The decoder takes exactly the 68 bytes of the
// stored form and answers FALSE for anything else; nothing from a resource
// reaches an assertion.
//
// 'CURS', high byte first: 16 rows of the image (16-bit each, the leftmost
// pixel in the high bit; a set bit is black), 16 rows of the mask (a set
// bit is shown: black where the image bit is set, else white; a clear bit
// lets the screen show through), then the hot spot, v and h (16-bit, 0 to
// 15: the pixel that is the mouse's point).
//
// Text form (UTF-8 or ASCII, lines ended by LF or CR LF; an empty line or
// one starting with "#" is skipped): 16 lines of 16 characters, "X" black,
// "o" white, "." clear, then one line "hotspot <v> <h>".
#pragma once

#include <string>

#include "XTypes.h"

class UCursorResource {
public:
    enum : SInt32 { kStoredSize = 68 };

    struct Cursor {
        UInt16 image[16] = {};
        UInt16 mask[16] = {};
        SInt16 hotV = 0;
        SInt16 hotH = 0;
    };

    static Boolean Decode(const void* bytes, SInt32 size, Cursor* cursor);
    static std::string Encode(const Cursor& cursor);
    // FALSE with the reason when the text is malformed.
    static Boolean Compile(const std::string& text, std::string* stored, std::string* reason);
};
