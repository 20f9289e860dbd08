// The map window's view: Tab toggles edit mode and the menu bar, taking
// the map's console edit lock (a lock held by a remote client asks alert
// 7135 first), a remote administrator taking the lock leaves edit mode,
// and the map's devices are inspector view lines with their names.
#include "CTQView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CNetworkServices.h"
#include "CPktDispatcher.h"
#include "CPlacard.h"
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
#include "../remote/support/Unconnected.h"
#include "support/DialogKit.h"
#include "support/MapDocumentFixture.h"
#include "support/FakePrefs.h"
#include "support/MapFixture.h"
#include "support/QtTestInput.h"

namespace {

constexpr SInt32 kQtKeyTab = 0x01000001;

class MapWindowView : public guitest::MapDocumentFixture {
protected:
    // A new map in its window, in front, with the named devices.
    CTQDoc* NewMap(std::initializer_list<std::pair<const char*, const char*>> devices) {
        CTQDoc* doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
        doc->NewFile();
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
    static void Tab(CTQDoc* doc) {
        qttest::KeyClick(Canvas(doc), kQtKeyTab, 0);
        SKIdleAllowed idle;
        for (int turn = 0; turn < 20; ++turn) gSwitchboard->ProcessEvent();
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

}  // namespace
