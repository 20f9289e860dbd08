// A vertex of a map view: a pane on the graph canvas (its subview), which
// the map file and the daemon keep: where it stands, how it looks, its
// label, and what it shows: a device, a network, or nothing (an ordinary
// or background vertex).
//
// Shapes: -1 rectangle, -2 oval, -5 cloud and -6 text hold their label
// inside and take their size from it (UpdateLabelFrame); -3 and -4 are
// wires, a thick segment along the frame's falling (-3) or rising (-4)
// diagonal, inset 2 pixels, to whose nearest point edges attach; any other
// code is an icon, whose label hangs outside as the pane's border, drawn
// from the icon store at the pane's top-left in the pane's size. Shape
// 0 from a file or client becomes -1; from our own code it is an
// assertion.
//
// The graph owns its vertices and disposes them; a vertex leaving tells
// the graph (selection, reference point, background list). A vertex does
// not own the device or network it shows; the map view drops the vertex
// when its object leaves the map. It knows the edges that end at it, in
// the order they were attached, without owning them.
//
// Geometry: the pane's place in the canvas (hEncl, vEncl) and its size are
// the stored left, top, width and height; VertexInfo reads and writes them
// through the pane.
//
// Shapes: a negative shape (61536 or more taken as unsigned 16 bits) is a
// built-in shape; any other names an icon by its resource number within
// its icon file (no file: the built-in icons), optionally the image of an
// image file. An icon that cannot be found is the shape 0x7FFF.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CPane.h"
#include "FormFill.h"
#include "RIconID.h"
#include "RLabelFormat.h"
#include "RReachability.h"

class CEdge;
class CGraphEditPane;
class CGraphPane;
class CNetCollaborator;
class CNetwork;
class CRouter;
class CStream;
class CTQFileLoader;
class CTQFileSaver;
class CVertexLabel;

// The stored fields of a vertex but its label format.
struct VertexFields {
    SInt16 left = 0, top = 0, width = 32, height = 32;
    Boolean visible = TRUE;
    SInt16 shape = -1;
    SInt16 color = 1;
    SInt16 labelPosition = 5;
    SInt16 labelFont = 3, labelSize = 9, labelStyle = 0;
    Boolean labelVisible = TRUE;
};

struct VertexInfo : VertexFields {
    Str255 labelFormat = {};
};

class CVertexPane : public CPane, public RReachability {
public:
    enum VertexKind : SInt32 { kGenericVertex = 0, kBackgroundVertex = 1, kRouterVertex = 2, kNetworkVertex = 3 };

    // object is the device (kRouterVertex) or network (kNetworkVertex)
    // shown, NULL for the other kinds. Becomes the graph's last subview.
    void IVertexPane(CGraphPane* graph, VertexKind kind, CNetCollaborator* object);
    // Leaves the graph's lists first.
    void Dispose() override;
    // A vertex keeps its place in the map when the canvas's frame edges
    // move (the map window's summary bar shown, the canvas fitted into its
    // scroll pane): the canvas keeps its origin, so its content stays
    // where it shows and only the vertex's aperture changes.
    void AdjustToEnclosure(const Rect* delta) override;
    // After the canvas moved into another enclosure: the vertex's origin
    // follows the canvas's, its place in the map stays.
    void KeepPlaceInEnclosure();

    VertexKind GetKind() const { return itsKind; }
    CGraphPane* GetGraph() const { return itsGraph; }
    // NULL unless the vertex shows one (or after it left the map).
    CRouter* GetRouter() const;
    CNetwork* GetNetwork() const;
    CNetCollaborator* GetObject() const { return itsObject; }
    void ForgetObject() { itsObject = nullptr; }

    void GetVertexInfo(VertexInfo* info) const;
    // Places and sizes the pane (a negative size counts as 0), fills the
    // label from the format and sizes an interior shape from the label.
    void SetVertexInfo(const VertexInfo* info);
    // The icon's files by name (empty: none).
    const std::string& GetIconFile() const;
    const std::string& GetImageFile() const;
    void SetIcon(SInt16 resourceNumber, const std::string& iconFile, const std::string& imageFile);
    Boolean NamesIcon() const;
    // The icon the shape and the icon's files name in the icon store (no
    // icon, 0, when the store does not have it); adds nothing to the store.
    RIconID GetIconID() const;

