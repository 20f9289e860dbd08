/*
 * Steps and draws the ants on both sides of an edge and the circles near its ends. The mode
 * setters change a pattern list number per line and a phase per circle, where 0 means off;
 * CheckAnimate then joins or leaves the graph's list. The graph calls BeginAnimate, which computes
 * the line ends, before Animate draws and advances the phases, and EndAnimate takes away what
 * shows. Line ends are kept in graph coordinates and converted when drawn. Erasing and refreshing
 * do nothing once the graph stops counting as animated, so EndAnimate must run before that flag
 * falls.
 */
#include "CAnimEdge.h"

#include <cstdlib>

#include "CAnimGraphPane.h"
#include "CColorDefinitions.h"
#include "CStream.h"
#include "CVertexPane.h"
#include "LongRect.h"
#include "UGraphGeometry.h"
#include "UPatternResource.h"
#include "XGraphics.h"

using namespace UGraphGeometry;

namespace {

// The numbers are two apart because DrawAnimLine adds 1 for the steep list. They do not follow the
// mode order: mode 2 is 132 and mode 3 is 130.
constexpr SInt16 kLessPattern = 128, kLongPattern = 130, kMorePattern = 132;
constexpr SInt16 kAntsDistance = 4;
// Half the side of the square a circle of the largest radius (6) covers.
constexpr SInt16 kCircleHalf = 6;

SInt16 NextLinePhase(SInt16 phase) { return SInt16(((phase + 1) % 8) + 1); }
// The order matters for XOR: the radii run 6, 2, 2, 6, 4, 0, 4, so each size that is drawn comes
// twice per round. Phase 1 shows the circle of radius 6 and phase 7 removes it; phase 2 shows
// radius 4 and phase 6 removes it.
SInt16 NextCirclePhase(SInt16 phase) { return SInt16(((phase + 1) % 7) + 1); }

Boolean Overlap(const CVertexPane* a, const CVertexPane* b) {
    Point aul = a->GetUpperLeft(), alr = a->GetLowerRight(), bul = b->GetUpperLeft(), blr = b->GetLowerRight();
    // Strict comparisons: panes that merely touch, one ending at h 32 where the other starts, do
    // not overlap.
    return aul.h < blr.h && bul.h < alr.h && aul.v < blr.v && bul.v < alr.v;
}

}  // namespace

void CAnimEdge::IAnimEdge(CGraphPane* graph, CLink* link, CVertexPane* v1, CVertexPane* v2) {
    IEdge(graph, link, v1, v2);
    itsAnimated = FALSE;
    itsLeftPhase = itsRightPhase = 1;
    itsLeftPattern = itsRightPattern = 0;
    itsStartPhase = itsEndPhase = 0;
}

SInt16 CAnimEdge::MapAnimToPatternID(SInt16 mode) {
    switch (mode) {
        case 1: return kLessPattern;
        case 2: return kMorePattern;
        case 3: return kLongPattern;
        default: return 0;
    }
}

SInt16 CAnimEdge::MapPatternIDToAnim(SInt16 pattern) {
    switch (pattern) {
        case kLessPattern: return 1;
        case kMorePattern: return 2;
        case kLongPattern: return 3;
        default: return 0;
    }
}

// FALSE also for an edge whose graph is not a CAnimGraphPane.
Boolean CAnimEdge::IsGraphAnimated() const {
    auto* graph = dynamic_cast<CAnimGraphPane*>(GetGraph());
    return graph && graph->IsAnimated();
}

namespace {

Boolean AnimateSide(SInt16 mode, SInt16* pattern) {
    if (mode != 0) {
        SInt16 id = CAnimEdge::MapAnimToPatternID(mode);
        // Setting the same mode again changes nothing and leaves the line's phase running.
        if (id == *pattern) return FALSE;
        *pattern = id;
        return TRUE;
    }
    if (*pattern == 0) return FALSE;
    *pattern = 0;
    return TRUE;
}

}  // namespace

