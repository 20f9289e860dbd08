/*
 * Checks how directors, windows, panes and other bureaucrats pass calls up the chain of
 * supervisors, trade the gopher role, and close or dispose one another. Fakes write each call to
 * one shared log before handing it to the real class, so a test can compare the exact order of
 * events across objects. The fixture installs the globals the classes rely on and takes everything
 * down afterwards. Directors and their windows go with their owner, while panes and clerks are
 * disposed by the fixture.
 */
#include <functional>
#include <string>
#include <vector>

#include "CDirector.h"
#include "CList.h"
#include "CPane.h"
#include "CWindow.h"
#include "TestSupport.h"

namespace {

// Everything the fakes see, in order.
std::vector<std::string> gLog;

// Swapping empties the log, so the next expectation sees only later events. A bare call with the
// result ignored drops the noise of a setup step.
std::vector<std::string> TakeLog() {
    std::vector<std::string> log;
    log.swap(gLog);
    return log;
}

// Each override logs before calling CWindow, so the entry for an outer call comes ahead of
// whatever that call sets off.
class FakeWindow : public CWindow {
public:
    void IFakeWindow(CDirectorOwner* owner, Boolean floating, const std::string& name) {
        IBareWindow(owner, floating);
        itsName = name;
    }
    void Dispose() override {
        gLog.push_back("dispose " + itsName);
        CWindow::Dispose();
    }
    void Deactivate() override {
        gLog.push_back("deactivate " + itsName);
        CWindow::Deactivate();
    }
    void Show() override {
        gLog.push_back("show " + itsName);
        CWindow::Show();
    }
    void Select() override {
        gLog.push_back("select " + itsName);
        CWindow::Select();
    }
    void Hide() override {
        gLog.push_back("hide " + itsName);
        CWindow::Hide();
    }
    // Only ID 7 is known, which lets a test tell a forwarded search that succeeds from one that
    // fails.
    CPane* FindViewByID(SInt32 id) override { return id == 7 ? itsView : nullptr; }

    std::string itsName;
    CPane* itsView = nullptr;

protected:
    ~FakeWindow() override = default;
};

class FakePane : public CPane {
public:
    // Supervisor and window are given separately because directors treat them separately: a pane
    // may report to one director while it sits in another's window.
    void IFakePane(CBureaucrat* supervisor, CWindow* window, const std::string& name) {
        IPane(nullptr, supervisor, 0, 0, 0, 0, sizingFollowLeft, sizingFollowTop);
        SetWindow(window);
        itsName = name;
    }
    // Only giving the role up can be refused. A request to take it goes straight to CPane, which
    // deals with the current holder.
    Boolean BecomeGopher(Boolean becoming) override {
        if (!becoming && itsRefuseToResign) return FALSE;
        return CPane::BecomeGopher(becoming);
    }
    void Dispose() override {
        gLog.push_back("dispose " + itsName);
        CPane::Dispose();
    }
    std::string itsName;
    Boolean itsRefuseToResign = FALSE;

protected:
    ~FakePane() override = default;
};

// Opens up the director's protected state for checking, and lets a test refuse a close or run code
// in the middle of one.
class FakeDirector : public CDirector {
public:
    void IFakeDirector(CDirectorOwner* owner, const std::string& name) {
        IDirector(owner);
        itsName = name;
    }
    // Sets the window this director directs, named after it: director 1 gets w1. The director
    // disposes it, so tests do not release it themselves.
    FakeWindow* MakeWindow(Boolean floating = FALSE) {
        itsWindow = New<FakeWindow>(&FakeWindow::IFakeWindow, this, floating, "w" + itsName);
        return static_cast<FakeWindow*>(itsWindow);
    }
    // The log entry comes first, so refused and nested attempts show up too. The hook then runs
    // before CDirector::Close starts on this director, and may call back into a close or throw.
    Boolean Close(Boolean quitting) override {
        gLog.push_back("close " + itsName + (quitting ? " quitting" : ""));
        if (itsOnClose) itsOnClose();
        if (itsRefuse) return FALSE;
        return CDirector::Close(quitting);
    }
    void Dispose() override {
        gLog.push_back("dispose " + itsName);
        CDirector::Dispose();
    }
    Boolean IsActiveDirector() const { return active; }
    Boolean WasDeactivatedOnSuspend() const { return deactivatedOnSuspend; }
    // The list may not exist, which counts as no directors.
    SInt32 CountDirectors() const { return itsDirectors ? itsDirectors->GetNumItems() : 0; }

