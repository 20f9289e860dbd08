/*
 * Forwards each shape call to the port gXGraphics names at that moment, looked up anew through
 * Current, so a caller may switch ports between calls. Polygons are plain handles: NewPolygon
 * copies the corners in, PolygonCorners recovers their number from the handle's size, and the
 * drawing calls read the points straight from the block. The caller ends a polygon's life with
 * KillPoly.
 */
#include "UGraphics.h"

#include <cstring>

#include "XMemory.h"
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

// ---------------------------------------------------------------------------
// Polygons

namespace {

SInt16 PolygonCorners(PolyHandle poly) {
    // No count is stored, so resizing the handle changes the polygon. A null or emptied handle
    // counts as no corners.
    return poly && *poly ? SInt16(XGetHandleSize(poly) / SInt32(sizeof(Point))) : 0;
}

}  // namespace

PolyHandle UGraphics::NewPolygon(const Point* corners, SInt16 count) {
    // A negative count gives an empty polygon rather than a negative size.
    if (count < 0) count = 0;
    PolyHandle poly = XNewHandle(SInt32(count) * SInt32(sizeof(Point)));
    if (poly && count > 0) memcpy(*poly, corners, size_t(count) * sizeof(Point));
    return poly;
}

void UGraphics::KillPoly(PolyHandle poly) {
    // The caller's variable keeps the old value and must not be used afterwards.
    if (poly) XDisposeHandle(poly);
}

void UGraphics::FramePoly(PolyHandle poly) {
    const SInt16 n = PolygonCorners(poly);
    if (n < 2) return;
    const Point* p = reinterpret_cast<const Point*>(*poly);
    const Point first = p[0];
    XQtPort& port = Current();
    port.MoveTo(first.h, first.v);
    for (SInt16 i = 1; i < n; ++i) {
        // Fetched again each round, as the block may move during the drawing; the first corner is
        // held as a copy for the closing line.
        p = reinterpret_cast<const Point*>(*poly);
        port.LineTo(p[i].h, p[i].v);
    }
    port.LineTo(first.h, first.v);
}

void UGraphics::PaintPoly(PolyHandle poly) {
    // Without corners the port is not looked up, so an empty polygon needs no current port.
    if (SInt16 n = PolygonCorners(poly)) Current().PaintPolygon(reinterpret_cast<const Point*>(*poly), n);
}

void UGraphics::ErasePoly(PolyHandle poly) {
    if (SInt16 n = PolygonCorners(poly)) Current().ErasePolygon(reinterpret_cast<const Point*>(*poly), n);
}

void UGraphics::FrameRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight) {
    Current().FrameRoundRect(r, ovalWidth, ovalHeight);
}
