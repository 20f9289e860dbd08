// The graph canvas: its pictures (order, size, corners, the surface put
// back), selection, reachability from the reference point and the
// scheduling of its recalculation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CChore.h"
#include "CColorDefinitions.h"
#include "CEdge.h"
#include "CHandleStream.h"
#include "CVertexPane.h"
#include "UMapPicture.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPaletteImage.h"
#include "support/MapDocFixture.h"
#include "support/PlaceVertex.h"
#include "support/TakePicture.h"

namespace {

using namespace tqtest;

std::string PictureBytes(CGraphPane* graph) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 4096);
    UMapPicture::WriteMapPicture(graph, nullptr, out);
    Handle h = out->GetStreamHandle();
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&out);
    return bytes;
}

CVertexPane* AddVertex(CGraphPane* graph, SInt16 left, SInt16 top, SInt16 width, SInt16 height,
                       bool background = false) {
    return PlaceVertex(background ? graph->AddBackgroundVertex() : graph->AddGenericVertex(), left, top, width, height);
}

// Every 0x12340032 with copies of its lists.
class ReachRecorder : public CCollaborator {
public:
    void IReachRecorder() { ICollaborator(); }
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
        itsCodes.push_back({reason, info});
        if (reason != CGraphPane::kReachabilityChanged) return;
        itsLists.push_back(*static_cast<CGraphPane::VertexEdgeLists*>(info));
    }
    std::vector<CGraphPane::VertexEdgeLists> itsLists;
    std::vector<std::pair<SInt32, void*>> itsCodes;

protected:
    ~ReachRecorder() override = default;
};

// A vertex whose drawing fails.
class ThrowingVertex : public CVertexPane {
public:
    void Draw(Rect*) override { XThrow(-50); }

protected:
    ~ThrowingVertex() override = default;
};

std::vector<CChore*> gChores;
void RecordChore(CChore* chore) { gChores.push_back(chore); }

class CGraphPaneTest : public MapFileFixture {
protected:
    void SetUp() override {
        MapFileFixture::SetUp();
        itsSurface = new XGraphics(100, 100);
        itsPreviousSurface = gXGraphics;
        gXGraphics = itsSurface;
    }
    void TearDown() override {
        gXGraphics = itsPreviousSurface;
        delete itsSurface;
        MapFileFixture::TearDown();
    }
    CGraphPane* NewGraph() { return NewDoc()->GetMainGraph(); }

    XGraphics* itsSurface = nullptr;
    XGraphics* itsPreviousSurface = nullptr;
};

}  // namespace

// Background vertices first, then edges, then vertices in the order added:
// a later vertex covers an earlier one and every vertex covers the edges.
TEST_F(CGraphPaneTest, PicturesDrawBackgroundThenEdgesThenVerticesLastOnTop) {
    CGraphPane* graph = NewGraph();
    CVertexPane* a = AddVertex(graph, 0, 0, 20, 20);
    AddVertex(graph, 10, 10, 20, 20);  // b, over a
    CVertexPane* far = AddVertex(graph, 100, 0, 20, 20);
    ASSERT_NE(graph->AddEdge(a, far), nullptr);
    // Added last, drawn first: it lies under everything.
    AddVertex(graph, -5, -5, 140, 40, true);
    Picture p = TakePicture(graph);
    // Content: background (-5, -5, 135, 35) grown by 10, so pixel = frame + 15.
    ASSERT_EQ(p.width, 161);
    ASSERT_EQ(p.height, 61);
    auto at = [&](int h, int v) { return p.At(h + 15, v + 15); };
    EXPECT_EQ(at(10, 10), kBlack);   // b's corner
    EXPECT_EQ(at(20, 15), kWhite);   // a's right side, under b
    EXPECT_EQ(at(15, 20), kWhite);   // a's bottom, under b
    EXPECT_EQ(at(5, 20), kBlack);    // a's bottom, not under b
    EXPECT_EQ(at(60, 10), kBlack);   // the edge between the centres
    EXPECT_EQ(at(15, 10), kBlack);   // b's top edge
    EXPECT_EQ(at(5, 10), kWhite);    // the edge inside a: covered
    EXPECT_EQ(at(105, 10), kWhite);  // and inside far
    EXPECT_EQ(at(-5, 10), kBlack);   // the background's frame
    EXPECT_EQ(at(0, -5), kBlack);
    EXPECT_EQ(at(135, 35), kBlack);
    EXPECT_EQ(at(50, 30), kWhite);
    // Corner marks at the picture's corners, nothing between.
    EXPECT_EQ(p.At(0, 1), kBlack);
    EXPECT_EQ(p.At(3, 1), kBlack);
    EXPECT_EQ(p.At(0, 4), kBlack);
    EXPECT_EQ(p.At(0, 0), kWhite);
    EXPECT_EQ(p.At(p.width - 2, p.height - 2), kBlack);
    EXPECT_EQ(p.At(p.width - 5, p.height - 2), kBlack);
    EXPECT_EQ(p.At(p.width - 1, p.height - 1), kWhite);
}

