// A graph standing alone as the editing code sees it: an animated tree
// graph on a drawing surface of its own, a supervisor that keeps the last
// task handed up (as a document would) and a dependent that records every
// change code the graph broadcasts, with what a probe read at that moment.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CAnimGraphPane.h"
#include "CEdge.h"
#include "CHandleStream.h"
#include "CVertexPane.h"
#include "XMemory.h"
#include "support/GraphSurfaceFixture.h"
#include "support/PlaceVertex.h"
#include "TaskKeeper.h"

namespace tqtest {

// Every change code with its info and what the probe read then.
class GraphChangeRecorder : public CCollaborator {
public:
    struct Heard {
        UInt32 code;
        void* info;
        SInt32 probe;
    };
    void IGraphChangeRecorder() { ICollaborator(); }
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
        itsHeard.push_back({UInt32(reason), info, itsProbe ? itsProbe() : 0});
        if (itsOnHeard) itsOnHeard(UInt32(reason), info);
    }
    std::vector<UInt32> Codes() const {
        std::vector<UInt32> codes;
        for (const Heard& h : itsHeard) codes.push_back(h.code);
        return codes;
    }
    std::vector<Heard> itsHeard;
    std::function<SInt32()> itsProbe;
    // For records that live only during their broadcast.
    std::function<void(UInt32, void*)> itsOnHeard;

protected:
    ~GraphChangeRecorder() override = default;
};

class EditGraphFixture : public GraphSurfaceFixture {
public:
    void SetUp() override {
        GraphSurfaceFixture::SetUp();
        itsEdit = New<CAnimGraphPane>(&CAnimGraphPane::IGraphPane);
        itsKeeper = New<TaskKeeper>(&TaskKeeper::ITaskKeeper);
        itsEdit->SetSupervisor(itsKeeper);
        itsRecorder = New<GraphChangeRecorder>(&GraphChangeRecorder::IGraphChangeRecorder);
        itsRecorder->DependUpon(itsEdit);
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsRecorder);
        // The kept task may name the graph's vertices: it goes first.
        CObject::ForgetCObject(&itsKeeper->itsTask);
        CObject::ForgetCObject(&itsEdit);
        CObject::ForgetCObject(&itsKeeper);
        GraphSurfaceFixture::TearDown();
    }
    // A rectangle vertex at a place and size.
    CVertexPane* Vertex(SInt16 left, SInt16 top, SInt16 width = 20, SInt16 height = 20) {
        return PlaceVertex(itsEdit->AddGenericVertex(), left, top, width, height);
    }
    CEdge* Edge(CVertexPane* a, CVertexPane* b, SInt32 weight = 0) {
        CEdge* e = itsEdit->AddEdge(a, b);
        e->SetMiscData(weight);
        return e;
    }
    void Select(std::initializer_list<CVertexPane*> vertices) {
        itsEdit->EmptySelection();
        for (CVertexPane* v : vertices) itsEdit->SelectVertex(v, TRUE);
    }
    // The whole graph as its map XML, hidden objects included, and each
    // vertex's place, size, colour, shape and visibility.
    std::string State() {
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 4096);
        itsEdit->SaveXML(out, FALSE, FALSE, reinterpret_cast<const unsigned char*>("\x01g"));
        Handle h = out->GetStreamHandle();
        std::string bytes(*h, size_t(XGetHandleSize(h)));
        CObject::ForgetCObject(&out);
        // What the XML leaves out of a plain vertex.
        for (SInt32 i = 1; i <= itsEdit->GetNumVertices(); ++i) {
            VertexInfo info;
            itsEdit->GetNthVertex(i)->GetVertexInfo(&info);
            bytes += " " + std::to_string(info.left) + "," + std::to_string(info.top) + "," +
                     std::to_string(info.width) + "x" + std::to_string(info.height) + " c" +
                     std::to_string(info.color) + " s" + std::to_string(info.shape) + " v" +
                     std::to_string(info.visible);
        }
        return bytes;
    }

    CAnimGraphPane* itsEdit = nullptr;
    TaskKeeper* itsKeeper = nullptr;
    GraphChangeRecorder* itsRecorder = nullptr;
};

}  // namespace tqtest
