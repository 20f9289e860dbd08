// The numbers behind a progress bar: a range of 32-bit values shown on a
// control whose value, minimum and maximum are 16-bit.
//
// A rising range whose ends both fit 16 bits and that spans less than
// 32768 is shown as it is; any other is scaled: the control runs from 0 to 32767
// and the value shows as (value - min) / (max - min) * 32767, computed in
// floating point and truncated. A range of one value (min = max) is
// indeterminate: the bar is a busy bar, and a step only asks it to idle.
// The control value is held inside the control's range, as the control
// itself would hold it, so a value past either end shows as that end.
#pragma once

#include "XTypes.h"

struct RProgressScale {
    Boolean indeterminate = TRUE;
    Boolean scaled = FALSE;
    // The real range and value while scaled.
    SInt32 scaledMin = 0;
    SInt32 scaledMax = 0;
    SInt32 scaledValue = 0;
    // What the control shows.
    SInt16 controlMin = 0;
    SInt16 controlMax = 1;
    SInt16 controlValue = 0;

    // The value goes to min.
    void SetMinMaxValues(SInt32 min, SInt32 max);
    void SetCurrentValue(SInt32 value);
    // FALSE while indeterminate: nothing moved, the bar should idle.
    Boolean DeltaCurrentValue(SInt32 delta);
    Boolean IsDone() const;
};