// The other circle starts again at phase 1: its area is redrawn too, so
// that a circle it showed in XOR does not stay (drawn once more, it would
// show in the steps meant to be empty).
Boolean CAnimEdge::AnimateCircle(SInt16 mode, SInt16* phase, SInt16* other) {
    if (mode == 1) {
        // A running circle keeps its phase; starting it over in mid-round would upset the XOR
        // pairs.
        if (*phase != 0) return FALSE;
        *phase = 1;
        return TRUE;
    }
    if (mode == 0 && *phase != 0) {
        *phase = 0;
        // The address tells which end is meant. The right line starts and the left line ends at
        // the first vertex, so the start circle sits between those two points; the end circle sits
        // between the other two.
        if (phase == &itsStartPhase)
            RefreshEnd(itsLeftEnd, itsRightStart);
        else
            RefreshEnd(itsLeftStart, itsRightEnd);
        if (*other != 0) {
            *other = 1;
            if (other == &itsStartPhase)
                RefreshEnd(itsLeftEnd, itsRightStart);
            else
                RefreshEnd(itsLeftStart, itsRightEnd);
        }
        return TRUE;
    }
    return FALSE;
}

Boolean CAnimEdge::AnimateLeft(SInt16 mode) {
    const Boolean wasActive = itsLeftPattern != 0;
    // Erased here because EndAnimate skips a side whose pattern is 0. A change from one mode to
    // another needs no erasing, as the next step draws over the old ants.
    if (mode == 0 && wasActive) EraseLeft();
    return AnimateSide(mode, &itsLeftPattern);
}

Boolean CAnimEdge::AnimateRight(SInt16 mode) {
    const Boolean wasActive = itsRightPattern != 0;
    if (mode == 0 && wasActive) EraseRight();
    return AnimateSide(mode, &itsRightPattern);
}

Boolean CAnimEdge::AnimateEnd0(SInt16 mode) { return AnimateCircle(mode, &itsStartPhase, &itsEndPhase); }

Boolean CAnimEdge::AnimateEnd1(SInt16 mode) { return AnimateCircle(mode, &itsEndPhase, &itsStartPhase); }

// The mode setters do not call this, so a caller does so after changing modes. Repeated calls are
// harmless: the graph ignores an edge that is already in the wanted state.
void CAnimEdge::CheckAnimate() {
    auto* graph = dynamic_cast<CAnimGraphPane*>(GetGraph());
    if (!graph) return;
    if (itsLeftPattern || itsRightPattern || itsStartPhase || itsEndPhase)
        graph->AddAnimEdge(this);
    else
        graph->RmvAnimEdge(this);
}

void CAnimEdge::GetAnimEdgePoints(Point* a, Point* b, Point* c, Point* d) const {
    *a = itsRightStart;
    *b = itsRightEnd;
    *c = itsLeftStart;
    *d = itsLeftEnd;
}

void CAnimEdge::ComputeEndpoints() {
    // Equal start and end points mean there is no line; Animate and EraseLine test for that. The
    // points stay so when a vertex is missing or the two overlap.
    itsLeftStart = itsLeftEnd = itsRightStart = itsRightEnd = Point{0, 0};
    CVertexPane* v1 = GetV1();
    CVertexPane* v2 = GetV2();
    if (!v1 || !v2 || Overlap(v1, v2)) return;
    Point p0, p1;
    GetEndPoints(&p0, &p1);
    AdjustMultiEndPoints(&p0, &p1, 0);
    ParallelLine(p0, p1, &itsRightStart, &itsRightEnd, kAntsDistance);
    // Each line is clipped first at the vertex it starts from, then at the other using the start
    // already clipped.
    v1->ClipLine(&itsRightStart, itsRightEnd);
    v2->ClipLine(&itsRightEnd, itsRightStart);
    // Swapping the two points puts this line on the other side of the edge at the same distance.
    ParallelLine(p1, p0, &itsLeftStart, &itsLeftEnd, kAntsDistance);
    v2->ClipLine(&itsLeftStart, itsLeftEnd);
    v1->ClipLine(&itsLeftEnd, itsLeftStart);
}

void CAnimEdge::BeginAnimate() {
    // The circle phases are left alone, since they also tell whether a circle is on.
    itsLeftPhase = itsRightPhase = 1;
    ComputeEndpoints();
}

void CAnimEdge::EndAnimate() {
    if (itsLeftPattern) EraseLeft();
    if (itsRightPattern) EraseRight();
    if (itsStartPhase) RefreshEnd(itsLeftEnd, itsRightStart);
    if (itsEndPhase) RefreshEnd(itsLeftStart, itsRightEnd);
}

