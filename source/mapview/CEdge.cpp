/*
 * Keeps one line between two vertices of a graph and works out where it runs, how it is drawn,
 * which areas to redraw and how it is saved. GetEndPoints finds where the line meets its vertices
 * and AdjustMultiEndPoints moves it sideways when several edges join the same pair; hit testing,
 * drawing and redrawing all build on these two. Points stay in graph coordinates until ToDrawing
 * converts them. GetLinePieces and GetLabelBounds must cover everything Draw paints, because
 * Refresh invalidates by them and Draw skips its work by them. Changes that can move or shrink the
 * picture therefore refresh both before and after.
 */
#include "CEdge.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CColorDefinitions.h"
#include "CGraphPane.h"
#include "CStream.h"
#include "CTQFileSaver.h"
#include "CVertexPane.h"
#include "RObjectCounter.h"
#include "SKMeasuringFont.h"
#include "UGraphGeometry.h"
#include "UResource.h"
#include "UTQFileFormat.h"
#include "XByteOrder.h"
#include "XGraphics.h"
#include "XMemory.h"

#undef XSOURCE_FILE
#define XSOURCE_FILE "source/gui/CEdge"

using namespace UGraphGeometry;

// Shared by all edges; negative means not looked up yet. GetMultiEdgeOffset fills it once.
SInt16 CEdge::cMultiEdgeOffset = -1;

namespace {

// One byte a row from the top; set bits draw in the foreground colour.
constexpr Pattern kHDottedPat = {{0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88}};
// The V patterns switch whole rows on and off. A steep thin line in an H pattern, whose rows are
// all alike, would stay in one column and come out solid or not at all.
constexpr Pattern kVDottedPat = {{0xFF, 0, 0, 0, 0xFF, 0, 0, 0}};
constexpr Pattern kHDashedPat = {{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}};
constexpr Pattern kVDashedPat = {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}};
constexpr Pattern kHSparseDottedPat = {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}};
constexpr Pattern kVSparseDottedPat = {{0xFF, 0, 0, 0, 0, 0, 0, 0}};

// Stands in when the resource is absent, too short or negative.
constexpr SInt16 kDefaultMultiEdgeOffset = 10;
// A pen wider than this from a file would cost a brush of its square on
// every line drawn; no edge is drawn wider.
constexpr SInt16 kMaxPen = 64;
constexpr SInt16 kLabelFont = 3, kLabelSize = 9;

// Moves a point up and left by d. The pen hangs right and down from its point, so half the pen's
// size centres the stroke on the line.
Point Offset(Point p, SInt16 d) { return Point{SInt16(p.v - d), SInt16(p.h - d)}; }

void Line(Point from, Point to) {
    gXGraphics->MoveTo(from.h, from.v);
    gXGraphics->LineTo(to.h, to.v);
}

}  // namespace

void CEdge::IEdge(CGraphPane* graph, CLink* link, CVertexPane* v1, CVertexPane* v2) {
    ICollaborator();
    // One counter for all edges; SaveXML writes the number as the edge's id.
    static RObjectCounter sObjectIDs;
    itsObjectID = sObjectIDs.Next();
    itsGraph = graph;
    itsLink = link;
    itsV1 = v1;
    itsV2 = v2;
    // Called for its side effect: AdjustMultiEndPoints reads cMultiEdgeOffset directly and spreads
    // nothing while it is negative.
    GetMultiEdgeOffset();
}

// Answers NULL for a vertex that is not an end of this edge.
CVertexPane* CEdge::OtherEnd(const CVertexPane* v) const {
    if (v == itsV1) return itsV2;
    if (v == itsV2) return itsV1;
    return nullptr;
}

// Leaves that end NULL. Draw, Contains, GetOutlineEnds and Refresh then do nothing, while
// GetEndPoints asserts both ends, so callers must check first.
void CEdge::ForgetEnd(const CVertexPane* v) {
    if (itsV1 == v) itsV1 = nullptr;
    if (itsV2 == v) itsV2 = nullptr;
}

