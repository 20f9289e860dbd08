/*
 * Keeps posted events in arrival order and finds them by kind, by message or by being a cancel
 * key. Searches and removals are linear scans that leave the remaining events in order.
 */
#include "XEvents.h"

#include <algorithm>

void XEventQueue::Post(const EventRecord& event, std::shared_ptr<XAEDesc> appleEvent) {
    itsEvents.push_back(XQueuedEvent{event, std::move(appleEvent)});
}

// On FALSE the caller's record is untouched. A kind without a mask bit, such as 16, is not matched
// even by everyEvent.
Boolean XEventQueue::Take(UInt16 mask, XQueuedEvent* out) {
    auto it = std::find_if(itsEvents.begin(), itsEvents.end(),
                           [mask](const XQueuedEvent& e) { return (EventMaskOf(e.event.what) & mask) != 0; });
    if (it == itsEvents.end()) return FALSE;
    *out = std::move(*it);
    itsEvents.erase(it);
    return TRUE;
}

void XEventQueue::Flush(UInt16 mask) {
    std::erase_if(itsEvents, [mask](const XQueuedEvent& e) { return (EventMaskOf(e.event.what) & mask) != 0; });
}

Boolean XEventQueue::Holds(UInt16 what, UInt32 message) const {
    return std::any_of(itsEvents.begin(), itsEvents.end(),
                       [what, message](const XQueuedEvent& e) { return e.event.what == what && e.event.message == message; });
}

void XEventQueue::ForgetWindow(UInt32 window) {
    std::erase_if(itsEvents, [window](const XQueuedEvent& e) {
        // The kind is tested too, since another event's message could equal the window's number by
        // chance.
        return (e.event.what == updateEvt || e.event.what == activateEvt) && e.event.message == window;
    });
}

Boolean XEventQueue::HasUserCancel() const {
    return std::any_of(itsEvents.begin(), itsEvents.end(), [](const XQueuedEvent& e) { return XIsCancelKey(e.event); });
}

Boolean XEventQueue::TakeUserCancel() {
    return std::erase_if(itsEvents, [](const XQueuedEvent& e) { return XIsCancelKey(e.event); }) > 0;
}

// Command-period arrives as, say, message 0x2F2E: the low byte 0x2E is ".", and the character
// decides, not the key code 0x2F.
Boolean XIsCancelKey(const EventRecord& event) {
    if (event.what != keyDown && event.what != autoKey) return FALSE;
    UInt8 keyCode = UInt8((event.message & keyCodeMask) >> 8);
    char c = char(event.message & charCodeMask);
    if (keyCode == kVKEscape) return TRUE;
    return (event.modifiers & cmdKey) && c == '.';
}
