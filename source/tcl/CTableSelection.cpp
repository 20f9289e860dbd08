// Cell sets in bands: every operation is one merge of two band lists.
#include "CTableSelection.h"

#include <algorithm>

#include "XPlatform.h"

void CTableSelection::ITableSelection() { itsBands.clear(); }

// ---------------------------------------------------------------------------
// Questions

Boolean CTableSelection::Contains(const LongPt* cell) const {
    // Finds the first band that ends below the row, which may still start below it. With bands
    // 2..5 and 8..10 (bottoms excluded), row 6 finds the second one, and the test on top rejects
    // it.
    auto band = std::upper_bound(itsBands.begin(), itsBands.end(), cell->v,
                                 [](SInt32 row, const Band& b) { return row < b.bottom; });
    if (band == itsBands.end() || cell->v < band->top) return FALSE;
    auto span = std::upper_bound(band->spans.begin(), band->spans.end(), cell->h,
                                 [](SInt32 col, const std::pair<SInt32, SInt32>& s) { return col < s.second; });
    return span != band->spans.end() && cell->h >= span->first;
}

Boolean CTableSelection::IsRectangular() const {
    // Counting is enough because a rectangle has just one form in the bands: touching spans, and
    // touching bands with equal spans, are already joined.
    return itsBands.empty() || (itsBands.size() == 1 && itsBands.front().spans.size() == 1);
}

void CTableSelection::GetBounds(LongRect* cells) const {
    *cells = LongRect{0, 0, 0, 0};
    if (itsBands.empty()) return;
    // Bands are sorted, so the first and last give the rows. The widest columns may be in any
    // band, hence the loop.
    cells->top = itsBands.front().top;
    cells->bottom = itsBands.back().bottom;
    cells->left = itsBands.front().spans.front().first;
    cells->right = itsBands.front().spans.back().second;
    for (const Band& b : itsBands) {
        cells->left = std::min(cells->left, b.spans.front().first);
        cells->right = std::max(cells->right, b.spans.back().second);
    }
}

SInt64 CTableSelection::CountCells() const {
    // Widened before the multiplication: 100,000 rows by 100,000 columns is 10,000,000,000 cells,
    // too many for 32 bits.
    SInt64 count = 0;
    for (const Band& b : itsBands)
        for (const auto& s : b.spans) count += SInt64(b.bottom - b.top) * (s.second - s.first);
    return count;
}

Boolean CTableSelection::Equals(const CTableSelection* sel) const {
    XAssertText(sel, "sel");
    if (itsBands.size() != sel->itsBands.size()) return FALSE;
    for (size_t i = 0; i < itsBands.size(); ++i) {
        const Band &a = itsBands[i], &b = sel->itsBands[i];
        if (a.top != b.top || a.bottom != b.bottom || a.spans != b.spans) return FALSE;
    }
    return TRUE;
}

std::vector<LongRect> CTableSelection::GetRects() const {
    std::vector<LongRect> rects;
    for (const Band& b : itsBands)
        for (const auto& s : b.spans) rects.push_back(LongRect{b.top, s.first, b.bottom, s.second});
    return rects;
}

// The function must not change this selection, since the loops hold references into its bands.
// Rows run outside spans, so a row is finished across all its spans before the next begins.
void CTableSelection::ForEachCell(const std::function<Boolean(const LongPt& cell)>& fn) const {
    for (const Band& b : itsBands)
        for (SInt32 row = b.top; row < b.bottom; ++row)
            for (const auto& s : b.spans)
                for (SInt32 col = s.first; col < s.second; ++col)
                    if (!fn(LongPt{row, col})) return;
}

