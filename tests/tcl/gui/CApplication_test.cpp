/*
 * Drives the application object's event loop, chores, quitting, Apple events and memory reserve
 * from a scripted event source instead of a live queue. A Harness puts the source in place before
 * it makes the application, because start-up and Run both work against whichever source is
 * installed, and it takes both down again afterwards. A test adds events to the script, calls Run,
 * and then reads what the fakes wrote down: the log, gAlerts, the captured debug text and the
 * application's lists of commands and opened paths. The script ends itself with a quit event, so
 * Run returns without the test adding one. The loop's edge cases are rows of a table that one
 * parameterised test runs, each with a fresh Harness.
 */
#include "CApplication.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CAppleEvent.h"
#include "CArray.h"
#include "CClipboard.h"
#include "CDesktop.h"
#include "CDirector.h"
#include "CGenericApp.h"
#include "CGenericChore.h"
#include "CSwitchboard.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "UStandardAlert.h"
#include "XEventSource.h"
#include "XFile.h"
#include "XRegion.h"
#include "XString.h"

namespace {

// ---------------------------------------------------------------- fakes

// Events come from a script, not the queue, so that Run's flush at start
// keeps them. A null entry answers "no event" (an idle turn); past the
// end of the script a quit event comes once, then null events.
class ScriptedSource : public XEventSource {
public:
    std::deque<XQueuedEvent> script;
    // Set with the one quit event, so that later waits, those of a nested loop included, get null
    // events instead of a second quit.
    Boolean quitSent = FALSE;
    SInt32 waits = 0;
    std::vector<UInt32> sleeps;

    // Events posted to itsQueue go first and obey the mask; script entries ignore it and are
    // handed over whatever the caller asked for. With a mouseDown and an idle entry in the script,
    // four waits answer TRUE, FALSE, TRUE (the quit event) and FALSE.
    Boolean WaitNextEvent(UInt16 mask, XQueuedEvent* out, UInt32 sleep) override {
        ++waits;
        sleeps.push_back(sleep);
        if (itsQueue.Take(mask, out)) return TRUE;
        if (!script.empty()) {
            *out = script.front();
            script.pop_front();
            return out->event.what != nullEvent;
        }
        if (!quitSent) {
            quitSent = TRUE;
            *out = QuitEvent();
            return TRUE;
        }
        *out = XQueuedEvent{EventRecord{nullEvent, 0, 0, {0, 0}, 0}, nullptr};
        return FALSE;
    }

    static XQueuedEvent QuitEvent() { return AppleEventOf(kCoreEventClass, kAEQuitApplication); }
    // An event whose descriptor type is typeNull counts as not given, and one without parameters
    // is made from the class and ID. When an event is passed in, the ID goes unused and the class
    // only fills the record's message, so both should agree with the event.
    static XQueuedEvent AppleEventOf(OSType eventClass, OSType eventID, AppleEvent event = AppleEvent()) {
        if (event.descriptorType == typeNull) event = XAEMakeEvent(eventClass, eventID);
        return XQueuedEvent{EventRecord{kHighLevelEvent, eventClass, 0, {0, 0}, 0},
                            std::make_shared<AppleEvent>(std::move(event))};
    }
    void Add(UInt16 what, UInt32 message = 0, UInt16 modifiers = 0) {
        script.push_back(XQueuedEvent{EventRecord{what, message, 0, {10, 10}, modifiers}, nullptr});
    }
    void AddIdle() { Add(nullEvent); }
};

// Each click runs the harness's next click action.
class ClickDesktop : public CDesktop {
public:
    std::function<void()> onClick;
    // The inherited method is not called, so the click goes no further than onClick. Whatever
    // onClick throws leaves through here to the loop that dispatched the click.
    void DispatchClick(EventRecord*) override {
        if (onClick) onClick();
    }

protected:
    ~ClickDesktop() override = default;
};

// Writes down polls, commands and opened files. Commands still go on to CGenericApp, so recording
// them does not stop them from taking effect.
class TestApp : public CGenericApp {
public:
    SInt32 polls = 0;
    std::vector<SInt32> commands;
    std::vector<std::string> opened;

