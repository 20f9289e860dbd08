#include "XSocketTCP.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "SKSetEffectiveUID.h"
#include "XGetAddrInfoIP.h"
#include "XPlatform.h"
#include "XSocketBSD.h"
#include "XSocketInterfaces.h"
#include "XSocketUtils.h"

XSocketTCP* XSocketTCP::cListeners = nullptr;

namespace {

// What makes a read worth a call: bytes, the peer's end, an error.
constexpr short kReadEvents = POLLIN | POLLHUP | POLLERR;

// One poll() at zero time-out; poll rather than select, which cannot take
// descriptors above FD_SETSIZE. True when the descriptor is ready for
// `events` or has an error or hang-up to report.
Boolean IsReady(int fd, short events) {
    pollfd p{fd, events, 0};
    int n;
    do {
        n = poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) XThrow(errno);
    return n > 0 && (p.revents & (events | POLLERR | POLLHUP)) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

XSocketTCP::XSocketTCP() : itsWriteBuffer(1) { itsTimeStamp.SetInvalid(); }

XSocketTCP::~XSocketTCP() {
    try {
        Close();
    } catch (...) {
        XCatchLog();
    }
}

void XSocketTCP::Close() {
    if (itsSocketID != kNullSocketID) close(itsSocketID);
    if (IsListening()) RemoveListener();
    // Deleting a running lookup abandons it: its thread finishes alone.
    delete itsGetAddrInfo;
    itsGetAddrInfo = nullptr;
    itsState = kSocketClosed;
    itsSocketID = kNullSocketID;
    // A descriptor opened later under this object was never waited on.
    itsReadiness = XReadiness();
}

// ---------------------------------------------------------------------------
// Connecting out

void XSocketTCP::Open(const unsigned char* name, UInt16 port) {
    XAssert(itsSocketID == kNullSocketID);
    XAssert(itsState == kSocketInited);
    XAssert(itsGetAddrInfo == NULL);
    UInt32 address = 0;
    if (XSocketInterfaces::StringToIPAddress(name, &address)) {
        Open(address, port);
        return;
    }
    itsGetAddrInfo = new XGetAddrInfoIP(name);
    itsRemotePort = port;
    itsState = kLookupIssued;
}

void XSocketTCP::Open(UInt32 address, UInt16 port) {
    XAssert(itsSocketID == kNullSocketID);
    XAssert(itsState == kSocketInited);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) XThrow(errno);
    itsSocketID = fd;
    try {
        SetNonBlocking(fd);
        itsRemoteAddress = address;
        itsRemotePort = port;
        itsTimeStamp.SetCurrentTime();
        sockaddr_in sa;
        MakeAddress(&sa, address, port);
        if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) < 0 && errno != EINPROGRESS) {
            int error = errno;
            itsState = kConnectFailed;
            itsConnectError = error;
            XThrow(error);
        }
        ReadLocalAddress(fd);
        itsState = kConnectIssued;
    } catch (...) {
        Close();
        throw;
    }
}

void XSocketTCP::ReadLocalAddress(int fd) {
    if (!AskLocalAddress(fd)) XThrow(errno);
}

void XSocketTCP::LearnLocalAddress() const {
    if (!itsLocalKnown && itsSocketID != kNullSocketID) AskLocalAddress(itsSocketID);
}

Boolean XSocketTCP::AskLocalAddress(int fd) const {
    sockaddr_in local{};
    socklen_t len = sizeof(local);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) < 0) return FALSE;
    itsLocalAddress = ntohl(local.sin_addr.s_addr);
    itsLocalPort = ntohs(local.sin_port);
    itsLocalKnown = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// The state, one step per question

Boolean XSocketTCP::IsConnected() {
    CheckState();
    return itsState == kSocketConnected;
}

Boolean XSocketTCP::IsDisconnected() {
    // A master never ends this way; its accepting is IsConnected's.
    if (itsState == kListenMaster) return FALSE;
    CheckState();
    return itsState == kConnectFailed || itsState == kSocketDisconnected || itsState == kSocketClosed;
}

