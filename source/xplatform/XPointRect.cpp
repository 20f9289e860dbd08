/*
 * Does 16-bit integer arithmetic on points and rectangles and keeps no state; moving and resizing
 * go through Add16 and Sub16, and SectRect takes its answer from EmptyRect.
 */
#include "XPointRect.h"

#include <algorithm>

namespace {
// The sum is cut back to 16 bits through UInt16, so 32767 + 1 gives -32768.
inline SInt16 Add16(SInt16 a, SInt16 b) { return SInt16(UInt16(UInt16(a) + UInt16(b))); }
inline SInt16 Sub16(SInt16 a, SInt16 b) { return SInt16(UInt16(UInt16(a) - UInt16(b))); }
}  // namespace

void SetPt(Point* pt, SInt16 h, SInt16 v) {
    pt->h = h;
    pt->v = v;
}

Boolean EqualPt(Point a, Point b) { return a.h == b.h && a.v == b.v; }

void SetRect(Rect* r, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
}

void OffsetRect(Rect* r, SInt16 dh, SInt16 dv) {
    r->left = Add16(r->left, dh);
    r->right = Add16(r->right, dh);
    r->top = Add16(r->top, dv);
    r->bottom = Add16(r->bottom, dv);
}

// Both sides move, so the width changes by twice dh: 0 to 10 with dh 3 becomes 3 to 7. With dh 6
// the sides cross, to 6 and 4, and stay crossed.
void InsetRect(Rect* r, SInt16 dh, SInt16 dv) {
    r->left = Add16(r->left, dh);
    r->right = Sub16(r->right, dh);
    r->top = Add16(r->top, dv);
    r->bottom = Sub16(r->bottom, dv);
}

Boolean SectRect(const Rect* a, const Rect* b, Rect* result) {
    Rect r;
    r.top = std::max(a->top, b->top);
    r.left = std::max(a->left, b->left);
    r.bottom = std::min(a->bottom, b->bottom);
    r.right = std::min(a->right, b->right);
    *result = r;
    // Rectangles that only touch share no point: a right of 10 against a left of 10 gives 10 to
    // 10, so the answer is false.
    return !EmptyRect(&r);
}

void UnionRect(const Rect* a, const Rect* b, Rect* result) {
    Rect r;
    r.top = std::min(a->top, b->top);
    r.left = std::min(a->left, b->left);
    r.bottom = std::max(a->bottom, b->bottom);
    r.right = std::max(a->right, b->right);
    *result = r;
}

Boolean PtInRect(Point p, const Rect* r) {
    return r->left <= p.h && p.h < r->right && r->top <= p.v && p.v < r->bottom;
}

Boolean EqualRect(const Rect* a, const Rect* b) {
    return a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

// Crossed edges count as empty, just like equal ones.
Boolean EmptyRect(const Rect* r) { return !(r->top < r->bottom && r->left < r->right); }