    void Poll() override { ++polls; }
    void DoCommand(SInt32 command) override {
        commands.push_back(command);
        CGenericApp::DoCommand(command);
    }
    // Returns no director, so a test can name files that do not exist: only the path is recorded.
    CDirectorOwner* OpenDocument(XFile* file) override {
        XString path(SInt32(1024));
        file->GetFullPath(&path);
        opened.push_back(path.GetCStr());
        commands.push_back(-1);  // marks where each open falls among the commands
        return nullptr;
    }

protected:
    ~TestApp() override = default;
    // Harness::Desktop casts gDesktop to ClickDesktop without a check, which holds because the
    // application's desktop is made here.
    void MakeDesktop() override { gDesktop = New<ClickDesktop>(&ClickDesktop::IDesktop, this); }
};

// Keeps the characters it is sent and passes none up the chain, so the string is exactly what the
// loop delivered.
class RecordingGopher : public CBureaucrat {
public:
    std::string keys;
    void DoKeyDown(char c, UInt8, EventRecord*) override { keys += c; }

protected:
    ~RecordingGopher() override = default;
};

// A director with a window of its own that may refuse to close.
class QuitDirector : public CDirector {
public:
    // The log is borrowed, not owned. One log is shared by several directors, which is how the
    // order of asking becomes visible.
    void IQuitDirector(CDirectorOwner* owner, Boolean refuse, std::vector<std::string>* log, std::string name) {
        IDirector(owner);
        itsRefuse = refuse;
        itsLog = log;
        itsName = std::move(name);
        itsWindow = New<CWindow>(&CWindow::IBareWindow, static_cast<CDirectorOwner*>(this), Boolean(FALSE));
        itsWindow->Select();
    }
    // The name is logged before the answer is decided, so a refusal shows in the log too. A
    // refusing director skips the inherited Close and stays open with its window.
    Boolean Close(Boolean quitting) override {
        itsLog->push_back(itsName);
        if (itsRefuse) return FALSE;
        return CDirector::Close(quitting);
    }

protected:
    ~QuitDirector() override = default;

private:
    Boolean itsRefuse = FALSE;
    std::vector<std::string>* itsLog = nullptr;
    std::string itsName;
};

// Logs its name when it runs and "~name" when it is disposed of, so one log shows the order of
// both and whether anybody disposed of it at all. The optional action runs after the name is
// logged, so what it logs itself comes later.
class CountingChore : public CChore {
public:
    void ICountingChore(std::vector<std::string>* log, std::string name, std::function<void()> then = nullptr) {
        itsLog = log;
        itsName = std::move(name);
        itsThen = std::move(then);
    }
    void Perform(SInt32*) override {
        itsLog->push_back(itsName);
        if (itsThen) itsThen();
    }
    void Dispose() override {
        // Logged before the inherited call, since the members cannot be relied on once the object
        // has been disposed of.
        itsLog->push_back("~" + itsName);
        CChore::Dispose();
    }

protected:
    ~CountingChore() override = default;

private:
    std::vector<std::string>* itsLog = nullptr;
    std::string itsName;
    std::function<void()> itsThen;
};

// Kept outside the Harness because RecordAlert is a plain function with no object to write to. The
// Harness empties it at its start, so codes do not carry over from one test to the next.
std::vector<SInt32> gAlerts;
void RecordAlert(SInt32 code) { gAlerts.push_back(code); }

// ---------------------------------------------------------------- harness

struct Harness {
    ScriptedSource source;
    XEventSource* previousSource = nullptr;
    TestApp* app = nullptr;
    // As a member it is constructed before the constructor's body runs, so it is already there
    // when the application starts up.
    tqtest::CapturingDebug debug;
    std::vector<std::string> log;

