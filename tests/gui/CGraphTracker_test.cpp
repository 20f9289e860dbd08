// The mouse and the keys on a map window's map pane: a quick click
// selects (the vertex shows inverted) and a press held 10 ticks asks for
// the status pop-up; a rubber
// band selects the vertices inside; a selected vertex dragged moves by
// exactly the mouse's movement as one undoable move, Shift keeping to the
// first movement's axis; the arrow keys move the selection one pixel, a
// run of presses being one undoable move, only with the edit tool; the
// space bar scrolls by hand. The mouse is scripted (a held button, a
// clock of our own) except in the last test, which drags through Qt.
#include "CGraphTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "CDocument.h"
#include "CIconDatabase.h"
#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CNetwork.h"
#include "CRouter.h"
#include "CRouterCommandPopup.h"
#include "CRouterPane.h"
#include "CSwitchboard.h"
#include "CTask.h"
#include "CTQDoc.h"
#include "CTQView.h"
#include "CVertexPane.h"
#include "CWindow.h"
#include "SKNodeAddr.h"
#include "TCLSystem.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XEventSource.h"
#include "XEvents.h"
#include "XFile.h"
#include "XMenus.h"
#include "support/MapDocumentFixture.h"
#include "support/PaneWindow.h"
#include "support/QtTestInput.h"

namespace {

constexpr SInt32 kQtKeyTab = 0x01000001;
constexpr SInt32 kQtKeySpace = 0x20;
constexpr SInt32 kQtKeyLeft = 0x01000012;
constexpr SInt32 kQtKeyRight = 0x01000014;
constexpr SInt32 kQtKeyDown = 0x01000015;

using Place = std::pair<int, int>;
Place Shifted(Place p, int dh, int dv) { return Place{p.first + dh, p.second + dv}; }

UInt32 sTicks = 1000;
UInt32 TestTicks() { return sTicks; }

class MapPaneMouse : public guitest::MapDocumentFixture {
protected:
    void SetUp() override {
        MapDocumentFixture::SetUp();
        itsPreviousTicks = SetEventTickSource(&TestTicks);
        CGraphTracker::Get().ClearPopupRequests();
        // The pop-ups asked for are only recorded here.
        itsShowedPopups = CGraphTracker::Get().SetShowsPopups(FALSE);
    }
    void TearDown() override {
        CGraphTracker::Get().SetShowsPopups(itsShowedPopups);
        CGraphTracker::Get().ClearPopupRequests();
        SetEventTickSource(itsPreviousTicks);
        MapDocumentFixture::TearDown();
        CObject::ForgetCObject(&gIconDatabase);
    }

    // A map in its window, in front, with three devices whose vertices
    // stand at known places of the canvas (upper-left corners).
    CTQDoc* NewMap() {
        doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
        doc->NewFile();
        const char* addresses[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
        const Point places[] = {{60, 60}, {60, 200}, {200, 60}};
        pane = doc->GetView()->GetMapPane();
        for (int i = 0; i < 3; ++i) {
            SKNodeAddr addr;
            SInt16 error = 0;
            EXPECT_TRUE(addr->SpecifyAddress(tqtest::MakeP(addresses[i]).data(), &error));
            CRouter* device = doc->GetInternet()->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);
            EXPECT_NE(device, nullptr);
            CVertexPane* v = pane->FindVertex(device);
            EXPECT_NE(v, nullptr);
            v->SetUpperLeft(places[i].h, places[i].v);
            vertices.push_back(v);
        }
        pane->EmptySelection();
        doc->GetWindow()->Select();
        EXPECT_TRUE(qttest::WaitExposed(Canvas()));
        EXPECT_TRUE(InFrontAndDrawn(doc));
        // Each test starts in browse mode, whatever a new map opens in.
        doc->GetView()->SetEditMode(FALSE);
        return doc;
    }
    // The map file written by the test data's make_sample_map.py (its one
    // device's vertex 5 pixels wide), in its window, in front, drawn;
    // vertices: its device's vertex, then the others.
    CTQDoc* OpenSampleMap() {
        if (!gIconDatabase) gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase);
        const std::string path = itsDir.File("fixture.map");
        tqtest::RunOracle(std::string("/usr/bin/python3 '") + TQ_TEST_DATA_DIR + "/make_sample_map.py' '" +
                          TQ_SOURCE_DIR + "/tests/model/data' '" + path + "'");
        doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
        XFile file(path.c_str());
        doc->OpenFile(&file);
        pane = doc->GetView()->GetMapPane();
        for (SInt32 n = 1; n <= pane->GetNumVertices(); ++n) {
            CVertexPane* v = pane->GetNthVertex(n);
            vertices.insert(dynamic_cast<CRouterPane*>(v) ? vertices.begin() : vertices.end(), v);
        }
        doc->GetWindow()->Select();
        EXPECT_TRUE(qttest::WaitExposed(Canvas()));
        EXPECT_TRUE(InFrontAndDrawn(doc));
        return doc;
    }
    XCanvasWindow* Canvas() const { return static_cast<XCanvasWindow*>(doc->GetWindow()->GetWindowPtr()); }
    void Turns(int n) {
        SKIdleAllowed idle;
        for (int turn = 0; turn < n; ++turn) gSwitchboard->ProcessEvent();
    }
    void SetEditMode(bool edit) {
        doc->GetView()->SetEditMode(edit);
        ASSERT_EQ(bool(doc->GetView()->IsEditMode()), edit);
    }
    // A point of the canvas (frame coordinates) on the screen.
    Point Global(SInt32 h, SInt32 v) const {
        LongPt frame = {v, h};
        Point at;
        pane->FrameToWind(&frame, &at);
        doc->GetWindow()->WindToGlobal(&at);
        return at;
    }
    Point Inside(int n, SInt16 dh = 8, SInt16 dv = 8) const {
        Point ul = vertices[size_t(n)]->GetUpperLeft();
        return Point{SInt16(ul.v + dv), SInt16(ul.h + dh)};
    }
    // Each vertex's upper left, (h, v).
    std::vector<Place> Places() const {
        std::vector<Place> at;
        for (CVertexPane* v : vertices) at.push_back(Place{v->GetUpperLeft().h, v->GetUpperLeft().v});
        return at;
    }
    std::vector<bool> Selected() const {
        std::vector<bool> on;
        for (CVertexPane* v : vertices) on.push_back(v->IsSelected());
        return on;
    }