TEST_F(CGraphPaneTest, PictureSizesAndTheSurfaceAfterwards) {
    CGraphPane* graph = NewGraph();
    // An empty map: (-10, -10, 10, 10), 21 by 21, white with its marks.
    Picture empty = TakePicture(graph);
    EXPECT_EQ(empty.width, 21);
    EXPECT_EQ(empty.height, 21);
    EXPECT_EQ(empty.At(10, 10), kWhite);
    EXPECT_EQ(empty.At(0, 1), kBlack);
    EXPECT_EQ(empty.At(19, 19), kBlack);

    // A border of a plain pane is computed, never drawn.
    CVertexPane* v = AddVertex(graph, 0, 0, 10, 10);
    CPaneBorder* border = New<CPaneBorder>(&CPaneBorder::IPaneBorder, 15);
    border->SetPenSize(3, 3);
    v->SetBorder(border);
    Picture bordered = TakePicture(graph);
    // Content grows by the border's pen: (-3, -3, 13, 13) and 10 more.
    EXPECT_EQ(bordered.width, 37);
    EXPECT_EQ(bordered.At(13 - 2, 13 + 5), kWhite);
    EXPECT_EQ(bordered.At(13, 13), kBlack);

    // The round through the PNG puts back the very surface, and the same
    // map gives the same bytes.
    std::string first = PictureBytes(graph);
    EXPECT_EQ(gXGraphics, itsSurface);
    EXPECT_EQ(PictureBytes(graph), first);
    EXPECT_EQ(gXGraphics, itsSurface);
    EXPECT_EQ(first.substr(1, 3), "PNG");
}

// A map spread to +/-30000 is cut to 8192 on a side from its top-left.
TEST_F(CGraphPaneTest, AHugeMapIsCutToTheLargestPicture) {
    CGraphPane* graph = NewGraph();
    AddVertex(graph, -30000, -30000, 10, 10);
    AddVertex(graph, 29990, 29990, 10, 10);
    CapturingDebug debug;
    Picture p = TakePicture(graph);
    EXPECT_EQ(p.width, 8192);
    EXPECT_EQ(p.height, 8192);
    EXPECT_NE(debug.itsText.find("cut to 8192 x 8192"), std::string::npos) << debug.itsText;
    EXPECT_EQ(p.At(10, 10), kBlack);  // the first vertex's corner
}

// Whatever throws inside the drawing, the canvas is not left printing.
TEST_F(CGraphPaneTest, AThrowingVertexLeavesNothingPrinting) {
    CGraphPane* graph = NewGraph();
    CVertexPane* plain = AddVertex(graph, 0, 0, 10, 10);
    New<ThrowingVertex>([graph](ThrowingVertex* v) { v->IVertexPane(graph, CVertexPane::kGenericVertex, nullptr); });
    XGraphics* before = gXGraphics;
    try {
        graph->SavePicture(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, -50);
    }
    EXPECT_FALSE(graph->IsPrinting());
    EXPECT_FALSE(plain->IsPrinting());
    EXPECT_TRUE(graph->GetPrintFooter());
    EXPECT_EQ(CPane::cPageArea.top, 0);
    EXPECT_EQ(CPane::cPageArea.left, 0);
    EXPECT_EQ(CPane::cPageArea.bottom, 0);
    EXPECT_EQ(CPane::cPageArea.right, 0);
    if (gXGraphics != before) delete gXGraphics;
    gXGraphics = before;
}

