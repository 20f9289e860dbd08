// The GUI's regions: QuickDraw's region calls over a Qt region, behind the
// same RgnHandle type the daemon's drawing uses (the daemon keeps its own
// one-rectangle body in XGraphics; no program holds both).
//
// A region is any set of pixels made of rectangles; a rectangle covers
// left <= h < right, top <= v < bottom, and one with no area adds nothing.
// NewRgn makes an empty region and throws kErrMemFull when it cannot;
// DisposeRgn frees it. The operations taking a result write it to their
// last argument, which may be one of the inputs. A null region is an
// assertion failure. Main thread only.
#pragma once

#include "XGraphics.h"

RgnHandle NewRgn();
void DisposeRgn(RgnHandle rgn);

void SetEmptyRgn(RgnHandle rgn);
void RectRgn(RgnHandle rgn, const Rect* r);
void CopyRgn(RgnHandle from, RgnHandle to);
void OffsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv);

void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle result);
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle result);
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle result);

Boolean EmptyRgn(RgnHandle rgn);
Boolean EqualRgn(RgnHandle a, RgnHandle b);
Boolean PtInRgn(Point p, RgnHandle rgn);
// Whether the rectangle shares any pixel with the region.
Boolean RectInRgn(const Rect* r, RgnHandle rgn);
// Whether the region is one rectangle (an empty one is not).
Boolean IsRegionRectangular(RgnHandle rgn);
// The smallest rectangle holding the region; all zero when it is empty.
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds);
