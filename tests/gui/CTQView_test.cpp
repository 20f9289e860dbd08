// The map window's view: Tab toggles edit mode and the menu bar, taking
// the map's console edit lock (a lock held by a remote client asks alert
// 7135 first), a remote administrator taking the lock leaves edit mode,
// and the map's devices are inspector view lines with their names. The
// poll-interval placard (Option-click and the short intervals, the layout
// at 250 pixels), the summary bar's toggle, the zoom that fits the window
// to the map, and a link drawn toward an end left of or above the map's
// origin.
#include "CTQView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CLink.h"
#include "CNetworkID.h"
#include "CNetworkPane.h"
#include "CRouterPane.h"
#include "CNetworkServices.h"
#include "CPktDispatcher.h"
#include "CPlacard.h"
#include "CPollPopupPlacard.h"
#include "CScrollPane.h"
#include "CSummaryPane.h"
#include "CTQWindow.h"
#include "CRouter.h"
#include "CSwitchboard.h"
#include "CTQApp.h"
#include "CTQDoc.h"
#include "CTarnDispatcher.h"
#include "CTarnOpenMap.h"
#include "CTrapDispatcher.h"
#include "CWindow.h"
#include "RTQDoc.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"
#include "UInspectorViews.h"
#include "UMIB.h"
#include "XCanvasWindow.h"
#include "XEvents.h"
#include "XQtEventSource.h"
#include "XQtPort.h"
#include "../remote/support/Unconnected.h"
#include "support/DialogKit.h"
#include "support/MapDocumentFixture.h"
#include "support/FakePrefs.h"
#include "support/MapFixture.h"
#include "support/QtTestInput.h"
#include "support/QtTestMenus.h"

namespace {

constexpr SInt32 kQtKeyTab = 0x01000001;

class MapWindowView : public guitest::MapDocumentFixture {
protected:
    // A new map in its window, in front, with the named devices, in browse
    // mode (a new map opens in edit mode).
    CTQDoc* NewMap(std::initializer_list<std::pair<const char*, const char*>> devices) {
        CTQDoc* doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
        doc->NewFile();
        doc->GetView()->SetEditMode(FALSE);
        for (const auto& [address, name] : devices) {
            SKNodeAddr addr;
            SInt16 error = 0;
            EXPECT_TRUE(addr->SpecifyAddress(tqtest::MakeP(address).data(), &error));
            CRouter* device = doc->GetInternet()->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);
            EXPECT_NE(device, nullptr);
            if (device && name[0]) device->SetUserDefinedName(tqtest::MakeP(name).data());
        }
        doc->GetWindow()->Select();
        EXPECT_TRUE(qttest::WaitExposed(Canvas(doc)));
        SKIdleAllowed idle;
        for (int turn = 0; turn < 400 && app->FrontMostDocument() != doc; ++turn) gSwitchboard->ProcessEvent();
        EXPECT_EQ(app->FrontMostDocument(), doc);
        return doc;
    }
    static XCanvasWindow* Canvas(CTQDoc* doc) {
        return static_cast<XCanvasWindow*>(doc->GetWindow()->GetWindowPtr());
    }
    // Tab typed into the window, the events handled.
    // The loop takes one event a turn, and the queue may still hold what
    // earlier windows of the program posted: it turns until the key's
    // events are taken.
    static void Tab(CTQDoc* doc) {
        qttest::KeyClick(Canvas(doc), kQtKeyTab, 0);
        EXPECT_TRUE(Taken());
    }
    static std::string MapID(CTQDoc* doc) {
        char id[24];
        snprintf(id, sizeof id, "g%lx", static_cast<unsigned long>(doc->GetUniqueGraphID()));
        return id;
    }
    // The remote-access server's open map, as a client's opening makes it.
    static CTarnOpenMap* OpenRemotely(CTQDoc* doc) {
        CTarnOpenMap* map = gTarnDispatcher->NewTarnOpenMap(tqtest::MakeP(MapID(doc)).data());
        EXPECT_NE(map, nullptr);
        return map;
    }
    // The console (no connection) holds the lock.
    static bool ConsoleHolds(CTarnOpenMap* map) { return map->IsLocked() && map->GetLockOwner() == nullptr; }
    // The view made that wide, as its window's resizing does (the window
    // itself steps by 5 pixels).
    static void Resize(CTQView* view, SInt16 width) {
        const Rect wider = {0, 0, 0, SInt16(width - Width(view))};
        view->ChangeSize(&wider, FALSE);
    }
    // In window coordinates.
    static SInt32 Top(CPane* pane) {
        LongRect frame;
        pane->GetFrame(&frame);
        Rect r;
        pane->FrameToWindR(&frame, &r);
        return r.top;
    }
    static SInt16 Width(CPane* pane) {
        SInt16 w = 0, h = 0;
        pane->GetLengths(&w, &h);
        return w;
    }
    // What the inspector writes for it.
    static std::string Text(CPlacard* placard) { return placard->InspectedName(); }

};

