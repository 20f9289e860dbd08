// A tree vertex that can blink: while its graph animates, each vertex step
// switches its back colour between its animation colour and colour 0.
// The graph keeps the list of animated vertices and steps them
// (CAnimGraphPane).
//
// A step changes the back colour, which redraws the vertex where a window
// shows it; printed (a picture of the map too), an animated vertex shows
// steadily in its animation colour, whatever the phase.
#pragma once

#include "CTreeVertex.h"

class CAnimVertex : public CTreeVertex {
public:
    void IAnimVertex(CGraphPane* graph, VertexKind kind, CNetCollaborator* object);

    // The graph's animated list starts (colour) or stops blinking it.
    void StartAnimate(SInt16 color);
    void StopAnimate();

    Boolean IsAnimated() const override { return itsAnimated; }
    void SetAnimated(Boolean on) { itsAnimated = on; }
    SInt16 GetAnimColor() const override { return itsAnimColor; }
    void SetAnimColor(SInt16 color) { itsAnimColor = color; }
    SInt16 GetPhase() const { return itsPhase; }

    void BeginAnimate() { itsPhase = 0; }
    void Synchronize() { itsPhase = 0; }
    // One step: back colour = animation colour in phase 1, else 0; the
    // phase flips.
    void Animate(Rect* area);
    // Leaves the vertex in its animation colour.
    void EndAnimate();

    // A new size or place computes the ants of the vertex's edges again
    // (erasing them where they were).
    void SetSize(SInt16 width, SInt16 height) override;
    void Offset(SInt32 dh, SInt32 dv, Boolean redraw) override;
    void Draw(Rect* area) override;

protected:
    ~CAnimVertex() override = default;

private:
    void RecalibrateEdges();

    Boolean itsAnimated = FALSE;
    SInt16 itsPhase = 0;
    SInt16 itsAnimColor = 0;
};
