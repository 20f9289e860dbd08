/*
 * Gives new vertices a place on the map, in three columns around the visible centre: devices west,
 * or east when they carry the subnet scan attribute, and networks in the middle. Place drives the
 * work: NextPlace offers the column's places in turn, IsFree tests them against the window and the
 * other vertices, and FindFreeNearCentre searches around the centre when the column yields
 * nothing. The columns are the state kept between calls, so a place once given is not offered
 * again until Reset clears them or the column starts over.
 */
#include "CNetworkDecorator.h"

#include <algorithm>
#include <cstdlib>

#include "CInternetPane.h"
#include "LongRect.h"
#include "CNetworkPane.h"
#include "CRouter.h"
#include "CRouterPane.h"

void CNetworkDecorator::INetworkDecorator(CInternetPane* pane) { itsPane = pane; }

void CSimpleNetworkDecorator::ISimpleNetworkDecorator(CInternetPane* pane) {
    XAssertText(pane, "internetPane != NULL");
    INetworkDecorator(pane);
    Reset();
}

void CSimpleNetworkDecorator::Reset() { itsWest = itsEast = itsCentre = Column(); }

void CSimpleNetworkDecorator::PlaceNewRouter(CRouterPane* v) {
    XAssertText(v, "rPane != NULL");
    CRouter* r = v->GetRouter();
    XAssertText(r, "r");
    if (r->HasAttribute(CRouter::kAttrFoundBySubnetScan))
        Place(&itsEast, kEast, v);
    else
        Place(&itsWest, kWest, v);
}

void CSimpleNetworkDecorator::PlaceNewNetwork(CNetworkPane* v) {
    XAssertText(v, "nPane != NULL");
    Place(&itsCentre, kCentre, v);
}

// Advances the column it is given and returns an upper left corner. The first place is centred,
// even ones go above, odd ones below: with the centre at v 100 and vertices 32 high, the first
// spans 84 to 116, the second starts at 84 - kGap - 32, the third at 116 + kGap. The column's x is
// the right edge in the west, the left edge in the east and the middle in the centre.
Point CSimpleNetworkDecorator::NextPlace(Column* column, Side side, SInt16 w, SInt16 h) {
    // Halves toward zero, as 16-bit division gives them.
    auto half = [](SInt32 n) { return n / 2; };
    SInt32 top;
    SInt32 count = SInt32(column->count) + 1;
    if (count == 1) {
        Point c = itsPane->GetVisibleCenter();
        SInt32 x = side == kWest ? c.h - kSideOffset : side == kEast ? c.h + kSideOffset : c.h;
        top = c.v - half(h);
        column->top = SInt16(top);
        column->bottom = SInt16(top + h);
        column->x = SInt16(x);
    } else if (count % 2 == 0) {
        top = SInt32(column->top) - kGap - h;
    } else {
        top = SInt32(column->bottom) + kGap;
    }
    // Past the 16-bit plane the column starts over on the centre line,
    // further out.
    if (top < -32768 || top + h > 32767) {
        Point c = itsPane->GetVisibleCenter();
        SInt32 x = SInt32(column->x) + (side == kWest ? -kColumnStep : kColumnStep);
        // At the rim x stops where a vertex of this width still fits: in the west x - w is then
        // -32768.
        if (x < -32768 || x > 32767) x = side == kWest ? -32768 + w : 32767 - w;
        count = 1;
        top = c.v - half(h);
        column->top = SInt16(top);
        column->bottom = SInt16(top + h);
        column->x = SInt16(x);
    } else if (count % 2 == 0) {
        column->top = SInt16(top);
    } else if (count > 1) {
        column->bottom = SInt16(top + h);
    }
    column->count = SInt16(count);
    SInt32 left = side == kWest ? column->x - w : side == kEast ? column->x : column->x - half(w);
    return Point{SInt16(top), SInt16(std::clamp<SInt32>(left, -32768, 32767 - w))};
}

void CSimpleNetworkDecorator::Place(Column* column, Side side, CVertexPane* v) {
    SInt16 w, h;
    v->GetSize(&w, &h);
    // The column keeps only the places it gave: one passed over because
    // it was taken stays the column's, so the next vertex does not try it
    // again; the places looked at past the one taken are forgotten.
    Column first = *column;
    const Point parts = NextPlace(&first, side, w, h);
    Point spot = parts;
    Boolean found = IsFree(v, spot);
    Column next = first;
    // Looks ahead on next alone; first moves up only on success. If places 4 and 5 are taken and 6
    // is free, the column is stored with count 6.
    for (SInt32 tries = 0; !found && tries < kColumnTries; ++tries) {
        spot = NextPlace(&next, side, w, h);
        // Once the column starts over further out, it has left the view.
        if (next.count == 1) break;
        if (IsFree(v, spot)) {
            found = TRUE;
            first = next;
        }
    }
    *column = first;
    // By now spot may hold a rejected place, so with nothing free anywhere the vertex goes back to
    // the first place offered, even if that is taken.
    if (!found && !FindFreeNearCentre(v, &spot)) spot = parts;
    v->SetUpperLeft(spot.h, spot.v);
}