void CAnimEdge::Recalibrate() {
    if (!IsGraphAnimated() || !IsVisible()) return;
    // The old ants are erased from the stored points, so this has to come before BeginAnimate
    // computes new ones.
    EndAnimate();
    BeginAnimate();
}

// ---------------------------------------------------------------------------
// Drawing

Boolean CAnimEdge::CanDraw() const {
    CGraphPane* graph = GetGraph();
    return graph && graph->GetPort() && gXGraphics;
}

// Does not test the graph; callers make sure of it through CanDraw first.
Point CAnimEdge::ToDrawing(Point graphPt) const {
    LongPt frame;
    SetLongPt(&frame, graphPt.h, graphPt.v);
    Point qd;
    GetGraph()->FrameToQD(&frame, &qd);
    return qd;
}

void CAnimEdge::Animate(Rect* area) {
    if (itsRightStart.h == itsRightEnd.h && itsRightStart.v == itsRightEnd.v) return;
    const Boolean draw = area && CanDraw();
    // Leaving here, as for an empty line above, moves no phase, so a circle's next XOR drawing
    // still pairs with its last one.
    if (draw && IgnoreLine(ToDrawing(itsRightStart), ToDrawing(itsRightEnd), area)) return;
    // From here on a null colors means count without drawing: the phases below advance either way.
    CColorDefinitions* colors = draw ? GetGraph()->GetColorDefinitions() : nullptr;
    const SInt16 halo = GetHaloColor() != 0 ? CColorDefinitions::CheckColorCode(GetHaloColor()) : SInt16(0);
    RGBColor fore, back;
    // Read before the halo colour is set, which could change the answer.
    const Boolean hadBack = colors && gXGraphics->IsBackgroundSet();
    if (colors) {
        gXGraphics->GetForeColor(&fore);
        gXGraphics->GetBackColor(&back);
        if (halo) colors->UseBackColor(halo, IsDimmed());
        // Replaces the undimmed ants colour that PollAnimate set for the whole round of edges.
        if (IsDimmed()) colors->SpecifyForeColor(CColorDefinitions::kAnts, TRUE);
    }
    if (itsRightPattern) {
        if (colors) DrawAnimLine(ToDrawing(itsRightStart), ToDrawing(itsRightEnd), itsRightPattern, itsRightPhase);
        itsRightPhase = NextLinePhase(itsRightPhase);
    }
    if (itsLeftPattern) {
        if (colors) DrawAnimLine(ToDrawing(itsLeftStart), ToDrawing(itsLeftEnd), itsLeftPattern, itsLeftPhase);
        itsLeftPhase = NextLinePhase(itsLeftPhase);
    }
    if (colors && halo && hadBack) gXGraphics->UseBackColor(&back);
    if (itsStartPhase) {
        if (colors) DrawAnimEnd(ToDrawing(itsLeftEnd), ToDrawing(itsRightStart), itsStartPhase);
        itsStartPhase = NextCirclePhase(itsStartPhase);
    }
    if (itsEndPhase) {
        if (colors) DrawAnimEnd(ToDrawing(itsLeftStart), ToDrawing(itsRightEnd), itsEndPhase);
        itsEndPhase = NextCirclePhase(itsEndPhase);
    }
    // Gives the next edge in the round the ants colour back.
    if (colors && IsDimmed()) gXGraphics->RGBForeColor(&fore);
}

void CAnimEdge::DrawAnimLine(Point a, Point b, SInt16 pattern, SInt16 phase) {
    if (!gXGraphics) return;
    const SInt32 dh = SInt32(b.h) - a.h, dv = SInt32(b.v) - a.v;
    const Boolean steep = std::abs(dv) >= std::abs(dh);
    const Boolean backward = steep ? dv < 0 : dh < 0;
    Pattern pat;
    // A line from v 50 up to v 20 at the same h is steep and backward: with pattern 128 and phase
    // 3 it takes pattern 6 of list 129. Phases 1, 3, 5, 7 become 8, 6, 4, 2, which reverses the
    // movement.
    if (!UPatternResource::GetIndPattern(SInt16(steep ? pattern + 1 : pattern), SInt16(backward ? 9 - phase : phase),
                                         &pat))
        return;
    gXGraphics->PenMode(patCopy);
    gXGraphics->PenPat(&pat);
    gXGraphics->MoveTo(a.h, a.v);
    gXGraphics->LineTo(b.h, b.v);
}