    std::string itsName;
    Boolean itsRefuse = FALSE;
    std::function<void()> itsOnClose;

protected:
    ~FakeDirector() override = default;
};

// The top of the chain: records what reaches it.
class FakeApp : public CDirectorOwner {
public:
    // No supervisor is set, so the calls overridden below have to end here instead of being passed
    // on.
    void IFakeApp() { IDirectorOwner(nullptr); }
    void DoCommand(SInt32 cmd) override { gLog.push_back("app command " + std::to_string(cmd)); }
    void UpdateMenus() override { gLog.push_back("app menus"); }
    void DoKeyDown(char ch, UInt8, EventRecord*) override { gLog.push_back(std::string("app key ") + ch); }
    void DoAutoKey(char ch, UInt8, EventRecord*) override { gLog.push_back(std::string("app autokey ") + ch); }
    void DoKeyUp(char ch, UInt8, EventRecord*) override { gLog.push_back(std::string("app keyup ") + ch); }
    void DoAppleEvent(CAppleEvent*) override { gLog.push_back("app apple event"); }
    void Notify(CTask*) override { gLog.push_back("app notify"); }
    void NotifyClean(CTask*) override { gLog.push_back("app notify clean"); }
    // Keeps the raw info pointer so a test can check that it arrived unchanged, and marks a NULL
    // one in the log.
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
        gLog.push_back("app heard " + std::to_string(reason) + (info ? "" : " NULL"));
        itsInfo.push_back(info);
    }
    // An owner moves the director being activated to the front of its list, so this tells which
    // one was activated last.
    CDirector* First() const { return itsDirectors ? static_cast<CDirector*>(itsDirectors->FirstItem()) : nullptr; }
    SInt32 CountDirectors() const { return itsDirectors ? itsDirectors->GetNumItems() : 0; }
    std::vector<void*> itsInfo;

protected:
    ~FakeApp() override = default;
};

// A bureaucrat of no particular kind.
class Clerk : public CBureaucrat {
public:
    void IClerk(CBureaucrat* supervisor, const std::string& name) {
        IBureaucrat(supervisor);
        itsName = name;
    }
    // Logs before passing the change on, so a chain reads from the bottom up: the clerk nearest
    // the sender, then its boss, then the app. The provider is dropped on the way, since no fake
    // here looks at it.
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
        gLog.push_back(itsName + " heard " + std::to_string(reason) + (info ? "" : " NULL"));
        CBureaucrat::ProviderChanged(nullptr, reason, info);
    }
    std::string itsName;

protected:
    ~Clerk() override = default;
};

// Writes to the same log as the app, so a test can see that menus are updated above before a
// director enables its own command.
class FakeBartender : public CBartender {
public:
    void EnableCmd(SInt32 cmd) override { gLog.push_back("enable " + std::to_string(cmd)); }
};

