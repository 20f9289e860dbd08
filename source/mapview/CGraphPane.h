// The graph canvas of a map view: an infinite panorama whose subviews are
// the vertices (in the order added: the drawing order, last in front) and
// which holds the edges between them (creation order: drawing and search
// order), the background vertices (also subviews, drawn first), the
// selection, the colour table and whether the map uses it, its unique
// graph ID, the four link-utilization thresholds, the reference-point
// vertex and the background picture.
//
// The graph owns its vertices and edges and disposes them with itself.
// Broadcasts (codes and info in UMapChangeCodes.h): 0x12340014 a vertex
// added, 0x12340017 an edge added, 0x12340019/0x1234001A selection hidden
// or shown, 0x12340010 the colour table applied, 0x12340032 reachability
// changed (info: VertexEdgeLists), 0x12340018 an edge removed.
//
// Reachability: from the reference point every visible vertex and edge is
// marked 1 when reached and 2 when reached without crossing an element that
// denies the reference point; those marked 1 are dimmed. A change of
// topology while a reference point is set schedules one recalculation as
// an urgent chore, however many changes come before it runs. A hidden
// reference point resets the marks instead. An edge whose two ends are one
// vertex is refused (AddEdge answers NULL).
//
// The graph ID comes from the clock (seconds XOR ticks) unless a test
// replaces the source (SetGraphIDSource).
#pragma once

#include <string>
#include <vector>

#include "CInfinitePanorama.h"

class CColorDefinitions;
class CEdge;
class CLink;
class CNetCollaborator;
class CStream;
class CTQFileLoader;
class CTQFileSaver;
class CTopologyChore;
class CVertexPane;

class CGraphPane : public CInfinitePanorama {
public:
    enum : SInt32 {
        kVertexAdded = 0x12340014,
        kEdgeAdded = 0x12340017,
        kBackgroundColor = 0x12340010,
        kHideSelection = 0x12340019,
        kShowSelection = 0x1234001A,
        kReachabilityChanged = 0x12340032,
        kEdgeRemoved = 0x12340018
    };
    static constexpr SInt32 kColorCount = 13;
    // The colour numbers of the shared definitions behind the table's 13
    // stored entries, in the stored order.
    static constexpr SInt16 kColorNumbers[kColorCount] = {15, 21, 16, 18, 17, 19, 14, 12, 9, 10, 11, 13, 20};
    enum : SInt16 { kShiftKey = 0x0200 };

    // The info of 0x12340032: what changed its dimmed flag.
    struct VertexEdgeLists {
        std::vector<CVertexPane*> vertices;
        std::vector<CEdge*> edges;
    };

    typedef UInt32 (*GraphIDSource)();
    // Returns the previous source; NULL restores the clock.
    static GraphIDSource SetGraphIDSource(GraphIDSource source);

    // Empty, standing alone (no enclosure, a frame of size 0); link
    // thresholds 10, 200, 10, 100; a new graph ID; edge colour 1; a private
    // colour table copied from gColorDefs, not in use.
    void IGraphPane();
    void Dispose() override;
    // Moved into another enclosure (the map window's scroll pane): the
    // vertices keep their places in the map. (Their origins stayed where
    // the canvas's was, and the next offset moved them by the canvas's
    // place in the window: a map saved from its window had every vertex
    // moved.)
    void MoveInto(CView* enclosure, CBureaucrat* supervisor) override;

