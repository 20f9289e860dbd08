// QuickDraw's point and rectangle routines, under their usual names, for
// code shared with the GUI application (panes, map geometry, hit tests,
// the off-screen drawing).
//
// A rectangle covers the points with left <= h < right and top <= v <
// bottom. Note the argument order of SetRect (left, top, right, bottom)
// against the field order of Rect (top, left, bottom, right). Results may
// go to either source rectangle. Sums wrap around at 16 bits.
#pragma once

#include "XGeometry.h"
#include "XTypes.h"

void SetPt(Point* pt, SInt16 h, SInt16 v);
Boolean EqualPt(Point a, Point b);

void SetRect(Rect* r, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom);
void OffsetRect(Rect* r, SInt16 dh, SInt16 dv);
// Negative amounts grow the rectangle.
void InsetRect(Rect* r, SInt16 dh, SInt16 dv);
// True when the intersection is not empty; an empty one is left as
// computed, not cleared.
Boolean SectRect(const Rect* a, const Rect* b, Rect* result);
// Empty rectangles count as they are.
void UnionRect(const Rect* a, const Rect* b, Rect* result);
Boolean PtInRect(Point p, const Rect* r);
Boolean EqualRect(const Rect* a, const Rect* b);
Boolean EmptyRect(const Rect* r);
