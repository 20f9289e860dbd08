/*
 * Opens, binds and uses one datagram endpoint by reacting to the events that OTIdle hands to a
 * static notifier. The constructor only queues the open; the open event starts the bind and the
 * bind event marks the socket usable, so Send, Receive and the multicast calls refuse work until
 * then. Unreachable reports are moved into a small array, by the notifier or by a send that runs
 * into one, and ReceiveError takes them out from the front. The bind buffers are members because
 * the bind event reads them after the call that filled them has returned.
 */
#include "OTSocket.h"

#include <algorithm>
#include <cstring>

#include "XDateTime.h"

OTSocket::OTSocket(const char* configuration, OTSocketDataHandler* handler, const void* address, UInt32 addressLen)
    : itsHandler(handler) {
    if (address != nullptr && addressLen > 0) {
        itsRequestedLen = std::min<UInt32>(addressLen, kMaxAddrSize);
        std::memcpy(itsRequested, address, itsRequestedLen);
    }
    OTConfigurationRef config = OTCreateConfiguration(configuration);
    if (config == nullptr) {
        itsError = kOTBadNameErr;
        return;
    }
    itsError = OTAsyncOpenEndpointInContext(config, 0, nullptr, OTEndpointHandler, this, nullptr);
}

OTSocket::~OTSocket() {
    // The endpoint is known only once its open has completed: let that
    // happen, or its notifier would later call into a dead object.
    if (!itsOpenDone) OTIdle();
    if (itsEndpoint != nullptr) OTCloseProvider(itsEndpoint);
}

OSStatus OTSocket::WaitUntilBound(UInt32 milliseconds) {
    OTTimeStamp start;
    OTGetTimeStamp(&start);
    while (!itsBound && itsError == kOTNoError) {
        OTIdle();
        // One OTIdle can deliver both the open and the bind event, because the bind completion is
        // queued while the open event is handled. Checking before the clock means that a limit of
        // 0 ms still gets one full try.
        if (itsBound || itsError != kOTNoError) break;
        if (OTElapsedMilliseconds(&start) >= milliseconds) return kOTStateChangeErr;
        XYieldProcessor();
    }
    return itsError;
}

// ---------------------------------------------------------------------------
// The notifier

void OTSocket::OTEndpointHandler(void* context, OTEventCode code, OTResult result, void* cookie) {
    static_cast<OTSocket*>(context)->HandleEvent(code, result, cookie);
}

void OTSocket::HandleEvent(OTEventCode code, OTResult result, void* cookie) {
    itsLastEvent = code;
    switch (code) {
    case T_OPENCOMPLETE:
        itsOpenDone = TRUE;
        if (result != kOTNoError) {
            itsError = result;
            return;
        }
        itsEndpoint = static_cast<EndpointRef>(cookie);
        itsBindReq.addr.buf = itsRequested;
        itsBindReq.addr.len = itsRequestedLen;
        itsBindReq.addr.maxlen = kMaxAddrSize;
        itsBindRet.addr.buf = itsAssigned;
        itsBindRet.addr.maxlen = kMaxAddrSize;
        // In asynchronous mode a failed bind comes back as the result of T_BINDCOMPLETE; the value
        // returned here covers only calls refused outright, such as for a wrong state.
        itsError = OTBind(itsEndpoint, &itsBindReq, &itsBindRet);
        return;
    case T_BINDCOMPLETE:
        if (result != kOTNoError) {
            itsError = result;
            return;
        }
        itsAssignedLen = itsBindRet.addr.len;
        // From here on sends and receives answer within the call.
        OTSetSynchronous(itsEndpoint);
        itsBound = TRUE;
        return;
    case T_UDERR:
        TakeErrorReports();
        return;
    case T_DATA:
        if (itsHandler != nullptr) itsHandler->HandleData(this);
        return;
    default:
        return;
    }
}

void OTSocket::TakeErrorReports() {
    for (;;) {
        ErrorReport report = {};
        TUDErr uderr = {};
        uderr.addr.buf = report.address;
        uderr.addr.maxlen = kMaxAddrSize;
        // Reads until the endpoint has no more reports even when the array is full, as a report
        // left behind would make OTSndUData go on failing with kOTLookErr.
        if (OTRcvUDErr(itsEndpoint, &uderr) != kOTNoError) return;
        report.addressLen = uderr.addr.len;
        report.error = uderr.error;
        // A flood of reports must not grow without bound: the oldest are
        // the ones still waiting to be read, so later ones are dropped.
        if (itsErrorCount < SInt32(kMaxErrorQueueCount)) itsErrors[itsErrorCount++] = report;
    }
}

// ---------------------------------------------------------------------------
// Data

