// The platform's 16-bit point and rectangle, and its 16-bit-per-component
// colour.
//
// A rectangle covers the points with left <= h < right and top <= v <
// bottom; it is empty unless top < bottom and left < right.
#pragma once

#include "XTypes.h"

struct Point {
    SInt16 v;
    SInt16 h;
};

struct Rect {
    SInt16 top;
    SInt16 left;
    SInt16 bottom;
    SInt16 right;
};

// Each component runs from 0 to 65535.
struct RGBColor {
    UInt16 red;
    UInt16 green;
    UInt16 blue;
};