    // A press at a canvas point, held while the script runs: the mouse
    // goes through the points of the path (where the canvas showed them at
    // the press: a scroll does not move them on the screen), one a step,
    // each step the clock moving on by ticksPerStep; the button is let go
    // after the last point (and at once with an empty path).
    // during(next) runs first at every step, next being the index of the
    // point the mouse goes to then.
    void Drag(Point from, const std::vector<Point>& path, SInt16 modifiers = 0,
              std::function<void(size_t)> during = nullptr) {
        guitest::HeldMouse mouse;
        mouse.mouse = Global(from.h, from.v);
        std::vector<Point> screen;
        for (Point p : path) screen.push_back(Global(p.h, p.v));
        size_t next = 0;
        mouse.onStep = [&](int) {
            if (during) during(next);
            ++sTicks;
            if (next < screen.size()) {
                mouse.mouse = screen[next];
                ++next;
            } else if (next == path.size()) {
                mouse.Release();
                ++next;
            }
        };
        EventRecord press = {mouseDown, 0, XEventTicks(), Global(from.h, from.v), UInt16(modifiers)};
        doc->GetWindow()->DispatchClick(&press);
    }
    // The button held at one point for that many ticks, then let go.
    void Hold(Point at, UInt32 ticks) {
        // Each press a click of its own, never the second of a double
        // click (which opens a device's info window).
        sTicks += CView::cDoubleClickTime + 1;
        guitest::HeldMouse mouse;
        mouse.mouse = Global(at.h, at.v);
        const UInt32 until = sTicks + ticks;
        mouse.onStep = [&](int) {
            if (sTicks == until) mouse.Release();
            if (sTicks != until) ++sTicks;
        };
        EventRecord press = {mouseDown, 0, XEventTicks(), Global(at.h, at.v), 0};
        doc->GetWindow()->DispatchClick(&press);
    }
    void Key(SInt32 qtKey) {
        qttest::KeyClick(Canvas(), qtKey, 0);
        EXPECT_TRUE(Taken());
    }
    // Ctrl+Z typed: the map pane, the command target after a click, hands
    // the command up to the document.
    void Undo() {
        ASSERT_EQ(gGopher, static_cast<CBureaucrat*>(pane));
        qttest::KeyClick(Canvas(), 'Z', qttest::kCtrl);
        EXPECT_TRUE(Taken());
    }

    CTQDoc* doc = nullptr;
    CInterPaneUtil* pane = nullptr;
    std::vector<CVertexPane*> vertices;

private:
    XTickSource itsPreviousTicks = nullptr;
    Boolean itsShowedPopups = TRUE;
    tqtest::TempDir itsDir;
};

Point Moved(Point p, SInt16 dh, SInt16 dv) { return Point{SInt16(p.v + dv), SInt16(p.h + dh)}; }