class DirectorTest : public testing::Test {
protected:
    // The gopher and the bartender are globals shared by all tests, so each test starts by setting
    // them afresh.
    void SetUp() override {
        gLog.clear();
        gGopher = nullptr;
        gBartender = &itsBartender;
        itsApp = New<FakeApp>(&FakeApp::IFakeApp);
    }
    void TearDown() override {
        // Loose objects go first, while the app at the top of their chain still exists. A gopher
        // among them hands its role to its supervisor, so that supervisor has to be alive.
        for (CObject* obj : itsLoose) obj->Dispose();
        // A test that disposes the app itself must set itsApp to NULL, or it would be disposed
        // again here.
        if (itsApp) itsApp->Dispose();
        gBartender = nullptr;
        // Once the whole chain is gone nobody may hold the role. The assignment after the check
        // keeps a failure from leaving a stale pointer to the next test.
        EXPECT_EQ(gGopher, nullptr);
        gGopher = nullptr;
    }
    // Not added to the loose list: the owner keeps its directors and disposes them.
    FakeDirector* Director(CDirectorOwner* owner, const std::string& name) {
        return New<FakeDirector>(&FakeDirector::IFakeDirector, owner, name);
    }
    // Disposing the supervisor or the window does not take the pane along, so the fixture keeps it
    // in the loose list.
    FakePane* Pane(CBureaucrat* supervisor, CWindow* window, const std::string& name) {
        FakePane* pane = New<FakePane>(&FakePane::IFakePane, supervisor, window, name);
        itsLoose.push_back(pane);
        return pane;
    }
    Clerk* MakeClerk(CBureaucrat* supervisor, const std::string& name) {
        Clerk* clerk = New<Clerk>(&Clerk::IClerk, supervisor, name);
        itsLoose.push_back(clerk);
        return clerk;
    }
    // Takes the object off the list before disposing it, so that TearDown does not dispose it a
    // second time.
    void Release(CObject* obj) {
        itsLoose.erase(std::remove(itsLoose.begin(), itsLoose.end(), obj), itsLoose.end());
        obj->Dispose();
    }

    FakeBartender itsBartender;
    FakeApp* itsApp;
    std::vector<CObject*> itsLoose;
};

using Log = std::vector<std::string>;

TEST_F(DirectorTest, CallsClimbTheChain) {
    FakeDirector* d = Director(itsApp, "1");
    FakeWindow* w = d->MakeWindow();
    FakePane* pane = Pane(w, w, "p");
    // The pane's supervisor is the window, whose supervisor is the director, whose owner is the
    // app. None of those in between handles these calls, so each is logged once, at the top.
    pane->DoCommand(42);
    pane->DoKeyDown('a', 0, nullptr);
    pane->DoAutoKey('b', 0, nullptr);
    pane->DoKeyUp('c', 0, nullptr);
    pane->DoAppleEvent(nullptr);
    pane->Notify(nullptr);
    pane->NotifyClean(nullptr);
    // Dawdle may change the sleep time through the pointer. Nothing in this chain asks for less,
    // so the 99 has to survive.
    SInt32 sleep = 99;
    pane->Dawdle(&sleep);
    EXPECT_EQ(sleep, 99);
    EXPECT_EQ(TakeLog(), (Log{"app command 42", "app key a", "app autokey b", "app keyup c", "app apple event",
                              "app notify", "app notify clean"}));

    // Nothing above: the required forwards are assertions, the Apple event
    // is dropped.
    Clerk* alone = MakeClerk(nullptr, "alone");
    alone->DoAppleEvent(nullptr);
    EXPECT_ASSERTION(alone->DoCommand(1), "itsSupervisor");
    EXPECT_ASSERTION(alone->Notify(nullptr), "itsSupervisor");
    EXPECT_ASSERTION(alone->NotifyClean(nullptr), "itsSupervisor");
    EXPECT_ASSERTION(alone->UpdateMenus(), "itsSupervisor");
    EXPECT_ASSERTION(alone->DoKeyDown('x', 0, nullptr), "itsSupervisor");
    TakeLog();
}