void CEdge::Show() {
    // An edge with both ends stays hidden until both are visible.
    if (itsV1 && itsV2 && (!itsV1->IsVisible() || !itsV2->IsVisible())) return;
    if (itsVisible) return;
    // Set before Refresh, which ignores a hidden edge. Hide refreshes first and clears the flag
    // afterwards for the same reason.
    itsVisible = TRUE;
    Refresh();
}

void CEdge::Hide() {
    if (!itsVisible) return;
    Refresh();
    itsVisible = FALSE;
}

// Moves one end to a vertex that is not yet an end of this edge; the other end stays. The old
// bundle is dealt with while the old ends are still stored, and the new one only after newEnd has
// the edge in its list.
void CEdge::MoveEndpoint(CVertexPane* oldEnd, CVertexPane* newEnd, Boolean broadcast) {
    if (oldEnd == newEnd) return;
    XAssertText(oldEnd && newEnd, "oldEnd && newEnd");
    XAssertText(IsConnected(oldEnd) && !IsConnected(newEnd), "IsConnected(oldEnd) && !IsConnected(newEnd)");
    XAssertText(itsV1 && itsV2, "itsV1 && itsV2");
    Refresh();
    // The edges left behind are numbered again without this one: in a bundle of three, the other
    // two become 1 and 2 of 2.
    if (itsMultiEdgeMax > 1) itsV1->IndexEdgesTo(itsV2, SInt16(itsMultiEdgeMax - 1), this);
    oldEnd->RemoveEdge(this);
    if (itsV1 == oldEnd)
        itsV1 = newEnd;
    else
        itsV2 = newEnd;
    // The edge stands alone until the count below finds others between the new pair.
    itsMultiEdgeMax = 1;
    itsMultiEdgeIndex = 1;
    newEnd->AddEdge(this);
    // An edge shows only while both its ends do.
    if (!newEnd->IsVisible()) Hide();
    // This edge is in the count already, so only a count above 1 makes a bundle.
    SInt32 c = itsV1->CountEdgesTo(itsV2);
    if (c > 1) itsV1->IndexEdgesTo(itsV2, SInt16(std::min<SInt32>(c, 32767)), nullptr);
    if (broadcast) {
        // The record lives on the stack, so receivers may use it only during the broadcast.
        EndMove record = {this, oldEnd, newEnd};
        itsGraph->BroadcastTarnChange(0x1234002F, &record);
    }
    Refresh();
    itsGraph->TopologyChange();
}

// ---------------------------------------------------------------------------
// Attributes

// A thinner line leaves the old one's pixels to be drawn again: each
// change refreshes what the edge covered before and covers now.
Boolean CEdge::SetThickness(SInt16 v) {
    if (v == itsThickness) return FALSE;
    Refresh();
    itsThickness = v;
    Refresh();
    return TRUE;
}

Boolean CEdge::SetStyle(SInt16 v) {
    if (v == itsStyle) return FALSE;
    // A style or colour covers the same pixels as the one before, so a single Refresh is enough
    // here and in SetXColor.
    itsStyle = v;
    Refresh();
    return TRUE;
}

Boolean CEdge::SetXColor(SInt16 v) {
    if (v == itsXColor) return FALSE;
    itsXColor = v;
    Refresh();
    return TRUE;
}

void CEdge::SetHaloColor(SInt16 v) {
    if (v == itsHaloColor) return;
    Refresh();
    itsHaloColor = v;
    Refresh();
}

void CEdge::SetBlockMark(Boolean on) {
    if (on == itsBlockMark) return;
    itsBlockMark = on;
    Refresh();
}

void CEdge::GetLabel(unsigned char* label) const { memcpy(label, itsLabel, size_t(itsLabel[0]) + 1); }

void CEdge::SetLabel(const unsigned char* label) {
    // The length byte is compared first, so labels of different lengths differ at once and no byte
    // past the shorter text matters.
    if (memcmp(label, itsLabel, size_t(label[0]) + 1) == 0) return;
    Refresh();
    memcpy(itsLabel, label, size_t(label[0]) + 1);
    Refresh();
}

