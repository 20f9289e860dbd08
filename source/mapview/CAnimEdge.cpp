#include "CAnimEdge.h"

#include "CAnimGraphPane.h"
#include "CStream.h"
#include "CVertexPane.h"
#include "UGraphGeometry.h"

using namespace UGraphGeometry;

namespace {

constexpr SInt16 kLessPattern = 128, kLongPattern = 130, kMorePattern = 132;
constexpr SInt16 kAntsDistance = 4;

SInt16 NextLinePhase(SInt16 phase) { return SInt16(((phase + 1) % 8) + 1); }
SInt16 NextCirclePhase(SInt16 phase) { return SInt16(((phase + 1) % 7) + 1); }

Boolean Overlap(const CVertexPane* a, const CVertexPane* b) {
    Point aul = a->GetUpperLeft(), alr = a->GetLowerRight(), bul = b->GetUpperLeft(), blr = b->GetLowerRight();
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

Boolean CAnimEdge::IsGraphAnimated() const {
    auto* graph = dynamic_cast<CAnimGraphPane*>(GetGraph());
    return graph && graph->IsAnimated();
}

namespace {

Boolean AnimateSide(SInt16 mode, SInt16* pattern) {
    if (mode != 0) {
        SInt16 id = CAnimEdge::MapAnimToPatternID(mode);
        if (id == *pattern) return FALSE;
        *pattern = id;
        return TRUE;
    }
    if (*pattern == 0) return FALSE;
    // Erasing the line is the window's; off screen there is none.
    *pattern = 0;
    return TRUE;
}

Boolean AnimateCircle(SInt16 mode, SInt16* phase, SInt16* other) {
    if (mode == 1) {
        if (*phase != 0) return FALSE;
        *phase = 1;
        return TRUE;
    }
    if (mode == 0 && *phase != 0) {
        *phase = 0;
        if (*other != 0) *other = 1;
        return TRUE;
    }
    return FALSE;
}

}  // namespace

Boolean CAnimEdge::AnimateLeft(SInt16 mode) { return AnimateSide(mode, &itsLeftPattern); }

Boolean CAnimEdge::AnimateRight(SInt16 mode) { return AnimateSide(mode, &itsRightPattern); }

Boolean CAnimEdge::AnimateEnd0(SInt16 mode) { return AnimateCircle(mode, &itsStartPhase, &itsEndPhase); }

Boolean CAnimEdge::AnimateEnd1(SInt16 mode) { return AnimateCircle(mode, &itsEndPhase, &itsStartPhase); }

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
    itsLeftStart = itsLeftEnd = itsRightStart = itsRightEnd = Point{0, 0};
    CVertexPane* v1 = GetV1();
    CVertexPane* v2 = GetV2();
    if (!v1 || !v2 || Overlap(v1, v2)) return;
    Point p0, p1;
    GetEndPoints(&p0, &p1);
    AdjustMultiEndPoints(&p0, &p1, 0);
    ParallelLine(p0, p1, &itsRightStart, &itsRightEnd, kAntsDistance);
    v1->ClipLine(&itsRightStart, itsRightEnd);
    v2->ClipLine(&itsRightEnd, itsRightStart);
    ParallelLine(p1, p0, &itsLeftStart, &itsLeftEnd, kAntsDistance);
    v2->ClipLine(&itsLeftStart, itsLeftEnd);
    v1->ClipLine(&itsLeftEnd, itsLeftStart);
}

void CAnimEdge::BeginAnimate() {
    itsLeftPhase = itsRightPhase = 1;
    ComputeEndpoints();
}

// Erasing the lines and refreshing the circles' areas is the window's;
// off screen there is nothing to take back.
void CAnimEdge::EndAnimate() {}

void CAnimEdge::Recalibrate() {
    if (!IsGraphAnimated() || !IsVisible()) return;
    EndAnimate();
    BeginAnimate();
}

void CAnimEdge::Animate(Rect* area) {
    if (area && IgnoreLine(itsRightStart, itsRightEnd, area)) return;
    if (itsRightStart.h == itsRightEnd.h && itsRightStart.v == itsRightEnd.v) return;
    if (itsRightPattern) itsRightPhase = NextLinePhase(itsRightPhase);
    if (itsLeftPattern) itsLeftPhase = NextLinePhase(itsLeftPhase);
    if (itsStartPhase) itsStartPhase = NextCirclePhase(itsStartPhase);
    if (itsEndPhase) itsEndPhase = NextCirclePhase(itsEndPhase);
}

// ---------------------------------------------------------------------------
// Map XML

void CAnimEdge::SaveAntsXML(CStream* stream) {
    XAssert(stream);
    const SInt16 modes[4] = {GetAnimModeLeft(), GetAnimModeRight(), GetAnimModeStart(), GetAnimModeEnd()};
    static const char* const kSides[4] = {"left", "right", "start", "end"};
    static const char* const kModes[4] = {"", "less", "more", "long"};
    if (modes[0] == 0 && modes[1] == 0 && modes[2] == 0 && modes[3] == 0) return;
    stream->Printf("<ants");
    for (int i = 0; i < 4; ++i)
        if (modes[i] > 0 && modes[i] <= 3) stream->Printf(" %s='%s'", kSides[i], kModes[modes[i]]);
    stream->Printf("/>");
}