// In browse mode a press on a device let go before 10 ticks selects it;
// held for 10 it asks for the device's status pop-up, where it was
// pressed, and selects nothing.
TEST_F(MapPaneMouse, AQuickClickSelectsAndAPressHeldTenTicksAsksForThePopup) {
    NewMap();
    ASSERT_FALSE(doc->GetView()->IsEditMode());
    struct Case {
        UInt32 held;
        bool popup;
    } cases[] = {{0, false}, {9, false}, {10, true}, {30, true}};
    for (const Case& c : cases) {
        pane->EmptySelection();
        CGraphTracker::Get().ClearPopupRequests();
        Hold(Inside(1), c.held);
        const auto& asked = CGraphTracker::Get().GetPopupRequests();
        ASSERT_EQ(asked.size(), c.popup ? 1u : 0u) << c.held;
        EXPECT_EQ(Selected(), (std::vector<bool>{false, !c.popup, false})) << c.held;
        if (c.popup) {
            EXPECT_EQ(asked[0].vertex, vertices[1]);
            EXPECT_EQ(asked[0].where.h, Inside(1).h);
            EXPECT_EQ(asked[0].where.v, Inside(1).v);
        }
    }
    // In edit mode a held press is a press: no pop-up.
    CGraphTracker::Get().ClearPopupRequests();
    SetEditMode(true);
    Hold(Inside(0), 30);
    EXPECT_TRUE(CGraphTracker::Get().GetPopupRequests().empty());
    EXPECT_TRUE(vertices[0]->IsSelected());
}

// A device's status, offered when a press is held, pops up in the menu's
// frame (a black line) with a grey shadow along its right and bottom, so it
// stands off the white map, its top-left 3 pixels below the press (the
// mouse near enough not to tear it off).
TEST_F(MapPaneMouse, TheStatusPopsUpFramedJustBelowThePress) {
    NewMap();
    CGraphTracker::Get().SetShowsPopups(TRUE);
    sTicks += CView::cDoubleClickTime + 1;
    const Point at = Global(Inside(1).h, Inside(1).v);
    guitest::HeldMouse mouse;
    mouse.mouse = at;
    const UInt32 until = sTicks + 12;
    Rect shown = {0, 0, 0, 0};
    qttest::ImageCopy pixels;
    mouse.onStep = [&](int) {
        if (sTicks < until) ++sTicks;
        for (XCanvasWindow* w : XCanvasWindow::AllWindows())
            if (w->GetWindowClass() == kMenuPopupWindowClass && w->IsVisible() && pixels.Empty()) {
                shown = w->GetScreenBounds();
                pixels = qttest::CopyImage(w);
            }
        if (!pixels.Empty() || sTicks > until + 200) mouse.Release();
        ++sTicks;
    };
    EventRecord press = {mouseDown, 0, XEventTicks(), at, 0};
    doc->GetWindow()->DispatchClick(&press);
    CGraphTracker::Get().SetShowsPopups(FALSE);
    ASSERT_FALSE(pixels.Empty()) << "no status popped up";

    EXPECT_EQ(shown.left, at.h - kMenuFrame);
    EXPECT_EQ(shown.top, at.v + 3 - kMenuFrame);
    const int w = pixels.width, h = pixels.height;
    ASSERT_GT(w, 2 * kMenuFrame + kMenuShadow);
    ASSERT_GT(h, 2 * kMenuFrame + kMenuShadow);
    const UInt32 black = 0x000000, grey = 0x808080;
    struct At {
        int h, v;
    };
    for (const At& p : {At{0, 0}, At{w - 1 - kMenuShadow, 0}, At{0, h - 1 - kMenuShadow},
                        At{w - 1 - kMenuShadow, h - 1 - kMenuShadow}, At{w / 2, 0}})
        EXPECT_EQ(pixels.At(p.h, p.v), black) << "the frame at " << p.h << "," << p.v;
    for (const At& p : {At{w - 1, h / 2}, At{w / 2, h - 1}, At{w - 1, h - 1}})
        EXPECT_EQ(pixels.At(p.h, p.v), grey) << "the shadow at " << p.h << "," << p.v;
}