TEST_F(DirectorTest, SupervisorHearsBroadcastsFirstWithInfoAsGiven) {
    Clerk* boss = MakeClerk(itsApp, "boss");
    Clerk* clerk = MakeClerk(boss, "clerk");
    // No dependents at all: the supervisor still hears it.
    clerk->BroadcastChange(77, nullptr);
    EXPECT_EQ(TakeLog(), (Log{"boss heard 77 NULL", "app heard 77 NULL"}));
    SInt32 data = 5;
    // Here the info is a real pointer, and the app must receive that very address, not a copy or a
    // substitute.
    clerk->BroadcastChange(78, &data);
    EXPECT_EQ(itsApp->itsInfo.back(), &data);
    TakeLog();

    // Having no supervisor, the watcher passes nothing further, so its own entry is the last in
    // the log.
    Clerk* watcher = MakeClerk(nullptr, "watcher");
    watcher->DependUpon(clerk);
    clerk->BroadcastChange(79, nullptr);
    // Dependents get the ordinary broadcast, with NULL replaced.
    EXPECT_EQ(TakeLog(), (Log{"boss heard 79 NULL", "app heard 79 NULL", "watcher heard 79"}));
}

TEST_F(DirectorTest, GopherRole) {
    Clerk* boss = MakeClerk(itsApp, "boss");
    FakePane* a = Pane(boss, nullptr, "a");
    FakePane* b = Pane(boss, nullptr, "b");
    // Any value but 0 will do: it makes visible that taking the role resets the sleep time.
    gSleepTime = 30;
    EXPECT_TRUE(a->BecomeGopher(TRUE));
    EXPECT_EQ(gGopher, a);
    EXPECT_EQ(gSleepTime, 0);
    // Change 1 announces that a bureaucrat has taken the role, change 2 that one has given it up.
    // Both climb the chain like any other broadcast.
    EXPECT_EQ(TakeLog(), (Log{"boss heard 1 NULL", "app heard 1 NULL"}));
    // Already the gopher: nothing is broadcast.
    EXPECT_TRUE(a->BecomeGopher(TRUE));
    EXPECT_EQ(TakeLog(), Log{});
    // The old gopher resigns before the new one takes over, so change 2 from a comes ahead of
    // change 1 from b.
    EXPECT_TRUE(b->BecomeGopher(TRUE));
    EXPECT_EQ(gGopher, b);
    EXPECT_EQ(TakeLog(), (Log{"boss heard 2 NULL", "app heard 2 NULL", "boss heard 1 NULL", "app heard 1 NULL"}));
    // A gopher that will not resign keeps the role.
    b->itsRefuseToResign = TRUE;
    // The holder is asked before anything is announced, so a refusal leaves both the role and the
    // log untouched.
    EXPECT_FALSE(a->BecomeGopher(TRUE));
    EXPECT_EQ(gGopher, b);
    EXPECT_EQ(TakeLog(), Log{});
    b->itsRefuseToResign = FALSE;
    // A gopher going away hands the role to its supervisor.
    Release(b);
    EXPECT_EQ(gGopher, boss);
    // The role climbs one step with each disposal: from b to boss, and now from boss to the app.
    Release(boss);
    EXPECT_EQ(gGopher, itsApp);
    Release(a);
    // And at the top of the chain nobody is left with it.
    itsApp->Dispose();
    itsApp = nullptr;
    EXPECT_EQ(gGopher, nullptr);
    TakeLog();
}

