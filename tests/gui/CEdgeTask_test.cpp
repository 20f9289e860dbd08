// Edges and wires drawn with the mouse in a map window: the rubber band
// of a new edge, re-attaching an edge, removing a drawn edge with Delete
// held, and dragging a wire's end; each one undoable task or none at all,
// and no trace of the XOR band left in the window. A vertex moved, an
// edge made thinner or removed: the window's update shows the change and
// nothing of what was there.
#include "CEdgeTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "CDocument.h"
#include "CEdge.h"
#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CLink.h"
#include "CLinkEdge.h"
#include "CNetworkID.h"
#include "CNetworkPane.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CSwitchboard.h"
#include "CTQDoc.h"
#include "CTQView.h"
#include "CWindow.h"
#include "CWireResizeTask.h"
#include "LongRect.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XEventSource.h"
#include "XKeyTable.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "support/MapDocumentFixture.h"
#include "support/PaneWindow.h"
#include "support/QtTestInput.h"

namespace {

UInt32 sEdgeTicks = 5000;
UInt32 EdgeTestTicks() { return sEdgeTicks; }

class EdgeMouse : public guitest::MapDocumentFixture {
protected:
    void SetUp() override {
        MapDocumentFixture::SetUp();
        itsPreviousTicks = SetEventTickSource(&EdgeTestTicks);
        doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
        doc->NewFile();
        doc->GetWindow()->Select();
        ASSERT_TRUE(qttest::WaitExposed(Canvas()));
        SKIdleAllowed idle;
        for (int turn = 0; turn < 400 && app->FrontMostDocument() != doc; ++turn) gSwitchboard->ProcessEvent();
        pane = doc->GetView()->GetMapPane();
        pane->SetTool(CTQView::kToolEdit);
        LongRect frame;
        pane->GetFrame(&frame);
        origin = Point{SInt16(frame.top + 20), SInt16(frame.left + 20)};
    }
    void TearDown() override {
        XReleaseAllKeys();
        SetEventTickSource(itsPreviousTicks);
        MapDocumentFixture::TearDown();
    }
    XCanvasWindow* Canvas() const { return static_cast<XCanvasWindow*>(doc->GetWindow()->GetWindowPtr()); }

    // A device's vertex with its centre at (h, v) from the pane's visible
    // corner (20, 20 inside it).
    CVertexPane* Device(const char* address, SInt16 h, SInt16 v) {
        return AddDevice(doc, address, SInt16(origin.h + h), SInt16(origin.v + v));
    }
    Point At(SInt16 h, SInt16 v) const { return Point{SInt16(origin.v + v), SInt16(origin.h + h)}; }
    // A graph point in window and in global coordinates.
    Point Window(Point p) const {
        LongPt lp = {p.v, p.h};
        Point w;
        pane->FrameToWind(&lp, &w);
        return w;
    }
    Point Global(Point p) const {
        Point g = Window(p);
        doc->GetWindow()->WindToGlobal(&g);
        return g;
    }
    // Red, green and blue added at a graph point as the window shows it.
    int Shade(Point p) {
        Point w = Window(p);
        Canvas()->GetPort()->SetOrigin(0, 0);
        CView::ForceNextPrepare();
        RGBColor c;
        XQtGraphics::PortOf(Canvas()->GetPort())->GetCPixel(w.h, w.v, &c);
        return c.red + c.green + c.blue;
    }
    std::vector<int> Shades(const std::vector<Point>& points) {
        std::vector<int> shades;
        for (Point p : points) shades.push_back(Shade(p));
        return shades;
    }
    // The whole drawing made, so that what the band does shows.
    void Drawn() { EXPECT_TRUE(Settled(doc, false)); }
    // The mouse goes to `to` (graph coordinates) on the first turn of the
    // tracking loop and is let go on the second; during runs between.
    void Drag(guitest::HeldMouse& mouse, Point to, std::function<void()> during = nullptr) {
        mouse.onStep = [&mouse, to, this, during](int step) {
            if (step == 1) mouse.mouse = Global(to);
            if (step == 2) {
                if (during) during();
                mouse.Release();
            }
        };
    }
    static std::vector<CVertexPane*> Ends(CEdge* e) { return {e->GetV1(), e->GetV2()}; }
    void Undo() { doc->DoCommand(CDocument::cmdUndo); }
    // A press on the window at a graph point, as a user's reaches the map:
    // the clock moves one tick a step while the button is held `held`
    // ticks in place (let go there when held is below 6); then the mouse
    // goes to `to` and is let go.
    void Press(Point at, UInt32 held, Point to, SInt16 modifiers = 0) {
        // Each press a click of its own, never the second of a double
        // click (which opens a device's info window).
        sEdgeTicks += CView::cDoubleClickTime + 1;
        guitest::HeldMouse mouse;
        mouse.mouse = Global(at);
        const Point screenTo = Global(to);
        mouse.onStep = [&](int step) {
            if (UInt32(step) <= held) ++sEdgeTicks;
            if (UInt32(step) == held && held < UInt32(CEdgeTask::kMinDragTicks)) mouse.Release();
            if (UInt32(step) == held + 1) mouse.mouse = screenTo;
            if (UInt32(step) == held + 2) mouse.Release();
        };
        EventRecord press = {mouseDown, 0, XEventTicks(), Global(at), UInt16(modifiers)};
        doc->GetWindow()->DispatchClick(&press);
    }