    // The vertex's identity in map XML ("v" and hexadecimal): a counter,
    // unique among the vertices of this run, never an address.
    UInt32 GetObjectID() const { return itsObjectID; }
    // The vertex element of the map XML: kind, colour, status, visibility,
    // acknowledgement, dimming and URL, the shape with the centre (a wire's
    // ends, an icon's name), then the label.
    void SaveXML(CStream* stream);
    // The notification sound and its delay for the status change being
    // announced, both empty outside one; only a device's vertex has them.
    virtual void GetVertexSoundRules(unsigned char* sound, unsigned char* rules) const { sound[0] = rules[0] = 0; }
    // The same for the device's pending notification and for a trap.
    virtual void GetVertexPendingSoundRules(unsigned char* sound, unsigned char* rules) const {
        sound[0] = rules[0] = 0;
    }
    virtual void GetVertexTrapSound(unsigned char* sound, unsigned char* rules) const { sound[0] = rules[0] = 0; }

    // The graph keeps the selection list. A window shows a selected vertex
    // highlighted (inverted; a text vertex framed in gray); a change of the
    // flag redraws the vertex at the window's next update. Pictures show
    // no selection.
    Boolean IsSelected() const { return itsSelected; }
    void Select(Boolean on);
    void SetSelected(Boolean on) { Select(on); }
    // A press on the vertex: the graph becomes the command target and
    // takes the click at the point in its own coordinates (ClickVertex).
    // A device or network pressed for a contextual menu (any tool) shows
    // it; pressed with the browse tool it shows its command menu when the
    // command key is down, its status pop-up when held for 10 ticks (the
    // neighbours selected meanwhile when Option is down then).
    void DoClick(Point point, SInt16 modifiers, UInt32 when) override;
    // Whether the press being handled asks for a contextual menu.
    Boolean IsContextualPress() const;
    // A press near a wire's end with the arrow tool drags that end
    // (the graph's DragWire); FALSE for any other press.
    Boolean ClickWireEnd(CGraphEditPane* graph, Point where);
    // Each neighbour (one per edge, in edge order) selected, with whether
    // it was selected before; RestoreAdjacent deselects those that were
    // not, walking the edges in the same order.
    std::vector<Boolean> SelectAdjacent();
    void RestoreAdjacent(const std::vector<Boolean>& state);
    // No part of the vertex is clipped by the graph's frame.
    Boolean CanBeSeen() const;
    // Scrolls the graph so that the vertex lies inside its frame, 10
    // pixels from the edge it passed.
    void ScrollToMe();
    // The corners in the canvas's coordinates, 16-bit.
    Point GetUpperLeft() const;
    Point GetLowerRight() const;

    // --- Edges that end here, 1-based, in attaching order
    virtual void AddEdge(CEdge* edge);
    virtual void RemoveEdge(CEdge* edge);
    SInt32 GetNumEdges() const { return SInt32(itsEdges.size()); }
    CEdge* NthEdge(SInt32 n) const;
    SInt32 CountEdgesTo(const CVertexPane* other) const;
    // Numbers the edges to other, except one, 1, 2, ... of maxEdges in
    // attaching order.
    void IndexEdgesTo(CVertexPane* other, SInt16 maxEdges, const CEdge* except);

    // Reachability from the graph's reference point: RReachability.

    // Only when the visibility changes: the pane, then every edge (an edge
    // shows only while both its ends do).
    void Show() override;
    void Hide() override;
    // A value the owner may attach; the tree layout keeps its tentative
    // distances here.
    SInt32 GetMiscData() const { return itsMiscData; }
    void SetMiscData(SInt32 data) { itsMiscData = data; }
    // Blinking (see CAnimVertex); never for a plain vertex.
    virtual Boolean IsAnimated() const { return FALSE; }
    virtual SInt16 GetAnimColor() const { return 0; }

