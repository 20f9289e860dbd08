/*
 * Runs the program's event loops: each turn waits for one event and sends it by kind to a handler
 * or, when none came, sees that the application gets its idle turn. The main loop and the modal
 * loops nested in it share that turn, which also catches what the handling throws, so one failed
 * event does not end a loop. The flags idleAllowed, idleHeldOff and inIdle decide together whether
 * an idle turn may start; scoped setters put the first and last back, so nested loops and
 * dispatches unwind in order. ISwitchboard has to run before a loop is entered, because it sets
 * running and installs the timer.
 */
#include "CSwitchboard.h"

#include "CApplication.h"
#include "CAppleEvent.h"
#include "CDesktop.h"
#include "CWindow.h"
#include "UCarbon.h"
#include "UInspectorViews.h"
#include "UStandardAlert.h"
#include "XAppleEvents.h"
#include "XCanvasWindow.h"
#include "XEventSource.h"
#include "XPlatform.h"

CSwitchboard* gSwitchboard = nullptr;
EventRecord gCurrentEvent = {};

namespace {

// Sets a flag for a scope and puts the old value back on every way out.
class SKSetFlag {
public:
    // The old value is read in the initializer list, before the body overwrites it. Setters nested
    // on one flag therefore unwind in order: 1 in a loop, 0 inside a dispatch, then 1 again.
    SKSetFlag(SInt32* flag, SInt32 value) : itsFlag(flag), itsOld(*flag) { *flag = value; }
    ~SKSetFlag() { *itsFlag = itsOld; }
    SKSetFlag(const SKSetFlag&) = delete;
    SKSetFlag& operator=(const SKSetFlag&) = delete;

private:
    SInt32* itsFlag;
    SInt32 itsOld;
};

enum : SInt16 { kFrameworkWindowKind = 1001 };

// The kind is tested before the cast, because the refcon is taken for a CWindow only in windows of
// that kind. A number that finds no window, or one of another kind, gives null, and the callers
// then ignore the event.
CWindow* FrameworkWindowOf(const EventRecord* event) {
    XCanvasWindow* w = XCanvasWindow::FromNumber(event->message);
    if (!w || w->GetKind() != kFrameworkWindowKind) return nullptr;
    return static_cast<CWindow*>(w->GetRefCon());
}

}  // namespace

// ---------------------------------------------------------------- set-up

void CSwitchboard::ISwitchboard() {
    running = 1;
    idleAllowed = 0;
    mouseRgn = nullptr;
    // idleAllowed is still 0 here, so a timer that fires before a loop starts is only counted as
    // held off.
    InstallIdleTimer(kIdleInterval);
    XInspector::Start(&itsCounters, UInspectorViews::AppendLines);
}

void CSwitchboard::Dispose() {
    // The timer was given this object as its argument, so it has to go before the object does.
    XInspector::Stop();
    RemoveIdleTimer();
    CObject::Dispose();
}

void CSwitchboard::InstallIdleTimer(UInt32 milliseconds) {
    XThrowIfError(GetEventSource()->InstallIdleTimer(milliseconds, IdleTimerFired, this));
}

void CSwitchboard::RemoveIdleTimer() { XThrowIfError(GetEventSource()->RemoveIdleTimer()); }

void CSwitchboard::IdleTimerFired(void* switchboard) {
    // The caller is the event source and not a Turn, so an exception stops here. An idle error
    // from the timer therefore shows no alert, while one from the DoIdle in ProcessEvent is caught
    // by Turn and does.
    try {
        static_cast<CSwitchboard*>(switchboard)->DoIdle();
    } catch (...) {
        XCatchLog();
    }
}

// ---------------------------------------------------------------- loops

void CSwitchboard::MainEventLoop() {
    SKSetFlag allowed(&idleAllowed, 1);
    while (running) Turn(TRUE);
}

void CSwitchboard::ModalEventLoop(SInt32* done, const std::function<void()>& eachTurn) {
    *done = 0;
    SKSetFlag allowed(&idleAllowed, 1);
    XAssert(running);
    while (!*done) {
        // This runs outside the try of Turn, so an exception from eachTurn leaves the modal loop
        // instead of being reported and passed over.
        if (eachTurn) eachTurn();
        Turn(FALSE);
        // After a quit nobody may be left to set *done, so the loop unwinds by throwing. The Turn
        // around it drops this code silently and its own loop ends too, since running is 0. The
        // test comes before *done is read again, so a quit wins over a *done set in the same turn.
        if (!running) XThrow(kErrAssertion);
    }
}