    Harness() {
        // The old source is kept for the destructor to put back: this one dies with the Harness,
        // and the global pointer must not outlive it.
        previousSource = SetEventSource(&source);
        gAlerts.clear();
        UStandardAlert::SetErrorRecorder(RecordAlert);
        app = New<TestApp>(&TestApp::IApplication, FourCC("TQgu"));
    }
    ~Harness() {
        // The application goes first, while the source and the recorder it was using are still
        // installed. One test disposes of the application itself, so this can meet a pointer that
        // has already been forgotten.
        CObject::ForgetCObject(&app);
        UStandardAlert::SetErrorRecorder(nullptr);
        SetEventSource(previousSource);
    }
    ClickDesktop* Desktop() { return static_cast<ClickDesktop*>(gDesktop); }
    // Each click throws the next code of the list (0: records "click").
    void ClicksThrow(std::vector<SInt32> codes) {
        Desktop()->onClick = [this, codes, n = size_t(0)]() mutable {
            // Clicks past the end of the list count as code 0, so they log and do not throw.
            SInt32 code = n < codes.size() ? codes[n] : 0;
            // Counted before the throw, which would otherwise skip this step and make every later
            // click throw the same code again.
            ++n;
            if (code) XThrow(code);
            log.push_back("click");
        };
    }
    // Counts occurrences rather than lines: the search resumes one character after each match, so
    // two matches on one line count as two.
    size_t DebugLinesWith(const std::string& text) const {
        size_t count = 0;
        for (size_t at = debug.itsText.find(text); at != std::string::npos; at = debug.itsText.find(text, at + 1))
            ++count;
        return count;
    }
};

// ---------------------------------------------------------------- the table of the loop's edge cases

struct LoopCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores only.
    const char* name;
    std::function<void(Harness&)> check;
};