// In browse mode a press with the command key (Ctrl) on a device asks for
// its command menu, where it was pressed, and nothing else; on an edge, a
// press asks for its status pop-up at once and one with the command key
// for its command menu. In edit mode it is a press like any other.
TEST_F(MapPaneMouse, APressWithTheCommandKeyAsksForTheCommandMenuWhenBrowsing) {
    NewMap();
    CEdge* edge = pane->AddEdge(vertices[0], vertices[1]);
    ASSERT_NE(edge, nullptr);
    doc->GetView()->SetEditMode(FALSE);
    Drag(Inside(2), {}, CGraphEditPane::kCommandKey);
    const auto& asked = CGraphTracker::Get().GetCommandRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].vertex, vertices[2]);
    EXPECT_EQ(asked[0].where.h, Inside(2).h);
    EXPECT_EQ(asked[0].where.v, Inside(2).v);
    EXPECT_TRUE(CGraphTracker::Get().GetPopupRequests().empty());

    const Point a = vertices[0]->GetCenter(), b = vertices[1]->GetCenter();
    const Point middle = {SInt16((a.v + b.v) / 2), SInt16((a.h + b.h) / 2)};
    Drag(middle, {});
    Drag(middle, {}, CGraphEditPane::kCommandKey);
    const auto& edges = CGraphTracker::Get().GetEdgeRequests();
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0].edge, edge);
    EXPECT_FALSE(edges[0].commands);
    EXPECT_EQ(edges[1].edge, edge);
    EXPECT_TRUE(edges[1].commands);
    EXPECT_EQ(edges[1].where.h, middle.h);

    CGraphTracker::Get().ClearPopupRequests();
    SetEditMode(true);
    Drag(Inside(2), {}, CGraphEditPane::kCommandKey);
    Drag(middle, {}, CGraphEditPane::kCommandKey);
    EXPECT_TRUE(CGraphTracker::Get().GetCommandRequests().empty());
    EXPECT_TRUE(CGraphTracker::Get().GetEdgeRequests().empty());
}

// A selected vertex shows inverted in the window, and plain again once
// deselected.
TEST_F(MapPaneMouse, ASelectedVertexShowsInverted) {
    NewMap();
    const Point at = Inside(0, 4, 4);
    LongPt frame = {at.v, at.h};
    Point w;
    pane->FrameToWind(&frame, &w);
    const RGBColor plain = qttest::ShownPixel(Canvas(), w.h, w.v);
    pane->SelectVertex(vertices[0], FALSE);
    EXPECT_TRUE(Settled(doc, false));
    const RGBColor selected = qttest::ShownPixel(Canvas(), w.h, w.v);
    EXPECT_EQ(selected.red, 0xFFFF - plain.red);
    EXPECT_EQ(selected.green, 0xFFFF - plain.green);
    EXPECT_EQ(selected.blue, 0xFFFF - plain.blue);
    pane->EmptySelection();
    EXPECT_TRUE(Settled(doc, false));
    const RGBColor again = qttest::ShownPixel(Canvas(), w.h, w.v);
    EXPECT_EQ(again.red, plain.red);
    EXPECT_EQ(again.blue, plain.blue);
}

// A rubber band from empty space takes in the vertices whose whole frame
// it covers, in either direction of the drag; Shift adds to the selection.
TEST_F(MapPaneMouse, ARubberBandSelectsTheVerticesInside) {
    NewMap();
    for (bool edit : {false, true}) {
        SetEditMode(edit);
        pane->EmptySelection();
        // Around the two upper vertices, ending at the far corner, with
        // the rubber band's cross for a cursor.
        qttest::ShownCursorState cursor;
        Drag(Point{40, 40}, {Point{60, 100}, Point{130, 300}}, 0, [&](size_t next) {
            if (next == 1) cursor = qttest::ShownCursor();
        });
        EXPECT_EQ(Selected(), (std::vector<bool>{true, true, false})) << edit;
        ASSERT_EQ(cursor.rows.size(), 16u);
        EXPECT_EQ(cursor.rows[7], "oXXXXXX.XXXXXXo.");
        // Dragged backwards over the lower one only, with Shift: added.
        Drag(Point{300, 130}, {Point{250, 100}, Point{180, 50}}, CGraphPane::kShiftKey);
        EXPECT_EQ(Selected(), (std::vector<bool>{true, true, true})) << edit;
        // A band over part of a vertex takes nothing, and without Shift
        // the selection went with the press.
        Drag(Point{40, 40}, {Point{66, 66}});
        EXPECT_EQ(Selected(), (std::vector<bool>{false, false, false})) << edit;
    }
}

// With the edit tool, a selected vertex dragged by (40, 20) moves by
// exactly that, alone; Undo puts it back and Redo moves it again. A drag
// that ends where it began leaves nothing to undo (the move before it was
// settled when it began).
TEST_F(MapPaneMouse, DraggingASelectedVertexMovesItExactlyAndUndoPutsItBack) {
    NewMap();
    SetEditMode(true);
    const std::vector<Place> before = Places();
    const Point at = Inside(1);
    Drag(at, {Moved(at, 10, 5), Moved(at, 30, 15), Moved(at, 40, 20)});
    std::vector<Place> after = before;
    after[1] = Shifted(before[1], 40, 20);
    EXPECT_EQ(Places(), after);
    ASSERT_NE(doc->GetLastTask(), nullptr);
    EXPECT_EQ(doc->GetLastTask()->GetNameIndex(), CGraphEditPane::kNameMove);
    EXPECT_TRUE(doc->GetChanged());
    Undo();
    EXPECT_EQ(Places(), before);
    Undo();
    EXPECT_EQ(Places(), after);

    const Point now = Inside(1);
    Drag(now, {Moved(now, 12, 0), now});
    EXPECT_EQ(Places(), after);
    EXPECT_EQ(doc->GetLastTask(), nullptr);
}

