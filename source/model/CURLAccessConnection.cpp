/*
 * Turns a device's parameter list into one HTTPS request, drives the transfer and translates its
 * outcome into a probe status with a reason text. The calls run in order: IURLAccessConnection,
 * SetTestedAddress, Open, then Poll again and again, which acts on whatever state the transfer has
 * reached. Body data goes through ReadData, and results from there, from Poll, Open and FailWith
 * all end in Report, which stores them before it broadcasts. The flag itsDone ties these together:
 * Poll and ReadData test it before they report, so later polls of a finished transfer stay silent.
 */
#include "CURLAccessConnection.h"

#include <cstring>

#include "CNodeAddr.h"
#include "CTCPStringMap.h"
#include "CURLAccessServer.h"
#include "UString.h"
#include "XApplicationFlags.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XURLAccess.h"

namespace {


// Copies p[0] bytes from behind the length byte, so the text needs no terminating zero.
std::string AsString(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The value and true when the list holds name.
Boolean Param(Handle list, const char* name, unsigned char* value) {
    // Emptied before anything else, so callers that ignore the result still find an empty string
    // when there is no list.
    value[0] = 0;
    if (!list) return FALSE;
    Str255 key;
    UString::CtoPcopy(name, key);
    return CTCPStringMap::FindInHandle(list, key, value);
}

}  // namespace

// The pointers are overwritten without being freed, so this belongs on an object that owns no
// transfer or list yet. The server is only referred to; Dispose does not free it.
void CURLAccessConnection::IURLAccessConnection(CURLAccessServer* server) {
    ICollaborator();
    itsServer = server;
    itsURL = nullptr;
    itsTestedAddress = 0;
    itsTestedPort = 0;
    itsProbeStatus = 0;
    itsProbeData = nullptr;
    itsProbeReason[0] = 0;
    itsDone = FALSE;
    itsLastState = 0;
}

void CURLAccessConnection::Dispose() {
    delete itsURL;
    itsURL = nullptr;
    XForgetHandle(&itsProbeData);
    CCollaborator::Dispose();
}

// The connection is still used after the server's ProviderChanged returns, so the server must not
// destroy it from inside that call.
void CURLAccessConnection::BroadcastChange(SInt32 reason, void* info) {
    if (itsServer) itsServer->ProviderChanged(this, reason, info);
    CCollaborator::BroadcastChange(reason, info);
}

// ---------------------------------------------------------------------------
// The transfer

std::string CURLAccessConnection::MakeURLText(UInt32 addr, UInt16 port, Handle list) {
    Str255 host, path;
    // A missing name and an empty one both fall back to the device's address.
    if (!Param(list, "Host Name", host) || host[0] == 0) CNodeAddr::IP2String(addr, host);
    // Present but empty stays empty: the address then ends at the host.
    if (!Param(list, "URL Path", path)) UString::CtoPcopy("/", path);
    std::string text = "https://";
    text += AsString(host);
    if (port != 443) {
        text += ':';
        text += std::to_string(port);
    }
    return text + AsString(path);
}

void CURLAccessConnection::SetTestedAddress(UInt32 addr, UInt16 port, RProbeTypeID probeType, Handle list) {
    itsTestedAddress = addr;
    itsTestedPort = port;
    itsProbeType = probeType;
    // The old list is freed before the new one is stored, so the caller must not pass in the
    // handle the connection already holds.
    XForgetHandle(&itsProbeData);
    itsProbeData = list;
    delete itsURL;
    // Cleared before the new transfer is built: if that throws, Dispose finds a null pointer and
    // not one already deleted.
    itsURL = nullptr;
    itsURL = new XURLAccess(MakeURLText(addr, port, list));
    // The device's own address is fetched from; the host of the address
    // text names the site.
    itsURL->SetConnectAddress(addr);
    Str255 version, value;
    XGetApplicationVersionStr(version);
    const std::string agent = "Topowatcher/" + AsString(version);
    itsURL->SetProperty(XURLAccess::kUserAgent, agent.data(), SInt32(agent.size()));
    // The password is sent only along with a user name; without a "Password" parameter an empty
    // one is set.
    if (Param(list, "User ID", value) && value[0] != 0) {
        itsURL->SetProperty(XURLAccess::kUserName, value + 1, value[0]);
        Param(list, "Password", value);
        itsURL->SetProperty(XURLAccess::kPassword, value + 1, value[0]);
    }
    // Presence decides, not length: an empty "Form Data" still makes the request a POST.
    if (Param(list, "Form Data", value)) {
        itsURL->SetProperty(XURLAccess::kRequestMethod, "POST", 4);
        itsURL->SetProperty(XURLAccess::kRequestBody, value + 1, value[0]);
    }
}

// With no transfer built, the open counts as a state error. A failure is reported before this
// returns, so by the time the caller sees false the server and dependents have already been told.
Boolean CURLAccessConnection::Open() {
    const SInt32 error = itsURL ? itsURL->Open() : XURLAccess::kURLStateError;
    if (error != 0) {
        UString::Printf(itsProbeReason, "URLOpen() = %ld\r", error);
        URLNotifyDone(3);
    }
    return !itsDone;
}

// ---------------------------------------------------------------------------
// Advancing

void CURLAccessConnection::Poll() {
    if (!itsURL) return;
    if (gDebugFlags & kDebugPolling) DebugURLState();
    switch (itsURL->GetCurrentState()) {
        case XURLAccess::kURLDataAvailableState:
            ReadData();
            break;
        case XURLAccess::kURLCompletedState:
            // The transfer can stay in this state over several polls, and a match may already have
            // been reported from ReadData; in both cases nothing more is sent.
            if (!itsDone) {
                Str255 wanted;
                Param(itsProbeData, "String to verify", wanted);
                UString::Printf(itsProbeReason, "[HTTPS] \"%#s\" not found in returned HTTP data.", wanted);
                // The server answered: a page without its string is a
                // warning about the page, not a device that is gone (an
                // empty string, never found, warns the same way).
                URLNotifyDone(1);
            }
            break;
        case XURLAccess::kURLErrorOccurredState:
            if (!itsDone) {
                const SInt32 error = itsURL->GetError();
                if (error == XURLAccess::kURLAuthenticationError)
                    UString::Printf(itsProbeReason,
                                    "[HTTPS] The server returned an authentication error (Error = %ld).", error);
                else if (error == XURLAccess::kURLServerNotAccepting)
                    UString::Printf(itsProbeReason,
                                    "[HTTPS] The server is not accepting connections (Error = %ld).", error);
                else
                    UString::Printf(itsProbeReason, "[HTTPS] An error occurred (Error = %ld).", error);
                if (gDebugFlags & kDebugPolling) gDebug->Printf(" URL error: %s\r", itsURL->GetErrorText().c_str());
                URLNotifyError(3);
            }
            break;
        default:
            break;
    }
}

void CURLAccessConnection::ReadData() {
    const unsigned char* data = nullptr;
    SInt32 size = 0;
    if (itsURL->GetBuffer(&data, &size) && size >= 1 && !itsDone) {
        Str255 wanted;
        Param(itsProbeData, "String to verify", wanted);
        // An empty string is never searched for, so such a fetch runs on to the completed state
        // and its warning. The search object lives as long as the connection, which lets "Wel" at
        // the end of one piece and "come" at the start of the next match "Welcome".
        if (wanted[0] != 0 && itsPartialMatches.Search(wanted + 1, wanted[0], TRUE, data, size)) URLNotifyDone(0);
    }
    // Released whether or not the piece was searched, even once a result is out. This runs after
    // the broadcast of a match, so the transfer must still exist then.
    itsURL->ReleaseBuffer();
}

void CURLAccessConnection::URLNotifyDone(SInt16 status) { Report(status); }

void CURLAccessConnection::URLNotifyError(SInt16 status) { Report(status); }

void CURLAccessConnection::FailWith(const unsigned char* reason) {
    UString::CopyPString(reason, itsProbeReason);
    URLNotifyError(3);
}

// Status and flag are set before the broadcast because receivers may ask for them during it; for
// the same reason callers write itsProbeReason first.
void CURLAccessConnection::Report(SInt16 status) {
    itsProbeStatus = status;
    itsDone = TRUE;
    BroadcastChange(kConnectionDone, nullptr);
}

// ---------------------------------------------------------------------------
// Questions

void CURLAccessConnection::GetTestedAddress(UInt32* addr, UInt16* port, RProbeTypeID* probeType, Handle* list) const {
    *addr = itsTestedAddress;
    *port = itsTestedPort;
    *probeType = itsProbeType;
    *list = itsProbeData;
}

void CURLAccessConnection::GetProbeReason(unsigned char* out) const { UString::CopyPString(itsProbeReason, out); }

SInt32 CURLAccessConnection::GetState() const {
    return itsURL ? itsURL->GetCurrentState() : XURLAccess::kURLNullState;
}

SInt32 CURLAccessConnection::GetError() const { return itsURL ? itsURL->GetError() : 0; }

// Reports nothing itself and leaves itsDone as it was.
void CURLAccessConnection::Abort() {
    if (itsURL) itsURL->Abort();
}

void CURLAccessConnection::DebugURLState() {
    const SInt32 state = GetState();
    // Poll comes here on each turn while polling is debugged; without this test the same state
    // would be written every time.
    if (state == itsLastState) return;
    itsLastState = state;
    gDebug->Printf(" URLState: %s  err = %ld\r", XURLAccess::StateName(state), GetError());
}
