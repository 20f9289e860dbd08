#include "CDeviceUserList.h"

#include <algorithm>

#include "CStream.h"
#include "CUserList.h"
#include "CUserMessage.h"

void CDeviceUserList::Save(CStream* stream) {
    stream->PutLong(SInt32(itsEntries.size()));
    for (const Entry& e : itsEntries) {
        stream->PutShort(SInt16(e.filter.itsEventFilter));
        stream->PutShort(SInt16(e.filter.itsRepeatInterval));
        stream->PutLong(SInt32(e.userID));
        stream->PutLong(SInt32(e.filter.itsDelay));
        stream->PutShort(SInt16(e.filter.itsRepeatCount));
    }
}

void CDeviceUserList::Load(CStream* stream, CTQFileLoader*) {
    itsEntries.clear();
    SInt32 count = stream->GetLong();
    // Checked before reserving: a stored count is outside input.
    if (count < 0 || count > (stream->Size() - stream->Position()) / kStoredEntrySize) stream->FailStream(kStreamErrBadData);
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
    for (const Entry& e : read) {
        auto same = [&](const Entry& kept) { return kept.userID == e.userID; };
        if (std::any_of(itsEntries.begin(), itsEntries.end(), same)) continue;
        Str255 name;
        if (gUserList && !gUserList->GetUserName(e.userID, name)) continue;
        itsEntries.push_back(e);
    }
}

void CDeviceUserList::CopyUserList(CDeviceUserList* list) {
    XAssertText(list, "list");
    if (list != this) itsEntries = list->itsEntries;
}

void CDeviceUserList::AddUserFilter(UInt32 userID, const RUserFilter& filter) { itsEntries.push_back({userID, filter}); }

const CDeviceUserList::Entry& CDeviceUserList::Nth(SInt32 n) const {
    XAssertText(n >= 1 && n <= GetNumUsers(), "n >= 1 && n <= GetNumUsers()");
    return itsEntries[size_t(n - 1)];
}

UInt32 CDeviceUserList::NthUserID(SInt32 n) const { return Nth(n).userID; }

void CDeviceUserList::NthUserName(SInt32 n, unsigned char* out) const {
    out[0] = 0;
    if (gUserList && !gUserList->GetUserName(Nth(n).userID, out)) out[0] = 0;
}

const RUserFilter& CDeviceUserList::NthUserFilter(SInt32 n) const { return Nth(n).filter; }

void CDeviceUserList::Notify(CUserMessage* message) {
    XAssertText(message, "message");
    if (!gUserList) return;
    for (const Entry& e : itsEntries)
        if ((e.filter.itsEventFilter & message->GetEvent()) != 0) gUserList->NotifyByUserID(e.userID, message);
}

void CDeviceUserList::NotifyNewlyActiveUser(UInt32 userID, CUserMessage* message) {
    XAssertText(message, "message");
    UInt16 event = message->GetEvent();
    if (!gUserList || event == kEventUp || event == kEventOK) return;
    for (const Entry& e : itsEntries)
        if (e.userID == userID && (e.filter.itsEventFilter & event) != 0) gUserList->NotifyByUserID(userID, message);
}

void CDeviceUserList::GetSoundRules(UInt16, unsigned char* up, unsigned char* down) {
    XAssertText(up && down, "up && down");
    up[0] = down[0] = 0;
}

void CDeviceUserList::GetPendingSoundRules(unsigned char* up, unsigned char* down) {
    XAssertText(up && down, "up && down");
    up[0] = down[0] = 0;
}