    // --- Vertices and edges (1-based walks in drawing order)
    // Announces a vertex made with IVertexPane on this graph (0x12340014).
    void AddVertex(CVertexPane* vertex);
    // Make (and initialise) a vertex or an edge of the class the graph
    // uses; subclasses make their own kinds. Nothing is announced.
    virtual CVertexPane* NewVertex(SInt32 kind, CNetCollaborator* object);
    virtual CEdge* NewEdge(CVertexPane* v1, CVertexPane* v2);
    // Whether the vertex or edge still belongs to this graph.
    Boolean HasVertex(const CVertexPane* vertex) const;
    Boolean HasEdge(const CEdge* edge) const;
    // The dependents alone hear of the change (not the supervisor).
    void BroadcastTarnChange(SInt32 reason, void* info) { CCollaborator::BroadcastChange(reason, info); }
    // Announced (0x12340014) unless told not to: the caller that still
    // gives it its picture announces it then.
    CVertexPane* AddBackgroundVertex(Boolean announce = TRUE);
    CVertexPane* AddGenericVertex();
    // A drawn edge between two vertices of this graph; announced. NULL
    // (nothing made) when the two ends are one vertex.
    CEdge* AddEdge(CVertexPane* v1, CVertexPane* v2);
    // Takes an edge made on this graph: its ends learn of it, parallel
    // edges are counted, an edge to a hidden vertex is hidden; announced
    // unless told not to (the caller announces it later).
    void AddEdgeObject(CEdge* edge, Boolean announce = TRUE);
    // Disposes the vertex, its edges, and the reference point if it is.
    void RemoveVertex(CVertexPane* vertex);
    // Announced (0x12340018) when the edge has both ends and says so.
    void RemoveEdge(CEdge* edge);
    // The vertex becomes the last subview: drawn above the others.
    void MoveVertexToFront(CVertexPane* vertex);
    SInt32 GetNumVertices() const { return GetSubviewCount(); }
    SInt32 GetNumEdges() const { return SInt32(itsEdges.size()); }
    CVertexPane* GetNthVertex(SInt32 n) const;
    CVertexPane* NthVertex(SInt32 n) const { return GetNthVertex(n); }
    CEdge* GetNthEdge(SInt32 n) const;
    CEdge* NthEdge(SInt32 n) const { return GetNthEdge(n); }
    SInt32 GetNumBackgroundVertices() const { return SInt32(itsBgVertices.size()); }
    CVertexPane* NthBackgroundVertex(SInt32 n) const;
    SInt32 GetNumHiddenVertices() const;
    SInt32 GetNumHiddenEdges() const;
    void DoForVertices1(CObjectFunc1 fn, void* data);
    void DoForEdges1(CObjectFunc1 fn, void* data);
    void DoForSelVertices1(CObjectFunc1 fn, void* data);
    void DoForSelEdges1(CObjectFunc1 fn, void* data);
    // The first visible edge containing the point is the graph's own
    // business once edges have shapes; the vertex is the view rule's.
    CVertexPane* FindVertexAtPoint(Point point);

    // --- Selection
    // extend (Shift): toggles the vertex; otherwise a vertex not selected
    // becomes the only one, and a selected one stays as it is.
    void SelectVertex(CVertexPane* vertex, Boolean extend);
    void EmptySelection();
    void SelectAll();
    SInt32 GetNumSelVertices() const { return SInt32(itsSelVertices.size()); }
    CVertexPane* NthSelVertex(SInt32 n) const;
    CVertexPane* NextSelVertex();
    // Scrolls so that the first selected vertex shows, 10 pixels inside
    // the frame, and moves it to the end of the selection: repeated calls
    // visit each selected vertex in turn.
    void ScrollToSelection() override;
    // The vertex becomes the only selection and is scrolled to unless it
    // shows whole; with attract it then draws attention to itself.
    void ScrollToVertex(CVertexPane* vertex, Boolean attract);
    // A burst of frames around the vertex where a window shows the graph;
    // nothing here.
    virtual void AttractUserAttention(CVertexPane*) {}
    // Grown by 1 on every side: each visible vertex with both corners in
    // it joins the selection.
    void SelectRect(const Rect* rect);
    // The rectangle around every selected vertex, each edge kept to the
    // 16-bit range; empty without one.
    void GetSelectionRect(Rect* rect) const;
    void HideSelection();
    void ShowSelection();
    void ShowAll();
    // Moves the selected vertices' centres so that the selection
    // rectangle becomes rect (both must be non-empty; otherwise an error,
    // -50, and nothing moves).
    void ResizeSelection(const Rect* rect);
    // Every selected vertex's centre through the matrix (Transform).
    virtual void TransformSelVertices(const float matrix[3][3]);
    // A click on empty space: without Shift the selection empties.
    void DoClick(Point point, SInt16 modifiers, UInt32 when) override;
    // The graph sets the cursor over its whole aperture, vertices
    // included (AdjustCursor).
    void DispatchCursor(Point point, RgnHandle mouseRgn) override;
    // A vertex clicked: selected, extending with Shift.
    virtual void ClickVertex(CVertexPane* vertex, Point point, SInt16 modifiers);
    // The first visible edge near the point (frame coordinates), or NULL.
    CEdge* FindEdgeAtPoint(Point point) const;