// Take one band of rows 2..5 (5 excluded) with spans 3..6 and 9..12. From row 2, column 7 the
// answer is row 2, column 9; from row 2, column 12 it is row 3, column 3; from row 4, column 12
// there is none.
Boolean CTableSelection::FirstCellFrom(const LongPt* from, LongPt* found) const {
    for (const Band& b : itsBands) {
        if (b.bottom <= from->v) continue;
        if (b.top > from->v) {
            *found = LongPt{b.top, b.spans.front().first};
            return TRUE;
        }
        // The band holds the starting row: a span at or right of the
        // column there, else the band's next row from its first column.
        for (const auto& s : b.spans)
            if (s.second > from->h) {
                *found = LongPt{from->v, std::max(s.first, from->h)};
                return TRUE;
            }
        // The row is used up. If it was the band's last, the loop goes on to the next band, which
        // starts lower and is taken by the test on top.
        if (from->v + 1 < b.bottom) {
            *found = LongPt{from->v + 1, b.spans.front().first};
            return TRUE;
        }
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Changes

std::vector<CTableSelection::Band> CTableSelection::BandsOf(const LongRect* cells) {
    // An empty range gives no band at all, never a band without cells. Adding it changes nothing,
    // and intersecting with it empties the set.
    if (EmptyLongRect(cells)) return {};
    return {Band{cells->top, cells->bottom, Spans{{cells->left, cells->right}}}};
}

void CTableSelection::SetRect(const LongRect* cells) { itsBands = BandsOf(cells); }

void CTableSelection::Copy(const CTableSelection* sel) {
    XAssertText(sel, "sel");
    if (sel != this) itsBands = sel->itsBands;
}

void CTableSelection::Add(const CTableSelection* sel) {
    XAssertText(sel, "sel");
    // The argument may be this same selection, as Combine replaces itsBands only after reading
    // both lists.
    Combine(sel->itsBands, kUnion);
}

void CTableSelection::Subtract(const CTableSelection* sel) {
    XAssertText(sel, "sel");
    Combine(sel->itsBands, kDifference);
}

void CTableSelection::Intersect(const CTableSelection* sel) {
    XAssertText(sel, "sel");
    Combine(sel->itsBands, kIntersection);
}

void CTableSelection::Exclude(const CTableSelection* sel) {
    XAssertText(sel, "sel");
    Combine(sel->itsBands, kExclusion);
}

void CTableSelection::AddRect(const LongRect* cells) { Combine(BandsOf(cells), kUnion); }
void CTableSelection::SubtractRect(const LongRect* cells) { Combine(BandsOf(cells), kDifference); }
void CTableSelection::IntersectRect(const LongRect* cells) { Combine(BandsOf(cells), kIntersection); }

// One shift for all keeps the order and the gaps, so no merge is needed. The shifted edges must
// still fit in 32 bits.
void CTableSelection::Offset(SInt32 columns, SInt32 rows) {
    for (Band& b : itsBands) {
        b.top += rows;
        b.bottom += rows;
        for (auto& s : b.spans) {
            s.first += columns;
            s.second += columns;
        }
    }
}

// ---------------------------------------------------------------------------
// The merge

namespace {

// The case numbers follow the order of the Op enumerators, so the two must change together.
Boolean CTableSelectionApply(int op, Boolean a, Boolean b) {
    switch (op) {
        case 0: return a || b;   // union
        case 1: return a && !b;  // difference
        case 2: return a && b;   // intersection
        default: return a != b;  // exclusion
    }
}

}  // namespace

// Cuts the row at every span edge and decides each piece by itself. For 2..6 and 4..9 the edges
// are 2, 4, 6, 9: a union keeps all three pieces and joins them to 2..9, while an exclusion drops
// the middle one and leaves 2..4 and 6..9.
CTableSelection::Spans CTableSelection::CombineSpans(const Spans& a, const Spans& b, Op op) {
    std::vector<SInt32> edges;
    edges.reserve(2 * (a.size() + b.size()));
    for (const auto& s : a) edges.insert(edges.end(), {s.first, s.second});
    for (const auto& s : b) edges.insert(edges.end(), {s.first, s.second});
    std::sort(edges.begin(), edges.end());
    // Shared edges would otherwise give pieces of no width.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    Spans out;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        SInt32 x0 = edges[i], x1 = edges[i + 1];
        while (ia < a.size() && a[ia].second <= x0) ++ia;
        while (ib < b.size() && b[ib].second <= x0) ++ib;
        // No edge lies between x0 and x1, so what holds at x0 holds for the whole piece. The
        // indexes only move forward, as both lists are sorted.
        Boolean inA = ia < a.size() && a[ia].first <= x0;
        Boolean inB = ib < b.size() && b[ib].first <= x0;
        if (!CTableSelectionApply(op, inA, inB)) continue;
        // Joining touching pieces keeps the one-form rule that Equals and IsRectangular count on.
        if (!out.empty() && out.back().second == x0)
            out.back().second = x1;
        else
            out.emplace_back(x0, x1);
    }
    return out;
}

// Does with rows what CombineSpans does with columns. Uniting rows 0..4 with columns 0..3 and rows
// 2..6 with columns 3..5 gives three bands: 0..2 with 0..3, 2..4 with 0..5, and 4..6 with 3..5.
void CTableSelection::Combine(const std::vector<Band>& other, Op op) {
    const std::vector<Band>& mine = itsBands;
    std::vector<SInt32> edges;
    edges.reserve(2 * (mine.size() + other.size()));
    for (const Band& b : mine) edges.insert(edges.end(), {b.top, b.bottom});
    for (const Band& b : other) edges.insert(edges.end(), {b.top, b.bottom});
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // Stands in for a side that has no band in the strip, so that a and b can be references
    // without copying spans.
    static const Spans kNone;
    std::vector<Band> out;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        SInt32 y0 = edges[i], y1 = edges[i + 1];
        while (ia < mine.size() && mine[ia].bottom <= y0) ++ia;
        while (ib < other.size() && other[ib].bottom <= y0) ++ib;
        const Spans& a = ia < mine.size() && mine[ia].top <= y0 ? mine[ia].spans : kNone;
        const Spans& b = ib < other.size() && other[ib].top <= y0 ? other[ib].spans : kNone;
        Spans spans = CombineSpans(a, b, op);
        // A band without spans must not be stored: GetBounds and FirstCellFrom take the first span
        // unchecked.
        if (spans.empty()) continue;
        // Rows next to each other with the same spans are one band.
        if (!out.empty() && out.back().bottom == y0 && out.back().spans == spans)
            out.back().bottom = y1;
        else
            out.push_back(Band{y0, y1, std::move(spans)});
    }
    // Last, because mine refers to itsBands; an exception before this leaves the set as it was.
    itsBands = std::move(out);
}
