/*
 * Holds at most one pending message per user, each with a due time and a repeat count, and
 * delivers them through gUserList. Notify stores a clone, Poll sends what is due and then
 * reschedules or removes it, and Cancel drops an entry whose event matches a mask. The queue
 * disposes the clones it holds. itsEarliestDue lets Poll return early; it may be too early but
 * must not be later than the first due entry.
 */
#include "CDeviceNotifyQueue.h"

#include <algorithm>

#include "CUserList.h"
#include "CUserMessage.h"
#include "XDateTime.h"
#include "XPlatform.h"

namespace {

UInt32 Now() { return XDateTime(XDateTime::kNow).GetSeconds(); }

}  // namespace

void CDeviceNotifyQueue::Dispose() {
    CancelAll();
    CObject::Dispose();
}

// The sum is formed in 64 bits so that a long delay cannot wrap to an early time. The result stays
// below XDateTime::kNow, which the XDateTime constructor takes as a request for the current time.
UInt32 CDeviceNotifyQueue::DueAfter(UInt32 now, UInt32 seconds) {
    UInt64 due = UInt64(now) + seconds;
    return due >= XDateTime::kNow ? XDateTime::kNow - 1 : UInt32(due);
}

SInt32 CDeviceNotifyQueue::IndexOf(UInt32 userID) const {
    for (size_t i = 0; i < itsEntries.size(); ++i)
        if (itsEntries[i].userID == userID) return SInt32(i);
    return -1;
}

const CDeviceNotifyQueue::Entry* CDeviceNotifyQueue::FindEntry(UInt32 userID) const {
    SInt32 i = IndexOf(userID);
    return i < 0 ? nullptr : &itsEntries[size_t(i)];
}

void CDeviceNotifyQueue::Remove(SInt32 index) {
    XAssertText(index >= 0 && size_t(index) < itsEntries.size(), "index inside the queue");
    CUserMessage* message = itsEntries[size_t(index)].message;
    itsEntries.erase(itsEntries.begin() + index);
    if (message) message->Dispose();
}

void CDeviceNotifyQueue::Notify(UInt32 userID, CUserMessage* message, UInt32 delay, UInt16 interval, UInt16 count) {
    XAssertText(message, "message");
    // Trap events bypass the queue: they go out at once, and delay, interval and count are
    // ignored. A temporary clone is disposed on both the normal and the exception path.
    if (message->IsTrapEvent()) {
        CUserMessage* copy = message->GetDevice() ? message->Clone() : nullptr;
        CUserMessage* sent = copy ? copy : message;
        try {
            if (gUserList) gUserList->NotifyByUserID(userID, sent);
        } catch (...) {
            if (copy) copy->Dispose();
            throw;
        }
        if (copy) copy->Dispose();
        return;
    }
    CUserMessage* copy = message->Clone();
    Entry entry{userID, DueAfter(Now(), delay), copy, interval, count, 0};
    SInt32 i = IndexOf(userID);
    if (i >= 0) {
        CUserMessage* old = itsEntries[size_t(i)].message;
        // A new message replaces the user's pending one and restarts its schedule. The slot is
        // overwritten before the old message is disposed, so the queue does not point at a
        // disposed one.
        itsEntries[size_t(i)] = entry;
        if (old) old->Dispose();
    } else {
        itsEntries.push_back(entry);
    }
    itsEarliestDue = std::min(itsEarliestDue, entry.due);
    if (delay == 0) Poll(nullptr);
}

void CDeviceNotifyQueue::NotifyImmediately(UInt32 userID, CUserMessage* message, UInt16 mask) {
    // If the user was not yet told of the pending event, that entry is cancelled and this message
    // is not sent either.
    if (IsNotified(userID, mask))
        Notify(userID, message, 0, 0, 0);
    else
        Cancel(userID, kAllEvents);
}

Boolean CDeviceNotifyQueue::IsNotified(UInt32 userID, UInt16 mask) const {
    const Entry* e = FindEntry(userID);
    if (!e) return TRUE;
    XAssertText(e->message, "message");
    if ((e->message->GetEvent() & mask) == 0) return TRUE;
    // An entry still queued after a delivery is waiting to repeat, so its user already knows.
    return e->sent > 0;
}

void CDeviceNotifyQueue::Cancel(UInt32 userID, UInt16 mask) {
    SInt32 i = IndexOf(userID);
    if (i < 0) return;
    XAssertText(itsEntries[size_t(i)].message, "message");
    // itsEarliestDue is left alone; at worst the next Poll scans once for nothing and recomputes
    // it.
    if (itsEntries[size_t(i)].message->GetEvent() & mask) Remove(i);
}

void CDeviceNotifyQueue::CancelAll() {
    while (!itsEntries.empty()) Remove(SInt32(itsEntries.size()) - 1);
    itsEarliestDue = 0xFFFFFFFF;
}

void CDeviceNotifyQueue::Poll(CRouter* device) {
    UInt32 now = Now();
    if (itsEntries.empty() || now < itsEarliestDue) return;
    // Every due entry carries the device's current texts: the device is
    // read once, into the first due entry of each kind, and the others
    // copy them.
    if (device) {
        CUserMessage* taken[2] = {nullptr, nullptr};
        for (const Entry& e : itsEntries) {
            if (now < e.due) continue;
            XAssertText(e.message, "message");
            CUserMessage*& source = taken[e.message->IsTrapEvent() ? 1 : 0];
            if (source) {
                e.message->Refreeze(*source);
            } else {
                e.message->Refreeze(device);
                source = e.message;
            }
        }
    }
    for (SInt32 i = SInt32(itsEntries.size()) - 1; i >= 0; --i) {
        if (size_t(i) >= itsEntries.size()) continue;
        // This is a copy because a delivery may change the vector and invalidate references into
        // it.
        Entry e = itsEntries[size_t(i)];
        if (now < e.due) continue;
        XAssertText(e.message, "message");
        e.message->SetSentCount(e.sent, e.remaining);
        if (gUserList) gUserList->NotifyByUserID(e.userID, e.message);
        // The delivery may have changed the queue: find the entry again.
        SInt32 at = IndexOf(e.userID);
        // A different message pointer means the entry was replaced during delivery, and its new
        // schedule must not be advanced.
        if (at < 0 || itsEntries[size_t(at)].message != e.message) continue;
        Entry& live = itsEntries[size_t(at)];
        // The count is tested before it is lowered, so it counts repeats: with an interval and a
        // count of 2, remaining goes 2, 1, 0 and the third delivery removes the entry.
        if (live.interval == 0 || live.remaining == 0) {
            Remove(at);
            continue;
        }
        live.due = DueAfter(now, live.interval);
        live.sent++;
        if (live.remaining != kForever) live.remaining--;
    }
    itsEarliestDue = 0xFFFFFFFF;
    for (const Entry& e : itsEntries) itsEarliestDue = std::min(itsEarliestDue, e.due);
}