// Styles 0 and 3 share a name; SaveXML tells them apart by adding dimmed='true' for 3. An unknown
// style gives an empty name, though it is drawn solid.
const char* CEdge::GetStyleStr() const {
    switch (itsStyle) {
        case 0:
        case 3: return "solid";
        case 1: return "dotted";
        case 2: return "dashed";
        case 4: return "sparse";
        default: return "";
    }
}

// ---------------------------------------------------------------------------
// Bundles

SInt16 CEdge::GetMultiEdgeOffset() {
    if (cMultiEdgeOffset < 0) {
        // A program without resources (a test, a tool) has the default.
        Handle h = XBundle::ProgramHasResources() ? UResource::GetResource(FourCC("EOff"), 128) : nullptr;
        SInt16 offset = -1;
        // The resource holds a big-endian 16-bit number; without two bytes to read, the offset
        // stays -1 and the default applies.
        if (h && XGetHandleSize(h) >= 2) offset = SInt16(GetBE16(reinterpret_cast<const unsigned char*>(*h)));
        // What is stored is never negative, so the lookup happens once. A 0 is kept, and draws all
        // edges of a bundle on one line.
        cMultiEdgeOffset = offset < 0 ? kDefaultMultiEdgeOffset : offset;
    }
    return cMultiEdgeOffset;
}

// Gives the edge its place, 1 to count, among the edges joining the same two vertices. v is the
// vertex the bundle is numbered toward.
void CEdge::AssignMultiEdgeIndex(SInt16 index, SInt16 count, CVertexPane* v) {
    XAssert(index > 0);
    XAssertText(index <= count, "index <= maxIndex");
    itsMultiEdgeIndex = index;
    itsMultiEdgeMax = count;
    // The stored ends keep their order (a link edge's first end is its
    // device); the bundle's direction is kept apart.
    itsBundleReversed = itsV2 != v;
}

// Index 0 stands for the edge's own place. Another index gives the line of that member of the
// bundle; Draw and GetLinePieces ask for 1 to find where the brackets begin.
void CEdge::AdjustMultiEndPoints(Point* p0, Point* p1, SInt16 index) const {
    if (itsMultiEdgeMax <= 1 || cMultiEdgeOffset <= 0) return;
    SInt32 i = index ? index : itsMultiEdgeIndex;
    XAssertText(i > 0 && i <= itsMultiEdgeMax, "edgeIndex > 0 && edgeIndex <= multiEdgeMax");
    // Spreads the bundle evenly about the true line. With an offset of 10, three edges get -10, 0
    // and 10, and two get -5 and 5.
    SInt32 d = (i - 1) * cMultiEdgeOffset - ((SInt32(itsMultiEdgeMax) - 1) * cMultiEdgeOffset) / 2;
    // Every edge of a bundle is moved as if it ran toward the vertex it
    // was numbered toward, so that they spread to both sides.
    if (itsBundleReversed)
        ParallelLine(*p1, *p0, p1, p0, SInt16(d));
    else
        ParallelLine(*p0, *p1, p0, p1, SInt16(d));
}

// ---------------------------------------------------------------------------
// Geometry

