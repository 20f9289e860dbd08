#include "UPrintf.h"

#include <cstdio>
#include <cstring>

#include "XPlatform.h"

namespace UPrintf {

namespace {

// The argument list as the engine walks it: one argument per conversion,
// none (a PrintArg of kind kNone) once they run out.
struct ArgCursor {
    const ArgList& list;
    size_t next = 0;
    const PrintArg* Take() { return next < list.count ? &list.items[next++] : nullptr; }
};

UInt32 AsInteger(const PrintArg& a) {
    switch (a.kind) {
        case PrintArg::kInteger:
            return a.integer;
        case PrintArg::kDouble:
            // Out-of-range doubles would be undefined behaviour to convert.
            if (a.real >= -2147483648.0 && a.real < 4294967296.0)
                return a.real < 0 ? UInt32(SInt32(a.real)) : UInt32(a.real);
            return 0;
        default:
            return 0;
    }
}

double AsDouble(const PrintArg& a) {
    switch (a.kind) {
        case PrintArg::kDouble:
            return a.real;
        case PrintArg::kInteger:
            return double(SInt32(a.integer));
        default:
            return 0.0;
    }
}

Boolean IsDigit(char c) { return c >= '0' && c <= '9'; }

// Integer text is built backwards from the middle of a 64-byte scratch area:
// digits and precision zeros grow to the left, left-justify blanks to the
// right, so neither limit can overrun it.
struct IntegerText {
    char buf[2 * kHalfIntegerStrLen];
    char* start = buf + kHalfIntegerStrLen;
    char* end = buf + kHalfIntegerStrLen;
};

void CheckLimits(PrintContext* context) {
    XAssert(context->itsWidth < kHalfIntegerStrLen);
    XAssert(context->itsPrecision < kHalfIntegerStrLen);
}

void EmitInteger(UInt32 magnitude, UInt32 base, Boolean upper, Boolean negative, PrintContext* context) {
    CheckLimits(context);
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    IntegerText t;
    do {
        *--t.start = digits[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    // Precision is the minimum length including the sign.
    SInt32 signLen = negative ? 1 : 0;
    while (SInt32(t.end - t.start) + signLen < context->itsPrecision)
        *--t.start = '0';
    if (negative) *--t.start = '-';
    SInt32 len = SInt32(t.end - t.start);
    if (len < context->itsWidth) {
        SInt32 pad = context->itsWidth - len;
        if (context->itsLeftJustify) {
            memset(t.end, ' ', pad);
            t.end += pad;
        } else {
            t.start -= pad;
            memset(t.start, ' ', pad);
        }
    }
    WriteData(t.start, SInt32(t.end - t.start), context);
}

void EmitString(const char* text, SInt32 len, PrintContext* context) {
    if (context->itsPrecision > 0 && context->itsPrecision < len) {
        WriteData(text, context->itsPrecision, context);
        return;
    }
    SInt32 pad = context->itsWidth > len ? context->itsWidth - len : 0;
    if (pad > 0 && !context->itsLeftJustify) WriteSpaces(pad, context);
    WriteData(text, len, context);
    if (pad > 0 && context->itsLeftJustify) WriteSpaces(pad, context);
}

}  // namespace

void AppendToPString(void* data, const char* bytes, SInt32 len) {
    unsigned char* s = static_cast<unsigned char*>(data);
    SInt32 room = 255 - s[0];
    if (len > room) len = room;
    if (len <= 0) return;
    memcpy(s + 1 + s[0], bytes, size_t(len));
    s[0] = static_cast<unsigned char>(s[0] + len);
}

void WriteData(const char* bytes, SInt32 len, PrintContext* context) {
    if (len >= 1) context->itsWrite(context->itsData, bytes, len);
}

void WriteSpaces(SInt32 len, PrintContext* context) {
    XAssert(len <= kMaxIntegerStrLen);
    XAssert(len >= 0);
    static const char kBlanks[kMaxIntegerStrLen + 1] =
        "                                                                ";
    WriteData(kBlanks, len, context);
}

void FormatChar(char c, PrintContext* context) { WriteData(&c, 1, context); }

void FormatLong(SInt32 value, PrintContext* context) {
    UInt32 magnitude = value < 0 ? UInt32(0) - UInt32(value) : UInt32(value);
    EmitInteger(magnitude, 10, FALSE, value < 0, context);
}

void FormatLongOctal(UInt32 value, PrintContext* context) { EmitInteger(value, 8, FALSE, FALSE, context); }

void FormatLongHex(UInt32 value, Boolean upper, PrintContext* context) {
    EmitInteger(value, 16, upper, FALSE, context);
}

void FormatLongUnsigned(UInt32 value, PrintContext* context) { EmitInteger(value, 10, FALSE, FALSE, context); }

void FormatPString(const unsigned char* str, PrintContext* context) {
    XAssert(str);
    EmitString(reinterpret_cast<const char*>(str + 1), str[0], context);
}

void FormatCString(const char* cstr, PrintContext* context) {
    XAssert(cstr);
    size_t len = strlen(cstr);
    // A C string longer than a 32-bit count is cut rather than wrapped.
    EmitString(cstr, len > 0x7FFFFFFF ? 0x7FFFFFFF : SInt32(len), context);
}

void FormatDouble(double value, char conversion, PrintContext* context) {
    char fmt[32];
    if (context->itsWidth != 0 && context->itsPrecision != 0)
        snprintf(fmt, sizeof fmt, "%%%d.%d%c", int(context->itsWidth), int(context->itsPrecision), conversion);
    else if (context->itsWidth != 0)
        snprintf(fmt, sizeof fmt, "%%%d%c", int(context->itsWidth), conversion);
    else if (context->itsPrecision != 0)
        snprintf(fmt, sizeof fmt, "%%.%d%c", int(context->itsPrecision), conversion);
    else
        snprintf(fmt, sizeof fmt, "%%%c", conversion);
    // Very large values in "f" need more than 100 bytes; the text is cut
    // at the buffer's end rather than overrunning it.
    char text[100];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = snprintf(text, sizeof text, fmt, value);
#pragma GCC diagnostic pop
    if (n < 0) return;
    if (n >= int(sizeof text)) n = int(sizeof text) - 1;
    WriteData(text, n, context);
}

void VFormat(WriteFunc write, void* data, const char* format, const ArgList& args) {
    XAssert(format);
    XAssert(write);
    PrintContext context = {0, 0, 0, 0, write, data};
    ArgCursor cursor{args};
    const char* p = format;
    while (*p) {
        const char* literal = p;
        while (*p && *p != '%') ++p;
        if (p > literal) WriteData(literal, SInt32(p - literal), &context);
        if (!*p) break;
        const char* percent = p++;  // the percent sign

        context.itsAlternate = 0;
        context.itsLeftJustify = 0;
        context.itsWidth = 0;
        context.itsPrecision = 0;

        // Digits accumulate with saturation, so a huge width is still
        // "32 or more" and fails the limit instead of wrapping.
        auto readNumber = [&p]() {
            SInt32 n = 0;
            while (IsDigit(*p)) {
                if (n < 100000) n = n * 10 + (*p - '0');
                ++p;
            }
            return n;
        };
        // Flags '#' and '-', each at most once, may stand before or after
        // the width: "%-6#s" and "%#-6s" are the same conversion.
        auto readFlags = [&]() {
            for (;;) {
                if (*p == '#' && !context.itsAlternate)
                    context.itsAlternate = 1;
                else if (*p == '-' && !context.itsLeftJustify)
                    context.itsLeftJustify = 1;
                else
                    break;
                ++p;
            }
        };
        readFlags();
        context.itsWidth = readNumber();
        readFlags();
        if (*p == '.') {
            ++p;
            context.itsPrecision = readNumber();
        }
        if (*p == 'l') ++p;

        char conversion = *p;
        if (conversion == '\0') {
            // The format ends inside a conversion: print what was there.
            WriteData(percent, SInt32(p - percent), &context);
            break;
        }
        ++p;
        const PrintArg* arg = nullptr;
        switch (conversion) {
            case 'd':
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                if ((arg = cursor.Take()) == nullptr) break;
                if (conversion == 'd')
                    FormatLong(SInt32(AsInteger(*arg)), &context);
                else if (conversion == 'u')
                    FormatLongUnsigned(AsInteger(*arg), &context);
                else if (conversion == 'o')
                    FormatLongOctal(AsInteger(*arg), &context);
                else
                    FormatLongHex(AsInteger(*arg), conversion == 'X', &context);
                break;
            case 'c':
                if ((arg = cursor.Take()) == nullptr) break;
                FormatChar(char(AsInteger(*arg) & 0xFF), &context);
                break;
            case 's':
                if ((arg = cursor.Take()) == nullptr) break;
                // Each argument knows its own form, so "%s" and "%#s" both
                // print a string of either form as what it is, never
                // reading a C string's first byte as a length or a
                // length-prefixed string up to a NUL that may not be there.
                if (arg->kind == PrintArg::kPString)
                    FormatPString(arg->pstr, &context);
                else if (arg->kind == PrintArg::kCString)
                    FormatCString(arg->cstr, &context);
                else if (context.itsAlternate)
                    FormatPString(nullptr, &context);
                else
                    FormatCString(nullptr, &context);
                break;
            case 'f':
            case 'g':
                if ((arg = cursor.Take()) == nullptr) break;
                FormatDouble(AsDouble(*arg), conversion, &context);
                break;
            case '%':
                WriteData("%", 1, &context);
                break;
            default: {
                const char pair[2] = {'%', conversion};
                WriteData(pair, 2, &context);
                break;
            }
        }
    }
}

}  // namespace UPrintf