// Tab enters and leaves edit mode: the map pane's tool, the placard's
// icon, the menu bar and the console's edit lock follow.
TEST_F(MapWindowView, TabTogglesEditModeTheMenuBarAndTheConsoleLock) {
    CTQDoc* doc = NewMap({});
    CTQView* view = doc->GetView();
    ASSERT_NE(view, nullptr);
    CTarnOpenMap* remote = OpenRemotely(doc);
    ASSERT_FALSE(view->IsEditMode());
    for (bool edit : {true, false, true}) {
        Tab(doc);
        EXPECT_EQ(bool(view->IsEditMode()), edit);
        EXPECT_EQ(view->GetMapPane()->GetTool(), edit ? CTQView::kToolEdit : CTQView::kToolBrowse);
        EXPECT_EQ(view->GetEditPlacard()->GetIconID(), edit ? CTQView::kIconEdit : CTQView::kIconBrowse);
        EXPECT_EQ(bool(app->IsEditModeMenuBar()), edit);
        EXPECT_EQ(bool(remote->IsLocked()), edit);
        EXPECT_EQ(ConsoleHolds(remote), edit);
    }
}

// A remote client holds the lock: Tab asks alert 7135 once, naming the map
// and the holder; Cancel keeps browse mode and the browse icon, Interrupt
// takes the lock from the client and enters edit mode.
TEST_F(MapWindowView, ALockHeldElsewhereAsksBeforeItIsInterrupted) {
    CTQDoc* doc = NewMap({});
    CTQView* view = doc->GetView();
    CTarnOpenMap* remote = OpenRemotely(doc);
    tarntest::Unconnected client;
    client.LogIn("ann"_p, FALSE);
    remote->SetLockOwner(client.itsConnection, "ann"_p);
    Str255 name;
    doc->GetName(name);

    struct Case {
        SInt16 answer;
        bool edit;
    };
    for (const Case& k : {Case{CTQView::kItemCancel, false}, Case{CTQView::kItemInterrupt, true}}) {
        guitest::AlertHook alerts({k.answer});
        Tab(doc);
        ASSERT_EQ(alerts.Lists(), std::vector<SInt16>({CTQView::kAlertInterruptLock})) << k.answer;
        EXPECT_EQ(alerts.alerts[0].texts[0], tqtest::P(name));
        // "user [address]"
        EXPECT_EQ(alerts.alerts[0].texts[1].rfind("ann", 0), 0u) << alerts.alerts[0].texts[1];
        EXPECT_EQ(alerts.alerts[0].message, "Would you like to interrupt the other connection?");
        EXPECT_EQ(bool(view->IsEditMode()), k.edit);
        EXPECT_EQ(view->GetEditPlacard()->GetIconID(), k.edit ? CTQView::kIconEdit : CTQView::kIconBrowse);
        EXPECT_EQ(bool(app->IsEditModeMenuBar()), k.edit);
        EXPECT_EQ(bool(remote->IsLockOwner(client.itsConnection)), !k.edit);
    }
    EXPECT_TRUE(ConsoleHolds(remote));
}

// A remote administrator forcing the lock away from the console takes the
// view out of edit mode and the menu bar back to browsing.
TEST_F(MapWindowView, ARemoteAdministratorForcingTheLockLeavesEditMode) {
    CTQDoc* doc = NewMap({});
    CTQView* view = doc->GetView();
    CTarnOpenMap* remote = OpenRemotely(doc);
    Tab(doc);
    ASSERT_TRUE(view->IsEditMode());
    // What the server does for the administrator's forced acquire.
    RTQDoc(doc->GetUniqueGraphID()).ConsoleLockReleased();
    EXPECT_FALSE(view->IsEditMode());
    EXPECT_FALSE(app->IsEditModeMenuBar());
    EXPECT_EQ(view->GetEditPlacard()->GetIconID(), CTQView::kIconBrowse);
    EXPECT_FALSE(remote->IsLocked());
}

