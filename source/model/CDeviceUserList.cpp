// A device's subscriptions: matching its events, the pending queue and the
// stored form.
#include "CDeviceUserList.h"

#include <algorithm>

#include "CArray.h"
#include "CDeviceConditionList.h"
#include "CDeviceNotifyQueue.h"
#include "CStream.h"
#include "CUserList.h"
#include "CUserMessage.h"
#include "UString.h"
#include "XDateTime.h"
#include "XPlatform.h"

// ---------------------------------------------------------------------------
// Life and storage

void CDeviceUserList::IDeviceUserList() {
    ICollaborator();
}

// Made on first use: most devices of a large map never queue a
// notification, and each would otherwise hold both objects for nothing.
CDeviceNotifyQueue* CDeviceUserList::GetQueue() {
    if (!itsQueue) itsQueue = New<CDeviceNotifyQueue>(&CDeviceNotifyQueue::IDeviceNotifyQueue);
    return itsQueue;
}

// The list is made by the first call, and Notify and NotifyNewlyActiveUser make that call only
// once a message matches a subscription. A device whose events nobody wants never holds one.
CDeviceConditionList* CDeviceUserList::GetConditionList() {
    if (!itsConditions) itsConditions = New<CDeviceConditionList>(&CDeviceConditionList::IDeviceConditionList);
    return itsConditions;
}

void CDeviceUserList::Dispose() {
    // Dependents are told first, while the items, the queue and the conditions still exist, so a
    // dependent can still read the list as it lets go of it.
    BroadcastChange(kListDisposed, nullptr);
    CObject::ForgetCObject(&itsConditions);
    CObject::ForgetCObject(&itsQueue);
    CCollaborator::Dispose();
}

// A NULL list is stored as a 32-bit count of 0 and nothing more, which Load reads back as an empty
// list.
void CDeviceUserList::Save(const CDeviceUserList* list, CStream* stream) {
    if (list)
        const_cast<CDeviceUserList*>(list)->Save(stream);
    else
        stream->PutLong(0);
}

void CDeviceUserList::Save(CStream* stream) {
    // The field order and widths must match Load and kStoredEntrySize: 2 + 2 + 4 + 4 + 2 = 14
    // bytes. The signed casts keep the bits, so a repeat count of 0xFFFF goes out as -1 and Load's
    // UInt16 cast makes it 0xFFFF again.
    stream->PutLong(SInt32(itsItems.size()));
    for (const Entry& e : itsItems) {
        stream->PutShort(SInt16(e.filter.itsEventFilter));
        stream->PutShort(SInt16(e.filter.itsRepeatInterval));
        stream->PutLong(SInt32(e.userID));
        stream->PutLong(SInt32(e.filter.itsDelay));
        stream->PutShort(SInt16(e.filter.itsRepeatCount));
    }
}

void CDeviceUserList::Load(CStream* stream, CTQFileLoader*) {
    itsItems.clear();
    // The check below divides the bytes left by the item size, so a huge count cannot overflow a
    // multiplication. With 30 bytes left, 30 / 14 = 2: a count of 2 passes and 3 fails.
    SInt32 count = stream->GetLong();
    // Checked before reserving: a stored count is outside input.
    if (count < 0 || count > (stream->Size() - stream->Position()) / kStoredEntrySize) stream->FailStream(kStreamErrBadData);
    // Items collect in a local vector first, so an exception halfway through leaves itsItems empty
    // rather than partly filled.
    std::vector<Entry> read;
    read.reserve(size_t(count));
    for (SInt32 i = 0; i < count; i++) {
        Entry e;
        e.filter.itsEventFilter = UInt16(stream->GetShort());
        e.filter.itsRepeatInterval = UInt16(stream->GetShort());
        e.userID = UInt32(stream->GetLong());
        e.filter.itsDelay = UInt32(stream->GetLong());
        e.filter.itsRepeatCount = UInt16(stream->GetShort());
        read.push_back(e);
    }
    // Each item is compared only with those already kept, which is why the first of several items
    // for one recipient survives.
    for (const Entry& e : read) {
        auto same = [&](const Entry& kept) { return kept.userID == e.userID; };
        if (std::any_of(itsItems.begin(), itsItems.end(), same)) {
            gDebug->Printf("CDeviceUserList::Deleting redundant user - %ld\r", e.userID);
            continue;
        }
        // gUserList is tested separately because UserExists answers false for everyone when there
        // is no list, and every item would be dropped.
        if (gUserList && !UserExists(e.userID)) {
            gDebug->Printf("CDeviceUserList::Deleting non-existent user - %ld\r", e.userID);
            continue;
        }
        itsItems.push_back(e);
    }
}

