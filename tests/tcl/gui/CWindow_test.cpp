// The GUI's windows: a window without a template drives the canvas
// windows that name it; one made from a template owns its canvas, keeps
// its sizes on their steps and is placed by the decorator; the desktop
// refuses clicks behind a modal window. The cursor and the highlight
// colour are the window system's.
#include "CWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CApplication.h"
#include "CDesktop.h"
#include "CDirector.h"
#include "CGenericApp.h"
#include "CPane.h"
#include "RCursor.h"
#include "RWindowTemplate.h"
#include "UResource.h"
#include "UColor.h"
#include "XCanvasWindow.h"
#include "XQtCursor.h"
#include "XQtGraphics.h"
#include "TestSupport.h"
#include "XByteOrder.h"
#include "XRegion.h"
#include "XEventSource.h"
#include "XEvents.h"
#include "XMemory.h"
#include "XMenus.h"
#include "XQtPort.h"
#include "CMouseTask.h"
#include "CPanorama.h"
#include "XRegion.h"
#include "support/PaneWindow.h"
#include "support/QtTestInput.h"

namespace {

// Screens of the test's own for as long as it lives.
struct TestScreens {
    explicit TestScreens(std::vector<Rect> screens) { XCanvasWindow::SetScreenRectsForTesting(screens); }
    ~TestScreens() { XCanvasWindow::SetScreenRectsForTesting({}); }
};

// A desktop of the test's own, installed as gDesktop.
struct TestDesktop {
    TestDesktop() {
        desktop = New<CDesktop>(&CDesktop::IDesktop, static_cast<CBureaucrat*>(nullptr));
        gDesktop = desktop;
    }
    ~TestDesktop() {
        gDesktop = nullptr;
        desktop->Dispose();
    }
    CDesktop* desktop;
};

CWindow* NewWindow(SInt16 templateId, CDesktop* desktop, CDirectorOwner* director = nullptr) {
    return New<CWindow>([&](CWindow* w) { w->IWindow(templateId, FALSE, desktop, director); });
}

XCanvasWindow* CanvasOf(CWindow* window) { return static_cast<XCanvasWindow*>(window->GetWindowPtr()); }

Rect ContentOf(CWindow* window) {
    Rect r;
    window->GetContentRect(&r);
    return r;
}

std::string Str(const Rect& r) {
    return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
           std::to_string(r.right);
}

TEST(GUIWindow, ShowSelectAndHideReachItsCanvasOnly) {
    qttest::Source();
    CWindow* window = New<CWindow>(&CWindow::IBareWindow, static_cast<CDirectorOwner*>(nullptr), Boolean(FALSE));
    XCanvasWindow mine("Mine", 40, 30);
    XCanvasWindow other("Other", 40, 30);
    mine.SetRefCon(window);
    window->Select();
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(window->IsActive());
    EXPECT_TRUE(mine.IsVisible());
    EXPECT_FALSE(other.IsVisible());
    window->Hide();
    EXPECT_FALSE(window->IsVisible());
    EXPECT_FALSE(mine.IsVisible());
    window->Show();
    EXPECT_TRUE(mine.IsVisible());
    CObject::ForgetCObject(&window);
}

// Paints more than its frame in red: what shows is what its aperture lets
// through.
class RedPane : public CPane {
public:
    void IRedPane(CView* enclosure, SInt16 w, SInt16 h, SInt32 hEncl, SInt32 vEncl) {
        IPane(enclosure, nullptr, w, h, hEncl, vEncl, sizingFollowLeft, sizingFollowTop);
    }
    void Draw(Rect*) override {
        const RGBColor red = {0xFFFF, 0, 0};
        gXGraphics->RGBForeColor(&red);
        Rect all = {-1000, -1000, 1000, 1000};
        gXGraphics->PaintRect(&all);
    }

protected:
    ~RedPane() override = default;
};

RedPane* NewRedPane(CView* enclosure, SInt16 w, SInt16 h, SInt32 hEncl, SInt32 vEncl) {
    return New<RedPane>([&](RedPane* p) { p->IRedPane(enclosure, w, h, hEncl, vEncl); });
}

// A pane shown in a window draws into the window's canvas through the
// canvas's surface, with nothing setting a port: the window is named on
// the top pane and its subpane takes it from there. What lands in the
// backing image is the subpane's aperture, and the surface current before
// is left alone. A window without a canvas gives its panes no surface.
TEST(GUIWindow, ItsPanesDrawIntoItsCanvasThroughTheCanvasSurface) {
    qttest::Source();
    CWindow* window = New<CWindow>(&CWindow::IBareWindow, static_cast<CDirectorOwner*>(nullptr), Boolean(FALSE));
    XCanvasWindow canvas("Panes", 60, 40);
    canvas.SetRefCon(window);
    RedPane* top = NewRedPane(nullptr, 60, 40, 0, 0);
    top->SetWindow(window);
    RedPane* sub = NewRedPane(top, 20, 10, 30, 20);
    EXPECT_EQ(sub->GetPort(), canvas.GetPort());

    XGraphics other(60, 40);
    XGraphics* saved = gXGraphics;
    gXGraphics = &other;
    CView::ForceNextPrepare();
    Rect whole = {0, 0, 40, 60};
    top->DrawSubviews(&whole);  // the subpane alone
    // A port of our own on the backing image reads its pixels.
    std::unique_ptr<XGraphics> reader(XQtGraphics::NewOnWindow(&canvas));
    auto isRed = [](XGraphics* port, SInt16 h, SInt16 v) {
        RGBColor c;
        XQtGraphics::PortOf(port)->GetCPixel(h, v, &c);
        return c.red == 0xFFFF && c.green == 0 && c.blue == 0;
    };
    struct Case {
        SInt16 h, v;
        bool red;
    } cases[] = {{30, 20, true}, {49, 29, true}, {29, 25, false}, {50, 25, false}, {35, 19, false}, {35, 30, false}};
    for (const Case& c : cases) EXPECT_EQ(isRed(reader.get(), c.h, c.v), c.red) << c.h << "," << c.v;
    EXPECT_FALSE(isRed(&other, 35, 25));

    CWindow* bare = New<CWindow>(&CWindow::IBareWindow, static_cast<CDirectorOwner*>(nullptr), Boolean(FALSE));
    RedPane* loose = NewRedPane(nullptr, 10, 10, 0, 0);
    loose->SetWindow(bare);
    EXPECT_EQ(loose->GetPort(), nullptr);
    gXGraphics = saved;
    CView::ForceNextPrepare();
    loose->Dispose();
    top->Dispose();
    CObject::ForgetCObject(&bare);
    CObject::ForgetCObject(&window);
}

// A pane prepared in a window makes the window's surface the current one;
// when the window goes, its surface stops being current, so nothing draws
// on (or frees) a surface that is gone.
TEST(GUIWindow, ADisposedWindowsSurfaceIsNoLongerCurrent) {
    qttest::Source();
    TestDesktop desk;
    CWindow* window = NewWindow(1, desk.desktop);
    RedPane* pane = NewRedPane(window, 20, 10, 0, 0);
    XGraphics* saved = gXGraphics;
    CView::ForceNextPrepare();
    pane->Prepare();
    ASSERT_EQ(gXGraphics, window->GetPort());
    CObject::ForgetCObject(&window);
    EXPECT_EQ(gXGraphics, nullptr);
    gXGraphics = saved;
    CView::ForceNextPrepare();
}

TEST(GUICursor, StandardIDsGiveTheirShapesAndOthersTheArrow) {
    qttest::Source();
    struct Case {
        void (*set)();
        XQtCursor::Shape shape;
    } cases[] = {
        {RCursor::SetWatchCursor, XQtCursor::kWatch},
        {RCursor::SetIBeamCursor, XQtCursor::kIBeam},
        {RCursor::SetPointingHandCursor, XQtCursor::kPointingHand},
        {RCursor::SetArrowCursor, XQtCursor::kArrow},
        {[] { RCursor(RCursor::kWatchID).SetCursor(); }, XQtCursor::kWatch},
        {[] { RCursor::SetCursorID(77); }, XQtCursor::kArrow},  // no such cursor
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(XQtCursor::Current(), c.shape);
    }
}

TEST(GUIColor, TheHighlightIsTheWindowSystemsNotBlack) {
    qttest::Source();
    RGBColor hilite = UColor::GetHilite();
    EXPECT_NE(hilite.red | hilite.green | hilite.blue, 0);
}

// The template's definition id decides the window's class and boxes; the
// program's own floating ids (2048 to 2063) become the system's.
TEST(WindowTemplate, DefinitionIdsGiveTheClassAndTheBoxes) {
    const UInt32 close = kWindowCloseBoxAttribute, collapse = kWindowCollapseBoxAttribute;
    const UInt32 resize = kWindowResizableAttribute | kWindowLiveResizeAttribute;
    const UInt32 zoom = kWindowFullZoomAttribute, side = kWindowSideTitlebarAttribute;
    const UInt32 toolbar = kWindowToolbarButtonAttribute;
    struct Case {
        SInt16 procID, goAway;
        UInt32 refCon;
        SInt16 mapped, windowClass;
        UInt32 attributes;
        Boolean dialog, sheet;
    } cases[] = {
        {2051, 1, 0, 1987, kFloatingWindowClass, close | resize, FALSE, FALSE},
        {2051, 0, 0, 1987, kFloatingWindowClass, resize, FALSE, FALSE},
        // The default floating kind has both boxes, asked for or not.
        {2050, 0, 0, 1986, kFloatingWindowClass, close | collapse, FALSE, FALSE},
        {1993, 1, 0, 1993, kFloatingWindowClass, close | side, FALSE, FALSE},
        {1999, 1, 0, 1999, kFloatingWindowClass, close | side | zoom | resize, FALSE, FALSE},
        {8, 1, 0, 8, kDocumentWindowClass, zoom | collapse | resize | close, FALSE, FALSE},
        {4, 0, 1, 4, kDocumentWindowClass, collapse | toolbar, TRUE, FALSE},
        {5, 1, 0, 5, kMovableModalWindowClass, 0, TRUE, FALSE},
        {1046, 0, 0, 1046, kMovableModalWindowClass, resize, FALSE, FALSE},
        {2, 1, 1, 2, kModalWindowClass, 0, TRUE, FALSE},
        {0, 1, 0, 0, kDocumentWindowClass, close, FALSE, FALSE},
        {8, 1, 2, 8, kSheetWindowClass, zoom | collapse | resize | close, FALSE, TRUE},
    };
    for (const Case& c : cases) {
        RWindowTemplate t;
        t.procID = c.procID;
        t.goAwayFlag = c.goAway;
        t.refCon = c.refCon;
        RWindowTemplate::Kind k = t.Classify();
        EXPECT_EQ(k.procID, c.mapped) << c.procID;
        EXPECT_EQ(k.windowClass, c.windowClass) << c.procID;
        EXPECT_EQ(k.attributes, c.attributes) << c.procID << " refCon " << c.refCon;
        EXPECT_EQ(k.isDialog, c.dialog) << c.procID;
        EXPECT_EQ(k.isSheet, c.sheet) << c.procID;
    }
}

// A damaged template is refused before any window is made: too short for
// its fields, or with a title running past its end.
TEST(WindowTemplate, ADamagedTemplateIsRefused) {
    const unsigned char whole[] = {0, 10, 0, 20, 0, 110, 0, 220, 0, 8, 0, 1, 0, 1, 0, 0, 0, 2, 2, 'O', 'k'};
    RWindowTemplate t;
    ASSERT_TRUE(t.Read(whole, sizeof whole));
    EXPECT_EQ(Str(t.bounds), "10,20,110,220");
    EXPECT_EQ(t.procID, 8);
    EXPECT_EQ(t.refCon, 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.title + 1), t.title[0]), "Ok");
    EXPECT_FALSE(t.Read(whole, sizeof whole - 1));
    EXPECT_FALSE(t.Read(whole, 18));
    EXPECT_FALSE(t.Read(nullptr, 0));

    qttest::Source();
    TestDesktop d;
    for (SInt16 id : {130, 999}) {
        try {
            NewWindow(id, d.desktop);
            ADD_FAILURE() << id;
        } catch (const XPlatform_Exception& e) {
            EXPECT_EQ(e.code, id == 999 ? kErrResNotFound : kErrParam) << id;
        }
    }
    EXPECT_EQ(d.desktop->GetFirstWindow(1), nullptr);
}

