/*
 * Ties one outgoing stream connection to the script that tests it. Stream events are handled by
 * the base class first and then go through ToScript to the script, which calls back into this
 * object to read addresses and input, change the stream and set status and reason.
 * SetTestedAddress must come before connecting, since it makes the script that receives the
 * events. A final result is broadcast to the server at most once, guarded by itsDoneReported, and
 * the stream is closed after it.
 */
#include "CTCPProbeStreamConnection.h"

#include <cstring>

#include "CLineStream.h"
#include "CStreamSSL.h"
#include "CTCPProbeScript.h"
#include "CTCPProbeServer.h"
#include "UString.h"
#include "XApplicationFlags.h"
#include "XDateTime.h"
#include "XSocketSSL.h"

void CTCPProbeStreamConnection::IStreamConnection(CStreamServer* server) {
    CStreamConnection::IStreamConnection(server);
    itsTestedAddr = 0;
    itsTestedPort = 0;
    itsProbeStatus = kStatusOkay;
    itsProbeReason[0] = 0;
    itsHostName[0] = 0;
    itsScript = nullptr;
    // The age counts from here, not from the connect, so time spent connecting uses up the
    // server's age limit too.
    itsCreated = XTickCount();
    itsInputLength = 0;
    itsDoneReported = FALSE;
    CStreamConnection::SetConnectTicks(kProbeTimeoutTicks);
    CStreamConnection::SetIdleTicks(kProbeTimeoutTicks);
    if (gDebugFlags & kDebugConnection) gDebug->Printf(" CTCPProbeConnection::IStreamConnection()\r");
}

void CTCPProbeStreamConnection::Dispose() {
    if (gDebugFlags & kDebugConnection) gDebug->Printf(" CTCPProbeConnection::Dispose()\r");
    CObject::ForgetCObject(&itsScript);
    CStreamConnection::Dispose();
}

void CTCPProbeStreamConnection::SetTestedAddress(UInt32 addr, UInt16 port, RProbeTypeID probeType, Handle list,
                                                 const unsigned char* hostName) {
    XAssertText(list, "list");
    itsTestedAddr = addr;
    itsTestedPort = port;
    UString::CopyPString(hostName ? hostName : ""_p, itsHostName);
    // Address and host name are already stored at this point: making the script can run its first
    // command, which must find them in place.
    CObject::ForgetCObject(&itsScript);
    // The script takes the list, also when it fails.
    itsScript = New<CTCPProbeScript>(&CTCPProbeScript::ITCPProbeScript, static_cast<CTCPProbeConnection*>(this),
                                     probeType, list);
    ApplyHostName();
}

// Address and port outlast the script, type and list do not: without a script the type is empty
// and the list null. The list remains the script's property.
void CTCPProbeStreamConnection::GetTestedAddress(UInt32* addr, UInt16* port, RProbeTypeID* probeType, Handle* list) {
    *addr = itsTestedAddr;
    *port = itsTestedPort;
    *probeType = itsScript ? itsScript->GetScriptID() : RProbeTypeID();
    *list = itsScript ? itsScript->GetScriptParams() : nullptr;
}

void CTCPProbeStreamConnection::Terminate() {
    // Without a script the close reports nothing: ToScript returns at once for any event it
    // raises, so no result is broadcast.
    CObject::ForgetCObject(&itsScript);
    Close();
}

// 60 ticks make a second, rounded down: 36,059 ticks give 600, which a limit of 600 still allows,
// and 36,060 give 601.
UInt32 CTCPProbeStreamConnection::GetLifeTimeInSeconds() { return (XTickCount() - itsCreated) / 60; }

// ---------------------------------------------------------------------------
// Events

template <class Event>
void CTCPProbeStreamConnection::ToScript(Event event) {
    if (itsScript == nullptr) return;
    try {
        event(itsScript);
    } catch (...) {
        // The test ends; the server and the other tests go on.
        XCatchLog();
        SInt32 code = XCaughtException();
        // Deleted only after its own call has unwound, and before the report, so the broadcast
        // carries address and reason but no list.
        CObject::ForgetCObject(&itsScript);
        if (!itsDoneReported) {
            Str255 reason;
            UString::Printf(reason, "The script stopped with error %ld.", code);
            itsProbeStatus = kStatusDown;
            UString::CopyPString(reason, itsProbeReason);
            ScriptNotifyDone();
        }
        Close();
    }
}

void CTCPProbeStreamConnection::NotifyConnected() {
    CStreamConnection::NotifyConnected();
    ToScript([](CTCPProbeScript* s) { s->NotifyConnected(); });
}

void CTCPProbeStreamConnection::NotifyConnectFailure() {
    CStreamConnection::NotifyConnectFailure();
    ToScript([](CTCPProbeScript* s) { s->NotifyConnectFailure(); });
}

void CTCPProbeStreamConnection::NotifyReceivedLine(char* line) {
    CStreamConnection::NotifyReceivedLine(line);
    // Set before the script runs, because GetInputLine hands out this length with the base class's
    // buffer. The line "220 ready" gives 9.
    itsInputLength = SInt32(strlen(line));
    ToScript([line](CTCPProbeScript* s) { s->NotifyReceivedLine(line); });
}

