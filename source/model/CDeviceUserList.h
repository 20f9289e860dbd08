// The notification list of one device, or a map's default list that new
// devices copy: subscriptions of recipients (by ID in the program's user
// list, gUserList) with their event filter, repeat interval, delay and
// repeat count.
//
// Event filter bits: 1 down, 2 up, 4 alarm, 8 warning, 16 OK,
// 32 acknowledged, 64 link down, 128 link up, 256 trap.
//
// Stored form (big-endian, untagged): a 32-bit count, then per
// subscription the 16-bit filter, 16-bit repeat interval, 32-bit recipient
// ID, 32-bit delay and 16-bit repeat count. Load reads it from stored
// maps: a count that the stream cannot hold fails with the stream's
// bad-data error before anything is read, and leaves the list empty.
// The owner (device or map) disposes the list.
//
// Notify hands a device's event to every subscribed recipient whose filter
// has the event's bit, through gUserList's NotifyByUserID. Until the
// pending queue lands every match goes out at once: the delays, repeats,
// cancellations and sound rules are the queue's, and CancelPendingNotifications,
// Poll and the sound rules have nothing to work on yet.
#pragma once

#include <vector>

#include "CObject.h"

class CRouter;
class CStream;
class CTQFileLoader;
class CUserMessage;

struct RUserFilter {
    UInt16 itsEventFilter = 0;
    UInt16 itsRepeatInterval = 0;
    UInt32 itsDelay = 0;
    UInt16 itsRepeatCount = 0;
};

class CDeviceUserList : public CObject {
public:
    enum : UInt16 {
        kEventDown = 1,
        kEventUp = 2,
        kEventAlarm = 4,
        kEventWarning = 8,
        kEventOK = 16,
        kEventAck = 32,
        kEventLinkDown = 64,
        kEventLinkUp = 128,
        kEventTrap = 256
    };
    enum : SInt32 { kStoredEntrySize = 14 };

    void IDeviceUserList() {}

    void Save(CStream* stream);
    // Empties the list, reads the stored form, then drops repeated
    // recipients (the first stays) and recipients the user list no longer
    // has (all stay while there is no user list). loader may be NULL.
    void Load(CStream* stream, CTQFileLoader* loader);
    // This list becomes a copy of list's subscriptions.
    void CopyUserList(CDeviceUserList* list);
    void AddUserFilter(UInt32 userID, const RUserFilter& filter);

    SInt32 GetNumUsers() const { return SInt32(itsEntries.size()); }
    // 1-based; n must be in range.
    UInt32 NthUserID(SInt32 n) const;
    // The recipient's name; empty when the user list does not have it.
    void NthUserName(SInt32 n, unsigned char* out) const;
    const RUserFilter& NthUserFilter(SInt32 n) const;

    // Every recipient whose filter wants the message's event; the caller
    // keeps the message.
    void Notify(CUserMessage* message);
    // The device's present problem for one recipient that just became
    // active: only when it has a subscription that wants the event, and
    // never an up or OK event.
    void NotifyNewlyActiveUser(UInt32 userID, CUserMessage* message);
    void CancelPendingNotifications() {}
    void Poll(CRouter* /*device*/) {}
    // The sound names of the recipients; empty texts.
    void GetSoundRules(UInt16 event, unsigned char* up, unsigned char* down);
    void GetPendingSoundRules(unsigned char* up, unsigned char* down);

protected:
    ~CDeviceUserList() override = default;

private:
    struct Entry {
        UInt32 userID;
        RUserFilter filter;
    };
    const Entry& Nth(SInt32 n) const;

    std::vector<Entry> itsEntries;
};