void CSwitchboard::Turn(Boolean mainLoop) {
    try {
        ProcessEvent();
        gApplication->EventProcessed();
    } catch (...) {
        SInt32 code = XCaughtException();
        if (code != kErrAssertion) {
            if (mainLoop && gDebug) {
                gDebug->Timestamp();
                gDebug->Printf(" CSwitchboard::MainEventLoop caught exception - error = %ld\r", code);
            }
            UStandardAlert::ErrorAlert(code);
        }
        XCatchLog();
    }
    // Reached after a caught exception as well, so a turn that failed is counted too.
    ++itsCounters.turns;
}

void CSwitchboard::ProcessEvent() {
    XEventSource* source = GetEventSource();
    if (gDesktop) {
        gDesktop->Prepare();
        // The cursor is set again when the mouse has moved, an event has
        // been dispatched since (a click or a key may change what the view
        // under it shows), or a quarter of a second has passed (an idle
        // turn may have changed the view): an idle program with the mouse
        // at rest does not walk its views for it on every turn.
        const Point mouse = source->GetLastMouse();
        const UInt32 now = XEventTicks();
        // The unsigned difference stays right when the tick count wraps: now at 5 and
        // itsCursorTick at 0xFFFFFFFB give 10, still under 15. On the first turn the event counts
        // differ (all bits set against 0), so the cursor is set at once.
        if (mouse.h != itsCursorMouse.h || mouse.v != itsCursorMouse.v || itsEventsDispatched != itsCursorEvents ||
            now - itsCursorTick >= kCursorTicks) {
            gDesktop->DispatchCursor(mouse, mouseRgn);
            itsCursorMouse = mouse;
            itsCursorTick = now;
            itsCursorEvents = itsEventsDispatched;
        }
    }
    XQueuedEvent queued;
    // Cleared right before the wait, because a modal loop in an earlier dispatch may have left it
    // TRUE. Only idle turns of this wait should spare the one below.
    idleRanInWait = FALSE;
    Boolean got = source->WaitNextEvent(everyEvent, &queued, kWaitSleep);
    if (gDesktop) gDesktop->ValidateWindowList();
    if (got) {
        // The handlers get just the EventRecord, so the Apple event waits in a member for
        // DoHighLevelEvent. It is reset on both ways out, or a later event would find it.
        itsAppleEvent = std::move(queued.appleEvent);
        try {
            DispatchEvent(&queued.event);
        } catch (...) {
            itsAppleEvent.reset();
            throw;
        }
        itsAppleEvent.reset();
    } else if (!idleRanInWait) {
        DoIdle();
    }
}

// ---------------------------------------------------------------- dispatch

void CSwitchboard::DispatchEvent(EventRecord* event) {
    SKSetFlag noIdle(&idleAllowed, 0);
    // Updates are left out, so a redraw alone does not make ProcessEvent set the cursor again.
    if (event->what != updateEvt && event->what != nullEvent) ++itsEventsDispatched;
    switch (event->what) {
        case mouseDown:
            gCurrentEvent = *event;
            DoMouseDown(event);
            break;
        case mouseUp:
            DoMouseUp(event);
            break;
        case keyDown:
        case keyUp:
        case autoKey:
            DoKeyEvent(event);
            break;
        case updateEvt:
            DoUpdate(event);
            break;
        case diskEvt:
            DoDiskEvent(event);
            break;
        case activateEvt:
            if (event->modifiers & activeFlag)
                DoActivate(event);
            else
                DoDeactivate(event);
            break;
        case osEvt:
            // The top byte tells the kind of system event and the low bits carry its flags:
            // 0x01000001 gives 1, a suspend or resume, with the resume bit set.
            switch (event->message >> 24) {
                case suspendResumeMessage:
                    if (event->message & resumeFlag)
                        DoResume(event);
                    else
                        DoSuspend(event);
                    break;
                case menuChoiceMessage:
                    DoMenuChoice(event);
                    break;
                case mouseMovedMessage:
                    // Held off by the dispatch, as any idle turn inside it.
                    DoIdle();
                    break;
                default:
                    break;
            }
            break;
        case kHighLevelEvent:
            DoHighLevelEvent(event);
            break;
        default:
            break;
    }
    // Reached only when the handler returned normally. The titles are checked after clicks, keys
    // and activations, which may change what the menus offer, but not while a modal window is on
    // top.
    if (event->what != updateEvt && event->what != osEvt && event->what != kHighLevelEvent && gBartender &&
        !(gDesktop && gDesktop->IsTopWindowModal()))
        gBartender->CheckMenuBarTitles();
}