// The map's devices are view lines of the window, with the device's name
// (its address when it has none), inside the map pane, which fills the
// window below the summary bar.
TEST_F(MapWindowView, TheMapsDevicesAreViewLinesWithTheirNames) {
    CTQDoc* doc = NewMap({{"127.0.0.1", "This Computer"}, {"127.0.0.2", "edge-gw"}, {"127.0.0.3", ""}});
    std::string text;
    UInspectorViews::AppendTree(1, doc->GetWindow(), &text);
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> devices;
    bool mapPane = false, summary = false;
    while (std::getline(lines, line)) {
        // A vertex's label follows its line.
        if (line.rfind("text 1 0 0 0 ", 0) == 0) continue;
        char cls[64];
        int top = 0, left = 0, bottom = 0, right = 0, used = 0;
        ASSERT_EQ(sscanf(line.c_str(), "view 1 %*d %63s %d %d %d %d%n", cls, &top, &left, &bottom, &right, &used), 5)
            << line;
        const std::string name = line.substr(size_t(used));
        if (std::string(cls) == "CRouterPane") devices.push_back(name);
        if (std::string(cls) == "CInterPaneUtil") mapPane = bottom > top && right > left;
        if (std::string(cls) == "CSummaryPane") summary = true;
    }
    EXPECT_TRUE(mapPane) << text;
    EXPECT_TRUE(summary) << text;
    EXPECT_EQ(devices, std::vector<std::string>({" This Computer", " edge-gw", " 127.0.0.3"})) << text;
}

// The poll placard's menu: an Option-click (or Ctrl+Shift) offers 10, 5
// and 1 seconds; the choice becomes the map's interval and the placard's
// text. A plain click keeps the short intervals while one of them (or 30
// seconds) is chosen, and takes them away once a longer one is.
TEST_F(MapWindowView, AnOptionClickOnThePollPlacardOffersTheShortIntervals) {
    CTQDoc* doc = NewMap({});
    CTQView* view = doc->GetView();
    CPollPopupPlacard* placard = view->GetPollPlacard();
    ASSERT_NE(placard, nullptr);
    EXPECT_EQ(view->GetPollIntervalPopup(), doc->GetInternet()->GetPollingInterval());
    doc->SetChanged(FALSE);

    auto downs = [](int n, SInt32 last) {
        std::vector<SInt32> keys(size_t(n), qttest::kKeyDown);
        keys.push_back(last);
        return keys;
    };
    struct Case {
        const char* name;
        SInt16 modifiers;
        std::vector<SInt32> keys;
        bool shortOffered;
        SInt32 seconds;
    } cases[] = {
        // Enabled items: No Polling, six hours, eight minutes, then 30 s.
        {"Option, 1 Second", SInt16(optionKey), downs(19, qttest::kKeyReturn), true, 1},
        {"plain, 1 s chosen: kept", 0, {qttest::kKeyEscape}, true, 1},
        {"Ctrl+Shift, 1 Minute", SInt16(cmdKey | shiftKey), downs(15, qttest::kKeyReturn), true, 60},
        {"plain, 1 min chosen: taken away", 0, {qttest::kKeyEscape}, false, 60},
        {"plain, 30 Seconds", 0, downs(16, qttest::kKeyReturn), false, 30},
        {"plain, 30 s chosen: none to take", 0, {qttest::kKeyEscape}, false, 30},
    };
    for (const Case& c : cases) {
        qttest::AnswerNextMenuByKeys(c.keys);
        placard->DoClick(Point{2, 2}, c.modifiers, 0);
        const std::vector<std::string> shown = qttest::AnsweredMenuItems();
        ASSERT_FALSE(shown.empty()) << c.name;
        // The enabled items: 16, and the three short intervals after "30 Seconds".
        const bool offered = shown.size() == 19 && shown[15] == "30 Seconds" && shown[16] == "10 Seconds" &&
                             shown[17] == "5 Seconds" && shown[18] == "1 Second";
        EXPECT_EQ(offered, c.shortOffered) << c.name;
        EXPECT_EQ(shown.back(), c.shortOffered ? "1 Second" : "30 Seconds") << c.name;
        EXPECT_EQ(doc->GetInternet()->GetPollingInterval(), c.seconds) << c.name;
        EXPECT_EQ(view->GetPollIntervalPopup(), c.seconds) << c.name;
    }
    EXPECT_TRUE(doc->GetChanged());
    EXPECT_EQ(Text(placard), "Poll Interval: 30 Seconds");
    // The model's interval changed from elsewhere (a remote client) shows.
    doc->GetInternet()->ChangePollingInterval(3600, true);
    EXPECT_EQ(view->GetPollIntervalPopup(), 3600);
    EXPECT_EQ(Text(placard), "Poll Interval: 1 Hour");
    // An interval no item has leaves the placard as it was.
    view->SetPollIntervalPopup(45);
    EXPECT_EQ(view->GetPollIntervalPopup(), 3600);
}