// A quick drag that the window system delivers whole (press, movement and
// release all waiting when the program comes to the press, as on a busy
// machine) still moves the pressed vertex by exactly the mouse's
// movement: here a map file's device whose vertex is only 5 pixels wide,
// pressed 2 pixels inside its frame with the edit tool.
TEST_F(MapPaneMouse, AQuickDragDeliveredWholeMovesTheVertex) {
    SetEventTickSource(nullptr);
    OpenSampleMap();
    SetEditMode(true);
    ASSERT_GE(vertices.size(), 2u);
    ASSERT_EQ(vertices[0]->GetLowerRight().h - vertices[0]->GetUpperLeft().h, 5);
    const std::vector<Place> before = Places();
    const Point at = Inside(0, 2, 2);
    LongPt frame = {at.v, at.h};
    Point w;
    pane->FrameToWind(&frame, &w);
    qttest::PressMoveRelease(Canvas(), w.h, w.v, SInt16(w.h + 40), SInt16(w.v + 20));
    for (int turn = 0; turn < 400 && Places() == before; ++turn) Turns(1);
    std::vector<Place> after = before;
    after[0] = Shifted(before[0], 40, 20);
    EXPECT_EQ(Places(), after);
    ASSERT_NE(doc->GetLastTask(), nullptr);
    EXPECT_EQ(doc->GetLastTask()->GetNameIndex(), CGraphEditPane::kNameMove);
}

// A vertex dragged alone shows its edges' outlines running to where it
// would stand: with the edge from the first vertex to the second, the
// first's outline straight below the second shows the edge as a vertical
// line of inverted pixels between the two; moved on, that line goes and
// nothing of it is left.
TEST_F(MapPaneMouse, AVertexDraggedAloneShowsItsEdgesRunningToTheOutline) {
    NewMap();
    SetEditMode(true);
    ASSERT_NE(pane->AddEdge(vertices[0], vertices[1]), nullptr);
    EXPECT_TRUE(Settled(doc, false));
    const Point from = vertices[0]->GetCenter(), to = vertices[1]->GetCenter();
    const SInt16 top = vertices[1]->GetLowerRight().v;
    // The first vertex's centre straight below the second's, 100 lower.
    const SInt16 dh = SInt16(to.h - from.h), dv = SInt16(to.v + 100 - from.v);
    const SInt16 outlineTop = SInt16(vertices[0]->GetUpperLeft().v + dv);
    ASSERT_LT(top + 4, outlineTop - 4);
    std::vector<Point> column;
    for (SInt16 v = SInt16(top + 4); v < outlineTop - 4; ++v) {
        LongPt frame = {v, to.h};
        Point w;
        pane->FrameToWind(&frame, &w);
        column.push_back(w);
    }
    auto shown = [&] {
        std::vector<RGBColor> pixels;
        for (Point w : column) pixels.push_back(qttest::ShownPixel(Canvas(), w.h, w.v));
        return pixels;
    };
    const std::vector<RGBColor> before = shown();
    std::vector<RGBColor> below, later;
    const Point at = Inside(0);
    Drag(at, {Moved(at, 20, 20), Moved(at, dh, dv), Moved(at, SInt16(dh - 40), dv)}, 0, [&](size_t next) {
        if (next == 2) below = shown();
        if (next == 3) later = shown();
    });
    ASSERT_EQ(below.size(), before.size());
    ASSERT_EQ(later.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(below[i].red, 0xFFFF - before[i].red) << i;
        EXPECT_EQ(below[i].blue, 0xFFFF - before[i].blue) << i;
        EXPECT_EQ(later[i].red, before[i].red) << i;
        EXPECT_EQ(later[i].blue, before[i].blue) << i;
    }
    EXPECT_TRUE(Settled(doc, false));
    const std::vector<RGBColor> after = shown();
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i].red, before[i].red) << i;
}

