#include "CGenericApp.h"

#include <gtest/gtest.h>

#include <chrono>

#include <memory>
#include <string>
#include <vector>

#include "CAppleEvent.h"
#include "CDesktop.h"
#include "CDirector.h"
#include "CScrollPane.h"
#include "CSwitchboard.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "XApplicationFlags.h"
#include "XCanvasWindow.h"
#include "XLauncher.h"
#include "XMenus.h"
#include "support/QtTestInput.h"

namespace {

// A director standing in for a document: listed by its name; its close
// answer is the test's.
class Doc : public CDirector {
public:
    // TRUE makes Close answer FALSE, the refusal that ends a Close All.
    Boolean refuseClose = FALSE;
    // Belongs to the test and may be shared by several documents, which gives one order of calls
    // across them; left null, nothing is recorded.
    std::vector<Doc*>* closed = nullptr;
    Boolean Close(Boolean) override {
        // Recorded before the answer is given, so a document that refuses is in the list too.
        if (closed) closed->push_back(this);
        return !refuseClose;
    }

protected:
    // Protected, so a Doc can be neither a local variable nor the operand of a plain delete in a
    // test.
    ~Doc() override = default;
};

class Listener : public CCollaborator {
public:
    // Reason and info of each broadcast, in order of arrival. The info pointer is only kept and
    // compared by address, never followed.
    std::vector<std::pair<SInt32, void*>> heard;
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override { heard.emplace_back(reason, info); }

protected:
    ~Listener() override = default;
};

// Counts requests for a new document and makes none, so the application still has no listed
// document after a request.
class RecordingApp : public CGenericApp {
public:
    SInt32 created = 0;
    CDirectorOwner* CreateDocument() override {
        ++created;
        return nullptr;
    }

protected:
    ~RecordingApp() override = default;
};

class GenericApp : public testing::Test {
protected:
    XQtEventSource* source = qttest::Source();
    RecordingApp* app = nullptr;
    Listener* listener = nullptr;
    // Owned here, while the windows beside them are plain pointers that TearDown must dispose of.
    std::vector<std::unique_ptr<XCanvasWindow>> canvases;
    std::vector<CWindow*> windows;