// Between two wires that run side by side, straight across the part they
// share.
Boolean CEdge::GetParallelEndpoint(Point* p, int which) const {
    // Any other shape falls back on the incident points in GetEndPoints.
    if (!CVertexPane::IsWireShape(itsV1->GetShape()) || !CVertexPane::IsWireShape(itsV2->GetShape())) return FALSE;
    Point s[2], e[2];
    itsV1->GetEndPts(&s[0], &e[0]);
    itsV2->GetEndPts(&s[1], &e[1]);
    // Both wires are vertical. Spans of 10 to 90 and 50 to 200 share 50 to 90, so both ends get v
    // 70 and each keeps its own wire's h, which makes the edge level. Wires that share no length,
    // or touch at one point only, answer FALSE.
    if (s[0].h == e[0].h && s[1].h == e[1].h) {
        SInt32 lo = std::max(std::min(s[0].v, e[0].v), std::min(s[1].v, e[1].v));
        SInt32 hi = std::min(std::max(s[0].v, e[0].v), std::max(s[1].v, e[1].v));
        if (lo >= hi) return FALSE;
        *p = Point{SInt16((lo + hi) / 2), s[which].h};
        return TRUE;
    }
    // The same for two horizontal wires, with h and v exchanged.
    if (s[0].v == e[0].v && s[1].v == e[1].v) {
        SInt32 lo = std::max(std::min(s[0].h, e[0].h), std::min(s[1].h, e[1].h));
        SInt32 hi = std::min(std::max(s[0].h, e[0].h), std::max(s[1].h, e[1].h));
        if (lo >= hi) return FALSE;
        *p = Point{s[which].v, SInt16((lo + hi) / 2)};
        return TRUE;
    }
    return FALSE;
}

void CEdge::GetEndPoints(Point* p0, Point* p1) const {
    XAssertText(itsV1 && itsV2, "itsEnd[0] && itsEnd[1]");
    if (!GetParallelEndpoint(p0, 0)) *p0 = itsV1->GetIncidentPt(itsV1->GetCenter(), itsV2);
    if (!GetParallelEndpoint(p1, 1)) *p1 = itsV2->GetIncidentPt(itsV2->GetCenter(), itsV1);
    // Straightens a line that is one or two pixels off vertical or horizontal, which would
    // otherwise show a step. A difference of 1 moves the second end; with 2 both ends meet
    // halfway, so h 100 and 102 become 101. At most one axis is changed.
    SInt32 dh = std::abs(SInt32(p0->h) - p1->h), dv = std::abs(SInt32(p0->v) - p1->v);
    if (dh == 1) {
        p1->h = p0->h;
    } else if (dv == 1) {
        p1->v = p0->v;
    } else if (dh == 2) {
        p0->h = p1->h = SInt16((SInt32(p0->h) + p1->h) / 2);
    } else if (dv == 2) {
        p0->v = p1->v = SInt16((SInt32(p0->v) + p1->v) / 2);
    }
}

Boolean CEdge::Contains(Point pt) const {
    if (!itsV1 || !itsV2) return FALSE;
    Point p0, p1;
    GetEndPoints(&p0, &p1);
    // The bundle shift is included so that a click finds the edge where it is drawn and not its
    // neighbour.
    AdjustMultiEndPoints(&p0, &p1, 0);
    return PtNearLine(pt, p0, p1, 4);
}

// ---------------------------------------------------------------------------
// Drawing

Point CEdge::ToDrawing(Point graphPt) const {
    LongPt frame;
    SetLongPt(&frame, graphPt.h, graphPt.v);
    Point qd;
    itsGraph->FrameToQD(&frame, &qd);
    return qd;
}

void CEdge::PreparePenPat(Point p0, Point p1) const {
    // The longer axis picks the pattern; an exact diagonal counts as wide.
    Boolean wide = std::abs(SInt32(p1.h) - p0.h) >= std::abs(SInt32(p1.v) - p0.v);
    Pattern pat;
    switch (itsStyle) {
        case 1: pat = wide ? kHDottedPat : kVDottedPat; break;
        case 2: pat = wide ? kHDashedPat : kVDashedPat; break;
        case 3: gXGraphics->GetGrayPat(&pat); break;
        case 4: pat = wide ? kHSparseDottedPat : kVSparseDottedPat; break;
        // Style 0 and any value without a case, such as one read from a file, draw solid.
        default: gXGraphics->GetBlackPat(&pat); break;
    }
    gXGraphics->PenPat(&pat);
}