// The scripted scenario: two documents, panes, a subordinate director,
// activation, suspend and resume.
TEST_F(DirectorTest, DirectorsActivateWindowsAndRememberTheGopher) {
    FakeDirector* d1 = Director(itsApp, "1");
    FakeDirector* d2 = Director(itsApp, "2");
    FakeWindow* w1 = d1->MakeWindow();
    FakeWindow* w2 = d2->MakeWindow();
    FakePane* p1 = Pane(w1, w1, "p1");
    FakePane* p2 = Pane(d2, w2, "p2");
    // A new director remembers itself as gopher until something else takes the role. New directors
    // join the end of the owner's list, so d1 stays first.
    EXPECT_EQ(d1->GetGopher(), d1);
    EXPECT_EQ(itsApp->First(), d1);

    // Activation does three things: it marks the director and its owner active, moves the director
    // to the front and gives the role to the gopher it remembers, here itself.
    d2->ActivateWind(w2);
    EXPECT_TRUE(d2->IsActiveDirector());
    EXPECT_EQ(gGopher, d2);
    EXPECT_TRUE(itsApp->IsActive());
    EXPECT_EQ(itsApp->First(), d2);
    // Deactivated while it is the gopher, it hands the role up.
    d2->DeactivateWind(w2);
    EXPECT_FALSE(d2->IsActiveDirector());
    EXPECT_FALSE(itsApp->IsActive());
    EXPECT_EQ(gGopher, itsApp);
    TakeLog();

    d1->ActivateWind(w1);
    EXPECT_EQ(gGopher, d1);
    EXPECT_EQ(itsApp->First(), d1);
    // A pane of its own window takes the role and is remembered.
    p1->BecomeGopher(TRUE);
    EXPECT_EQ(d1->GetGopher(), p1);
    // Not so a subordinate director, a pane of another director's window,
    // nor anything while the change is passed on.
    FakeDirector* sub = Director(d1, "sub");
    sub->BecomeGopher(TRUE);
    EXPECT_EQ(d1->GetGopher(), p1);
    // The stray reports to d1 but sits in the window of d2. The window decides, so d1 does not
    // remember it.
    FakePane* stray = Pane(d1, w2, "stray");
    stray->BecomeGopher(TRUE);
    EXPECT_EQ(d1->GetGopher(), p1);
    // Any other bureaucrat of the director is remembered.
    Clerk* clerk = MakeClerk(d1, "clerk");
    clerk->BecomeGopher(TRUE);
    EXPECT_EQ(d1->GetGopher(), clerk);
    p1->BecomeGopher(TRUE);
    EXPECT_EQ(d1->GetGopher(), p1);
    TakeLog();
    // The director handled change 1 itself; other changes go on up.
    p1->BroadcastChange(55, nullptr);
    // This also explains the earlier silence: an active director stops change 1, while change 55
    // means nothing to it and climbs to the app.
    EXPECT_EQ(TakeLog(), Log{"app heard 55 NULL"});

    d1->DeactivateWind(w1);
    EXPECT_FALSE(d1->IsActiveDirector());
    EXPECT_FALSE(itsApp->IsActive());
    EXPECT_EQ(gGopher, p1) << "only the director itself hands the role up";
    // Inactive, it passes even change 1 up and remembers nothing.
    TakeLog();
    clerk->BecomeGopher(TRUE);
    EXPECT_EQ(d1->GetGopher(), p1);
    // Change 2 comes from p1 giving up the role and change 1 from the clerk. The second one
    // reaches the app because d1 is inactive and does not stop it.
    EXPECT_EQ(TakeLog(), (Log{"app heard 2 NULL", "app heard 1 NULL"}));
    // d2 is inactive too, so it does not remember p2. That is why its activation below gives the
    // role to d2 itself.
    p2->BecomeGopher(TRUE);
    EXPECT_EQ(d1->GetGopher(), p1);
    d2->ActivateWind(w2);
    EXPECT_EQ(gGopher, d2) << "d2 remembered itself";
    d2->DeactivateWind(w2);

    // Reactivation hands the role back to the pane.
    d1->ActivateWind(w1);
    EXPECT_EQ(gGopher, p1);

    // Suspend deactivates the active window; the director stays active.
    w1->Select();
    TakeLog();
    itsApp->Suspend();
    EXPECT_EQ(TakeLog(), Log{"deactivate w1"});
    EXPECT_TRUE(d1->IsActiveDirector());
    EXPECT_TRUE(d1->WasDeactivatedOnSuspend());
    // Resume leaves it inactive, so the window's next activation counts.
    itsApp->Resume();
    EXPECT_FALSE(d1->IsActiveDirector());
    EXPECT_FALSE(d1->WasDeactivatedOnSuspend());
    // Moves the role away from p1 first, so that finding p1 there afterwards can only be the work
    // of the activation.
    d2->BecomeGopher(TRUE);
    d1->ActivateWind(w1);
    EXPECT_EQ(gGopher, p1);

    // Coming back with another window in front.
    w1->Select();
    itsApp->Suspend();
    // The mark left by the suspend moves from the director of w1 to that of w2. Resume makes
    // marked directors inactive, so d1, no longer marked, is still active afterwards.
    FakeDirector::SwapActivateOnResume(w1, w2);
    EXPECT_FALSE(d1->WasDeactivatedOnSuspend());
    EXPECT_TRUE(d2->WasDeactivatedOnSuspend());
    EXPECT_ASSERTION(CDirector::SwapActivateOnResume(nullptr, w2), "oldWind");
    EXPECT_ASSERTION(CDirector::SwapActivateOnResume(w1, nullptr), "newWind");
    itsApp->Resume();
    EXPECT_TRUE(d1->IsActiveDirector());

    // The remembered pane goes away: the director falls back to itself.
    d1->DeactivateWind(w1);
    // Takes the role away from p1 before it is released. Only the memory d1 has of the pane is
    // then at stake, not the handing over of a current gopher.
    d2->ActivateWind(w2);
    Release(p1);
    d2->DeactivateWind(w2);
    EXPECT_EQ(d1->GetGopher(), d1);
    d1->ActivateWind(w1);
    EXPECT_EQ(gGopher, d1);

    // With no gopher set, the disposals in TearDown have no role to hand on.
    gGopher = nullptr;
    TakeLog();
}