// Sizes snap to the least size plus whole steps, the half step rounding
// up; a change of size also stays within the least and greatest sizes.
TEST(GUIWindow, SizesSnapToTheirStepAndStayWithinTheLimits) {
    qttest::Source();
    TestDesktop d;
    CWindow* window = NewWindow(128, d.desktop);
    window->SetDeltaWindowSize(10, 10);
    struct Case {
        SInt16 in, out;
    } cases[] = {{134, 130}, {135, 140}, {100, 100}, {104, 100}, {105, 110}, {96, 100}, {95, 100}, {300, 300}};
    for (const Case& c : cases) {
        SInt16 w = c.in, h = c.in;
        window->ConstrainSize(&w, &h);
        EXPECT_EQ(w, c.out) << c.in;
        EXPECT_EQ(h, c.out) << c.in;
    }
    window->SetDeltaWindowSize(0, 7);
    SInt16 w = 134, h = 134;
    window->ConstrainSize(&w, &h);
    EXPECT_EQ(w, 134);  // no step across
    EXPECT_EQ(h, 135);  // 100 + 5 steps of 7

    window->SetDeltaWindowSize(10, 10);
    window->SetMaxWindowSize(300, 250);
    struct Change {
        SInt16 w, h;
        SInt16 endW, endH;
    } changes[] = {{1000, 10, 300, 100}, {134, 135, 130, 140}, {251, 251, 250, 250}, {-5, 32767, 100, 250}};
    for (const Change& c : changes) {
        window->ChangeSize(c.w, c.h, FALSE);
        LongRect interior;
        window->GetInterior(&interior);
        EXPECT_EQ(interior.right, c.endW) << c.w << "x" << c.h;
        EXPECT_EQ(interior.bottom, c.endH) << c.w << "x" << c.h;
        EXPECT_EQ(CanvasOf(window)->GetWidth(), c.endW);
        EXPECT_EQ(CanvasOf(window)->GetHeight(), c.endH);
    }
    window->Dispose();
}

