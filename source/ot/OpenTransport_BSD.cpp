// The Open Transport calls on BSD sockets: see OpenTransport.h for what
// each provider rests on and when notifiers run.
#include "OpenTransport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "XDateTime.h"
#include "XGetAddrInfoIP.h"
#include "XPlatform.h"
#include "XSocketBSD.h"
#include "XSocketDDP.h"
#include "XSocketICMP.h"
#include "XSocketInterfaces.h"
#include "XSocketTCP.h"
#include "XSocketUDP.h"

const char* const kUDPName = "udp";
const char* const kDDPName = "ddp";
const char* const kRawIPName = "rawip";
const char* const kTCPName = "tcp";
const char* const kDefaultInternetServicesPath = "dnr";
const char* const kDefaultAppleTalkServicesPath = "atalk";

namespace {

enum class Kind { kUDP, kDDP, kRawIP, kTCP, kInetServices, kAppleTalkServices };

constexpr UInt32 kProviderSignature = 0x4F545072;  // 'OTPr'

}  // namespace

struct OTConfigurationRecord {
    Kind kind;
    Boolean listener;
};

// One record serves endpoints and services alike, and `kind` decides which fields mean something.
// A reference from a client is looked up in gProviders before it is read through. `fd` is -1 while
// there is no socket, which for TCP can be so even in T_IDLE.
struct OTProviderRecord {
    struct Event {
        OTEventCode code;
        OTResult result;
        void* cookie;
    };
    // A call taken by OTListen and not yet accepted or refused.
    struct Waiting {
        int fd;
        SInt32 sequence;
        InetAddress addr;
    };
    // A running name search. The provider owns `lookup` and deletes it when the search has been
    // answered or the provider is freed; `hinfo` or `name` belongs to the client and must stay
    // valid until the completion arrives.
    struct Lookup {
        XGetAddrInfoIP* lookup;
        Boolean byName;
        InetHostInfo* hinfo;
        char* name;
    };

    UInt32 signature = kProviderSignature;
    Kind kind = Kind::kUDP;
    Boolean listenerConfig = FALSE;
    OTNotifyUPP notifier = nullptr;
    void* context = nullptr;
    // TRUE suits the synchronous open; AsyncOpen clears it before it queues its first event.
    Boolean sync = TRUE;
    OTResult state = T_UNBND;
    int fd = -1;
    XSocketDDP* ddp = nullptr;
    UInt32 qlen = 0;
    std::deque<Event> queued;
    // Events reported and not yet answered by the client's reading.
    Boolean dataArmed = TRUE;
    Boolean listenArmed = TRUE;
    Boolean uderrArmed = TRUE;
    Boolean connectReported = FALSE;
    // The pending flags record what the socket has told us and stay set until the client takes the
    // event; the reported flags stop OTIdle from delivering the same event twice. CloseSocket
    // clears both sorts for the next connection.
    Boolean ordrelPending = FALSE;
    Boolean ordrelReported = FALSE;
    Boolean discPending = FALSE;
    Boolean discReported = FALSE;
    // The system's errno as it stands, passed on unchanged by OTRcvDisconnect.
    SInt32 discReason = 0;
    InetAddress local = {};
    InetAddress remote = {};
    std::vector<Waiting> calls;
    SInt32 nextSequence = 1;
    std::vector<Lookup> lookups;
};

