/*
 * Reads numbers from a counted byte range by walking a format and the text side by side. VScan
 * compares literal runs directly and hands each conversion to a matcher, then passes the result to
 * Store or StoreReal, which convert it to the type of the next destination. The shared state is a
 * Cursor: the number matchers work on a copy and write it back only on success, so a failed match
 * leaves the caller's position alone. MatchDouble gathers the number's text and leaves its value
 * to ConvertDouble. The scan ends at the first mismatch, keeping the values already stored.
 */
#include "UScanf.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "XPlatform.h"

namespace UScanf {

namespace {

Boolean IsSpace(char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; }
Boolean IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipSpace(Cursor& c) {
    while (c.pos < c.end && IsSpace(*c.pos)) ++c.pos;
}

// The character is decoded first and checked against the base afterwards, so one routine serves
// bases 8, 10 and 16: '9' in base 8 gives 9, which is not below 8, and so -1.
int DigitValue(char ch, UInt32 base) {
    int v;
    if (ch >= '0' && ch <= '9')
        v = ch - '0';
    else if (ch >= 'a' && ch <= 'f')
        v = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F')
        v = ch - 'A' + 10;
    else
        return -1;
    return v < int(base) ? v : -1;
}

// One or more digits of the base, wrapping modulo 2^32.
Boolean MatchDigits(Cursor& c, UInt32 base, UInt32* value) {
    // The remembered start tells "no digits" from a value of zero. On failure nothing has been
    // consumed and *value is left unset.
    const char* start = c.pos;
    UInt32 v = 0;
    int d;
    while (c.pos < c.end && (d = DigitValue(*c.pos, base)) >= 0) {
        v = v * base + UInt32(d);
        ++c.pos;
    }
    if (c.pos == start) return FALSE;
    *value = v;
    return TRUE;
}

Boolean MatchUnsignedBase(Cursor& c, UInt32 base, UInt32* value) {
    // The copy also holds back the skipped white space: without it, blanks with no number behind
    // them would still move the caller's cursor. No sign is accepted here, so "-5" fails.
    Cursor t = c;
    SkipSpace(t);
    if (!MatchDigits(t, base, value)) return FALSE;
    c = t;
    return TRUE;
}

// A double outside the float range becomes an infinity of its sign (the
// plain conversion is undefined there).
float ToFloat(double d) {
    if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return float(d);
}

// The value arrives as 32 bits whatever its sign; real destinations read them as signed, so a
// scanned -5, held as 0xFFFFFFFB, is stored as -5.0.
void Store(const ScanArg& arg, UInt32 integer) {
    switch (arg.kind) {
        case ScanArg::kSInt32:
            *static_cast<SInt32*>(arg.ptr) = SInt32(integer);
            break;
        case ScanArg::kUInt32:
            *static_cast<UInt32*>(arg.ptr) = integer;
            break;
        case ScanArg::kFloat:
            *static_cast<float*>(arg.ptr) = float(SInt32(integer));
            break;
        case ScanArg::kDouble:
            *static_cast<double*>(arg.ptr) = double(SInt32(integer));
            break;
        case ScanArg::kNone:
            break;
    }
}

void StoreReal(const ScanArg& arg, double value) {
    switch (arg.kind) {
        case ScanArg::kFloat:
            *static_cast<float*>(arg.ptr) = ToFloat(value);
            break;
        case ScanArg::kDouble:
            *static_cast<double*>(arg.ptr) = value;
            break;
        case ScanArg::kSInt32:
        case ScanArg::kUInt32:
            // A real scanned into an integer destination: whole part only,
            // within range (anything else would be undefined to convert).
            if (value > -2147483649.0 && value < 4294967296.0)
                Store(arg, value < 0 ? UInt32(SInt32(value)) : UInt32(value));
            break;
        case ScanArg::kNone:
            break;
    }
}

}  // namespace

Boolean MatchData(Cursor& c, const char* bytes, SInt32 len) {
    if (c.end - c.pos < len || memcmp(c.pos, bytes, size_t(len)) != 0) return FALSE;
    c.pos += len;
    return TRUE;
}

Boolean MatchChar(Cursor& c, char ch) {
    if (c.pos >= c.end || *c.pos != ch) return FALSE;
    ++c.pos;
    return TRUE;
}

Boolean MatchLong(Cursor& c, SInt32* value) {
    Cursor t = c;
    SkipSpace(t);
    Boolean negative = FALSE;
    // The sign is optional but must touch the digits: "- 5" fails, because no white space is
    // skipped after it.
    if (t.pos < t.end && (*t.pos == '+' || *t.pos == '-')) negative = *t.pos++ == '-';
    // Negating in unsigned arithmetic stays defined for the lowest value: for "-2147483648" the
    // magnitude is 0x80000000, and 0 minus that gives the same bits.
    UInt32 magnitude;
    if (!MatchDigits(t, 10, &magnitude)) return FALSE;
    *value = SInt32(negative ? UInt32(0) - magnitude : magnitude);
    c = t;
    return TRUE;
}

Boolean MatchLongUnsigned(Cursor& c, UInt32* value) { return MatchUnsignedBase(c, 10, value); }
Boolean MatchLongOctal(Cursor& c, UInt32* value) { return MatchUnsignedBase(c, 8, value); }
Boolean MatchLongHex(Cursor& c, UInt32* value) { return MatchUnsignedBase(c, 16, value); }

Boolean MatchDouble(Cursor& c, double* value) {
    Cursor t = c;
    SkipSpace(t);
    if (t.pos >= t.end) return FALSE;
    // Collected into a length-prefixed scratch string; the collection stops
    // growing at 255 bytes and ConvertDouble refuses anything over 250.
    Str255 collected;
    collected[0] = 0;
    Boolean overlong = FALSE;
    auto take = [&]() {
        if (collected[0] < 255)
            collected[++collected[0]] = static_cast<unsigned char>(*t.pos);
        else
            overlong = TRUE;
        ++t.pos;
    };
    auto takeDigits = [&]() {
        while (t.pos < t.end && IsDigit(*t.pos)) take();
    };
    if (*t.pos == '+' || *t.pos == '-') take();
    takeDigits();
    if (t.pos < t.end && *t.pos == '.') {
        take();
        takeDigits();
    }
    // An exponent mark is taken even when no digits follow, so "12e" is collected whole,
    // ConvertDouble finds that strtod stopped at the "e", and the match fails rather than yielding
    // 12.
    if (t.pos < t.end && (*t.pos == 'e' || *t.pos == 'E')) {
        take();
        if (t.pos < t.end && (*t.pos == '+' || *t.pos == '-')) take();
        takeDigits();
    }
    if (overlong || !ConvertDouble(collected, value)) return FALSE;
    c = t;
    return TRUE;
}

SInt32 VScan(const char* data, SInt32 len, const char* format, const ArgList& args) {
    XAssert(format);
    XAssert(data);
    Cursor c{data, data + (len > 0 ? len : 0)};
    size_t nextArg = 0;
    SInt32 stored = 0;
    const char* f = format;
    while (*f) {
        const char* literal = f;
        while (*f && *f != '%') ++f;
        if (f > literal && !MatchData(c, literal, SInt32(f - literal))) break;
        if (!*f) break;
        ++f;  // the percent sign
        // Flags, width and precision mean nothing here.
        while (*f == '#' || *f == '-') ++f;
        while (IsDigit(*f)) ++f;
        if (*f == '.') {
            ++f;
            while (IsDigit(*f)) ++f;
        }
        // Only 'f' looks at this: "0.1" scanned with %f into a double stores the nearest float's
        // value, about 0.1000000015, while %lf keeps double precision.
        Boolean isLong = FALSE;
        if (*f == 'l') {
            isLong = TRUE;
            ++f;
        }
        char conversion = *f;
        if (conversion == '\0') break;
        ++f;
        // A literal percent sign uses up no destination and, unlike the numbers, skips no white
        // space before it.
        if (conversion == '%') {
            if (!MatchChar(c, '%')) break;
            continue;
        }
        UInt32 u = 0;
        SInt32 s = 0;
        double d = 0;
        Boolean matched;
        switch (conversion) {
            case 'd':
                matched = MatchLong(c, &s);
                u = UInt32(s);
                break;
            case 'u':
                matched = MatchLongUnsigned(c, &u);
                break;
            case 'o':
                matched = MatchLongOctal(c, &u);
                break;
            case 'x':
            case 'X':
                matched = MatchLongHex(c, &u);
                break;
            case 'f':
                matched = MatchDouble(c, &d);
                break;
            default:
                XImpossible();
        }
        if (!matched) break;
        // A conversion with no destination left ends the scan: nothing is
        // stored anywhere the caller did not give.
        if (nextArg >= args.count) break;
        const ScanArg& arg = args.items[nextArg++];
        if (conversion == 'f') {
            // Without 'l' the engine stores a float; the destination's own
            // type decides the width actually written.
            StoreReal(arg, isLong ? d : double(ToFloat(d)));
        } else {
            Store(arg, u);
        }
        ++stored;
    }
    return stored;
}

}  // namespace UScanf

// The limit of 250 leaves room for the terminator that strtod needs. Comparing its end pointer
// with the end of the text rejects leftovers such as a second exponent mark, and also a lone sign
// or point, where strtod converts nothing.
Boolean ConvertDouble(const unsigned char* collected, double* value) {
    SInt32 len = collected[0];
    if (len == 0 || len > 250) return FALSE;
    char text[256];
    memcpy(text, collected + 1, size_t(len));
    text[len] = '\0';
    char* end = nullptr;
    double v = strtod(text, &end);
    if (end != text + len) return FALSE;
    *value = v;
    return TRUE;
}
