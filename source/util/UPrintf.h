// The system's printf engine.
//
// All integers are 32-bit, precision counts the sign, there is no zero
// flag, "%#s" prints a length-prefixed string, "%.0f" means no precision,
// and an unknown conversion prints itself. Arguments are packed as tagged
// values by a variadic template, so a call can never read past what it was
// given: a conversion with no argument left prints nothing.
#pragma once

#include <type_traits>

#include "XTypes.h"

namespace UPrintf {

// Called with the caller's data, bytes and a count of at least 1.
typedef void (*WriteFunc)(void* data, const char* bytes, SInt32 len);

enum : SInt32 { kHalfIntegerStrLen = 32, kMaxIntegerStrLen = 64 };

struct PrintArg {
    enum Kind : UInt8 { kNone, kInteger, kDouble, kCString, kPString };
    Kind kind = kNone;
    union {
        UInt32 integer;
        double real;
        const char* cstr;
        const unsigned char* pstr;
    };

    PrintArg() : integer(0) {}
    PrintArg(double v) : kind(kDouble), real(v) {}
    PrintArg(float v) : kind(kDouble), real(v) {}
    PrintArg(const char* s) : kind(kCString), cstr(s) {}
    PrintArg(const unsigned char* s) : kind(kPString), pstr(s) {}
    PrintArg(std::nullptr_t) : kind(kCString), cstr(nullptr) {}
    // Integers of every width, characters, booleans and enumerations are
    // one 32-bit word, as the engine's conversions expect.
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>>
    PrintArg(T v) : kind(kInteger), integer(static_cast<UInt32>(static_cast<UInt64>(v))) {}
    // Reject anything else at compile time (other pointer types in
    // particular), rather than printing an address by accident.
    template <typename T, typename = std::enable_if_t<std::is_pointer_v<T> &&
                                                      !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char> &&
                                                      !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, unsigned char>>,
              typename = void>
    PrintArg(T) = delete;
};

struct ArgList {
    const PrintArg* items;
    size_t count;
};

// The state of one conversion.
struct PrintContext {
    SInt32 itsAlternate;
    SInt32 itsLeftJustify;
    SInt32 itsWidth;
    SInt32 itsPrecision;
    WriteFunc itsWrite;
    void* itsData;
};

void VFormat(WriteFunc write, void* data, const char* format, const ArgList& args);

template <typename... Args>
void Format(WriteFunc write, void* data, const char* format, const Args&... args) {
    const PrintArg list[] = {PrintArg(args)..., PrintArg()};
    VFormat(write, data, format, ArgList{list, sizeof...(Args)});
}

void FormatChar(char c, PrintContext* context);
void FormatLong(SInt32 value, PrintContext* context);
void FormatLongOctal(UInt32 value, PrintContext* context);
void FormatLongHex(UInt32 value, Boolean upper, PrintContext* context);
void FormatLongUnsigned(UInt32 value, PrintContext* context);
void FormatPString(const unsigned char* str, PrintContext* context);
void FormatCString(const char* cstr, PrintContext* context);
void FormatDouble(double value, char conversion, PrintContext* context);
// A write function that appends to the length-prefixed string `data`,
// stopping silently at 255 bytes.
void AppendToPString(void* data, const char* bytes, SInt32 len);

void WriteData(const char* bytes, SInt32 len, PrintContext* context);
void WriteSpaces(SInt32 len, PrintContext* context);

}  // namespace UPrintf
