/*
 * Turns a tick count into text whose form depends on its size; from 6000 ticks up, leftover
 * hundredths are dropped.
 */
#include "RTimeTicks.h"

#include "UString.h"
#include "XDateTime.h"

void RTimeTicks::GetElapsedTimeString(unsigned char* out, SInt16 maxUnits) const {
    if (itsValue == 0)
        UString::Print(out, "n/a");
    else if (itsValue <= 5999)
        UString::Printf(out, "%d.%2.2d seconds", itsValue / 100, itsValue % 100);
    else
        XDateTime::ElapsedSecondsToString(itsValue / 100, out, maxUnits);
}
