/*
 * Holds the vertices and edges of a graph in drawing order and manages their lifetime. Additions
 * end in a push to the list followed by a broadcast; removals take the object off its list and
 * then dispose it. Edges point at vertices, so wherever both go, the edges go first. The stored
 * form covers only the colours, their flag and the graph ID, and what is read depends on the
 * file's version.
 */
#include "CGraphPane.h"

#include <algorithm>

#include "CEdge.h"
#include "CStream.h"
#include "CTQFileLoader.h"
#include "CVertexPane.h"

void CGraphPane::IGraphPane() { ICollaborator(); }

void CGraphPane::Dispose() {
    // Edges go before vertices because they hold plain pointers to them.
    for (CEdge* edge : itsEdges) edge->Dispose();
    itsEdges.clear();
    for (CVertexPane* vertex : itsVertices) vertex->Dispose();
    itsVertices.clear();
    itsReferencePoint = nullptr;
    CCollaborator::Dispose();
}

// ---------------------------------------------------------------------------
// Vertices and edges

void CGraphPane::AddVertex(CVertexPane* vertex) {
    XAssertText(vertex, "vertex");
    // Appended before the broadcast, so whoever hears it already finds the vertex as the last one
    // in the graph.
    itsVertices.push_back(vertex);
    BroadcastChange(kVertexAdded, vertex);
}

CVertexPane* CGraphPane::AddBackgroundVertex() {
    CVertexPane* vertex =
        New<CVertexPane>([this](CVertexPane* v) { v->IVertexPane(this, CVertexPane::kBackgroundVertex, nullptr); });
    AddVertex(vertex);
    return vertex;
}

CVertexPane* CGraphPane::AddGenericVertex() {
    CVertexPane* vertex =
        New<CVertexPane>([this](CVertexPane* v) { v->IVertexPane(this, CVertexPane::kGenericVertex, nullptr); });
    AddVertex(vertex);
    return vertex;
}

CEdge* CGraphPane::AddEdge(CVertexPane* v1, CVertexPane* v2) {
    XAssertText(v1 && v2, "v1 && v2");
    // The null link is what marks an edge as drawn by the user.
    CEdge* edge = New<CEdge>([this, v1, v2](CEdge* e) { e->IEdge(this, nullptr, v1, v2); });
    AddEdgeObject(edge);
    return edge;
}

void CGraphPane::AddEdgeObject(CEdge* edge) {
    itsEdges.push_back(edge);
    BroadcastChange(kEdgeAdded, edge);
}

void CGraphPane::RemoveEdge(CEdge* edge) {
    auto it = std::find(itsEdges.begin(), itsEdges.end(), edge);
    // An edge that is not in this graph is left alone and not disposed, so a repeated removal does
    // no harm to the list.
    if (it == itsEdges.end()) return;
    // Off the list before Dispose, so that anything disposing sets off no longer finds the edge
    // here.
    itsEdges.erase(it);
    edge->Dispose();
}

void CGraphPane::RemoveVertex(CVertexPane* vertex) {
    auto it = std::find(itsVertices.begin(), itsVertices.end(), vertex);
    if (it == itsVertices.end()) return;
    // Collected first, because RemoveEdge erases from the very list this loop walks.
    std::vector<CEdge*> gone;
    for (CEdge* edge : itsEdges)
        if (edge->GetV1() == vertex || edge->GetV2() == vertex) gone.push_back(edge);
    for (CEdge* edge : gone) RemoveEdge(edge);
    // Looked up again, since disposing the edges may have run code that moved entries and left the
    // first iterator stale.
    itsVertices.erase(std::find(itsVertices.begin(), itsVertices.end(), vertex));
    if (itsReferencePoint == vertex) itsReferencePoint = nullptr;
    vertex->Dispose();
}

