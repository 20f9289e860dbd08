// A duration in hundredths of a second, the unit of SNMP time ticks, and
// its text: "n/a" for 0, "12.05 seconds" below a minute, and the
// elapsed-time text ("1 day, 2 hours") above. A plain value.
#pragma once

#include "XTypes.h"

class RTimeTicks {
public:
    RTimeTicks() = default;
    explicit RTimeTicks(UInt32 hundredths) : itsValue(hundredths) {}

    UInt32 GetValue() const { return itsValue; }
    void SetValue(UInt32 hundredths) { itsValue = hundredths; }

    // At most maxUnits units in the elapsed-time text.
    void GetElapsedTimeString(unsigned char* out, SInt16 maxUnits) const;
    // The absolute difference, in hundredths and in whole seconds.
    UInt32 DifferenceInHunds(RTimeTicks other) const {
        return itsValue > other.itsValue ? itsValue - other.itsValue : other.itsValue - itsValue;
    }
    UInt32 DifferenceInSeconds(RTimeTicks other) const { return DifferenceInHunds(other) / 100; }

private:
    UInt32 itsValue = 0;
};
