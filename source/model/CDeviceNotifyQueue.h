// The pending notifications of one device: at most one entry per
// recipient, each a frozen copy of the message with its due time (date
// seconds), repeat interval, remaining repeats (0xFFFF without end) and
// how often it has been sent. The device's subscription list owns it.
//
// Notify queues (a TRAP goes to gUserList at once and is never queued); a
// delay of 0 sends at once. Poll hands every due entry to gUserList with
// its send counts set, refreshed from the device when one is given, then
// repeats it or drops it. A due time that would pass the end of the date
// range is held at its end: a huge delay never wraps round into "now".
// Times come from the replaceable date clock. Main thread only.
#pragma once

#include <vector>

#include "CObject.h"

class CRouter;
class CUserMessage;

class CDeviceNotifyQueue : public CObject {
public:
    enum : UInt16 { kForever = 0xFFFF, kAllEvents = 0xFFFF, kDeviceEvents = 0xFF3F };

    void IDeviceNotifyQueue() {}
    // Disposes every entry's message.
    void Dispose() override;

    // Queues a frozen copy of message for the recipient, replacing what
    // the recipient had pending.
    void Notify(UInt32 userID, CUserMessage* message, UInt32 delay, UInt16 interval, UInt16 count);
    // Sends now, once, when IsNotified; otherwise drops the pending entry
    // and sends nothing (an Up for a Down that never went out).
    void NotifyImmediately(UInt32 userID, CUserMessage* message, UInt16 mask);
    // Drops the recipient's entry when its event has a bit of mask.
    void Cancel(UInt32 userID, UInt16 mask);
    void CancelAll();
    // True when the recipient has no entry of an event in mask, or it has
    // gone out at least once.
    Boolean IsNotified(UInt32 userID, UInt16 mask) const;
    // device NULL: the copies keep the texts they have.
    void Poll(CRouter* device);

    struct Entry {
        UInt32 userID;
        UInt32 due;
        CUserMessage* message;
        UInt16 interval;
        UInt16 remaining;
        UInt32 sent;
    };
    SInt32 GetNumEntries() const { return SInt32(itsEntries.size()); }
    // The recipient's entry, or NULL.
    const Entry* FindEntry(UInt32 userID) const;
    // 1-based, in queue order.
    const Entry& NthEntry(SInt32 n) const { return itsEntries[size_t(n - 1)]; }

    // now + seconds, held below the "now" marker of the date class.
    static UInt32 DueAfter(UInt32 now, UInt32 seconds);

protected:
    ~CDeviceNotifyQueue() override = default;

private:
    SInt32 IndexOf(UInt32 userID) const;
    void Remove(SInt32 index);

    std::vector<Entry> itsEntries;
    // No entry is due before this time: a turn with nothing due is one
    // comparison.
    UInt32 itsEarliestDue = 0xFFFFFFFF;
};