const LoopCase kLoopCases[] = {
    {"Code1IsSilentAndTheNextEventRuns",
     [](Harness& h) {
         h.ClicksThrow({1, 0});
         // The first click throws; the second is there to show that the loop went on, and it alone
         // leaves "click" in the log.
         h.source.Add(mouseDown);
         h.source.Add(mouseDown);
         h.app->Run();
         EXPECT_TRUE(gAlerts.empty());
         EXPECT_EQ(h.DebugLinesWith("caught exception"), 0u);
         EXPECT_EQ(h.log, std::vector<std::string>{"click"});
         EXPECT_EQ(h.app->GetRunState(), 2);
     }},
    {"OtherCodeGivesOneAlertAndOneDebugLine",
     [](Harness& h) {
         h.ClicksThrow({-50, 0});
         h.source.Add(mouseDown);
         h.source.Add(mouseDown);
         h.app->Run();
         EXPECT_EQ(gAlerts, std::vector<SInt32>{-50});
         // The carriage return is part of the search so that -50 cannot also match a longer number
         // such as -500.
         EXPECT_EQ(h.DebugLinesWith(" CSwitchboard::MainEventLoop caught exception - error = -50\r"), 1u);
         EXPECT_EQ(h.log, std::vector<std::string>{"click"});
     }},
    {"ATurnThatThrowsKeepsItsUrgentChoresForTheNextTurn",
     [](Harness& h) {
         h.Desktop()->onClick = [&h] {
             // Assigned before the throw, so the chore is pending at the moment the turn is
             // abandoned.
             gApplication->AssignUrgentChore(New<CountingChore>(&CountingChore::ICountingChore, &h.log,
                                                                std::string("urgent"), nullptr));
             if (h.log.empty()) {
                 h.log.push_back("threw");
                 XThrow(-50);
             }
         };
         h.source.Add(mouseDown);
         // Gives the loop one more turn before the script's quit event.
         h.source.AddIdle();
         h.app->Run();
         // The chore of the turn that threw ran after the next turn.
         ASSERT_GE(h.log.size(), 3u);
         EXPECT_EQ(h.log[0], "threw");
         EXPECT_EQ(h.log[1], "urgent");
         EXPECT_EQ(h.log[2], "~urgent");
     }},
    {"IdleIsRefusedInAClickAndAllowedInANestedModalLoop",
     [](Harness& h) {
         SInt32 done = 0;
         SInt32 idleRuns = 0;
         // -1 means that the click handler has not yet made its check. The chore ends the modal
         // loop only once this is 0 or more, so a run at the wrong time cannot set done early.
         SInt32 idleRunsInClick = -1;
         CountingChore* chore = New<CountingChore>(&CountingChore::ICountingChore, &h.log, std::string("idle"),
                                                   [&] {
                                                       ++idleRuns;
                                                       if (idleRunsInClick >= 0) done = 1;
                                                   });
         h.app->AssignIdleChore(chore);
         h.Desktop()->onClick = [&] {
             // The timer fires in the middle of the handler.
             h.source.FireIdleTimer();
             idleRunsInClick = idleRuns;
             EXPECT_FALSE(gSwitchboard->IsIdleAllowed());
             // A modal dialog's loop: it waits, and idle runs again.
             h.source.AddIdle();
             gSwitchboard->ModalEventLoop(&done);
             // The permission the modal loop gave ends with it, and the rest of the click handler
             // is barred from idle work again.
             EXPECT_FALSE(gSwitchboard->IsIdleAllowed());
         };
         h.source.Add(mouseDown);
         h.app->Run();
         EXPECT_EQ(idleRunsInClick, 0);
         EXPECT_EQ(idleRuns, 1);
         EXPECT_EQ(done, 1);
         EXPECT_GE(gSwitchboard->GetCounters().idleHeldOff, 1u);
         // Cancelled before it is disposed of, or the application would keep a pointer to a dead
         // chore. The chore's action also refers to locals of this case, so it must not run after
         // the case returns.
         h.app->CancelIdleChore(chore);
         CObject::ForgetCObject(&chore);
     }},
    {"IdleNeverReentersItself",
     [](Harness& h) {
         SInt32 runs = 0;
         CountingChore* chore = New<CountingChore>(&CountingChore::ICountingChore, &h.log, std::string("idle"),
                                                   [&] {
                                                       // A second entry is still counted, so the test would
                                                       // fail on it, but it returns at once instead of
                                                       // recursing without end.
                                                       if (++runs > 1) return;
                                                       h.source.FireIdleTimer();
                                                       // Nor inside a loop the turn enters,
                                                       // which allows idle (an alert's).
                                                       SKIdleAllowed alert;
                                                       // Idle is permitted while the object above is in
                                                       // scope, so only the bar on re-entry can hold this
                                                       // one back.
                                                       h.source.FireIdleTimer();
                                                   });
         h.app->AssignIdleChore(chore);
         h.source.AddIdle();
         h.app->Run();
         EXPECT_EQ(runs, 1);
         h.app->CancelIdleChore(chore);
         CObject::ForgetCObject(&chore);
     }},
    {"AChoreAddedByAChoreRunsInTheSamePass",
     [](Harness& h) {
         h.app->AssignUrgentChore(New<CountingChore>(&CountingChore::ICountingChore, &h.log, std::string("first"),
                                                     [&h] {
                                                         h.app->AssignUrgentChore(New<CountingChore>(
                                                             &CountingChore::ICountingChore, &h.log,
                                                             std::string("second"), nullptr));
                                                     }));
         h.app->EventProcessed();
         // The pass has two stages: every chore runs, including one added on the way, and only
         // then are they disposed of in the same order.
         EXPECT_EQ(h.log, (std::vector<std::string>{"first", "second", "~first", "~second"}));
         h.log.clear();
         // Urgent chores run once, so a second pass finds nothing to do.
         h.app->EventProcessed();
         EXPECT_TRUE(h.log.empty());
     }},
    {"AnIdleChoreIsNeverDisposedByTheApplication",
     [](Harness& h) {
         CountingChore* chore = New<CountingChore>(&CountingChore::ICountingChore, &h.log, std::string("idle"),
                                                   nullptr);
         h.app->AssignIdleChore(chore);
         h.app->Idle();
         h.app->EventProcessed();
         h.app->CancelIdleChore(chore);
         h.app->Idle();
         // One "idle" from the first Idle call. EventProcessed neither runs nor disposes of the
         // chore, and the Idle after the cancellation passes it by; a "~idle" would mean that the
         // application had disposed of it.
         EXPECT_EQ(h.log, std::vector<std::string>{"idle"});
         CObject::ForgetCObject(&chore);
     }},
    {"FirstSleepIs600AndAGenericChoreSetsItsOwn",
     [](Harness& h) {
         h.app->Idle();
         EXPECT_EQ(gSleepTime, 600);
         CGenericChore* chore = New<CGenericChore>(&CGenericChore::IGenericChore, SInt32(1));
         h.app->AssignIdleChore(chore);
         h.app->Idle();
         h.app->Idle();
         // The value is the 1 given to IGenericChore, which replaces the 600 that Idle sets when
         // no chore asks for less.
         EXPECT_EQ(gSleepTime, 1);
         // Idle was called three times but polled twice: the first call came before the chore was
         // assigned, and it is the chore that polls.
         EXPECT_EQ(h.app->polls, 2);
         h.app->CancelIdleChore(chore);
         CObject::ForgetCObject(&chore);
     }},
    {"TheWaitAlwaysSleepsTheLongestTime",
     [](Harness& h) {
         h.source.AddIdle();
         h.app->Run();
         // The loop below would pass on an empty list, so at least one wait has to be on record
         // first.
         ASSERT_FALSE(h.source.sleeps.empty());
         for (UInt32 s : h.source.sleeps) EXPECT_EQ(s, 0x7FFFu);
         EXPECT_TRUE(h.source.HasIdleTimer());
         EXPECT_EQ(h.source.GetIdleInterval(), 16u);
     }},
    {"CommandEqualsIsPlusAndCommandQuoteIsDoubleQuote",
     [](Harness& h) {
         RecordingGopher* gopher = New<RecordingGopher>(&RecordingGopher::IBureaucrat, static_cast<CBureaucrat*>(h.app));
         gGopher = gopher;
         // The low byte of the message is the character and the next byte the key code: '=' is
         // 0x3D, so this message is 0x183D.
         h.source.Add(keyDown, '=' | (0x18 << 8), cmdKey);
         h.source.Add(keyDown, '\'' | (0x27 << 8), cmdKey);
         h.source.Add(keyDown, '=' | (0x18 << 8), 0);
         h.app->Run();
         EXPECT_EQ(gopher->keys, "+\"=");
         // The focus goes back to the application first, so that gGopher never points at a
         // disposed object.
         gGopher = h.app;
         CObject::ForgetCObject(&gopher);
     }},
    {"QuitStopsAtARefusingDirector",
     [](Harness& h) {
         std::vector<std::string> asked;
         // Each director's window is selected, which activates it: the
         // last made is in front.
         CDirector* refusing = New<QuitDirector>(&QuitDirector::IQuitDirector, static_cast<CDirectorOwner*>(h.app),
                                                 Boolean(TRUE), &asked, std::string("refuses"));
         New<QuitDirector>(&QuitDirector::IQuitDirector, static_cast<CDirectorOwner*>(h.app), Boolean(FALSE), &asked,
                           std::string("agrees"));
         EXPECT_FALSE(h.app->RequestQuit());
         // Directors are asked from the front window backwards and the first refusal ends the
         // asking. Had the refusing one been in front, the list would hold "refuses" alone.
         EXPECT_EQ(asked, (std::vector<std::string>{"agrees", "refuses"}));
         EXPECT_EQ(h.app->GetFrontWindow(), refusing->GetWindow());
         EXPECT_TRUE(gSwitchboard->IsRunning());
     }},
    {"QuitWithNoWindowEndsTheLoopAtOnce",
     [](Harness& h) {
         EXPECT_TRUE(h.app->RequestQuit());
         // Run was not called here: the switchboard counts as running from start-up, as the case
         // above shows, until a quit is accepted.
         EXPECT_FALSE(gSwitchboard->IsRunning());
     }},
    {"UnknownClassIsNotHandledAndPreferencesIsCommand257",
     [](Harness& h) {
         AppleEvent reply;
         // A known ID under an unknown class, then an unknown ID under the known class: both parts
         // have to match before an event is handled.
         AppleEvent unknown = XAEMakeEvent(FourCC("zzzz"), FourCC("oapp"));
         EXPECT_EQ(gSwitchboard->DoAppleEvent(&unknown, &reply, 0), -1708);
         AppleEvent unknownID = XAEMakeEvent(kCoreEventClass, FourCC("zzzz"));
         EXPECT_EQ(gSwitchboard->DoAppleEvent(&unknownID, &reply, 0), -1708);
         AppleEvent pref = XAEMakeEvent(kCoreEventClass, kAEShowPreferences);
         EXPECT_EQ(gSwitchboard->DoAppleEvent(&pref, &reply, 0), 0);
         EXPECT_EQ(h.app->commands, std::vector<SInt32>{257});
     }},
    {"OpenApplicationThenOpenDocumentsInOrder",
     [](Harness& h) {
         h.source.script.push_back(ScriptedSource::AppleEventOf(kCoreEventClass, kAEOpenApplication));
         AppleEvent odoc = XAEMakeEvent(kCoreEventClass, kAEOpenDocuments);
         XAEPutParam(&odoc, keyDirectObject,
                     XAEMakeList({XAEMakeFilePath("/tmp/a.map"), XAEMakeFilePath("/tmp/b.map"),
                                  XAEMakeFilePath("/tmp/c.map")}));
         h.source.script.push_back(ScriptedSource::AppleEventOf(kCoreEventClass, kAEOpenDocuments, odoc));
         AppleEvent pdoc = XAEMakeEvent(kCoreEventClass, kAEPrintDocuments);
         XAEPutParam(&pdoc, keyDirectObject, XAEMakeList({XAEMakeFilePath("/tmp/d.map")}));
         h.source.script.push_back(ScriptedSource::AppleEventOf(kCoreEventClass, kAEPrintDocuments, pdoc));
         h.app->Run();
         EXPECT_EQ(h.app->opened, (std::vector<std::string>{"/tmp/a.map", "/tmp/b.map", "/tmp/c.map", "/tmp/d.map"}));
         // New for 'oapp'; print and close after the printed file only.
         EXPECT_EQ(h.app->commands, (std::vector<SInt32>{2, -1, -1, -1, -1, 9, 4}));
     }},
    {"AnAppleEventWhoseHandlerThrowsAnswersTheCode",
     [](Harness& h) {
         AppleEvent odoc = XAEMakeEvent(kCoreEventClass, kAEOpenDocuments);
         // A text where a list of files is expected makes the handler throw. DoAppleEvent turns
         // that into its result, so the caller sees a code and no exception.
         XAEPutParam(&odoc, keyDirectObject, XAEMakeText("not a list"));
         AppleEvent reply;
         EXPECT_EQ(gSwitchboard->DoAppleEvent(&odoc, &reply, 0), errAECoercionFail);
         EXPECT_TRUE(h.app->opened.empty());
     }},
};

