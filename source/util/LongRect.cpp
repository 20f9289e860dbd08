/*
 * Converts points and rectangles between 16-bit and 32-bit coordinates and does the arithmetic on
 * the 32-bit ones. Each function works field by field on structs the caller owns, and no state is
 * kept. Widening is exact; narrowing goes through Clamp16. Additions and subtractions go through
 * Add and Sub, so overflow wraps instead of being undefined. Rectangles are half-open: top and
 * left are inside, bottom and right are not, and PtInLongRect and EmptyLongRect both follow this.
 */
#include "LongRect.h"

#include <algorithm>

namespace {
constexpr SInt32 kMin16 = -32768;
constexpr SInt32 kMax16 = 32767;

inline SInt16 Clamp16(SInt32 x) { return SInt16(std::clamp(x, kMin16, kMax16)); }
inline Boolean In16(SInt32 x) { return x >= kMin16 && x <= kMax16; }
// 32-bit arithmetic that wraps, as the coordinates always have.
inline SInt32 Add(SInt32 a, SInt32 b) { return SInt32(UInt32(a) + UInt32(b)); }
inline SInt32 Sub(SInt32 a, SInt32 b) { return SInt32(UInt32(a) - UInt32(b)); }
}  // namespace

void QDToLongPt(const Point* pt, LongPt* lp) {
    lp->v = pt->v;
    lp->h = pt->h;
}

void LongToQDPt(const LongPt* lp, Point* pt) {
    pt->v = Clamp16(lp->v);
    pt->h = Clamp16(lp->h);
}

void SetLongPt(LongPt* lp, SInt32 h, SInt32 v) {
    lp->h = h;
    lp->v = v;
}

void AddLongPt(const LongPt* src, LongPt* dst) {
    dst->v = Add(dst->v, src->v);
    dst->h = Add(dst->h, src->h);
}

void SubLongPt(const LongPt* src, LongPt* dst) {
    dst->v = Sub(dst->v, src->v);
    dst->h = Sub(dst->h, src->h);
}

Boolean EqualLongPt(const LongPt* a, const LongPt* b) { return a->v == b->v && a->h == b->h; }

Boolean PtInQDSpace(const LongPt* lp) { return In16(lp->v) && In16(lp->h); }

void QDToLongRect(const Rect* r, LongRect* lr) {
    lr->top = r->top;
    lr->left = r->left;
    lr->bottom = r->bottom;
    lr->right = r->right;
}

// Each edge is clamped on its own, so a rectangle wholly out of range collapses: left 40000 and
// right 50000 both become 32767.
void LongToQDRect(const LongRect* lr, Rect* r) {
    r->top = Clamp16(lr->top);
    r->left = Clamp16(lr->left);
    r->bottom = Clamp16(lr->bottom);
    r->right = Clamp16(lr->right);
}

void SetLongRect(LongRect* lr, SInt32 left, SInt32 top, SInt32 right, SInt32 bottom) {
    lr->top = top;
    lr->left = left;
    lr->bottom = bottom;
    lr->right = right;
}

void OffsetLongRect(LongRect* lr, SInt32 dh, SInt32 dv) {
    lr->left = Add(lr->left, dh);
    lr->right = Add(lr->right, dh);
    lr->top = Add(lr->top, dv);
    lr->bottom = Add(lr->bottom, dv);
}

// Positive amounts shrink, negative ones grow. Nothing stops edges from crossing: 0 to 10 inset by
// 6 becomes 6 to 4, which EmptyLongRect reports as empty.
void InsetLongRect(LongRect* lr, SInt32 dh, SInt32 dv) {
    lr->left = Add(lr->left, dh);
    lr->right = Sub(lr->right, dh);
    lr->top = Add(lr->top, dv);
    lr->bottom = Sub(lr->bottom, dv);
}

Boolean SectLongRect(const LongRect* a, const LongRect* b, LongRect* dst) {
    // Built in a local in field order (top, left, bottom, right), so dst is written only after
    // both inputs are read. Spans 0 to 10 and 20 to 30 give 20 to 10, an empty result.
    LongRect r = {std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
                  std::min(a->right, b->right)};
    *dst = r;
    return !EmptyLongRect(&r);
}

void UnionLongRect(const LongRect* a, const LongRect* b, LongRect* dst) {
    LongRect r = {std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
                  std::max(a->right, b->right)};
    *dst = r;
}

Boolean PtInLongRect(const LongPt* lp, const LongRect* lr) {
    return lr->left <= lp->h && lp->h < lr->right && lr->top <= lp->v && lp->v < lr->bottom;
}

// The larger coordinates become the excluded edges, so points sharing a row or column give an
// empty rectangle.
void Pt2LongRect(const LongPt* a, const LongPt* b, LongRect* lr) {
    LongRect r = {std::min(a->v, b->v), std::min(a->h, b->h), std::max(a->v, b->v), std::max(a->h, b->h)};
    *lr = r;
}

Boolean EqualLongRect(const LongRect* a, const LongRect* b) {
    return a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

Boolean EmptyLongRect(const LongRect* lr) { return !(lr->top < lr->bottom && lr->left < lr->right); }

Boolean RectInQDSpace(const LongRect* lr) {
    return In16(lr->top) && In16(lr->left) && In16(lr->bottom) && In16(lr->right);
}
