// Menus drawn by a pane: the generic procedure hands the window system's
// messages to the one registered definition; a pane menu popped up while
// the button is held shows the pane's pixels, finds items through its
// hiliter, and is torn off into its director's window when the mouse is
// dragged away from it and let go.
#include "CPaneMDEF.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "CApplication.h"
#include "CDesktop.h"
#include "CDirector.h"
#include "CPane.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XEvents.h"
#include "XMenus.h"
#include "XQtEventSource.h"
#include "support/FunctionChore.h"
#include "support/QtTestInput.h"

namespace {

enum : SInt16 { kPaneMenuDef = 101, kPaneMenuID = 530 };

// The base definition: what it answers for each message.
TEST(MenuDefProc, TheGenericProcedureRoutesMessagesToTheOneRegisteredDefinition) {
    EXPECT_EQ(GetMenuDefProc(kPaneMenuDef), nullptr);
    auto* def = New<CMenuDefProc>(&CMenuDefProc::IMenuDefProc, SInt16(kPaneMenuDef));
    EXPECT_EQ(CMenuDefProc::GetRegistered(), def);
    XMenuDefProc proc = GetMenuDefProc(kPaneMenuDef);
    ASSERT_NE(proc, nullptr);
    MenuHandle menu = NewMenu(kPaneMenuID, "Pane");
    Rect r = {0, 0, 0, 0};
    EXPECT_EQ(proc(kMenuSizeMsg, menu, &r, Point{0, 0}, nullptr), 0);
    EXPECT_EQ(menu->width, 25);
    EXPECT_EQ(menu->height, 25);
    SInt16 item = 1;
    proc(kMenuPopUpMsg, menu, &r, Point{40, 30}, &item);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.bottom, 65);
    EXPECT_EQ(r.right, 55);
    MenuTrackingData tracking;
    proc(kMenuFindItemMsg, menu, &r, Point{50, 40}, &tracking);
    EXPECT_EQ(tracking.itemSelected, 0);
    EXPECT_EQ(proc(kMenuThemeSavvyMsg, menu, &r, Point{0, 0}, nullptr), 0x7473);
    for (SInt16 message : {SInt16(kMenuInitMsg), SInt16(kMenuDisposeMsg), SInt16(42)})
        EXPECT_EQ(proc(message, menu, &r, Point{0, 0}, nullptr), 0) << message;
    def->ChooseItem(menu, &r, Point{50, 40}, &item);
    EXPECT_EQ(item, 0);

    // A second one while the first is registered fails; the first stays.
    EXPECT_ASSERTION(New<CMenuDefProc>(&CMenuDefProc::IMenuDefProc, SInt16(102)), "cMenuDef == NULL");
    EXPECT_EQ(CMenuDefProc::GetRegistered(), def);
    EXPECT_EQ(GetMenuDefProc(102), nullptr);
    def->Dispose();
    EXPECT_EQ(CMenuDefProc::GetRegistered(), nullptr);
    EXPECT_EQ(GetMenuDefProc(kPaneMenuDef), nullptr);
    // Without a definition the menu is no pane menu: nothing pops up.
    menu->definitionID = kPaneMenuDef;
    EXPECT_EQ(PopUpDrawnMenu(menu, 10, 10, 1), 0);
    DisposeMenu(menu);
}

// An exception inside a definition never reaches the window system.
TEST(MenuDefProc, AnExceptionInsideADefinitionIsLoggedAndAnswersNothing) {
    class ThrowingDef : public CMenuDefProc {
    public:
        void SizeMenu(MenuHandle) override { XThrow(kErrParam); }

    protected:
        ~ThrowingDef() override = default;
    };
    auto* def = New<ThrowingDef>(&ThrowingDef::IMenuDefProc, SInt16(kPaneMenuDef));
    MenuHandle menu = NewMenu(kPaneMenuID, "Pane");
    Rect r = {0, 0, 0, 0};
    tqtest::CapturingDebug debug;
    EXPECT_EQ(CMenuDefProc::GenericProc(kMenuSizeMsg, menu, &r, Point{0, 0}, nullptr), 0);
    EXPECT_FALSE(debug.itsText.empty());
    DisposeMenu(menu);
    def->Dispose();
}