void CTCPProbeStreamConnection::NotifyReceivedData(void* data, SInt16 length) {
    CStreamConnection::NotifyReceivedData(data, length);
    itsInputLength = length;
    ToScript([data, length](CTCPProbeScript* s) { s->NotifyReceivedData(data, length); });
}

void CTCPProbeStreamConnection::NotifyDisconnected() {
    CStreamConnection::NotifyDisconnected();
    ToScript([](CTCPProbeScript* s) { s->NotifyDisconnected(); });
}

void CTCPProbeStreamConnection::NotifyMiscFailure() {
    CStreamConnection::NotifyMiscFailure();
    ToScript([](CTCPProbeScript* s) { s->NotifyMiscFailure(); });
}

void CTCPProbeStreamConnection::NotifyIdle(UInt16 count) {
    CStreamConnection::NotifyIdle(count);
    ToScript([](CTCPProbeScript* s) { s->NotifyIdle(); });
}

// ---------------------------------------------------------------------------
// The script's view

UInt32 CTCPProbeStreamConnection::GetLocalTCPAddress() {
    // Disconnected with no connected time means never connected, so there is no local end to ask
    // for; after a connection has ended the address is still looked up.
    return itsState == kStreamDisconnected && GetTicksConnected() == 0 ? 0 : GetLocalAddress();
}

UInt16 CTCPProbeStreamConnection::GetLocalTCPPort() {
    return itsState == kStreamDisconnected && GetTicksConnected() == 0 ? 0 : GetLocalPort();
}

void CTCPProbeStreamConnection::GetProbeReason(unsigned char* reason) { UString::CopyPString(itsProbeReason, reason); }

void CTCPProbeStreamConnection::SetProbeReason(const unsigned char* reason) { UString::CopyPString(reason, itsProbeReason); }

const unsigned char* CTCPProbeStreamConnection::GetInputLine(SInt32* length) {
    *length = itsInputLength;
    return reinterpret_cast<const unsigned char*>(CStreamConnection::GetInputLine());
}

void CTCPProbeStreamConnection::SetLineMode(SInt16 mode) {
    if (mode < kLineModeRaw || mode > kLineModeHTML) XThrow(kErrParam);
    CStreamConnection::SetLineMode(LineMode(mode));
}

void CTCPProbeStreamConnection::SetSecureConnectionDesired(Boolean secure) {
    if (!secure || IsSecureConnection()) return;
    CStreamConnection::SetSecureConnectionDesired(TRUE);
    // The name given in SetTestedAddress reached no socket if the stream was still plain then, so
    // it is applied again after the switch.
    ApplyHostName();
}

void CTCPProbeStreamConnection::ApplyHostName() {
    CStreamSSL* tls = dynamic_cast<CStreamSSL*>(GetLineStream()->GetNetStream());
    if (tls == nullptr) return;
    char name[256];
    UString::CopyPStringToC(itsHostName, name);
    tls->GetSocket()->SetVerifyHostName(name);
}

UInt32 CTCPProbeStreamConnection::GetTCPConnectMilliseconds() { return CStreamConnection::GetTCPConnectMilliseconds(); }
UInt32 CTCPProbeStreamConnection::GetTCPActiveMilliseconds() { return CStreamConnection::GetTCPActiveMilliseconds(); }

// The reason stays empty for a plain stream or when neither failure text is set. With both set,
// the certificate refusal is the one reported.
void CTCPProbeStreamConnection::GetConnectFailureReason(unsigned char* reason) {
    reason[0] = 0;
    CStreamSSL* tls = dynamic_cast<CStreamSSL*>(GetLineStream()->GetNetStream());
    if (tls == nullptr) return;
    const std::string& refused = tls->GetSocket()->GetVerifyFailure();
    const std::string& failed = tls->GetSocket()->GetHandshakeFailure();
    // The TCP connection was made: it is the secure session that failed.
    if (!refused.empty())
        UString::Printf(reason, "The server's certificate was refused: %s.", refused.c_str());
    else if (!failed.empty())
        UString::Printf(reason, "The secure handshake failed: %s.", failed.c_str());
}

void CTCPProbeStreamConnection::ScriptNotifyDone() {
    if (itsDoneReported) return;
    // Set before the broadcast, so that a dependent whose reaction leads back here cannot cause a
    // second report; the close waits until the server has read the result.
    itsDoneReported = TRUE;
    BroadcastChange(CTCPProbeServer::kConnectionDone, nullptr);
    OrderlyClose();
}

void CTCPProbeStreamConnection::ScriptNotifyUpdate() {
    if (!itsDoneReported) BroadcastChange(CTCPProbeServer::kConnectionUpdate, nullptr);
}

// No result is broadcast, and unlike in Terminate the script is kept, since it is the one calling.
void CTCPProbeStreamConnection::ScriptNotifyAbort() { Close(); }
