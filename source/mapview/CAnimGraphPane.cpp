/*
 * Keeps the lists of blinking vertices and animated edges and steps them from PollAnimate, each
 * kind at its own interval. An object's own animated flag mirrors its place in a list, so adding
 * or removing twice does nothing. BeginAnimate and EndAnimate switch the whole canvas and pass the
 * call on to the listed objects; the tool, the menu command and printing all go through them.
 * Edges ask isAnimated before they erase, so it must still be TRUE while they are being stopped.
 */
#include "CAnimGraphPane.h"

#include <algorithm>

#include "CAnimEdge.h"
#include "CAnimVertex.h"
#include "CColorDefinitions.h"
#include "CWindow.h"
#include "UMapChangeCodes.h"
#include "XDateTime.h"
#include "XGraphics.h"

using namespace UMapChangeCodes;

void CAnimGraphPane::IGraphPane() {
    CForestGraph::IGraphPane();
    itsAnimVertices.clear();
    itsAnimEdges.clear();
    // BeginAnimate returns at once if this is already TRUE.
    isAnimated = FALSE;
    BeginAnimate();
}

void CAnimGraphPane::Dispose() {
    // The lists do not own their objects, so clearing them disposes nothing.
    itsAnimVertices.clear();
    itsAnimEdges.clear();
    CForestGraph::Dispose();
}

CVertexPane* CAnimGraphPane::NewVertex(SInt32 kind, CNetCollaborator* object) {
    return New<CAnimVertex>(
        [this, kind, object](CAnimVertex* v) { v->IAnimVertex(this, CVertexPane::VertexKind(kind), object); });
}

CEdge* CAnimGraphPane::NewEdge(CVertexPane* v1, CVertexPane* v2) {
    return New<CAnimEdge>([this, v1, v2](CAnimEdge* e) { e->IAnimEdge(this, nullptr, v1, v2); });
}

void CAnimGraphPane::AddAnimVertex(CAnimVertex* v) {
    // StartAnimate stores the colour before calling this, so a vertex that already blinks still
    // gets its new colour.
    if (!v || v->IsAnimated()) return;
    itsAnimVertices.push_back(v);
    v->SetAnimated(TRUE);
    if (isAnimated) v->BeginAnimate();
    Synchronize();
}

void CAnimGraphPane::RmvAnimVertex(CAnimVertex* v) {
    if (!v || !v->IsAnimated()) return;
    itsAnimVertices.erase(std::remove(itsAnimVertices.begin(), itsAnimVertices.end(), v), itsAnimVertices.end());
    // Must come before the flag is cleared, as the vertex's EndAnimate asserts that it is
    // animated.
    if (isAnimated) v->EndAnimate();
    v->SetAnimated(FALSE);
}

void CAnimGraphPane::AddAnimEdge(CAnimEdge* e) {
    if (!e || e->IsAnimated()) return;
    itsAnimEdges.push_back(e);
    e->SetAnimated(TRUE);
    if (isAnimated) e->BeginAnimate();
}

void CAnimGraphPane::RmvAnimEdge(CAnimEdge* e) {
    if (!e || !e->IsAnimated()) return;
    itsAnimEdges.erase(std::remove(itsAnimEdges.begin(), itsAnimEdges.end(), e), itsAnimEdges.end());
    if (isAnimated) e->EndAnimate();
    e->SetAnimated(FALSE);
}

void CAnimGraphPane::Synchronize() {
    for (CAnimVertex* v : itsAnimVertices) v->Synchronize();
}

void CAnimGraphPane::BeginAnimate() {
    if (isAnimated) return;
    // With both times at 0 the next poll normally finds edges and vertices due at once.
    itsLastVertexStep = 0;
    itsLastEdgeStep = 0;
    isAnimated = TRUE;
    for (CAnimVertex* v : itsAnimVertices) v->BeginAnimate();
    for (CAnimEdge* e : itsAnimEdges) e->BeginAnimate();
    BroadcastTarnChange(kGraphAnimationBegun, nullptr);
}

void CAnimGraphPane::EndAnimate() {
    if (!isAnimated) return;
    for (CAnimVertex* v : itsAnimVertices)
        if (v->IsAnimated()) v->EndAnimate();
    for (CAnimEdge* e : itsAnimEdges)
        if (e->IsAnimated()) e->EndAnimate();
    // Cleared after the loops: EraseLine and RefreshEnd do nothing when the graph is not animated,
    // and ants and circles would stay on the canvas.
    isAnimated = FALSE;
    BroadcastTarnChange(kGraphAnimationEnded, nullptr);
}

void CAnimGraphPane::SetTool(SInt32 tool) {
    if (tool == itsTool) return;
    if (tool == toolSelect)
        BeginAnimate();
    else
        EndAnimate();
    CForestGraph::SetTool(tool);
}