void CDeviceUserList::CopyUserList(CDeviceUserList* list) {
    XAssertText(list, "list");
    // Only the items change hands: the pending queue, the conditions and the synchronized state
    // stay as they were, and no change is broadcast.
    if (list != this) itsItems = list->itsItems;
}

// ---------------------------------------------------------------------------
// Items

Boolean CDeviceUserList::UserExists(UInt32 userID) const {
    // The name is fetched only to learn whether the lookup succeeds. Without a gUserList no
    // recipient exists.
    Str255 name;
    return gUserList && gUserList->GetUserName(userID, name);
}

const CDeviceUserList::Entry& CDeviceUserList::Nth(SInt32 n) const {
    XAssertText(n >= 1 && n <= GetNumUsers(), "n >= 1 && n <= GetNumUsers()");
    return itsItems[size_t(n - 1)];
}

CDeviceUserList::Entry& CDeviceUserList::NthMutable(SInt32 n) {
    XAssertText(n >= 1 && n <= GetNumUsers(), "n >= 1 && n <= GetNumUsers()");
    return itsItems[size_t(n - 1)];
}

// The broadcast carries the address of the parameter, so a dependent may read the index only while
// the call lasts.
void CDeviceUserList::Changed(SInt32 index) { BroadcastChange(kArrayItemReplaced, &index); }

UInt32 CDeviceUserList::NthUserID(SInt32 n) const { return Nth(n).userID; }

void CDeviceUserList::NthUserName(SInt32 n, unsigned char* out) const {
    if (gUserList && gUserList->GetUserName(Nth(n).userID, out)) return;
    gDebug->Printf("CDeviceUserList: User doesn't exist!!\r");
    UString::CopyPString("** No User **"_p, out);
}

SInt16 CDeviceUserList::NthUserIconID(SInt32 n) const {
    return gUserList ? gUserList->GetUserIconByID(Nth(n).userID) : 0;
}

const RUserFilter& CDeviceUserList::NthUserFilter(SInt32 n) const { return Nth(n).filter; }

// This setter and the three after it change one value in place and broadcast the row. They keep
// the item even when all four values reach 0, unlike SetUserFilter.
void CDeviceUserList::SetNthUserFilter(SInt32 n, UInt16 filter) {
    NthMutable(n).filter.itsEventFilter = filter;
    Changed(n);
}

void CDeviceUserList::SetNthUserDelay(SInt32 n, UInt32 delay) {
    NthMutable(n).filter.itsDelay = delay;
    Changed(n);
}

void CDeviceUserList::SetNthUserRetry(SInt32 n, UInt16 interval) {
    NthMutable(n).filter.itsRepeatInterval = interval;
    Changed(n);
}

void CDeviceUserList::SetNthUserCount(SInt32 n, UInt16 count) {
    NthMutable(n).filter.itsRepeatCount = count;
    Changed(n);
}

SInt32 CDeviceUserList::FindUser(UInt32 userID) const {
    for (size_t i = 0; i < itsItems.size(); ++i)
        if (itsItems[i].userID == userID) return SInt32(i + 1);
    // Indexes start at 1, so 0 is free to mean "none" and callers can test the result directly.
    return 0;
}

SInt32 CDeviceUserList::AddUserFilter(UInt32 userID, const RUserFilter* filter) {
    // An existing item keeps its filter and the one passed in is ignored. SynchronizeUserList
    // relies on this to add rows only for recipients that lack one.
    if (SInt32 n = FindUser(userID)) return n;
    itsItems.push_back({userID, filter ? *filter : RUserFilter()});
    SInt32 n = GetNumUsers();
    BroadcastChange(kArrayItemInserted, &n);
    return n;
}

Boolean CDeviceUserList::GetUserFilter(UInt32 userID, RUserFilter* filter) const {
    SInt32 n = FindUser(userID);
    *filter = n ? Nth(n).filter : RUserFilter();
    return n != 0;
}

void CDeviceUserList::SetUserFilter(UInt32 userID, const RUserFilter& filter) {
    if (SInt32 n = FindUser(userID)) {
        // While synchronized, an emptied item has to stay, because the list holds one row per
        // recipient and a deletion would break the match with gUserList's positions. Otherwise an
        // empty item carries no information and goes.
        if (filter.IsEmptyFilter() && !itsSynchronized) {
            itsItems.erase(itsItems.begin() + (n - 1));
            BroadcastChange(kArrayItemDeleted, &n);
        } else {
            NthMutable(n).filter = filter;
            Changed(n);
        }
    } else if (!filter.IsEmptyFilter()) {
        AddUserFilter(userID, &filter);
    }
}