class ApplicationLoop : public testing::TestWithParam<LoopCase> {};

TEST_P(ApplicationLoop, Behaves) {
    Harness h;
    GetParam().check(h);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, ApplicationLoop, testing::ValuesIn(kLoopCases),
                         [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- set-up and chores

TEST(Application, StartUpMakesEverySingletonAndTheApplicationIsTheGopher) {
    Harness h;
    EXPECT_EQ(gApplication, h.app);
    EXPECT_EQ(gGopher, h.app);
    EXPECT_NE(gSwitchboard, nullptr);
    EXPECT_NE(gDesktop, nullptr);
    EXPECT_NE(gClipboard, nullptr);
    EXPECT_NE(gDecorator, nullptr);
    EXPECT_NE(gBartender, nullptr);
    // 0 before Run; the first loop case finds 2 once Run has returned.
    EXPECT_EQ(h.app->GetRunState(), 0);
    EXPECT_TRUE(h.app->GetCanFail());
    // The scratch region is a region of the GUI's own, empty at start.
    ASSERT_NE(gUtilRgn, nullptr);
    EXPECT_TRUE(EmptyRgn(gUtilRgn));
    const Rect r = {0, 0, 4, 4};
    RectRgn(gUtilRgn, &r);
    // A rectangle leaves out its right and bottom edges, so 3 is the last row and column inside a
    // region that runs from 0 to 4.
    EXPECT_TRUE(PtInRgn(Point{3, 3}, gUtilRgn));
    CObject::ForgetCObject(&h.app);
    EXPECT_EQ(gUtilRgn, nullptr);  // disposed with the application (ASan: nothing leaks)
}

TEST(Application, StartUpCancelIsSeenBeforeTheQueueIsFlushed) {
    Harness h;
    // Posted to the queue and not added to the script, since the flush at the start of Run acts on
    // the queue alone. The message holds Escape, character 0x1B with key code 0x35.
    h.source.Post(EventRecord{keyDown, 0x1B | (0x35 << 8), 0, {0, 0}, 0});
    h.source.Post(EventRecord{diskEvt, 0, 0, {0, 0}, 0});
    h.app->Run();
    EXPECT_TRUE(h.app->GetStartupCancel());
    // The disk event outlived the flush; the Escape did not.
    EXPECT_TRUE(h.source.Queue().IsEmpty());
}

TEST(GenericChore, AMaximumSleepOfZeroFailsItsAssertion) {
    Harness h;
    try {
        New<CGenericChore>(&CGenericChore::IGenericChore, SInt32(0));
        FAIL() << "no assertion";
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, 1);
    }
}

TEST(TearChore, ADirectorWithoutAWindowFailsWhenItRuns) {
    Harness h;
    CDirector* director = New<CDirector>(&CDirector::IDirector, static_cast<CDirectorOwner*>(h.app));
    CTearChore* chore = New<CTearChore>(&CTearChore::ITearChore, director, Point{20, 30});
    SInt32 sleep = 0;
    try {
        // The missing window is accepted when the chore is set up; the assertion comes only now,
        // when the window is needed.
        chore->Perform(&sleep);
        FAIL() << "no assertion";
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, 1);
    }
    CObject::ForgetCObject(&chore);
}

