// The stored form of pattern lists ('PAT#') and the text form the resource
// packer compiles them from. Every count and length is checked against the
// bytes; a missing or malformed list, or an index outside it, answers
// FALSE and leaves the pattern as it was.
//
// 'PAT#', high byte first: a 16-bit count, then that many patterns of 8
// bytes (one row each from the top, the leftmost pixel in the high bit).
//
// Text form (ASCII, lines ended by LF or CR LF; an empty line or one
// starting with "#" is skipped): each pattern is 8 lines of 8 characters,
// "X" a set bit, "." a clear one; 1 to 255 patterns.
#pragma once

#include <string>

#include "XGraphics.h"
#include "XTypes.h"

class UPatternResource {
public:
    // Pattern index (1-based) of the stored bytes.
    static Boolean Decode(const void* bytes, SInt32 size, SInt16 index, Pattern* pattern);
    // Pattern index of the program's list listID ('PAT#').
    static Boolean GetIndPattern(SInt16 listID, SInt16 index, Pattern* pattern);
    // FALSE with the reason when the text is malformed.
    static Boolean Compile(const std::string& text, std::string* stored, std::string* reason);
};