// Remembers how its enclosure grew.
class DeltaPane : public CPane {
public:
    void IDeltaPane(CView* enclosure) {
        IPane(enclosure, nullptr, 50, 50, 10, 10, sizingElastic, sizingElastic);
    }
    void AdjustToEnclosure(const Rect* delta) override {
        deltas.push_back(*delta);
        CPane::AdjustToEnclosure(delta);
    }
    std::vector<Rect> deltas;

protected:
    ~DeltaPane() override = default;
};

// The window system proposes a size; the window takes it on its step and
// its panes hear by how much it grew, once.
TEST(GUIWindow, AWindowResizedByTheWindowSystemSnapsToItsStep) {
    qttest::Source();
    TestDesktop d;
    CWindow* window = NewWindow(128, d.desktop);  // 200 x 200
    window->SetDeltaWindowSize(10, 10);
    auto* pane = New<DeltaPane>([&](DeltaPane* p) { p->IDeltaPane(window); });
    EXPECT_EQ(pane->GetWindow(), window);
    window->Select();
    XCanvasWindow* canvas = CanvasOf(window);
    ASSERT_TRUE(qttest::WaitExposed(canvas));

    qttest::Resize(canvas, 134, 134);
    EXPECT_EQ(canvas->GetWidth(), 130);
    EXPECT_EQ(canvas->GetHeight(), 130);
    ASSERT_EQ(pane->deltas.size(), 1u);
    EXPECT_EQ(Str(pane->deltas[0]), "0,0,-70,-70");
    LongRect frame;
    pane->GetFrame(&frame);
    EXPECT_EQ(frame.right - frame.left, -20);
    qttest::Resize(canvas, 130, 130);  // already on the step: nothing more
    EXPECT_EQ(pane->deltas.size(), 1u);

    // Where no pane draws, the content shows its colour.
    pane->Dispose();
    const RGBColor teal = {0, 0x8080, 0x8080};
    window->SetContentColor(&teal);
    EXPECT_TRUE(canvas->IsUpdatePending());
    window->Update();
    RGBColor shown;
    XQtGraphics::PortOf(canvas->GetPort())->GetCPixel(125, 125, &shown);
    EXPECT_EQ(shown.green, 0x8080);
    EXPECT_EQ(shown.red, 0);
    window->Dispose();
}

// Inverts far more than its frame and notes each area it is asked to
// draw: a pixel drawn twice in one update comes back as it was.
class InvertingPane : public CPane {
public:
    void IInvertingPane(CView* enclosure) {
        IPane(enclosure, nullptr, 200, 200, 0, 0, sizingFollowLeft, sizingFollowTop);
    }
    void Draw(Rect* area) override {
        if (!inverting) return;
        areas.push_back(*area);
        Rect all = {-1000, -1000, 1000, 1000};
        gXGraphics->PenMode(patXor);
        gXGraphics->PaintRect(&all);
        gXGraphics->PenMode(patCopy);
    }
    bool inverting = false;
    std::vector<Rect> areas;

protected:
    ~InvertingPane() override = default;
};

// An update draws only what waits to be drawn: the panes are asked for
// each rectangle of it (or, of a region of many, for their bounding box
// once), each pixel of the region is drawn once, nothing outside it is
// touched, and nothing waits afterwards.
TEST(GUIWindow, AnUpdateDrawsEachPartOfWhatWaitsOnceAndNothingElse) {
    qttest::Source();
    TestDesktop d;
    CWindow* window = NewWindow(128, d.desktop);  // 200 x 200
    auto* pane = New<InvertingPane>([&](InvertingPane* p) { p->IInvertingPane(window); });
    XCanvasWindow* canvas = CanvasOf(window);
    auto black = [&](SInt16 h, SInt16 v) {
        RGBColor c;
        XQtGraphics::PortOf(canvas->GetPort())->GetCPixel(h, v, &c);
        return c.red == 0 && c.green == 0 && c.blue == 0;
    };
    std::vector<Rect> squares;
    for (SInt16 i = 0; i < 20; ++i) squares.push_back(Rect{SInt16(i * 9), SInt16(i * 9), SInt16(i * 9 + 4), SInt16(i * 9 + 4)});
    struct Case {
        const char* name;
        std::vector<Rect> invalid;
        std::vector<Rect> drawn;       // the areas the pane is asked for
        std::vector<Point> inverted;   // {v, h}
        std::vector<Point> untouched;
    } cases[] = {
        {"two apart", {{10, 10, 20, 30}, {40, 50, 50, 90}}, {{10, 10, 20, 30}, {40, 50, 50, 90}},
         {{10, 10}, {19, 29}, {45, 70}}, {{30, 30}, {20, 20}, {9, 10}, {45, 90}}},
        // Two rectangles overlapping: the region's three bands, each once.
        {"overlapping", {{10, 10, 30, 30}, {20, 20, 40, 40}}, {{10, 10, 20, 30}, {20, 10, 30, 40}, {30, 20, 40, 40}},
         {{25, 25}, {15, 15}, {35, 35}}, {{12, 35}, {35, 12}}},
        {"many", squares, {{0, 0, 175, 175}}, {{1, 1}, {172, 172}, {91, 91}}, {{6, 6}, {1, 6}, {100, 20}}},
    };
    for (const Case& c : cases) {
        // All white, nothing waiting.
        pane->inverting = false;
        canvas->InvalRect(nullptr);
        window->Update();
        ASSERT_FALSE(black(100, 100)) << c.name;
        pane->inverting = true;
        pane->areas.clear();

        for (const Rect& r : c.invalid) canvas->InvalRect(&r);
        window->Update();
        EXPECT_FALSE(canvas->IsUpdatePending()) << c.name;
        ASSERT_EQ(pane->areas.size(), c.drawn.size()) << c.name;
        for (size_t i = 0; i < c.drawn.size(); ++i)
            EXPECT_EQ(Str(pane->areas[i]), Str(c.drawn[i])) << c.name << " " << i;
        for (Point p : c.inverted) EXPECT_TRUE(black(p.h, p.v)) << c.name << " " << p.h << "," << p.v;
        for (Point p : c.untouched) EXPECT_FALSE(black(p.h, p.v)) << c.name << " " << p.h << "," << p.v;
    }
    window->Dispose();
}