    void SetUp() override {
        app = New<RecordingApp>(&RecordingApp::IGenericApp, FourCC("TQgt"), SInt32(-1));
        listener = New<Listener>(&Listener::ICollaborator);
        listener->DependUpon(app);
    }
    // The listener goes first, while the application it depends on still exists. Canvases go last,
    // so each window still has its canvas while it is being disposed of.
    void TearDown() override {
        CObject::ForgetCObject(&listener);
        CObject::ForgetCObject(&app);
        for (CWindow* w : windows) w->Dispose();
        canvases.clear();
    }
    // Makes and names the document but does not list it: a test that wants it in the Window menu
    // calls AddDocument itself.
    Doc* NewDoc(const char* name) {
        Doc* doc = New<Doc>(&Doc::IDirector, static_cast<CDirectorOwner*>(app));
        doc->SetName(tqtest::MakeP(name).data());
        return doc;
    }
    // A window shown by a canvas of that title.
    CWindow* NewWindow(const char* title) {
        CWindow* window = New<CWindow>(&CWindow::IBareWindow, static_cast<CDirectorOwner*>(app), Boolean(FALSE));
        canvases.push_back(std::make_unique<XCanvasWindow>(title, 60, 40));
        // The ref con ties the canvas to the window, and the window's title is the canvas's. A
        // test can therefore retitle a window by moving the ref con to another canvas.
        canvases.back()->SetRefCon(window);
        windows.push_back(window);
        return window;
    }
    std::vector<std::string> ListedItems() {
        std::vector<std::string> items;
        MenuHandle menu = gBartender->FindMacMenu(CGenericApp::kWindowMenuID);
        // Menu items count from 1 but this vector from 0, so the fixed count is itself the index
        // of the first listed item: after 4 fixed items, listing starts at items[4], item 5.
        for (size_t i = size_t(app->GetFixedItemCount()); i < menu->items.size(); ++i)
            items.push_back(menu->items[i].text);
        return items;
    }
    static SInt32 WindowItem(SInt16 item) { return -(CGenericApp::kWindowMenuID * 65536 + item); }
};

TEST_F(GenericApp, TheWindowMenuListsDocumentsByNameThenOtherWindowsAfterADivider) {
    // The loaded items less Zoom stay first.
    EXPECT_EQ(gBartender->FindItemText(CGenericApp::kWindowMenuID, tqtest::MakeP("Zoom Window").data()), 0);
    // Nothing is listed yet, so the fixed items are the whole menu.
    EXPECT_EQ(app->GetFixedItemCount(), gBartender->CountMenuItems(CGenericApp::kWindowMenuID));
    Doc* beta = NewDoc("beta");
    Doc* upper = NewDoc("Alpha");
    Doc* lower = NewDoc("alpha");
    // Beta is added first, so the expected order can come only from sorting by name, not from
    // arrival.
    for (Doc* d : {beta, upper, lower}) app->AddDocument(d);
    EXPECT_EQ(ListedItems(), (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    CWindow* status = NewWindow("Status");
    CWindow* untitled = NewWindow("");
    // Windows keep the order they were added in, and one with an empty title gets a placeholder
    // text.
    app->AddWindowToMenu(status);
    app->AddWindowToMenu(untitled);
    EXPECT_EQ(ListedItems(), (std::vector<std::string>{"Alpha", "alpha", "beta", "-", "Status", "<Window has no name>"}));
    // Renamed: the document moves to its new place; a window's new title shows.
    beta->SetName(tqtest::MakeP("Aardvark").data());
    app->ChangeDocument(beta);
    // The old canvas lets go of the window before the new one claims it, so that only one title
    // can be found for it.
    canvases.front()->SetRefCon(nullptr);
    canvases.push_back(std::make_unique<XCanvasWindow>("Status 2", 60, 40));
    canvases.back()->SetRefCon(status);
    app->ChangeWindowInMenu(status);
    EXPECT_EQ(ListedItems(),
              (std::vector<std::string>{"Aardvark", "Alpha", "alpha", "-", "Status 2", "<Window has no name>"}));
    // A Window menu choice selects the window it lists.
    EXPECT_FALSE(status->IsVisible());
    gBartender->UpdateAllMenus();
    // Item 5 after the fixed ones: three documents are 1 to 3, the divider is 4 and the first
    // window is 5.
    app->DoCommand(gBartender->FindCmdNumber(CGenericApp::kWindowMenuID, SInt16(app->GetFixedItemCount() + 5)));
    EXPECT_TRUE(status->IsVisible());
    // The divider goes with the last document.
    for (Doc* d : {beta, upper, lower}) app->RemoveDocument(d);
    EXPECT_EQ(ListedItems(), (std::vector<std::string>{"Status 2", "<Window has no name>"}));
    // Windows are not counted as documents: two are still listed here.
    EXPECT_EQ(app->GetNumDocuments(), 0);
    app->AddDocument(lower);
    EXPECT_EQ(ListedItems(), (std::vector<std::string>{"alpha", "-", "Status 2", "<Window has no name>"}));
    app->RemoveWindowFromMenu(status);
    app->RemoveWindowFromMenu(untitled);
    // The divider needs both groups: it is gone as well when only documents are left.
    EXPECT_EQ(ListedItems(), (std::vector<std::string>{"alpha"}));
    tqtest::CapturingDebug debug;
    // Removing a window that is not listed is reported as a debug line rather than an assertion.
    // Capturing starts here, so the text holds this call's line alone.
    app->RemoveWindowFromMenu(status);
    EXPECT_EQ(debug.itsText, "CGenericApp::RemoveWindowFromMenu -- window \"Status 2\" not in list!\r");
    // Added three, renamed one, removed three, added one.
    std::vector<SInt32> reasons;
    for (auto& h : listener->heard) reasons.push_back(h.first);
    // Eight reasons for eight document calls: adding, changing and removing windows broadcast
    // nothing.
    EXPECT_EQ(reasons, (std::vector<SInt32>{3, 3, 3, 5, 4, 4, 4, 3}));
    // The info sent along is the document itself.
    EXPECT_EQ(listener->heard.front().second, beta);
}

TEST_F(GenericApp, ListingsRefuseNullDocumentsAndWindowsListedTwice) {
    EXPECT_ASSERTION(app->AddDocument(nullptr), "doc");
    CWindow* w = NewWindow("W");
    app->AddWindowToMenu(w);
    EXPECT_ASSERTION(app->AddWindowToMenu(w), "!itsWindows->Includes(wind)");
    // The only listed window is item 1 after the fixed ones, so the second lies one past it and
    // finds no window.
    EXPECT_ASSERTION(app->HandleWindowMenuItem(SInt16(app->GetFixedItemCount() + 1 + 1)), "wind");
}

TEST_F(GenericApp, CloseAllStopsAtTheFirstDocumentThatRefuses) {
    std::vector<Doc*> closed;
    Doc* a = NewDoc("a");
    Doc* b = NewDoc("b");
    Doc* c = NewDoc("c");
    for (Doc* d : {a, b, c}) d->closed = &closed;
    b->refuseClose = TRUE;
    // None of the three was given to AddDocument, so Close All goes by the application's own
    // directors and not by the Window menu's list.
    app->DoCommand(CGenericApp::cmdCloseAll);
    // In the application's order (none was activated: as made); c is never
    // asked.
    EXPECT_EQ(closed, (std::vector<Doc*>{a, b}));
}

TEST_F(GenericApp, AReopenEventMakesADocumentOnlyWhenNoneIsOpen) {
    auto reopen = [&] {
        AppleEvent event = XAEMakeEvent(kCoreEventClass, FourCC("rapp"));
        AppleEvent reply;
        // The event is handled from the gopher up, so the application must be the gopher to
        // receive it.
        gGopher = app;
        gSwitchboard->DoAppleEvent(&event, &reply, 0);
    };
    reopen();
    EXPECT_EQ(app->created, 1);
    // CreateDocument made nothing the first time, so it is this listing alone that keeps the
    // second event from asking again.
    app->AddDocument(NewDoc("open"));
    reopen();
    EXPECT_EQ(app->created, 1);
}

TEST_F(GenericApp, TheDebugMenuComesWithCommandShiftOptionZAndGoesWith2001) {
    // Counts the menus instead of looking for one, so a second copy in the bar would show as 2.
    auto debugMenusInBar = [] {
        SInt32 n = 0;
        for (MenuHandle m : GetMenuBarMenus()) n += m->id == CGenericApp::kDebugMenuID;
        return n;
    };
    EXPECT_EQ(debugMenusInBar(), 0);
    // The message holds the character in its low byte and the key code in the next: 'z' is 0x7A
    // and the key code 6, giving 0x67A.
    EventRecord z{keyDown, 'z' | (6 << 8), 0, {0, 0}, UInt16(cmdKey | shiftKey | optionKey)};
    app->DoKeyDown('z', 6, &z);
    // The same key again must not put in a second menu.
    app->DoKeyDown('z', 6, &z);
    EXPECT_EQ(debugMenusInBar(), 1);
    EventRecord shiftZ{keyDown, 'z' | (6 << 8), 0, {0, 0}, UInt16(cmdKey | shiftKey)};
    app->DoCommand(CGenericApp::cmdHideDebug);
    // Without Option the key must not bring the menu back, so the count below checks both the
    // hiding and this key.
    app->DoKeyDown('z', 6, &shiftZ);
    EXPECT_EQ(debugMenusInBar(), 0);
    app->DoShowDebug();
    // The flag command toggles bit 0 and shows it as a check mark.
    UInt32 flags = gDebugFlags;
    gGopher = app;
    app->DoCommand(CGenericApp::cmdDebugFlag);
    gBartender->UpdateAllMenus();
    SInt16 menuID = 0, item = 0;
    OpaqueMenuRef* menu = nullptr;
    gBartender->FindMenuItem(CGenericApp::cmdDebugFlag, &menuID, &menu, &item);
    // The mark is compared with the bit as it is now, whatever it was at the start; the next check
    // shows that it flipped.
    EXPECT_EQ(menu->items[size_t(item) - 1].mark, (gDebugFlags & 1) ? kMenuCheckMark : 0);
    EXPECT_NE(gDebugFlags & 1, flags & 1);
    gDebugFlags = flags;
}

TEST_F(GenericApp, TheWindowCommandsFollowTheTopWindowAndNoneServesAModalOne) {
    gGopher = app;
    auto enabled = [](SInt32 command) {
        SInt16 menuID = 0, item = 0;
        OpaqueMenuRef* menu = nullptr;
        gBartender->FindMenuItem(command, &menuID, &menu, &item);
        return menu && menu->items[size_t(item) - 1].enabled;
    };
    // Refreshes the menus on each call, since a change of top window shows in the items only after
    // an update.
    auto states = [&] {
        gBartender->UpdateAllMenus();
        return std::vector<bool>{enabled(CGenericApp::cmdMinimize), enabled(CGenericApp::cmdBringAllToFront),
                                 enabled(CGenericApp::cmdSendToBack)};
    };
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false}));
    Doc* doc = NewDoc("doc");
    CWindow* first = New<CWindow>(&CWindow::IWindow, SInt16(128), Boolean(FALSE), gDesktop,
                                  static_cast<CDirectorOwner*>(doc));
    first->Select();
    // Send to Back needs another window to go behind, so it stays dimmed with one window and is
    // enabled with two.
    EXPECT_EQ(states(), (std::vector<bool>{true, true, false}));
    CWindow* second = New<CWindow>(&CWindow::IWindow, SInt16(128), Boolean(FALSE), gDesktop,
                                   static_cast<CDirectorOwner*>(doc));
    second->Select();
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true}));
    app->DoCommand(CGenericApp::cmdSendToBack);
    EXPECT_EQ(gDesktop->GetTopWindow(), first);
    CWindow* modal = New<CWindow>(&CWindow::IWindow, SInt16(129), Boolean(FALSE), gDesktop,
                                  static_cast<CDirectorOwner*>(doc));
    modal->SetModal(TRUE);
    modal->Select();
    // Makes sure that the modal window really is on top; otherwise the dimmed items below would
    // prove nothing about it.
    ASSERT_TRUE(gDesktop->IsTopWindowModal());
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false}));
}