    // --- Shape, colours and label
    enum : SInt16 {
        kShapeRect = -1,
        kShapeOval = -2,
        kShapeWireFalling = -3,
        kShapeWireRising = -4,
        kShapeCloud = -5,
        kShapeText = -6
    };
    static Boolean IsLabelInterior(SInt16 shape);
    static Boolean IsWireShape(SInt16 shape) { return shape == kShapeWireFalling || shape == kShapeWireRising; }
    SInt16 GetShape() const { return itsInfo.shape; }
    // Interior shapes size the frame from the label; a new falling wire
    // from another shape is a vertical wire of 50 pixels on the centre.
    void SetShape(SInt16 shape);
    SInt16 GetColor() const { return itsInfo.color; }
    void SetColor(SInt16 color) { itsInfo.color = color; }
    SInt16 GetBackColor() const { return itsBackColor; }
    // A change redraws the vertex where a window shows it (a blinking
    // vertex, a new status colour): its frame, label and badge, not its
    // edges, whose pixels the colour leaves as they are.
    void SetBackColor(SInt16 color) {
        if (color == itsBackColor) return;
        itsBackColor = color;
        RefreshOwnArea();
    }
    // 0 none, 1 the reference point's badge (the only one; others are
    // asserted). A change refreshes the vertex, a badge going away while
    // it is still drawn.
    SInt16 GetBadge() const { return itsBadge; }
    void SetBadge(SInt16 badge);
    // The badge's 16 by 16 square in the graph: centred one pixel inside
    // the frame's lower-left corner, or on a wire's lower end (a level
    // wire's left end).
    void RefreshBadge();
    CVertexLabel* GetVertexLabel() const { return itsLabel; }
    // Another border replaces the label without disposing it.
    void SetBorder(CPaneBorder* border) override;
    // FALSE when the label already holds these bytes.
    Boolean SetLabelHandle(const char* text, SInt32 length);
    void SetLabelParams(SInt16 font, SInt16 size, SInt16 style);
    void SetLabelPosition(SInt16 position);
    Boolean IsLabelVisible() const;
    void SetLabelVisible(Boolean on);
    // The label format (at most 255 bytes). Setting it rebuilds the label
    // of a device or network vertex and announces the change.
    void GetLabelFormatString(unsigned char* out) const;
    void SetLabelFormatString(const unsigned char* format);
    // The label text from the format, filled with the entry table; FALSE
    // when the label already held that text.
    Boolean ConstructLabel(const FormFillEntry* entries, SInt16 count, void* context);
    // How many times ConstructLabel ran in this process (for tests).
    static UInt32 GetLabelBuildCount() { return sLabelBuilds; }
    // A device or network vertex fills its label from its object's texts;
    // when the text changed, the object's user-defined name becomes the
    // label's first non-blank line and, with notify, the graph broadcasts
    // 0xDFEF0002. Other vertices keep their label.
    void InformLabelFormatChange(Boolean notify);
    // A device's routine update, sent with every reply: the same, only when
    // the format or one of the texts the device variables read changed
    // since the label was last filled.
    void InformDeviceUpdate();
    // After its map loaded: filled again, announcing nothing, unless it is
    // a device's whose format and texts are those it was last filled from.
    void SynchronizeLabel();
    // The label's first line holding more than white space (none: the
    // last line), at most 255 bytes; empty without label text.
    void GetNameFromLabel(unsigned char* name) const;
    // A device's vertex: the device's name; any other: its label's name.
    std::string InspectedName() override;
    // The label's text, shown or not.
    Boolean GetInspectedLabel(std::string* text) override;
    // The label measured again on the surface in use (gXGraphics); a
    // vertex that holds its label inside takes its size from it, about its
    // centre. With a frame (upper left and size), the vertex takes that
    // frame exactly instead, as it had it before it was measured on
    // another surface.
    void MeasureLabel();
    void MeasureLabel(Point upperLeft, SInt16 width, SInt16 height);
    // The frame of an interior-label shape from the label's size.
    void UpdateLabelFrame();
    // The height a vertex of that shape and label text starts with: an
    // icon's height for an icon shape (32 when the store lacks the icon),
    // else one line of label.
    static SInt16 CalcVertexHeight(SInt16 shape, SInt16 font, SInt16 size, SInt16 style);

