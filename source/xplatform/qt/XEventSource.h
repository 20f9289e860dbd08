// Where the GUI's loops get their events: a queue, the wait for the next
// event, the repeating idle timer that fires while the wait sleeps, and the
// tick clock that stamps events.
//
// This base has no window system: the wait never sleeps (an empty queue
// answers a null event at once) and the idle timer fires only when
// FireIdleTimer is called, so loops and tests run without a display.
// XQtEventSource puts Qt behind the same calls. gEventSource is the one the
// framework uses; a program or test installs its own with
// SetEventSource. The tick clock (sixtieths of a second) is replaceable
// for tests. Main thread only.
#pragma once

#include <poll.h>

#include <vector>

#include "XEvents.h"

class XEventSource {
public:
    typedef void (*IdleProc)(void* data);

    XEventSource() = default;
    virtual ~XEventSource();
    XEventSource(const XEventSource&) = delete;
    XEventSource& operator=(const XEventSource&) = delete;

    XEventQueue& Queue() { return itsQueue; }
    // Posts an event stamped now.
    void Post(EventRecord event, std::shared_ptr<XAEDesc> appleEvent = nullptr);
    // An event of the launch (open application, open documents): queued
    // at the first wait, so it outlives the flush of the queue before the
    // main loop starts, and comes before anything typed meanwhile.
    void PostAtLaunch(EventRecord event, std::shared_ptr<XAEDesc> appleEvent = nullptr);

    // The next event of the mask, waiting up to sleep ticks; FALSE gives a
    // null event (stamped now, at the mouse) when none came in time.
    virtual Boolean WaitNextEvent(UInt16 mask, XQueuedEvent* out, UInt32 sleep);
    // Lets the window system deliver what it holds, without waiting, so
    // that typed keys reach the queue during a long operation.
    virtual void PumpEvents() {}
    // The global mouse position, asked of the window system now.
    virtual Point GetMouse() { return Point{0, 0}; }
    // Where the last mouse event left the mouse, without asking the window
    // system (the loop's every turn wants it; only moves over the
    // program's windows are seen, and the cursor matters only there).
    virtual Point GetLastMouse() { return GetMouse(); }
    // A mouse button is held (as the window system last told; FALSE
    // without one).
    virtual Boolean StillDown() { return FALSE; }
    // The longest time between a mouse-up and the next mouse-down of a
    // double click, in ticks (half a second without a window system).
    virtual UInt32 GetDoubleClickTime() { return 30; }
    // Ticks between two blinks of a text caret (the window system's flash
    // time is one whole on-off cycle); half a second without one.
    virtual UInt32 GetCaretTime() { return 30; }

    // One repeating timer; installing again replaces it. 0 or an error code.
    virtual OSErr InstallIdleTimer(UInt32 milliseconds, IdleProc proc, void* data);
    virtual OSErr RemoveIdleTimer();
    Boolean HasIdleTimer() const { return itsIdleProc != nullptr; }
    UInt32 GetIdleInterval() const { return itsIdleInterval; }
    // Runs the timer's procedure once, as the timer does when it fires. A
    // wait in progress then ends with a null event, so that a loop sees at
    // once what the idle turn changed (a modal loop's end, a quit).
    void FireIdleTimer();

    // Descriptors for the wait to watch besides the window system's (a
    // wait set's, XWaitSet::GetDescriptors), so that a program that looks
    // at its sockets itself need not look on every idle turn. Once one of
    // them is seen ready for what it is watched for (or failing), or an
    // event other than an update is handed out (its handling may open or
    // close descriptors), DescriptorsMayBeReady answers TRUE until the
    // next call, and the wait no longer watches them (it would wake for a
    // ready one over and over before it is read). This base watches
    // nothing and always answers TRUE.
    virtual void WatchDescriptors(const std::vector<pollfd>& descriptors) { (void)descriptors; }
    virtual Boolean DescriptorsMayBeReady() const { return TRUE; }

protected:
    // Moves the launch events to the front of the queue.
    void ReleaseLaunchEvents();

    XEventQueue itsQueue;
    std::vector<XQueuedEvent> itsLaunchEvents;
    Boolean itsIdleFired = FALSE;
    IdleProc itsIdleProc = nullptr;
    void* itsIdleData = nullptr;
    UInt32 itsIdleInterval = 0;
};

XEventSource* GetEventSource();
// Returns the previous source; the caller keeps ownership of both. NULL
// puts back the built-in source without a window system.
XEventSource* SetEventSource(XEventSource* source);

// The ticks (sixtieths of a second) the events are stamped with.
typedef UInt32 (*XTickSource)();
UInt32 XEventTicks();
// Returns the previous clock; NULL puts back the system's tick count.
XTickSource SetEventTickSource(XTickSource source);
