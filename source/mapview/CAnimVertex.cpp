#include "CAnimVertex.h"

#include <vector>

#include "CAnimEdge.h"
#include "CAnimGraphPane.h"

void CAnimVertex::IAnimVertex(CGraphPane* graph, VertexKind kind, CNetCollaborator* object) {
    ITreeVertex(graph, kind, object);
    itsAnimated = FALSE;
    itsPhase = 0;
    itsAnimColor = 0;
}

void CAnimVertex::StartAnimate(SInt16 color) {
    SetAnimColor(color);
    if (auto* graph = dynamic_cast<CAnimGraphPane*>(GetGraph())) graph->AddAnimVertex(this);
}

void CAnimVertex::StopAnimate() {
    if (auto* graph = dynamic_cast<CAnimGraphPane*>(GetGraph())) graph->RmvAnimVertex(this);
}

void CAnimVertex::Animate(Rect*) {
    SetBackColor(itsPhase == 1 ? itsAnimColor : SInt16(0));
    itsPhase = itsPhase ? 0 : 1;
}

void CAnimVertex::EndAnimate() {
    XAssertText(IsAnimated(), "IsAnimated()");
    SetBackColor(itsAnimColor);
}

void CAnimVertex::SetSize(SInt16 w, SInt16 h) {
    CTreeVertex::SetSize(w, h);
    for (SInt32 i = 1; i <= GetNumEdges(); ++i)
        if (auto* edge = dynamic_cast<CAnimEdge*>(NthEdge(i))) edge->Recalibrate();
}

// A picture shows the animation colour steadily; the stored back colour
// stays as the steps left it.
void CAnimVertex::Draw(Rect* area) {
    if (!itsAnimated) {
        CTreeVertex::Draw(area);
        return;
    }
    SInt16 stored = GetBackColor();
    SetBackColor(itsAnimColor);
    try {
        CTreeVertex::Draw(area);
    } catch (...) {
        SetBackColor(stored);
        throw;
    }
    SetBackColor(stored);
}
