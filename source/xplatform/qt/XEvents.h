// The event record every loop of the GUI reads, with its kinds, masks and
// modifier bits, and the queue the window system's handlers fill.
//
// Handlers of the window system only translate what happened into an
// EventRecord and post it here; nothing is dispatched from inside them.
// Only the application's loops take events out and act on them.
//
// Kinds: 1 mouse down, 2 mouse up, 3 key down, 4 key up, 5 auto key,
// 6 update, 7 disk, 8 activate, 15 operating-system event, 23 high-level
// (an Apple event: message is its class, the descriptor travels beside the
// record). A key event's message holds the character in bits 0-7 (Mac
// Roman) and the virtual key code in bits 8-15. A mouse-down whose message
// has kMouseContextual set came from the right button. The queue is
// first in, first out; taking by mask leaves the other kinds in order.
// Main thread only.
#pragma once

#include <deque>
#include <memory>

#include "XEventRecord.h"
#include "XGeometry.h"
#include "XTypes.h"

struct XAEDesc;

// Modifier bits.
enum : UInt16 {
    activeFlag = 0x0001,
    btnState = 0x0080,
    cmdKey = 0x0100,
    shiftKey = 0x0200,
    alphaLock = 0x0400,
    optionKey = 0x0800,
    controlKey = 0x1000
};

enum : UInt32 {
    kMouseContextual = 0x0001,
    charCodeMask = 0x000000FF,
    keyCodeMask = 0x0000FF00,
    // Operating-system events: the kind in bits 24-31.
    suspendResumeMessage = 0x01,
    mouseMovedMessage = 0xFA,
    // A menu item chosen: where.v is the menu id, where.h the item.
    menuChoiceMessage = 0xFB,
    resumeFlag = 0x01
};

// A mask has one bit per kind; high-level events are bit 10.
enum : UInt16 { everyEvent = 0xFFFF, highLevelEventMask = 0x0400 };
inline UInt16 EventMaskOf(UInt16 what) {
    if (what == kHighLevelEvent) return highLevelEventMask;
    return what < 16 ? UInt16(1u << what) : 0;
}

// One queued event and, for a high-level event, its Apple event.
struct XQueuedEvent {
    EventRecord event;
    std::shared_ptr<XAEDesc> appleEvent;
};

class XEventQueue {
public:
    void Post(const EventRecord& event, std::shared_ptr<XAEDesc> appleEvent = nullptr);
    // Takes the first event whose kind is in the mask; FALSE when none.
    Boolean Take(UInt16 mask, XQueuedEvent* out);
    Boolean IsEmpty() const { return itsEvents.empty(); }
    // Whether an event of this kind and message waits.
    Boolean Holds(UInt16 what, UInt32 message) const;
    // Drops every event whose kind is in the mask.
    void Flush(UInt16 mask);
    // Drops the update and activate events of a window that goes away.
    void ForgetWindow(UInt32 window);
    // Whether a key down of Command-period or Escape waits (the cancel the
    // long operations look for); the events stay queued.
    Boolean HasUserCancel() const;
    // The same, taking those key downs out of the queue: a cancel that
    // stopped an operation is not handed on as a key (Escape would cancel
    // the dialog the operation ran from).
    Boolean TakeUserCancel();
    SInt32 Count() const { return SInt32(itsEvents.size()); }

private:
    std::deque<XQueuedEvent> itsEvents;
};

// Whether a key event is a user's cancel: a key down or auto key of
// Escape, or of "." with Command.
Boolean XIsCancelKey(const EventRecord& event);

// Virtual key codes of the keys the framework names.
enum : UInt8 {
    kVKEscape = 0x35,
    kVKHelp = 0x72,
    kVKHome = 0x73,
    kVKF1 = 0x7A,
    kVKF2 = 0x78,
    kVKF3 = 0x63,
    kVKF4 = 0x76,
    kVKPeriod = 0x2F
};