TEST_F(CGraphPaneTest, SelectionFollowsClicksShiftAndRectangles) {
    CGraphPane* graph = NewGraph();
    CVertexPane* a = AddVertex(graph, 0, 0, 10, 10);
    CVertexPane* b = AddVertex(graph, 50, 0, 10, 10);
    CVertexPane* c = AddVertex(graph, 9, 9, 21, 21);
    Point pt = {0, 0};
    graph->ClickVertex(a, pt, 0);
    graph->ClickVertex(b, pt, CGraphPane::kShiftKey);
    EXPECT_EQ(graph->GetNumSelVertices(), 2);
    graph->ClickVertex(b, pt, 0);  // selected, no Shift: nothing changes
    EXPECT_EQ(graph->GetNumSelVertices(), 2);
    graph->ClickVertex(a, pt, CGraphPane::kShiftKey);  // Shift on a selected one: off
    EXPECT_FALSE(a->IsSelected());
    EXPECT_EQ(graph->NthSelVertex(1), b);
    graph->ClickVertex(a, pt, 0);  // a plain click on another: the only one
    EXPECT_EQ(graph->GetNumSelVertices(), 1);
    EXPECT_FALSE(b->IsSelected());
    graph->DoClick(pt, CGraphPane::kShiftKey, 0);
    EXPECT_EQ(graph->GetNumSelVertices(), 1);
    graph->DoClick(pt, 0, 0);
    EXPECT_EQ(graph->GetNumSelVertices(), 0);

    // The rectangle grows by one pixel: c's corners (9, 9) and (30, 30)
    // lie in (10, 10, 30, 30) grown; a's (0, 0) does not.
    Rect r = {10, 10, 30, 30};
    graph->SelectRect(&r);
    EXPECT_TRUE(c->IsSelected());
    EXPECT_FALSE(a->IsSelected());
    Rect tight = {11, 10, 30, 30};
    graph->EmptySelection();
    graph->SelectRect(&tight);
    EXPECT_FALSE(c->IsSelected());

    // All selected vertices hidden: the next one is the first selected.
    graph->SelectVertex(b, TRUE);
    graph->SelectVertex(c, TRUE);
    graph->HideSelection();
    EXPECT_FALSE(b->IsVisible());
    EXPECT_EQ(graph->NextSelVertex(), b);
    graph->ShowAll();
    EXPECT_TRUE(b->IsVisible());
    EXPECT_EQ(graph->NextSelVertex(), c);
}

// The reference point reaches B only through A, which denies it: A and the
// edge to it stay bright, B and the edge behind A are dimmed; a separate
// part of the map is not dimmed.
TEST_F(CGraphPaneTest, ReachabilityDimsWhatLiesBehindABlockingVertex) {
    CGraphPane* graph = NewGraph();
    ReachRecorder* recorder = New<ReachRecorder>(&ReachRecorder::IReachRecorder);
    recorder->DependUpon(graph);
    CVertexPane* rp = AddVertex(graph, 0, 0, 10, 10);
    CVertexPane* a = AddVertex(graph, 50, 0, 10, 10);
    CVertexPane* b = AddVertex(graph, 100, 0, 10, 10);
    CVertexPane* c = AddVertex(graph, 0, 100, 10, 10);
    CVertexPane* d = AddVertex(graph, 50, 100, 10, 10);
    a->SetDenyReferencePoint(TRUE);
    CEdge* toA = graph->AddEdge(rp, a);
    CEdge* toB = graph->AddEdge(a, b);
    CEdge* apart = graph->AddEdge(c, d);
    EXPECT_EQ(graph->AddEdge(a, a), nullptr);  // no loops
    graph->SetReferencePoint(rp);
    EXPECT_FALSE(a->IsDimmed());
    EXPECT_EQ(a->GetReachableFromRP(), 2);
    EXPECT_TRUE(b->IsDimmed());
    EXPECT_TRUE(toB->IsDimmed());
    EXPECT_FALSE(toA->IsDimmed());
    EXPECT_FALSE(c->IsDimmed());
    EXPECT_FALSE(apart->IsDimmed());
    EXPECT_EQ(c->GetReachableFromRP(), 0);
    ASSERT_EQ(recorder->itsLists.size(), 1u);
    EXPECT_EQ(recorder->itsLists[0].vertices, std::vector<CVertexPane*>{b});
    EXPECT_EQ(recorder->itsLists[0].edges, std::vector<CEdge*>{toB});

    // A changes its mind: the next calculation lists what changed only.
    a->SetDenyReferencePoint(FALSE);
    graph->CalculateReachableFromRP();
    ASSERT_EQ(recorder->itsLists.size(), 2u);
    EXPECT_EQ(recorder->itsLists[1].vertices, std::vector<CVertexPane*>{b});
    EXPECT_FALSE(b->IsDimmed());

    // A hidden reference point resets the marks instead of failing.
    a->SetDenyReferencePoint(TRUE);
    graph->CalculateReachableFromRP();
    rp->Hide();
    graph->CalculateReachableFromRP();
    EXPECT_FALSE(b->IsDimmed());
    EXPECT_EQ(b->GetReachableFromRP(), 0);

    // Removing the reference-point vertex clears the reference point.
    graph->RemoveVertex(rp);
    EXPECT_EQ(graph->GetReferencePoint(), nullptr);
    recorder->Dispose();
}

