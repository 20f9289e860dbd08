// An edge of a map view: either the edge of a link (between the vertices
// of the link's device and network) or an edge the user drew between two
// vertices; with its thickness, line style and visibility. Until the edge
// styles come it draws a one-pixel line between the centres of its ends in
// the graph's edge colour.
//
// The graph owns its edges. An edge does not own its link or vertices; the
// map view drops the edge when its link or either vertex goes. A link
// edge's ends are the vertices of the link's device and network when the
// view has them (NULL otherwise).
#pragma once

#include "CCollaborator.h"
#include "RReachability.h"
#include "XGeometry.h"

class CGraphPane;
class CLink;
class CStream;
class CTQFileLoader;
class CVertexPane;

class CEdge : public CCollaborator, public RReachability {
public:
    // A link edge (link set) or a drawn edge (both vertices).
    void IEdge(CGraphPane* graph, CLink* link, CVertexPane* v1, CVertexPane* v2);

    CGraphPane* GetGraph() const { return itsGraph; }
    CLink* GetLink() const { return itsLink; }
    void ForgetLink() { itsLink = nullptr; }
    CVertexPane* GetV1() const { return itsV1; }
    CVertexPane* GetV2() const { return itsV2; }
    // The end that is not v; NULL when v is no end.
    CVertexPane* OtherEnd(const CVertexPane* v) const;
    // The ends forget a vertex that goes.
    void ForgetEnd(const CVertexPane* v);

    SInt16 GetThickness() const { return itsThickness; }
    void SetThickness(SInt16 v) { itsThickness = v; }
    SInt16 GetStyle() const { return itsStyle; }
    void SetStyle(SInt16 v) { itsStyle = v; }
    Boolean IsVisible() const { return itsVisible; }
    void SetVisible(Boolean on) { itsVisible = on; }
    void Show() { itsVisible = TRUE; }
    void Hide() { itsVisible = FALSE; }
    Boolean IsSelected() const { return itsSelected; }
    void SetSelected(Boolean on) { itsSelected = on; }

    // Reachability from the graph's reference point: RReachability.

    // In the graph's drawing coordinates; nothing without both ends.
    virtual void Draw(Rect* area);

    // Thickness (16-bit), style (16-bit), visible (byte).
    void Save(CStream* stream);
    void Load(CStream* stream, CTQFileLoader* loader);

protected:
    ~CEdge() override = default;

private:
    CGraphPane* itsGraph = nullptr;
    CLink* itsLink = nullptr;
    CVertexPane* itsV1 = nullptr;
    CVertexPane* itsV2 = nullptr;
    SInt16 itsThickness = 1;
    SInt16 itsStyle = 0;
    Boolean itsVisible = TRUE;
    Boolean itsSelected = FALSE;
};