// ---------------------------------------------------------------- memory reserve

SInt32 sLargestBlock = 0;
// Answers the application's question about the largest free block, so a test can run short of
// memory by setting a number.
SInt32 LargestBlock() { return sLargestBlock; }

TEST(Application, TheReserveIsGivenUpOnlyForAllocationsThatMustNotFail) {
    Harness h;
    CApplication::MaxBlockProbe previous = CApplication::SetMaxBlockProbe(LargestBlock);
    sLargestBlock = 1000;
    // Plenty left: nothing to do.
    EXPECT_EQ(h.app->GrowMemory(500), 1);
    // A deficit with the reserve at its floor: an allocation that may fail
    // fails.
    EXPECT_EQ(h.app->GrowMemory(5000), 0);
    EXPECT_FALSE(h.app->IsReserveSpent());
    // From here on an allocation must not fail, which is what permits the reserve to be used.
    h.app->RequestMemory(FALSE);
    // The probe still answers 1000, so this 1 comes from giving up the reserve and not from any
    // newly free memory.
    EXPECT_EQ(h.app->GrowMemory(5000), 1);
    EXPECT_TRUE(h.app->IsReserveSpent());
    // Idle rebuilds it once enough is free again.
    sLargestBlock = 30000;
    h.app->Idle();
    EXPECT_FALSE(h.app->IsReserveSpent());
    // The probe belongs to the class and not to this application, so it would carry over into
    // later tests.
    CApplication::SetMaxBlockProbe(previous);
}