void CEdge::Draw(Rect* area) {
    if (!itsV1 || !itsV2 || !gXGraphics || !itsGraph) return;
    Point g0, g1;
    GetEndPoints(&g0, &g1);
    AdjustMultiEndPoints(&g0, &g1, 0);
    Point p0 = ToDrawing(g0), p1 = ToDrawing(g1);
    {
        // Nothing is drawn when nothing of the edge meets the area, or
        // what does lies outside the part of the window drawn again: its
        // line (with the widest pen, halo, marks or bundle brackets) and
        // its label.
        LongRect within;
        SetLongRect(&within, area->left, area->top, area->right, area->bottom);
        // The pieces are in graph coordinates. The shift found at the first end is applied to all
        // of them, sparing a conversion for each.
        const SInt32 dh = p0.h - g0.h, dv = p0.v - g0.v;
        SInt16 ph = 0, pv = 0;
        itsGraph->GetPortOrigin(&ph, &pv);
        auto meets = [&](LongRect r) {
            OffsetLongRect(&r, dh, dv);
            LongRect meet;
            if (!SectLongRect(&r, &within, &meet)) return false;
            // Taking off the port origin turns drawing coordinates into those of the surface,
            // which the visibility test expects.
            OffsetLongRect(&meet, -ph, -pv);
            Rect surface;
            LongToQDRect(&meet, &surface);
            return bool(gXGraphics->IsSurfaceRectVisible(&surface));
        };
        const std::vector<LongRect> pieces = GetLinePieces();
        LongRect label;
        if (std::none_of(pieces.begin(), pieces.end(), meets) && (!GetLabelBounds(&label) || !meets(label))) return;
    }
    CColorDefinitions* colors = itsGraph->GetColorDefinitions();
    RGBColor fore;
    gXGraphics->GetForeColor(&fore);
    // Otherwise the foreground colour set by the caller is used as it is.
    if (IsDimmed()) colors->SpecifyForeColor(itsGraph->GetEdgeColor(), TRUE);
    RGBColor haloFore, haloBack;
    const Boolean hadBack = gXGraphics->IsBackgroundSet();
    // The halo is a solid band 8 pixels wide, drawn first so that the line lies on top of it.
    if (itsHaloColor != 0) {
        gXGraphics->GetForeColor(&haloFore);
        gXGraphics->GetBackColor(&haloBack);
        SInt16 halo = CColorDefinitions::CheckColorCode(itsHaloColor);
        colors->SpecifyForeColor(halo, IsDimmed());
        // The back colour becomes the halo's too, so that the gaps of a dotted or dashed line show
        // the halo.
        colors->UseBackColor(halo, IsDimmed());
        gXGraphics->PenSize(8, 8);
        Line(Offset(p0, 4), Offset(p1, 4));
        gXGraphics->RGBForeColor(&haloFore);
    }
    PreparePenPat(p0, p1);
    SInt16 pen = std::min(itsThickness, kMaxPen);
    gXGraphics->PenSize(pen, pen);
    // With a pen of 3 this is 1, which leaves one pixel on each side of the line.
    SInt16 t = SInt16(pen / 2);
    Line(Offset(p0, t), Offset(p1, t));
    // Only the last edge of a bundle draws the brackets, two short lines joining it to the first
    // edge at both ends, so they are drawn once for the bundle.
    if (itsMultiEdgeMax > 1 && itsMultiEdgeIndex == itsMultiEdgeMax) {
        Point q0, q1;
        GetEndPoints(&q0, &q1);
        AdjustMultiEndPoints(&q0, &q1, 1);
        q0 = ToDrawing(q0);
        q1 = ToDrawing(q1);
        // The brackets are solid whatever the style of the edge.
        Pattern black;
        gXGraphics->GetBlackPat(&black);
        gXGraphics->PenPat(&black);
        gXGraphics->PenSize(2, 2);
        Line(Offset(q0, 1), Offset(p0, 1));
        Line(Offset(q1, 1), Offset(p1, 1));
    }
    if (itsHaloColor != 0 && hadBack) gXGraphics->UseBackColor(&haloBack);
    if (itsXColor != 0 || itsBlockMark) {
        // The marks sit in the middle of the part outside the vertices.
        Point c0 = g0, c1 = g1;
        itsV1->ClipLine(&c0, c1);
        itsV2->ClipLine(&c1, c0);
        c0 = ToDrawing(c0);
        c1 = ToDrawing(c1);
        if (itsXColor != 0) {
            // One pixel up and left of the middle centres the 2-pixel pen.
            Point m = {SInt16((SInt32(c0.v) + c1.v) / 2 - 1), SInt16((SInt32(c0.h) + c1.h) / 2 - 1)};
            gXGraphics->PenSize(2, 2);
            Pattern black;
            gXGraphics->GetBlackPat(&black);
            gXGraphics->PenPat(&black);
            RGBColor markFore;
            gXGraphics->GetForeColor(&markFore);
            colors->SpecifyForeColor(CColorDefinitions::CheckColorCode(itsXColor), IsDimmed());
            SInt32 dh = std::abs(SInt32(c1.h) - c0.h), dv = std::abs(SInt32(c1.v) - c0.v);
            // True for slopes between 1:2 and 2:1, where an arm of an x would run along the line
            // and be lost; the mark is then an upright cross. With dh 100, a dv of 60 gives the
            // cross and a dv of 40 the x.
            Boolean nearDiagonal = dh != 0 && dv != 0 && 2 * dv >= dh && dv <= 2 * dh;
            if (nearDiagonal) {
                Line(Point{SInt16(m.v - 5), m.h}, Point{SInt16(m.v + 5), m.h});
                Line(Point{m.v, SInt16(m.h - 5)}, Point{m.v, SInt16(m.h + 5)});
            } else {
                Line(Point{SInt16(m.v - 4), SInt16(m.h - 4)}, Point{SInt16(m.v + 4), SInt16(m.h + 4)});
                Line(Point{SInt16(m.v + 4), SInt16(m.h - 4)}, Point{SInt16(m.v - 4), SInt16(m.h + 4)});
            }
            // The block mark that may follow takes the edge's colour, not that of the x mark.
            gXGraphics->RGBForeColor(&markFore);
        }
        if (itsBlockMark) DrawBlockMark(c0, c1);
    }
    if (itsLabel[0] != 0) {
        Point u0, u1;
        // Found again without the bundle shift, as in GetLabelBounds; the two must agree or the
        // label would be drawn outside the area refreshed for it.
        GetEndPoints(&u0, &u1);
        DrawLabel(ToDrawing(u0), ToDrawing(u1));
    }
    gXGraphics->PenNormal();
    gXGraphics->RGBForeColor(&fore);
}