TEST_F(GenericApp, AResourceMenuListsTheNamesOfItsTypeUndimmed) {
    // Counted before loading, because the names are appended to the items the menu already has.
    const size_t loaded = size_t(gBartender->CountMenuItems(1));
    app->LoadResourceMenu(1, FourCC("WIND"));
    MenuHandle menu = gBartender->FindMacMenu(1);
    std::vector<std::string> added;
    for (size_t i = loaded; i < menu->items.size(); ++i) added.push_back(menu->items[i].text);
    // The framework's window template and the test program's, by name.
    EXPECT_EQ(added, (std::vector<std::string>{"Clipboard", "Document", "Modal", "Damaged", "Untitled"}));
    gGopher = app;
    // Marked on purpose, so that the check below shows the update clearing the mark and not merely
    // finding none.
    menu->items.back().mark = kMenuCheckMark;
    gBartender->UpdateAllMenus();
    EXPECT_TRUE(menu->items.back().enabled);
    EXPECT_EQ(menu->items.back().mark, 0);
    EXPECT_ASSERTION(app->LoadResourceMenu(77, FourCC("WIND")), "macMenu != NULL");
}

// Makes a name launch the argument recorder for as long as this object lives. The base is built
// before the constructor's body and destroyed after the destructor's, so Program() is valid when
// used. Only the pointer to the name is kept, so the name must outlive the object, as a literal
// does.
struct RecorderProgram : tqtest::ArgumentRecorder {
    explicit RecorderProgram(const char* asName) : itsName(asName) { XLauncher::SetProgramPath(itsName, Program()); }
    ~RecorderProgram() { XLauncher::SetProgramPath(itsName, ""); }
    const char* itsName;
};