void XSocketTCP::CheckState() {
    switch (itsState) {
        case kLookupIssued:
            CheckLookup();
            break;
        case kConnectIssued:
            CheckConnect();
            break;
        case kSocketConnected:
            CheckAlive();
            break;
        case kListenMaster:
            AcceptListenWorkers();
            break;
        case kSocketInited:
        case kConnectFailed:
        case kSocketDisconnected:
        case kListenWorker:
        case kSocketClosed:
            break;
        default:
            XImpossible();
    }
}

void XSocketTCP::CheckLookup() {
    if (!itsGetAddrInfo->IsDone()) return;
    UInt32 address = itsGetAddrInfo->GetAddress();
    delete itsGetAddrInfo;
    itsGetAddrInfo = nullptr;
    if (address == 0) {
        itsState = kConnectFailed;
        itsConnectError = kErrHostNotFound;
        return;
    }
    itsState = kSocketInited;
    Open(address, itsRemotePort);
}

void XSocketTCP::CheckConnect() {
    // The loop's wait may have looked already.
    Boolean ready = itsReadiness.IsKnown() ? itsReadiness.Shows(POLLOUT | POLLHUP | POLLERR)
                                           : IsReady(itsSocketID, POLLOUT);
    if (!ready) return;
    XTimeStamp now;
    now.SetCurrentTime();
    itsConnectMillisecs = now.MillisecondsSince(itsTimeStamp);
    itsTimeStamp = now;
    int error = 0;
    socklen_t len = sizeof(error);
    if (getsockopt(itsSocketID, SOL_SOCKET, SO_ERROR, &error, &len) < 0 && errno != 0) XThrow(errno);
    itsState = error != 0 ? kConnectFailed : kSocketConnected;
    itsWasConnected = error == 0;
    itsConnectError = error;
}

void XSocketTCP::CheckAlive() {
    // The last read found the peer there (bytes, or none yet): that answer
    // stands once, so a poll that reads and then asks costs one call.
    if (itsAliveSeen) {
        itsAliveSeen = FALSE;
        return;
    }
    // A peer that closed or failed makes the descriptor readable.
    if (!itsReadiness.Shows(kReadEvents)) return;
    // A one-byte peek: nothing is consumed.
    char byte;
    ssize_t n = recv(itsSocketID, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0 || (n < 0 && errno == EINTR)) return;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        itsReadiness.Clear(kReadEvents);
        return;
    }
    itsState = kSocketDisconnected;
}

UInt32 XSocketTCP::GetMillisecsConnected() const {
    if (itsState != kSocketConnected) return itsConnectedMillisecs;
    XTimeStamp now;
    now.SetCurrentTime();
    return now.MillisecondsSince(itsTimeStamp);
}

// ---------------------------------------------------------------------------
// Listening

void XSocketTCP::Open(UInt16 listeningPort) {
    XAssert(itsSocketID == kNullSocketID);
    XAssert(itsState == kSocketInited);
    XAssert(listeningPort > 0);
    if (GetListenMaster(listeningPort) != nullptr)
        OpenListenWorker(listeningPort);
    else
        OpenListenMaster(listeningPort);
    XAssert(itsListenPort == listeningPort);
}

void XSocketTCP::OpenListenMaster(UInt16 port) {
    int fd = kNullSocketID;
    SInt32 error = IsPrivilegedPort(port) ? OpenPrivileged(port, &fd) : OpenRegular(port, &fd);
    XThrowIfError(error);
    itsSocketID = fd;
    try {
        SetNonBlocking(fd);
        ReadLocalAddress(fd);
        if (listen(fd, kListenBacklog) < 0) XThrow(errno);
    } catch (...) {
        Close();
        throw;
    }
    itsListenPort = port;
    itsState = kListenMaster;
    AddListener();
}

void XSocketTCP::OpenListenWorker(UInt16 port) {
    itsListenPort = port;
    itsState = kListenWorker;
    AddListener();
    GetListenMaster(port)->itsHasPool = TRUE;
}

Boolean XSocketTCP::WaitsForClients() const {
    return itsState == kListenMaster && (!itsHasPool || FindListenWorker(itsListenPort) != nullptr);
}