    // --- Lists the vertices and edges keep up to date as they go
    void AddToBackgroundList(CVertexPane* vertex);
    virtual void RmvVertexFromList(CVertexPane* vertex);
    void RmvBackgroundVertexFromList(CVertexPane* vertex);
    virtual void RmvEdgeFromList(CEdge* edge);

    // --- Reference point and reachability
    CVertexPane* GetReferencePoint() const { return itsReferencePoint; }

    // The map XML document, on one line, without the XML declaration: the
    // graph element (vertices plus edges counted in elems, the escaped
    // title), the lock marker, the reference point, the subclass's
    // elements, the colour table, then each vertex and each edge (only the
    // visible ones when asked).
    void SaveXML(CStream* stream, Boolean visibleOnly, Boolean locked, const unsigned char* title);
    // The compressed transfer of the map XML: "<zip>", the document of the
    // visible objects only, deflated as one zlib stream and written as
    // Base64 text (CCompressStream), then "</zip>". Memory and zlib errors
    // pass to the caller.
    void SaveZippedXML(CStream* stream, Boolean locked, const unsigned char* title);
    // In place: a stored Mac Roman text (a title, URL, sound, font or icon
    // name) becomes attribute text of the map XML. Control bytes other
    // than tab, line feed and carriage return go first, as XML cannot hold
    // them; then the XML writer's escaping (RXMLWriter::EncodeString), so
    // no stored value can close its attribute or add an element.
    static void EncodeXMLAttribute(unsigned char* text);
    // True for a byte the map XML leaves out of titles, labels and other
    // stored texts.
    static Boolean IsXMLControlByte(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }
    // Between the reference point and the colour table.
    virtual void SaveSubclassXML(CStream*) {}
    virtual void SetReferencePoint(CVertexPane* vertex);
    void CalculateReachableFromRP();
    void ResetReachableFromRP();
    void TopologyChange();
    // The chore, when one is pending (it forgets the graph when the graph
    // goes first).
    void ForgetChore(CTopologyChore* chore);

    // --- Colours
    // The private table when in use, else gColorDefs.
    CColorDefinitions* GetColorDefinitions() const;
    CColorDefinitions* GetPrivateColorDefinitions() const { return itsColorDefs; }
    Boolean IsUsingColorDefinitions() const { return itsUsesColorDefinitions; }
    void SetUsingColorDefinitions(Boolean on) { itsUsesColorDefinitions = on; }
    SInt16 GetEdgeColor() const { return itsEdgeColor; }
    // Codes from outside are checked: out of range is black.
    void SetEdgeColor(SInt32 code);
    // Broadcasts 0x12340010 with the table in use.
    void ApplyBackgroundColor();
    // The stored entries (index 0 to 12 of kColorNumbers).
    const RGBColor& GetColor(SInt32 index) const;
    void SetColor(SInt32 index, const RGBColor& color);