// Without a window (the daemon's canvas, a canvas of its own) the steps
// are counted over the whole graph and nothing is drawn.
Boolean CAnimGraphPane::PollAnimate() {
    if (!isAnimated) return FALSE;
    const UInt32 now = XTickCount();
    // Unsigned subtraction stays right when the tick count wraps: a last step at 4294967286 and
    // now 5 give 15, which is due. Exactly 10 ticks is not yet due.
    const Boolean edgesDue = now - itsLastEdgeStep > kEdgeInterval;
    const Boolean verticesDue = now - itsLastVertexStep > kVertexInterval;
    // Most turns of the loop fall between two steps: nothing to draw.
    if (!edgesDue && !verticesDue) return FALSE;
    Rect area;
    Rect* shown = nullptr;
    if (GetPort()) {
        Prepare();
        if (gXGraphics) {
            FrameToQDR(&itsAperture, &area);
            shown = &area;
        }
    }
    Boolean drawn = FALSE;
    if (edgesDue) {
        RGBColor fore;
        if (shown) {
            gXGraphics->GetForeColor(&fore);
            // Set once for all edges; a dimmed edge changes it and puts it back itself.
            GetColorDefinitions()->SpecifyForeColor(CColorDefinitions::kAnts, FALSE);
        }
        // Runs over a copy, so a change to the list during a step does not upset the loop. Hidden
        // edges are skipped and keep their phases.
        for (CAnimEdge* e : std::vector<CAnimEdge*>(itsAnimEdges))
            if (e->IsVisible()) e->Animate(shown);
        // Counted from now, so a late poll makes one step and does not catch up on missed ones.
        itsLastEdgeStep = now;
        if (shown) {
            gXGraphics->RGBForeColor(&fore);
            gXGraphics->PenNormal();
            // Vertices do not count here: their step sets a back colour and ignores the area.
            drawn = !itsAnimEdges.empty();
        }
    }
    if (verticesDue) {
        for (CAnimVertex* v : std::vector<CAnimVertex*>(itsAnimVertices))
            if (v->IsVisible()) v->Animate(shown);
        itsLastVertexStep = now;
        if (shown && gXGraphics) gXGraphics->PenNormal();
    }
    return drawn;
}

void CAnimGraphPane::DoCommand(SInt32 theCommand) {
    if (theCommand != cmdToggleAnimation) {
        CForestGraph::DoCommand(theCommand);
        return;
    }
    if (isAnimated) {
        EndAnimate();
        return;
    }
    // Calls the base directly, because this class's SetTool returns early when the browsing tool
    // is already chosen and would not start the animation.
    CForestGraph::SetTool(toolSelect);
    BeginAnimate();
}

void CAnimGraphPane::UpdateMenus() {
    CForestGraph::UpdateMenus();
    if (!gBartender || itsTool != toolSelect) return;
    gBartender->EnableCmd(cmdToggleAnimation);
    gBartender->CheckMarkCmd(cmdToggleAnimation, isAnimated);
}

void CAnimGraphPane::AboutToPrint(SInt16* first, SInt16* last) {
    itsAnimatedBeforePrinting = isAnimated;
    // Stopped before the base prepares to print, which takes the ants off and leaves blinking
    // vertices in their animation colour.
    if (isAnimated) EndAnimate();
    CForestGraph::AboutToPrint(first, last);
}

void CAnimGraphPane::DonePrinting() {
    CForestGraph::DonePrinting();
    if (itsAnimatedBeforePrinting) BeginAnimate();
    // Cleared so that another call without a new print does not start the animation again.
    itsAnimatedBeforePrinting = FALSE;
}

void CAnimGraphPane::RmvVertexFromList(CVertexPane* vertex) {
    // Unlike RmvAnimVertex this does not call EndAnimate, so a vertex that leaves is not
    // recoloured.
    if (auto* v = dynamic_cast<CAnimVertex*>(vertex); v && v->IsAnimated()) {
        itsAnimVertices.erase(std::remove(itsAnimVertices.begin(), itsAnimVertices.end(), v), itsAnimVertices.end());
        v->SetAnimated(FALSE);
    }
    CForestGraph::RmvVertexFromList(vertex);
}

// An animated edge that goes takes its ants and circles with it.
void CAnimGraphPane::RmvEdgeFromList(CEdge* edge) {
    if (auto* e = dynamic_cast<CAnimEdge*>(edge); e && e->IsAnimated()) {
        // Done while isAnimated holds and before the base lets the edge go, since erasing works
        // through the edge's graph.
        if (isAnimated) e->EndAnimate();
        itsAnimEdges.erase(std::remove(itsAnimEdges.begin(), itsAnimEdges.end(), e), itsAnimEdges.end());
        e->SetAnimated(FALSE);
    }
    CForestGraph::RmvEdgeFromList(edge);
}
