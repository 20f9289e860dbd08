// Star and bus layouts of a 5,000-device tree, the whole tree deep: the
// spanning tree (Prim's algorithm over the visible edges), the placement,
// and the layout task that records every vertex for undo. The graph: a
// random tree of 5,000 vertices (each joined to an earlier one) plus 1,000
// heavier cross edges, all weights distinct.
//
// Beside it, in the same run, Python doing the same work: networkx's
// minimum_spanning_tree (Prim) on the same weighted graph, then the star
// placement of the model (float32 angles through numpy), timed inside
// Python. Five repetitions each; compare the medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "BenchPython.h"
#include "CAnimGraphPane.h"
#include "CEdge.h"
#include "CVertexPane.h"
#include "XGraphics.h"

namespace {

constexpr int kDevices = 5000, kCrossEdges = 1000;

struct Link {
    int a, b, weight;
};

// One formula for both sides.
std::vector<Link> Links() {
    std::vector<Link> links;
    UInt32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 1; i < kDevices; ++i) links.push_back({int((next() >> 8) % UInt32(i)), i, i});
    for (int k = 0; k < kCrossEdges; ++k) {
        int a = int((next() >> 8) % kDevices), b = int((next() >> 8) % kDevices);
        if (a != b) links.push_back({a, b, kDevices + k});
    }
    return links;
}

class QuietDebug : public XDebugBase {
public:
    void PrintPtr(const void*, SInt32) override {}
};

CAnimGraphPane* MakeTree() {
    static QuietDebug quiet;
    gDebug = &quiet;
    static XGraphics surface(16, 16);
    gXGraphics = &surface;
    CAnimGraphPane* graph = New<CAnimGraphPane>(&CAnimGraphPane::IGraphPane);
    std::vector<CVertexPane*> v;
    for (int i = 0; i < kDevices; ++i) {
        v.push_back(graph->AddGenericVertex());
        v.back()->SetShape(1);
        v.back()->SetSize(32, 32);
    }
    for (const Link& l : Links()) {
        CEdge* e = graph->AddEdge(v[size_t(l.a)], v[size_t(l.b)]);
        if (e) e->SetMiscData(l.weight);
    }
    graph->SelectVertex(v[0], FALSE);
    return graph;
}

void Layout(benchmark::State& state, bool star) {
    CAnimGraphPane* graph = MakeTree();
    for (auto _ : state) {
        if (star)
            graph->StarLayout(kDevices);
        else
            graph->VertBusLayout(kDevices);
    }
    graph->Dispose();
}

void BM_OurStarLayout(benchmark::State& state) { Layout(state, true); }
BENCHMARK(BM_OurStarLayout)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_OurBusLayout(benchmark::State& state) { Layout(state, false); }
BENCHMARK(BM_OurBusLayout)->Unit(benchmark::kMillisecond)->Repetitions(5);

const char* const kNetworkx = R"(
import sys, time
import networkx as nx
import numpy as np
F = np.float32
G = nx.Graph()
G.add_nodes_from(range(5000))
for line in open(sys.argv[1]):
    a, b, w = map(int, line.split())
    G.add_edge(a, b, weight=w)
def place():
    T = nx.minimum_spanning_tree(G, algorithm="prim")
    children, order, height = {0: []}, [0], {0: 0}
    for parent, child in nx.bfs_edges(T, 0):
        children[parent].append(child)
        children[child] = []
        height[child] = height[parent] + 1
        order.append(child)
    span = {}
    for v in reversed(order):
        span[v] = sum(span[c] for c in children[v]) or 1
    pos, stack = {}, [(0, F(0), F(1))]
    while stack:
        v, a, b = stack.pop()
        angle = F(a + b) * F(3.14159)
        r = F(height[v]) * F(100)
        pos[v] = (int(r * np.cos(angle)), int(r * np.sin(angle)))
        m = a
        for c in children[v]:
            n = F(m + F(F(span[c]) / F(span[v])) * F(b - a))
            stack.append((c, m, n))
            m = n
    return pos
place()
t0 = time.perf_counter()
place()
print(time.perf_counter() - t0)
)";

void BM_NetworkxStarLayout(benchmark::State& state) {
    std::string edges = "/tmp/TreeLayout_bench." + std::to_string(getpid()) + ".edges";
    FILE* f = fopen(edges.c_str(), "w");
    if (!f) {
        state.SkipWithError("cannot write the edges");
        return;
    }
    for (const Link& l : Links()) fprintf(f, "%d %d %d\n", l.a, l.b, l.weight);
    fclose(f);
    RunTimedPythonScript(state, "TreeLayout_bench", kNetworkx, " " + edges);
    unlink(edges.c_str());
}
BENCHMARK(BM_NetworkxStarLayout)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);

}  // namespace