// The walks take a copy, so that a function may add or remove.
void CGraphPane::DoForVertices1(CObjectFunc1 fn, void* data) {
    // Vertices added during the walk are not visited. A function may remove the vertex it is
    // given, but not one still to come, because the copy would hand that one over all the same.
    std::vector<CVertexPane*> all = itsVertices;
    for (CVertexPane* vertex : all) fn(vertex, data);
}

void CGraphPane::DoForEdges1(CObjectFunc1 fn, void* data) {
    std::vector<CEdge*> all = itsEdges;
    for (CEdge* edge : all) fn(edge, data);
}

// Selection is tested as each vertex's turn comes, so a function that changes the selection
// affects the rest of the walk.
void CGraphPane::DoForSelVertices1(CObjectFunc1 fn, void* data) {
    std::vector<CVertexPane*> all = itsVertices;
    for (CVertexPane* vertex : all)
        if (vertex->IsSelected()) fn(vertex, data);
}

void CGraphPane::DoForSelEdges1(CObjectFunc1 fn, void* data) {
    std::vector<CEdge*> all = itsEdges;
    for (CEdge* edge : all)
        if (edge->IsSelected()) fn(edge, data);
}

void CGraphPane::SelectVertex(CVertexPane* vertex, Boolean on) { vertex->SetSelected(on); }

void CGraphPane::GetSelectionRect(Rect* rect) const {
    *rect = {0, 0, 0, 0};
    // In 32 bits: a vertex's bottom or right edge may lie past the 16-bit
    // range, and a wrapped edge would move the selection's centre (and a
    // pasted copy) to the other side of the plane.
    SInt32 top = 0, left = 0, bottom = 0, right = 0;
    // The first selected vertex sets the bounds outright. Merged with the starting zeros, a lone
    // vertex at top 100 would yield a top of 0.
    Boolean any = FALSE;
    for (CVertexPane* vertex : itsVertices) {
        if (!vertex->IsSelected()) continue;
        VertexInfo info;
        vertex->GetVertexInfo(&info);
        SInt32 vTop = info.top, vLeft = info.left;
        SInt32 vBottom = vTop + info.height, vRight = vLeft + info.width;
        top = any ? std::min(top, vTop) : vTop;
        left = any ? std::min(left, vLeft) : vLeft;
        bottom = any ? std::max(bottom, vBottom) : vBottom;
        right = any ? std::max(right, vRight) : vRight;
        any = TRUE;
    }
    // Without a selection the rectangle keeps the zeros set at the start.
    if (!any) return;
    // Clamps instead of wrapping: a top of 32000 with a height of 2000 gives 34000, stored as
    // 32767.
    auto fit = [](SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); };
    *rect = {fit(top), fit(left), fit(bottom), fit(right)};
}

// ---------------------------------------------------------------------------
// Settings and the stored form

void CGraphPane::GetLinkThresholds(SInt32 values[4]) const { std::copy(itsLinkThresholds, itsLinkThresholds + 4, values); }
// The parameter is only a pointer, despite the [4], so the caller must supply four values.
void CGraphPane::SetLinkThresholds(const SInt32 values[4]) { std::copy(values, values + 4, itsLinkThresholds); }

void CGraphPane::Save(CStream* stream) {
    stream->PutBoolean(itsUsesColorDefinitions ? 1 : 0);
    for (const RGBColor& color : itsColors) stream->PutColor(color);
    stream->SafePutLong(SInt32(itsGraphID));
}

void CGraphPane::Load(CStream* stream, CTQFileLoader* loader) {
    // An older file holds neither flag nor colours. Reading them anyway would shift everything
    // after them, so the flag is set off and the colours stay as they are.
    if (loader->IsVersion11()) {
        itsUsesColorDefinitions = stream->GetBoolean() != 0;
        for (RGBColor& color : itsColors) stream->GetColor(color);
    } else {
        itsUsesColorDefinitions = FALSE;
    }
    // Before version 17 the graph keeps the ID it has, which is 0 for a new one.
    if (loader->IsVersion17()) itsGraphID = loader->VerifyGraphUniqueID(UInt32(stream->SafeGetLong()), this);
}
