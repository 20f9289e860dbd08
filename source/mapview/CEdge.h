// An edge of a map view: either the edge of a link (between the vertices
// of the link's device and network) or an edge the user drew between two
// vertices; with its thickness, line style, visibility, an optional halo,
// a cross or block mark in its middle and a one-line label.
//
// Drawing: from where each end meets its vertex (the centre, or a wire's
// nearest point; straight across between two overlapping parallel wires),
// snapped to the axis when the ends differ by 1 or 2 pixels; an edge of a
// bundle (several edges between the same two vertices) is moved sideways
// so the bundle is centred on the line, cMultiEdgeOffset pixels apart, and
// the bundle's last edge joins the lines with 2-pixel brackets. Styles: 0
// solid, 1 dotted, 2 dashed, 3 grey, 4 sparse dotted (8x8 patterns across
// the line: h patterns for lines at least as wide as tall), other solid.
//
// The graph owns its edges. An edge does not own its link or vertices; the
// map view drops the edge when its link or either vertex goes. A link
// edge's ends are the vertices of the link's device and network when the
// view has them (NULL otherwise).
#pragma once

#include <vector>

#include "CCollaborator.h"
#include "RReachability.h"
#include "LongRect.h"
#include "XGeometry.h"

class CGraphPane;
class CLink;
class CStream;
class CTQFileLoader;
class CTQFileSaver;
class CVertexPane;

class CEdge : public CCollaborator, public RReachability {
public:
    // The info of 0x1234002F: an end moved.
    struct EndMove {
        CEdge* edge;
        CVertexPane* oldEnd;
        CVertexPane* newEnd;
    };

    // A link edge (link set) or a drawn edge (both vertices).
    void IEdge(CGraphPane* graph, CLink* link, CVertexPane* v1, CVertexPane* v2);

    CGraphPane* GetGraph() const { return itsGraph; }
    CLink* GetLink() const { return itsLink; }
    void ForgetLink() { itsLink = nullptr; }
    // The edge's identity in map XML ("e" and hexadecimal): a counter.
    UInt32 GetObjectID() const { return itsObjectID; }
    // The edge element of the map XML: its ends, dimming, visibility, the
    // line (width, style, halo), the animation and the block mark.
    void SaveXML(CStream* stream);
    // The ants element of an animated edge, between its line and its mark;
    // nothing for an edge that cannot animate.
    virtual void SaveAntsXML(CStream*) {}
    CVertexPane* GetV1() const { return itsV1; }
    CVertexPane* GetV2() const { return itsV2; }
    // The end that is not v; NULL when v is no end.
    CVertexPane* OtherEnd(const CVertexPane* v) const;
    // The ends forget a vertex that goes.
    void ForgetEnd(const CVertexPane* v);
    Boolean IsConnected(const CVertexPane* v) const { return v && (v == itsV1 || v == itsV2); }
    // Moves the end at oldEnd to newEnd, which must not be an end already:
    // the bundles at both places are numbered again, the vertices learn of
    // it and, with broadcast, the graph announces 0x1234002F. A hidden new
    // end hides the edge.
    virtual void MoveEndpoint(CVertexPane* oldEnd, CVertexPane* newEnd, Boolean broadcast);
    // A value the owner may attach; the tree layout reads it as the edge's
    // weight.
    SInt32 GetMiscData() const { return itsMiscData; }
    void SetMiscData(SInt32 data) { itsMiscData = data; }

    SInt16 GetThickness() const { return itsThickness; }
    Boolean SetThickness(SInt16 v);
    SInt16 GetStyle() const { return itsStyle; }
    Boolean SetStyle(SInt16 v);
    SInt16 GetHaloColor() const { return itsHaloColor; }
    void SetHaloColor(SInt16 v);
    SInt16 GetXColor() const { return itsXColor; }
    Boolean SetXColor(SInt16 v);
    Boolean GetBlockMark() const { return itsBlockMark; }
    void SetBlockMark(Boolean on);
    // Whether the graph announces the edge's removal (0x12340018) while it
    // still has both ends; on for a new edge.
    Boolean GetNotifyOnDispose() const { return itsNotifyOnDispose; }
    void SetNotifyOnDispose(Boolean on) { itsNotifyOnDispose = on; }
    // Length-prefixed; empty for none.
    void GetLabel(unsigned char* label) const;
    void SetLabel(const unsigned char* label);
    // Text answers: "solid", "dotted", "dashed", "solid" (3), "sparse", or
    // "" for another code; dimmed "true" for style 3.
    const char* GetStyleStr() const;
    const char* GetDimmedStr() const { return itsStyle == 3 ? "true" : "false"; }

