/*
 * Maps a 32-bit progress range onto a 16-bit control. SetMinMaxValues picks the mode and must come
 * before values are set; the other methods branch on it, keeping the true value in scaledValue
 * when scaled and only in controlValue otherwise.
 */
#include "RProgressScale.h"

namespace {

constexpr SInt16 kProgressScaleTop = 32767;

SInt16 ProgressScaleClamp(SInt64 value, SInt16 low, SInt16 high) {
    return SInt16(value < low ? low : value > high ? high : value);
}

}  // namespace

void RProgressScale::SetMinMaxValues(SInt32 min, SInt32 max) {
    scaledMin = scaledMax = scaledValue = 0;
    // Taking equal ends here also keeps the division in SetCurrentValue from ever having a zero
    // divisor.
    if (min == max) {
        indeterminate = TRUE;
        scaled = FALSE;
        controlMin = controlValue = 0;
        controlMax = 1;
        return;
    }
    indeterminate = FALSE;
    // A span under 32768 whose ends do not fit 16 bits still needs the
    // scale: the control could not hold its ends. So does a range given
    // upside down, which the control could not hold either.
    const Boolean fits = min >= -32768 && max <= 32767;
    // -20000 to 20000 fits at both ends but spans 40000, so it is scaled.
    if (fits && max > min && SInt64(max) - min < 32768) {
        scaled = FALSE;
        controlMin = SInt16(min);
        controlMax = SInt16(max);
        controlValue = SInt16(min);
        return;
    }
    scaled = TRUE;
    scaledMin = scaledValue = min;
    scaledMax = max;
    controlMin = controlValue = 0;
    controlMax = kProgressScaleTop;
}

void RProgressScale::SetCurrentValue(SInt32 value) {
    if (!scaled) {
        controlValue = ProgressScaleClamp(value, controlMin, controlMax);
        return;
    }
    scaledValue = value;
    // With a range of 0 to 100000, 50000 gives 0.5 * 32767 = 16383.5, shown as 16383. A falling
    // range works too, as both differences are negative.
    const double share = (double(value) - double(scaledMin)) / (double(scaledMax) - double(scaledMin));
    const double shown = share * kProgressScaleTop;
    controlValue = shown <= 0 ? 0 : shown >= kProgressScaleTop ? kProgressScaleTop : SInt16(shown);
}

Boolean RProgressScale::DeltaCurrentValue(SInt32 delta) {
    if (indeterminate) return FALSE;
    if (scaled) {
        // Added as unsigned because signed overflow is undefined.
        SetCurrentValue(SInt32(UInt32(scaledValue) + UInt32(delta)));
    } else {
        controlValue = ProgressScaleClamp(SInt64(controlValue) + delta, controlMin, controlMax);
    }
    return TRUE;
}

Boolean RProgressScale::IsDone() const { return scaled ? scaledValue == scaledMax : controlValue == controlMax; }