void CSwitchboard::DoIdle() {
    // inIdle covers the case the first flag misses: an idle turn that opens an alert enters
    // ModalEventLoop, which sets idleAllowed to 1, and the timer would then start a second idle
    // turn inside the first.
    if (!idleAllowed || idleHeldOff > 0 || inIdle) {
        ++itsCounters.idleHeldOff;
        return;
    }
    {
        SKSetFlag noIdle(&idleAllowed, 0);
        SKSetFlag inTurn(&inIdle, 1);
        ++itsCounters.idleTurns;
        // Set before Idle is called, so an idle turn that throws from the timer still counts and
        // the end of the wait does not run another.
        idleRanInWait = TRUE;
        gApplication->Idle();
    }
}

UInt32 CSwitchboard::GetEventTicks() { return XEventTicks(); }

Boolean CSwitchboard::TakeMouseUp(UInt32 sleep, EventRecord* up) {
    XQueuedEvent release;
    // Only mouse-ups are asked for, and *up is left as it was when none comes.
    if (!GetEventSource()->WaitNextEvent(EventMaskOf(mouseUp), &release, sleep)) return FALSE;
    *up = release.event;
    return TRUE;
}

void CSwitchboard::PauseOneTick() {
    XQueuedEvent none;
    // An empty mask asks for no kind of event, so the call serves for its wait alone and its
    // result is dropped.
    GetEventSource()->WaitNextEvent(0, &none, 1);
}

// The pointer is kept from here on, so the destructor puts the flag back in the same switchboard
// even if gSwitchboard has changed.
SKIdleAllowed::SKIdleAllowed() : itsSwitchboard(gSwitchboard) {
    if (!itsSwitchboard) return;
    itsOld = itsSwitchboard->idleAllowed;
    itsSwitchboard->idleAllowed = 1;
}

SKIdleAllowed::~SKIdleAllowed() {
    if (itsSwitchboard) itsSwitchboard->idleAllowed = itsOld;
}

void CSwitchboard::CmdKeyEventFilter(EventRecord* event) {
    UInt32 c = event->message & charCodeMask;
    // Only the character byte is replaced and the key code above it stays: 0x183D, the = key,
    // becomes 0x182B.
    UInt32 rest = event->message & ~charCodeMask;
    if (c == '\'')
        event->message = rest | 0x22;
    else if (c == '=')
        event->message = rest | 0x2B;
}

void CSwitchboard::DoMouseDown(EventRecord* event) {
    if (gDesktop) {
        // The cursor is set for the place of the click itself, as the mouse may have moved since
        // ProcessEvent last did so.
        gDesktop->DispatchCursor(event->where, mouseRgn);
        gDesktop->DispatchClick(event);
    }
    // Stored after the dispatch, so while DispatchClick runs gLastMouseDown still describes the
    // press before this one.
    gLastMouseDown = *event;
}

void CSwitchboard::DoMenuChoice(EventRecord* event) {
    // Here where is not a place: v carries the menu and h the item, in the order FindCmdNumber
    // takes them. A choice without a command gives 0 and is dropped.
    SInt32 command = gBartender ? gBartender->FindCmdNumber(event->where.v, event->where.h) : 0;
    if (command && gGopher) gGopher->DoCommand(command);
}

void CSwitchboard::DoMouseUp(EventRecord* event) {
    // The views of the window take their mouse-ups when they track a drag
    // themselves; here the event is only remembered.
    gLastMouseUp = *event;
}

