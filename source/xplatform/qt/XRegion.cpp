// The region handle's block holds the QRegion object itself (one pointer
// to Qt's shared data), made in place by NewRgn and destroyed by
// DisposeRgn, so the handle stays the plain Handle the framework passes
// around and no Qt type shows in the header.
#include "XRegion.h"

#include <QRegion>
#include <new>

#include "XRegionQt.h"
#include "XMemory.h"
#include "XPlatform.h"

QRegion& QRegionOf(RgnHandle rgn) {
    XAssert(rgn);
    XAssert(*rgn);  // a region already disposed
    return *std::launder(reinterpret_cast<QRegion*>(*rgn));
}

namespace {

QRegion& Of(RgnHandle rgn) { return QRegionOf(rgn); }

QRect RegionQRect(const Rect* r) { return QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1)); }

}  // namespace

RgnHandle NewRgn() {
    static_assert(alignof(QRegion) <= 16, "a handle's bytes are 16-byte aligned");
    Handle rgn = XNewHandle(SInt32(sizeof(QRegion)));
    XThrowIfNULL(rgn);
    new (*rgn) QRegion;
    return rgn;
}

void DisposeRgn(RgnHandle rgn) {
    Of(rgn).~QRegion();
    XDisposeHandle(rgn);
}

void SetEmptyRgn(RgnHandle rgn) { Of(rgn) = QRegion(); }

void RectRgn(RgnHandle rgn, const Rect* r) {
    XAssert(r);
    // QRegion keeps an empty rectangle as nothing, as QuickDraw does.
    Of(rgn) = r->right > r->left && r->bottom > r->top ? QRegion(RegionQRect(r)) : QRegion();
}

void CopyRgn(RgnHandle from, RgnHandle to) { Of(to) = Of(from); }

void OffsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv) { Of(rgn).translate(dh, dv); }

void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle result) { Of(result) = Of(a).united(Of(b)); }

void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle result) { Of(result) = Of(a).subtracted(Of(b)); }

void SectRgn(RgnHandle a, RgnHandle b, RgnHandle result) { Of(result) = Of(a).intersected(Of(b)); }

Boolean EmptyRgn(RgnHandle rgn) { return Of(rgn).isEmpty(); }

Boolean EqualRgn(RgnHandle a, RgnHandle b) { return Of(a) == Of(b); }

Boolean PtInRgn(Point p, RgnHandle rgn) { return Of(rgn).contains(QPoint(p.h, p.v)); }

Boolean RectInRgn(const Rect* r, RgnHandle rgn) {
    XAssert(r);
    if (r->right <= r->left || r->bottom <= r->top) return FALSE;
    return Of(rgn).intersects(RegionQRect(r));
}

Boolean IsRegionRectangular(RgnHandle rgn) { return Of(rgn).rectCount() == 1; }

Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds) {
    XAssert(bounds);
    QRect b = Of(rgn).boundingRect();
    if (b.isEmpty())
        *bounds = Rect{0, 0, 0, 0};
    else
        *bounds = Rect{SInt16(b.top()), SInt16(b.left()), SInt16(b.bottom() + 1), SInt16(b.right() + 1)};
    return bounds;
}