void CAnimEdge::DrawAnimEnd(Point a, Point b, SInt16 phase) {
    if (!gXGraphics) return;
    const SInt16 radius = CircleRadius(phase);
    if (radius < 3) return;
    const SInt16 h = SInt16((SInt32(a.h) + b.h) / 2), v = SInt16((SInt32(a.v) + b.v) / 2);
    // DrawAnimLine leaves its pattern in the pen, and the circle must not be framed with it.
    gXGraphics->PenNormal();
    gXGraphics->PenMode(patXor);
    // Rect takes top and left first. The largest radius, 6, fills the 12 by 12 square that
    // RefreshEnd redraws.
    Rect oval = {SInt16(v - radius), SInt16(h - radius), SInt16(v + radius), SInt16(h + radius)};
    gXGraphics->FrameOval(&oval);
}

void CAnimEdge::EraseLeft() { EraseLine(itsLeftStart, itsLeftEnd); }

void CAnimEdge::EraseRight() { EraseLine(itsRightStart, itsRightEnd); }

void CAnimEdge::EraseLine(Point start, Point end) {
    if (!IsGraphAnimated() || !IsVisible() || !CanDraw()) return;
    if (start.h == end.h && start.v == end.v) return;
    CGraphPane* graph = GetGraph();
    graph->Prepare();
    if (!gXGraphics) return;
    RGBColor back;
    gXGraphics->GetBackColor(&back);
    // Asked before the halo colour is set, as the old colour is put back only if there was one.
    const Boolean hadBack = gXGraphics->IsBackgroundSet();
    if (GetHaloColor() != 0)
        graph->GetColorDefinitions()->UseBackColor(CColorDefinitions::CheckColorCode(GetHaloColor()), IsDimmed());
    Pattern white;
    gXGraphics->GetWhitePat(&white);
    gXGraphics->PenMode(patCopy);
    // A white pattern in copy mode paints the background colour, so the halo colour set above
    // covers the ants.
    gXGraphics->PenPat(&white);
    const Point a = ToDrawing(start), b = ToDrawing(end);
    gXGraphics->MoveTo(a.h, a.v);
    gXGraphics->LineTo(b.h, b.v);
    gXGraphics->PenNormal();
    if (GetHaloColor() != 0 && hadBack) gXGraphics->UseBackColor(&back);
}

// A circle cannot be painted over like a line, because XOR mixed it with what lies beneath; the
// graph has to redraw that place.
void CAnimEdge::RefreshEnd(Point a, Point b) {
    if (!IsGraphAnimated()) return;
    const SInt32 h = (SInt32(a.h) + b.h) / 2, v = (SInt32(a.v) + b.v) / 2;
    LongRect r;
    SetLongRect(&r, h - kCircleHalf, v - kCircleHalf, h + kCircleHalf, v + kCircleHalf);
    GetGraph()->RefreshLongRect(&r);
}

// ---------------------------------------------------------------------------
// Map XML

void CAnimEdge::SaveAntsXML(CStream* stream) {
    XAssert(stream);
    // The order must match kSides. A circle's mode is 0 or 1, so an active one is written as
    // 'less': a left line of mode 3 with an end circle gives <ants left='long' end='less'/>.
    const SInt16 modes[4] = {GetAnimModeLeft(), GetAnimModeRight(), GetAnimModeStart(), GetAnimModeEnd()};
    static const char* const kSides[4] = {"left", "right", "start", "end"};
    static const char* const kModes[4] = {"", "less", "more", "long"};
    if (modes[0] == 0 && modes[1] == 0 && modes[2] == 0 && modes[3] == 0) return;
    stream->Printf("<ants");
    for (int i = 0; i < 4; ++i)
        if (modes[i] > 0 && modes[i] <= 3) stream->Printf(" %s='%s'", kSides[i], kModes[modes[i]]);
    stream->Printf("/>");
}
