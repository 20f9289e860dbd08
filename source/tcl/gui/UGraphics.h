// QuickDraw's shape calls on the current port (gXGraphics, which must be
// set). Angles are degrees from twelve o'clock, clockwise, with a signed
// extent. The inversions invert the pixels, which is how selections show
// the highlight here.
#pragma once

#include "XGraphics.h"

// A polygon: a handle of its corners (local coordinates) in order, closed
// by the shape calls.
typedef Handle PolyHandle;

class UGraphics {
public:
    // NULL when memory is short.
    static PolyHandle NewPolygon(const Point* corners, SInt16 count);
    static void KillPoly(PolyHandle poly);
    // The pen's lines from corner to corner and back to the first.
    static void FramePoly(PolyHandle poly);
    static void PaintPoly(PolyHandle poly);
    static void ErasePoly(PolyHandle poly);
    static void FrameRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
    static void MoveTo(SInt16 h, SInt16 v);
    static void LineTo(SInt16 h, SInt16 v);
    static void FrameRect(const Rect* r);
    static void EraseRect(const Rect* r);
    static void PaintRect(const Rect* r);
    static void InvertRect(const Rect* r);
    static void FrameOval(const Rect* r);
    static void EraseOval(const Rect* r);
    static void PaintOval(const Rect* r);
    static void InvertOval(const Rect* r);
    static void FrameArc(const Rect* r, SInt16 start, SInt16 arc);
    static void EraseArc(const Rect* r, SInt16 start, SInt16 arc);
    static void PaintArc(const Rect* r, SInt16 start, SInt16 arc);
    static void InvertArc(const Rect* r, SInt16 start, SInt16 arc);
};