TEST_F(GenericApp, ThreadsAndMemoryMapRunInATerminalOnlyWhenTheToolIsInstalled) {
    RecorderProgram terminal("x-terminal-emulator");
    app->DoShowDebug();
    const std::string pid = std::to_string(getpid());
    // The tools exist (any program will do: the terminal only records).
    const std::string tool = terminal.Program();
    // One tool is given a program that exists and the other a path that does not, so a single menu
    // update shows one command enabled and one dimmed.
    XLauncher::SetProgramPath("gdb", tool);
    XLauncher::SetProgramPath("pmap", "/nonexistent/pmap");
    gGopher = app;
    gBartender->UpdateAllMenus();
    auto enabled = [&](SInt32 command) {
        SInt16 menuID = 0, item = 0;
        OpaqueMenuRef* menu = nullptr;
        gBartender->FindMenuItem(command, &menuID, &menu, &item);
        return menu->items[size_t(item) - 1].enabled;
    };
    EXPECT_TRUE(enabled(CGenericApp::cmdSampleProcess));
    EXPECT_FALSE(enabled(CGenericApp::cmdVMMapProcess));
    app->DoCommand(CGenericApp::cmdSampleProcess);
    XLauncher::Reap();
    // The bounds only end a failing wait: a loaded machine may take long.
    auto started = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (terminal.Arguments().empty() && std::chrono::steady_clock::now() < started) usleep(10000);
    // The terminal is handed the tool's full path and this process's own id, as separate
    // arguments.
    EXPECT_EQ(terminal.Arguments(), (std::vector<std::string>{"-e", "/usr/bin/env", "--", tool, "-p", pid,
                                                              "-batch", "-ex", "thread apply all bt"}));
    XLauncher::SetProgramPath("pmap", tool);
    app->DoCommand(CGenericApp::cmdVMMapProcess);
    // The recorder may still hold the nine arguments of the first run, so this wait looks for
    // exactly six instead of for any at all.
    started = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (terminal.Arguments().size() != 6 && std::chrono::steady_clock::now() < started) usleep(10000);
    EXPECT_EQ(terminal.Arguments(), (std::vector<std::string>{"-e", "/usr/bin/env", "--", tool, "-x", pid}));
    // Program paths are not part of the fixture, so they are reset here to keep them from later
    // tests.
    XLauncher::SetProgramPath("gdb", "");
    XLauncher::SetProgramPath("pmap", "");
}

