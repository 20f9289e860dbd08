// The graph of a map view as the map file and the daemon keep it: its
// vertices and edges in drawing order, the colour table and whether the
// map uses the shared colour definitions, its unique graph ID, the four
// link-utilization thresholds, the reference-point vertex, the background
// picture and the visible centre. Drawing comes with the map and chart
// drawing.
//
// The graph owns its vertices and edges and disposes them with itself.
// Broadcasts 0x12340014 when a vertex is added and 0x12340017 when an
// edge is added (info: the vertex or edge).
#pragma once

#include <string>
#include <vector>

#include "CCollaborator.h"
#include "XGeometry.h"

class CEdge;
class CLink;
class CStream;
class CTQFileLoader;
class CVertexPane;

class CGraphPane : public CCollaborator {
public:
    enum : SInt32 { kVertexAdded = 0x12340014, kEdgeAdded = 0x12340017 };
    static constexpr SInt32 kColorCount = 13;
    // The colour numbers of the shared definitions behind the table's 13
    // entries, in the table's order.
    static constexpr SInt16 kColorNumbers[kColorCount] = {15, 21, 16, 18, 17, 19, 14, 12, 9, 10, 11, 13, 20};

    // Empty, link thresholds 10, 200, 10, 100, graph ID 0.
    void IGraphPane();
    void Dispose() override;

    // --- Vertices and edges (1-based walks in drawing order)
    // Appends and announces (0x12340014).
    void AddVertex(CVertexPane* vertex);
    CVertexPane* AddBackgroundVertex();
    CVertexPane* AddGenericVertex();
    // A drawn edge between two vertices of this graph; announced.
    CEdge* AddEdge(CVertexPane* v1, CVertexPane* v2);
    void AddEdgeObject(CEdge* edge);
    // Disposes the vertex, its edges, and the reference point if it is.
    void RemoveVertex(CVertexPane* vertex);
    void RemoveEdge(CEdge* edge);
    SInt32 GetNumVertices() const { return SInt32(itsVertices.size()); }
    SInt32 GetNumEdges() const { return SInt32(itsEdges.size()); }
    CVertexPane* GetNthVertex(SInt32 n) const { return itsVertices.at(size_t(n - 1)); }
    CEdge* GetNthEdge(SInt32 n) const { return itsEdges.at(size_t(n - 1)); }
    void DoForVertices1(CObjectFunc1 fn, void* data);
    void DoForEdges1(CObjectFunc1 fn, void* data);
    void DoForSelVertices1(CObjectFunc1 fn, void* data);
    void DoForSelEdges1(CObjectFunc1 fn, void* data);
    void SelectVertex(CVertexPane* vertex, Boolean on);
    // The rectangle around every selected vertex, each edge kept to the
    // 16-bit range; empty without one.
    void GetSelectionRect(Rect* rect) const;

    // --- Settings
    Point GetVisibleCenter() const { return itsVisibleCenter; }
    void SetVisibleCenter(Point center) { itsVisibleCenter = center; }
    CVertexPane* GetReferencePoint() const { return itsReferencePoint; }
    void SetReferencePoint(CVertexPane* vertex) { itsReferencePoint = vertex; }
    // The background picture's file path; empty for none.
    const std::string& GetBackgroundImage() const { return itsBackgroundImage; }
    void SetBackgroundImage(const std::string& path) { itsBackgroundImage = path; }
    void GetLinkThresholds(SInt32 values[4]) const;
    void SetLinkThresholds(const SInt32 values[4]);
    UInt32 GetUniqueGraphID() const { return itsGraphID; }
    void SetUniqueGraphID(UInt32 id) { itsGraphID = id; }
    Boolean IsUsingColorDefinitions() const { return itsUsesColorDefinitions; }
    void SetUsingColorDefinitions(Boolean on) { itsUsesColorDefinitions = on; }
    const RGBColor& GetColor(SInt32 index) const { return itsColors[index]; }
    void SetColor(SInt32 index, const RGBColor& color) { itsColors[index] = color; }
    // Labels are drawn from the model's texts; nothing to bring up to date
    // without drawing.
    void SynchronizeLabels() {}

    // The graph contents of the map file: the colour-definitions byte, the
    // 13 colours, the tagged unique graph ID.
    void Save(CStream* stream);
    // From version 11 the flag and colours, from 17 the graph ID (made
    // unique among the open maps by the loader).
    void Load(CStream* stream, CTQFileLoader* loader);

protected:
    ~CGraphPane() override = default;

    std::vector<CVertexPane*> itsVertices;
    std::vector<CEdge*> itsEdges;

private:
    Boolean itsUsesColorDefinitions = FALSE;
    RGBColor itsColors[kColorCount] = {};
    UInt32 itsGraphID = 0;
    SInt32 itsLinkThresholds[4] = {10, 200, 10, 100};
    CVertexPane* itsReferencePoint = nullptr;
    std::string itsBackgroundImage;
    Point itsVisibleCenter = {0, 0};
};