void XSocketTCP::AcceptListenWorkers() {
    XAssert(itsState == kListenMaster);
    // Nothing waiting is no failure either: a paused episode ends.
    if (!itsReadiness.Shows(POLLIN | POLLERR)) {
        itsAcceptError = 0;
        return;
    }
    // One call serves every waiting worker: a burst of clients is not
    // held to one accept per turn of the loop.
    for (;;) {
        // A port with a pool leaves the next client in the kernel's queue
        // until its owner opens a new worker; only a lone master, which
        // will never have one, turns clients away.
        if (itsHasPool && FindListenWorker(itsListenPort) == nullptr) return;
        sockaddr_in remote{};
        socklen_t len = sizeof(remote);
        // Accepted before a worker is taken: a connection that went away
        // in the meantime must not cost a worker its place in the list.
        int fd = accept4(itsSocketID, reinterpret_cast<sockaddr*>(&remote), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == ECONNABORTED || errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                itsAcceptError = 0;
                itsReadiness.Clear(POLLIN | POLLERR);
                return;
            }
            // Thrown, it would come back on every turn of the loop while
            // the client waits in the queue: a spin, and a log line each.
            if (IsResourceError(errno)) {
                itsAcceptError = errno;
                return;
            }
            XThrow(errno);
        }
        itsAcceptError = 0;
        XSocketTCP* worker = RmvListenWorker(itsListenPort);
        if (worker == nullptr) {
            close(fd);
            continue;
        }
        XAssert(worker->itsSocketID == kNullSocketID);
        worker->itsSocketID = fd;
        worker->itsRemoteAddress = ntohl(remote.sin_addr.s_addr);
        worker->itsRemotePort = ntohs(remote.sin_port);
        worker->itsTimeStamp.SetCurrentTime();
        worker->itsState = kSocketConnected;
        worker->itsWasConnected = TRUE;
        // Just accepted: there is no news to peek for.
        worker->itsAliveSeen = TRUE;
        // Its own address is asked for only when wanted (LearnLocalAddress).
        worker->itsLocalKnown = FALSE;
    }
}

Boolean XSocketTCP::IsResourceError(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

UInt32 XSocketTCP::GetLocalAddress() const {
    if (itsState == kListenWorker) {
        XSocketTCP* master = GetListenMaster(itsListenPort);
        return master != nullptr ? master->itsLocalAddress : 0;
    }
    LearnLocalAddress();
    return itsLocalAddress;
}

UInt16 XSocketTCP::GetLocalPort() const {
    if (itsState == kListenWorker) {
        XSocketTCP* master = GetListenMaster(itsListenPort);
        return master != nullptr ? master->itsLocalPort : 0;
    }
    LearnLocalAddress();
    return itsLocalPort;
}

void XSocketTCP::AddListener() {
    itsNext = cListeners;
    cListeners = this;
}

void XSocketTCP::RemoveListener() {
    for (XSocketTCP** link = &cListeners; *link != nullptr; link = &(*link)->itsNext) {
        if (*link == this) {
            *link = itsNext;
            break;
        }
    }
    itsNext = nullptr;
}

XSocketTCP* XSocketTCP::GetListenMaster(UInt16 port) {
    for (XSocketTCP* s = cListeners; s != nullptr; s = s->itsNext)
        if (s->itsState == kListenMaster && s->itsListenPort == port) return s;
    return nullptr;
}

XSocketTCP* XSocketTCP::FindListenWorker(UInt16 port) {
    for (XSocketTCP* s = cListeners; s != nullptr; s = s->itsNext)
        if (s->itsState == kListenWorker && s->itsListenPort == port) return s;
    return nullptr;
}

XSocketTCP* XSocketTCP::RmvListenWorker(UInt16 port) {
    XSocketTCP* worker = FindListenWorker(port);
    if (worker != nullptr) worker->RemoveListener();
    return worker;
}

SInt32 XSocketTCP::OpenRegular(UInt16 port, int* fd) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return errno;
    int on = 1;
    SInt32 error = 0;
    if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) < 0) {
        error = errno;
    } else {
        sockaddr_in sa;
        MakeAddress(&sa, INADDR_ANY, port);
        // Privileged ports come from the helper and never reach this bind;
        // the keeper is the guard should one ever do.
        SKSetEffectiveUID keeper(0, IsPrivilegedPort(port));
        if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) < 0) error = errno;
    }
    if (error != 0) {
        close(s);
        return error;
    }
    *fd = s;
    return 0;
}

SInt32 XSocketTCP::OpenPrivileged(UInt16 port, int* fd) {
    SInt32 descriptor = kNullSocketID;
    SInt32 result = XSocketUtils::OpenPrivilegedTCP(port, &descriptor);
    if (result == 0) *fd = descriptor;
    return result;
}