// While a modal window is in front, a click on another window or on the
// desktop beeps and brings nothing forward; a click on the modal window
// itself goes through.
TEST(GUIDesktop, AClickBehindAModalWindowBeeps) {
    qttest::Source();
    TestDesktop d;
    CWindow* back = NewWindow(128, d.desktop);
    CWindow* modal = NewWindow(129, d.desktop);
    modal->SetModal(TRUE);
    back->Select();
    ASSERT_TRUE(qttest::WaitExposed(CanvasOf(back)));
    modal->Select();
    ASSERT_TRUE(qttest::WaitExposed(CanvasOf(modal)));
    ASSERT_EQ(d.desktop->GetTopWindow(), modal);
    EXPECT_TRUE(d.desktop->IsTopWindowModal());

    auto clickAt = [&](const Rect& r) {
        EventRecord e{mouseDown, 0, 0, Point{SInt16(r.top + 5), SInt16(r.left + 5)}, 0};
        d.desktop->DispatchClick(&e);
    };
    const UInt32 beeps = SysBeepCount();
    clickAt(ContentOf(back));
    EXPECT_EQ(SysBeepCount(), beeps + 1);
    EXPECT_EQ(XCanvasWindow::AllWindows().front(), CanvasOf(modal));
    EXPECT_EQ(d.desktop->GetTopWindow(), modal);
    clickAt(Rect{2000, 2000, 2001, 2001});  // the desktop
    EXPECT_EQ(SysBeepCount(), beeps + 2);
    clickAt(ContentOf(modal));
    EXPECT_EQ(SysBeepCount(), beeps + 2);

    // Not modal any more: the click brings the window behind forward.
    modal->SetModal(FALSE);
    clickAt(ContentOf(back));
    EXPECT_EQ(SysBeepCount(), beeps + 2);
    EXPECT_EQ(XCanvasWindow::AllWindows().front(), CanvasOf(back));
    back->Dispose();
    modal->Dispose();
}

// Counts the clicks the desktop hands it.
class ClickWindow : public CWindow {
public:
    void DispatchClick(EventRecord*) override { ++clicks; }
    int clicks = 0;

protected:
    ~ClickWindow() override = default;
};

// A click in a window behind the top one brings it forward and ends
// there, unless the window takes the first click; a click in the top
// window reaches it.
TEST(GUIDesktop, AClickInAWindowBehindSelectsItAndGoesOnOnlyWithFirstClick) {
    qttest::Source();
    TestDesktop d;
    auto newWindow = [&](SInt16 id) {
        return New<ClickWindow>([&](ClickWindow* w) { w->IWindow(id, FALSE, d.desktop, nullptr); });
    };
    ClickWindow* back = newWindow(128);
    ClickWindow* front = newWindow(129);
    back->Select();
    front->Select();
    auto clickIn = [&](CWindow* window) {
        Rect r = ContentOf(window);
        EventRecord e{mouseDown, 0, 0, Point{SInt16(r.top + 5), SInt16(r.left + 5)}, 0};
        d.desktop->DispatchClick(&e);
    };
    clickIn(back);
    EXPECT_EQ(d.desktop->GetTopWindow(), back);
    EXPECT_EQ(back->clicks, 0);
    clickIn(back);
    EXPECT_EQ(back->clicks, 1);
    front->SetActClick(TRUE);
    clickIn(front);
    EXPECT_EQ(d.desktop->GetTopWindow(), front);
    EXPECT_EQ(front->clicks, 1);
    back->Dispose();
    front->Dispose();
}

// Closes nothing itself: remembers which window its close box asked for.
class CloseDirector : public CDirector {
public:
    void ICloseDirector() { IDirector(nullptr); }
    void CloseWind(CWindow* window) override { closed.push_back(window); }
    std::vector<CWindow*> closed;

protected:
    ~CloseDirector() override = default;
};

// The close box closes nothing while the window system handles it: it
// posts a click for the loop, which the desktop hands to the window.
TEST(GUIDesktop, TheCloseBoxIsAClickTheLoopHandsToTheWindow) {
    qttest::Source();
    TestDesktop d;
    auto* director = New<CloseDirector>(&CloseDirector::ICloseDirector);
    CWindow* window = NewWindow(128, d.desktop, director);
    window->Select();
    ASSERT_TRUE(qttest::WaitExposed(CanvasOf(window)));
    XQueuedEvent q;
    while (GetEventSource()->WaitNextEvent(EventMaskOf(mouseDown), &q, 0)) {
    }
    qttest::ClickCloseBox(CanvasOf(window));
    EXPECT_TRUE(CanvasOf(window)->IsVisible());
    ASSERT_TRUE(GetEventSource()->WaitNextEvent(EventMaskOf(mouseDown), &q, 0));
    EventRecord e = q.event;
    XCanvasWindow* hit = nullptr;
    EXPECT_EQ(XCanvasWindow::FindWindowPart(e, &hit), inGoAway);
    EXPECT_EQ(hit, CanvasOf(window));
    EXPECT_TRUE(director->closed.empty());
    d.desktop->DispatchClick(&e);
    ASSERT_EQ(director->closed.size(), 1u);
    EXPECT_EQ(director->closed[0], window);
    window->Dispose();
    director->Dispose();
}

// Takes the commands that reach the application.
class CommandApp : public CGenericApp {
public:
    void DoCommand(SInt32 command) override { commands.push_back(command); }
    std::vector<SInt32> commands;

protected:
    ~CommandApp() override = default;
};

// With Option (Alt) held, the close box of any window is the close-all
// command of the application; the window's director hears nothing.
TEST(GUIDesktop, TheCloseBoxWithOptionHeldClosesAll) {
    qttest::Source();
    auto* app = New<CommandApp>(&CommandApp::IGenericApp, FourCC("TQcw"), SInt32(-1));
    auto* director = New<CloseDirector>(&CloseDirector::ICloseDirector);
    CWindow* window = NewWindow(128, gDesktop, director);
    window->Select();
    XCanvasWindow* canvas = CanvasOf(window);
    EventRecord e{mouseDown, kMouseFramePart | (UInt32(inGoAway) << 8) | ((canvas->GetNumber() & 0xFFFF) << 16), 0,
                  Point{0, 0}, optionKey};
    gDesktop->DispatchClick(&e);
    EXPECT_EQ(app->commands, std::vector<SInt32>{CWindow::cmdCloseAll});
    EXPECT_TRUE(director->closed.empty());
    window->Dispose();
    director->Dispose();
    CObject::ForgetCObject(&app);
}

// A window is placed only where more than half of its title strip (the 20
// pixels above the content) is on a screen; the main screen keeps 20
// pixels at its top for a menu bar.
TEST(GUIWindow, APositionIsSafeWhenMostOfTheTitleStripIsOnScreen) {
    qttest::Source();
    TestScreens screens({Rect{0, 0, 768, 1024}, Rect{0, 1024, 768, 2048}});
    TestDesktop d;
    CWindow* window = NewWindow(128, d.desktop);
    struct Case {
        Rect content;
        Boolean safe;
    } cases[] = {
        {{100, 100, 300, 400}, TRUE},
        {{25, 100, 300, 400}, FALSE},   // 5 of 20 rows of the strip below the bar
        {{30, 100, 300, 400}, FALSE},   // half is not enough
        {{31, 100, 300, 400}, TRUE},
        {{100, 1000, 300, 1100}, TRUE}, // across two screens
        {{10, 1100, 200, 1300}, FALSE}, // the second screen has no bar: 10 of 20
        {{11, 1100, 200, 1300}, TRUE},
        {{-500, -500, -300, -300}, FALSE},
        {{100, 3000, 300, 3300}, FALSE},
        {{100, 100, 100, 400}, FALSE},  // empty
    };
    for (const Case& c : cases) EXPECT_EQ(window->IsSafeWindowPosition(&c.content), c.safe) << Str(c.content);

    // An unsafe rectangle leaves the window where it was; a safe one moves
    // and sizes it, steps aside.
    window->SetDeltaWindowSize(10, 10);
    const Rect before = ContentOf(window);
    Rect unsafe = {25, 100, 300, 400};
    window->SetContentRect(&unsafe);
    EXPECT_EQ(Str(ContentOf(window)), Str(before));
    Rect safe = {120, 110, 253, 374};
    window->SetContentRect(&safe);
    EXPECT_EQ(Str(ContentOf(window)), Str(safe));
    window->Dispose();
}

