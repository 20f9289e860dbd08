// The cells a table has selected: any set of cells, not only a rectangle.
// A cell is a 32-bit point (v the row, h the column, both 0-based); a range
// of cells a LongRect whose top/left is the first row/column and whose
// bottom/right lies one past the last. Indexes are full 32-bit values.
//
// The set is kept in bands, as a window system keeps a region: each band
// covers the rows top..bottom - 1 and holds the same column spans on every
// one of them; bands are sorted and never touch with equal spans, spans
// are sorted and never touch. So a whole table selected is one band of one
// span whatever its size, and two sets of the same cells are equal
// field by field.
//
// The rectangles of a set (its bands crossed with their spans) are
// disjoint and come in reading order of their top-left cells: a caller
// that inverts each of them once inverts every cell of the set exactly
// once. The operations that take another selection assert "sel"
// (source/tcl/CTableSelection).
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "CObject.h"
#include "LongRect.h"

class CTableSelection : public CObject {
public:
    // Empty.
    void ITableSelection();

    Boolean Contains(const LongPt* cell) const;
    Boolean IsEmpty() const { return itsBands.empty(); }
    // One rectangle of cells, or none.
    Boolean IsRectangular() const;
    // The smallest range holding every cell; the empty range (all 0) for
    // an empty set.
    void GetBounds(LongRect* cells) const;
    SInt64 CountCells() const;

    void SetEmpty() { itsBands.clear(); }
    // The cells of the range; an empty range empties the set.
    void SetRect(const LongRect* cells);
    void Copy(const CTableSelection* sel);
    void Add(const CTableSelection* sel);
    void Subtract(const CTableSelection* sel);
    void Intersect(const CTableSelection* sel);
    // The cells in exactly one of the two sets: what changes when one
    // selection becomes the other.
    void Exclude(const CTableSelection* sel);
    void AddRect(const LongRect* cells);
    void SubtractRect(const LongRect* cells);
    void IntersectRect(const LongRect* cells);
    // Every cell moves by that many columns and rows.
    void Offset(SInt32 columns, SInt32 rows);
    Boolean Equals(const CTableSelection* sel) const;

    // The disjoint rectangles of the set, in reading order.
    std::vector<LongRect> GetRects() const;
    // Every cell, in reading order (row by row, left to right); stops when
    // the function answers FALSE.
    void ForEachCell(const std::function<Boolean(const LongPt& cell)>& fn) const;
    // The first cell of the set at or after the given one in reading
    // order; FALSE when none.
    Boolean FirstCellFrom(const LongPt* from, LongPt* found) const;

protected:
    ~CTableSelection() override = default;

private:
    typedef std::vector<std::pair<SInt32, SInt32>> Spans;  // [left, right)
    struct Band {
        SInt32 top;
        SInt32 bottom;
        Spans spans;
    };
    enum Op { kUnion, kDifference, kIntersection, kExclusion };

    void Combine(const std::vector<Band>& other, Op op);
    static Spans CombineSpans(const Spans& a, const Spans& b, Op op);
    static std::vector<Band> BandsOf(const LongRect* cells);

    std::vector<Band> itsBands;
};
