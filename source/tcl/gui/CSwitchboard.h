// The event loop of the GUI and the dispatch of every event to the object
// that handles it.
//
// The wait for an event always sleeps the longest time (0x7FFF ticks);
// idle processing runs from the event source's 16 ms timer, which fires
// while the wait sleeps. The idle-allowed flag keeps idle processing out of
// the dispatch of an event (and out of itself): it is 1 while a main or
// modal loop waits, 0 during each dispatch and each idle turn, and every
// change is put back on every way out, exceptions included. A modal loop
// entered from a handler (an alert's) allows idle again for its own
// length, and so does a loop of the window system's own that should let
// polling go on (SKIdleAllowed). An idle turn never starts inside another,
// whatever loop runs in it. A bar menu open or tracked does not stop
// idle: Qt shows it while the loop waits; nor does a size box held, whose
// own loop allows idle (SKIdleAllowed). A window of the window
// system's own (a file chooser, a print dialog) holds idle off
// (HoldOffIdle).
//
// An exception escaping one turn is caught by the loop: code 1 (an
// assertion that reported itself, a cancel, a modal loop unwinding on quit)
// silently, any other code with one debug line and the error alert; the
// loop goes on with the next event and EventProcessed is skipped for the
// turn that threw. The counters of turns and idle turns are what the
// inspector file shows when one is asked for (XInspector, started with the
// switchboard).
#pragma once

#include <functional>

#include "CObject.h"
#include "CView.h"
#include "XAppleEvents.h"
#include "XEvents.h"
#include "XGraphics.h"
#include "XInspector.h"

class CSwitchboard : public CObject {
public:
    enum : UInt32 { kWaitSleep = 0x7FFF, kIdleInterval = 16 };
    // The longest the cursor goes without being set again while the mouse
    // rests and no event comes.
    enum : UInt32 { kCursorTicks = 15 };

    virtual void ISwitchboard();
    void Dispose() override;

    void MainEventLoop();
    // Ends the main loop after the current turn; never undone.
    void QuitMainEventLoop() { running = 0; }
    Boolean IsRunning() const { return running != 0; }
    // Runs until *done is nonzero; throws code 1 after a turn in which
    // the program started quitting. eachTurn, when given, runs first in
    // every turn (before the wait for the turn's event).
    void ModalEventLoop(SInt32* done, const std::function<void()>& eachTurn = {});

    void ProcessEvent();
    void DispatchEvent(EventRecord* event);
    void DoIdle();
    void DoUpdate(EventRecord* event);
    // The one handler of every Apple event: wraps it, hands it up the chain
    // of command from the gopher and answers its error result (the caught
    // code when the handling threw).
    OSErr DoAppleEvent(const AppleEvent* event, AppleEvent* reply, SInt32 refcon);

    void InstallIdleTimer(UInt32 milliseconds);
    void RemoveIdleTimer();

    Boolean IsIdleAllowed() const { return idleAllowed != 0; }
    // While a window of the window system's own is up: idle stays off
    // even inside loops.
    void HoldOffIdle(Boolean hold) { idleHeldOff += hold ? 1 : -1; }
    // ' becomes ", = becomes +, for key downs with Command.
    static void CmdKeyEventFilter(EventRecord* event);

    // For code that follows the mouse itself between two events (a drag,
    // a press held): the ticks the events are stamped with; the next
    // mouse-up, if one comes within `sleep` ticks (FALSE when none did);
    // a pause of one tick in which the window system delivers what it
    // holds. Through the event source, so a test's source decides.
    static UInt32 GetEventTicks();
    static Boolean TakeMouseUp(UInt32 sleep, EventRecord* up);
    static void PauseOneTick();

    const XInspectorCounters& GetCounters() const { return itsCounters; }
    RgnHandle GetMouseRgn() const { return mouseRgn; }

protected:
    ~CSwitchboard() override = default;

    virtual void DoMouseDown(EventRecord* event);
    virtual void DoMouseUp(EventRecord* event);
    // A bar menu's item chosen: its command goes to the gopher.
    virtual void DoMenuChoice(EventRecord* event);
    virtual void DoKeyEvent(EventRecord* event);
    virtual void DoDiskEvent(EventRecord* event);
    virtual void DoActivate(EventRecord* event);
    virtual void DoDeactivate(EventRecord* event);
    virtual void DoSuspend(EventRecord* event);
    virtual void DoResume(EventRecord* event);
    virtual void DoHighLevelEvent(EventRecord* event);

    SInt32 running = 0;
    SInt32 idleAllowed = 0;
    SInt32 idleHeldOff = 0;
    // An idle turn is running: a loop it enters allows idle, but no idle
    // turn may start until it ends.
    SInt32 inIdle = 0;
    // An idle turn ran from the timer during the current wait: the null
    // event that ends the wait needs none of its own.
    Boolean idleRanInWait = FALSE;
    RgnHandle mouseRgn = nullptr;
    // The cursor was last set for the mouse there, at that tick, after
    // that many events (updates aside) had been dispatched.
    Point itsCursorMouse = {0, 0};
    UInt32 itsCursorTick = 0;
    UInt64 itsCursorEvents = ~UInt64(0);
    UInt64 itsEventsDispatched = 0;
    // The Apple event of the high-level event being dispatched.
    std::shared_ptr<XAEDesc> itsAppleEvent;
    XInspectorCounters itsCounters = {};

private:
    friend class SKIdleAllowed;
    // One turn of a loop and its exception handling; mainLoop tells the
    // main loop's extra steps (debug line, menu title).
    void Turn(Boolean mainLoop);
    static void IdleTimerFired(void* switchboard);
};

// For the length of a loop that is not the framework's, entered from a
// handler (a size box following the mouse): idle turns run from the timer
// as in ModalEventLoop. The file and print dialogs hold idle off instead
// (SKSystemWindow). Does nothing without a switchboard.
class SKIdleAllowed {
public:
    SKIdleAllowed();
    ~SKIdleAllowed();
    SKIdleAllowed(const SKIdleAllowed&) = delete;
    SKIdleAllowed& operator=(const SKIdleAllowed&) = delete;

private:
    CSwitchboard* itsSwitchboard;
    SInt32 itsOld = 0;
};

extern CSwitchboard* gSwitchboard;
extern EventRecord gCurrentEvent;