// Five places per screen, each 16 down and 8 right of the one before;
// the sixth window lands on the first; another screen cascades on its own.
TEST(GUIDecorator, NewWindowsCascadeInFivePlacesPerScreen) {
    qttest::Source();
    auto* decorator = New<CDecorator>(&CDecorator::IDecorator);
    const Rect a = {22, 0, 822, 1280}, b = {0, 1280, 1024, 2560};
    std::vector<std::string> places;
    auto next = [&](const Rect& screen) {
        Point p;
        decorator->GetNextStaggerLocation(&screen, &p);
        places.push_back(std::to_string(p.v) + "," + std::to_string(p.h));
    };
    for (int i = 0; i < 3; ++i) next(a);
    next(b);
    for (int i = 0; i < 3; ++i) next(a);
    next(b);
    EXPECT_EQ(places, (std::vector<std::string>{"24,4", "40,12", "56,20", "2,1284", "72,28", "88,36", "24,4",
                                                "18,1292"}));

    // Staggering moves the window's frame to the place.
    TestScreens screens({a});
    TestDesktop d;
    CWindow* window = NewWindow(128, d.desktop);
    decorator->StaggerWindow(window, kMainScreen);  // a's next place
    Rect structure;
    window->GetStructureRect(&structure);
    EXPECT_EQ(structure.top, 40);
    EXPECT_EQ(structure.left, 12);
    window->Dispose();
    decorator->Dispose();
}

// A new window takes the next place of the cascade and the screen's size
// less margins; centred windows sit at half the free height, dialog-style
// and modal ones at a third.
TEST(GUIDecorator, NewWindowsFillTheScreenAndDialogsSitAtAThird) {
    qttest::Source();
    TestScreens screens({Rect{22, 0, 822, 1280}});
    TestDesktop d;
    auto* decorator = New<CDecorator>(&CDecorator::IDecorator);
    CWindow* document = NewWindow(128, d.desktop);  // 200 x 200, hidden: no frame yet
    CWindow* dialog = NewWindow(129, d.desktop);    // 200 x 100, dialog-style
    decorator->PlaceNewWindow(document);
    EXPECT_EQ(Str(ContentOf(document)), Str(Rect{24, 4, 24 + 730, 4 + 1240}));

    document->ChangeSize(200, 200, FALSE);
    decorator->CenterWindow(document, kMainScreen);
    EXPECT_EQ(Str(ContentOf(document)), Str(Rect{322, 540, 522, 740}));
    decorator->CenterWindow(dialog, kMainScreen);
    EXPECT_EQ(Str(ContentOf(dialog)), Str(Rect{255, 540, 355, 740}));  // 22 + 700 / 3
    document->Move(40, 60);
    decorator->CenterWindow(dialog, document);
    EXPECT_EQ(Str(ContentOf(dialog)), Str(Rect{93, 40, 193, 240}));
    dialog->Dispose();
    document->Dispose();
    decorator->Dispose();
}

// A dialog template is moved in the program's changeable copy: centred
// across the screen, at a third of the free height down.
TEST(GUIDecorator, ADialogTemplateIsPlacedAtAThirdOfTheFreeHeight) {
    qttest::Source();
    TestScreens screens({Rect{22, 0, 822, 1280}});
    auto* decorator = New<CDecorator>(&CDecorator::IDecorator);
    decorator->PositionDialog(FourCC("DLOG"), 130);
    Handle h = UResource::GetMutableResource(FourCC("DLOG"), 130);
    ASSERT_NE(h, nullptr);
    ASSERT_GE(XGetHandleSize(h), 8);
    const auto* bytes = reinterpret_cast<const unsigned char*>(*h);
    EXPECT_EQ(GetBE16(bytes), 222);      // 22 + (800 - 200) / 3
    EXPECT_EQ(GetBE16(bytes + 2), 490);  // (1280 - 300) / 2
    EXPECT_EQ(GetBE16(bytes + 4), 422);
    EXPECT_EQ(GetBE16(bytes + 6), 790);
    // The program's own resource is left as it was.
    Handle original = UResource::GetResource(FourCC("DLOG"), 130);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(GetBE16(reinterpret_cast<const unsigned char*>(*original)), 0);
    for (SInt16 id : {131, 32000}) {
        try {
            decorator->PositionDialog(FourCC("DLOG"), id);
            ADD_FAILURE() << id;
        } catch (const XPlatform_Exception& e) {
            EXPECT_EQ(e.code, id == 32000 ? kErrResNotFound : kErrParam) << id;
        }
    }
    decorator->Dispose();
}

// Sends the window's commands up and remembers them.
class CommandDirector : public CDirector {
public:
    void ICommandDirector() { IDirector(nullptr); }
    void DoCommand(SInt32 command) override { commands.push_back(command); }
    std::vector<SInt32> commands;

protected:
    ~CommandDirector() override = default;
};

// Send to back, zoom and suspend: the window order and the windows'
// places as the Window menu and the application change them.
TEST(GUIDesktop, WindowCommandsChangeTheOrderAndPlaces) {
    qttest::Source();
    TestScreens screens({Rect{0, 0, 768, 1024}});
    TestDesktop d;
    CWindow* first = NewWindow(128, d.desktop);
    first->Select();
    d.desktop->SendToBack();  // one window: nothing
    EXPECT_EQ(d.desktop->GetTopWindow(), first);
    EXPECT_FALSE(d.desktop->CanSendToBack());

    CWindow* second = NewWindow(128, d.desktop);
    second->Select();
    ASSERT_EQ(d.desktop->GetTopWindow(), second);
    EXPECT_TRUE(d.desktop->CanSendToBack());
    d.desktop->SendToBack();
    EXPECT_EQ(d.desktop->GetTopWindow(), first);
    EXPECT_EQ(d.desktop->NextWindow(first), second);
    first->SetModal(TRUE);
    EXPECT_FALSE(d.desktop->CanSendToBack());
    d.desktop->SendToBack();  // a modal top window stays
    EXPECT_EQ(d.desktop->GetTopWindow(), first);
    first->SetModal(FALSE);

    // With a zoom command the zoom box sends it and the window stays.
    auto* director = New<CommandDirector>(&CommandDirector::ICommandDirector);
    CWindow* zoomed = NewWindow(128, d.desktop, director);
    zoomed->Select();
    const Rect before = ContentOf(zoomed);
    zoomed->SetZoomCmd(4711);
    d.desktop->ZoomTopWindow();
    EXPECT_EQ(director->commands, std::vector<SInt32>{4711});
    EXPECT_EQ(Str(ContentOf(zoomed)), Str(before));
    // Without one it zooms out to the standard size, cut to the screen,
    // and back in to where it was.
    zoomed->SetZoomCmd(0);
    zoomed->SetMaxWindowSize(600, 5000);
    Rect standard;
    zoomed->DetermineStdState(&standard);
    Rect frame;  // the window system's, around the content
    CDecorator::GetWindowFrameSize(zoomed, &frame);
    EXPECT_EQ(Str(standard), Str(Rect{SInt16(2 + frame.top), before.left, SInt16(766 - frame.bottom),
                                      SInt16(before.left + 600)}));
    d.desktop->ZoomTopWindow();
    EXPECT_EQ(ContentOf(zoomed).right - ContentOf(zoomed).left, 600);
    d.desktop->ZoomTopWindow();
    EXPECT_EQ(Str(ContentOf(zoomed)), Str(before));

    // Hidden on suspend, back in its place on resume.
    Rect place = {200, 300, 300, 400};
    zoomed->SetContentRect(&place);
    zoomed->HideSuspend();
    EXPECT_FALSE(CanvasOf(zoomed)->IsVisible());
    CanvasOf(zoomed)->MoveTo(10, 10);
    zoomed->ShowResume();
    EXPECT_TRUE(CanvasOf(zoomed)->IsVisible());
    EXPECT_EQ(Str(ContentOf(zoomed)), Str(place));
    zoomed->Dispose();
    director->Dispose();
    first->Dispose();
    second->Dispose();
}

