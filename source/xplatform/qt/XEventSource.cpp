/*
 * Stamps events with a replaceable clock and hands them out of a queue without ever sleeping.
 * Launch events wait in a list of their own until the next wait, which puts them ahead of what is
 * queued, pumps, and only then takes an event. The current source and clock are process-wide
 * pointers; setting either to null brings back the default.
 */
#include "XEventSource.h"

#include "XDateTime.h"

namespace {
XEventSource sBuiltIn;
XEventSource* sSource = &sBuiltIn;
XTickSource sTicks = nullptr;
}  // namespace

XEventSource::~XEventSource() = default;

void XEventSource::Post(EventRecord event, std::shared_ptr<XAEDesc> appleEvent) {
    event.when = XEventTicks();
    itsQueue.Post(event, std::move(appleEvent));
}

void XEventSource::PostAtLaunch(EventRecord event, std::shared_ptr<XAEDesc> appleEvent) {
    event.when = XEventTicks();
    itsLaunchEvents.push_back(XQueuedEvent{event, std::move(appleEvent)});
}

// The queue can only append, so it is rebuilt: launch events A and B with a queued key K come out
// as A, B, K.
void XEventSource::ReleaseLaunchEvents() {
    if (itsLaunchEvents.empty()) return;
    XEventQueue queue;
    for (XQueuedEvent& e : itsLaunchEvents) queue.Post(e.event, std::move(e.appleEvent));
    itsLaunchEvents.clear();
    XQueuedEvent e;
    while (itsQueue.Take(everyEvent, &e)) queue.Post(e.event, std::move(e.appleEvent));
    itsQueue = std::move(queue);
}

Boolean XEventSource::WaitNextEvent(UInt16 mask, XQueuedEvent* out, UInt32) {
    ReleaseLaunchEvents();
    PumpEvents();
    if (itsQueue.Take(mask, out)) return TRUE;
    *out = XQueuedEvent{EventRecord{nullEvent, 0, XEventTicks(), GetLastMouse(), 0}, nullptr};
    return FALSE;
}

OSErr XEventSource::InstallIdleTimer(UInt32 milliseconds, IdleProc proc, void* data) {
    itsIdleProc = proc;
    itsIdleData = data;
    itsIdleInterval = milliseconds;
    return 0;
}

OSErr XEventSource::RemoveIdleTimer() {
    itsIdleProc = nullptr;
    itsIdleData = nullptr;
    return 0;
}

void XEventSource::FireIdleTimer() {
    // Set before the procedure runs, and even when none is installed.
    itsIdleFired = TRUE;
    if (itsIdleProc) itsIdleProc(itsIdleData);
}

XEventSource* GetEventSource() { return sSource; }

XEventSource* SetEventSource(XEventSource* source) {
    XEventSource* previous = sSource;
    sSource = source ? source : &sBuiltIn;
    return previous;
}

UInt32 XEventTicks() { return sTicks ? sTicks() : XTickCount(); }

XTickSource SetEventTickSource(XTickSource source) {
    XTickSource previous = sTicks;
    sTicks = source;
    return previous;
}
