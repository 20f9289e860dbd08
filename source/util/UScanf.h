// The system's scanf engine: a small fixed set of numeric conversions.
//
// Literal format text must match the input byte for byte; numbers skip
// leading white space; values wrap modulo 2^32; the result is the number
// of values stored. Destinations are typed pointers, so a value is always
// stored in the width its destination has.
#pragma once

#include <type_traits>

#include "XTypes.h"

namespace UScanf {

struct ScanArg {
    enum Kind : UInt8 { kNone, kSInt32, kUInt32, kFloat, kDouble };
    Kind kind = kNone;
    void* ptr = nullptr;

    ScanArg() = default;
    ScanArg(SInt32* p) : kind(kSInt32), ptr(p) {}
    ScanArg(UInt32* p) : kind(kUInt32), ptr(p) {}
    ScanArg(float* p) : kind(kFloat), ptr(p) {}
    ScanArg(double* p) : kind(kDouble), ptr(p) {}
};

struct ArgList {
    const ScanArg* items;
    size_t count;
};

SInt32 VScan(const char* data, SInt32 len, const char* format, const ArgList& args);

template <typename... Args>
SInt32 Scan(const char* data, SInt32 len, const char* format, Args... args) {
    const ScanArg list[] = {ScanArg(args)..., ScanArg()};
    return VScan(data, len, format, ArgList{list, sizeof...(Args)});
}

// A cursor over the text being scanned; each matcher advances it only past
// what it matched and says whether it matched.
struct Cursor {
    const char* pos;
    const char* end;
};

Boolean MatchData(Cursor& c, const char* bytes, SInt32 len);
Boolean MatchChar(Cursor& c, char ch);
Boolean MatchLong(Cursor& c, SInt32* value);
Boolean MatchLongUnsigned(Cursor& c, UInt32* value);
Boolean MatchLongOctal(Cursor& c, UInt32* value);
Boolean MatchLongHex(Cursor& c, UInt32* value);
Boolean MatchDouble(Cursor& c, double* value);

}  // namespace UScanf

// Converts the number text collected by MatchDouble; false unless the whole
// text is one number.
Boolean ConvertDouble(const unsigned char* collected, double* value);