// ---------------------------------------------------------------- Apple event parameters

TEST(AppleEvent, AFailedExtractionFreesTheListTheScratchAndTheArray) {
    Harness h;
    AppleEvent event = XAEMakeEvent(kCoreEventClass, kAEOpenDocuments);
    // The bad item comes last on purpose: by then the list, the scratch space and an array with
    // two good items exist and have to be freed.
    XAEPutParam(&event, keyDirectObject, XAEMakeList({XAEMakeSInt32(7), XAEMakeText("12"), XAEMakeText("x")}));
    AppleEvent reply;
    CAppleEvent* wrapped = h.app->PackageAppleEvent(&event, &reply, 0, kCoreEventClass, kAEOpenDocuments);
    try {
        CArray* array = wrapped->ExtractFromDescList(keyDirectObject, typeSInt32, sizeof(SInt32));
        // Reached only if nothing was thrown, so that a failing test does not leak the array as
        // well.
        CObject::ForgetCObject(&array);
        ADD_FAILURE() << "the third item cannot be a number";
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, errAECoercionFail);
    }
    // The good list: numbers coerced from text too.
    XAEPutParam(&event, keyDirectObject, XAEMakeList({XAEMakeSInt32(7), XAEMakeText("12")}));
    // The wrapper was made before the parameter was replaced and still finds the new list, so it
    // reads the caller's event and not a copy.
    CArray* array = wrapped->ExtractFromDescList(keyDirectObject, typeSInt32, sizeof(SInt32));
    ASSERT_EQ(array->GetNumItems(), 2);
    SInt32 second = 0;
    // Array items count from 1, so 2 is the text "12", which arrives as the number 12.
    array->GetArrayItem(&second, 2);
    EXPECT_EQ(second, 12);
    CObject::ForgetCObject(&array);
    CObject::ForgetCObject(&wrapped);
}