TEST_F(DirectorTest, FloatingWindowsAndWindowOperations) {
    FakeDirector* palette = Director(itsApp, "f");
    FakeWindow* floating = palette->MakeWindow(TRUE);
    FakeDirector* doc = Director(itsApp, "d");
    FakeWindow* window = doc->MakeWindow();
    FakePane* view = Pane(window, window, "v");
    window->itsView = view;

    // A floating window does not take the gopher role.
    Clerk* holder = MakeClerk(itsApp, "holder");
    // The role is given to an outsider first, so the check after the activation shows that it
    // stayed where it was.
    holder->BecomeGopher(TRUE);
    palette->Activate();
    EXPECT_EQ(gGopher, holder);
    EXPECT_TRUE(palette->IsActiveDirector());
    // Being activated still moves a floating window's director to the front; only the gopher role
    // is left alone.
    EXPECT_EQ(itsApp->First(), palette);

    EXPECT_TRUE(palette->IsFloatingWindow());
    EXPECT_FALSE(doc->IsFloatingWindow());
    TakeLog();
    palette->ShowWindow();
    doc->ShowWindow();
    EXPECT_TRUE(doc->IsVisible());
    doc->HideWindow();
    EXPECT_FALSE(doc->IsVisible());
    // An ordinary window is selected before it is shown, while the floating one is only shown.
    EXPECT_EQ(TakeLog(), (Log{"show wf", "select wd", "show wd", "hide wd"}));
    EXPECT_EQ(doc->FindViewByID(7), view);
    EXPECT_EQ(doc->FindViewByID(8), nullptr);
    EXPECT_TRUE(doc->OwnsWindow(window));
    EXPECT_FALSE(doc->OwnsWindow(floating));
    // A director must not claim NULL as its window, or one without a window would appear to own
    // it.
    EXPECT_FALSE(doc->OwnsWindow(nullptr));

    FakeDirector* bare = Director(itsApp, "bare");
    // Without a window (as in the daemon) nothing shows.
    bare->ShowWindow();
    EXPECT_FALSE(bare->IsVisible());
    bare->HideWindow();
    EXPECT_FALSE(bare->IsVisible());
    EXPECT_FALSE(bare->IsFloatingWindow());
    EXPECT_EQ(bare->FindViewByID(7), nullptr);

    // Close is enabled only with a window or a subordinate director.
    TakeLog();
    // This director has neither a window nor a subordinate, so the update goes up to the app and
    // nothing is enabled.
    bare->UpdateMenus();
    EXPECT_EQ(TakeLog(), (Log{"app menus"}));
    doc->UpdateMenus();
    // The supervisor's update runs first and the director enables its own command afterwards, so
    // what the supervisors do cannot override it.
    EXPECT_EQ(TakeLog(), (Log{"app menus", "enable 4"}));
    FakeDirector* parent = Director(itsApp, "parent");
    // The child is not kept in a variable: its owner holds it, and its mere presence enables the
    // command for a parent without a window.
    Director(parent, "child");
    TakeLog();
    parent->UpdateMenus();
    EXPECT_EQ(TakeLog(), (Log{"app menus", "enable 4"}));
    gGopher = nullptr;
}