    // --- Bundles: index 1..count, numbered from one end toward v (whose
    // edges then all run toward v).
    void AssignMultiEdgeIndex(SInt16 index, SInt16 count, CVertexPane* v);
    SInt16 GetMultiEdgeIndex() const { return itsMultiEdgeIndex; }
    SInt16 GetMultiEdgeCount() const { return itsMultiEdgeMax; }
    // The distance between the lines of a bundle: the first 16-bit value
    // of the resource 'EOff' 128, else (missing or negative) 10.
    static SInt16 GetMultiEdgeOffset();
    static void SetMultiEdgeOffset(SInt16 offset) { cMultiEdgeOffset = offset; }

    // --- Geometry, in the graph's coordinates; both ends are needed.
    void GetEndPoints(Point* p0, Point* p1) const;
    // Moves the segment to its bundle place (index 0: the edge's own).
    void AdjustMultiEndPoints(Point* p0, Point* p1, SInt16 index) const;
    // Within 4 pixels of the adjusted segment.
    Boolean Contains(Point pt) const;
    Boolean IsVisible() const { return itsVisible; }
    void SetVisible(Boolean on) { itsVisible = on; }
    // Shows only while both ends (when it has them) are visible.
    virtual void Show();
    virtual void Hide();
    Boolean IsSelected() const { return itsSelected; }
    void SetSelected(Boolean on) { itsSelected = on; }

    // Reachability from the graph's reference point: RReachability.

    // area in the graph's drawing coordinates; nothing without both ends
    // or a surface, nor when all the edge would draw lies outside area.
    virtual void Draw(Rect* area);
    // While one of its vertices is dragged: a plain one-pixel line between
    // the adjusted end points in the pen's pattern and mode (the graph
    // prepared); nothing without both ends or a surface.
    virtual void DrawOutline();
    // That line's ends in the graph's drawing coordinates; FALSE without
    // both ends.
    Boolean GetOutlineEnds(Point* p0, Point* p1) const;
    // Has the window draw again what the edge covers (its line with the
    // widest pen, halo or mark, and its label); nothing while the graph
    // may not refresh, or for a hidden edge or one without both ends.
    void Refresh() const;

    // Thickness (16-bit), style (16-bit), visible (byte).
    void Save(CStream* stream);
    void Load(CStream* stream, CTQFileLoader* loader);
    // The edge's record: 'LEg0' with the edge's and its link's references
    // when it shows a link, else 'GEg0' with its two ends' (vertices are
    // written before edges); then the contents.
    void SaveRecord(CStream* stream, CTQFileSaver* saver);

protected:
    ~CEdge() override = default;

    static SInt16 cMultiEdgeOffset;

private:
    Boolean GetParallelEndpoint(Point* p, int which) const;
    Point ToDrawing(Point graphPt) const;
    void PreparePenPat(Point p0, Point p1) const;
    void DrawBlockMark(Point p0, Point p1) const;
    void DrawLabel(Point p0, Point p1) const;
    // What drawing the edge can touch, in the graph's coordinates: its
    // line (and a bundle's brackets) as rectangles along it, so that a
    // long slanted edge covers a band rather than its whole bounding
    // box, each grown by the widest pen or mark; and the label. Both ends
    // are needed.
    std::vector<LongRect> GetLinePieces() const;
    Boolean GetLabelBounds(LongRect* r) const;

    CGraphPane* itsGraph = nullptr;
    CLink* itsLink = nullptr;
    UInt32 itsObjectID = 0;
    CVertexPane* itsV1 = nullptr;
    CVertexPane* itsV2 = nullptr;
    SInt16 itsThickness = 1;
    SInt16 itsStyle = 0;
    Boolean itsVisible = TRUE;
    Boolean itsSelected = FALSE;
    SInt16 itsHaloColor = 0;
    SInt16 itsXColor = 0;
    Boolean itsBlockMark = FALSE;
    Boolean itsNotifyOnDispose = TRUE;
    Str255 itsLabel = {};
    SInt16 itsMultiEdgeMax = 1;
    SInt16 itsMultiEdgeIndex = 1;
    // The bundle was numbered toward the first end.
    Boolean itsBundleReversed = FALSE;
    SInt32 itsMiscData = 0;
};
