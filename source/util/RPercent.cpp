#include "RPercent.h"

#include <cmath>

#include "UString.h"
#include "XPlatform.h"

char RPercent::cStringBuf[256];

void RPercent::CalcPercent(UInt32 num, UInt32 den, UInt32 factor, UInt32 divisor) {
    XAssert(divisor != 0);
    if (num == 0 || den == 0 || factor == 0) {
        itsWhole = itsHundredths = 0;
        return;
    }
    // factor x 100 in double precision: in 32 bits it wraps for factors
    // beyond 42949672.
    double x = double(num) / double(den) * (double(factor) * 100.0);
    if (divisor != 1) x = x / double(divisor);
    SetFromPercent(x);
}

void RPercent::CalcPercent(RPercentFloat f) { SetFromPercent(f.GetValue() * 100.0); }

void RPercent::SetFromPercent(double x) {
    // Only a fraction made some other way can be negative or not a
    // number; converting those to unsigned would be undefined.
    if (!(x > 0.0)) {
        itsWhole = itsHundredths = 0;
        return;
    }
    double whole = std::trunc(x);
    // Kept as 16 bits; fmod keeps the conversion defined however large x.
    itsWhole = UInt16(std::fmod(whole, 65536.0));
    SInt32 thousandths = SInt32((x - whole) * 1000.0);
    SInt32 hundredths = thousandths / 10;
    if (thousandths % 10 >= 5) hundredths += 1;
    if (hundredths == 100) {
        hundredths = 0;
        itsWhole = UInt16(itsWhole + 1);
    }
    itsHundredths = UInt16(hundredths);
}

SInt32 RPercent::RoundedTenths(SInt32* whole) const {
    SInt32 tenths = itsHundredths / 10;
    if (itsHundredths % 10 >= 5) tenths += 1;
    if (tenths == 10) {
        tenths = 0;
        *whole += 1;
    }
    return tenths;
}

void RPercent::ToString(unsigned char* out) const {
    SInt32 whole = itsWhole;
    if (whole == 0 && itsHundredths == 0) {
        UString::Print(out, " 0.0");
    } else if (whole < 10) {
        UString::Printf(out, "%d.%2.2d", whole, SInt32(itsHundredths));
    } else if (whole < 100) {
        SInt32 tenths = RoundedTenths(&whole);
        if (whole < 100)
            UString::Printf(out, "%2d.%d", whole, tenths);
        else
            UString::Printf(out, "%4d", whole);
    } else {
        UString::Printf(out, "%4d", whole + (itsHundredths >= 50 ? 1 : 0));
    }
}

void RPercent::ToFixedString(unsigned char* out) const {
    SInt32 whole = itsWhole;
    SInt32 tenths = RoundedTenths(&whole);
    UString::Printf(out, "%3d.%d", whole, tenths);
}

char* RPercent::AsString() const {
    Str255 text;
    ToString(text);
    UString::PtoCcopy(text, cStringBuf);
    return cStringBuf;
}