TEST_F(DirectorTest, ClosingDeepestFirstAndRefusals) {
    FakeDirector* top = Director(itsApp, "top");
    top->MakeWindow();
    FakeDirector* mid = Director(top, "mid");
    FakeDirector* leaf = Director(mid, "leaf");

    // A refusal deep down stops the whole close; everything stays.
    leaf->itsRefuse = TRUE;
    EXPECT_FALSE(top->Close(FALSE));
    // The question goes down the chain before anything is disposed, so the refusal by leaf finds
    // mid and top still whole.
    EXPECT_EQ(TakeLog(), (Log{"close top", "close mid", "close leaf"}));
    EXPECT_EQ(itsApp->CountDirectors(), 1);
    EXPECT_EQ(top->CountDirectors(), 1);

    // Later the close goes through: the deepest first, each leaving its
    // owner; the middle one, left with nothing, tries to close itself and
    // is told a close is under way.
    leaf->itsRefuse = FALSE;
    top->DoCommand(kCmdClose);
    // Disposing leaf leaves mid with neither window nor subordinate, hence its second close entry,
    // which changes nothing. There is no second entry for top: it still has its window when mid
    // goes.
    EXPECT_EQ(TakeLog(), (Log{"close top", "close mid", "close leaf", "dispose leaf", "close mid", "dispose mid",
                              "dispose top", "dispose wtop"}));
    EXPECT_EQ(itsApp->CountDirectors(), 0);
}

TEST_F(DirectorTest, OwnerCloseStopsAtTheFirstRefusal) {
    Director(itsApp, "1");
    FakeDirector* second = Director(itsApp, "2");
    Director(itsApp, "3");
    second->itsRefuse = TRUE;
    // Directors are closed one at a time in list order. The first is already gone when the second
    // refuses, and is not brought back; the third is not asked.
    EXPECT_FALSE(itsApp->Close(FALSE));
    EXPECT_EQ(TakeLog(), (Log{"close 1", "dispose 1", "close 2"}));
    EXPECT_EQ(itsApp->CountDirectors(), 2);
    EXPECT_EQ(itsApp->First(), second);
    second->itsRefuse = FALSE;
    // Quit closes the directors the same way but with the quitting flag set, which the fake shows
    // in its log entry.
    itsApp->Quit();
    EXPECT_EQ(TakeLog(), (Log{"close 2 quitting", "dispose 2", "close 3 quitting", "dispose 3"}));
    EXPECT_EQ(itsApp->CountDirectors(), 0);
    // With no directors left there is nobody to refuse, so the close succeeds.
    EXPECT_TRUE(itsApp->Close(FALSE));
}