// On FALSE the two points are left untouched.
Boolean CEdge::GetOutlineEnds(Point* p0, Point* p1) const {
    if (!itsV1 || !itsV2 || !itsGraph) return FALSE;
    Point g0, g1;
    GetEndPoints(&g0, &g1);
    AdjustMultiEndPoints(&g0, &g1, 0);
    *p0 = ToDrawing(g0);
    *p1 = ToDrawing(g1);
    return TRUE;
}

void CEdge::DrawOutline() {
    Point p0, p1;
    if (!gXGraphics || !GetOutlineEnds(&p0, &p1)) return;
    // The line keeps the caller's colour and pattern. A pen of one pixel needs no centring.
    gXGraphics->PenSize(1, 1);
    Line(p0, p1);
}

// A bar of about 6 pixels across the middle, in the current pattern and
// colour.
void CEdge::DrawBlockMark(Point p0, Point p1) const {
    Point a0, a1, b0, b1;
    // The parallels run 3 pixels to either side; joining their middles gives a bar square to the
    // line at any slope.
    ParallelLine(p0, p1, &a0, &a1, 3);
    ParallelLine(p0, p1, &b0, &b1, -3);
    gXGraphics->PenSize(2, 2);
    Line(Point{SInt16((SInt32(a0.v) + a1.v) / 2), SInt16((SInt32(a0.h) + a1.h) / 2)},
         Point{SInt16((SInt32(b0.v) + b1.v) / 2), SInt16((SInt32(b0.h) + b1.h) / 2)});
}