// At most 250 pixels wide the view takes the small layout: the placard 65
// pixels narrower with the interval alone, the scroll bar 65 wider; past
// 250 the long form comes back. Each step across the line moves 65 pixels
// once, however far the size moves.
TEST_F(MapWindowView, ThePollPlacardShortensAtTwoHundredAndFiftyPixels) {
    CTQDoc* doc = NewMap({});
    CTQView* view = doc->GetView();
    view->SetPollIntervalPopup(60);
    CPollPopupPlacard* placard = view->GetPollPlacard();
    CPane* bar = view->GetScrollPane()->GetHorizScrollBar()->GetBarPane();
    Resize(view, 500);
    ASSERT_FALSE(view->IsSmallWindowLayout());
    const SInt16 large = Width(placard);
    const SInt32 barLeft = bar->GetHEncl();
    struct Case {
        SInt16 viewWidth;
        bool small;
    } cases[] = {{400, false}, {251, false}, {250, true}, {200, true}, {251, false}, {180, true}, {700, false}};
    for (const Case& c : cases) {
        Resize(view, c.viewWidth);
        ASSERT_EQ(Width(view), c.viewWidth);
        EXPECT_EQ(bool(view->IsSmallWindowLayout()), c.small) << c.viewWidth;
        EXPECT_EQ(Width(placard), c.small ? large - 65 : large) << c.viewWidth;
        EXPECT_EQ(bar->GetHEncl(), c.small ? barLeft - 65 : barLeft) << c.viewWidth;
        const std::string text = Text(placard);
        EXPECT_EQ(text, c.small ? "1 Minute" : "Poll Interval: 1 Minute") << c.viewWidth;
    }
}

// The window's summary-bar button (document command 0x22220001) hides the
// bar, the map taking its room and keeping its scroll position, and shows
// it again at the height its buttons need.
TEST_F(MapWindowView, TheSummaryBarTogglesAndTheMapKeepsItsPlace) {
    CTQDoc* doc = NewMap({{"127.0.0.1", "This Computer"}});
    CTQView* view = doc->GetView();
    const SInt16 shown = view->GetSummaryHeight();
    ASSERT_GT(shown, 0);
    const SInt32 top = Top(view->GetScrollPane());
    LongPt position;
    view->GetMapPane()->GetPosition(&position);
    for (int round = 0; round < 2; ++round) {
        doc->DoCommand(CTQDoc::cmdToggleSummaryBar);
        EXPECT_EQ(view->GetSummaryHeight(), 0);
        EXPECT_FALSE(view->GetSummaryPane()->IsVisible());
        EXPECT_EQ(Top(view->GetScrollPane()), top - shown);
        LongPt now;
        view->GetMapPane()->GetPosition(&now);
        EXPECT_TRUE(now.v == position.v && now.h == position.h) << now.v << "," << now.h;

        doc->DoCommand(CTQDoc::cmdToggleSummaryBar);
        EXPECT_EQ(view->GetSummaryHeight(), shown);
        EXPECT_TRUE(view->GetSummaryPane()->IsVisible());
        EXPECT_EQ(Top(view->GetScrollPane()), top);
        view->GetMapPane()->GetPosition(&now);
        EXPECT_TRUE(now.v == position.v && now.h == position.h) << now.v << "," << now.h;
    }
}

