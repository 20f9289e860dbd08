// The platform's 16-bit point and rectangle.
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