// The table in use goes to the dependents: the private one only while the
// map uses it, and edges are drawn from it.
TEST_F(CGraphPaneTest, ApplyingTheBackgroundColourAnnouncesTheTableInUse) {
    CGraphPane* graph = NewGraph();
    ReachRecorder* recorder = New<ReachRecorder>(&ReachRecorder::IReachRecorder);
    recorder->DependUpon(graph);
    gColorDefs = New<CColorDefinitions>([](CColorDefinitions* c) { c->IColorDefinitions(); });
    graph->ApplyBackgroundColor();
    graph->SetUsingColorDefinitions(TRUE);
    graph->ApplyBackgroundColor();
    ASSERT_EQ(recorder->itsCodes.size(), 2u);
    EXPECT_EQ(recorder->itsCodes[0], std::make_pair(SInt32(0x12340010), static_cast<void*>(gColorDefs)));
    EXPECT_EQ(recorder->itsCodes[1].second, graph->GetPrivateColorDefinitions());

    // Edges take the edge colour from the table in use; a code from
    // outside out of range is black.
    graph->SetEdgeColor(99);
    EXPECT_EQ(graph->GetEdgeColor(), 1);
    graph->SetEdgeColor(3);
    CVertexPane* a = AddVertex(graph, 0, 0, 10, 10);
    CVertexPane* b = AddVertex(graph, 40, 0, 10, 10);
    graph->AddEdge(a, b);
    Picture p = TakePicture(graph);
    const RGBColor* red = graph->GetPrivateColorDefinitions()->GetColor(3);
    EXPECT_EQ(p.At(10 + 25, 10 + 5), UInt32(red->red / 257) << 16 | UInt32(red->green / 257) << 8 | (red->blue / 257));
    recorder->Dispose();
    CColorDefinitions::DisposeGlobal();
}

// Changes within one event cause one recalculation, after the event.
TEST_F(CGraphPaneTest, TopologyChangesCoalesceIntoOneUrgentChore) {
    MapDoc* doc = NewDoc();
    CGraphPane* graph = doc->GetMainGraph();
    CVertexPane* rp = AddVertex(graph, 0, 0, 10, 10);
    CVertexPane* a = AddVertex(graph, 50, 0, 10, 10);
    CVertexPane* b = AddVertex(graph, 100, 0, 10, 10);
    a->SetDenyReferencePoint(TRUE);
    graph->SetReferencePoint(rp);
    gChores.clear();
    UrgentChoreSink previous = SetUrgentChoreSink(RecordChore);
    graph->AddEdge(rp, a);
    graph->AddEdge(a, b);
    graph->AddEdge(rp, b);
    SetUrgentChoreSink(previous);
    ASSERT_EQ(gChores.size(), 1u);
    EXPECT_FALSE(b->IsDimmed());  // not yet
    SInt32 sleep = 0;
    gChores[0]->Perform(&sleep);
    gChores[0]->Dispose();
    EXPECT_FALSE(b->IsDimmed());  // reached past A as well
    EXPECT_EQ(b->GetReachableFromRP(), 2);

    // A chore still pending when its graph goes does nothing.
    gChores.clear();
    SetUrgentChoreSink(RecordChore);
    graph->AddEdge(b, rp);
    SetUrgentChoreSink(previous);
    ASSERT_EQ(gChores.size(), 1u);
    itsApp->Remove(doc);
    gChores[0]->Perform(&sleep);
    gChores[0]->Dispose();
}

// The loader keeps graph IDs unique among the open maps.
TEST_F(CGraphPaneTest, TwoMapsWithOneStoredGraphIDGetDifferentIDs) {
    MapDoc* doc = NewDoc();
    doc->GetMainGraph()->SetUniqueGraphID(0x777);
    std::string bytes = SaveBytes(doc);
    MapDoc* first = nullptr;
    MapDoc* second = nullptr;
    ASSERT_EQ(LoadBytes(bytes, &first), 0);
    ASSERT_EQ(LoadBytes(bytes, &second), 0);
    EXPECT_NE(first->GetUniqueGraphID(), second->GetUniqueGraphID());
    EXPECT_NE(first->GetUniqueGraphID(), doc->GetUniqueGraphID());

    // A new graph's ID is the clock's: seconds XOR ticks, or the test's.
    CGraphPane::GraphIDSource previous = CGraphPane::SetGraphIDSource([] { return UInt32(0x1234); });
    CInternetPane* pane = New<CInternetPane>(&CInternetPane::IInternetPane, nullptr);
    EXPECT_EQ(pane->GetUniqueGraphID(), 0x1234u);
    pane->Dispose();
    CGraphPane::SetGraphIDSource(previous);
}