// The texts follow Linux's process status format, where TracerPid is 0 when nothing traces the
// process. The field counts only at the start of a line, the first line included: a process whose
// name is "TracerPid:" is not taken for a traced one. A missing field or an empty text means not
// traced.
TEST(GenericAppDebugger, OnlyATracerMakesTheBreakCommandStop) {
    struct Case {
        const char* status;
        Boolean traced;
    } cases[] = {
        {"Name:\tx\nTracerPid:\t0\nUid:\t0\n", FALSE},
        {"Name:\tx\nTracerPid:\t4711\n", TRUE},
        {"TracerPid:\t12\n", TRUE},
        {"Name:\tx\n", FALSE},
        {"Name:\tTracerPid:\t9\n", FALSE},
        {"", FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(CGenericApp::IsTracedStatus(c.status), c.traced) << c.status;
}

class Registered : public CObject {
protected:
    ~Registered() override = default;
};

TEST(NewByName, AnUnknownClassIsNullWithOneDebugLineAndARegisteredOneIsMade) {
    tqtest::CapturingDebug debug;
    EXPECT_EQ(CGenericApp::new_by_name("CNoSuchPane"), nullptr);
    EXPECT_EQ(debug.itsText, "new_by_name( CNoSuchPane) failed!\r");
    // The factory hands over a new object that the caller must dispose of, as ForgetCObject does
    // below.
    CGenericApp::RegisterClass("CRegistered", []() -> CObject* { return new Registered; });
    CObject* made = CGenericApp::new_by_name("CRegistered");
    EXPECT_NE(dynamic_cast<Registered*>(made), nullptr);
    CObject::ForgetCObject(&made);
    // These names were not registered by this test, yet both must give a scroll pane or a class
    // derived from it.
    for (const char* name : {"CScrollPane", "CBorderedScrollPane"}) {
        CObject* pane = CGenericApp::new_by_name(name);
        EXPECT_NE(dynamic_cast<CScrollPane*>(pane), nullptr) << name;
        CObject::ForgetCObject(&pane);
    }
    // Still the one line from the unknown name: the three objects made since then added nothing.
    EXPECT_EQ(debug.itsText, "new_by_name( CNoSuchPane) failed!\r");
}

}  // namespace
