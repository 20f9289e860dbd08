#include "RRatePerSec.h"

#include <cmath>

#include "UString.h"
#include "XPlatform.h"

char RRatePerSec::cStringBuf[256];
char RRatePerMin::cStringBuf[256];

namespace {

// Truncated toward zero. Converting a value beyond 32 bits would be
// undefined; it stops below the "not available" mark instead.
UInt32 TruncateRate(double x) {
    if (!(x > 0.0)) return 0;
    if (x >= 4294967295.0) return 0xFFFFFFFE;
    return UInt32(x);
}

const unsigned char kNoPrefix[1] = {0};

}  // namespace

RRatePerSec::RRatePerSec(UInt32 count, double seconds) {
    if (seconds > 0.0) itsValue = TruncateRate(double(count) / seconds);
}

RRatePerSec::RRatePerSec(UInt32 count, double seconds, UInt32 multiplier) {
    if (!(seconds > 0.0)) return;
    if (multiplier <= 1 || count <= 0x0FFFFFFE) {
        itsValue = TruncateRate(double(UInt32(count * multiplier)) / seconds);
    } else {
        XAssert(multiplier < 16);
        itsValue = TruncateRate(double(count) / seconds * double(multiplier));
    }
}

RRatePerSec::RRatePerSec(const UInt64* count, double seconds, UInt32 multiplier, bool* tooBig) {
    XAssertText(count, "val");
    XAssert(tooBig);
    *tooBig = false;
    if (!(seconds > 0.0)) return;
    // The count is read as a signed number, as the counters were stored.
    double x = std::trunc(double(SInt64(*count)) / seconds * double(multiplier));
    if (!std::isfinite(x)) {  // a vanishing time span
        *tooBig = true;
        itsValue = 0;
        return;
    }
    // Lower 32 bits of the 64-bit (two's complement) result, computed
    // without converting a value that does not fit.
    double low = std::fmod(x, 4294967296.0);
    if (low < 0.0) low += 4294967296.0;
    *tooBig = !(x >= 0.0 && x < 4294967296.0);
    itsValue = UInt32(low);
}

char* RRatePerSec::AsString(const unsigned char* prefix) const {
    Str255 text;
    ToString(text, prefix);
    UString::PtoCcopy(text, cStringBuf);
    return cStringBuf;
}

void RRatePerSec::ValueToString(UInt32 value, unsigned char* out, const unsigned char* prefix) {
    if (value == kNotAvailable) {
        if (prefix)
            UString::Printf(out, "   %#sn/a", prefix);
        else
            UString::Print(out, "   n/a");
    } else if (value <= 999999) {
        // Six columns, right-aligned, the prefix between the padding and
        // the digits. Without the formatter: rates are shown many times a
        // poll.
        char digits[6];
        SInt32 n = 0;
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        out[0] = 0;
        for (SInt32 pad = n; pad < 6; ++pad) UString::ConcatPChar(out, ' ');
        if (prefix) UString::ConcatPStrings(out, prefix);
        while (n > 0) UString::ConcatPChar(out, static_cast<unsigned char>(digits[--n]));
    } else {
        if (!prefix) prefix = kNoPrefix;
        double megs = double(value) / 1048576.0;
        if (megs < 10.0)
            UString::Printf(out, "%#s%4.2f M", prefix, megs);
        else if (megs < 100.0)
            UString::Printf(out, "%#s%4.1f M", prefix, megs);
        else
            UString::Printf(out, "%#s%4lu M", prefix, value >> 20);
    }
}

RRatePerMin::RRatePerMin(UInt32 count, double seconds) {
    double minutes = seconds / 60.0;
    if (minutes > 0.0) itsValue = TruncateRate(double(count) / minutes);
}

char* RRatePerMin::AsString(const unsigned char* prefix) const {
    Str255 text;
    ToString(text, prefix);
    UString::PtoCcopy(text, cStringBuf);
    return cStringBuf;
}
