// The map scene of the map benchmarks: a 2000 x 1000 canvas of 1,000
// labelled vertices on a grid of 50 x 40 cells, icons (the built-in 'ICN#'
// set, label to the right) and rectangles (label inside) by turns, and
// 1,100 edges between grid neighbours: line styles 0 to 4 by turns, 1 to 3
// pixels thick, every tenth on a halo. The formulas serve the other
// drawers and writers the benchmarks set beside ours; MakeMap builds the
// scene as a graph of the program's own (the built-in icons need the
// program's resources).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "BenchResources.h"
#include "CColorDefinitions.h"
#include "CEdge.h"
#include "CGraphPane.h"
#include "CIconDatabase.h"
#include "CVertexPane.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace tqbench {

constexpr int kMapWidth = 2000, kMapHeight = 1000, kColumns = 40, kCellWidth = 50, kCellHeight = 40;
constexpr int kVertices = 1000, kEdges = 1100, kIconCount = 12, kFirstIcon = 128;
constexpr int kRectWidth = 36, kRectHeight = 19;

// Vertex i: even ones are icons (32 x 32 at the cell's top-left corner
// plus 2), odd ones rectangles centred in the cell.
struct MapVertex {
    bool icon;
    int left, top, width, height, iconID;
    std::string label;
};
inline MapVertex MapScene(int i) {
    const int cellLeft = (i % kColumns) * kCellWidth, cellTop = (i / kColumns) * kCellHeight;
    char label[16];
    snprintf(label, sizeof label, "%c%d", i % 2 == 0 ? 'D' : 'R', i);
    if (i % 2 == 0) return MapVertex{true, cellLeft + 2, cellTop + 4, 32, 32, kFirstIcon + i / 2 % kIconCount, label};
    return MapVertex{false, cellLeft + (kCellWidth - kRectWidth) / 2, cellTop + (kCellHeight - kRectHeight) / 2,
                     kRectWidth, kRectHeight, 0, label};
}
// Edge j: to the right-hand neighbour for the first 1,000, to the one
// below for the rest, so no two edges join the same pair.
struct MapEdge {
    int a, b, style, thickness;
    bool halo;
};
inline MapEdge MapEdgeScene(int j) {
    const int a = j % kVertices;
    const int b = j < kVertices ? (a + 1) % kVertices : (a + kColumns) % kVertices;
    return MapEdge{a, b, j % 5, 1 + j % 3, j % 10 == 0};
}
inline int CentreH(const MapVertex& v) { return v.left + v.width / 2; }
inline int CentreV(const MapVertex& v) { return v.top + v.height / 2; }

// The store of the built-in icons, from the program's own resources.
inline void MakeIconStore() {
    if (gIconDatabase) return;
    tqbench::FindOwnResources();
    gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase);
}

inline CGraphPane* MakeMap() {
    struct Quiet : XDebugBase {
        void PrintPtr(const void*, SInt32) override {}
    };
    static Quiet quiet;
    gDebug = &quiet;
    MakeIconStore();
    CGraphPane* graph = New<CGraphPane>(&CGraphPane::IGraphPane);
    const RGBColor halo = {39321, 52428, 65535};
    graph->GetColorDefinitions()->SetColor(CColorDefinitions::kAcknowledge, &halo);
    std::vector<CVertexPane*> vertices;
    for (int i = 0; i < kVertices; ++i) {
        const MapVertex m = MapScene(i);
        CVertexPane* v = graph->AddGenericVertex();
        v->SetLabelHandle(m.label.data(), SInt32(m.label.size()));
        if (m.icon) {
            v->SetIcon(SInt16(m.iconID), "", "");
            v->SetLabelVisible(TRUE);
        }
        // Sized after the label, as a drag would.
        v->SetSize(SInt16(m.width), SInt16(m.height));
        v->Place(m.left, m.top, FALSE);
        vertices.push_back(v);
    }
    for (int j = 0; j < kEdges; ++j) {
        const MapEdge m = MapEdgeScene(j);
        CEdge* e = graph->AddEdge(vertices[size_t(m.a)], vertices[size_t(m.b)]);
        e->SetStyle(SInt16(m.style));
        e->SetThickness(SInt16(m.thickness));
        if (m.halo) e->SetHaloColor(CColorDefinitions::kAcknowledge);
    }
    return graph;
}

}  // namespace tqbench
