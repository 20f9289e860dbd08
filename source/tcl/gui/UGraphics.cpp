#include "UGraphics.h"

#include "XPlatform.h"
#include "XQtGraphics.h"
#include "XQtPort.h"

namespace {

XQtPort& Current() {
    XAssertText(gXGraphics, "currentPort != NULL");
    return *XQtGraphics::PortOf(gXGraphics);
}

}  // namespace

void UGraphics::MoveTo(SInt16 h, SInt16 v) { Current().MoveTo(h, v); }
void UGraphics::LineTo(SInt16 h, SInt16 v) { Current().LineTo(h, v); }
void UGraphics::FrameRect(const Rect* r) { Current().FrameRect(r); }
void UGraphics::EraseRect(const Rect* r) { Current().EraseRect(r); }
void UGraphics::PaintRect(const Rect* r) { Current().PaintRect(r); }
void UGraphics::InvertRect(const Rect* r) { Current().InvertRect(r); }
void UGraphics::FrameOval(const Rect* r) { Current().FrameOval(r); }
void UGraphics::EraseOval(const Rect* r) { Current().EraseOval(r); }
void UGraphics::PaintOval(const Rect* r) { Current().PaintOval(r); }
void UGraphics::InvertOval(const Rect* r) { Current().InvertOval(r); }
void UGraphics::FrameArc(const Rect* r, SInt16 start, SInt16 arc) { Current().FrameArc(r, start, arc); }
void UGraphics::EraseArc(const Rect* r, SInt16 start, SInt16 arc) { Current().EraseArc(r, start, arc); }
void UGraphics::PaintArc(const Rect* r, SInt16 start, SInt16 arc) { Current().PaintArc(r, start, arc); }
void UGraphics::InvertArc(const Rect* r, SInt16 start, SInt16 arc) { Current().InvertArc(r, start, arc); }
