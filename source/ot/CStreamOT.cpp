/*
 * Runs TCP connections over Open Transport endpoints for a caller that polls: notifiers record
 * what happened in flags, and calls such as Connected, Disconnected and Read look at them after an
 * OTIdle. Connect opens and binds an endpoint, then either starts connecting, after a name look-up
 * if needed, or leaves the stream in a static pool shared by the passive streams. In that pool one
 * stream listens on a port, and its TakeCalls passes callers to the others waiting on the same
 * port. Output the endpoint does not take at once stays in itsWriteBuffer and is tried again by
 * later calls.
 */
#include "CStreamOT.h"

#include <cstring>

#include "UString.h"
#include "XSocketInterfaces.h"

// An entry whose stream is NULL is free. Entries do not own their streams, so a stream has to take
// itself out before it goes; Release does that.
CStreamOT::ListenEntry CStreamOT::cListenPool[CStreamOT::kListenPoolSize] = {};

// ---------------------------------------------------------------------------
// The listener pool

Boolean CStreamOT::MyIsNewListenStream(UInt16 port) {
    // Only a listening entry occupies the port. Streams that merely wait do not count, so once the
    // listener has left, the next passive Connect on that port becomes the new one.
    for (const ListenEntry& e : cListenPool)
        if (e.stream != nullptr && e.port == port && e.listening) return FALSE;
    return TRUE;
}

// FALSE has two meanings: another stream already listens on the port, or the pool is full and
// nothing was added. Connect tells them apart with IsInListenPool.
Boolean CStreamOT::MyAddListenStream(UInt16 port, CStreamOT* stream) {
    const Boolean mustListen = MyIsNewListenStream(port);
    for (ListenEntry& e : cListenPool) {
        if (e.stream != nullptr) continue;
        e = {port, mustListen, stream};
        return mustListen;
    }
    return FALSE;
}

void CStreamOT::MyRmvListenStream(CStreamOT* stream) {
    for (ListenEntry& e : cListenPool)
        if (e.stream == stream) e = {0, FALSE, nullptr};
}

// Picks the first stream in pool order that waits on the listener's port and can take a call now:
// its endpoint is bound, and no other call has been promised to it.
CStreamOT* CStreamOT::MyNextListenStream(CStreamOT* listener) {
    for (const ListenEntry& e : cListenPool) {
        CStreamOT* s = e.stream;
        if (s == nullptr || s == listener || e.listening || e.port != listener->itsListenPort) continue;
        // Only a stream that has never had a call waits for one.
        if (s->itsEndpoint == nullptr || !s->itsBindComplete || s->itsAcceptPending || s->itsOnceConnected ||
            s->itsEnded)
            continue;
        return s;
    }
    return nullptr;
}