void CSwitchboard::DoKeyEvent(EventRecord* event) {
    // Done before the character is taken out below, so both the menu match and DoKeyDown see the
    // changed one.
    if (event->what == keyDown && (event->modifiers & cmdKey)) CmdKeyEventFilter(event);
    char theChar = char(event->message & charCodeMask);
    UInt8 keyCode = UInt8((event->message & keyCodeMask) >> 8);
    if (!gGopher) return;
    switch (event->what) {
        case keyDown:
            if (event->modifiers & cmdKey) {
                // The menus are brought up to date first, so the key is matched against their
                // present state.
                if (gBartender) gBartender->UpdateAllMenus();
                SInt32 choice = UCarbon::MenuEvent(event);
                // The high word is the menu and the low word the item: 0x00810003 is item 3 of
                // menu 129. A high word of 0 means no item matched, and the key goes on to
                // DoKeyDown.
                if (choice >> 16) {
                    SInt32 command = gBartender ? gBartender->FindCmdNumber(SInt16(choice >> 16), SInt16(choice & 0xFFFF))
                                                : 0;
                    gGopher->DoCommand(command);
                    return;
                }
            } else {
                SInt32 command = 0;
                switch (keyCode) {
                    case kVKF1: command = 16; break;
                    case kVKF2: command = 18; break;
                    case kVKF3: command = 19; break;
                    case kVKF4: command = 20; break;
                    default: break;
                }
                // A function key from the table ends here even without a menu bar object; it does
                // not reach DoKeyDown.
                if (command) {
                    if (gBartender) gBartender->SimulateMenuCmd(command);
                    return;
                }
            }
            gGopher->DoKeyDown(theChar, keyCode, event);
            break;
        case keyUp:
            gGopher->DoKeyUp(theChar, keyCode, event);
            break;
        // DispatchEvent sends three kinds here, so what is left is autoKey.
        default:
            gGopher->DoAutoKey(theChar, keyCode, event);
            break;
    }
}

void CSwitchboard::DoUpdate(EventRecord* event) {
    if (CWindow* w = FrameworkWindowOf(event)) w->Update();
}

void CSwitchboard::DoActivate(EventRecord* event) {
    if (CWindow* w = FrameworkWindowOf(event)) w->Activate();
}

void CSwitchboard::DoDeactivate(EventRecord* event) {
    if (CWindow* w = FrameworkWindowOf(event)) w->Deactivate();
}

// No volumes are mounted by this program: there is no bad mount to handle.
void CSwitchboard::DoDiskEvent(EventRecord*) {}

void CSwitchboard::DoSuspend(EventRecord*) { gApplication->Suspend(); }
void CSwitchboard::DoResume(EventRecord*) { gApplication->Resume(); }

void CSwitchboard::DoHighLevelEvent(EventRecord*) {
    if (!itsAppleEvent) return;
    AppleEvent reply;
    OSErr err = DoAppleEvent(itsAppleEvent.get(), &reply, 0);
    // DoAppleEvent turns every exception into a code. Running out of memory is thrown again so
    // that Turn reports it; other codes end here, as does the local reply.
    if (err == kErrMemFull) XThrow(kErrMemFull);
}

OSErr CSwitchboard::DoAppleEvent(const AppleEvent* event, AppleEvent* reply, SInt32 refcon) {
    // Declared outside the try so the catch can release it; it is still null there when reading an
    // attribute failed.
    CAppleEvent* wrapped = nullptr;
    try {
        OSType eventClass = 0;
        OSType eventID = 0;
        XThrowIfError(AEGetAttributePtr(event, keyEventClassAttr, typeType, nullptr, &eventClass, sizeof eventClass,
                                        nullptr));
        XThrowIfError(AEGetAttributePtr(event, keyEventIDAttr, typeType, nullptr, &eventID, sizeof eventID, nullptr));
        wrapped = gApplication->PackageAppleEvent(event, reply, refcon, eventClass, eventID);
        if (gGopher) gGopher->DoAppleEvent(wrapped);
        // Read before the wrapper that holds it is released.
        OSErr result = wrapped->GetErrorResult();
        CObject::ForgetCObject(&wrapped);
        return result;
    } catch (...) {
        SInt32 code = XCaughtException();
        CObject::ForgetCObject(&wrapped);
        XCatchLog();
        return OSErr(code);
    }
}
