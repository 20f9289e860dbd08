#include "CEdge.h"

#include "CStream.h"

void CEdge::IEdge(CGraphPane* graph, CLink* link, CVertexPane* v1, CVertexPane* v2) {
    ICollaborator();
    itsGraph = graph;
    itsLink = link;
    itsV1 = v1;
    itsV2 = v2;
}

void CEdge::Save(CStream* stream) {
    stream->PutShort(itsThickness);
    stream->PutShort(itsStyle);
    stream->PutBoolean(itsVisible ? 1 : 0);
}

void CEdge::Load(CStream* stream, CTQFileLoader*) {
    itsThickness = stream->GetShort();
    itsStyle = stream->GetShort();
    itsVisible = stream->GetBoolean() != 0;
}