    // --- Geometry, in the graph's coordinates
    Point GetCenter() const;
    // As near the centre as the frame stays inside the 16-bit plane.
    void SetCenter(SInt16 h, SInt16 v);
    // Keeps the centre.
    virtual void SetSize(SInt16 width, SInt16 height);
    void GetSize(SInt16* width, SInt16* height) const;
    // Moves the frame; the window draws the vertex and its edges again
    // where they were and where they are.
    void SetUpperLeft(SInt16 h, SInt16 v);
    // The centre moved by the first two rows of a 3 x 3 matrix, truncated
    // toward zero.
    void Transform(const float matrix[3][3]);
    // Where an edge toward other (NULL: toward p) meets this vertex: the
    // centre, or a wire's nearest point.
    Point GetIncidentPt(Point p, const CVertexPane* other) const;
    // Moves p out of the vertex along the line toward other.
    void ClipLine(Point* p, Point other) const;

    // --- The outline of the vertex dragged alone (pt: where its upper
    // left would be, in the graph's coordinates; the graph prepared)
    // The stored place moved to pt, the origin with it, without drawing or
    // invalidating anything: its edges then run from there. Put back the
    // same way.
    virtual void PretendLoc(Point pt);
    // Every visible edge's outline as if the vertex stood at pt, in the
    // black pattern and the pen mode set.
    virtual void DrawEdgeOutline(Point pt);
    // A frame of the vertex's size at pt in the gray pattern (a wire: its
    // 4-pixel segment there), then the edges' outlines.
    virtual void DrawOutline(Point pt);
    // The rectangle of drawing coordinates that DrawOutline(pt) reaches.
    void GetOutlineBounds(Point pt, Rect* r);

    // --- Wires (shapes -3 and -4)
    // The ends, the one with the smaller h (then v) first.
    void GetEndPts(Point* p1, Point* p2) const;
    // Sizes and places the frame around the segment and picks the shape.
    void SetEndPts(Point p1, Point p2);
    // Snaps p into the anchor's column or row when within 4 pixels of it.
    static void StraightenEndPts(Point* p, Point anchor);
    // Trims or extends a wire with two or more edges to the projections of
    // its neighbours' centres; first and second get the ends' movements.
    void Cleanup(Point* first, Point* second);

    // A cloud in a frame: the body between two rows of bump ovals (upper
    // left and right, lower left and right) and two end circles.
    struct CloudGeometry {
        Rect body, upperLeft, upperRight, lowerLeft, lowerRight, leftEnd, rightEnd;
    };
    static CloudGeometry CalcCloud(const Rect* frame);

    // From the device or network shown: a poll result, a new DNS name or
    // SNMP system texts (devices), new identifiers or links, or a link's
    // label request (networks) refill the label; a device replaced by one
    // of another probe kind hands the vertex to its successor.
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    void Draw(Rect* area) override;
    // The label beside the vertex, its edges, the pane and, with a badge,
    // the badge's square, which reaches past the frame.
    void Refresh() override;
    // What Refresh redraws but the edges.
    void RefreshOwnArea();
    // While off, changes to vertices and edges invalidate nothing (a
    // change of many at once refreshes the graph once); on at first.
    static Boolean GetGraphCanRefresh() { return sGraphCanRefresh; }
    static void SetGraphCanRefresh(Boolean on) { sGraphCanRefresh = on; }
    void DrawLabelRect(Boolean hilite);
    void DrawLabelOval(Boolean hilite);
    void DrawLabelCloud(Boolean hilite);
    void DrawLabelText(Boolean hilite);
    void DrawIcon(Boolean hilite);
    void DrawWire(Boolean hilite);
    // The badge's icon ('ICN#' 9005 of the program's resources) on the
    // 16 by 16 square centred on (h, v) of the vertex's frame, drawn in the
    // graph's preparation so that it may pass the frame; nothing without
    // the resource.
    void DrawBadge(SInt32 h, SInt32 v, Boolean hilite);