namespace {

// Past the adjusted line on every side: the halo (8 pixels about the
// line), the cross mark (5 and a 2-pixel pen about a point one up and
// left of the middle) and the block mark and bundle brackets stay within
// 7 pixels; a pen wider than 12 hangs further right and down.
SInt32 LineMargin(SInt16 thickness) {
    // Limited as in Draw. A pen of 12 gives 12 - 6 + 1 = 7, no more than the minimum, while a pen
    // of 20 gives 11.
    const SInt32 pen = std::clamp<SInt32>(thickness, 0, kMaxPen);
    return std::max<SInt32>(7, pen - pen / 2 + 1);
}

// The label's text below its rectangle: descenders.
constexpr SInt32 kLabelDescent = 4;

// The length of a line piece along its longer axis.
constexpr SInt32 kPieceLength = 48;

// The segment from a to b as pieces, each grown by margin.
void AddPieces(std::vector<LongRect>* pieces, Point a, Point b, SInt32 margin) {
    // A single rectangle round a long slanting line would take in much of the map that the line
    // never touches; a chain of small ones follows it closely.
    const SInt32 dh = SInt32(b.h) - a.h, dv = SInt32(b.v) - a.v;
    const SInt32 n = std::max<SInt32>(1, (std::max(std::abs(dh), std::abs(dv)) + kPieceLength - 1) / kPieceLength);
    SInt32 h0 = a.h, v0 = a.v;
    for (SInt32 i = 1; i <= n; ++i) {
        // Rounded down toward a: consecutive pieces share their ends.
        const SInt32 h1 = a.h + SInt32(SInt64(dh) * i / n), v1 = a.v + SInt32(SInt64(dv) * i / n);
        LongRect r;
        SetLongRect(&r, std::min(h0, h1) - margin, std::min(v0, v1) - margin, std::max(h0, h1) + margin,
                    std::max(v0, v1) + margin);
        pieces->push_back(r);
        h0 = h1;
        v0 = v1;
    }
}

}  // namespace

// Answers in graph coordinates and needs both ends, which Draw and Refresh check before calling.
std::vector<LongRect> CEdge::GetLinePieces() const {
    std::vector<LongRect> pieces;
    const SInt32 m = LineMargin(itsThickness);
    Point p0, p1;
    GetEndPoints(&p0, &p1);
    AdjustMultiEndPoints(&p0, &p1, 0);
    AddPieces(&pieces, p0, p1, m);
    // The same condition as in Draw, so that the brackets are refreshed with the edge that draws
    // them.
    if (itsMultiEdgeMax > 1 && itsMultiEdgeIndex == itsMultiEdgeMax) {
        // The brackets join the bundle's first line at both ends.
        Point q0, q1;
        GetEndPoints(&q0, &q1);
        AdjustMultiEndPoints(&q0, &q1, 1);
        AddPieces(&pieces, q0, p0, m);
        AddPieces(&pieces, q1, p1, m);
    }
    return pieces;
}

Boolean CEdge::GetLabelBounds(LongRect* r) const {
    if (itsLabel[0] == 0) return FALSE;
    Point u0, u1;
    GetEndPoints(&u0, &u1);
    // The middle of the line is the label's top left corner, not its centre.
    const SInt32 left = (SInt32(u0.h) + u1.h) / 2, top = (SInt32(u0.v) + u1.v) / 2;
    // Measured in the label's font where there is a surface; else as wide
    // as any of its characters could be.
    SInt32 width = SInt32(itsLabel[0]) * kLabelSize;
    if (gXGraphics) {
        SKMeasuringFont font(kLabelFont, kLabelSize, 0);
        width = font->GetStringWidth(itsLabel) + 1;
    }
    // The rectangle is 9 + 4 = 13 pixels high: DrawLabel puts the baseline 9 below the top, and
    // the rest holds the descenders.
    SetLongRect(r, left, top, left + width, top + kLabelSize + kLabelDescent);
    return TRUE;
}

