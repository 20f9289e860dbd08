// 32-bit points and rectangles, and their conversions to and from the
// platform's 16-bit ones.
//
// Points and rectangles are passed by address; results go to the last
// argument. Note the argument orders of SetLongPt (h before v) and
// SetLongRect (left, top, right, bottom). Converting to 16 bits clamps each
// coordinate to -32768..32767: code that must not distort geometry checks
// PtInQDSpace or RectInQDSpace first. Arithmetic wraps around at 32 bits.
#pragma once

#include "XGeometry.h"
#include "XTypes.h"

struct LongPt {
    SInt32 v;
    SInt32 h;
};

struct LongRect {
    SInt32 top;
    SInt32 left;
    SInt32 bottom;
    SInt32 right;
};

// One coordinate clamped to -32768..32767, as the conversions clamp.
inline SInt16 Pin16(SInt32 v) { return SInt16(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

void QDToLongPt(const Point* pt, LongPt* lp);
void LongToQDPt(const LongPt* lp, Point* pt);
void SetLongPt(LongPt* lp, SInt32 h, SInt32 v);
void AddLongPt(const LongPt* src, LongPt* dst);
void SubLongPt(const LongPt* src, LongPt* dst);
Boolean EqualLongPt(const LongPt* a, const LongPt* b);
Boolean PtInQDSpace(const LongPt* lp);

void QDToLongRect(const Rect* r, LongRect* lr);
void LongToQDRect(const LongRect* lr, Rect* r);
void SetLongRect(LongRect* lr, SInt32 left, SInt32 top, SInt32 right, SInt32 bottom);
void OffsetLongRect(LongRect* lr, SInt32 dh, SInt32 dv);
void InsetLongRect(LongRect* lr, SInt32 dh, SInt32 dv);
// dst may be a or b. True when the intersection is not empty; an empty one
// is left as computed.
Boolean SectLongRect(const LongRect* a, const LongRect* b, LongRect* dst);
// dst may be a or b. Empty rectangles count as they are.
void UnionLongRect(const LongRect* a, const LongRect* b, LongRect* dst);
Boolean PtInLongRect(const LongPt* lp, const LongRect* lr);
// The rectangle with the two points as opposite corners.
void Pt2LongRect(const LongPt* a, const LongPt* b, LongRect* lr);
Boolean EqualLongRect(const LongRect* a, const LongRect* b);
Boolean EmptyLongRect(const LongRect* lr);
Boolean RectInQDSpace(const LongRect* lr);