// While the selection is dragged its gray outline shows on the screen at
// the mouse's offset, drawn and taken away in XOR: once the drag is over
// nothing of it is left where it passed.
TEST_F(MapPaneMouse, TheDraggedOutlineShowsAndLeavesNothingBehind) {
    NewMap();
    SetEditMode(true);
    const Point at = Inside(0);
    const Point ul = vertices[0]->GetUpperLeft();
    const Point lr = vertices[0]->GetLowerRight();
    // The outline's top edge with the mouse moved by (100, 50), on the
    // screen.
    std::vector<Point> edge;
    for (SInt16 h = SInt16(ul.h + 100); h < lr.h + 100; ++h) {
        LongPt frame = {ul.v + 50, h};
        Point w;
        pane->FrameToWind(&frame, &w);
        edge.push_back(w);
    }
    auto shown = [&] {
        std::vector<UInt32> pixels;
        for (Point w : edge) {
            RGBColor c = qttest::ShownPixel(Canvas(), w.h, w.v);
            pixels.push_back(UInt32(c.red) + c.green + c.blue);
        }
        return pixels;
    };
    const std::vector<UInt32> before = shown();
    size_t changed = 0;
    Drag(at, {Moved(at, 40, 20), Moved(at, 100, 50), Moved(at, 150, 70)}, 0, [&](size_t next) {
        if (next != 2) return;
        const std::vector<UInt32> during = shown();
        for (size_t i = 0; i < during.size(); ++i) changed += during[i] != before[i];
    });
    // A gray pattern: every other pixel of the line.
    EXPECT_GE(changed, edge.size() / 2 - 1);
    EXPECT_TRUE(Settled(doc, false));
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(Places()[0], Shifted(Place{ul.h, ul.v}, 150, 70));
}

// Shift keeps the drag to the axis of the mouse's first movement.
TEST_F(MapPaneMouse, AShiftDragKeepsToTheAxisOfTheFirstMovement) {
    NewMap();
    SetEditMode(true);
    struct Case {
        SInt16 firstH, firstV;
        SInt16 movedH, movedV;
    } cases[] = {{5, 0, 40, 0}, {5, 3, 40, 0}, {0, 5, 0, 20}};
    for (const Case& c : cases) {
        const std::vector<Place> before = Places();
        const Point at = Inside(0);
        pane->EmptySelection();
        Drag(at, {Moved(at, c.firstH, c.firstV), Moved(at, 40, 20)}, CGraphPane::kShiftKey);
        std::vector<Place> after = before;
        after[0] = Shifted(before[0], c.movedH, c.movedV);
        EXPECT_EQ(Places(), after) << c.firstH << "," << c.firstV;
    }
}

// The arrow keys move the selection one pixel with the edit tool: a run
// of presses is one move to undo; a new selection starts a new one. In
// browse mode they scroll the map instead.
TEST_F(MapPaneMouse, ArrowKeysMoveTheSelectionOnePixelAsOneUndoableMove) {
    NewMap();
    // Far enough for the map to scroll right and down.
    vertices[1]->SetUpperLeft(1500, 1500);
    pane->UpdateScrollBars();
    const std::vector<Place> before = Places();
    Hold(Inside(0), 0);  // selects the vertex, the map takes the keys
    ASSERT_TRUE(vertices[0]->IsSelected());
    // In browse mode they scroll the map a step instead.
    LongPt start;
    pane->GetPosition(&start);
    Key(kQtKeyRight);
    Key(kQtKeyDown);
    EXPECT_EQ(Places(), before);
    LongPt scrolled;
    pane->GetPosition(&scrolled);
    EXPECT_EQ(scrolled.h - start.h, CTQView::kScrollStep);
    EXPECT_EQ(scrolled.v - start.v, CTQView::kScrollStep);

    SetEditMode(true);
    for (SInt32 key : {kQtKeyRight, kQtKeyRight, kQtKeyRight, kQtKeyDown, kQtKeyLeft}) Key(key);
    std::vector<Place> moved = before;
    moved[0] = Shifted(before[0], 2, 1);
    EXPECT_EQ(Places(), moved);
    CTask* run = doc->GetLastTask();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetNameIndex(), CGraphEditPane::kNameMove);

    // Another selection: its own move.
    Hold(Inside(2), 0);
    ASSERT_EQ(Selected(), (std::vector<bool>{false, false, true}));
    Key(kQtKeyLeft);
    Key(kQtKeyLeft);
    std::vector<Place> both = moved;
    both[2] = Shifted(before[2], -2, 0);
    EXPECT_EQ(Places(), both);
    Undo();
    EXPECT_EQ(Places(), moved);
    Undo();
    EXPECT_EQ(Places(), both);

    // After an undo the next press starts afresh.
    Undo();
    Key(kQtKeyDown);
    std::vector<Place> last = moved;
    last[2] = Shifted(before[2], 0, 1);
    EXPECT_EQ(Places(), last);
    Undo();
    EXPECT_EQ(Places(), moved);
}