TEST(AppleEvent, LongTextIsCutMissingParametersReadZeroOrThrowAndAnUnwantedReplyIsDropped) {
    Harness h;
    AppleEvent event = XAEMakeEvent(FourCC("TQgu"), FourCC("test"));
    XAEPutParam(&event, FourCC("long"), XAEMakeText(std::string(300, 'a')));
    AppleEvent noReply;
    CAppleEvent* wrapped = h.app->PackageAppleEvent(&event, &noReply, 0, FourCC("TQgu"), FourCC("test"));
    Str255 text;
    EXPECT_TRUE(wrapped->GetStringParam(FourCC("long"), text, FALSE));
    // The first byte of a Str255 is its length and cannot exceed 255, so the last 45 of the 300
    // characters are cut and the call still succeeds.
    EXPECT_EQ(text[0], 255);
    // Starts at -1 so that the 0 found below must have been written by the call.
    SInt32 value = -1;
    EXPECT_FALSE(wrapped->GetIntegerParam(FourCC("none"), &value, FALSE));
    EXPECT_EQ(value, 0);
    try {
        wrapped->GetIntegerParam(FourCC("none"), &value, TRUE);
        ADD_FAILURE() << "a required parameter that is missing throws";
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, errAEDescNotFound);
    }
    EXPECT_EQ(wrapped->RequestInteraction(60), 0);
    // Asking again succeeds without a second request: the count stays at 1.
    EXPECT_EQ(wrapped->RequestInteraction(60), 0);
    EXPECT_EQ(wrapped->CountInteractionRequests(), 1);
    // The sender wants no reply: dropped.
    wrapped->PutStringReply(FourCC("repl"), tqtest::MakeP("x").data());
    EXPECT_TRUE(noReply.parameters.empty());
    CObject::ForgetCObject(&wrapped);
}

}  // namespace
