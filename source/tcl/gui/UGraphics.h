// QuickDraw's shape calls on the current port (gXGraphics, which must be
// set). Angles are degrees from twelve o'clock, clockwise, with a signed
// extent. The inversions invert the pixels, which is how selections show
// the highlight here.
#pragma once

#include "XGraphics.h"

class UGraphics {
public:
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