void XSocketTCP::SetNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) XThrow(errno);
    if ((flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) XThrow(errno);
}

Boolean XSocketTCP::IsFlowControlError(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS; }

// ---------------------------------------------------------------------------
// Reading and writing

SInt32 XSocketTCP::Read(void* data, SInt32 len) {
    XAssert(data != NULL);
    if (itsState != kSocketConnected) return -1;
    XAssert(itsSocketID != kNullSocketID);
    TryWriteBuffer();
    if (itsState != kSocketConnected) return -1;
    // A receive of zero bytes returns 0, which would read as the peer
    // closing.
    if (len <= 0) return -1;
    if (!itsReadiness.Shows(kReadEvents)) {
        itsAliveSeen = TRUE;
        return -1;
    }
    ssize_t n;
    do {
        n = recv(itsSocketID, data, size_t(len), 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        itsAliveSeen = TRUE;
        return SInt32(n);
    }
    if (n == 0) {
        itsState = kSocketDisconnected;
        return -1;
    }
    int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) {
        itsAliveSeen = TRUE;
        itsReadiness.Clear(kReadEvents);
        return -1;
    }
    itsState = kSocketDisconnected;
    if (error == ECONNRESET || error == EPIPE) return -1;
    XThrow(error);
}

Boolean XSocketTCP::CanWrite() {
    TryWriteBuffer();
    return itsWriteBuffer.GetLength() == 0;
}

void XSocketTCP::Write(const void* data, SInt32 len, Boolean last) {
    XAssert(data != NULL);
    // Earlier output goes first. Its rest, if the kernel takes no more
    // now, stays buffered and the new data joins it: nothing waits here.
    if (itsWriteBuffer.GetLength() > 0) TryWriteBuffer();
    SInt32 offset = 0;
    XAssert(offset < len);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (itsWriteBuffer.GetLength() > 0) {
        KeepUnsent(bytes, UInt32(len));
        return;
    }
    ssize_t n = 0;
    // MSG_NOSIGNAL: a peer that has gone raises EPIPE here, not SIGPIPE.
    // MSG_MORE holds the last bytes for the close, whose end of stream
    // then goes with them: a segment less for each connection that ends
    // with a reply, for the kernel and for the peer.
    const int flags = MSG_NOSIGNAL | (last ? MSG_MORE : 0);
    while (offset < len) {
        n = send(itsSocketID, bytes + offset, size_t(len - offset), flags);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        offset += SInt32(n);
    }
    if (n < 0 && !IsFlowControlError(errno)) {
        SendFailed(errno);
        return;
    }
    if (offset < len) KeepUnsent(bytes + offset, UInt32(len - offset));
}

void XSocketTCP::TryWriteBuffer() {
    UInt32 bufferLen = itsWriteBuffer.GetLength();
    if (bufferLen == 0 || itsSocketID == kNullSocketID) return;
    UInt32 offset = 0;
    ssize_t n = 0;
    while (offset < bufferLen) {
        n = send(itsSocketID, itsWriteBuffer.GetCStr() + offset, bufferLen - offset, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        offset += UInt32(n);
    }
    if (offset > 0) itsWriteBuffer.Remove(0, SInt32(offset));
    if (n < 0 && !IsFlowControlError(errno)) SendFailed(errno);
}

void XSocketTCP::KeepUnsent(const unsigned char* data, UInt32 len) {
    if (itsWriteBuffer.GetLength() + len > kMaxWriteBuffer) {
        // A peer that reads nothing while we keep writing would hold
        // memory without bound: it is dropped instead.
        gDebug->Printf("XSocketTCP::Write -- write buffer full, dropping the connection to port %u\r",
                       UInt32(itsRemotePort));
        itsWriteBuffer.SetLength(0);
        if (itsSocketID != kNullSocketID) shutdown(itsSocketID, SHUT_RDWR);
        itsState = kSocketDisconnected;
        return;
    }
    itsWriteBuffer.Append(data, len);
}

void XSocketTCP::SendFailed(int error) {
    itsState = kSocketDisconnected;
    itsWriteBuffer.SetLength(0);
    if (error != ECONNRESET && error != EPIPE) XThrow(error);
}