// The map pane sets the cursor over the whole canvas, vertices included:
// the pointing hand in browse mode, the arrow in edit mode, and the hand
// of hand scrolling (129) while the space bar is held, in either mode.
TEST_F(MapPaneMouse, TheCursorFollowsTheToolAndTheSpaceBar) {
    NewMap();
    enum : SInt32 { kQtArrow = 0, kQtPointingHand = 13, kQtPicture = 24 };
    struct Case {
        bool edit, space;
        SInt32 shape;
    } cases[] = {{false, false, kQtPointingHand}, {true, false, kQtArrow}, {true, true, kQtPicture},
                 {false, true, kQtPicture}};
    for (const Case& c : cases) {
        SetEditMode(c.edit);
        if (c.space) qttest::KeyPress(Canvas(), kQtKeySpace, 0);
        EXPECT_TRUE(Taken());
        for (Point at : {Inside(1), Point{150, 150}}) {
            doc->GetWindow()->DispatchCursor(Global(at.h, at.v), nullptr);
            const qttest::ShownCursorState cursor = qttest::ShownCursor();
            EXPECT_EQ(cursor.shape, c.shape) << c.edit << c.space << " at " << at.h << "," << at.v;
            if (c.shape == kQtPicture && !cursor.rows.empty()) {
                EXPECT_EQ(cursor.rows[0], "......XXXX......");
            }
        }
        if (c.space) qttest::KeyRelease(Canvas(), kQtKeySpace, 0);
        EXPECT_TRUE(Taken());
    }
}

// With the space bar held a drag scrolls the map so that the content
// follows the mouse; the vertices keep their places on the canvas and no
// vertex takes the press.
TEST_F(MapPaneMouse, TheSpaceBarScrollsByHand) {
    NewMap();
    SetEditMode(true);
    const std::vector<Place> before = Places();
    LongPt start;
    pane->GetPosition(&start);
    qttest::KeyPress(Canvas(), kQtKeySpace, 0);
    EXPECT_TRUE(Taken());
    ASSERT_TRUE(TCLKeyIsDown(CGraphEditPane::kKeyCodeSpace));
    // Pressed on a vertex: the map scrolls, nothing is selected.
    const Point at = Inside(1);
    Drag(at, {Moved(at, -10, -4), Moved(at, -30, -10)});
    qttest::KeyRelease(Canvas(), kQtKeySpace, 0);
    EXPECT_TRUE(Taken());
    LongPt now;
    pane->GetPosition(&now);
    EXPECT_EQ(now.h - start.h, 30);
    EXPECT_EQ(now.v - start.v, 10);
    EXPECT_EQ(Places(), before);
    EXPECT_EQ(Selected(), (std::vector<bool>{false, false, false}));
}

// A real drag through Qt's events (press, moves and release delivered by
// the window system) moves the vertex by the mouse's movement.
TEST_F(MapPaneMouse, ADragThroughTheWindowSystemMovesTheVertex) {
    SetEventTickSource(nullptr);
    NewMap();
    SetEditMode(true);
    const std::vector<Place> before = Places();
    const Point at = Inside(0);
    LongPt frame = {at.v, at.h};
    Point w;
    pane->FrameToWind(&frame, &w);
    XCanvasWindow* canvas = Canvas();
    qttest::Press(canvas, qttest::kLeft, 0, w.h, w.v);
    qttest::MoveWhen(canvas, SInt16(w.h + 20), SInt16(w.v + 10), [&] { return bool(vertices[0]->IsSelected()); });
    qttest::MoveWhen(canvas, SInt16(w.h + 40), SInt16(w.v + 20),
                     [&] { return CGraphEditPane::cSelRect.right > CGraphEditPane::cSelRect.left; });
    qttest::ReleaseWhen(canvas, qttest::kLeft, SInt16(w.h + 40), SInt16(w.v + 20), [&] {
        return CGraphEditPane::cSelRect.right > CGraphEditPane::cSelRect.left;
    }, 2000);
    for (int turn = 0; turn < 400 && Places() == before; ++turn) Turns(1);
    std::vector<Place> after = before;
    after[0] = Shifted(before[0], 40, 20);
    EXPECT_EQ(Places(), after);
    EXPECT_FALSE(qttest::AnyButtonDown());
}