void CEdge::Refresh() const {
    // A hidden edge or one lacking an end is passed over, so callers must refresh while the edge
    // is still visible and connected.
    if (!itsVisible || !itsV1 || !itsV2 || !itsGraph || !CVertexPane::GetGraphCanRefresh()) return;
    if (!itsGraph->GetWindow()) return;
    for (const LongRect& r : GetLinePieces()) itsGraph->RefreshLongRect(&r);
    LongRect label;
    if (GetLabelBounds(&label)) itsGraph->RefreshLongRect(&label);
}

// From the middle of the unadjusted line, in the small plain font.
void CEdge::DrawLabel(Point p0, Point p1) const {
    SKMeasuringFont font(kLabelFont, kLabelSize, 0);
    SInt16 left = SInt16((SInt32(p0.h) + p1.h) / 2), top = SInt16((SInt32(p0.v) + p1.v) / 2);
    // Text is drawn from its baseline, so the pen goes down by the label's font size.
    gXGraphics->MoveTo(left, SInt16(top + 9));
    gXGraphics->DrawString(itsLabel);
}

// ---------------------------------------------------------------------------
// Map file

void CEdge::Save(CStream* stream) {
    // Load reads these three in the same order and widths; a change here has to be made there too.
    stream->PutShort(itsThickness);
    stream->PutShort(itsStyle);
    stream->PutBoolean(itsVisible ? 1 : 0);
}

void CEdge::SaveRecord(CStream* stream, CTQFileSaver* saver) {
    using namespace UTQFileFormat;
    // A link edge names only its link, while a generic edge has to name both vertices, in their
    // stored order. The record code tells a reader which form follows.
    if (CLink* link = GetLink()) {
        saver->WriteRecordCode(kLinkEdge);
        WriteReference(stream, kTypeEdge, saver->EnterObject(kTypeEdge, this));
        WriteReference(stream, kTypeLink, saver->GetObjectNumber(kTypeLink, link));
    } else {
        saver->WriteRecordCode(kGenericEdge);
        WriteReference(stream, kTypeEdge, saver->EnterObject(kTypeEdge, this));
        WriteReference(stream, kTypeVertex, saver->GetObjectNumber(kTypeVertex, itsV1));
        WriteReference(stream, kTypeVertex, saver->GetObjectNumber(kTypeVertex, itsV2));
    }
    Save(stream);
}

void CEdge::Load(CStream* stream, CTQFileLoader*) {
    // The values are taken as read: Draw limits a wide pen, and a style without a case is drawn
    // solid. The flag is set directly, without the check of the ends that Show makes.
    itsThickness = stream->GetShort();
    itsStyle = stream->GetShort();
    itsVisible = stream->GetBoolean() != 0;
}

// ---------------------------------------------------------------------------
// Map XML

void CEdge::SaveXML(CStream* stream) {
    XAssert(stream);
    XAssertText(itsGraph && itsGraph->GetColorDefinitions(), "colorDefs");
    // Ids are written in hexadecimal, and a missing end is written as v0.
    stream->Printf("<edge id='e%lx' start='v%lx' end='v%lx'", itsObjectID, itsV1 ? itsV1->GetObjectID() : 0,
                   itsV2 ? itsV2->GetObjectID() : 0);
    if (IsDimmed()) stream->Printf(" shadow='true'");
    // Visible is the default and is left out; only a hidden edge gets the attribute.
    stream->Printf(itsVisible ? ">" : " visible='false'>");
    stream->Printf("<line width='%d' style='%s'", itsThickness, GetStyleStr());
    if (itsStyle == 3) stream->Printf(" dimmed='true'");
    if (itsHaloColor != 0)
        stream->Printf(" halo='%s'", CColorDefinitions::LookupColorName(CColorDefinitions::CheckColorCode(itsHaloColor)));
    stream->Printf("/>");
    // The ants' elements go inside the edge element, after the line and before the mark.
    SaveAntsXML(stream);
    if (itsXColor != 0)
        stream->Printf("<mark type='x' color='%s'/>",
                       CColorDefinitions::LookupColorName(CColorDefinitions::CheckColorCode(itsXColor)));
    stream->Printf("</edge>");
}