// The range's shift onto the screen: none when it sticks out on both
// sides, onto the near edge (2 pixels in) when it is all off, else by
// what sticks out (and 2 more).
TEST(GUIWindow, TheStandardStateIsShiftedOntoTheScreen) {
    struct Case {
        SInt16 lo, hi, sectLo, sectHi, screenLo, screenHi, shift;
    } cases[] = {
        {-10, 1100, 0, 1000, 0, 1000, 0},    // wider than the screen
        {-300, -100, 0, 0, 0, 1000, 302},    // all before it
        {1100, 1300, 1000, 1000, 0, 1000, -302},  // all after it
        {-50, 200, 0, 200, 0, 1000, 52},
        {900, 1100, 900, 1000, 0, 1000, -102},
        {100, 200, 100, 200, 0, 1000, 0},    // inside
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWindow::CalcOffsetAmount(c.lo, c.hi, c.sectLo, c.sectHi, c.screenLo, c.screenHi), c.shift)
            << c.lo << ".." << c.hi;
}

// The cursor's region always holds the mouse; two clicks 4 pixels apart
// are one place, 5 apart are not.
TEST(GUIDesktop, TheCursorRegionHoldsTheMouseAndClicksMatchWithinFourPixels) {
    qttest::Source();
    TestScreens screens({Rect{0, 0, 768, 1024}});
    TestDesktop d;
    CWindow* window = NewWindow(128, d.desktop);
    window->Select();
    const Rect content = ContentOf(window);
    RgnHandle rgn = NewRgn();
    for (Point p : {Point{500, 700}, Point{SInt16(content.top + 10), SInt16(content.left + 10)}, Point{-50, -50}}) {
        d.desktop->DispatchCursor(p, rgn);
        EXPECT_TRUE(PtInRgn(p, rgn)) << p.v << "," << p.h;
    }
    // Outside the window the region is the desktop less the window.
    d.desktop->DispatchCursor(Point{500, 700}, rgn);
    EXPECT_FALSE(PtInRgn(Point{SInt16(content.top + 10), SInt16(content.left + 10)}, rgn));
    DisposeRgn(rgn);
    EXPECT_TRUE(d.desktop->HitSamePart(Point{10, 10}, Point{14, 6}));
    EXPECT_FALSE(d.desktop->HitSamePart(Point{10, 10}, Point{15, 10}));
    EXPECT_FALSE(d.desktop->HitSamePart(Point{10, 10}, Point{10, 5}));
    window->Dispose();
}

// A floating window behind a document window breaks the layers' order:
// one line to the debug output, nothing else.
TEST(GUIDesktop, AFloatingWindowBehindADocumentIsReported) {
    qttest::Source();
    TestDesktop d;
    CWindow* floating = New<CWindow>([&](CWindow* w) { w->IWindow(128, TRUE, d.desktop, nullptr); });
    CWindow* document = NewWindow(128, d.desktop);
    tqtest::CapturingDebug debug;
    floating->Select();
    document->Select();
    d.desktop->AssertWindowList();
    EXPECT_EQ(debug.itsText, "\xA5 Detected a problem with the Window List Ordering. (AssertWindowList) \xA5\r");
    // Before each event: the document is in front while a floating window
    // shows, which is noted without checking the order.
    debug.itsText.clear();
    d.desktop->ValidateWindowList();
    EXPECT_NE(debug.itsText.find(" CDesktop::ValidateWindowList() - visible floater found.\r"), std::string::npos)
        << debug.itsText;
    EXPECT_EQ(debug.itsText.find("Detected"), std::string::npos) << debug.itsText;
    debug.itsText.clear();
    floating->Select();
    d.desktop->ValidateWindowList();
    EXPECT_EQ(debug.itsText, "");
    // A hidden floating window behind the document is brought forward
    // behind the scenes.
    floating->Hide();
    document->Select();
    d.desktop->ValidateWindowList();
    EXPECT_EQ(debug.itsText, " CDesktop::ValidateWindowList() - brought invisble floater to front.\r");
    debug.itsText.clear();
    d.desktop->ValidateWindowList();  // once only
    EXPECT_EQ(debug.itsText, "");
    floating->Dispose();
    document->Dispose();
}

// ---------------------------------------------------------------------------
// What panes ask of their window: invalidation, bit scrolling, tracking.

class PlainPane : public CPane {
public:
    void IPlainPane(CView* enclosure, SInt16 w, SInt16 h, SInt32 hEncl, SInt32 vEncl, Boolean refreshAll) {
        IPane(enclosure, nullptr, w, h, hEncl, vEncl, sizingFollowLeft, sizingFollowTop);
        autoRefresh = refreshAll;
    }

protected:
    ~PlainPane() override = default;
};

PlainPane* NewPlainPane(CView* enclosure, SInt16 w, SInt16 h, SInt32 hEncl, SInt32 vEncl, Boolean refreshAll = TRUE) {
    return New<PlainPane>([&](PlainPane* p) { p->IPlainPane(enclosure, w, h, hEncl, vEncl, refreshAll); });
}