OSStatus OTSocket::Send(const void* address, UInt32 addressLen, const void* data, UInt32 len) {
    if (!itsBound) return itsError != kOTNoError ? itsError : kOTOutStateErr;
    TUnitData unit = {};
    unit.addr.buf = static_cast<UInt8*>(const_cast<void*>(address));
    unit.addr.len = addressLen;
    unit.udata.buf = static_cast<UInt8*>(const_cast<void*>(data));
    unit.udata.len = len;
    OSStatus err = OTSndUData(itsEndpoint, &unit);
    if (err == kOTLookErr && OTLook(itsEndpoint) == T_UDERR) {
        // A report the notifier has not seen yet: take it, then send.
        TakeErrorReports();
        // There is no third attempt: if another report has arrived meanwhile, kOTLookErr goes to
        // the caller.
        err = OTSndUData(itsEndpoint, &unit);
    }
    itsError = err;
    return err;
}

OSStatus OTSocket::Receive(void* address, UInt32* addressLen, void* data, UInt32 max, UInt32* len) {
    *len = 0;
    if (!itsBound) return kOTNoDataErr;
    UInt8 from[kMaxAddrSize] = {};
    TUnitData unit = {};
    unit.addr.buf = from;
    unit.addr.maxlen = kMaxAddrSize;
    unit.udata.buf = static_cast<UInt8*>(data);
    unit.udata.maxlen = max;
    OTFlags flags = 0;
    OSStatus err = OTRcvUData(itsEndpoint, &unit, &flags);
    if (err != kOTNoError) return err;
    *len = unit.udata.len;
    // The caller's buffer must hold the sender's whole address: 16 bytes for an InetAddress, 8 for
    // a DDPAddress.
    if (address != nullptr) std::memcpy(address, from, unit.addr.len);
    if (addressLen != nullptr) *addressLen = unit.addr.len;
    return kOTNoError;
}

Boolean OTSocket::ReceiveError(void* address, UInt32* addressLen, SInt32* error) {
    if (itsErrorCount == 0) return FALSE;
    // The notifier only appends and this main-thread reader only removes;
    // OTEnterNotifier keeps the two apart as on the Mac.
    OTEnterNotifier(itsEndpoint);
    const ErrorReport report = itsErrors[0];
    // With 3 reports waiting, 2 move down one place; with 1 the size is 0 and nothing moves.
    std::memmove(itsErrors, itsErrors + 1, sizeof(ErrorReport) * size_t(itsErrorCount - 1));
    --itsErrorCount;
    OTLeaveNotifier(itsEndpoint);
    if (address != nullptr) std::memcpy(address, report.address, report.addressLen);
    if (addressLen != nullptr) *addressLen = report.addressLen;
    if (error != nullptr) *error = report.error;
    return TRUE;
}

OSStatus OTSocket::AddMulticast(UInt32 group) { return Membership(OT_IP_ADD_MEMBERSHIP, group); }

OSStatus OTSocket::DropMulticast(UInt32 group) { return Membership(OT_IP_DROP_MEMBERSHIP, group); }

OSStatus OTSocket::Membership(UInt32 name, UInt32 group) {
    if (!itsBound) return kOTOutStateErr;
    // 16 header bytes and 8 value bytes make 6 words; UInt32 elements give the TOption laid over
    // them its alignment.
    UInt32 buffer[(kOTOptionHeaderSize + sizeof(TIPAddMulticast)) / 4] = {};
    TOption* opt = reinterpret_cast<TOption*>(buffer);
    opt->len = kOTOptionHeaderSize + sizeof(TIPAddMulticast);
    opt->level = INET_IP;
    opt->name = name;
    TIPAddMulticast m = {group, 0};
    std::memcpy(opt->value, &m, sizeof(m));
    TOptMgmt req = {};
    req.opt.buf = reinterpret_cast<UInt8*>(buffer);
    req.opt.len = opt->len;
    req.opt.maxlen = sizeof(buffer);
    req.flags = T_NEGOTIATE;
    TOptMgmt ret = req;
    // The endpoint is synchronous by now, so no completion is queued with a pointer to the local
    // `ret`. The call can succeed while the option fails, hence the look at its status, which is
    // written into `buffer` in place.
    OSStatus err = OTOptionManagement(itsEndpoint, &req, &ret);
    if (err == kOTNoError && opt->status != T_SUCCESS) err = kOTBadOptionErr;
    return err;
}

const UInt8* OTSocket::GetRequestedAddress(UInt32* len) const {
    *len = itsRequestedLen;
    return itsRequested;
}

const UInt8* OTSocket::GetAssignedAddress(UInt32* len) const {
    *len = itsAssignedLen;
    return itsAssigned;
}
