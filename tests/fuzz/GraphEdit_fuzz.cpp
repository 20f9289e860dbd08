// libFuzzer entry point for the editing of a graph as remote clients and
// menu commands reach it.
//
// The input is a script of operations, one byte naming each and the bytes
// after it its arguments: add and remove vertices and edges, select,
// hide, show, rotate, scale, align, distribute, clean up wires, star and
// bus layouts, move an edge's end, set the reference point, connect, undo
// and redo. They apply to a small graph of six vertices and five edges
// under a supervisor that keeps the last task, as a document does. An
// ordinary error is a refusal and the script goes on. A finding is any
// sanitizer report (a leak included), an assertion, or, after any step,
// an edge whose end is not a vertex of the graph, or a visible edge with a
// hidden end.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>

#include "CAnimGraphPane.h"
#include "CEdge.h"
#include "CTreeVertex.h"
#include "FuzzSupport.h"
#include "TaskKeeper.h"
#include "XGraphics.h"

namespace {

using tqfuzz::Finding;

class Script {
public:
    Script(const uint8_t* data, size_t size) : itsData(data), itsSize(size) {}
    bool More() const { return itsAt < itsSize; }
    uint8_t Byte() { return itsAt < itsSize ? itsData[itsAt++] : 0; }
    SInt16 Short() { return SInt16((Byte() << 8) | Byte()); }

private:
    const uint8_t* itsData;
    size_t itsSize;
    size_t itsAt = 0;
};

CVertexPane* VertexAt(CGraphPane* g, uint8_t n) {
    SInt32 count = g->GetNumVertices();
    return count ? g->GetNthVertex(1 + n % count) : nullptr;
}

CEdge* EdgeAt(CGraphPane* g, uint8_t n) {
    SInt32 count = g->GetNumEdges();
    return count ? g->GetNthEdge(1 + n % count) : nullptr;
}

void Step(CAnimGraphPane* g, tqtest::TaskKeeper* keeper, Script& s) {
    switch (s.Byte() % 22) {
        case 0: g->DoAddVertex(Point{s.Short(), s.Short()}); break;
        case 1: g->DoRmvVertex(VertexAt(g, s.Byte())); break;
        case 2: g->DoAddEdge(VertexAt(g, s.Byte()), VertexAt(g, s.Byte())); break;
        case 3: g->DoRmvEdge(EdgeAt(g, s.Byte())); break;
        case 4: {
            CVertexPane* v = VertexAt(g, s.Byte());
            if (v) g->SelectVertex(v, s.Byte() & 1);
            break;
        }
        case 5: g->DoHide(); break;
        case 6: g->DoShow(); break;
        case 7: g->DoShowAll(); break;
        case 8: g->DoRotate(s.Short()); break;
        case 9: g->DoScale(s.Short(), s.Short()); break;
        case 10: g->DoAlignment(5010 + s.Byte() % 16, 5010 + s.Byte() % 16); break;
        case 11: g->DoCleanup(); break;
        case 12: g->DoStarLayout(); break;
        case 13: g->DoVertBusLayout(); break;
        case 14: g->StarLayout(SInt16(s.Byte() % 8)); break;
        case 15: g->VertBusLayout(SInt16(s.Byte() % 8)); break;
        case 16: g->SetReferencePoint(s.Byte() & 1 ? VertexAt(g, s.Byte()) : nullptr); break;
        case 17:
            if (keeper->itsTask) keeper->Undo();
            break;
        case 18: g->DoRemoteConnectVertices(); break;
        case 19: {
            CEdge* e = EdgeAt(g, s.Byte());
            CVertexPane* to = VertexAt(g, s.Byte());
            if (e) g->DoMoveEdge(e, s.Byte() & 1 ? e->GetV1() : e->GetV2(), to);
            break;
        }
        case 20: g->DoShapeVertices(SInt16(-1 - s.Byte() % 6)); break;
        default: {
            switch (s.Byte() % 6) {
                case 0: g->DoCycleLayout(); break;
                case 1: g->DoMoveCloser(); break;
                case 2: g->DoFlipOver(); break;
                case 3: g->DoMove(s.Byte() & 1); break;
                case 4: g->SelectAdjacent(); break;
                default: g->InvertSelection(); break;
            }
            break;
        }
    }
}

void Check(CGraphPane* g) {
    for (SInt32 i = 1; i <= g->GetNumEdges(); ++i) {
        CEdge* e = g->GetNthEdge(i);
        if (!g->HasVertex(e->GetV1()) || !g->HasVertex(e->GetV2())) Finding("an edge ends at no vertex of the graph");
        if (e->IsVisible() && (!e->GetV1()->IsVisible() || !e->GetV2()->IsVisible()))
            Finding("a visible edge has a hidden end");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("GraphEdit_fuzz", true);
    static XGraphics* surface = new XGraphics(64, 64);
    gXGraphics = surface;
    auto* g = New<CAnimGraphPane>(&CAnimGraphPane::IGraphPane);
    auto* keeper = New<tqtest::TaskKeeper>(&tqtest::TaskKeeper::ITaskKeeper);
    g->SetSupervisor(keeper);
    CVertexPane* v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = g->AddGenericVertex();
        v[i]->SetCenter(SInt16(40 * i), SInt16(30 * (i % 3)));
    }
    for (int i = 1; i < 6; ++i) g->AddEdge(v[i / 2], v[i])->SetMiscData(i);
    Script script(data, size);
    int steps = 0;
    while (script.More() && steps++ < 200) {
        try {
            Step(g, keeper, script);
        } catch (const XPlatform_Exception& e) {
            if (e.code == 1) Finding("an assertion was thrown");
        }
        Check(g);
    }
    CObject::ForgetCObject(&keeper->itsTask);
    Check(g);
    g->Dispose();
    keeper->Dispose();
    return 0;
}