    CTQDoc* doc = nullptr;
    CInterPaneUtil* pane = nullptr;
    Point origin = {0, 0};

private:
    XTickSource itsPreviousTicks = nullptr;
};

Point EdgeMidpoint(Point a, Point b) { return Point{SInt16((a.v + b.v) / 2), SInt16((a.h + b.h) / 2)}; }
// (h, v), comparable and printable.
std::pair<int, int> HV(Point p) { return {p.h, p.v}; }

// A band released on another vertex joins the two with a drawn edge (no
// link), one task that Undo takes back; the band showed while the mouse
// was held and left nothing behind.
TEST_F(EdgeMouse, ABandReleasedOnAVertexAddsOneUndoableEdge) {
    CVertexPane* a = Device("10.0.0.1", 0, 0);
    CVertexPane* b = Device("10.0.0.2", 200, 0);
    Drawn();
    const std::vector<Point> line = {EdgeMidpoint(a->GetCenter(), b->GetCenter()), At(60, 0), At(150, 0)};
    const std::vector<int> before = Shades(line);
    std::vector<int> during;
    SInt32 edges = pane->GetNumEdges();
    {
        guitest::HeldMouse mouse;
        Drag(mouse, b->GetCenter(), [&] { during = Shades(line); });
        CEdgeTask::DragEdge(pane, a, a->GetCenter());
    }
    EXPECT_NE(during, before);
    EXPECT_EQ(Shades(line), before);
    ASSERT_EQ(pane->GetNumEdges(), edges + 1);
    CEdge* e = pane->GetNthEdge(pane->GetNumEdges());
    EXPECT_EQ(Ends(e), (std::vector<CVertexPane*>{a, b}));
    EXPECT_EQ(e->GetLink(), nullptr);
    EXPECT_TRUE(e->IsVisible());
    ASSERT_NE(doc->GetLastTask(), nullptr);
    EXPECT_EQ(doc->GetLastTask()->GetNameIndex(), CEdgeTask::kNameAddEdge);
    Undo();
    EXPECT_FALSE(e->IsVisible());
}

// A press on a vertex draws an edge with the edge tool, or with the edit
// tool and key E held, only when the button stays down 6 ticks; fewer, and
// nothing is drawn (with the edit tool the quick press selects instead).
TEST_F(EdgeMouse, APressHeldSixTicksDrawsAnEdgeFewerDoNothing) {
    CVertexPane* a = Device("10.0.0.1", 0, 0);
    CVertexPane* b = Device("10.0.0.2", 200, 0);
    Drawn();
    struct Case {
        SInt32 tool;
        bool keyE;
        UInt32 held;
        bool drawn;
    } cases[] = {{CGraphEditPane::toolEdge, false, 5, false},
                 {CGraphEditPane::toolEdge, false, 6, true},
                 {CGraphEditPane::toolArrow, true, 5, false},
                 {CGraphEditPane::toolArrow, true, 6, true},
                 {CGraphEditPane::toolArrow, true, 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tool " << c.tool << " E " << c.keyE << " held " << c.held);
        pane->SetTool(c.tool);
        if (c.keyE) XNoteKey(EventRecord{keyDown, 0x0E65, 0, {0, 0}, 0});
        SInt32 edges = pane->GetNumEdges();
        Press(a->GetCenter(), c.held, b->GetCenter());
        XReleaseAllKeys();
        ASSERT_EQ(pane->GetNumEdges(), edges + (c.drawn ? 1 : 0));
        if (c.drawn) {
            EXPECT_EQ(Ends(pane->GetNthEdge(pane->GetNumEdges())), (std::vector<CVertexPane*>{a, b}));
            ASSERT_NE(doc->GetLastTask(), nullptr);
            EXPECT_EQ(doc->GetLastTask()->GetNameIndex(), CEdgeTask::kNameAddEdge);
        } else {
            EXPECT_EQ(doc->GetLastTask(), nullptr);
        }
        EXPECT_EQ(b->IsSelected(), false);
    }
}

// Window managers take Alt with the mouse, so Ctrl+Shift answers for
// Option: a device clicked in browse mode selects its neighbours too, and
// an edge clicked in edit mode selects its two ends; Shift alone does not.
TEST_F(EdgeMouse, CtrlShiftClickSelectsNeighboursAsOptionClickDoes) {
    CVertexPane* a = Device("10.0.0.1", 100, 0);
    CVertexPane* b = Device("10.0.0.2", 0, 150);
    CVertexPane* c = Device("10.0.0.3", 200, 150);
    CVertexPane* d = Device("10.0.0.4", 300, 0);
    CEdge* ab = pane->DoAddEdge(a, b);
    pane->DoAddEdge(a, c);
    Drawn();
    auto selected = [&] {
        return std::vector<bool>{bool(a->IsSelected()), bool(b->IsSelected()), bool(c->IsSelected()), bool(d->IsSelected())};
    };
    enum : SInt16 { kCtrl = 0x0100, kShift = 0x0200, kOption = 0x0800 };
    struct Case {
        const char* name;
        SInt32 tool;
        bool onEdge;
        SInt16 modifiers;
        std::vector<bool> selected;
    } cases[] = {{"Option on a device", CTQView::kToolBrowse, false, kOption, {true, true, true, false}},
                 {"Ctrl+Shift on a device", CTQView::kToolBrowse, false, kCtrl | kShift, {true, true, true, false}},
                 {"Shift on a device", CTQView::kToolBrowse, false, kShift, {true, false, false, false}},
                 {"Option on an edge", CTQView::kToolEdit, true, kOption, {true, true, false, false}},
                 {"Ctrl+Shift on an edge", CTQView::kToolEdit, true, kCtrl | kShift, {true, true, false, false}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        pane->SetTool(k.tool);
        pane->EmptySelection();
        const Point at = k.onEdge ? EdgeMidpoint(a->GetCenter(), b->GetCenter()) : a->GetCenter();
        ASSERT_TRUE(!k.onEdge || ab->Contains(at));
        Press(at, 0, at, k.modifiers);
        EXPECT_EQ(selected(), k.selected);
        EXPECT_EQ(ab->GetV2(), b);
    }
}

// Released on the vertex it started from, or on empty space: no edge and
// nothing to undo (the earlier task is settled). Over empty space the band
// shrinks back in ten steps from the release point to the anchor, and
// leaves no trace.
TEST_F(EdgeMouse, ABandReleasedOnItsOwnVertexOrEmptySpaceAddsNothing) {
    CVertexPane* a = Device("10.0.0.1", 0, 0);
    Device("10.0.0.2", 200, 0);
    Drawn();
    struct Case {
        const char* name;
        Point release;
        size_t steps;
    } cases[] = {{"own vertex", a->GetCenter(), 0}, {"empty space", At(100, 120), 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pane->DoAddVertex(At(300, 300));  // a task to settle
        ASSERT_NE(doc->GetLastTask(), nullptr);
        SInt32 edges = pane->GetNumEdges();
        const std::vector<Point> line = {EdgeMidpoint(a->GetCenter(), c.release), At(10, 12)};
        const std::vector<int> before = Shades(line);
        std::vector<Point> contraction;
        {
            guitest::HeldMouse mouse;
            Drag(mouse, c.release);
            CEdgeTask::DragEdge(pane, a, a->GetCenter());
        }
        EXPECT_EQ(pane->GetNumEdges(), edges);
        EXPECT_EQ(doc->GetLastTask(), nullptr);
        EXPECT_EQ(Shades(line), before);
        if (c.steps == 0) continue;
        const std::vector<Point>& steps = CEdgeTask::GetLastContraction();
        ASSERT_EQ(steps.size(), c.steps);
        EXPECT_EQ(HV(steps.front()), HV(c.release));
        EXPECT_EQ(HV(steps.back()), HV(a->GetIncidentPt(c.release, nullptr)));
        // Half way at the third step (t = 0.5).
        EXPECT_EQ(HV(steps[2]), HV(EdgeMidpoint(c.release, a->GetCenter())));
    }
}

// Re-attaching moves the edge's second end to the vertex it is released
// on; Undo puts it back. Released on empty space, the edge stays and the
// band shrinks back to its old second end.
TEST_F(EdgeMouse, ReattachingMovesTheSecondEnd) {
    CVertexPane* a = Device("10.0.0.1", 0, 0);
    CVertexPane* b = Device("10.0.0.2", 200, 0);
    CVertexPane* c = Device("10.0.0.3", 100, 150);
    CEdge* e = pane->DoAddEdge(a, b);
    ASSERT_NE(e, nullptr);
    Drawn();
    {
        guitest::HeldMouse mouse;
        Drag(mouse, c->GetCenter());
        CEdgeTask::DragExistingEdge(pane, e, EdgeMidpoint(a->GetCenter(), b->GetCenter()));
    }
    EXPECT_EQ(Ends(e), (std::vector<CVertexPane*>{a, c}));
    ASSERT_NE(doc->GetLastTask(), nullptr);
    EXPECT_EQ(doc->GetLastTask()->GetNameIndex(), CEdgeTask::kNameReattach);
    Undo();
    EXPECT_EQ(Ends(e), (std::vector<CVertexPane*>{a, b}));

    {
        guitest::HeldMouse mouse;
        Drag(mouse, At(100, 60));
        CEdgeTask::DragExistingEdge(pane, e, EdgeMidpoint(a->GetCenter(), b->GetCenter()));
    }
    EXPECT_EQ(Ends(e), (std::vector<CVertexPane*>{a, b}));
    EXPECT_EQ(doc->GetLastTask(), nullptr);
    const std::vector<Point>& steps = CEdgeTask::GetLastContraction();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(HV(steps.back()), HV(b->GetIncidentPt(a->GetCenter(), a)));
}

// Delete held at the release removes a drawn edge (undoably) and leaves
// a link's edge alone; a link's edge released on a device vertex keeps
// its network end, with nothing to undo.
TEST_F(EdgeMouse, DeleteHeldRemovesOnlyAnEdgeWithoutALink) {
    CVertexPane* a = Device("10.0.0.1", 0, 0);
    CVertexPane* b = Device("10.0.0.2", 200, 0);
    CEdge* drawn = pane->DoAddEdge(a, b);
    CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x0A000000, 0, 0xFFFFFF00);
    doc->GetInternet()->AddNetwork(id);
    CLink* link = doc->GetInternet()->CreateLink(a->GetRouter(), id, 4);
    id->Dispose();
    ASSERT_NE(link, nullptr);
    CEdge* linkEdge = pane->FindLinkEdge(link);
    ASSERT_NE(linkEdge, nullptr);
    CVertexPane* net = linkEdge->GetV2();
    net->SetCenter(SInt16(origin.h + 100), SInt16(origin.v + 150));
    Drawn();
    auto releaseWithDelete = [&](CEdge* e, Point to) {
        guitest::HeldMouse mouse;
        Drag(mouse, to, [] { XNoteKey(EventRecord{keyDown, 0x3308, 0, {0, 0}, 0}); });
        CEdgeTask::DragExistingEdge(pane, e, EdgeMidpoint(e->GetV1()->GetCenter(), e->GetV2()->GetCenter()));
        XReleaseAllKeys();
    };
    releaseWithDelete(linkEdge, At(300, 200));
    EXPECT_TRUE(linkEdge->IsVisible());
    EXPECT_EQ(doc->GetLastTask(), nullptr);
    releaseWithDelete(drawn, At(300, 200));
    EXPECT_FALSE(drawn->IsVisible());
    ASSERT_NE(doc->GetLastTask(), nullptr);
    Undo();
    EXPECT_TRUE(drawn->IsVisible());

    {
        guitest::HeldMouse mouse;
        Drag(mouse, b->GetCenter());
        CEdgeTask::DragExistingEdge(pane, linkEdge, EdgeMidpoint(a->GetCenter(), net->GetCenter()));
    }
    EXPECT_EQ(Ends(linkEdge), (std::vector<CVertexPane*>{a, net}));
    EXPECT_EQ(link->GetNetwork(), net->GetNetwork());
    EXPECT_EQ(doc->GetLastTask(), nullptr);
}

// A wire pressed near its end with the edit tool: the end dragged to 2
// pixels off its anchor's column lands in the column; one Undo puts the
// wire back. With Ctrl and Shift held at the
// release the wire is then trimmed to the devices attached to it.
TEST_F(EdgeMouse, DraggingAWireEndSnapsAndCtrlShiftCleansUp) {
    CVertexPane* wire = Device("10.0.0.1", 100, 100);
    wire->SetShape(CVertexPane::kShapeWireFalling);
    Point top, bottom;
    wire->GetEndPts(&top, &bottom);
    ASSERT_EQ(top.h, bottom.h);
    const Point target = {SInt16(top.v + 120), SInt16(top.h + 2)};
    // Pressed 1 pixel off the bottom end: that end follows the mouse.
    Press(Point{SInt16(bottom.v - 1), SInt16(bottom.h + 1)}, 0, target);
    EXPECT_TRUE(wire->IsSelected());
    Point p1, p2;
    wire->GetEndPts(&p1, &p2);
    EXPECT_EQ(HV(p1), HV(top));
    EXPECT_EQ(HV(p2), HV(Point{SInt16(top.v + 120), top.h}));
    Undo();
    wire->GetEndPts(&p1, &p2);
    EXPECT_EQ(HV(p1), HV(top));
    EXPECT_EQ(HV(p2), HV(bottom));

    // Two devices left of the wire, at heights inside its span.
    CVertexPane* d1 = Device("10.0.0.2", 0, 90);
    CVertexPane* d2 = Device("10.0.0.3", 0, 130);
    pane->DoAddEdge(d1, wire);
    pane->DoAddEdge(d2, wire);
    {
        guitest::HeldMouse mouse;
        Drag(mouse, target, [this] {
            qttest::KeyPress(Canvas(), 0x01000021 /* Control */, qttest::kCtrl);
            qttest::KeyPress(Canvas(), 0x01000020 /* Shift */, qttest::kCtrl | qttest::kShift);
        });
        CWireResizeTask::DragWire(pane, wire, top, bottom);
        qttest::KeyRelease(Canvas(), 0x01000020, qttest::kCtrl);
        qttest::KeyRelease(Canvas(), 0x01000021, 0);
    }
    wire->GetEndPts(&p1, &p2);
    EXPECT_EQ(HV(p1), HV(Point{d1->GetCenter().v, top.h}));
    EXPECT_EQ(HV(p2), HV(Point{d2->GetCenter().v, top.h}));
    Undo();
    wire->GetEndPts(&p1, &p2);
    EXPECT_EQ(HV(p1), HV(top));
    EXPECT_EQ(HV(p2), HV(bottom));
}

// A map in its window shows its changes once the window is updated: a
// moved vertex takes its edges along, leaving nothing where they were; a
// thinner edge leaves nothing of the wider line, and a removed edge
// nothing at all. The window draws only what the change asked for.
class MapRedraw : public EdgeMouse {
protected:
    // Whether the window shows anything but the white background within
    // a pixel of (h, v) from the origin.
    bool Drawn(SInt16 h, SInt16 v) {
        for (SInt16 dv = -1; dv <= 1; ++dv)
            for (SInt16 dh = -1; dh <= 1; ++dh)
                if (Shade(At(SInt16(h + dh), SInt16(v + dv))) != 3 * 65535) return true;
        return false;
    }
};

// Two devices 200 pixels apart joined by an edge; each change is drawn by
// the window's update of what it invalidated (the rest of the window is
// left alone, so a change that invalidates nothing shows nothing).
TEST_F(MapRedraw, AChangedMapShowsItsChangesAndNothingOfWhatWasBefore) {
    struct Point2 {
        SInt16 h, v;
    };
    struct Case {
        const char* name;
        SInt16 thickness;
        std::function<void(CVertexPane* a, CVertexPane* b, CEdge* edge)> change;
        bool removesEdge;
        std::vector<Point2> cleared;
        std::vector<Point2> drawn;
    } cases[] = {
        {"the far end moved down, as a drag moves the selection", 1,
         [this](CVertexPane*, CVertexPane* b, CEdge*) {
             pane->SelectVertex(b, FALSE);
             pane->MoveSelection(0, 100);
             pane->EmptySelection();
         },
         false, {{100, 0}, {150, 0}}, {{100, 50}, {150, 75}}},
        {"the near end moved by its own place", 1,
         [](CVertexPane* a, CVertexPane*, CEdge*) {
             Point ul = a->GetUpperLeft();
             a->SetUpperLeft(ul.h, SInt16(ul.v + 100));
         },
         false, {{50, 0}, {100, 0}}, {{100, 50}, {50, 75}}},
        {"a thick edge made thin", 7, [](CVertexPane*, CVertexPane*, CEdge* edge) { edge->SetThickness(1); }, false,
         {{100, 3}, {100, -3}}, {{100, 0}}},
        {"the edge removed", 1, [this](CVertexPane*, CVertexPane*, CEdge* edge) { pane->DoRmvEdge(edge); }, true,
         {{100, 0}, {60, 0}, {140, 0}}, {}},
    };
    CVertexPane* a = Device("10.9.0.1", 0, 0);
    CVertexPane* b = Device("10.9.0.2", 200, 0);
    for (const Case& c : cases) {
        // The two in their places, joined, all drawn, nothing waiting.
        a->SetCenter(origin.h, origin.v);
        b->SetCenter(SInt16(origin.h + 200), origin.v);
        CEdge* edge = pane->DoAddEdge(a, b);
        ASSERT_NE(edge, nullptr) << c.name;
        edge->SetThickness(c.thickness);
        Canvas()->InvalRect(nullptr);
        doc->GetWindow()->Update();
        for (const Point2& p : c.cleared) ASSERT_TRUE(Drawn(p.h, p.v)) << c.name << " before " << p.h << "," << p.v;

        c.change(a, b, edge);
        EXPECT_TRUE(Canvas()->IsUpdatePending()) << c.name;
        doc->GetWindow()->Update();
        for (const Point2& p : c.cleared) EXPECT_FALSE(Drawn(p.h, p.v)) << c.name << " " << p.h << "," << p.v;
        for (const Point2& p : c.drawn) EXPECT_TRUE(Drawn(p.h, p.v)) << c.name << " " << p.h << "," << p.v;
        if (!c.removesEdge) pane->DoRmvEdge(edge);
    }
}

}  // namespace
