/*
 * Keeps one reusable update per listener, broadcasts it to the dependent connections, and holds
 * the shared ways of writing a reply. A change runs through StartTarnUpdate, which empties the
 * update and sets its code and cause, then the caller's parameters, then SendTarnUpdate. The next
 * start wipes the same object, so one change must be sent before another is begun on that
 * listener. Replies go straight to one connection, through WriteBody or Answer.
 */
#include "CTarnListener.h"

#include "CHandleStream.h"
#include "CStream.h"
#include "SKHandleLock.h"
#include "CTarnConnection.h"
#include "CTarnUpdate.h"
#include "UString.h"
#include "UTarnEscape.h"

namespace {
UInt32 gNextListenerSerial = 0;
}

void CTarnListener::ITarnListener() {
    ICollaborator();
    // Counted up before use, so the first listener gets 1 and 0 marks one not yet initialised.
    itsSerial = ++gNextListenerSerial;
    itsUpdate = New<CTarnUpdate>(&CTarnUpdate::ITarnUpdate, TarnEventCode(0), static_cast<CTarnConnection*>(nullptr));
}

void CTarnListener::Dispose() {
    CObject::ForgetCObject(&itsUpdate);
    CCollaborator::Dispose();
}

CTarnUpdate* CTarnListener::StartTarnUpdate(TarnEventCode code, CTarnConnection* cause) {
    itsUpdate->Reset();
    itsUpdate->SetEventCode(code);
    itsUpdate->SetConnection(cause);
    return itsUpdate;
}

void CTarnListener::SendTarnUpdate() {
    // Formatted once for all receivers of one form, not once for each.
    CTarnUpdate* update = itsUpdate;
    update->BeginSharing();
    try {
        BroadcastChange(CTarnConnection::kTarnUpdateChange, update);
    } catch (...) {
        // BeginSharing and EndSharing stay paired even when a receiver throws.
        update->EndSharing();
        throw;
    }
    update->EndSharing();
}

void CTarnListener::DoCmdList(CStream* out) {
    out->Printf("+ Listener %lx\r\n", itsSerial);
    DoCmdListDependents(out, nullptr);
}

void CTarnListener::DoCmdListDependents(CStream* out, CTarnConnection* owner) {
    for (SInt32 i = 1; i <= GetDependentCount(); i++) {
        auto* c = dynamic_cast<CTarnConnection*>(GetNthDependent(i));
        if (c == nullptr) continue;
        Str255 user, address;
        c->GetPrintableName(user, address);
        if (c == owner)
            out->Printf("  o [%lX]  %#s@%#s (OWNER)\r\n", c->GetSerial(), user, address);
        else
            out->Printf("  - [%lx]  %#s@%#s\r\n", c->GetSerial(), user, address);
    }
}

void CTarnListener::WriteBody(CTarnConnection* connection, const std::function<void(CStream*)>& write) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2048);
    try {
        write(out);
        Handle h = out->GetBufferHandle();
        // WriteTarn gets a bare pointer into the handle, so the handle stays locked during the
        // call; the lock ends with this block, before the stream is disposed.
        SKHandleLock lock(h);
        connection->WriteTarn(*h, out->Size());
    } catch (...) {
        out->Dispose();
        throw;
    }
    out->Dispose();
}

std::string CTarnListener::EscapedText(const unsigned char* text) { return UTarnEscape::Escaped(text); }

Boolean CTarnListener::EqualsIDOrName(const unsigned char* name, const unsigned char* id,
                                      const unsigned char* mapName) {
    if (name[0] == 0) return FALSE;
    // A name that shares the id's first letter but is not the id still goes on to the comparison
    // with the map's name.
    if (id[0] > 0 && name[1] == id[1] && UString::EqualsExactMatch(id, name)) return TRUE;
    return UString::EqualsCaseInsens(mapName, name);
}

void CTarnListener::Answer(CTarnConnection* connection, CTarnEvent* event, SInt32 code, const char* before,
                           const unsigned char* name, const char* after) {
    std::string text = before;
    // Only the name is escaped; before and after go out as given, and after is dropped when there
    // is no name.
    if (name != nullptr) text += EscapedText(name) + after;
    connection->KROpen(event, code);
    connection->WriteTarn(text.data(), SInt32(text.size()));
    connection->KRClose();
}
