/*
 * Tests and moves line segments in 16-bit coordinates, with the arithmetic done in wider types.
 * IgnoreLine and the box test in PtNearLine are cheap rejections; the exact work divides in float.
 * Computed coordinates and shifts come back through Trunc16, which pins them to the 16-bit range.
 */
#include "UGraphGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace UGraphGeometry {

namespace {

// A float to 16 bits toward zero; a value out of range or not a number is
// pinned rather than left to the undefined conversion.
SInt16 Trunc16(float value) {
    // Tested first because clamp would hand a NaN through to the conversion.
    if (std::isnan(value)) return 0;
    return SInt16(std::clamp(std::trunc(value), -32768.0f, 32767.0f));
}

}  // namespace

void MySetRect(Rect* r, SInt16 firstH, SInt16 firstV, SInt16 secondH, SInt16 secondV) {
    r->left = std::min(firstH, secondH);
    r->right = std::max(firstH, secondH);
    r->top = std::min(firstV, secondV);
    r->bottom = std::max(firstV, secondV);
}

// FALSE does not prove a crossing: a slanted segment may still pass outside a corner.
Boolean IgnoreLine(Point a, Point b, const Rect* rect) {
    if (a.v < rect->top && b.v < rect->top) return TRUE;
    if (a.v > rect->bottom && b.v > rect->bottom) return TRUE;
    if (a.h > rect->right && b.h > rect->right) return TRUE;
    if (a.h < rect->left && b.h < rect->left) return TRUE;
    return FALSE;
}

Boolean PtNearLine(Point point, Point a, Point b, SInt16 tolerance) {
    if (a.h == b.h && a.v == b.v) return FALSE;
    Rect r;
    MySetRect(&r, a.h, a.v, b.h, b.v);
    // Widened to 32 bits so that adding the tolerance near the edge of the coordinate range cannot
    // wrap.
    if (SInt32(point.h) < SInt32(r.left) - tolerance || SInt32(point.h) > SInt32(r.right) + tolerance ||
        SInt32(point.v) < SInt32(r.top) - tolerance || SInt32(point.v) > SInt32(r.bottom) + tolerance)
        return FALSE;
    float dh = float(b.h) - float(a.h), dv = float(b.v) - float(a.v);
    float distance;
    // Dividing by the longer extent keeps the divisor from being zero, as equal ends have returned
    // already. From h 0, v 0 to h 10, v 5, the point h 4, v 4 is 4 - 4 * 5 / 10 = 2 away: near for
    // tolerance 3, not for 2.
    if (std::fabs(dh) > std::fabs(dv))
        distance = float(point.v) - (float(a.v) + (float(point.h) - float(a.h)) * dv / dh);
    else
        distance = float(point.h) - (float(a.h) + (float(point.v) - float(a.v)) * dh / dv);
    return std::fabs(distance) < float(tolerance);
}

void ClipLineToExterior(Point* p, Point q, const Rect* rect) {
    float dh = float(q.h) - float(p->h), dv = float(q.v) - float(p->v);
    const float candidates[4] = {(float(rect->left) - float(p->h) - 1.0f) / dh,
                                 (float(rect->top) - float(p->v) - 1.0f) / dv,
                                 (float(rect->right) - float(p->h) + 1.0f) / dh,
                                 (float(rect->bottom) - float(p->v) + 1.0f) / dv};
    // The smallest fraction in 0 to 1 is the first side met. With a rectangle from 0 to 10, p at h
    // 5, v 5 and q at h 29, v 5, the right side gives (10 - 5 + 1) / 24 = 0.25, so p moves to h
    // 11.
    float t = 1.0f;
    // Infinities of a zero difference and NaNs fail these comparisons.
    for (float c : candidates)
        if (c >= 0.0f && c < 1.0f && c < t) t = c;
    if (t >= 1.0f) return;
    p->h = Trunc16(float(p->h) + t * dh);
    p->v = Trunc16(float(p->v) + t * dv);
}

void ParallelLine(Point a, Point b, Point* out0, Point* out1, SInt16 d) {
    SInt32 dh = SInt32(b.h) - a.h, dv = SInt32(b.v) - a.v;
    // Squared as floats, since the squares of full-range differences overflow 32 bits.
    float len = std::sqrt(float(dh) * float(dh) + float(dv) * float(dv));
    if (len == 0.0f) {
        *out0 = a;
        *out1 = b;
        return;
    }
    // Used only for an axis-parallel segment. One running right along h with d = 5 moves down by
    // 4, and with d = -5 up by 4; swapping a and b changes the side.
    SInt32 toward = d > 0 ? d - 1 : d + 1;
    SInt32 dVertical = dv == 0 ? toward : d;
    SInt32 dHorizontal = dh == 0 ? toward : d;
    SInt16 vShift = Trunc16(float(dh) * float(dVertical) / len);
    SInt16 hShift = Trunc16(float(dv) * float(dHorizontal) / len);
    *out0 = Point{SInt16(a.v + vShift), SInt16(a.h - hShift)};
    *out1 = Point{SInt16(b.v + vShift), SInt16(b.h - hShift)};
}

SInt16 RoundHalfUp(float value) {
    SInt16 whole = Trunc16(value);
    // 2.5 gives 3, while -2.7 is cut to -2 and stays there, its remainder being negative.
    if (value - float(whole) >= 0.5f) ++whole;
    return whole;
}

}  // namespace UGraphGeometry
