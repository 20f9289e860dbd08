// An edge that can show animation: moving dots ("ants") on a line along
// either side of it, and a pulsing circle near either end. The graph keeps
// the animated edges and steps them (CAnimGraphPane).
//
// Line modes: 1 "less", 2 "more", 3 "long"; stored as the number of their
// pattern list (128, 132, 130; 0 none), whose next number holds the
// patterns of lines at least as tall as they are wide ('PAT#', 8 patterns
// each). Each step advances an active line's phase 1, 3, 5, 7, 1 ... and
// an active circle's 1, 3, 5, 7, 2, 4, 6, 1 ...; a circle's radius is
// |2 phase - 8| and is drawn from 3 up.
//
// The ants run 4 pixels beside the edge, clipped to the outside of both
// vertices: the right line from the first end to the second, the left
// line back. A step draws each line in its pattern in copy mode (the
// pattern's gaps in the background colour, the halo's when there is one),
// so the next step's pattern replaces it; circles are framed in XOR, so
// each shows until it is drawn again. Only a graph shown in a window (one
// with a port) draws; elsewhere (the daemon's canvas) the steps are
// counted and nothing is drawn.
#pragma once

#include "CEdge.h"

class CAnimEdge : public CEdge {
public:
    void IAnimEdge(CGraphPane* graph, CLink* link, CVertexPane* v1, CVertexPane* v2);

    static SInt16 MapAnimToPatternID(SInt16 mode);
    static SInt16 MapPatternIDToAnim(SInt16 pattern);

    Boolean IsAnimated() const { return itsAnimated; }
    void SetAnimated(Boolean on) { itsAnimated = on; }
    // A mode other than 0 sets the side (TRUE when it changed); 0 clears
    // an active side (TRUE); otherwise FALSE.
    Boolean AnimateLeft(SInt16 mode);
    Boolean AnimateRight(SInt16 mode);
    // Mode 1 starts a quiet circle (TRUE), 0 stops an active one (TRUE,
    // and an active circle at the other end starts again at phase 1).
    Boolean AnimateEnd0(SInt16 mode);
    Boolean AnimateEnd1(SInt16 mode);
    // Joins or leaves the graph's animated edges by whether anything is
    // active.
    void CheckAnimate();

    SInt16 GetAnimModeLeft() const { return MapPatternIDToAnim(itsLeftPattern); }
    SInt16 GetAnimModeRight() const { return MapPatternIDToAnim(itsRightPattern); }
    SInt16 GetAnimModeStart() const { return itsStartPhase ? 1 : 0; }
    SInt16 GetAnimModeEnd() const { return itsEndPhase ? 1 : 0; }
    SInt16 GetLeftPhase() const { return itsLeftPhase; }
    SInt16 GetRightPhase() const { return itsRightPhase; }
    SInt16 GetStartPhase() const { return itsStartPhase; }
    SInt16 GetEndPhase() const { return itsEndPhase; }
    // The right line's start and end, then the left line's.
    void GetAnimEdgePoints(Point* a, Point* b, Point* c, Point* d) const;
    // The radius a circle phase shows (below 3 nothing is drawn).
    static SInt16 CircleRadius(SInt16 phase) { return SInt16(phase * 2 > 8 ? phase * 2 - 8 : 8 - phase * 2); }

    void BeginAnimate();
    // Erases the active lines and redraws where active circles are.
    void EndAnimate();
    // One step; area: the part of the graph shown, in drawing coordinates
    // (NULL: no window to draw in).
    void Animate(Rect* area);
    // After an end vertex changed size: the lines are computed again.
    void Recalibrate();
    void ComputeEndpoints();
    Boolean IsGraphAnimated() const;

    // Drawing, in the current surface's coordinates with its fore and back
    // colours. A line from a to b in the pattern's list (the steep list
    // when |dv| >= |dh|), its pattern phase, or 9 - phase for a line
    // running toward smaller coordinates, so the ants always move from a
    // toward b; copy mode, the current pen size. Nothing when the list is
    // not among the program's resources.
    static void DrawAnimLine(Point a, Point b, SInt16 pattern, SInt16 phase);
    // The circle of radius |2 phase - 8| around the middle of a and b,
    // framed in XOR with the normal pen; nothing below radius 3.
    static void DrawAnimEnd(Point a, Point b, SInt16 phase);
    // Take a side's ants away: the line drawn over in the background (the
    // halo's when there is one); only while the graph animates and the
    // edge shows.
    void EraseLeft();
    void EraseRight();
    // The graph redraws the 12 by 12 square around the middle of a and b
    // (graph coordinates), where a circle was; only while it animates.
    void RefreshEnd(Point a, Point b);
    // "<ants" with left, right, start and end for each one set ("less",
    // "more", "long"), then "/>"; nothing when none is set.
    void SaveAntsXML(CStream* stream) override;

protected:
    ~CAnimEdge() override = default;

private:
    Boolean AnimateCircle(SInt16 mode, SInt16* phase, SInt16* other);
    // The graph shown in a window, whose surface the steps draw on.
    Boolean CanDraw() const;
    Point ToDrawing(Point graphPt) const;
    void EraseLine(Point start, Point end);

    Boolean itsAnimated = FALSE;
    SInt16 itsLeftPhase = 1, itsRightPhase = 1;
    SInt16 itsLeftPattern = 0, itsRightPattern = 0;
    Point itsLeftStart = {0, 0}, itsLeftEnd = {0, 0}, itsRightStart = {0, 0}, itsRightEnd = {0, 0};
    SInt16 itsStartPhase = 0, itsEndPhase = 0;
};
