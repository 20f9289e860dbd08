// The application's commands and menus: the browse and edit menu bars and
// what each enables, the command table, Suspend Paging's question, a URL
// that cannot be launched, the look-ups by instance id and the walk of
// "Find Again" across maps.
#include "CTQApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CAboutBoxDialog.h"
#include "CClipboard.h"
#include "CDesktop.h"
#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CEventLogWindowList.h"
#include "CGenericDoc.h"
#include "CList.h"
#include "CICMPSocket.h"
#include "CMenuBartender.h"
#include "CNetworkServices.h"
#include "CSoundNotifier.h"
#include "CUser.h"
#include "CSwitchboard.h"
#include "CWindow.h"
#include "XCanvasWindow.h"
#include "NullMapDoc.h"
#include "TestSupport.h"
#include "XApplicationFlags.h"
#include "XMemory.h"
#include "XMenus.h"
#include "support/DialogKit.h"
#include "support/MenuItems.h"
#include "support/QtTestInput.h"

namespace {

// The program's application with the framework's start only: its menus,
// no server core.
class CommandsTestApp : public CTQApp {
public:
    void ICommandsTestApp() { IGenericApp(kCreator, -1); }
    void Dispose() override {
        CObject::ForgetCObject(&itsMapDocuments);
        CTQApp::Dispose();
    }

protected:
    ~CommandsTestApp() override = default;
};

// A map with a name and a main graph id, which keeps the chart titles it
// was asked for.
class CommandsTestMap : public tqtest::NullMapDoc {
public:
    void ICommandsTestMap(const char* name, UInt32 graphID) {
        IDirectorOwner(nullptr);
        itsMapName = name;
        itsGraphID = graphID;
    }
    void GetName(unsigned char* name) override {
        name[0] = UInt8(itsMapName.size());
        memcpy(name + 1, itsMapName.data(), itsMapName.size());
    }
    UInt32 GetUniqueGraphID() override { return itsGraphID; }
    CStripChartWindow* FindChartByTitle(const unsigned char* title) override {
        askedTitles.push_back(tqtest::P(title));
        return nullptr;
    }
    std::vector<std::string> askedTitles;

protected:
    ~CommandsTestMap() override = default;

private:
    std::string itsMapName;
    UInt32 itsGraphID = 0;
};

// A framework document with a window of its own, in the application's
// list.
class CommandsTestDoc : public CGenericDoc {
public:
    void ICommandsTestDoc(CGenericApp* app) {
        IGenericDoc(app);
        NewFile();
    }
    void BuildWindow() override {
        itsWindow = New<CWindow>([&](CWindow* w) { w->IWindow(1, FALSE, gDesktop, this); });
    }

protected:
    ~CommandsTestDoc() override = default;
};

class AppCommands : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        app = New<CommandsTestApp>(&CommandsTestApp::ICommandsTestApp);
        gGopher = app;
    }
    void TearDown() override {
        for (CommandsTestMap* map : maps) {
            app->RemoveMapDocument(map);
            map->Dispose();
        }
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }
    // The ids of the menus in the bar, left to right.
    static std::vector<SInt16> Bar() {
        std::vector<SInt16> ids;
        for (MenuHandle menu : GetMenuBarMenus())
            if (!menu->submenu) ids.push_back(menu->id);
        return ids;
    }
    static const XMenuItem* Item(SInt32 command) { return guitest::MenuItemOf(command); }
    static bool Enabled(SInt32 command) { return guitest::MenuItemEnabled(command); }
    static bool Checked(SInt32 command) { return guitest::MenuItemChecked(command); }
    CommandsTestMap* AddMap(const char* name, UInt32 graphID) {
        CommandsTestMap* map = New<CommandsTestMap>(&CommandsTestMap::ICommandsTestMap, name, graphID);
        app->AddMapDocument(map);
        maps.push_back(map);
        return map;
    }

    CommandsTestApp* app = nullptr;
    std::vector<CommandsTestMap*> maps;
};

}  // namespace

