// Small geometry of the graph canvas that vertices and edges share, in
// 16-bit drawing coordinates. The line tests work in single precision, as
// the pictures of other drawers of the same maps do: a division by zero
// gives an infinity or NaN that the range tests drop, never a crash.
#pragma once

#include "XGeometry.h"

namespace UGraphGeometry {

// The rectangle spanned by two points in any order.
void MySetRect(Rect* r, SInt16 firstH, SInt16 firstV, SInt16 secondH, SInt16 secondV);

// TRUE when both ends lie beyond the same side of the rectangle, so the
// segment cannot cross it.
Boolean IgnoreLine(Point a, Point b, const Rect* rect);

// TRUE when the point lies less than tolerance pixels from the segment,
// measured along the axis across the segment's longer extent; a segment of
// zero length is never near.
Boolean PtNearLine(Point point, Point a, Point b, SInt16 tolerance);

// Moves p along the line toward q to where it leaves the rectangle grown
// by one pixel; p stays when the segment does not leave it.
void ClipLineToExterior(Point* p, Point q, const Rect* rect);

// The segment a-b moved sideways by the signed distance d. A distance
// along an axis-parallel segment moves one pixel toward zero first (0
// becomes 1). A segment of zero length is not moved.
void ParallelLine(Point a, Point b, Point* out0, Point* out1, SInt16 d);

// Truncated toward zero, then raised by one when the dropped fraction is
// at least one half (which differs from rounding for negative values).
SInt16 RoundHalfUp(float value);

}  // namespace UGraphGeometry