Boolean CDeviceUserList::DupUserFilter(UInt32 fromID, UInt32 toID) {
    RUserFilter filter;
    if (!GetUserFilter(fromID, &filter)) return FALSE;
    // An existing target takes the filter even when it is empty, and its item stays. Only a target
    // without an item is refused an empty one.
    if (FindUser(toID)) {
        SInt32 n = FindUser(toID);
        NthMutable(n).filter = filter;
        Changed(n);
        return TRUE;
    }
    if (filter.IsEmptyFilter()) return FALSE;
    AddUserFilter(toID, &filter);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Events

void CDeviceUserList::Notify(CUserMessage* message) {
    XAssertText(message, "message");
    const UInt16 event = message->GetEvent();
    const UInt16 ackCode = event == kEventAck ? message->GetAckEventCode() : 0;
    // The veto is asked for each matching recipient, not once up front, so an event that matches
    // no item never reaches the conditions.
    auto blocked = [&] { return GetConditionList()->IsMessageBlocked(message); };
    // A copy: a delivery may change the items (an editor's answer to an
    // event line), and the walk must not run off them.
    const std::vector<Entry> items = itsItems;
    for (const Entry& e : items) {
        const UInt16 filter = e.filter.itsEventFilter;
        if (CUserMessage::MatchEvent(event, filter, ackCode)) {
            // The mask names the problem that this event answers. With a Down waiting out a delay
            // of 60, an Up after 20 seconds finds an entry that was never sent: NotifyImmediately
            // drops it and the Up stays silent too. Had the Down gone out, the Up would follow it.
            UInt16 mask = 0;
            switch (event) {
                case kEventAck: mask = ackCode; break;
                case kEventUp: mask = kEventDown; break;
                case kEventLinkUp: mask = kEventLinkDown; break;
                case kEventOK:
                    // An OK is of use only to a recipient who wanted the state it ends. If the
                    // previous event was a warning (8) and the filter is 20, alarm and OK, nothing
                    // is sent and whatever is pending is dropped.
                    if (!CUserMessage::MatchEvent(message->GetPrevThreshEvent(), filter, 0)) {
                        Cancel(e.userID, CDeviceNotifyQueue::kAllEvents);
                        continue;
                    }
                    mask = kEventAlarm | kEventWarning;
                    break;
                // Events that report a problem, and traps, take the recipient's own delay,
                // interval and count. The continue skips the immediate send below. A veto skips
                // the queue call altogether, so an entry already pending stays as it is.
                default:
                    if (!blocked())
                        GetQueue()->Notify(e.userID, message, e.filter.itsDelay, e.filter.itsRepeatInterval,
                                         e.filter.itsRepeatCount);
                    continue;
            }
            if (!blocked()) GetQueue()->NotifyImmediately(e.userID, message, mask);
        } else if (event == kEventTrap) {
            // A trap the recipient does not want says nothing about the device's state, so pending
            // entries are left alone.
            continue;
        } else if ((event & (kEventLinkDown | kEventLinkUp)) == 0) {
            // An unwanted event still shows that the state has moved on: with a filter of 1, down
            // only, an Up ends the repeating Down. kDeviceEvents lacks the bits 0x40 and 0x80, so
            // an entry whose event has only those stays pending. An unwanted link event, below,
            // drops any entry.
            Cancel(e.userID, CDeviceNotifyQueue::kDeviceEvents);
        } else {
            Cancel(e.userID, CDeviceNotifyQueue::kAllEvents);
        }
    }
}

void CDeviceUserList::NotifyNewlyActiveUser(UInt32 userID, CUserMessage* message) {
    XAssertText(message, "message");
    SInt32 n = FindUser(userID);
    if (n == 0) return;
    // A copy is taken because the veto broadcast or a delivery may change the items while these
    // values are still needed.
    const RUserFilter filter = Nth(n).filter;
    const UInt16 event = message->GetEvent();
    // Up and OK are no problem to report, so they take the other branch, which clears the
    // recipient's entry. A problem goes through the queue with the usual delay, as if it had just
    // occurred.
    if (event != kEventUp && event != kEventOK && CUserMessage::MatchEvent(event, filter.itsEventFilter, 0)) {
        if (!GetConditionList()->IsMessageBlocked(message))
            GetQueue()->Notify(userID, message, filter.itsDelay, filter.itsRepeatInterval, filter.itsRepeatCount);
    } else {
        Cancel(userID, CDeviceNotifyQueue::kAllEvents);
    }
}

void CDeviceUserList::Cancel(UInt32 userID, UInt16 mask) {
    // The queue is used only if it exists: without one nothing is pending, and GetQueue would make
    // one for nothing. CancelPendingNotifications and Poll keep to the same rule.
    if (itsQueue) itsQueue->Cancel(userID, mask);
}

void CDeviceUserList::CancelPendingNotifications() {
    if (itsQueue) itsQueue->CancelAll();
}

void CDeviceUserList::Poll(CRouter* device) {
    if (itsQueue) itsQueue->Poll(device);
}

Boolean CDeviceUserList::HasPendingNotifications() const { return itsQueue && itsQueue->GetNumEntries() > 0; }

// ---------------------------------------------------------------------------
// Following the recipient list

void CDeviceUserList::DropMissingUsers() {
    // Walking backwards keeps the indexes still to be visited valid, since an erase shifts only
    // the items after it. Each deletion is broadcast after its erase, with the index the item had.
    for (SInt32 n = GetNumUsers(); n >= 1; --n) {
        if (UserExists(itsItems[size_t(n - 1)].userID)) continue;
        itsItems.erase(itsItems.begin() + (n - 1));
        BroadcastChange(kArrayItemDeleted, &n);
    }
}

void CDeviceUserList::SynchronizeUserList() {
    if (!gUserList) return;
    DropMissingUsers();
    // Recipients that already have an item are left alone; the others get an empty one at the end.
    // After this the items and gUserList name the same recipients, only in a different order.
    for (SInt32 i = 1; i <= gUserList->GetUserCount(); ++i) AddUserFilter(gUserList->GetUserIDAt(i), nullptr);
    // The recipient list is in name order: its order is the items' order.
    std::vector<Entry> sorted;
    // Rebuilding in gUserList's order makes item n belong to recipient n, which ProviderChanged
    // relies on. Items C, A, B with recipients A, B, C become A, B, C.
    for (SInt32 i = 1; i <= gUserList->GetUserCount(); ++i)
        if (SInt32 n = FindUser(gUserList->GetUserIDAt(i))) sorted.push_back(itsItems[size_t(n - 1)]);
    itsItems = sorted;
    // ProviderChanged calls this method again for each inserted recipient, so the flag keeps the
    // dependency from being set up more than once.
    if (!itsSynchronized) DependUpon(gUserList);
    itsSynchronized = TRUE;
}

void CDeviceUserList::RemoveUnnecessaryUsers() {
    for (SInt32 n = GetNumUsers(); n >= 1; --n) {
        // An item stays only if it has a value set and its recipient still exists.
        if (!itsItems[size_t(n - 1)].filter.IsEmptyFilter() && UserExists(itsItems[size_t(n - 1)].userID)) continue;
        itsItems.erase(itsItems.begin() + (n - 1));
        BroadcastChange(kArrayItemDeleted, &n);
    }
    // The dependency is ended only if SynchronizeUserList set it up, so the flag must be cleared
    // after this test. From then on SetUserFilter deletes emptied items again.
    if (itsSynchronized && gUserList) CancelDependency(gUserList);
    itsSynchronized = FALSE;
}

void CDeviceUserList::ProviderChanged(CCollaborator* provider, SInt32 code, void* info) {
    // Only gUserList's broadcasts are handled here. Its indexes can be applied to the items
    // because both are in the same order while synchronized.
    if (provider != gUserList || provider == nullptr) return CCollaborator::ProviderChanged(provider, code, info);
    switch (code) {
        case kArrayItemInserted: SynchronizeUserList(); break;
        case kArrayItemDeleted: DropMissingUsers(); break;
        case kArrayItemMoved: {
            const SInt32* move = static_cast<const SInt32*>(info);
            SInt32 from = move[0], to = move[1];
            if (from >= 1 && from <= GetNumUsers() && to >= 1 && to <= GetNumUsers() && from != to) {
                Entry e = itsItems[size_t(from - 1)];
                itsItems.erase(itsItems.begin() + (from - 1));
                // After the erase, to is already the final position. Moving 1 to 3 in A B C D
                // leaves B C D, and inserting at offset 2 gives B C A D. Moving to the last place
                // inserts at the end, which is valid.
                itsItems.insert(itsItems.begin() + (to - 1), e);
                SInt32 pair[2] = {from, to};
                BroadcastChange(kArrayItemMoved, pair);
            }
            break;
        }
        case kArrayItemReplaced: {
            SInt32 n = *static_cast<const SInt32*>(info);
            // The item itself has not changed, but what is shown from the recipient has, so the
            // row is announced again for dependents.
            if (n >= 1 && n <= GetNumUsers()) Changed(n);
            break;
        }
        default: CCollaborator::ProviderChanged(provider, code, info);
    }
}

// ---------------------------------------------------------------------------
// Sound rules

std::vector<UInt32> CDeviceUserList::SoundUsers() const {
    std::vector<UInt32> ids;
    if (!gUserList) return ids;
    // At most the first ten audible recipients in gUserList's order count. A later one is treated
    // as having no sound.
    for (SInt32 i = 1; i <= gUserList->GetUserCount() && ids.size() < 10; ++i) {
        UInt32 id = gUserList->GetUserIDAt(i);
        if (gUserList->GetUserMethod(id) == CUserList::kMethodAudible) ids.push_back(id);
    }
    return ids;
}

void CDeviceUserList::GetSoundRules(UInt16 event, unsigned char* sound, unsigned char* rules) {
    XAssertText(sound && rules, "sound && rules");
    // Both strings start empty, so a caller that finds them empty knows that no sound recipient
    // wants the event.
    sound[0] = rules[0] = 0;
    if (event == 0) return;
    const std::vector<UInt32> ids = SoundUsers();
    for (const Entry& e : itsItems) {
        if ((e.filter.itsEventFilter & event) == 0) continue;
        if (std::find(ids.begin(), ids.end(), e.userID) == ids.end()) continue;
        switch (event) {
            case kEventDown:
            case kEventAlarm:
            case kEventWarning:
                // The first matching item decides. Recipient 26 with delay 60, interval 300 and
                // count 3 gives the sound "s1a" and the rules "60:300:3".
                UString::Printf(sound, "s%lx", e.userID);
                UString::Printf(rules, "%lu:%lu:%lu", e.filter.itsDelay, UInt32(e.filter.itsRepeatInterval),
                                UInt32(e.filter.itsRepeatCount));
                return;
            case kEventUp:
            case kEventOK:
            // These events get a sound only, and the rules stay empty.
            case kEventTrap: UString::Printf(sound, "s%lx", e.userID); return;
            default: break;
        }
    }
}

void CDeviceUserList::GetPendingSoundRules(unsigned char* sound, unsigned char* rules) {
    XAssertText(sound && rules, "sound && rules");
    sound[0] = rules[0] = 0;
    const std::vector<UInt32> ids = SoundUsers();
    const CDeviceNotifyQueue::Entry* found = nullptr;
    // The search stops at the first entry in queue order whose recipient is audible. The pointer
    // leads into the queue's own storage, so the queue must not change before the strings are
    // written.
    for (SInt32 n = 1; itsQueue && n <= itsQueue->GetNumEntries() && !found; ++n) {
        const CDeviceNotifyQueue::Entry& e = itsQueue->NthEntry(n);
        if (std::find(ids.begin(), ids.end(), e.userID) != ids.end()) found = &e;
    }
    if (!found) return;
    const unsigned char* word;
    switch (found->message->GetEvent()) {
        case kEventDown: word = "down"_p; break;
        case kEventAlarm: word = "alarm"_p; break;
        case kEventWarning: word = "warning"_p; break;
        // An entry of another event, such as a link event, has no status word, so both strings
        // stay empty.
        default: return;
    }
    // The subtraction is done in 64 bits so that an overdue entry gives a small negative number
    // instead of wrapping: due 100 at time 105 gives -5, which is logged and then reported as 0.
    SInt64 remaining = SInt64(found->due) - SInt64(XDateTime(XDateTime::kNow).GetSeconds());
    if (remaining < 0) {
        gDebug->Printf("GetPendingSoundRules - delay = %ld\r", SInt32(std::max<SInt64>(remaining, INT32_MIN)));
        remaining = 0;
    }
    // 3 remaining gives 2, and 0 stays 0 rather than becoming -1. The endless marker passes
    // through unchanged as 65535.
    SInt32 repeats = found->remaining == CDeviceNotifyQueue::kForever ? 0xFFFF : std::max(0, SInt32(found->remaining) - 1);
    UString::Printf(sound, "s%lx", found->userID);
    // The status word is a length-prefixed string, hence %#s. An entry due in 45 seconds with
    // interval 300, 3 remaining and a Down message gives "45:300:2:down".
    UString::Printf(rules, "%ld:%ld:%ld:%#s", SInt32(remaining), SInt32(found->interval), repeats, word);
}