// The browse bar holds the empty Layout and Display menus; editing swaps
// in 131 and 132 before Window, and asking twice changes the bar once (the
// second asks the bartender for nothing). Without a map window the map's commands
// stay disabled in both bars, and so do the windows of later issues; the
// application's own switches are enabled.
TEST_F(AppCommands, BrowseAndEditBarsEnableOnlyWhatTheApplicationHandles) {
    const std::vector<SInt16> browse = {1, 2, 3, 136, 140, 141, 129};
    const std::vector<SInt16> edit = {1, 2, 3, 136, 131, 132, 129};
    EXPECT_EQ(Bar(), browse);
    app->DoShowDebug();
    struct Bars {
        Boolean edit;
        std::vector<SInt16> bar;
    } bars[] = {{TRUE, edit}, {TRUE, edit}, {FALSE, browse}, {FALSE, browse}};
    const UInt32 uses = CMenuBartender::kUseCountMask;
    auto* bartender = static_cast<CMenuBartender*>(gBartender);
    UInt32 lastUses[2] = {0, 0};
    Boolean lastEdit = FALSE;
    for (const Bars& b : bars) {
        app->SetEditModeMenuBar(b.edit);
        const UInt32 nowUses[2] = {bartender->GetMenuFlags(131) & uses, bartender->GetMenuFlags(140) & uses};
        if (b.edit == lastEdit) {
            EXPECT_EQ(nowUses[0], lastUses[0]);
            EXPECT_EQ(nowUses[1], lastUses[1]);
        }
        lastUses[0] = nowUses[0];
        lastUses[1] = nowUses[1];
        lastEdit = b.edit;
        EXPECT_EQ(app->IsEditModeMenuBar(), b.edit);
        std::vector<SInt16> shown = Bar();
        shown.erase(std::remove(shown.begin(), shown.end(), SInt16(128)), shown.end());
        EXPECT_EQ(shown, b.bar);

        gBartender->UpdateAllMenus();
        const SInt32 enabled[] = {2,    3,    1,    7007, 7010, 3001, 3002,   3003, 3004, 3013,
                                  3008, 3009, 3010, 3014, 3021, 221011, 257, 7020};
        for (SInt32 command : enabled) EXPECT_TRUE(Enabled(command)) << command << (b.edit ? " edit" : " browse");
        const SInt32 disabled[] = {5,    6,    9,    7001, 7023, 7014, 7040, 9200, 9201, 7006,
                                   4101, 4201, 4301, 5002, 8000, 7021, 7022};
        for (SInt32 command : disabled) EXPECT_FALSE(Enabled(command)) << command << (b.edit ? " edit" : " browse");
    }
}