    // --- Settings
    // The centre of the frame, the part of the map in view (in a window,
    // where it scrolls to; without one, the daemon's, where the frame
    // stands), each coordinate kept within 16 bits.
    Point GetVisibleCenter() const;
    // Scrolls, without drawing, so that the frame's centre is there.
    void SetVisibleCenter(Point center);
    // The part of the map a map window shows: its content rectangle less
    // the summary bar with the scroll pane's top line above the map and a
    // scroll bar right of it and below it, from the scroll position on. An
    // empty content rectangle is a new window's, the size of the map
    // window's template (a new window is never smaller).
    enum : SInt16 { kWindowTopRoom = 25, kWindowScrollBarRoom = 15, kNewWindowWidth = 600, kNewWindowHeight = 400 };
    static void CalcWindowArea(const Rect& content, const LongPt& position, LongRect* area);
    // Without a window (the daemon's): the frame becomes that part, so
    // what is placed in view (CNetworkDecorator) is where the map's window
    // will show it.
    void ShowWindowArea(const Rect& content, const LongPt& position);
    void GetLinkThresholds(SInt32 values[4]) const;
    void SetLinkThresholds(const SInt32 values[4]);
    UInt32 GetUniqueGraphID() const { return itsGraphID; }
    void SetUniqueGraphID(UInt32 id) { itsGraphID = id; }
    // Every vertex fills its label again from its format and its object's
    // texts, announcing nothing (a device's only when they changed since
    // it was filled).
    void SynchronizeLabels();

    // --- Drawing: background vertices, edges, the printing decorations;
    // then the vertices as subviews.
    void Draw(Rect* area) override;
    void DrawSubviews(Rect* area) override;
    void CalcContentRect(LongRect* rect) override;

    // The graph contents of the map file: the colour-definitions byte, the
    // 13 colours, the tagged unique graph ID.
    void Save(CStream* stream);
    // From version 11 the flag and colours, from 17 the graph ID (made
    // unique among the open maps by the loader).
    void Load(CStream* stream, CTQFileLoader* loader);
    // The graph's record: 'Grp0' and the contents above.
    void SaveRecord(CStream* stream, CTQFileSaver* saver);
    // A vertex record ('RVx0', 'NVx0', 'BVx0', 'GVx0') after its code: the
    // vertex's reference, the vertex made for it (MakeVertexOfRecord), then
    // its contents; a pasted device or network vertex is selected. An edge
    // record ('LEg0', 'GEg0') likewise. A reference of another class, or
    // naming nothing the stream made, ends the read with 2052.
    void LoadVertexRecord(UInt32 code, CStream* stream, CTQFileLoader* loader);
    void LoadEdgeRecord(UInt32 code, CStream* stream, CTQFileLoader* loader);

protected:
    ~CGraphPane() override = default;

    // The object of a record, after the record's own reference: the rest
    // of its references read and the vertex or edge made. A plain graph
    // makes background and plain vertices and plain edges; a record that
    // shows a device, network or link is a read error here.
    virtual CVertexPane* MakeVertexOfRecord(UInt32 code, CStream* stream, CTQFileLoader* loader);
    virtual CEdge* MakeEdgeOfRecord(UInt32 code, CStream* stream, CTQFileLoader* loader);

    // Walks over a copy of the vertices, in subview order.
    std::vector<CVertexPane*> Vertices() const;

    std::vector<CEdge*> itsEdges;
    std::vector<CVertexPane*> itsSelVertices;
    std::vector<CVertexPane*> itsBgVertices;

private:
    // Broadcasts 0x1234001A or 0x12340019 (info 1) and shows or hides the
    // selected vertices and edges.
    void ShowSelectionAs(Boolean shown);
    void DrawBackground(Rect* area);
    void DrawEdges(Rect* area);

    CVertexPane* itsCurSelVertex = nullptr;
    CVertexPane* itsReferencePoint = nullptr;
    CTopologyChore* itsPendingChore = nullptr;
    SInt16 itsEdgeColor = 1;
    Boolean itsUsesColorDefinitions = FALSE;
    CColorDefinitions* itsColorDefs = nullptr;
    UInt32 itsGraphID = 0;
    SInt32 itsLinkThresholds[4] = {10, 200, 10, 100};
};
