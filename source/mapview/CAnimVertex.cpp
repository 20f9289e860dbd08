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
    RecalibrateEdges();
}

// A vertex moved while its graph animates (a remote client's edit, a
// layout) would leave its edges' ants where they were.
void CAnimVertex::Offset(SInt32 dh, SInt32 dv, Boolean redraw) {
    CTreeVertex::Offset(dh, dv, redraw);
    if (dh != 0 || dv != 0) RecalibrateEdges();
}

void CAnimVertex::RecalibrateEdges() {
    for (SInt32 i = 1; i <= GetNumEdges(); ++i)
        if (auto* edge = dynamic_cast<CAnimEdge*>(NthEdge(i))) edge->Recalibrate();
}

// Printed (a picture too), an animated vertex shows its animation colour
// steadily; in a window the colour its last step left. The stored back
// colour is put back without a redraw.
void CAnimVertex::Draw(Rect* area) {
    if (!itsAnimated || !IsPrinting()) {
        CTreeVertex::Draw(area);
        return;
    }
    const SInt16 stored = GetBackColor();
    StoreBackColor(itsAnimColor);
    try {
        CTreeVertex::Draw(area);
    } catch (...) {
        StoreBackColor(stored);
        throw;
    }
    StoreBackColor(stored);
}
