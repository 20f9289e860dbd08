// The subscriptions of one device, or a map's default list that new
// devices copy: for each recipient (by id in gUserList, at most one item
// each) the event filter, repeat interval, delay before the first
// notification and the number of repeats (0xFFFF without end). An item
// whose four values are all 0 is empty.
//
// Event filter bits: 1 down, 2 up, 4 alarm, 8 warning, 16 OK,
// 32 acknowledged, 256 trap; link events match through the down and up
// bits.
//
// Notify decides for every item whether the device's event goes out at
// once, waits in the pending queue for its delay, or cancels what is
// pending; the device's dependents may veto a message first (change code
// 0x3015, see CDeviceConditionList). Poll hands the queue's due entries to
// gUserList.
//
// Stored form (big-endian, untagged): a 32-bit count, then per item the
// 16-bit filter, 16-bit repeat interval, 32-bit recipient id, 32-bit delay
// and 16-bit repeat count (14 bytes). Load reads it from stored maps: a
// count that the stream cannot hold fails with the stream's bad-data error
// before anything is read, and leaves the list empty. The queue is never
// stored.
//
// While synchronized (an editor showing one row per recipient) the list
// follows gUserList's array broadcasts. Disposing broadcasts 5. The owner
// (device or map) disposes the list. Main thread only.
#pragma once

#include <vector>

#include "CCollaborator.h"
#include "CUserMessage.h"

class CDeviceConditionList;
class CDeviceNotifyQueue;
class CRouter;
class CStream;
class CTQFileLoader;

struct RUserFilter {
    UInt16 itsEventFilter = 0;
    UInt16 itsRepeatInterval = 0;
    UInt32 itsDelay = 0;
    UInt16 itsRepeatCount = 0;

    Boolean IsEmptyFilter() const {
        return itsEventFilter == 0 && itsRepeatInterval == 0 && itsDelay == 0 && itsRepeatCount == 0;
    }
};

class CDeviceUserList : public CCollaborator {
public:
    using enum CUserMessage::Event;
    enum : SInt32 { kStoredEntrySize = 14, kListDisposed = 5 };

    void IDeviceUserList();
    void Dispose() override;

    void Save(CStream* stream);
    // A device's list, an empty one for NULL.
    static void Save(const CDeviceUserList* list, CStream* stream);
    // Empties the list, reads the stored form, then drops repeated
    // recipients (the first stays) and recipients gUserList does not have
    // (all stay while there is no list), each with a debug line. loader
    // may be NULL.
    void Load(CStream* stream, CTQFileLoader* loader);
    // This list takes list's items (not its queue).
    void CopyUserList(CDeviceUserList* list);

    SInt32 GetNumUsers() const { return SInt32(itsItems.size()); }
    // 1-based; n must be in range.
    UInt32 NthUserID(SInt32 n) const;
    // The recipient's name; "** No User **" when it is gone.
    void NthUserName(SInt32 n, unsigned char* out) const;
    SInt16 NthUserIconID(SInt32 n) const;
    const RUserFilter& NthUserFilter(SInt32 n) const;
    UInt32 NthUserDelay(SInt32 n) const { return NthUserFilter(n).itsDelay; }
    UInt16 NthUserRetry(SInt32 n) const { return NthUserFilter(n).itsRepeatInterval; }
    UInt16 NthUserCount(SInt32 n) const { return NthUserFilter(n).itsRepeatCount; }
    void SetNthUserFilter(SInt32 n, UInt16 filter);
    void SetNthUserDelay(SInt32 n, UInt32 delay);
    void SetNthUserRetry(SInt32 n, UInt16 interval);
    void SetNthUserCount(SInt32 n, UInt16 count);

    // Index of the recipient's item, 0 when none.
    SInt32 FindUser(UInt32 userID) const;
    // Appends filter (zeroes when NULL) for a recipient without an item;
    // returns the recipient's index either way.
    SInt32 AddUserFilter(UInt32 userID, const RUserFilter* filter);
    SInt32 AddUserFilter(UInt32 userID, const RUserFilter& filter) { return AddUserFilter(userID, &filter); }
    // False (and a zeroed item) when the recipient has none.
    Boolean GetUserFilter(UInt32 userID, RUserFilter* filter) const;
    // Replaces the recipient's item; an empty item deletes it unless the
    // list is synchronized; a recipient without an item gets one unless it
    // is empty.
    void SetUserFilter(UInt32 userID, const RUserFilter& filter);
    // Copies one recipient's item to another; false when the source has
    // none or an empty item would have to be added.
    Boolean DupUserFilter(UInt32 fromID, UInt32 toID);

    // The caller keeps the message.
    void Notify(CUserMessage* message);
    // The device's present problem for a recipient whose schedule just
    // became active.
    void NotifyNewlyActiveUser(UInt32 userID, CUserMessage* message);
    void CancelPendingNotifications();
    void Poll(CRouter* device);
    // The queue holds a notification, sent or waiting to be sent again.
    Boolean HasPendingNotifications() const;

    // One item per recipient of gUserList in its order, the missing ones
    // empty; follows gUserList until RemoveUnnecessaryUsers.
    void SynchronizeUserList();
    // Drops empty items and items of recipients that are gone.
    void RemoveUnnecessaryUsers();
    Boolean IsSynchronized() const { return itsSynchronized; }
    void ProviderChanged(CCollaborator* provider, SInt32 code, void* info) override;

    // For a sound recipient's item that wants the event: sound "s<id hex>"
    // and for down, alarm and warning rules "delay:interval:count".
    void GetSoundRules(UInt16 event, unsigned char* sound, unsigned char* rules);
    // For the first pending entry of a sound recipient: its sound and
    // "remaining:interval:repeats:status".
    void GetPendingSoundRules(unsigned char* sound, unsigned char* rules);

    // Both are made when first asked for.
    CDeviceNotifyQueue* GetQueue();
    CDeviceConditionList* GetConditionList();

protected:
    ~CDeviceUserList() override = default;

private:
    struct Entry {
        UInt32 userID;
        RUserFilter filter;
    };
    const Entry& Nth(SInt32 n) const;
    Entry& NthMutable(SInt32 n);
    void Changed(SInt32 index);
    Boolean UserExists(UInt32 userID) const;
    void DropMissingUsers();
    // Drops the recipient's pending entry of an event in mask, if any.
    void Cancel(UInt32 userID, UInt16 mask);
    std::vector<UInt32> SoundUsers() const;

    std::vector<Entry> itsItems;
    CDeviceNotifyQueue* itsQueue = nullptr;
    CDeviceConditionList* itsConditions = nullptr;
    Boolean itsSynchronized = FALSE;
};