Boolean CStreamOT::IsInListenPool() const {
    for (const ListenEntry& e : cListenPool)
        if (e.stream == this) return TRUE;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Life

CNetStream* CStreamOT::Init() {
    itsResult = 0;
    OTInitInetAddress(&itsLocal, 0, 0);
    OTInitInetAddress(&itsRemote, 0, 0);
    return CNetStream::Init();
}

void CStreamOT::Dispose() {
    // CNetStream::Dispose calls Release.
    CNetStream::Dispose();
}

// Can be called again without effect, as the references are cleared. Clearing itsResolving makes
// the services notifier ignore a look-up answer that comes after this.
void CStreamOT::CloseEndpoint() {
    if (itsEndpoint != nullptr) OTCloseProvider(itsEndpoint);
    itsEndpoint = nullptr;
    if (itsServices != nullptr) OTCloseProvider(itsServices);
    itsServices = nullptr;
    itsResolving = FALSE;
    itsStreamRef = -1;
}

SInt16 CStreamOT::Release() {
    // Leaves the pool first, so that no listener picks this stream for a call while its endpoint
    // is being closed.
    MyRmvListenStream(this);
    // Ended has already stopped the timer if itsEnded is set, so this test must come before
    // itsEnded is set below.
    if (itsEstablished && !itsEnded) itsActiveTimer.Stop();
    CloseEndpoint();
    itsEnded = TRUE;
    itsWriteBuffer.clear();
    return 0;
}

SInt16 CStreamOT::Disconnect() {
    if (itsEndpoint != nullptr && !itsEnded) {
        const OTResult state = OTGetEndpointState(itsEndpoint);
        // In both states this side can still send, so waiting output gets one last try. What the
        // endpoint does not take then is lost, because Release clears the buffer.
        if (state == T_DATAXFER || state == T_INREL) {
            TryWriteBuffered();
            OTSndOrderlyDisconnect(itsEndpoint);
        } else if (state == T_OUTCON) {
            OTSndDisconnect(itsEndpoint, nullptr);
        }
    }
    return Release();
}

// ---------------------------------------------------------------------------
// Notifiers

void CStreamOT::OTEndpointEventHandler(void* context, OTEventCode code, OTResult result, void* cookie) {
    static_cast<CStreamOT*>(context)->HandleEndpointEvent(code, result, cookie);
}

// itsEventResult holds the latest completion, success included, for the code that waits for it.
// itsResult keeps the last error: a later success does not wipe it.
void CStreamOT::StoreResult(OTResult result) {
    itsEventResult = result;
    if (result != kOTNoError) itsResult = SInt16(result);
}

void CStreamOT::Ended(OTResult result) {
    // The first end counts. A Release or a second event after it changes neither the result nor
    // the measured time.
    if (itsEnded) return;
    itsEnded = TRUE;
    if (itsEstablished) itsActiveTimer.Stop();
    if (result != kOTNoError) itsResult = SInt16(result);
}

void CStreamOT::HandleEndpointEvent(OTEventCode code, OTResult result, void* cookie) {
    switch (code) {
    case T_OPENCOMPLETE:
        // On failure itsEndpoint stays NULL but the flag is set all the same, so that OpenEndpoint
        // stops waiting and returns the stored result.
        if (result == kOTNoError) itsEndpoint = static_cast<EndpointRef>(cookie);
        StoreResult(result);
        itsOpenComplete = TRUE;
        return;
    case T_BINDCOMPLETE:
        StoreResult(result);
        itsBindComplete = TRUE;
        return;
    case T_UNBINDCOMPLETE:
        StoreResult(result);
        itsUnbindComplete = TRUE;
        return;
    case T_ACCEPTCOMPLETE:
        StoreResult(result);
        return;
    case T_LISTEN:
        TakeCalls();
        return;
    case T_PASSCON:
        // Arrives at the waiting stream that took the call, not at the listener. itsOnceConnected
        // stays set after the connection ends, which keeps MyNextListenStream from offering this
        // stream another call.
        itsAcceptPending = FALSE;
        itsEstablished = itsOnceConnected = TRUE;
        ReadAddresses();
        itsActiveTimer.Start();
        return;
    case T_CONNECT: {
        TCall call = {};
        InetAddress peer;
        call.addr.buf = reinterpret_cast<UInt8*>(&peer);
        call.addr.maxlen = sizeof(peer);
        // The connection has to be received before the endpoint can carry data; only then do the
        // connect timer stop and the active timer start.
        OTResult err = OTRcvConnect(itsEndpoint, &call);
        if (err != kOTNoError) {
            StoreResult(err);
            return;
        }
        itsConnectTimer.Stop();
        itsEstablished = itsOnceConnected = TRUE;
        ReadAddresses();
        itsActiveTimer.Start();
        return;
    }
    case T_DISCONNECT: {
        TDiscon discon = {};
        // Receiving the disconnect clears the pending event, which would otherwise make further
        // calls on the endpoint fail with kOTLookErr.
        OTRcvDisconnect(itsEndpoint, &discon);
        itsConnectTimer.Stop();
        // The reason is a positive error number.
        Ended(discon.reason != 0 ? -discon.reason : kOTNoError);
        return;
    }
    case T_ORDREL:
        OTRcvOrderlyDisconnect(itsEndpoint);
        itsOrderlyRelease = TRUE;
        // Our side of the release too: nothing more will be read, and the
        // stream reads as disconnected from now on.
        if (OTGetEndpointState(itsEndpoint) == T_INREL) {
            TryWriteBuffered();
            OTSndOrderlyDisconnect(itsEndpoint);
        }
        Ended(kOTNoError);
        return;
    default:
        return;
    }
}

void CStreamOT::TakeCalls() {
    // Goes on until OTListen has no further call, so several callers that came in together are all
    // dealt with on one event.
    for (;;) {
        TCall call = {};
        InetAddress caller;
        call.addr.buf = reinterpret_cast<UInt8*>(&caller);
        call.addr.maxlen = sizeof(caller);
        if (OTListen(itsEndpoint, &call) != kOTNoError) return;
        CStreamOT* worker = MyNextListenStream(this);
        if (worker == nullptr) {
            // Nobody waits for it: refused rather than left to time out.
            OTSndDisconnect(itsEndpoint, &call);
            continue;
        }
        // Set before OTAccept, so that T_PASSCON, should it come during the call, clears it last.
        // It also keeps the worker from being picked for the next caller in this loop.
        worker->itsAcceptPending = TRUE;
        OTResult err = OTAccept(itsEndpoint, worker->itsEndpoint, &call);
        if (err != kOTNoError) {
            // The worker goes back to waiting and can take a later call; only this caller is
            // turned away.
            worker->itsAcceptPending = FALSE;
            StoreResult(err);
            OTSndDisconnect(itsEndpoint, &call);
        }
    }
}

void CStreamOT::OTInetServicesEventHandler(void* context, OTEventCode code, OTResult result, void* cookie) {
    CStreamOT* self = static_cast<CStreamOT*>(context);
    if (code == T_OPENCOMPLETE) {
        if (result == kOTNoError) self->itsServices = static_cast<InetSvcRef>(cookie);
        return;
    }
    // An answer that comes after the endpoint was closed finds itsResolving cleared and is
    // dropped.
    if (code != T_DNRSTRINGTOADDRCOMPLETE || !self->itsResolving) return;
    self->itsResolving = FALSE;
    // A look-up that succeeds without an address counts as a bad name. Of several addresses only
    // the first is tried.
    if (result != kOTNoError || self->itsHostInfo.addrs[0] == 0) {
        self->Ended(result != kOTNoError ? result : kOTBadNameErr);
        return;
    }
    const SInt16 err = self->StartConnect(self->itsHostInfo.addrs[0]);
    if (err != 0) self->Ended(err);
}

// Blocks the caller for at most kWaitMilliseconds. The flag is tested before the time, so a
// completion delivered by the last OTIdle still counts.
Boolean CStreamOT::WaitFor(const Boolean* flag) {
    OTTimeStamp start;
    OTGetTimeStamp(&start);
    for (;;) {
        OTIdle();
        if (*flag) return TRUE;
        if (OTElapsedMilliseconds(&start) >= UInt32(kWaitMilliseconds)) return FALSE;
        XYieldProcessor();
    }
}

// ---------------------------------------------------------------------------
// Connecting and listening

SInt16 CStreamOT::OpenEndpoint(const char* configuration) {
    OTConfigurationRef config = OTCreateConfiguration(configuration);
    if (config == nullptr) return kOTBadNameErr;
    // Cleared before the open, since completion may be reported before the call returns and must
    // not be wiped afterwards.
    itsOpenComplete = itsBindComplete = FALSE;
    OSStatus err = OTAsyncOpenEndpointInContext(config, 0, nullptr, OTEndpointEventHandler, this, nullptr);
    if (err != kOTNoError) return SInt16(err);
    if (!WaitFor(&itsOpenComplete)) {
        gDebug->Printf("CStreamOT::Connect-!open_complete\r");
        return kOTStateChangeErr;
    }
    // Completed without an endpoint: the open itself failed, and its error is in itsEventResult.
    if (itsEndpoint == nullptr) return SInt16(itsEventResult);
    itsStreamRef = 0;
    return 0;
}

// Returns 0 once the attempt is under way, not once it is connected: the caller polls Connected
// and Disconnected for the outcome. An error found later, such as an unknown name, shows as an
// ended stream with itsResult set.
SInt16 CStreamOT::Connect(const char* host, UInt16 port, Boolean active, SInt32) {
    if (itsEndpoint != nullptr) return kOTOutStateErr;
    itsResult = 0;
    itsEnded = itsEstablished = itsOnceConnected = itsOrderlyRelease = FALSE;
    itsConnectTimer = RTimer();
    itsActiveTimer = RTimer();
    const char* configuration = kTCPName;
    if (!active) {
        // The pool decides the role: the first stream on a port listens, and later ones wait for
        // calls from it. The tilisten module hands a listener its incoming calls one after
        // another.
        itsIsListener = MyAddListenStream(port, this);
        itsListenPort = port;
        if (itsIsListener) configuration = "tilisten,tcp";
    }
    // A full listener pool has no room for another waiting stream.
    SInt16 err = !active && !IsInListenPool() ? SInt16(kOTBadQLenErr) : OpenEndpoint(configuration);
    if (err == 0) {
        // Reuse lets a listener come back on its port at once.
        UInt32 option[kOTFourByteOptionSize / 4] = {};
        TOption* opt = reinterpret_cast<TOption*>(option);
        opt->len = kOTFourByteOptionSize;
        opt->level = INET_IP;
        opt->name = OT_IP_REUSEADDR;
        opt->value[0] = T_YES;
        TOptMgmt req = {};
        req.opt.buf = reinterpret_cast<UInt8*>(option);
        req.opt.len = req.opt.maxlen = sizeof(option);
        req.flags = T_NEGOTIATE;
        TOptMgmt ret = req;
        // Synchronous for this one call, so that its answer can be read on the next line. The
        // endpoint must be asynchronous again before OTBind, whose completion is awaited through
        // the notifier.
        OTSetSynchronous(itsEndpoint);
        OSStatus optErr = OTOptionManagement(itsEndpoint, &req, &ret);
        OTSetAsynchronous(itsEndpoint);
        // The call can succeed although the option was refused, so its own status is checked too.
        // The reply shares the request's buffer, which is why opt shows it. A refusal is only
        // logged and the bind goes ahead.
        if (optErr == kOTNoError && opt->status != T_SUCCESS) optErr = kOTBadOptionErr;
        if (optErr != kOTNoError) gDebug->Printf("Can't negotiate IP_REUSEADDR option. err = %ld\r", optErr);

        InetAddress want;
        // Port 0 lets the system choose the local port of an outgoing connection.
        OTInitInetAddress(&want, active ? 0 : port, 0);
        TBind bind = {};
        bind.addr.buf = reinterpret_cast<UInt8*>(&want);
        bind.addr.len = bind.addr.maxlen = sizeof(want);
        // A queue length above 0 is what makes the bound endpoint accept calls.
        bind.qlen = (!active && itsIsListener) ? kListenQueueLength : 0;
        // A waiting stream binds to nothing: the listener's call brings its
        // connection.
        if (!active && !itsIsListener) bind.addr.len = 0;
        err = SInt16(OTBind(itsEndpoint, &bind, nullptr));
        if (err == 0 && !WaitFor(&itsBindComplete)) {
            gDebug->Printf(active ? "CStreamOT::Connect-!bind_complete(active)\r"
                                  : "CStreamOT::Connect-!bind_complete(passive)\r");
            err = kOTStateChangeErr;
        }
        // OTBind and the wait may both succeed while the bind fails, for example on a port in use;
        // that error comes with the completion.
        if (err == 0 && itsEventResult != kOTNoError) err = SInt16(itsEventResult);
    }
    if (err == 0) ReadAddresses();
    if (err == 0 && active) {
        itsConnectPort = port;
        // Started before the look-up, so the time to resolve a name counts as connecting time.
        itsConnectTimer.Start();
        UInt32 address = 0;
        Str255 name;
        UString::CopyCStringToP(host, name, 255);
        if (XSocketInterfaces::StringToIPAddress(name, &address)) {
            err = StartConnect(address);
        } else {
            // A name: looked up without waiting; the connect follows in the
            // services' notifier.
            OTConfigurationRef config = OTCreateConfiguration(kDefaultInternetServicesPath);
            err = SInt16(OTAsyncOpenInternetServicesInContext(config, 0, OTInetServicesEventHandler, this, nullptr));
            if (err == 0) OTIdle();
            if (err == 0 && itsServices == nullptr) err = kOTStateChangeErr;
            if (err == 0) {
                // The notifier takes a first address of 0 as no answer, so nothing may be left
                // from an earlier look-up. The structure is a member because the answer may come
                // after Connect has returned.
                std::memset(&itsHostInfo, 0, sizeof(itsHostInfo));
                char text[256];
                std::memcpy(text, name + 1, name[0]);
                text[name[0]] = 0;
                // Set before the call, because the notifier ignores an answer while it is clear.
                itsResolving = TRUE;
                err = SInt16(OTInetStringToAddress(itsServices, text, &itsHostInfo));
                if (err != 0) itsResolving = FALSE;
            }
        }
    }
    if (err != 0) {
        // Every failure above ends here. Release closes what was opened, gives up the pool entry
        // and leaves itsResult alone.
        itsResult = err;
        Release();
    }
    return err;
}

SInt16 CStreamOT::StartConnect(UInt32 address) {
    InetAddress to;
    OTInitInetAddress(&to, itsConnectPort, address);
    itsRemote = to;
    TCall call = {};
    call.addr.buf = reinterpret_cast<UInt8*>(&to);
    call.addr.len = call.addr.maxlen = sizeof(to);
    OTResult err = OTConnect(itsEndpoint, &call, nullptr);
    // In progress: T_CONNECT or T_DISCONNECT tells how it ends.
    if (err == kOTNoDataErr) err = kOTNoError;
    return SInt16(err);
}

void CStreamOT::ReadAddresses() {
    if (itsEndpoint == nullptr) return;
    TBind local = {}, peer = {};
    // Both start from the present values, so that an address the endpoint does not fill in stays
    // as it was.
    InetAddress l = itsLocal, p = itsRemote;
    local.addr.buf = reinterpret_cast<UInt8*>(&l);
    local.addr.maxlen = sizeof(l);
    peer.addr.buf = reinterpret_cast<UInt8*>(&p);
    peer.addr.maxlen = sizeof(p);
    if (OTGetProtAddress(itsEndpoint, &local, &peer) != kOTNoError) return;
    itsLocal = l;
    // Before the connection is made the peer may read as zeros, which must not replace the address
    // StartConnect has stored.
    if (p.fHost != 0 || p.fPort != 0) itsRemote = p;
}

// ---------------------------------------------------------------------------
// State

Boolean CStreamOT::Connected() {
    OTIdle();
    return itsEstablished && !itsEnded;
}

Boolean CStreamOT::Disconnected() {
    OTIdle();
    if (itsEnded) return TRUE;
    // A stream that was not yet connected to anything has no endpoint but has not ended either, so
    // it does not read as disconnected.
    if (itsEndpoint == nullptr) return FALSE;
    const OTResult state = OTGetEndpointState(itsEndpoint);
    if (itsIsListener && state != T_IDLE && state != T_INCON) {
        // The listening endpoint was lost: listen again on the same port.
        gDebug->Printf("CStreamOT::Disconnected() -- recreate listener.\r");
        const UInt16 port = itsListenPort;
        // Frees the pool entry, so that Connect finds the port without a listener and gives this
        // stream the listening role again.
        Release();
        itsEnded = FALSE;
        if (Connect("", port, FALSE, 0) != 0) return TRUE;
    }
    return FALSE;
}

// FALSE while earlier output still waits, which holds back a caller that asks before it writes.
Boolean CStreamOT::CanWrite() { return Connected() && !IsWriting(); }

UInt32 CStreamOT::LocalAddr() {
    UInt32 address = itsLocal.fHost;
    // An endpoint bound to no particular address reports 0; the machine's own address stands in
    // for it.
    if (address == 0) {
        UInt32 netmask;
        XSocketInterfaces::GetIPAddress(&address, &netmask);
    }
    return address;
}

UInt16 CStreamOT::LocalPort() { return itsLocal.fPort; }

void CStreamOT::GetTCPState(unsigned char* text) {
    static const char* const kNames[] = {"T_UNINIT", "T_UNBND",    "T_IDLE",  "T_OUTCON",
                                         "T_INCON",  "T_DATAXFER", "T_OUTREL", "T_INREL"};
    if (itsEndpoint == nullptr) {
        UString::Print(text, "closed");
        return;
    }
    const OTResult state = OTGetEndpointState(itsEndpoint);
    // The names are in the order of the state numbers, from T_UNINIT at 0 to T_INREL at 7. A
    // negative error code in place of a state gives "unknown".
    UString::Print(text, state >= T_UNINIT && state <= T_INREL ? kNames[state] : "unknown");
}

// ---------------------------------------------------------------------------
// Reading and writing

SInt16 CStreamOT::Read(void* buffer, SInt32* len) {
    // len carries the room in and the count out. A return of 0 with a count of 0 means that
    // nothing is there now, not that the connection has ended; Disconnected tells that.
    const SInt32 want = *len;
    *len = 0;
    OTIdle();
    if (itsEndpoint == nullptr || want <= 0) return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    while (*len < want) {
        OTFlags flags = 0;
        OTResult n = OTRcv(itsEndpoint, out + *len, OTByteCount(want - *len), &flags);
        if (n > 0) {
            *len += n;
            continue;
        }
        // None of these is a read error: either no data is waiting, or an event or state change is
        // left to the notifier. Bytes already read stay counted in len.
        if (n == 0 || n == kOTNoDataErr || n == kOTLookErr || n == kOTStateChangeErr || n == kOTOutStateErr) break;
        gDebug->Printf("CStreamOT::Read() OTRcv() returned %ld%c", n, '\r');
        itsResult = SInt16(n);
        return itsResult;
    }
    return 0;
}

SInt16 CStreamOT::Write(const void* data, SInt32 len, Boolean) {
    if (len <= 0) return 0;
    if (itsEndpoint == nullptr || itsEnded) return kOTOutStateErr;
    // Older output goes first. While some of it is left, new data joins the end of the buffer, or
    // it would overtake what was written before.
    SInt16 err = TryWriteBuffered();
    if (err != 0) return err;
    if (!itsWriteBuffer.empty()) return BufferData(data, len);
    SInt32 sent = 0;
    err = TryWrite(data, len, &sent);
    if (err != 0) return err;
    // Of 1000 bytes with 600 taken, the last 400 are buffered and the caller gets 0, as if all had
    // gone out.
    if (sent < len) return BufferData(static_cast<const unsigned char*>(data) + sent, len - sent);
    return 0;
}

SInt16 CStreamOT::TryWrite(const void* data, SInt32 len, SInt32* sent) {
    *sent = 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    while (*sent < len) {
        OTResult n = OTSnd(itsEndpoint, bytes + *sent, OTByteCount(len - *sent), 0);
        if (n > 0) {
            *sent += n;
            continue;
        }
        // The endpoint is full for now. This is no error: sent tells the caller how much went out.
        if (n == kOTFlowErr) return 0;
        // A reset: the notifier reports the disconnect.
        if (n == kOTLookErr) return 0;
        itsResult = SInt16(n);
        return itsResult;
    }
    return 0;
}

SInt16 CStreamOT::TryWriteBuffered() {
    if (itsWriteBuffer.empty() || itsEndpoint == nullptr) return 0;
    SInt32 sent = 0;
    SInt16 err = TryWrite(itsWriteBuffer.data(), SInt32(itsWriteBuffer.size()), &sent);
    // What was sent is removed even when TryWrite failed part of the way, so that no byte goes out
    // twice.
    itsWriteBuffer.erase(itsWriteBuffer.begin(), itsWriteBuffer.begin() + sent);
    return err;
}

SInt16 CStreamOT::BufferData(const void* data, SInt32 len) {
    if (itsWriteBuffer.size() + size_t(len) > size_t(kMaxWriteBuffer)) {
        // The peer takes nothing: holding its output without bound would
        // let one connection eat the program's memory.
        gDebug->Printf("CStreamOT::Write - peer not reading, connection dropped\r");
        itsWriteBuffer.clear();
        // An abortive disconnect, since an orderly one would still wait for the peer to read. Once
        // Ended has run, Write refuses further data with kOTOutStateErr.
        OTSndDisconnect(itsEndpoint, nullptr);
        Ended(kOTFlowErr);
        return kOTFlowErr;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    itsWriteBuffer.insert(itsWriteBuffer.end(), bytes, bytes + len);
    return 0;
}

Boolean CStreamOT::IsWriting() {
    // Asking also sends: polling this function or CanWrite is what empties the buffer when no new
    // data is written.
    TryWriteBuffered();
    return !itsWriteBuffer.empty();
}

// ---------------------------------------------------------------------------
// Names

namespace {

// One look-up through its own internet services provider, waited for: by
// name (`text` in, address into `info`) or by address (name into `name`).
OTResult WaitForLookup(const char* text, UInt32 address, InetHostInfo* info, char* name) {
    // Lives on the stack and is the notifier's context, so the provider must be closed before this
    // function returns.
    struct Wait {
        InetSvcRef services;
        Boolean done;
        OTResult result;
    } wait = {nullptr, FALSE, kOTNoError};
    OTNotifyUPP notifier = [](void* context, OTEventCode code, OTResult result, void* cookie) {
        Wait* w = static_cast<Wait*>(context);
        if (code == T_OPENCOMPLETE) {
            if (result == kOTNoError) w->services = static_cast<InetSvcRef>(cookie);
        } else if (code == T_DNRSTRINGTOADDRCOMPLETE || code == T_DNRADDRTONAMECOMPLETE) {
            w->result = result;
            w->done = TRUE;
        }
    };
    OSStatus err = OTAsyncOpenInternetServicesInContext(OTCreateConfiguration(kDefaultInternetServicesPath), 0,
                                                        notifier, &wait, nullptr);
    if (err != kOTNoError) return err;
    OTIdle();
    if (wait.services == nullptr) return kOTStateChangeErr;
    // A text selects the look-up by name, and NULL the one by address; only the matching output
    // pointer is used.
    err = text != nullptr ? OTInetStringToAddress(wait.services, const_cast<char*>(text), info)
                          : OTInetAddressToName(wait.services, address, name);
    OTTimeStamp start;
    OTGetTimeStamp(&start);
    // A look-up that could not be started skips the loop and goes straight to closing the
    // provider.
    while (err == kOTNoError && !wait.done) {
        if (OTElapsedMilliseconds(&start) >= UInt32(CStreamOT::kWaitMilliseconds)) {
            err = kOTStateChangeErr;
            break;
        }
        XYieldProcessor();
        OTIdle();
    }
    if (err == kOTNoError) err = wait.result;
    // Closing abandons a look-up still running.
    OTCloseProvider(wait.services);
    return err;
}

}  // namespace

// Blocks until the answer or the time limit, unlike the look-up in Connect. A numeric address is
// converted without any look-up, and on failure the address is 0.
SInt16 CStreamOT::Resolve(const char* host, UInt32* address) {
    *address = 0;
    Str255 name;
    UString::CopyCStringToP(host, name, 255);
    if (XSocketInterfaces::StringToIPAddress(name, address)) return 0;
    char text[256];
    // The length byte allows at most 255 characters, so the closing zero still fits in 256.
    std::memcpy(text, name + 1, name[0]);
    text[name[0]] = 0;
    InetHostInfo info = {};
    OTResult err = WaitForLookup(text, 0, &info, nullptr);
    if (err == kOTNoError) *address = info.addrs[0];
    return SInt16(err);
}

SInt16 CStreamOT::CanonicalName(UInt32 address, char* text) {
    text[0] = 0;
    InetDomainName name = {};
    OTResult err = WaitForLookup(nullptr, address, nullptr, name);
    // Copies the whole InetDomainName, however short the name is, so text needs room for that full
    // size. On failure it stays an empty string.
    if (err == kOTNoError) std::memcpy(text, name, sizeof(name));
    return SInt16(err);
}
