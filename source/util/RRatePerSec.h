// Rates per second and per minute, as the status windows, the telnet
// server and the web pages print them.
//
// A rate is an unsigned 32-bit count; 0xFFFFFFFF means "not available"
// (no time has passed) and prints as "n/a". Floating-point results are
// truncated toward zero; a result beyond 32 bits stops at 0xFFFFFFFE, so
// it can never read as "not available". Up to 999999 a rate prints as a
// number in six places, above that in units of 2^20 followed by " M".
// Plain values; AsString shares one buffer per class (main thread only).
#pragma once

#include "XTypes.h"

class RRatePerSec {
public:
    static constexpr UInt32 kNotAvailable = 0xFFFFFFFF;

    RRatePerSec() = default;
    // count / seconds; not available unless seconds > 0.
    RRatePerSec(UInt32 count, double seconds);
    // count x multiplier / seconds. The product is taken in 32 bits while
    // it cannot overflow (multiplier at most 1, or count at most
    // 0x0FFFFFFE); above that the division comes first, and multiplier
    // must be below 16.
    RRatePerSec(UInt32 count, double seconds, UInt32 multiplier);
    // A 64-bit counter: count / seconds x multiplier in double precision.
    // When the result does not fit 32 bits, *tooBig is set and the rate is
    // its lower 32 bits.
    RRatePerSec(const UInt64* count, double seconds, UInt32 multiplier, bool* tooBig);

    UInt32 GetValue() const { return itsValue; }
    Boolean IsAvailable() const { return itsValue != kNotAvailable; }

    // prefix (a length-prefixed string, may be NULL) is placed just before
    // the number: the information windows pass a markup tag there.
    void ToString(unsigned char* out, const unsigned char* prefix) const { ValueToString(itsValue, out, prefix); }
    char* AsString(const unsigned char* prefix) const;

    static void ValueToString(UInt32 value, unsigned char* out, const unsigned char* prefix);

private:
    UInt32 itsValue = kNotAvailable;

    static char cStringBuf[256];
};

class RRatePerMin {
public:
    static constexpr UInt32 kNotAvailable = 0xFFFFFFFF;

    RRatePerMin() = default;
    // count / (seconds / 60); not available unless that is above 0.
    RRatePerMin(UInt32 count, double seconds);

    UInt32 GetValue() const { return itsValue; }
    Boolean IsAvailable() const { return itsValue != kNotAvailable; }

    void ToString(unsigned char* out, const unsigned char* prefix) const {
        RRatePerSec::ValueToString(itsValue, out, prefix);
    }
    char* AsString(const unsigned char* prefix) const;

private:
    UInt32 itsValue = kNotAvailable;

    static char cStringBuf[256];
};