namespace {

// What a vertex takes on the map: its frame and, around an icon or a
// wire, its label.
LongRect BoxAt(CVertexPane* v, Point upperLeft) {
    SInt16 w, h;
    v->GetSize(&w, &h);
    Rect frame = {upperLeft.v, upperLeft.h, SInt16(std::min<SInt32>(SInt32(upperLeft.v) + h, 32767)),
                  SInt16(std::min<SInt32>(SInt32(upperLeft.h) + w, 32767))};
    LongRect box = {frame.top, frame.left, frame.bottom, frame.right};
    if (CPaneBorder* border = v->GetBorder()) {
        Rect r = frame;
        border->CalcBorderRect(&r);
        box = {std::min<SInt32>(box.top, r.top), std::min<SInt32>(box.left, r.left),
               std::max<SInt32>(box.bottom, r.bottom), std::max<SInt32>(box.right, r.right)};
    }
    return box;
}

// Boxes that only share an edge do not meet: a right of 52 and a left of 52 are apart.
Boolean Meet(const LongRect& a, const LongRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

Boolean CSimpleNetworkDecorator::IsFree(CVertexPane* v, Point spot) {
    LongRect box = BoxAt(v, spot);
    LongRect frame;
    itsPane->GetFrame(&frame);
    // A pane with an empty frame sets no bounds, so only the other vertices count then.
    if (frame.right > frame.left && frame.bottom > frame.top &&
        (box.left < frame.left || box.top < frame.top || box.right > frame.right || box.bottom > frame.bottom))
        return FALSE;
    // A little room around it, less than the column's gap.
    box = {box.top - 2, box.left - 2, box.bottom + 2, box.right + 2};
    for (SInt32 n = 1, count = itsPane->GetNumVertices(); n <= count; ++n) {
        CVertexPane* other = itsPane->GetNthVertex(n);
        // Hidden vertices and those that show neither a device nor a network may be covered.
        if (!other || other == v || !other->IsVisible() || (!other->GetRouter() && !other->GetNetwork())) continue;
        if (Meet(box, BoxAt(other, other->GetUpperLeft()))) return FALSE;
    }
    return TRUE;
}

// Tries a grid of cells in square rings, from the centre cell outward, so a nearer ring wins. On
// failure spot is left untouched.
Boolean CSimpleNetworkDecorator::FindFreeNearCentre(CVertexPane* v, Point* spot) {
    SInt16 w, h;
    v->GetSize(&w, &h);
    const Point c = itsPane->GetVisibleCenter();
    LongRect frame;
    itsPane->GetFrame(&frame);
    const Boolean inWindow = frame.right > frame.left && frame.bottom > frame.top;
    const SInt32 stepH = SInt32(w) + kGap, stepV = SInt32(h) + kGap;
    const SInt32 left0 = SInt32(c.h) - w / 2, top0 = SInt32(c.v) - h / 2;
    // In a window the rings go on until one lies wholly out of view.
    for (SInt32 ring = 0; ring <= (inWindow ? kMaxRings : kMaxRingsWithoutWindow); ++ring) {
        Boolean inView = FALSE;
        for (SInt32 j = -ring; j <= ring; ++j)
            for (SInt32 i = -ring; i <= ring; ++i) {
                // Only the rim of the square is new: ring 2 tries 16 of its 25 cells, as the inner
                // 9 belong to rings 0 and 1.
                if (std::abs(i) != ring && std::abs(j) != ring) continue;
                const SInt32 left = left0 + i * stepH, top = top0 + j * stepV;
                if (left < -32768 || top < -32768 || left + w > 32767 || top + h > 32767) continue;
                if (inWindow && (left < frame.left || top < frame.top || left + w > frame.right || top + h > frame.bottom))
                    continue;
                // Set for a taken cell too: a ring full of vertices must not end the search, only
                // one that is out of view.
                inView = TRUE;
                const Point at = {SInt16(top), SInt16(left)};
                if (IsFree(v, at)) {
                    *spot = at;
                    return TRUE;
                }
            }
        if (inWindow && !inView) break;
    }
    return FALSE;
}