// Zooming out fits the window to the map: the map's content with room for
// the scroll bars, and the summary bar. With Option (Alt) held the
// framework's standard size is taken instead.
TEST_F(MapWindowView, ZoomingFitsTheWindowToTheMap) {
    CTQDoc* doc = NewMap({{"127.0.0.1", "This Computer"}, {"127.0.0.2", "edge-gw"}});
    CTQView* view = doc->GetView();
    LongRect content;
    view->GetMapPane()->GetContentArea(&content);
    Rect standard;
    doc->GetWindow()->GetStandardRect(&standard);
    EXPECT_EQ(standard.top, 0);
    EXPECT_EQ(standard.left, 0);
    EXPECT_EQ(standard.right, content.right - content.left + 17);
    EXPECT_EQ(standard.bottom, content.bottom - content.top + view->GetSummaryHeight() + 17);
    // The map now starts at its content's top left.
    LongPt position;
    view->GetMapPane()->GetPosition(&position);
    EXPECT_EQ(position.h, content.left);
    EXPECT_EQ(position.v, content.top);

    constexpr SInt32 kQtKeyAlt = 0x01000023;
    constexpr UInt32 kQtAltModifier = 0x08000000;
    qttest::KeyPress(Canvas(doc), kQtKeyAlt, kQtAltModifier);
    Rect framework;
    doc->GetWindow()->GetStandardRect(&framework);
    qttest::KeyRelease(Canvas(doc), kQtKeyAlt, 0);
    Rect sizes;
    doc->GetWindow()->GetSizeRect(&sizes);
    EXPECT_EQ(framework.right, sizes.right);
    EXPECT_EQ(framework.bottom, sizes.bottom);
}

// A link's edge runs between the centres of its device and its network
// wherever they lie: with the network left of and above the map's origin,
// in view (the map scrolled there) or out of it up and to the left, or
// straight left, the window's pixels along the line (its inner three
// fifths, where no vertex covers it) are drawn, up to the pane's edge.
TEST_F(MapWindowView, ALinkIsDrawnTowardAnEndLeftOfOrAboveTheOrigin) {
    struct Case {
        const char* what;
        LongPt position;     // the map's scroll position (v, h)
        Point device, network;  // centres (v, h)
    };
    const Case cases[] = {
        {"in view, scrolled up and left", {-300, -400}, {100, 100}, {-150, -200}},
        {"out of view above and left", {0, 0}, {400, 400}, {-200, -300}},
        {"out of view to the left", {0, 0}, {300, 400}, {300, -500}},
    };
    tqtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTQDoc* doc = NewMap({{"127.0.0.1", "This Computer"}});
        CInterPaneUtil* pane = doc->GetView()->GetMapPane();
        CRouter* device = static_cast<CRouterPane*>(pane->GetNthVertex(1))->GetRouter();
        CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x0A000000u, 0u, 0xFFFFFF00u);
        CLink* link = doc->GetInternet()->CreateLink(device, id, 4);
        id->Dispose();
        ASSERT_NE(link, nullptr);
        pane->ScrollTo(&c.position, FALSE);
        pane->LookupRouter(device)->SetCenter(c.device.h, c.device.v);
        pane->LookupNetwork(link->GetNetwork())->SetCenter(c.network.h, c.network.v);
        pane->Refresh();
        {
            SKIdleAllowed idle;
            for (int turn = 0; turn < 20; ++turn) gSwitchboard->ProcessEvent();
        }
        const std::string shot = dir.File("window.png");
        ASSERT_TRUE(Canvas(doc)->SaveImage(shot.c_str()));
        const std::unique_ptr<XQtPort> drawn(XQtPort::NewFromFile(shot.c_str()));
        ASSERT_TRUE(drawn);
        LongRect aperture;
        pane->GetAperture(&aperture);
        Rect shown;
        pane->FrameToWindR(&aperture, &shown);
        Point a, b;
        const LongPt from = {c.device.v, c.device.h}, to = {c.network.v, c.network.h};
        pane->FrameToWind(&from, &a);
        pane->FrameToWind(&to, &b);
        int looked = 0, dark = 0;
        for (int k = 0; k <= 30; ++k) {
            const double t = 0.2 + 0.6 * k / 30;
            const SInt16 h = SInt16(std::lround(a.h + t * (b.h - a.h))), v = SInt16(std::lround(a.v + t * (b.v - a.v)));
            if (h < shown.left + 1 || v < shown.top + 1 || h >= shown.right - 1 || v >= shown.bottom - 1) continue;
            ++looked;
            bool any = false;
            for (SInt16 y = SInt16(v - 1); y <= v + 1; ++y)
                for (SInt16 x = SInt16(h - 1); x <= h + 1; ++x) {
                    RGBColor pixel;
                    drawn->GetCPixel(x, y, &pixel);
                    any = any || (pixel.red < 0x8000 && pixel.green < 0x8000 && pixel.blue < 0x8000);
                }
            dark += any;
        }
        EXPECT_GE(looked, 10);
        EXPECT_EQ(dark, looked) << "of the line from " << a.h << "," << a.v << " to " << b.h << "," << b.v;
        doc->SetChanged(FALSE);
        ASSERT_TRUE(doc->Close(FALSE));
    }
}

}  // namespace
