/*
 * Joins two vertices of a graph as a thin line and stores how that line looks. The graph hands
 * over the ends once; after that they are cleared one by one as vertices go, and drawing stops as
 * soon as one is missing.
 */
#include "CEdge.h"

#include "CGraphPane.h"
#include "CStream.h"
#include "CVertexPane.h"
#include "XGraphics.h"

void CEdge::IEdge(CGraphPane* graph, CLink* link, CVertexPane* v1, CVertexPane* v2) {
    ICollaborator();
    itsGraph = graph;
    itsLink = link;
    itsV1 = v1;
    itsV2 = v2;
}

// NULL also comes back when v is one end and the other end is missing, so it does not prove that v
// is no end.
CVertexPane* CEdge::OtherEnd(const CVertexPane* v) const {
    if (v == itsV1) return itsV2;
    if (v == itsV2) return itsV1;
    return nullptr;
}

// Both ends are tested without an else, so an edge with v at both ends loses both.
void CEdge::ForgetEnd(const CVertexPane* v) {
    if (itsV1 == v) itsV1 = nullptr;
    if (itsV2 == v) itsV2 = nullptr;
}

// The centres of the two ends' frames in the canvas, moved into its
// drawing coordinates.
void CEdge::Draw(Rect*) {
    if (!itsV1 || !itsV2 || !gXGraphics) return;
    auto centre = [this](CVertexPane* v) {
        Point ul = v->GetUpperLeft(), lr = v->GetLowerRight();
        LongPt frame;
        // Summed in 32 bits: ends at 30000 and 32000 make 62000, past the 16-bit range, while the
        // half, 31000, fits again.
        SetLongPt(&frame, (SInt32(ul.h) + lr.h) / 2, (SInt32(ul.v) + lr.v) / 2);
        Point qd;
        itsGraph->FrameToQD(&frame, &qd);
        return qd;
    };
    Point a = centre(itsV1), b = centre(itsV2);
    gXGraphics->MoveTo(a.h, a.v);
    gXGraphics->LineTo(b.h, b.v);
}

void CEdge::Save(CStream* stream) {
    stream->PutShort(itsThickness);
    stream->PutShort(itsStyle);
    stream->PutBoolean(itsVisible ? 1 : 0);
}

// Must read in the order Save writes. The ends and the selected flag are not in the record, so
// they keep the values they have.
void CEdge::Load(CStream* stream, CTQFileLoader*) {
    itsThickness = stream->GetShort();
    itsStyle = stream->GetShort();
    itsVisible = stream->GetBoolean() != 0;
}
