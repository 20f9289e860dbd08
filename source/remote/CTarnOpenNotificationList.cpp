/*
 * Turns the recipients of gUserList into two remote lists, one of sound sets and one of
 * notifications. Both objects depend on gUserList from their initialiser, write the whole list
 * when a connection asks for it, and then translate the list's change reasons into updates. An
 * update carries the recipient's id and, except for a removal, its freshly written XML. The two
 * classes take the same path: a range test on the reason, an index into a table of event codes,
 * then start, fill and send.
 */
#include "CTarnOpenNotificationList.h"

#include <functional>

#include "CHandleStream.h"
#include "CNotifyUserList.h"
#include "CStream.h"
#include "CTarnConnection.h"
#include "CTarnUpdate.h"
#include "CUser.h"
#include "SKHandleLock.h"
#include "UString.h"

namespace {

// The cast gives null both when gUserList is null and when it is another kind of list, so the
// callers need one test for both cases.
CNotifyUserList* Recipients() { return dynamic_cast<CNotifyUserList*>(gUserList); }

// What the writer puts on a stream, as one parameter of the update (the
// update writer makes it ASCII).
void AddWrittenParam(CTarnUpdate* update, const std::function<void(CStream*)>& write) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2048);
    try {
        write(out);
        Handle h = out->GetBufferHandle();
        // AddParam gets a raw pointer into the handle's block, so the block is held in place until
        // the call returns.
        SKHandleLock lock(h);
        update->AddParam(*h, out->Size());
    } catch (...) {
        // The stream is let go on the failing path too. The exception then passes through
        // ProviderChanged before its SendTarnUpdate, so a half-written update does not go out.
        out->Dispose();
        throw;
    }
    out->Dispose();
}

}  // namespace

// ---------------------------------------------------------------------------
// CTarnOpenSoundSetList

void CTarnOpenSoundSetList::ITarnOpenSoundSetList() {
    ITarnListener();
    if (gUserList != nullptr) DependUpon(gUserList);
}

void CTarnOpenSoundSetList::WriteSoundSetList(CTarnConnection* connection) {
    CNotifyUserList* list = Recipients();
    if (list == nullptr) {
        connection->WriteTarnC("<soundsetlist></soundsetlist>");
        return;
    }
    WriteBody(connection, [list](CStream* s) { list->SaveSoundSetListXML(s); });
}

void CTarnOpenSoundSetList::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // The null provider is tested by itself because gUserList may be null as well, and the two
    // would then compare equal.
    if (provider == nullptr || provider != gUserList) {
        CTarnListener::ProviderChanged(provider, reason, info);
        return;
    }
    // The distance from kSoundUserAdded picks the event code below, so the three reasons must stay
    // consecutive and in the order of that table.
    if (reason < CNotifyUserList::kSoundUserAdded || reason > CNotifyUserList::kSoundUserChanged || info == nullptr)
        return;
    auto* user = static_cast<CUser*>(info);
    Str255 id;
    // In hexadecimal after the letter: the user with id 26 goes out as "s1a".
    UString::Printf(id, "s%lx", user->GetID());
    static const TarnEventCode kCodes[] = {0x40030, 0x40031, 0x40032};
    CTarnUpdate* update = StartTarnUpdate(kCodes[reason - CNotifyUserList::kSoundUserAdded]);
    update->AddParam(id);
    if (reason != CNotifyUserList::kSoundUserRemoved) {
        // Only a recipient notified by sound has a sound set to show.
        if (user->GetNotifyMethod() != CUser::kMethodSound) return;
        AddWrittenParam(update, [user](CStream* s) { user->SaveSoundSetXML(s); });
    }
    SendTarnUpdate();
}

void CTarnOpenSoundSetList::DoCmdList(CStream* out) {
    out->Printf("+ CTarnOpenSoundSetList [%lx]\r\n", itsSerial);
    DoCmdListDependents(out, nullptr);
}

// ---------------------------------------------------------------------------
// CTarnOpenNotificationList

void CTarnOpenNotificationList::ITarnOpenNotificationList() {
    ITarnListener();
    if (gUserList != nullptr) DependUpon(gUserList);
}

void CTarnOpenNotificationList::WriteNotificationList(CTarnConnection* connection) {
    CNotifyUserList* list = Recipients();
    if (list == nullptr) {
        connection->WriteTarnC("<ronotificationlist></ronotificationlist>");
        return;
    }
    WriteBody(connection, [list](CStream* s) { list->SaveUserListNotificationXML(s); });
}

void CTarnOpenNotificationList::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider == nullptr || provider != gUserList) {
        CTarnListener::ProviderChanged(provider, reason, info);
        return;
    }
    if (reason < CNotifyUserList::kUserAdded || reason > CNotifyUserList::kUserChanged || info == nullptr) return;
    auto* user = static_cast<CUser*>(info);
    Str255 id;
    // Unsigned, as the list itself writes it: ids use all 32 bits.
    UString::Printf(id, "%lu", user->GetID());
    static const TarnEventCode kCodes[] = {0x40033, 0x40034, 0x40035};
    CTarnUpdate* update = StartTarnUpdate(kCodes[reason - CNotifyUserList::kUserAdded]);
    update->AddParam(id);
    if (reason != CNotifyUserList::kUserRemoved)
        AddWrittenParam(update, [user](CStream* s) { user->SaveNotificationXML(s); });
    SendTarnUpdate();
}

void CTarnOpenNotificationList::DoCmdList(CStream* out) {
    out->Printf("+ CTarnOpenNotificationList [%lx]\r\n", itsSerial);
    DoCmdListDependents(out, nullptr);
}
