// The graph canvas that animates: it keeps the blinking vertices and the
// animated edges and steps them from the poll (PollAnimate): edges when
// more than 10 ticks passed since their last step, vertices when more
// than 35 did. Ticks come from the replaceable tick clock.
//
// The pane animates from its creation and while its tool is the browsing
// tool (1); choosing another tool stops the animation, leaving every
// blinking vertex in its animation colour; command 7000 (offered, checked
// while animating, with the browsing tool) turns it off and on, and
// printing stops it until printing is done. Broadcasts 0x12340035 when the
// animation begins and 0x12340036 when it ends (no info). New vertices
// and edges are CAnimVertex and CAnimEdge objects.
//
// Shown in a window, an edge step draws the ants in the "ants" colour (17)
// on the window's surface within the pane's aperture; the window shows
// them when told to (PollAnimate answers whether it drew).
#pragma once

#include <vector>

#include "CForestGraph.h"

class CAnimEdge;
class CAnimVertex;

class CAnimGraphPane : public CForestGraph {
public:
    static constexpr UInt32 kVertexInterval = 35;
    static constexpr UInt32 kEdgeInterval = 10;
    enum : SInt32 { cmdToggleAnimation = 7000 };

    void IGraphPane();
    void Dispose() override;

    CVertexPane* NewVertex(SInt32 kind, CNetCollaborator* object) override;
    CEdge* NewEdge(CVertexPane* v1, CVertexPane* v2) override;

    // Adding a vertex puts every blinking vertex back to phase 0, so all
    // blink in step.
    void AddAnimVertex(CAnimVertex* v);
    void RmvAnimVertex(CAnimVertex* v);
    void AddAnimEdge(CAnimEdge* e);
    void RmvAnimEdge(CAnimEdge* e);
    SInt32 GetNumAnimVertices() const { return SInt32(itsAnimVertices.size()); }
    SInt32 GetNumAnimEdges() const { return SInt32(itsAnimEdges.size()); }

    void SetTool(SInt32 tool) override;
    void BeginAnimate();
    void EndAnimate();
    Boolean IsAnimated() const { return isAnimated; }
    // TRUE when edges stepped on the window's surface.
    Boolean PollAnimate();
    void Synchronize();

    void RmvVertexFromList(CVertexPane* vertex) override;
    void RmvEdgeFromList(CEdge* edge) override;

    void DoCommand(SInt32 theCommand) override;
    void UpdateMenus() override;
    void AboutToPrint(SInt16* first, SInt16* last) override;
    void DonePrinting() override;

protected:
    ~CAnimGraphPane() override = default;

private:
    std::vector<CAnimVertex*> itsAnimVertices;
    std::vector<CAnimEdge*> itsAnimEdges;
    Boolean isAnimated = FALSE;
    UInt32 itsLastVertexStep = 0;
    UInt32 itsLastEdgeStep = 0;
    // The animation ran when printing began.
    Boolean itsAnimatedBeforePrinting = FALSE;
};