// Where the window lands relative to the mouse: grabbed by thirds of the
// menu's size; the tear region starts more than 10 pixels outside the
// menu and never covers the top 20 pixels of the screen.
TEST(PaneMenuDef, TheGrabOffsetGoesByThirdsAndTheTearRegionKeepsItsDistance) {
    struct Offset {
        SInt16 at, length, offset;
    } offsets[] = {{0, 90, 0}, {29, 90, 0}, {30, 90, 45}, {59, 90, 45}, {60, 90, 90}, {200, 90, 90}, {-5, 90, 0}};
    for (const Offset& o : offsets) EXPECT_EQ(CPaneMDEF::GrabOffset(o.at, o.length), o.offset) << o.at;

    qttest::Source();
    auto* pane = New<CPane>([](CPane* p) { p->IPane(nullptr, nullptr, 90, 60, 0, 0, sizingFollowLeft, sizingFollowTop); });
    auto* director = New<CDirector>(&CDirector::IDirector, static_cast<CDirectorOwner*>(nullptr));
    auto* def = New<CPaneMDEF>(&CPaneMDEF::IPaneMDEF, SInt16(kPaneMenuDef), static_cast<CPane*>(pane),
                               static_cast<CDirector*>(director), static_cast<RMenuHiliter*>(nullptr));
    const Rect menu = {100, 100, 160, 190};
    struct Tear {
        Point p;
        Boolean tears;
    } tears[] = {
        {{130, 150}, FALSE},  // inside
        {{130, 200}, FALSE},  // 10 to the right: still near
        {{130, 201}, TRUE},   {{171, 150}, TRUE}, {{130, 89}, TRUE}, {{89, 150}, TRUE},
        {{20, 150}, FALSE},   // over the menu bar's strip
        {{21, 150}, TRUE},
    };
    for (const Tear& t : tears) EXPECT_EQ(def->PtInTearRgn(t.p, &menu), t.tears) << t.p.v << "," << t.p.h;
    MenuHandle handle = NewMenu(kPaneMenuID, "Pane");
    def->SizeMenu(handle);
    EXPECT_EQ(handle->width, 90);
    EXPECT_EQ(handle->height, 60);
    // Without a hiliter a release inside chooses item 1, outside none.
    SInt16 item = -1;
    Rect r = menu;
    def->ChooseItem(handle, &r, Point{130, 150}, &item);
    EXPECT_EQ(item, 1);
    def->ChooseItem(handle, &r, Point{300, 300}, &item);
    EXPECT_EQ(item, 0);
    EXPECT_FALSE(def->DidTearOff());  // the button is not held
    DisposeMenu(handle);
    def->Dispose();
    director->Dispose();
    pane->Dispose();
}

// The items of the pane: two halves, left 1 and right 2.
class HalvesHiliter : public RMenuHiliter {
public:
    SInt16 ChooseItem(Point point) override { return point.h < 60 ? 1 : 2; }
    SInt16 FindItem(Point point, Rect* itemRect) override {
        *itemRect = point.h < 60 ? Rect{0, 0, 80, 60} : Rect{0, 60, 80, 120};
        return ChooseItem(point);
    }
    void HiliteItem(SInt16 item, Boolean on) override { shown.push_back(on ? item : SInt16(-item)); }
    std::vector<SInt16> shown;
};

class PaneMenuDirector : public CDirector {
public:
    void IPaneMenuDirector(CDirectorOwner* owner) {
        IDirector(owner);
        itsWindow = New<CWindow>([this](CWindow* w) { w->IWindow(128, FALSE, gDesktop, this); });
        pane = New<CPane>([this](CPane* p) {
            p->IPane(itsWindow, this, 120, 80, 0, 0, sizingFollowLeft, sizingFollowTop);
        });
    }
    CPane* pane = nullptr;

protected:
    ~PaneMenuDirector() override = default;
};

class PaneMenuDesktop : public CDesktop {
public:
    std::function<void()> onClick;
    void DispatchClick(EventRecord* event) override {
        at = event->where;
        if (onClick) onClick();
    }
    Point at = {0, 0};

protected:
    ~PaneMenuDesktop() override = default;
};

class PaneMenuApp : public CApplication {
protected:
    ~PaneMenuApp() override = default;
    void MakeDesktop() override { gDesktop = New<PaneMenuDesktop>(&PaneMenuDesktop::IDesktop, this); }
};