namespace {

// Live providers only: OTCloseProvider removes a record at once, even when its memory has to wait
// in gClosed.
std::vector<OTProviderRecord*> gProviders;
// Providers closed from inside a notifier: freed when OTIdle is done.
std::vector<OTProviderRecord*> gClosed;
// Above 0 while a notifier runs or a client is between OTEnterNotifier and OTLeaveNotifier. It
// makes OTIdle return at once and makes OTCloseProvider put off the freeing.
int gNotifierDepth = 0;

// ---------------------------------------------------------------------------
// Errors

// Linux error numbers as Open Transport reports them: -3199 minus the BSD
// number of the same error.
OTResult OTErrorFromErrno(int error) {
    struct Map {
        int linux;
        int bsd;
    };
    // Linux and BSD number many errors differently: ECONNREFUSED is 111 on Linux and 61 here,
    // giving -3199 - 61 = -3260, which is kECONNREFUSEDErr. In the same way ENOMEM gives -3211,
    // kOTOutOfMemoryErr.
    static const Map kMap[] = {
        {EPERM, 1},        {ENOENT, 2},       {EINTR, 4},        {EIO, 5},           {EBADF, 9},
        {ENOMEM, 12},      {EACCES, 13},      {EFAULT, 14},      {EBUSY, 16},        {EINVAL, 22},
        {EMFILE, 24},      {EPIPE, 32},       {EAGAIN, 35},      {EINPROGRESS, 36},  {EALREADY, 37},
        {ENOTSOCK, 38},    {EDESTADDRREQ, 39}, {EMSGSIZE, 40},   {EPROTOTYPE, 41},   {ENOPROTOOPT, 42},
        {EPROTONOSUPPORT, 43}, {EOPNOTSUPP, 45}, {EAFNOSUPPORT, 47}, {EADDRINUSE, 48}, {EADDRNOTAVAIL, 49},
        {ENETDOWN, 50},    {ENETUNREACH, 51}, {ENETRESET, 52},   {ECONNABORTED, 53}, {ECONNRESET, 54},
        {ENOBUFS, 55},     {EISCONN, 56},     {ENOTCONN, 57},    {ESHUTDOWN, 58},    {ETIMEDOUT, 60},
        {ECONNREFUSED, 61}, {EHOSTDOWN, 64},  {EHOSTUNREACH, 65},
    };
    // These two have Open Transport codes of their own and must be tested before the table, which
    // would answer -3247 and -3212.
    if (error == EADDRINUSE) return kOTAddressBusyErr;
    if (error == EACCES) return kOTAccessErr;
    for (const Map& m : kMap)
        if (m.linux == error) return -3199 - m.bsd;
    return kOTSysErrorErr;
}

// The privileged helper's results are minus an error number, -1 without a
// helper; the socket opens' are positive error numbers.
OTResult OTErrorFromOpen(SInt32 result) {
    if (result == 0) return kOTNoError;
    // Must come before the general case: errno 1 is EPERM, so -1 would turn into -3200 there. A
    // helper's -13 becomes EACCES and so ends as kOTAccessErr too.
    if (result == -1) return kOTAccessErr;
    return OTErrorFromErrno(result < 0 ? int(-result) : int(result));
}

// ---------------------------------------------------------------------------
// Providers and notifiers

Boolean IsLive(ProviderRef ref) {
    // Compares the pointer and does not read through it, so a reference whose provider is already
    // freed can be asked about. That lets callers test a provider again after a notifier may have
    // closed it.
    return ref != nullptr && std::find(gProviders.begin(), gProviders.end(), ref) != gProviders.end();
}

void Deliver(ProviderRef p, OTEventCode code, OTResult result, void* cookie) {
    if (p->notifier == nullptr) return;
    // With the depth raised, a notifier that closes its own provider only parks the record in
    // gClosed, so the pointers held by Deliver's callers stay readable. The count must drop on an
    // exception too, or OTIdle would return at once from then on.
    ++gNotifierDepth;
    try {
        p->notifier(p->context, code, result, cookie);
    } catch (...) {
        --gNotifierDepth;
        throw;
    }
    --gNotifierDepth;
}

// A completion: queued for the notifier in asynchronous mode.
OSStatus Complete(ProviderRef p, OTEventCode code, OTResult result, void* cookie) {
    // The two modes answer failure differently: synchronous callers get `result` itself,
    // asynchronous ones get kOTNoError now and find `result` in the event. What `cookie` points to
    // must stay valid until OTIdle has delivered it.
    if (p->sync) return result;
    p->queued.push_back({code, result, cookie});
    return kOTNoError;
}

ProviderRef NewProvider(Kind kind, Boolean listener) {
    ProviderRef p = new (std::nothrow) OTProviderRecord;
    if (p == nullptr) return nullptr;
    p->kind = kind;
    p->listenerConfig = listener;
    gProviders.push_back(p);
    return p;
}

void CloseSocket(ProviderRef p) {
    // For "ddp" the descriptor came from the XSocketDDP object and is left to it, so it is not
    // closed here as well.
    if (p->fd >= 0 && p->ddp == nullptr) close(p->fd);
    delete p->ddp;
    p->ddp = nullptr;
    p->fd = -1;
    for (const OTProviderRecord::Waiting& w : p->calls) close(w.fd);
    p->calls.clear();
    // The flags are reset so that the record can bind or connect again; `state` and `qlen` are
    // left to the callers, which set what fits their case.
    p->dataArmed = p->listenArmed = p->uderrArmed = TRUE;
    p->connectReported = p->ordrelPending = p->ordrelReported = p->discPending = p->discReported = FALSE;
    p->discReason = 0;
}

// A connection ended by a reset: the socket goes at once (with SO_LINGER
// 0, so the peer sees the reset too).
void AbortSocket(ProviderRef p) {
    if (p->fd >= 0) {
        // Lingering switched on with a time of 0 makes close drop unsent data and send a reset in
        // place of the normal release.
        linger l = {1, 0};
        setsockopt(p->fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    }
    CloseSocket(p);
}

Boolean IsEndpoint(ProviderRef p) {
    return IsLive(p) && p->kind != Kind::kInetServices && p->kind != Kind::kAppleTalkServices;
}

Boolean IsUnitData(ProviderRef p) { return p->kind == Kind::kUDP || p->kind == Kind::kDDP || p->kind == Kind::kRawIP; }

InetAddress MakeInet(const sockaddr_in& sa) {
    InetAddress a;
    OTInitInetAddress(&a, ntohs(sa.sin_port), ntohl(sa.sin_addr.s_addr));
    return a;
}

void ReadLocal(ProviderRef p) {
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    // When the socket cannot be asked, `local` keeps its former value.
    if (p->fd >= 0 && getsockname(p->fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0) p->local = MakeInet(sa);
}

// Copies an address into a caller's buffer when it has room.
void PutAddress(TNetbuf* buf, const void* addr, OTByteCount len) {
    if (buf == nullptr || buf->buf == nullptr) return;
    // An address is not cut to fit: a buffer that is too small gets length 0. An InetAddress needs
    // 16 bytes, a DDPAddress 8.
    if (buf->maxlen < len) {
        buf->len = 0;
        return;
    }
    std::memcpy(buf->buf, addr, len);
    buf->len = len;
}

// The InetAddress in a caller's buffer, or false.
Boolean GetInet(const TNetbuf& buf, InetAddress* addr) {
    if (buf.buf == nullptr || buf.len < sizeof(InetAddress)) return FALSE;
    // Copied, not cast, as the caller's bytes may not be aligned. `addr` is overwritten even when
    // the type check then fails, so its contents mean nothing after FALSE.
    std::memcpy(addr, buf.buf, sizeof(InetAddress));
    return addr->fAddressType == AF_INET_OT;
}

short PollSocket(int fd, short events) {
    if (fd < 0) return 0;
    // A time-out of 0 only looks. POLLERR and POLLHUP can come back without being asked for, which
    // the callers rely on; a failed poll counts as nothing waiting.
    pollfd pfd = {fd, events, 0};
    if (poll(&pfd, 1, 0) <= 0) return 0;
    return pfd.revents;
}

// What is waiting on a connected TCP socket: 1 data, 0 the peer's orderly
// release, -1 nothing, else minus an error (a reset).
int PeekStream(int fd) {
    char byte;
    // MSG_PEEK leaves the byte for OTRcv. Peeking is needed because poll marks a socket readable
    // for data, for the peer's release and for a reset alike.
    ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return 1;
    if (n == 0) return 0;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return -1;
    return -errno;
}

void MarkDisconnected(ProviderRef p, int error) {
    // The first reason stays until CloseSocket clears it; a later failure does not replace it.
    if (p->discPending) return;
    p->discPending = TRUE;
    p->discReason = error;
}

// ---------------------------------------------------------------------------
// Turning socket conditions into events

void CheckUnitData(ProviderRef p) {
    if (p->state != T_IDLE) return;
    short revents = PollSocket(p->fd, POLLIN);
    if ((revents & POLLERR) && p->kind == Kind::kUDP && p->uderrArmed) {
        // Disarmed before the notifier runs, because the notifier's own OTRcvUDErr arms it again.
        // The other way round would wipe that out, and no further report would be announced.
        p->uderrArmed = FALSE;
        Deliver(p, T_UDERR, kOTNoError, nullptr);
        if (!IsLive(p)) return;
    }
    // `revents` dates from before the T_UDERR notifier ran, which may have read the data
    // meanwhile, so a client must accept kOTNoDataErr straight after T_DATA.
    if ((revents & POLLIN) && p->dataArmed) {
        p->dataArmed = FALSE;
        Deliver(p, T_DATA, kOTNoError, nullptr);
    }
}

void CheckStream(ProviderRef p) {
    if (p->fd < 0) return;
    // For a listener, readable means that a connection waits to be accepted, so the stream checks
    // further down must not touch its socket.
    if (p->qlen > 0 && p->state == T_IDLE) {
        if ((PollSocket(p->fd, POLLIN) & POLLIN) && p->listenArmed) {
            p->listenArmed = FALSE;
            Deliver(p, T_LISTEN, kOTNoError, nullptr);
        }
        return;
    }
    if (p->state == T_OUTCON) {
        if (p->connectReported || p->discReported) return;
        if ((PollSocket(p->fd, POLLOUT) & (POLLOUT | POLLERR | POLLHUP)) == 0) return;
        int error = 0;
        socklen_t len = sizeof(error);
        // Writable or failed, the attempt is over, and SO_ERROR says which it was. Reading it also
        // clears it, so MarkDisconnected has to keep the error for OTRcvDisconnect.
        if (getsockopt(p->fd, SOL_SOCKET, SO_ERROR, &error, &len) < 0) error = errno;
        if (error == 0) {
            p->connectReported = TRUE;
            Deliver(p, T_CONNECT, kOTNoError, nullptr);
        } else {
            MarkDisconnected(p, error);
            p->discReported = TRUE;
            Deliver(p, T_DISCONNECT, kOTNoError, nullptr);
        }
        return;
    }
    if (p->state != T_DATAXFER && p->state != T_OUTREL && p->state != T_INREL) return;
    // T_INREL is left out because a socket whose peer has released stays readable at its end, and
    // the same release would be found again at the next call.
    if (!p->discPending && (p->state == T_DATAXFER || p->state == T_OUTREL)) {
        short revents = PollSocket(p->fd, POLLIN);
        if (revents & (POLLIN | POLLERR | POLLHUP)) {
            int what = PeekStream(p->fd);
            // Data holds the release back: the peek sees the end of the stream only when no byte
            // is left in front of it, so T_ORDREL comes after the client has read everything.
            if (what == 1) {
                if (p->dataArmed) {
                    p->dataArmed = FALSE;
                    Deliver(p, T_DATA, kOTNoError, nullptr);
                }
                return;
            }
            if (what == 0) p->ordrelPending = TRUE;
            if (what < -1) MarkDisconnected(p, -what);
        }
    }
    // Also reached with flags set by OTSnd or OTRcv, so a failure met there is still announced
    // once from here. A disconnect goes before a release.
    if (p->discPending && !p->discReported) {
        p->discReported = TRUE;
        Deliver(p, T_DISCONNECT, kOTNoError, nullptr);
    } else if (p->ordrelPending && !p->ordrelReported) {
        p->ordrelReported = TRUE;
        Deliver(p, T_ORDREL, kOTNoError, nullptr);
    }
}

void CheckLookups(ProviderRef p) {
    // The index moves only past unfinished searches, since erasing shifts the next one into the
    // free place. A notifier may close the provider, hence the IsLive test in each round.
    for (size_t i = 0; i < p->lookups.size() && IsLive(p);) {
        OTProviderRecord::Lookup l = p->lookups[i];
        if (!l.lookup->IsDone()) {
            ++i;
            continue;
        }
        // Taken out of the list before the notifier runs. The search is deleted below, and a
        // provider closed by that notifier would otherwise delete it a second time when it is
        // freed.
        p->lookups.erase(p->lookups.begin() + SInt32(i));
        Str255 name;
        l.lookup->GetCanonicalName(name);
        OTResult result = kOTNoError;
        if (l.byName) {
            const UInt32 address = l.lookup->GetAddress();
            if (address == 0) result = kOTBadNameErr;
            // A Str255 holds its length in byte 0, at most 255, so the text and its closing zero
            // fit the 256-byte buffer.
            std::memcpy(l.hinfo->name, name + 1, name[0]);
            l.hinfo->name[name[0]] = 0;
            l.hinfo->addrs[0] = address;
        } else {
            if (name[0] == 0) result = kOTBadNameErr;
            std::memcpy(l.name, name + 1, name[0]);
            l.name[name[0]] = 0;
        }
        delete l.lookup;
        Deliver(p, l.byName ? T_DNRSTRINGTOADDRCOMPLETE : T_DNRADDRTONAMECOMPLETE, result,
                l.byName ? static_cast<void*>(l.hinfo) : static_cast<void*>(l.name));
    }
}

// Call this only once the provider is out of gProviders and no notifier further up can still hold
// it. Unfinished searches are dropped without a completion.
void FreeProvider(ProviderRef p) {
    CloseSocket(p);
    for (const OTProviderRecord::Lookup& l : p->lookups) delete l.lookup;
    p->signature = 0;
    delete p;
}

}  // namespace

// ---------------------------------------------------------------------------
// Configurations and providers

OTConfigurationRef OTCreateConfiguration(const char* path) {
    if (path == nullptr) return nullptr;
    const std::string text(path);
    Kind kind;
    Boolean listener = FALSE;
    // Exact matches only: "UDP" in capitals yields NULL, which the endpoint opens answer with
    // kOTBadNameErr.
    if (text == kUDPName) kind = Kind::kUDP;
    else if (text == kDDPName) kind = Kind::kDDP;
    else if (text == kRawIPName) kind = Kind::kRawIP;
    else if (text == kTCPName) kind = Kind::kTCP;
    else if (text == "tilisten,tcp") kind = Kind::kTCP, listener = TRUE;
    else if (text == kDefaultInternetServicesPath) kind = Kind::kInetServices;
    else if (text == kDefaultAppleTalkServicesPath) kind = Kind::kAppleTalkServices;
    else return nullptr;
    return new (std::nothrow) OTConfigurationRecord{kind, listener};
}

void OTDestroyConfiguration(OTConfigurationRef config) { delete config; }

namespace {

ProviderRef OpenProvider(OTConfigurationRef config, Kind fallback, OSStatus* err) {
    Kind kind = config != nullptr ? config->kind : fallback;
    Boolean listener = config != nullptr && config->listener;
    // Deleted before the provider is allocated, so the configuration is used up even when memory
    // runs out. Its two values have been copied by then.
    delete config;
    ProviderRef p = NewProvider(kind, listener);
    *err = p == nullptr ? kOTOutOfMemoryErr : kOTNoError;
    return p;
}

OSStatus AsyncOpen(OTConfigurationRef config, Kind fallback, OTNotifyUPP proc, void* contextPtr) {
    OSStatus err;
    ProviderRef p = OpenProvider(config, fallback, &err);
    if (p == nullptr) return err;
    p->notifier = proc;
    p->context = contextPtr;
    p->sync = FALSE;
    // Queued, not delivered, so the notifier first runs from a later OTIdle, after the caller has
    // its answer. The cookie is how the client learns its reference, which the open call itself
    // does not return.
    p->queued.push_back({T_OPENCOMPLETE, kOTNoError, p});
    return kOTNoError;
}

}  // namespace

EndpointRef OTOpenEndpointInContext(OTConfigurationRef config, OTFlags, TEndpointInfo* info, OSStatus* err,
                                    OTClientContextPtr) {
    OSStatus result;
    if (config == nullptr) {
        if (err) *err = kOTBadNameErr;
        return nullptr;
    }
    ProviderRef p = OpenProvider(config, Kind::kUDP, &result);
    // No limits are reported: a given `info` comes back all zero.
    if (info != nullptr) std::memset(info, 0, sizeof(*info));
    if (err) *err = result;
    return p;
}

OSStatus OTAsyncOpenEndpointInContext(OTConfigurationRef config, OTFlags, TEndpointInfo* info, OTNotifyUPP proc,
                                      void* contextPtr, OTClientContextPtr) {
    if (config == nullptr) return kOTBadNameErr;
    if (info != nullptr) std::memset(info, 0, sizeof(*info));
    return AsyncOpen(config, Kind::kUDP, proc, contextPtr);
}

namespace {

// Services open only with their own configuration, or none (the default).
OSStatus AsyncOpenServices(OTConfigurationRef config, Kind kind, OTNotifyUPP proc, void* contextPtr) {
    // A refused configuration is used up all the same. NULL passes this test and makes AsyncOpen
    // fall back on `kind`.
    if (config != nullptr && config->kind != kind) {
        delete config;
        return kOTBadNameErr;
    }
    return AsyncOpen(config, kind, proc, contextPtr);
}

}  // namespace

OSStatus OTAsyncOpenInternetServicesInContext(OTConfigurationRef config, OTFlags, OTNotifyUPP proc,
                                              void* contextPtr, OTClientContextPtr) {
    return AsyncOpenServices(config, Kind::kInetServices, proc, contextPtr);
}

OSStatus OTAsyncOpenAppleTalkServicesInContext(OTConfigurationRef config, OTFlags, OTNotifyUPP proc,
                                               void* contextPtr, OTClientContextPtr) {
    return AsyncOpenServices(config, Kind::kAppleTalkServices, proc, contextPtr);
}

OSStatus OTCloseProvider(ProviderRef ref) {
    auto it = std::find(gProviders.begin(), gProviders.end(), ref);
    if (it == gProviders.end()) return kOTBadReferenceErr;
    // Off the list first, so that the reference is dead for IsLive at once, whichever branch below
    // is taken.
    gProviders.erase(it);
    if (gNotifierDepth > 0) {
        // A notifier further up still holds it.
        CloseSocket(ref);
        gClosed.push_back(ref);
    } else {
        FreeProvider(ref);
    }
    return kOTNoError;
}

OSStatus OTInstallNotifier(ProviderRef ref, OTNotifyUPP proc, void* contextPtr) {
    if (!IsLive(ref)) return kOTBadReferenceErr;
    ref->notifier = proc;
    ref->context = contextPtr;
    return kOTNoError;
}

OSStatus OTSetSynchronous(ProviderRef ref) {
    if (!IsLive(ref)) return kOTBadReferenceErr;
    ref->sync = TRUE;
    return kOTNoError;
}

OSStatus OTSetAsynchronous(ProviderRef ref) {
    if (!IsLive(ref)) return kOTBadReferenceErr;
    ref->sync = FALSE;
    return kOTNoError;
}

Boolean OTIsSynchronous(ProviderRef ref) { return IsLive(ref) && ref->sync; }

OSStatus OTSetNonBlocking(ProviderRef ref) { return IsLive(ref) ? kOTNoError : kOTBadReferenceErr; }

OSStatus OTSetBlocking(ProviderRef ref) { return IsLive(ref) ? kOTNoError : kOTBadReferenceErr; }

// Works through the providers one by one: queued completions first, then finished look-ups, then
// the condition of the socket. After any delivery the provider may have been closed by its own
// notifier, which is why IsLive is asked again between the steps.
void OTIdle() {
    if (gNotifierDepth > 0) return;
    // Notifiers can open and close providers, which changes gProviders, so the loop walks a copy.
    // A provider opened meanwhile has its turn at the next call; a closed one fails IsLive.
    const std::vector<OTProviderRecord*> snapshot = gProviders;
    for (ProviderRef p : snapshot) {
        // The queue is looked at afresh in each round, so an event added by a notifier goes out in
        // the same call: T_OPENCOMPLETE may lead to OTBind, whose T_BINDCOMPLETE then follows
        // directly.
        while (IsLive(p) && !p->queued.empty()) {
            OTProviderRecord::Event e = p->queued.front();
            p->queued.pop_front();
            Deliver(p, e.code, e.result, e.cookie);
        }
        if (!IsLive(p)) continue;
        CheckLookups(p);
        if (!IsLive(p)) continue;
        if (IsUnitData(p)) CheckUnitData(p);
        else if (p->kind == Kind::kTCP) CheckStream(p);
    }
    // Freed after the loop and not earlier: until then the copy above still holds these pointers,
    // and a new provider could be given the same memory and be taken for the old one.
    for (ProviderRef p : gClosed) FreeProvider(p);
    gClosed.clear();
}

Boolean OTEnterNotifier(ProviderRef) {
    // The count is shared by all providers, whatever reference is passed. Calls must be paired,
    // since OTIdle does nothing until OTLeaveNotifier has brought the count back to 0.
    ++gNotifierDepth;
    return TRUE;
}

void OTLeaveNotifier(ProviderRef) {
    if (gNotifierDepth > 0) --gNotifierDepth;
}

SInt32 OTCountOpenProviders() { return SInt32(gProviders.size()); }

// ---------------------------------------------------------------------------
// Binding

namespace {

OTResult BindUnitData(ProviderRef p, TBind* req) {
    InetAddress want = {};
    OTInitInetAddress(&want, 0, 0);
    if (p->kind == Kind::kDDP) {
        DDPAddress ddpWant = {};
        // Only the socket number is used below, and it stays 0 when no full DDPAddress was given.
        if (req != nullptr && req->addr.buf != nullptr && req->addr.len >= sizeof(DDPAddress))
            std::memcpy(&ddpWant, req->addr.buf, sizeof(DDPAddress));
        p->ddp = new (std::nothrow) XSocketDDP;
        if (p->ddp == nullptr) return kOTOutOfMemoryErr;
        try {
            p->ddp->Open(ddpWant.fSocket);
        } catch (const XPlatform_Exception& e) {
            delete p->ddp;
            p->ddp = nullptr;
            return OTErrorFromOpen(e.code);
        }
        p->fd = p->ddp->GetSocketID();
        return kOTNoError;
    }
    // No address or an empty one leaves port 0. One that is present but too short or of another
    // type is refused and not taken to mean any.
    if (req != nullptr && req->addr.len > 0 && !GetInet(req->addr, &want)) return kOTBadAddressErr;
    int fd = -1;
    SInt32 result;
    if (p->kind == Kind::kRawIP) {
        result = XSocketICMP::OpenPrivileged(&fd);
    } else {
        result = XSocketUDP::IsPrivilegedPort(want.fPort) ? XSocketUDP::OpenPrivileged(want.fPort, &fd)
                                                          : XSocketUDP::OpenRegular(want.fPort, &fd);
    }
    if (result != 0) return OTErrorFromOpen(result);
    p->fd = fd;
    if (XMakeNonBlocking(fd) != 0) {
        // Saved first, because the close inside CloseSocket may change errno.
        const int error = errno;
        CloseSocket(p);
        return OTErrorFromErrno(error);
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (p->kind == Kind::kUDP) {
        // Destination-unreachable reports for datagrams we sent come to
        // the socket's error queue, whatever it is connected to.
        int on = 1;
        setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof(on));
    }
    ReadLocal(p);
    return kOTNoError;
}

OTResult BindStream(ProviderRef p, TBind* req) {
    InetAddress want = {};
    OTInitInetAddress(&want, 0, 0);
    if (req != nullptr && req->addr.len > 0 && !GetInet(req->addr, &want)) return kOTBadAddressErr;
    // The queue length decides the endpoint's role: above 0 it listens, while 0 lets it connect
    // out or take over a call.
    p->qlen = req != nullptr ? req->qlen : 0;
    // Recorded for endpoints that get no socket yet; ReadLocal replaces it once there is one.
    OTInitInetAddress(&p->local, want.fPort, want.fHost);
    // An endpoint that connects out or waits to be handed a call gets its
    // socket later.
    if (p->qlen == 0 && want.fPort == 0) return kOTNoError;
    int fd = -1;
    SInt32 result = XSocketTCP::IsPrivilegedPort(want.fPort) ? XSocketTCP::OpenPrivileged(want.fPort, &fd)
                                                             : XSocketTCP::OpenRegular(want.fPort, &fd);
    if (result != 0) return OTErrorFromOpen(result);
    p->fd = fd;
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    // The kernel's backlog is held to 128, so a queue length of 500 listens with 128, while `qlen`
    // keeps 500 as the limit that OTListen applies.
    if (XMakeNonBlocking(fd) != 0 || (p->qlen > 0 && listen(fd, int(std::min<UInt32>(p->qlen, 128))) < 0)) {
        const int error = errno;
        CloseSocket(p);
        return OTErrorFromErrno(error);
    }
    ReadLocal(p);
    return kOTNoError;
}

}  // namespace

OSStatus OTBind(EndpointRef ep, TBind* reqAddr, TBind* retAddr) {
    if (!IsEndpoint(ep)) return kOTBadReferenceErr;
    if (ep->state != T_UNBND) return kOTOutStateErr;
    OTResult result = IsUnitData(ep) ? BindUnitData(ep, reqAddr) : BindStream(ep, reqAddr);
    // A failed bind leaves the state at T_UNBND, so another can be tried, and `retAddr` untouched.
    if (result == kOTNoError) {
        ep->state = T_IDLE;
        if (retAddr != nullptr) {
            if (ep->kind == Kind::kDDP) {
                DDPAddress a;
                const UInt32 at = ep->ddp->GetLocalAddress();
                // The packed form is network, node, socket from the top down: 0x00010203 is
                // network 1, node 2, socket 3. OTSndUData packs its destination the same way.
                OTInitDDPAddress(&a, UInt16(at >> 16), UInt8(at >> 8), UInt8(at), 0);
                PutAddress(&retAddr->addr, &a, sizeof(a));
            } else {
                PutAddress(&retAddr->addr, &ep->local, sizeof(ep->local));
            }
            retAddr->qlen = ep->qlen;
        }
    }
    return Complete(ep, T_BINDCOMPLETE, result, retAddr);
}

OSStatus OTUnbind(EndpointRef ep) {
    if (!IsEndpoint(ep)) return kOTBadReferenceErr;
    if (ep->state != T_IDLE) return kOTOutStateErr;
    CloseSocket(ep);
    ep->qlen = 0;
    ep->state = T_UNBND;
    return Complete(ep, T_UNBINDCOMPLETE, kOTNoError, nullptr);
}

OTResult OTGetEndpointState(EndpointRef ep) {
    if (!IsEndpoint(ep)) return kOTBadReferenceErr;
    // T_INCON is worked out here and not stored, so tests for T_IDLE elsewhere still hold for a
    // listener with waiting calls. OTUnbind therefore accepts such a listener, and CloseSocket
    // closes the calls with it.
    if (ep->state == T_IDLE && !ep->calls.empty()) return T_INCON;
    return ep->state;
}

OTResult OTLook(EndpointRef ep) {
    if (!IsEndpoint(ep)) return kOTBadReferenceErr;
    // A recorded disconnect or release makes OTRcv answer kOTLookErr, so these two are named ahead
    // of what the socket itself shows.
    if (ep->discPending) return T_DISCONNECT;
    if (ep->ordrelPending) return T_ORDREL;
    const short revents = PollSocket(ep->fd, POLLIN | POLLOUT);
    // An unread report blocks sending, so it goes before data that may be waiting as well.
    if (ep->kind == Kind::kUDP && (revents & POLLERR)) return T_UDERR;
    if (ep->kind == Kind::kTCP && ep->qlen > 0) return (revents & POLLIN) ? OTResult(T_LISTEN) : 0;
    if (ep->kind == Kind::kTCP && ep->state == T_OUTCON) return ep->connectReported ? OTResult(T_CONNECT) : 0;
    if (revents & POLLIN) return T_DATA;
    return 0;
}

OSStatus OTGetProtAddress(EndpointRef ep, TBind* boundAddr, TBind* peerAddr) {
    if (!IsEndpoint(ep)) return kOTBadReferenceErr;
    if (boundAddr != nullptr) PutAddress(&boundAddr->addr, &ep->local, sizeof(ep->local));
    if (peerAddr != nullptr) PutAddress(&peerAddr->addr, &ep->remote, sizeof(ep->remote));
    return kOTNoError;
}

// Goes through the options packed one after another in `req`, writes a status into each and
// answers kOTNoError even when some of them failed. A caller has to look at the status of its
// option, or at ret->flags for the whole request.
OSStatus OTOptionManagement(EndpointRef ep, TOptMgmt* req, TOptMgmt* ret) {
    if (!IsEndpoint(ep)) return kOTBadReferenceErr;
    if (req == nullptr || req->flags != T_NEGOTIATE || req->opt.buf == nullptr) return kOTBadFlagErr;
    UInt32 failures = 0;
    OTByteCount at = 0;
    while (at + kOTOptionHeaderSize <= req->opt.len) {
        TOption* opt = reinterpret_cast<TOption*>(req->opt.buf + at);
        // The loop condition keeps `at` within the buffer, so the subtraction cannot wrap. The
        // lower limit matters as well: a length of 0 would not move `at` on, and the loop would
        // not end.
        if (opt->len < kOTOptionHeaderSize || opt->len > req->opt.len - at) return kOTBadOptionErr;
        const OTByteCount valueLen = opt->len - kOTOptionHeaderSize;
        Boolean ok = FALSE;
        if (opt->level == INET_IP && opt->name == OT_IP_REUSEADDR && valueLen >= 4) {
            // Our TCP binds always reuse addresses; a UDP socket gets it now.
            int on = opt->value[0] == T_YES;
            ok = ep->fd < 0 || setsockopt(ep->fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) == 0;
        } else if (opt->level == INET_IP &&
                   (opt->name == OT_IP_ADD_MEMBERSHIP || opt->name == OT_IP_DROP_MEMBERSHIP) &&
                   valueLen >= sizeof(TIPAddMulticast) && ep->fd >= 0 && ep->kind == Kind::kUDP) {
            TIPAddMulticast m;
            std::memcpy(&m, opt->value, sizeof(m));
            ip_mreq mreq{};
            // Host order outside, network order in the system call. An interface address of 0
            // leaves the choice of interface to the system.
            mreq.imr_multiaddr.s_addr = htonl(m.multicastGroupAddress);
            mreq.imr_interface.s_addr = htonl(m.interfaceAddress);
            const int name = opt->name == OT_IP_ADD_MEMBERSHIP ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP;
            ok = setsockopt(ep->fd, IPPROTO_IP, name, &mreq, sizeof(mreq)) == 0;
        }
        opt->status = ok ? T_SUCCESS : T_FAILURE;
        if (!ok) ++failures;
        // Options start on 4-byte boundaries: after one of length 21 the next begins 24 bytes on.
        at += (opt->len + 3) & ~OTByteCount(3);
    }
    if (ret != nullptr) {
        ret->flags = failures == 0 ? T_SUCCESS : T_FAILURE;
        // When both sides share one buffer the statuses are already in it, and memcpy must not be
        // given overlapping areas. With separate buffers the answer is cut to the room in `ret`.
        if (ret->opt.buf != nullptr && ret->opt.buf != req->opt.buf) {
            const OTByteCount n = std::min(ret->opt.maxlen, req->opt.len);
            std::memcpy(ret->opt.buf, req->opt.buf, n);
            ret->opt.len = n;
        } else if (ret->opt.buf == req->opt.buf) {
            ret->opt.len = req->opt.len;
        }
    }
    return Complete(ep, T_OPTMGMTCOMPLETE, kOTNoError, ret);
}

// ---------------------------------------------------------------------------
// Unit data

OSStatus OTSndUData(EndpointRef ep, TUnitData* udata) {
    if (!IsEndpoint(ep) || !IsUnitData(ep)) return kOTBadReferenceErr;
    if (ep->state != T_IDLE) return kOTOutStateErr;
    // An empty datagram may come without a data buffer, but a destination is required.
    if (udata == nullptr || udata->addr.buf == nullptr || (udata->udata.len > 0 && udata->udata.buf == nullptr))
        return kOTBadDataErr;
    if (ep->kind == Kind::kDDP) {
        DDPAddress to;
        if (udata->addr.len < sizeof(to)) return kOTBadAddressErr;
        std::memcpy(&to, udata->addr.buf, sizeof(to));
        if (udata->udata.len > XSocketDDP::kMaxDDPDataLength) return kOTBadDataErr;
        ep->ddp->Send(UInt32(to.fNetwork) << 16 | UInt32(to.fNodeID) << 8 | to.fSocket, to.fDDPType,
                      udata->udata.buf, UInt16(udata->udata.len));
        return kOTNoError;
    }
    // A pending unreachable report must be taken first, as with Open
    // Transport: the kernel would otherwise fail this send with the old
    // report's error and drop the datagram.
    if (ep->kind == Kind::kUDP && (PollSocket(ep->fd, 0) & POLLERR)) return kOTLookErr;
    InetAddress to;
    if (!GetInet(udata->addr, &to)) return kOTBadAddressErr;
    sockaddr_in sa;
    MakeAddress(&sa, to.fHost, to.fPort);
    for (;;) {
        ssize_t n = sendto(ep->fd, udata->udata.buf, udata->udata.len, MSG_NOSIGNAL | MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
        if (n >= 0) return kOTNoError;
        if (errno == EINTR) continue;
        // The datagram was not accepted, so the caller may send the same one again later; nothing
        // is kept here for another try.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return kOTFlowErr;
        return OTErrorFromErrno(errno);
    }
}

OSStatus OTRcvUData(EndpointRef ep, TUnitData* udata, OTFlags* flags) {
    if (!IsEndpoint(ep) || !IsUnitData(ep)) return kOTBadReferenceErr;
    if (ep->state != T_IDLE) return kOTOutStateErr;
    if (udata == nullptr || udata->udata.buf == nullptr) return kOTBadDataErr;
    if (flags != nullptr) *flags = 0;
    if (ep->kind == Kind::kDDP) {
        UInt32 from = 0;
        UInt8 type = 0;
        XTimeStamp when;
        SInt32 n = ep->ddp->Receive(&from, &type, udata->udata.buf, SInt32(udata->udata.maxlen), &when);
        if (n < 0) {
            ep->dataArmed = TRUE;
            return kOTNoDataErr;
        }
        DDPAddress a;
        OTInitDDPAddress(&a, UInt16(from >> 16), UInt8(from >> 8), UInt8(from), type);
        PutAddress(&udata->addr, &a, sizeof(a));
        udata->udata.len = OTByteCount(n);
        return kOTNoError;
    }
    for (;;) {
        sockaddr_in sa{};
        socklen_t salen = sizeof(sa);
        // MSG_TRUNC makes recvfrom return the datagram's real length: 1500 bytes into a buffer of
        // 1000 give n = 1500, and the client gets a length of 1000 with T_MORE. An n of 0 is an
        // empty datagram, not an end.
        ssize_t n = recvfrom(ep->fd, udata->udata.buf, udata->udata.maxlen, MSG_DONTWAIT | MSG_TRUNC,
                             reinterpret_cast<sockaddr*>(&sa), &salen);
        if (n < 0) {
            if (errno == EINTR) continue;
            // An unreachable report also stands as the socket's pending
            // error; it is read from the error queue, not here.
            if (errno == ECONNREFUSED || errno == EHOSTUNREACH || errno == ENETUNREACH || errno == EHOSTDOWN)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                ep->dataArmed = TRUE;
                return kOTNoDataErr;
            }
            return OTErrorFromErrno(errno);
        }
        InetAddress from = MakeInet(sa);
        PutAddress(&udata->addr, &from, sizeof(from));
        // The rest of a datagram longer than the buffer is lost.
        if (OTByteCount(n) > udata->udata.maxlen) {
            udata->udata.len = udata->udata.maxlen;
            if (flags != nullptr) *flags = T_MORE;
        } else {
            udata->udata.len = OTByteCount(n);
        }
        return kOTNoError;
    }
}

OSStatus OTRcvUDErr(EndpointRef ep, TUDErr* uderr) {
    if (!IsEndpoint(ep) || !IsUnitData(ep)) return kOTBadReferenceErr;
    // Armed by a single read, even if more reports are queued: POLLERR is still up then, and the
    // next OTIdle announces them.
    ep->uderrArmed = TRUE;
    if (ep->kind != Kind::kUDP) return kOTNoUDErrErr;
    sockaddr_in sa;
    sock_extended_err report;
    if (!XReceiveErrorReport(ep->fd, &sa, &report)) return kOTNoUDErrErr;
    // A report without an errno still needs a code of its own, since 0 would read as no error.
    SInt32 error = report.ee_errno != 0 ? OTErrorFromErrno(int(report.ee_errno)) : SInt32(kOTSysErrorErr);
    if (uderr != nullptr) {
        // The address the failed datagram was sent to.
        InetAddress to = MakeInet(sa);
        PutAddress(&uderr->addr, &to, sizeof(to));
        if (uderr->opt.buf != nullptr) uderr->opt.len = 0;
        uderr->error = error;
    }
    return kOTNoError;
}

// ---------------------------------------------------------------------------
// Connections

OSStatus OTConnect(EndpointRef ep, TCall* sndCall, TCall*) {
    if (!IsEndpoint(ep) || ep->kind != Kind::kTCP) return kOTBadReferenceErr;
    // A bind has to come first, even if only for any port, and an endpoint bound with a queue
    // length cannot connect out.
    if (ep->state != T_IDLE || ep->qlen > 0) return kOTOutStateErr;
    InetAddress to;
    if (sndCall == nullptr || !GetInet(sndCall->addr, &to)) return kOTBadAddressErr;
    if (ep->fd < 0) {
        // An endpoint bound to port 0 has no socket yet, and neither has one whose earlier
        // connection has ended.
        ep->fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (ep->fd < 0) return OTErrorFromErrno(errno);
    }
    sockaddr_in sa;
    MakeAddress(&sa, to.fHost, to.fPort);
    int result;
    do {
        result = connect(ep->fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    } while (result < 0 && errno == EINTR);
    // After an outright failure the state stays T_IDLE and a later attempt starts with a new
    // socket. A connection made at once is not treated apart: it too waits for OTRcvConnect.
    if (result < 0 && errno != EINPROGRESS) {
        const int error = errno;
        CloseSocket(ep);
        return OTErrorFromErrno(error);
    }
    ep->remote = to;
    ReadLocal(ep);
    ep->state = T_OUTCON;
    // Not a failure: the attempt is under way, and CheckStream reports how it ends.
    return kOTNoDataErr;
}

OSStatus OTRcvConnect(EndpointRef ep, TCall* call) {
    if (!IsEndpoint(ep) || ep->kind != Kind::kTCP) return kOTBadReferenceErr;
    if (ep->state != T_OUTCON) return kOTOutStateErr;
    // The failure has to be taken with OTRcvDisconnect, which also brings the state back to
    // T_IDLE.
    if (ep->discPending) return kOTLookErr;
    int error = 0;
    socklen_t len = sizeof(error);
    if (getsockopt(ep->fd, SOL_SOCKET, SO_ERROR, &error, &len) < 0) error = errno;
    if (error != 0) {
        MarkDisconnected(ep, error);
        return kOTLookErr;
    }
    // SO_ERROR is 0 while the attempt is still running as well; only a writable socket shows that
    // it has succeeded.
    if ((PollSocket(ep->fd, POLLOUT) & POLLOUT) == 0) return kOTNoDataErr;
    ReadLocal(ep);
    ep->state = T_DATAXFER;
    if (call != nullptr) PutAddress(&call->addr, &ep->remote, sizeof(ep->remote));
    return kOTNoError;
}

OSStatus OTListen(EndpointRef ep, TCall* call) {
    if (!IsEndpoint(ep) || ep->kind != Kind::kTCP) return kOTBadReferenceErr;
    if (ep->qlen == 0 || ep->fd < 0) return kOTOutStateErr;
    // Calls handed out but not yet accepted or refused count against the queue length. Further
    // connections stay in the kernel's backlog meanwhile.
    if (ep->calls.size() >= ep->qlen) return kOTNoDataErr;
    sockaddr_in sa{};
    socklen_t salen = sizeof(sa);
    int fd;
    do {
        // A peer that gave up before it was accepted is passed over. The flags are given here
        // because Linux does not hand the listener's non-blocking mode on to the new socket.
        fd = accept4(ep->fd, reinterpret_cast<sockaddr*>(&sa), &salen, SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (fd < 0 && (errno == EINTR || errno == ECONNABORTED));
    if (fd < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            ep->listenArmed = TRUE;
            return kOTNoDataErr;
        }
        return OTErrorFromErrno(errno);
    }
    OTProviderRecord::Waiting w{fd, ep->nextSequence++, MakeInet(sa)};
    if (ep->nextSequence <= 0) ep->nextSequence = 1;
    // From here on the listener owns the descriptor, until OTAccept moves it to a worker,
    // OTSndDisconnect refuses the call or CloseSocket closes it.
    ep->calls.push_back(w);
    if (call != nullptr) {
        PutAddress(&call->addr, &w.addr, sizeof(w.addr));
        call->sequence = w.sequence;
    }
    return kOTNoError;
}

OSStatus OTAccept(EndpointRef listener, EndpointRef worker, TCall* call) {
    if (!IsEndpoint(listener) || !IsEndpoint(worker) || listener->kind != Kind::kTCP || worker->kind != Kind::kTCP)
        return kOTBadReferenceErr;
    if (call == nullptr) return kOTBadSequenceErr;
    auto it = std::find_if(listener->calls.begin(), listener->calls.end(),
                           [&](const OTProviderRecord::Waiting& w) { return w.sequence == call->sequence; });
    if (it == listener->calls.end()) return kOTBadSequenceErr;
    // Accepting on the listener itself would end its listening.
    if (worker == listener) return kOTNotSupportedErr;
    if (worker->state != T_IDLE && worker->state != T_UNBND) return kOTOutStateErr;
    // A socket from the worker's own bind gives way to the one of the call.
    if (worker->fd >= 0) CloseSocket(worker);
    worker->fd = it->fd;
    worker->remote = it->addr;
    worker->qlen = 0;
    // Erasing makes `it` invalid, so the descriptor and the address are copied before. The
    // descriptor is not closed, as the worker owns it now.
    listener->calls.erase(it);
    ReadLocal(worker);
    worker->state = T_DATAXFER;
    worker->dataArmed = TRUE;
    // The worker hears T_PASSCON and the listener T_ACCEPTCOMPLETE, each only if it is in
    // asynchronous mode itself.
    if (!worker->sync) worker->queued.push_back({T_PASSCON, kOTNoError, nullptr});
    return Complete(listener, T_ACCEPTCOMPLETE, kOTNoError, worker);
}

OTResult OTSnd(EndpointRef ep, const void* buf, OTByteCount nbytes, OTFlags) {
    if (!IsEndpoint(ep) || ep->kind != Kind::kTCP) return kOTBadReferenceErr;
    // T_INREL is allowed because the peer has only ended its own sending and may still be reading.
    if (ep->state != T_DATAXFER && ep->state != T_INREL) return kOTOutStateErr;
    if (ep->discPending) return kOTLookErr;
    if (nbytes == 0) return 0;
    for (;;) {
        ssize_t n = send(ep->fd, buf, nbytes, MSG_NOSIGNAL | MSG_DONTWAIT);
        // This can be less than `nbytes`; sending the rest is up to the caller.
        if (n > 0) return OTResult(n);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return kOTFlowErr;
        // The errno is kept for OTRcvDisconnect, and the next OTIdle announces T_DISCONNECT unless
        // the client has taken it by then.
        MarkDisconnected(ep, errno);
        return kOTLookErr;
    }
}

OTResult OTRcv(EndpointRef ep, void* buf, OTByteCount nbytes, OTFlags* flags) {
    if (!IsEndpoint(ep) || ep->kind != Kind::kTCP) return kOTBadReferenceErr;
    if (flags != nullptr) *flags = 0;
    if (ep->state != T_DATAXFER && ep->state != T_OUTREL) return kOTOutStateErr;
    if (ep->discPending || ep->ordrelPending) return kOTLookErr;
    // Must not reach recv, whose 0 would be taken for the peer's release.
    if (nbytes == 0) return 0;
    for (;;) {
        ssize_t n = recv(ep->fd, buf, nbytes, MSG_DONTWAIT);
        if (n > 0) return OTResult(n);
        if (n == 0) {
            // OTLook now names T_ORDREL, and the client answers with OTRcvOrderlyDisconnect. If it
            // does not do so before the next OTIdle, the event is delivered from there too.
            ep->ordrelPending = TRUE;
            return kOTLookErr;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            ep->dataArmed = TRUE;
            return kOTNoDataErr;
        }
        MarkDisconnected(ep, errno);
        return kOTLookErr;
    }
}

OSStatus OTSndOrderlyDisconnect(EndpointRef ep) {
    if (!IsEndpoint(ep) || ep->kind != Kind::kTCP) return kOTBadReferenceErr;
    // Releasing first leads to T_OUTREL, in which reading goes on until the peer releases as well.
    // Releasing second, from T_INREL, ends the connection and closes the socket.
    if (ep->state == T_DATAXFER) {
        shutdown(ep->fd, SHUT_WR);
        ep->state = T_OUTREL;
        return kOTNoError;
    }
    if (ep->state == T_INREL) {
        shutdown(ep->fd, SHUT_WR);
        CloseSocket(ep);
        ep->state = T_IDLE;
        return kOTNoError;
    }
    return kOTOutStateErr;
}

OSStatus OTRcvOrderlyDisconnect(EndpointRef ep) {
    if (!IsEndpoint(ep) || ep->kind != Kind::kTCP) return kOTBadReferenceErr;
    if (!ep->ordrelPending) return kOTNoReleaseErr;
    ep->ordrelPending = FALSE;
    if (ep->state == T_DATAXFER) {
        ep->state = T_INREL;
        return kOTNoError;
    }
    // Both sides have released now, so the connection ends as in the T_INREL branch of
    // OTSndOrderlyDisconnect, and the endpoint can connect again.
    if (ep->state == T_OUTREL) {
        CloseSocket(ep);
        ep->state = T_IDLE;
        return kOTNoError;
    }
    return kOTOutStateErr;
}

OSStatus OTSndDisconnect(EndpointRef ep, TCall* call) {
    if (!IsEndpoint(ep) || ep->kind != Kind::kTCP) return kOTBadReferenceErr;
    if (ep->qlen > 0) {
        if (call == nullptr) return kOTBadSequenceErr;
        auto it = std::find_if(ep->calls.begin(), ep->calls.end(),
                               [&](const OTProviderRecord::Waiting& w) { return w.sequence == call->sequence; });
        if (it == ep->calls.end()) return kOTBadSequenceErr;
        // The waiting call is refused with a reset, as in AbortSocket, while the listener and its
        // other calls go on.
        linger l = {1, 0};
        setsockopt(it->fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
        close(it->fd);
        ep->calls.erase(it);
        return kOTNoError;
    }
    if (ep->state != T_OUTCON && ep->state != T_DATAXFER && ep->state != T_OUTREL && ep->state != T_INREL)
        return kOTOutStateErr;
    AbortSocket(ep);
    ep->state = T_IDLE;
    return kOTNoError;
}

OSStatus OTRcvDisconnect(EndpointRef ep, TDiscon* discon) {
    if (!IsEndpoint(ep) || ep->kind != Kind::kTCP) return kOTBadReferenceErr;
    if (!ep->discPending) return kOTNoDisconnectErr;
    if (discon != nullptr) {
        discon->reason = ep->discReason;
        discon->sequence = 0;
        if (discon->udata.buf != nullptr) discon->udata.len = 0;
    }
    // Clears discPending as well, so a second call answers kOTNoDisconnectErr.
    CloseSocket(ep);
    ep->state = T_IDLE;
    return kOTNoError;
}

// ---------------------------------------------------------------------------
// Internet and AppleTalk services

OSStatus OTInetStringToAddress(InetSvcRef ref, char* name, InetHostInfo* hinfo) {
    if (!IsLive(ref) || ref->kind != Kind::kInetServices) return kOTBadReferenceErr;
    if (name == nullptr || hinfo == nullptr) return kOTBadNameErr;
    std::memset(hinfo, 0, sizeof(*hinfo));
    in_addr a;
    if (inet_pton(AF_INET, name, &a) == 1) {
        // The record was zeroed above, so a copy of at most 255 bytes into the 256-byte field
        // keeps its closing zero.
        std::strncpy(hinfo->name, name, kMaxHostNameLen);
        hinfo->addrs[0] = ntohl(a.s_addr);
        return Complete(ref, T_DNRSTRINGTOADDRCOMPLETE, kOTNoError, hinfo);
    }
    const size_t len = std::strlen(name);
    // The length has to fit the single length byte of a Str255.
    if (len == 0 || len > 255) return kOTBadNameErr;
    Str255 pname;
    pname[0] = UInt8(len);
    std::memcpy(pname + 1, name, len);
    XGetAddrInfoIP* lookup = nullptr;
    try {
        lookup = new XGetAddrInfoIP(pname);
    } catch (...) {
        return kOTOutOfMemoryErr;
    }
    if (ref->sync) {
        // As a synchronous Open Transport call: the caller waits.
        while (!lookup->IsDone()) MyMicroSleep(1000);
        const UInt32 address = lookup->GetAddress();
        Str255 canonical;
        lookup->GetCanonicalName(canonical);
        delete lookup;
        // An address of 0 stands for a search that found nothing, as in CheckLookups.
        if (address == 0) return kOTBadNameErr;
        std::memcpy(hinfo->name, canonical + 1, canonical[0]);
        hinfo->addrs[0] = address;
        return kOTNoError;
    }
    // The client must keep `hinfo` alive until the completion arrives. `name` may go at once, as
    // the search was given a copy.
    ref->lookups.push_back({lookup, TRUE, hinfo, nullptr});
    return kOTNoError;
}

OSStatus OTInetAddressToName(InetSvcRef ref, InetHost addr, InetDomainName name) {
    if (!IsLive(ref) || ref->kind != Kind::kInetServices) return kOTBadReferenceErr;
    if (name == nullptr) return kOTBadNameErr;
    // An empty string is what the client finds if the search fails. The buffer needs the full 256
    // bytes of an InetDomainName, since a name can be 255 long.
    name[0] = 0;
    XGetAddrInfoIP* lookup = nullptr;
    try {
        lookup = new XGetAddrInfoIP(addr);
    } catch (...) {
        return kOTOutOfMemoryErr;
    }
    if (ref->sync) {
        while (!lookup->IsDone()) MyMicroSleep(1000);
        Str255 canonical;
        lookup->GetCanonicalName(canonical);
        delete lookup;
        if (canonical[0] == 0) return kOTBadNameErr;
        std::memcpy(name, canonical + 1, canonical[0]);
        name[canonical[0]] = 0;
        return kOTNoError;
    }
    ref->lookups.push_back({lookup, FALSE, nullptr, name});
    return kOTNoError;
}

OSStatus OTInetGetInterfaceInfo(InetInterfaceInfo* info, SInt32 index) {
    if (info == nullptr) return kOTBadReferenceErr;
    // fHWAddr and fHWAddrLen come in as the client's buffer and its size, so they are saved before
    // the record is zeroed.
    UInt8* hwBuffer = info->fHWAddr;
    const UInt16 hwRoom = info->fHWAddrLen;
    std::memset(info, 0, sizeof(*info));
    if (index != 0) return kOTNotFoundErr;
    UInt32 address = 0, netmask = 0, gateway = 0, dns = 0;
    XSocketInterfaces::GetIPAddress(&address, &netmask);
    if (address == 0) return kOTNotFoundErr;
    XSocketInterfaces::GetIPDefaultGateway(&gateway);
    if (XSocketInterfaces::GetDNSList(&dns, 1) < 1) dns = 0;
    info->fAddress = address;
    info->fNetmask = netmask;
    // The host bits are all set: 0x0A000105 with mask 0xFFFFFF00 gives 0x0A0001FF.
    info->fBroadcastAddr = address | ~netmask;
    info->fDefaultGatewayAddr = gateway;
    info->fDNSAddr = dns;
    info->fIfMTU = 1500;
    UInt8 ethernet[6] = {};
    XSocketInterfaces::GetEthernetAddress(ethernet);
    // Six zero bytes count as no hardware address, and fHWAddrLen then stays 0. It also stays 0
    // when the client's buffer has room for fewer than 6 bytes.
    const Boolean hasHardware = std::any_of(ethernet, ethernet + 6, [](UInt8 b) { return b != 0; });
    info->fHWAddr = hwBuffer;
    if (hasHardware && hwBuffer != nullptr && hwRoom >= 6) {
        std::memcpy(hwBuffer, ethernet, 6);
        info->fHWAddrLen = 6;
    }
    return kOTNoError;
}

namespace {

// There is no AppleTalk stack here: every query ends as on a Mac whose
// AppleTalk is switched off.
OSStatus AppleTalkQuery(ATSvcRef ref, TNetbuf* buf, OTEventCode completion) {
    if (!IsLive(ref) || ref->kind != Kind::kAppleTalkServices) return kOTBadReferenceErr;
    if (buf != nullptr) buf->len = 0;
    // The provider's mode decides how the refusal arrives: as the return value, or as the result
    // of an event with `buf` as its cookie.
    return Complete(ref, completion, kOTNotSupportedErr, buf);
}

}  // namespace

OSStatus OTATalkGetMyZone(ATSvcRef ref, TNetbuf* zone) { return AppleTalkQuery(ref, zone, T_GETMYZONECOMPLETE); }

OSStatus OTATalkGetZoneList(ATSvcRef ref, TNetbuf* zones) {
    return AppleTalkQuery(ref, zones, T_GETZONELISTCOMPLETE);
}

OSStatus OTATalkGetInfo(ATSvcRef ref, TNetbuf* info) { return AppleTalkQuery(ref, info, T_GETATALKINFOCOMPLETE); }

// ---------------------------------------------------------------------------
// Addresses, times, lists and memory

void OTInitInetAddress(InetAddress* addr, InetPort port, InetHost host) {
    // Clears fUnused too, so that two addresses with the same port and host match byte for byte.
    std::memset(addr, 0, sizeof(*addr));
    addr->fAddressType = AF_INET_OT;
    addr->fPort = port;
    addr->fHost = host;
}

void OTInitDDPAddress(DDPAddress* addr, UInt16 net, UInt8 node, UInt8 socket, UInt8 ddpType) {
    std::memset(addr, 0, sizeof(*addr));
    addr->fAddressType = AF_ATALK_DDP_OT;
    addr->fNetwork = net;
    addr->fNodeID = node;
    addr->fSocket = socket;
    addr->fDDPType = ddpType;
}

void OTGetTimeStamp(OTTimeStamp* stamp) { *stamp = RMicroseconds::GetCurrentMicroseconds(); }

// The stamps are unsigned, so `a` must be the later one; the other way round wraps to a huge
// value. `result` may be the same stamp as `a` or `b`.
OTTimeStamp* OTSubtractTimeStamps(OTTimeStamp* result, OTTimeStamp* a, OTTimeStamp* b) {
    *result = *a - *b;
    return result;
}

// Whole milliseconds, rounded down: 1999 microseconds give 1. The 32-bit result wraps after about
// 49.7 days.
UInt32 OTTimeStampInMilliseconds(OTTimeStamp* delta) { return UInt32(*delta / 1000u); }

UInt32 OTElapsedMilliseconds(OTTimeStamp* startTime) {
    OTTimeStamp now, delta;
    OTGetTimeStamp(&now);
    return OTTimeStampInMilliseconds(OTSubtractTimeStamps(&delta, &now, startTime));
}

// Threads the list through the client's own links and allocates nothing, so a link can be in only
// one list at a time and must outlive its stay there.
void OTLIFOEnqueue(OTLIFO* list, OTLink* link) {
    link->fNext = list->fHead;
    list->fHead = link;
}

OTLink* OTLIFODequeue(OTLIFO* list) {
    OTLink* link = list->fHead;
    if (link != nullptr) {
        list->fHead = link->fNext;
        // Cut loose, so that a caller who follows the link does not run on into the list. An empty
        // list answers NULL.
        link->fNext = nullptr;
    }
    return link;
}

OTLink* OTLIFOStealList(OTLIFO* list) {
    OTLink* chain = list->fHead;
    // Links added later start a new chain, so the caller can work through the old one while the
    // list is in use again.
    list->fHead = nullptr;
    return chain;
}

// Turns a stolen chain C, B, A into A, B, C, the order in which the links were added, by relinking
// in place. `next` is saved first because overwriting fNext would lose the rest of the chain.
OTLink* OTReverseList(OTLink* list) {
    OTLink* reversed = nullptr;
    while (list != nullptr) {
        OTLink* next = list->fNext;
        list->fNext = reversed;
        reversed = list;
        list = next;
    }
    return reversed;
}

// malloc(0) may answer NULL, which a caller would take for lack of memory, so one byte is asked
// for instead.
void* OTAllocMemInContext(OTByteCount size, OTClientContextPtr) { return std::malloc(size == 0 ? 1 : size); }

void OTFreeMem(void* mem) { std::free(mem); }
