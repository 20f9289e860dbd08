// A vertex of a map view: a pane on the graph canvas (its subview), which
// the map file and the daemon keep: where it stands, how it looks, its
// label, and what it shows: a device, a network, or nothing (an ordinary
// or background vertex). Until the shapes come it draws its framed
// rectangle, erased to the background first.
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

#include <string>
#include <vector>

#include "CPane.h"
#include "RReachability.h"

class CEdge;
class CGraphPane;
class CNetCollaborator;
class CNetwork;
class CRouter;
class CStream;
class CTQFileLoader;

struct VertexInfo {
    SInt16 left = 0, top = 0, width = 32, height = 32;
    Boolean visible = TRUE;
    SInt16 shape = -1;
    SInt16 color = 0;
    SInt16 labelPosition = 0;
    SInt16 labelFont = 0, labelSize = 9, labelStyle = 0;
    Str255 labelFormat = {};
    Boolean labelVisible = TRUE;
};

class CVertexPane : public CPane, public RReachability {
public:
    enum VertexKind : SInt32 { kGenericVertex = 0, kBackgroundVertex = 1, kRouterVertex = 2, kNetworkVertex = 3 };

    // object is the device (kRouterVertex) or network (kNetworkVertex)
    // shown, NULL for the other kinds. Becomes the graph's last subview.
    void IVertexPane(CGraphPane* graph, VertexKind kind, CNetCollaborator* object);
    // Leaves the graph's lists first.
    void Dispose() override;

    VertexKind GetKind() const { return itsKind; }
    CGraphPane* GetGraph() const { return itsGraph; }
    // NULL unless the vertex shows one (or after it left the map).
    CRouter* GetRouter() const;
    CNetwork* GetNetwork() const;
    CNetCollaborator* GetObject() const { return itsObject; }
    void ForgetObject() { itsObject = nullptr; }

    void GetVertexInfo(VertexInfo* info) const;
    // Places and sizes the pane; a negative size counts as 0.
    void SetVertexInfo(const VertexInfo* info);
    // The icon's files by name (empty: none).
    const std::string& GetIconFile() const { return itsIconFile; }
    const std::string& GetImageFile() const { return itsImageFile; }
    void SetIcon(SInt16 resourceNumber, const std::string& iconFile, const std::string& imageFile);
    Boolean NamesIcon() const;

    // The selected flag only; the graph keeps the selection list.
    Boolean IsSelected() const { return itsSelected; }
    void Select(Boolean on) { itsSelected = on; }
    void SetSelected(Boolean on) { itsSelected = on; }
    // The corners in the canvas's coordinates, 16-bit.
    Point GetUpperLeft() const;
    Point GetLowerRight() const;

    // --- Edges that end here, 1-based, in attaching order
    void AddEdge(CEdge* edge);
    void RemoveEdge(CEdge* edge);
    SInt32 GetNumEdges() const { return SInt32(itsEdges.size()); }
    CEdge* NthEdge(SInt32 n) const;
    SInt32 CountEdgesTo(const CVertexPane* other) const;

    // Reachability from the graph's reference point: RReachability.

    void Draw(Rect* area) override;

    // The vertex contents of the map file: every field tagged; the icon's
    // file codes (from the writer's icon and image file maps) follow only
    // when the shape names an icon.
    void Save(CStream* stream, SInt16 iconFileCode, SInt16 imageFileCode);
    // Reads what the loader's format version holds, adds the loader's
    // paste offsets to the position, turns a negative width or height into
    // 5 and translates the icon through the loader's file maps.
    void Load(CStream* stream, CTQFileLoader* loader);

protected:
    ~CVertexPane() override = default;

private:
    void ApplyGeometry(const VertexInfo& info);

    CGraphPane* itsGraph = nullptr;
    VertexKind itsKind = kGenericVertex;
    CNetCollaborator* itsObject = nullptr;
    // The stored fields other than geometry and visibility, which the pane
    // holds.
    VertexInfo itsInfo;
    std::string itsIconFile;
    std::string itsImageFile;
    Boolean itsSelected = FALSE;
    std::vector<CEdge*> itsEdges;
};