// A pane menu popped up by a click: let go over it, it answers the item
// under the mouse; dragged well away from it and let go, its director's
// window comes up at the drop point, grabbed where the mouse left the
// menu (here past its right edge, half-way down: the window's right edge
// and middle at the mouse).
TEST(PaneMenuDef, ATornOffPaneMenuAppearsAtTheDropPoint) {
    qttest::Source();
    XCanvasWindow source("Pane menu test", 200, 150);
    auto* app = New<PaneMenuApp>(&PaneMenuApp::IApplication, FourCC("TQpm"));
    source.Show();
    ASSERT_TRUE(qttest::WaitExposed(&source));
    auto* desktop = static_cast<PaneMenuDesktop*>(gDesktop);
    auto* director = New<PaneMenuDirector>(&PaneMenuDirector::IPaneMenuDirector, static_cast<CDirectorOwner*>(app));
    HalvesHiliter hiliter;
    auto* def = New<CPaneMDEF>(&CPaneMDEF::IPaneMDEF, SInt16(kPaneMenuDef), director->pane,
                               static_cast<CDirector*>(director), static_cast<RMenuHiliter*>(&hiliter));
    MenuHandle menu = NewMenu(kPaneMenuID, "Pane");
    menu->definitionID = kPaneMenuDef;

    std::vector<SInt32> choices;
    // The torn-off window as it shows before the quit takes it.
    Rect torn = {0, 0, 0, 0};
    Boolean tornShown = FALSE;
    auto outlineShown = [] {
        for (XCanvasWindow* w : XCanvasWindow::AllWindows())
            if (w->GetWindowClass() == kHelpWindowClass && w->IsVisible()) return true;
        return false;
    };
    int clicks = 0;
    desktop->onClick = [&] {
        ++clicks;
        const Point at = desktop->at;
        if (clicks == 1) {
            // Over the right half, then let go there.
            qttest::MoveWhen(&source, 50 + 90, 40 + 20, [&] { return menu->open; });
            qttest::ReleaseWhen(&source, qttest::kLeft, 50 + 90, 40 + 20,
                                [&] { return !hiliter.shown.empty(); });
        } else {
            // Past the right edge (more than 10 pixels), half-way down;
            // dropped far below and to the right.
            qttest::MoveWhen(&source, 50 + 120 + 30, 40 + 40, [&] { return menu->open; });
            qttest::ReleaseWhen(&source, qttest::kLeft, 500, 300, outlineShown);
        }
        SInt16 chosenMenu = 0, chosenItem = 0;
        PopUpMenuSelect(menu, at, &chosenMenu, &chosenItem);
        choices.push_back((SInt32(chosenMenu) << 16) | UInt16(chosenItem));
    };
    // Each press waits for the one before to be done with, and the quit for
    // the torn-off window to show (a loaded machine takes many turns to
    // get there); a run that never gets there quits after 30 seconds and
    // fails below.
    size_t presses = 0;
    int shownTurns = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto* idle = New<FunctionChore>(&FunctionChore::IFunctionChore, std::function<void()>([&] {
                                        if (presses == choices.size() && presses < 2) {
                                            ++presses;
                                            qttest::Press(&source, qttest::kLeft, 0, 50, 40);
                                        }
                                        // A few turns more for the window's move.
                                        if (choices.size() == 2 && director->GetWindow()->IsVisible()) ++shownTurns;
                                        if (shownTurns == 10 || std::chrono::steady_clock::now() > giveUp) {
                                            director->GetWindow()->GetContentRect(&torn);
                                            tornShown = director->GetWindow()->IsVisible();
                                            gApplication->RequestQuit();
                                        }
                                    }));
    app->AssignIdleChore(idle);
    app->Run();
    app->CancelIdleChore(idle);
    CObject::ForgetCObject(&idle);

    const Rect content = source.GetScreenBounds();
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0], (SInt32(kPaneMenuID) << 16) | 2);
    EXPECT_EQ(hiliter.shown.front(), 2);
    EXPECT_EQ(choices[1], 0);
    EXPECT_TRUE(def->DidTearOff());
    EXPECT_TRUE(tornShown);
    EXPECT_EQ(torn.left, content.left + 500 - 120);
    EXPECT_EQ(torn.top, content.top + 300 - 40);
    EXPECT_FALSE(outlineShown());
    DisposeMenu(menu);
    def->Dispose();
    CObject::ForgetCObject(&app);
}

// Where a torn-off window lands is pulled onto the screen under the drop
// point; one above the screen's top comes down 30 pixels below it (room
// for its title bar).
TEST(PaneMenuDef, ATornOffWindowIsPulledOntoTheScreen) {
    qttest::Source();
    XCanvasWindow::SetScreenRectsForTesting({Rect{0, 0, 600, 800}});
    auto* app = New<PaneMenuApp>(&PaneMenuApp::IApplication, FourCC("TQpm"));
    auto* director = New<PaneMenuDirector>(&PaneMenuDirector::IPaneMenuDirector, static_cast<CDirectorOwner*>(app));
    auto* def = New<CPaneMDEF>(&CPaneMDEF::IPaneMDEF, SInt16(kPaneMenuDef), director->pane,
                               static_cast<CDirector*>(director), static_cast<RMenuHiliter*>(nullptr));
    struct Case {
        Point drop;
        SInt16 dh, dv;
        Point at;  // the content's top-left, pane 120 x 80
    } cases[] = {
        {{300, 400}, 120, 40, {260, 280}},
        {{300, 50}, 120, 40, {260, 0}},    // past the left edge
        {{300, 790}, 0, 40, {260, 680}},   // past the right edge
        {{10, 400}, 60, 40, {30, 340}},    // above the top
        {{590, 400}, 60, 0, {520, 340}},   // past the bottom
    };
    for (const Case& c : cases) {
        def->DoTearOff(c.drop, c.dh, c.dv);
        app->EventProcessed();  // the urgent chore moves the window
        Rect content;
        director->GetWindow()->GetContentRect(&content);
        EXPECT_EQ(content.top, c.at.v) << c.drop.v << "," << c.drop.h;
        EXPECT_EQ(content.left, c.at.h) << c.drop.v << "," << c.drop.h;
    }
    EXPECT_TRUE(def->DidTearOff());
    def->Dispose();
    CObject::ForgetCObject(&app);
    XCanvasWindow::SetScreenRectsForTesting({});
}

}  // namespace
