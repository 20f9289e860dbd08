// A percentage with two decimals, as the status windows, the telnet
// server and the web pages print it.
//
// RPercentFloat is a fraction (0.25 is 25 percent); RPercent holds the
// whole percent and the hundredths (0 to 99), computed in double
// precision, truncated, and rounded half up by the thousandths. The whole
// part is kept in 16 bits, as stored: a percentage of 65536 or more wraps.
// Plain values: copied freely, no resources. AsString shares one buffer
// per program, overwritten by every call (main thread only).
#pragma once

#include "XTypes.h"

class RPercentFloat {
public:
    // num / den; 0 when either is 0.
    RPercentFloat(UInt32 num, UInt32 den) : itsValue(num == 0 || den == 0 ? 0.0 : double(num) / double(den)) {}
    // A fraction computed some other way (a link's share of lost packets).
    explicit RPercentFloat(double fraction) : itsValue(fraction) {}
    double GetValue() const { return itsValue; }

private:
    double itsValue;
};

class RPercent {
public:
    RPercent() = default;
    // num / den x factor x 100, divided by divisor when it is not 1.
    RPercent(UInt32 num, UInt32 den, UInt32 factor, UInt32 divisor) { CalcPercent(num, den, factor, divisor); }
    explicit RPercent(RPercentFloat f) { CalcPercent(f); }

    // divisor must not be 0.
    void CalcPercent(UInt32 num, UInt32 den, UInt32 factor, UInt32 divisor);
    void CalcPercent(RPercentFloat f);

    UInt16 GetWhole() const { return itsWhole; }
    UInt16 GetHundredths() const { return itsHundredths; }

    // " 0.0", "0.50" (below 10: hundredths), "33.3" (below 100: tenths),
    // " 100" (from 100: the rounded whole in four places).
    void ToString(unsigned char* out) const;
    // "%3d.%d": the whole and the rounded tenths.
    void ToFixedString(unsigned char* out) const;
    // ToString as a C string in the shared buffer.
    char* AsString() const;

private:
    // x is the percentage itself.
    void SetFromPercent(double x);
    // Tenths rounded half up from the hundredths, carrying into *whole.
    SInt32 RoundedTenths(SInt32* whole) const;

    UInt16 itsWhole = 0;
    UInt16 itsHundredths = 0;

    static char cStringBuf[256];
};