// A contextual press (the right button: the loop's current event says so)
// on a device asks for its contextual menu in either mode, makes the
// device the only selection, and is never a double click's info window.
// Held with Option, the status pop-up has the neighbours selected for its
// time only.
TEST_F(MapPaneMouse, AContextualPressAsksForTheMenuAndOptionSelectsNeighboursForThePopup) {
    NewMap();
    auto contextual = [&](Point at) {
        sTicks += CView::cDoubleClickTime + 1;
        EventRecord press = {mouseDown, kMouseContextual, XEventTicks(), Global(at.h, at.v), 0};
        const EventRecord was = gCurrentEvent;
        gCurrentEvent = press;
        doc->GetWindow()->DispatchClick(&press);
        // The second press of a double click.
        doc->GetWindow()->DispatchClick(&press);
        gCurrentEvent = was;
    };
    pane->SelectVertex(vertices[1], FALSE);
    for (bool edit : {false, true}) {
        SetEditMode(edit);
        CGraphTracker::Get().ClearPopupRequests();
        contextual(Inside(2));
        const auto& asked = CGraphTracker::Get().GetContextRequests();
        ASSERT_EQ(asked.size(), 2u) << edit;
        EXPECT_EQ(asked[0].vertex, vertices[2]);
        EXPECT_EQ(asked[0].where.h, Inside(2).h);
        EXPECT_EQ(Selected(), (std::vector<bool>{false, false, true})) << edit;
        EXPECT_TRUE(CGraphTracker::Get().GetPopupRequests().empty());
        EXPECT_EQ(doc->FindRouterInfo(dynamic_cast<CRouter*>(vertices[2]->GetObject())), nullptr);
    }

    SetEditMode(false);
    CEdge* edge = pane->AddEdge(vertices[2], vertices[0]);
    ASSERT_NE(edge, nullptr);
    ASSERT_NE(pane->AddEdge(vertices[2], vertices[1]), nullptr);
    // An edge's contextual press asks for the edge's menu, not its pop-up.
    CGraphTracker::Get().ClearPopupRequests();
    const Point a = vertices[2]->GetCenter(), b = vertices[0]->GetCenter();
    contextual(Point{SInt16((a.v + b.v) / 2), SInt16((a.h + b.h) / 2)});
    ASSERT_EQ(CGraphTracker::Get().GetContextRequests().size(), 2u);
    EXPECT_EQ(CGraphTracker::Get().GetContextRequests()[0].edge, edge);
    EXPECT_TRUE(CGraphTracker::Get().GetEdgeRequests().empty());
    pane->EmptySelection();
    pane->SelectVertex(vertices[1], FALSE);
    CGraphTracker::Get().ClearPopupRequests();
    sTicks += CView::cDoubleClickTime + 1;
    Drag(Inside(2), std::vector<Point>(12, Inside(2)), CGraphEditPane::kOptionKey);
    const auto& popups = CGraphTracker::Get().GetPopupRequests();
    ASSERT_EQ(popups.size(), 1u);
    std::vector<CVertexPane*> during = popups[0].selected;
    std::sort(during.begin(), during.end());
    std::vector<CVertexPane*> neighbours = {vertices[0], vertices[1]};
    std::sort(neighbours.begin(), neighbours.end());
    EXPECT_EQ(during, neighbours);
    EXPECT_EQ(Selected(), (std::vector<bool>{false, true, false}));
}

// The contextual menus as the user sees them: a device's with its Launch
// submenu, a network's; "Get Info…" chosen in a device's opens its info
// window.
TEST_F(MapPaneMouse, TheContextualMenusOfDevicesAndNetworks) {
    NewMap();
    CGraphTracker::Get().SetShowsPopups(TRUE);
    auto contextual = [&](CVertexPane* v, const char* answer) {
        sTicks += CView::cDoubleClickTime + 1;
        const Point at = {SInt16(v->GetUpperLeft().v + 2), SInt16(v->GetUpperLeft().h + 2)};
        EventRecord press = {mouseDown, kMouseContextual, XEventTicks(), Global(at.h, at.v), 0};
        const EventRecord was = gCurrentEvent;
        gCurrentEvent = press;
        qttest::AnswerNextMenu(answer);
        doc->GetWindow()->DispatchClick(&press);
        gCurrentEvent = was;
        return qttest::AnsweredMenuItems();
    };
    EXPECT_EQ(contextual(vertices[0], nullptr), (std::vector<std::string>{"Get Info…", "Launch", "Refresh Device",
                                                                         "Un-Acknowledge", "Select Adjacent"}));
    MenuHandle launch = GetMenuHandle(CRouterCommandPopup::kMenuID);
    ASSERT_NE(launch, nullptr);
    ASSERT_EQ(launch->items.size(), 8u);
    EXPECT_EQ(launch->items[0].text, "Ping...");
    CNetwork* net = doc->GetInternet()->AddNetwork(ID("10.1.2.0/24"));
    CVertexPane* netVertex = pane->FindVertex(net);
    ASSERT_NE(netVertex, nullptr);
    netVertex->SetUpperLeft(300, 300);
    EXPECT_TRUE(Settled(doc, false));
    EXPECT_EQ(contextual(netVertex, nullptr), (std::vector<std::string>{"Get Info…", "Select Adjacent"}));

    CRouter* device = dynamic_cast<CRouter*>(vertices[0]->GetObject());
    contextual(vertices[0], "Get Info…");
    EXPECT_TRUE(Settled(doc, false));
    EXPECT_NE(doc->FindRouterInfo(device), nullptr);
    CGraphTracker::Get().SetShowsPopups(FALSE);
}

}  // namespace