// With the event logs' windows made, Window > Event Logs shows the first,
// and the Event Logs menu lists each log's window but the Debug log's, its
// items with the keys 1, 2... and showing their windows.
TEST_F(AppCommands, TheEventLogsMenuListsTheLogWindowsAndShowsThem) {
    tqtest::TempDir dir;
    CEventLogFile::SetLogFolderOverride(dir.File("logs").c_str());
    struct Logs {
        ~Logs() {
            CEventLogWindowList::DisposeEventWindowList();
            CEventLogFileList::DisposeEventLogList();
            CEventLogFile::ForgetLogFolder();
            CEventLogFile::SetLogFolderOverride(nullptr);
        }
    } logs;
    CEventLogFileList::InitEventLogList();
    CEventLogWindowList::InitEventWindowList(app);
    ASSERT_TRUE(gEventWindowList);
    gBartender->UpdateAllMenus();
    EXPECT_TRUE(Enabled(4201));
    std::vector<std::string> titles;
    std::string keys;
    for (const XMenuItem& item : GetMenuHandle(148)->items) {
        titles.push_back(item.text);
        keys.push_back(item.commandKey);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Event Log", "Outages"}));
    EXPECT_EQ(keys, "12");

    app->DoCommand(-(148 * 65536 + 2));
    EXPECT_TRUE(gEventWindowList->FindLogWindow("Outages"_p)->IsVisible());
    EXPECT_FALSE(gEventWindowList->FindLogWindow("Event Log"_p)->IsVisible());
    app->DoCommand(4201);
    EXPECT_TRUE(gEventWindowList->FindLogWindow("Event Log"_p)->IsVisible());
    app->DoShowDebug();
    EXPECT_TRUE(gEventWindowList->FindLogWindow("Debug"_p)->IsVisible());
    app->DoHideDebug();
    EXPECT_FALSE(gEventWindowList->FindLogWindow("Debug"_p)->IsVisible());
}

// Each switch of the command table toggles its setting, and the menu's
// check mark or text follows at the next update.
TEST_F(AppCommands, EachSwitchTogglesItsSettingAndItsItemFollows) {
    app->DoShowDebug();
    struct Case {
        SInt32 command;
        bool (*read)();
    } cases[] = {
        {3001, [] { return (gDebugFlags & 0x04) != 0; }},
        {3002, [] { return (gDebugFlags & 0x08) != 0; }},
        {3003, [] { return (gDebugFlags & 0x10) != 0; }},
        {3004, [] { return (gDebugFlags & 0x40) != 0; }},
        {3013, [] { return (gDebugFlags & 0x80) != 0; }},
        {3008, [] { return bool(CICMPSocket::GetICMPLoopback()); }},
        {3009, [] { return bool(CNetworkServices::cDDPEnabled); }},
        {3010, [] { return bool(CNetworkServices::cUDPEnabled); }},
    };
    const UInt32 flags = gDebugFlags;
    for (const Case& c : cases) {
        const bool before = c.read();
        app->DoCommand(c.command);
        EXPECT_EQ(c.read(), !before) << c.command;
        gBartender->UpdateAllMenus();
        EXPECT_EQ(Checked(c.command), !before) << c.command;
        app->DoCommand(c.command);
        EXPECT_EQ(c.read(), before) << c.command;
    }
    EXPECT_EQ(gDebugFlags, flags);

    ASSERT_TRUE(CSoundNotifier::IsSoundOn());
    app->DoCommand(7007);
    gBartender->UpdateAllMenus();
    EXPECT_FALSE(CSoundNotifier::IsSoundOn());
    EXPECT_EQ(Item(7007)->text, "Resume Sounds");
    EXPECT_EQ(Item(7007)->icon, 362 - 256);
    app->DoCommand(7007);
    gBartender->UpdateAllMenus();
    EXPECT_EQ(Item(7007)->text, "Suspend Sounds");
    EXPECT_EQ(Item(7007)->icon, 361 - 256);
}

// Suspend Paging asks first (alert 7133): Cancel leaves paging on and the
// item as it was, OK turns it off; Resume Paging asks nothing.
TEST_F(AppCommands, SuspendPagingAsksAndCancelLeavesPagingOn) {
    CUser::SetPagingEnabled(TRUE);
    {
        guitest::AlertHook alerts({2});
        app->DoCommand(7010);
        EXPECT_EQ(alerts.Lists(), std::vector<SInt16>{7133});
    }
    gBartender->UpdateAllMenus();
    EXPECT_TRUE(CUser::IsPagingEnabled());
    EXPECT_EQ(Item(7010)->text, "Suspend Paging...");
    {
        guitest::AlertHook alerts({1});
        app->DoCommand(7010);
        EXPECT_EQ(alerts.Lists(), std::vector<SInt16>{7133});
    }
    gBartender->UpdateAllMenus();
    EXPECT_FALSE(CUser::IsPagingEnabled());
    EXPECT_EQ(Item(7010)->text, "Resume Paging");
    {
        guitest::AlertHook alerts(std::vector<SInt16>{});
        app->DoCommand(7010);
        EXPECT_TRUE(alerts.Lists().empty());
    }
    EXPECT_TRUE(CUser::IsPagingEnabled());
}

// A URL the launcher refuses (string list 800's first item is a word, not
// a URL) gives note alert 7102 with the error; "Yes" puts the text on the
// clipboard, "No" leaves the clipboard alone.
TEST_F(AppCommands, AURLThatCannotBeLaunchedIsOfferedForTheClipboard) {
    ASSERT_NE(gClipboard, nullptr);
    Handle before = XNewHandle(3);
    memcpy(*before, "old", 3);
    gClipboard->PutData(FourCC("TEXT"), before, TRUE);
    XDisposeHandle(before);
    auto clipboardText = [] {
        Handle h = nullptr;
        if (!gClipboard->GetData(FourCC("TEXT"), &h) || !h) return std::string();
        std::string text(*h, size_t(XGetHandleSize(h)));
        XDisposeHandle(h);
        return text;
    };
    for (SInt16 answer : {2, 1}) {
        guitest::AlertHook alerts({answer});
        app->DoLaunchURL(800);
        ASSERT_EQ(alerts.Lists(), std::vector<SInt16>{7102});
        EXPECT_EQ(alerts.alerts[0].texts[0], "-50");
        EXPECT_EQ(clipboardText(), answer == 1 ? "SNMP" : "old");
    }
}

// A map is named by "g" and its main graph's id in lower-case hexadecimal,
// exactly, or by its name in any case; a chart by "<map>:<title>", split
// at the first colon.
TEST_F(AppCommands, MapsAreFoundByGraphIdOrNameAndChartsByMapAndTitle) {
    CommandsTestMap* backbone = AddMap("Backbone", 0x1a2b);
    CommandsTestMap* gateway = AddMap("gateway", 0x5);
    CommandsTestMap* hexName = AddMap("gff", 0x9);
    struct Case {
        const char* id;
        CommandsTestMap* map;
    } cases[] = {
        {"g1a2b", backbone}, {"G1A2B", nullptr}, {"g1A2B", nullptr}, {"g01a2b", nullptr},
        {"gateway", gateway}, {"GATEWAY", gateway}, {"g5", gateway},     {"gff", hexName},
        {"GFF", hexName},    {"g9", hexName},      {"", nullptr},        {"Backbone ", nullptr},
    };
    for (const Case& c : cases) {
        Str255 id;
        id[0] = UInt8(strlen(c.id));
        memcpy(id + 1, c.id, id[0]);
        CTQMapDoc* found = app->FindDocumentInstance(id);
        EXPECT_EQ(found, static_cast<CTQMapDoc*>(c.map)) << c.id;
    }
    EXPECT_EQ(app->FindChartInstance("gateway"_p), nullptr);
    EXPECT_TRUE(gateway->askedTitles.empty());
    app->FindChartInstance("GATEWAY:Traffic: in"_p);
    EXPECT_EQ(gateway->askedTitles, std::vector<std::string>{"Traffic: in"});
    app->FindChartInstance("nowhere:Traffic"_p);
    EXPECT_TRUE(backbone->askedTitles.empty() && hexName->askedTitles.empty());
}

// The walk starts at the front document (or, for the next map, the one
// after it, never coming back to the front one), goes on in list order and
// wraps from the last to the first; with one map, the next map is none.
TEST_F(AppCommands, FindAgainWalksFromTheMapAfterTheFrontOneAndWraps) {
    CommandsTestDoc* docs[3];
    for (CommandsTestDoc*& doc : docs) doc = New<CommandsTestDoc>(&CommandsTestDoc::ICommandsTestDoc, app);
    // The documents by their place in the list, "A" to "C".
    static std::vector<CDirector*> listed;
    listed.clear();
    for (SInt32 i = 1; i <= app->GetNumDocuments(); ++i) listed.push_back(app->NthDocument(i));
    ASSERT_EQ(listed.size(), 3u);
    for (int i = 0; i < 3; ++i) docs[i] = static_cast<CommandsTestDoc*>(listed[size_t(i)]);
    for (int i : {0, 2, 1}) {
        docs[i]->GetWindow()->Select();
        ASSERT_TRUE(qttest::WaitExposed(static_cast<XCanvasWindow*>(docs[i]->GetWindow()->GetWindowPtr())));
    }
    SKIdleAllowed idle;
    for (int turn = 0; turn < 400 && app->FrontMostDocument() != docs[1]; ++turn) gSwitchboard->ProcessEvent();
    ASSERT_EQ(app->FrontMostDocument(), docs[1]);
    static std::string visited;
    auto record = [](CObject* doc, SInt32 stopAt) {
        const auto at = std::find(listed.begin(), listed.end(), dynamic_cast<CDirector*>(doc));
        visited += char('A' + (at - listed.begin()));
        return Boolean(SInt32(visited.size()) == stopAt);
    };
    struct Case {
        Boolean next;
        SInt32 stopAt;  // the visit that passes; 0: none does
        std::string visits;
        CGenericDoc* found;
    } cases[] = {
        {FALSE, 0, "BCA", nullptr},
        {FALSE, 3, "BCA", docs[0]},
        {TRUE, 0, "CA", nullptr},
        {TRUE, 2, "CA", docs[0]},
        {TRUE, 1, "C", docs[2]},
    };
    for (const Case& c : cases) {
        visited.clear();
        EXPECT_EQ(app->FindDocumentFrontFirst(c.next, record, c.stopAt), c.found) << c.visits;
        EXPECT_EQ(visited, c.visits);
    }
    docs[0]->Close(FALSE);
    docs[2]->Close(FALSE);
    ASSERT_EQ(app->GetNumDocuments(), 1);
    visited.clear();
    EXPECT_EQ(app->FindDocumentFrontFirst(TRUE, record, 0), nullptr);
    EXPECT_EQ(visited, "");
    docs[1]->Close(FALSE);
}

// "About Topowatcher" twice is one box; its window coming to the front
// (not a map's, not floating, not modal) puts the browse bar back.
TEST_F(AppCommands, TheAboutBoxComesOnceAndItsWindowRestoresTheBrowseBar) {
    app->SetEditModeMenuBar(TRUE);
    app->DoCommand(CGenericApp::cmdAbout);
    CAboutBoxDialog* box = CAboutBoxDialog::GetAboutBox();
    ASSERT_NE(box, nullptr);
    app->DoCommand(CGenericApp::cmdAbout);
    EXPECT_EQ(CAboutBoxDialog::GetAboutBox(), box);
    ASSERT_TRUE(qttest::WaitExposed(static_cast<XCanvasWindow*>(box->GetWindow()->GetWindowPtr())));
    SKIdleAllowed idle;
    for (int turn = 0; turn < 400 && app->IsEditModeMenuBar(); ++turn) gSwitchboard->ProcessEvent();
    EXPECT_FALSE(app->IsEditModeMenuBar());
    EXPECT_EQ(Bar(), (std::vector<SInt16>{1, 2, 3, 136, 140, 141, 129}));
    box->Dispose();
}