bool SameRect(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Only the part of a pane its aperture shows is invalidated, and nothing
// of a pane that is not really visible (hidden, or past 16-bit window
// coordinates).
TEST(GUIPaneWindow, ARefreshInvalidatesWhatThePaneShows) {
    qttest::Source();
    guitest::PaneWindow w(100, 100);
    PlainPane* clipped = NewPlainPane(w.top, 40, 40, 80, 70);
    PlainPane* hidden = NewPlainPane(w.top, 20, 20, 10, 10);
    hidden->Hide();
    PlainPane* far = NewPlainPane(w.top, 20, 20, 40000, 10);
    struct Case {
        CPane* pane;
        Rect pending;
    } cases[] = {{clipped, {70, 80, 100, 100}}, {hidden, {0, 0, 0, 0}}, {far, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        w.canvas.ValidRect(nullptr);
        c.pane->Refresh();
        EXPECT_TRUE(SameRect(w.UpdateBounds(), c.pending)) << c.pane->GetHEncl();
    }
}

// A resize redraws only what it uncovered unless the pane asks to be drawn
// whole; a new border redraws only the border.
TEST(GUIPaneWindow, AResizeAndANewBorderRedrawOnlyWhatChanged) {
    qttest::Source();
    guitest::PaneWindow w(100, 100);
    Rect wider = {0, 0, 0, 10};
    struct Case {
        Boolean refreshAll;
        Rect pending;
    } cases[] = {{FALSE, {10, 40, 40, 50}}, {TRUE, {10, 10, 40, 50}}};
    for (const Case& c : cases) {
        PlainPane* p = NewPlainPane(w.top, 30, 30, 10, 10, c.refreshAll);
        w.canvas.ValidRect(nullptr);
        p->ChangeSize(&wider, TRUE);
        EXPECT_TRUE(SameRect(w.UpdateBounds(), c.pending)) << c.refreshAll;
        p->Dispose();
    }
    PlainPane* p = NewPlainPane(w.top, 30, 30, 10, 10);
    w.canvas.ValidRect(nullptr);
    CPaneBorder* border = New<CPaneBorder>(&CPaneBorder::IPaneBorder, SInt32(15));
    p->SetBorder(border);
    RgnHandle pending = NewRgn();
    w.canvas.GetUpdateRgn(pending);
    EXPECT_TRUE(PtInRgn(Point{9, 9}, pending));
    EXPECT_TRUE(PtInRgn(Point{40, 25}, pending));
    EXPECT_FALSE(PtInRgn(Point{25, 25}, pending));
    // An aperture already waiting stays waiting.
    w.canvas.InvalRect(nullptr);
    p->SetBorder(nullptr);
    w.canvas.GetUpdateRgn(pending);
    EXPECT_TRUE(PtInRgn(Point{25, 25}, pending));
    DisposeRgn(pending);
}

// Rows 10 pixels high, red and blue by the row's frame coordinate, so a
// picture that moved shows where it came from.
class Stripes : public CPanorama {
public:
    void IStripes(CView* enclosure) {
        IPanorama(enclosure, nullptr, 50, 50, 0, 0, sizingFollowLeft, sizingFollowTop);
        LongRect bounds = {0, 0, 1000, 1000};
        SetBounds(&bounds);
    }
    void Draw(Rect* area) override {
        const RGBColor red = {0xFFFF, 0, 0}, blue = {0, 0, 0xFFFF};
        for (SInt16 v = SInt16(area->top / 10 * 10); v < area->bottom; v = SInt16(v + 10)) {
            gXGraphics->RGBForeColor((v / 10) % 2 ? &blue : &red);
            Rect row = {v, area->left, SInt16(v + 10), area->right};
            gXGraphics->PaintRect(&row);
        }
    }

protected:
    ~Stripes() override = default;
};

bool IsBlue(guitest::PaneWindow& w, SInt16 h, SInt16 v) {
    RGBColor c;
    XQtGraphics::PortOf(w.canvas.GetPort())->GetCPixel(h, v, &c);
    CView::ForceNextPrepare();
    return c.blue == 0xFFFF && c.red == 0;
}

// A short scroll moves the pixels that stay in view and leaves only the
// uncovered strip to draw, and has the window update at once; a scroll of
// the pane's height or more leaves the whole pane to draw.
TEST(GUIPaneWindow, AScrollMovesThePixelsAndLeavesTheUncoveredStripToDraw) {
    qttest::Source();
    guitest::PaneWindow w(100, 100);
    Stripes* s = New<Stripes>(&Stripes::IStripes, static_cast<CView*>(w.top));
    Rect all = {0, 0, 50, 50};
    s->DrawAll(&all);
    ASSERT_FALSE(IsBlue(w, 20, 7));
    ASSERT_TRUE(IsBlue(w, 20, 12));
    w.canvas.ValidRect(nullptr);
    s->Scroll(0, 5, TRUE);
    EXPECT_FALSE(IsBlue(w, 20, 4));   // what was at 9
    EXPECT_TRUE(IsBlue(w, 20, 7));    // what was at 12
    EXPECT_FALSE(IsBlue(w, 20, 16));  // what was at 21
    EXPECT_FALSE(IsBlue(w, 60, 12));  // outside the pane nothing moved
    EXPECT_TRUE(SameRect(w.UpdateBounds(), Rect{45, 0, 50, 50}));
    EXPECT_EQ(w.window->updates, 1);

    w.canvas.ValidRect(nullptr);
    s->Scroll(0, 50, TRUE);
    EXPECT_TRUE(SameRect(w.UpdateBounds(), all));
    EXPECT_EQ(w.window->updates, 2);
}

class RecordingTask : public CMouseTask {
public:
    void IRecordingTask() { ITask(0); }
    void KeepTracking(LongPt* current, LongPt*, LongPt*) override { kept.push_back(*current); }
    void EndTracking(LongPt* current, LongPt*, LongPt*) override { end = *current; }
    std::vector<LongPt> kept;
    LongPt end = {-1, -1};

protected:
    ~RecordingTask() override = default;
};

// The mouse is followed at every step while the button is held, still or
// not, pinned to the limits; the release ends the tracking and is recorded
// as the last mouse-up, at its global point.
TEST(GUIPaneWindow, TrackingFollowsTheHeldMouseUntilTheRelease) {
    qttest::Source();
    guitest::PaneWindow w(100, 100);
    PlainPane* p = NewPlainPane(w.top, 50, 50, 10, 10);
    RecordingTask* task = New<RecordingTask>(&RecordingTask::IRecordingTask);
    guitest::HeldMouse mouse;
    mouse.mouse = w.Global(20, 20);
    mouse.onStep = [&](int step) {
        if (step == 2) mouse.mouse = w.Global(100, 30);
        if (step == 4) mouse.Release();
    };
    LongPt start = {10, 10};
    LongRect pin = {0, 0, 50, 50};
    gLastMouseUp = EventRecord{};
    p->TrackMouse(task, &start, &pin);
    EXPECT_EQ(task->kept.size(), 4u);
    if (task->kept.size() == 4) {
        EXPECT_EQ(task->kept[0].h, 10);
        EXPECT_EQ(task->kept[1].h, 50);  // pinned
        EXPECT_EQ(task->kept[3].v, 20);
    }
    EXPECT_EQ(task->end.h, 50);
    EXPECT_EQ(gLastMouseUp.what, mouseUp);
    EXPECT_EQ(gLastMouseUp.where.h, w.Global(100, 30).h);
    XQueuedEvent left;
    EXPECT_FALSE(mouse.Queue().Take(EventMaskOf(mouseUp), &left));
    CObject::ForgetCObject(&task);
}

// A click and the cursor reach the window at global points and its views
// in window coordinates: the pane under the mouse gets the click in its
// own frame coordinates.
TEST(GUIPaneWindow, AClickOnAWindowReachesThePaneUnderIt) {
    qttest::Source();
    TestDesktop d;
    CWindow* window = NewWindow(128, d.desktop);

    class ClickPane : public CPane {
    public:
        void IClickPane(CView* enclosure) {
            IPane(enclosure, nullptr, 50, 50, 30, 20, sizingFollowLeft, sizingFollowTop);
            wantsClicks = TRUE;
        }
        void DoClick(Point point, SInt16, UInt32) override { clicked = point; }
        void AdjustCursor(Point point, RgnHandle) override { cursor = point; }
        Point clicked = {-1, -1}, cursor = {-1, -1};

    protected:
        ~ClickPane() override = default;
    };
    ClickPane* pane = New<ClickPane>(&ClickPane::IClickPane, static_cast<CView*>(window));
    Rect content = ContentOf(window);
    EventRecord e = {mouseDown, 0, 0, Point{SInt16(content.top + 25), SInt16(content.left + 35)}, 0};
    window->DispatchClick(&e);
    EXPECT_EQ(pane->clicked.h, 5);
    EXPECT_EQ(pane->clicked.v, 5);
    window->DispatchCursor(e.where, nullptr);
    EXPECT_EQ(pane->cursor.h, 35);  // the cursor's point stays in window coordinates
    window->Dispose();
}

// The desktop hands the cursor to the active top window's views even
// when no region is asked for (the loop asks for none); over the window's
// menu bar it is the arrow with the bar as its region; in the background
// nothing is touched.
TEST(GUIDesktop, TheTopWindowsViewsSetTheCursorAndItsMenuBarShowsTheArrow) {
    qttest::Source();
    TestScreens screens({Rect{0, 0, 768, 1024}});
    TestDesktop d;
    CWindow* window = NewWindow(128, d.desktop);
    window->Select();
    class BeamPane : public CPane {
    public:
        void IBeamPane(CView* enclosure) {
            IPane(enclosure, nullptr, 50, 50, 30, 20, sizingFollowLeft, sizingFollowTop);
            wantsClicks = TRUE;
        }
        void AdjustCursor(Point, RgnHandle) override { RCursor::SetIBeamCursor(); }

    protected:
        ~BeamPane() override = default;
    };
    New<BeamPane>(&BeamPane::IBeamPane, static_cast<CView*>(window));
    ASSERT_TRUE(window->IsActive());
    const Rect content = ContentOf(window);
    const Point overPane = {SInt16(content.top + 25), SInt16(content.left + 35)};
    RCursor::SetArrowCursor();
    d.desktop->DispatchCursor(overPane, nullptr);
    EXPECT_EQ(XQtCursor::Current(), XQtCursor::kIBeam);
    d.desktop->DispatchCursor(Point{SInt16(content.bottom + 40), SInt16(content.left)}, nullptr);
    EXPECT_EQ(XQtCursor::Current(), XQtCursor::kArrow);

    MenuHandle menu = NewMenu(300, "Test");
    InsertMenu(menu, 0);
    CanvasOf(window)->ShowMenuBar(TRUE);
    const Rect bar = CanvasOf(window)->GetMenuBarBounds();
    ASSERT_LT(bar.top, bar.bottom);
    EXPECT_EQ(bar.bottom, ContentOf(window).top);
    RgnHandle rgn = NewRgn();
    RCursor::SetIBeamCursor();
    d.desktop->DispatchCursor(Point{SInt16(bar.top + 2), SInt16(bar.left + 10)}, rgn);
    EXPECT_EQ(XQtCursor::Current(), XQtCursor::kArrow);
    Rect rgnBounds;
    GetRegionBounds(rgn, &rgnBounds);
    EXPECT_EQ(Str(rgnBounds), Str(bar));
    EXPECT_TRUE(IsRegionRectangular(rgn));

    gInBackground = TRUE;
    RgnHandle untouched = NewRgn();
    d.desktop->DispatchCursor(Point{SInt16(bar.top + 2), SInt16(bar.left + 10)}, untouched);
    RCursor::SetIBeamCursor();
    d.desktop->DispatchCursor(Point{500, 900}, untouched);
    gInBackground = FALSE;
    EXPECT_EQ(XQtCursor::Current(), XQtCursor::kIBeam);
    EXPECT_TRUE(EmptyRgn(untouched));
    DisposeRgn(untouched);
    DisposeRgn(rgn);
    window->Dispose();
    DisposeMenu(menu);
}

// Screens are numbered from the main one; a window's screen is the one it
// shares the most area with, and the shallowest screen under it counts
// only screens it touches, from the main one's depth.
TEST(GUIWindow, AWindowsScreenAndTheShallowestScreenUnderIt) {
    qttest::Source();
    using Device = XCanvasWindow::ScreenDevice;
    XCanvasWindow::SetScreenDevicesForTesting({Device{Rect{0, 0, 768, 1024}, Rect{22, 0, 768, 1024}, 24},
                                               Device{Rect{0, 1024, 768, 2048}, Rect{0, 1024, 740, 2048}, 16},
                                               Device{Rect{768, 0, 1536, 1024}, Rect{768, 0, 1536, 1024}, 8}});
    struct Case {
        Rect r;
        SInt16 device, minDevice;
    } cases[] = {
        {{100, 100, 200, 200}, 1, 1},
        {{100, 1000, 200, 1100}, 2, 2},      // more on the second; the first is deeper
        {{100, 900, 200, 1030}, 1, 2},       // more on the first, touching the second
        {{700, 100, 800, 200}, 1, 3},        // as much on each: the first found
        {{-500, -500, -400, -400}, 1, 1},    // on none: the main one
        {{700, 1000, 1000, 1100}, 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CWindow::GetRectDevice(&c.r), c.device) << Str(c.r);
        EXPECT_EQ(CWindow::GetMinDevice(&c.r), c.minDevice) << Str(c.r);
    }
    TestDesktop d;
    CWindow* window = NewWindow(128, d.desktop);
    window->Move(1500, 100);
    Rect r;
    window->GetDeviceRect(&r);
    EXPECT_EQ(Str(r), Str(Rect{0, 1024, 768, 2048}));
    window->GetDeviceRectNMB(&r);
    EXPECT_EQ(Str(r), Str(Rect{0, 1024, 740, 2048}));
    EXPECT_EQ(window->GetScreenDepth(), 16);
    EXPECT_EQ(window->GetMinScreenDepth(), 16);
    window->Move(900, 600);  // mostly on the first, over the second and third
    EXPECT_EQ(window->GetScreenDepth(), 24);
    EXPECT_EQ(window->GetMinScreenDepth(), 8);
    window->Dispose();
    // The window system's own screens, as Qt tells them.
    XCanvasWindow::SetScreenDevicesForTesting({});
    std::vector<Device> real = XCanvasWindow::ScreenDevices();
    ASSERT_FALSE(real.empty());
    EXPECT_GT(real.front().depth, 0);
    EXPECT_EQ(Str(real.front().available), Str(XCanvasWindow::ScreenRects().front()));
}

// A dialog already made goes where its template would have: centred
// across the screen under the mouse, a third of the free height down.
TEST(GUIDecorator, AMadeDialogMovesWhereItsTemplateWouldGo) {
    qttest::Source();
    TestScreens screens({Rect{22, 0, 822, 1280}});
    auto* decorator = New<CDecorator>(&CDecorator::IDecorator);
    XCanvasWindow dialog("Dialog", 300, 200);
    decorator->PositionDialog(&dialog);
    EXPECT_EQ(Str(dialog.GetScreenBounds()), Str(Rect{222, 490, 422, 790}));
    decorator->PositionDialog(static_cast<XCanvasWindow*>(nullptr));
    decorator->Dispose();
}

}  // namespace