TEST_F(DirectorTest, ReentrantCloseAndExceptions) {
    FakeDirector* d = Director(itsApp, "d");
    d->MakeWindow();
    FakeDirector* sub = Director(d, "sub");
    Boolean inner = TRUE;
    // Calls back into the close of d while that close is waiting for sub. The inner call must
    // return FALSE at once, or the two would call each other without end.
    sub->itsOnClose = [&] { inner = d->Close(FALSE); };
    EXPECT_TRUE(d->Close(FALSE));
    EXPECT_FALSE(inner);
    // The second entry for d is the call from the hook. Losing sub adds no third one, because d
    // still has its window.
    EXPECT_EQ(TakeLog(), (Log{"close d", "close sub", "close d", "dispose sub", "dispose d", "dispose wd"}));

    // An exception leaves the director open and able to close later.
    FakeDirector* e = Director(itsApp, "e");
    FakeDirector* thrower = Director(e, "t");
    thrower->itsOnClose = [] { XThrow(-50); };
    // The exception comes from the subordinate and passes through the close of e. The mark that a
    // close is under way has to be cleared on that path, or the later close would be turned down.
    EXPECT_XTHROW(e->Close(FALSE), -50);
    EXPECT_EQ(itsApp->CountDirectors(), 1);
    thrower->itsOnClose = nullptr;
    TakeLog();
    EXPECT_TRUE(e->Close(FALSE));
    // Without a window, e has nothing left once t is gone and tries to close itself; that is the
    // second entry for e. The outer close then finishes the job.
    EXPECT_EQ(TakeLog(), (Log{"close e", "close t", "dispose t", "close e", "dispose e"}));
}

TEST_F(DirectorTest, ADirectorWithNothingLeftClosesItself) {
    FakeDirector* group = Director(itsApp, "g");
    FakeDirector* only = Director(group, "only");
    only->DoCommand(kCmdClose);
    // The group has no window, so losing its only subordinate makes it close itself, although the
    // command went only to the subordinate.
    EXPECT_EQ(TakeLog(), (Log{"close only", "dispose only", "close g", "dispose g"}));
    EXPECT_EQ(itsApp->CountDirectors(), 0);

    // Closing another of its windows (not the one it directs): it stays
    // while it still has a subordinate, and closes once it has nothing.
    FakeDirector* keeper = Director(itsApp, "k");
    FakeDirector* child = Director(keeper, "c");
    // Created with the keeper as owner but not through MakeWindow, so it does not become the
    // window the keeper directs.
    FakeWindow* extra = New<FakeWindow>(&FakeWindow::IFakeWindow, keeper, FALSE, "extra");
    TakeLog();
    keeper->CloseWind(extra);
    EXPECT_EQ(TakeLog(), Log{"dispose extra"});
    EXPECT_EQ(keeper->CountDirectors(), 1);
    // Disposing the child directly, without a close, is enough: the owner checks what it has left
    // whenever a subordinate leaves.
    child->Dispose();
    EXPECT_EQ(TakeLog(), (Log{"dispose c", "close k", "dispose k"}));
    FakeDirector* lone = Director(itsApp, "l");
    TakeLog();
    // This director has no subordinate and no window of its own, so closing the extra window
    // leaves it with nothing and it closes at once.
    lone->CloseWind(New<FakeWindow>(&FakeWindow::IFakeWindow, lone, FALSE, "extra2"));
    EXPECT_EQ(TakeLog(), (Log{"dispose extra2", "close l", "dispose l"}));

    FakeDirector* other = Director(itsApp, "o");
    other->MakeWindow();
    TakeLog();
    // Its own window's close box closes the director.
    other->CloseWind(other->GetWindow());
    // The window is disposed last, from within the disposal of its director, so it is not disposed
    // separately by CloseWind.
    EXPECT_EQ(TakeLog(), (Log{"close o", "dispose o", "dispose wo"}));
}

TEST_F(DirectorTest, DisposingTheOwnerDisposesItsDirectors) {
    FakeDirector* a = Director(itsApp, "a");
    a->MakeWindow();
    Director(a, "a1");
    Director(itsApp, "b");
    itsApp->Dispose();
    // Tells TearDown that the app is already gone.
    itsApp = nullptr;
    // a, losing its last subordinate while it goes, is told a close is
    // already under way.
    EXPECT_EQ(TakeLog(), (Log{"dispose a", "dispose wa", "dispose a1", "close a", "dispose b"}));
}

}  // namespace