    // The vertex contents of the map file: every field tagged; the icon's
    // file codes (from the writer's icon and image file maps) follow only
    // when the shape names an icon.
    void Save(CStream* stream, SInt16 iconFileCode, SInt16 imageFileCode);
    // Reads what the loader's format version holds, adds the loader's
    // paste offsets to the position, turns a negative width or height into
    // 5 and translates the icon through the loader's file maps.
    void Load(CStream* stream, CTQFileLoader* loader);
    // The vertex's record: 'RVx0' with the vertex's and its device's
    // references, 'NVx0' with its network's, 'BVx0' (every other kind)
    // with its own alone; then the contents, with the icon's codes in the
    // saver's icon file maps. The device or network must be written first.
    void SaveRecord(CStream* stream, CTQFileSaver* saver);

protected:
    // The label format kept without the label being filled from it: the
    // map view fills it once the vertex's object is known to be new (a
    // vertex restored from a record takes the record's format instead, and
    // a label filled from the default would rename its object first).
    void StoreLabelFormat(const unsigned char* format) { itsLabelFormat.Set(format); }
    ~CVertexPane() override = default;

    // The back colour alone, nothing redrawn: for drawing once in another
    // colour.
    void StoreBackColor(SInt16 color) { itsBackColor = color; }

    // The edges in attaching order, for subclasses that keep them in an
    // order of their own.
    std::vector<CEdge*>& EdgeList() { return itsEdges; }

private:
    // A device's label format or one of the texts its variables read
    // differs from what the label was last filled from (FALSE for a
    // vertex of no device).
    Boolean LabelInputsChanged();
    void ApplyGeometry(const VertexInfo& info);
    void ApplyLabelInfo(const VertexInfo& info);
    void ApplyLabelFormat();
    // A stored label format of earlier map tools becomes the object's name.
    void ConvertPlaceholderFormat(unsigned char* format) const;
    // Keeps the names; the block for them goes when both are empty.
    void StoreIconFiles(const std::string& iconFile, const std::string& imageFile);
    // Stores the shape and moves the label in or out of the border.
    void StoreShape(SInt16 shape);
    void InstallLabel(Boolean asBorder);
    void DrawLabelShape(Boolean oval);
    // The label drawn centred in r.
    void DrawLabelInside(const Rect* r);
    // The frame in drawing coordinates.
    void GetDrawingRect(Rect* r);
    void HiliteShape();
    // Where the badge is centred, in the vertex's frame.
    LongPt BadgeCentre();
    // A keyed digest of the label format and of what the device variables
    // read from the device.
    void DigestDeviceLabelInputs(CRouter* device, UInt8* digest) const;

    static UInt32 sLabelBuilds;
    static Boolean sGraphCanRefresh;

    // Packed, since a map may hold a vertex for each of a hundred thousand
    // devices: the kind fills the reachability mark's padding, pointers
    // come next and the small fields last.
    VertexKind itsKind = kGenericVertex;
    CGraphPane* itsGraph = nullptr;
    CNetCollaborator* itsObject = nullptr;
    // The stored fields other than geometry and visibility, which the pane
    // holds, and the label format, shared with the vertices that have the
    // same.
    VertexFields itsInfo;
    RLabelFormat itsLabelFormat;
    // The icon's files, made only for a vertex that names one: most show a
    // built-in icon or shape.
    struct IconFiles {
        std::string icon, image;
    };
    std::unique_ptr<IconFiles> itsIconFiles;
    std::vector<CEdge*> itsEdges;
    // Owned: the pane's border while installed, else parked here too.
    CVertexLabel* itsLabel = nullptr;
    // The digest of what a device's label was last filled from, kept in
    // place of the inputs themselves (a hundred bytes or so, in a block of
    // their own).
    UInt8 itsLabelInputs[16] = {};
    UInt32 itsObjectID = 0;
    SInt32 itsMiscData = 0;
    SInt16 itsBackColor = 0;
    SInt16 itsBadge = 0;
    Boolean itsSelected = FALSE;
    // The label still holds the fill of the inputs digested in
    // itsLabelInputs.
    Boolean itsLabelFilled = FALSE;
};
