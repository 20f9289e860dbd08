// The UDP socket over BSD sockets.
#include "XSocketUDP.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "SKSetEffectiveUID.h"
#include "XPlatform.h"
#include "XSocketBSD.h"
#include "XSocketUtils.h"

// Datagrams read by one call, handed out one at a time.
struct XSocketUDP::Batch {
    explicit Batch(SInt32 length) : slotBytes(length) {}
    void Prepare() {
        for (int i = 0; i < kBatchDatagrams; ++i) {
            pieces[i] = {data.get() + size_t(i) * size_t(slotBytes), size_t(slotBytes)};
            msghdr& h = msgs[i].msg_hdr;
            h = msghdr{};
            h.msg_name = &sources[i];
            h.msg_iov = &pieces[i];
            h.msg_iovlen = 1;
            h.msg_control = records[i];
        }
    }
    // The kernel writes these back; they must be whole before each read.
    void Reset() {
        for (int i = 0; i < kBatchDatagrams; ++i) {
            msghdr& h = msgs[i].msg_hdr;
            h.msg_namelen = sizeof(sources[i]);
            h.msg_controllen = sizeof(records[i]);
            h.msg_flags = 0;
            msgs[i].msg_len = 0;
        }
        count = next = 0;
    }

    const SInt32 slotBytes;
    std::unique_ptr<unsigned char[]> data;
    mmsghdr msgs[kBatchDatagrams];
    iovec pieces[kBatchDatagrams];
    sockaddr_in sources[kBatchDatagrams];
    alignas(cmsghdr) unsigned char records[kBatchDatagrams][kDatagramRecordBytes];
    int count = 0;  // read by the last call
    int next = 0;   // the next one to hand out
};

XSocketUDP::XSocketUDP() = default;

XSocketUDP::~XSocketUDP() {
    try {
        Close();
    } catch (...) {
    }
}

void XSocketUDP::Open(UInt16 port) {
    XAssert(itsSocketID == kNullSocketID);
    itsLocalPort = port;
    int fd = kNullSocketID;
    SInt32 err = IsPrivilegedPort(port) ? OpenPrivileged(port, &fd) : OpenRegular(port, &fd);
    XThrowIfError(err);
    itsSocketID = fd;
    XAssert(itsSocketID != kNullSocketID);
    err = XMakeNonBlocking(fd);
    if (err == 0) {
        // Without it a datagram's ICMP error is lost on an unconnected
        // socket; the helper's sockets get it here as well. A socket that
        // can't have it still works, it only hears of no such errors.
        int on = 1;
        if (setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof(on)) < 0)
            gDebug->Printf("XSocketUDP_BSD: no IP_RECVERR, errno %ld\r", long(errno));
        // Likewise without it: only the count of lost datagrams is missing.
        if (setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof(on)) < 0)
            gDebug->Printf("XSocketUDP_BSD: no SO_RXQ_OVFL, errno %ld\r", long(errno));
        // A map's turn sends up to 64 requests and the next turns more
        // before the first replies are in: with agents that answer at
        // once, a burst of devices due together (a map just opened, a
        // poll of everything) has its replies arrive faster than one turn
        // reads them, and the default buffer holds only a few hundred.
        // Room for some thousands, as the echo socket has.
        (void)SetReceiveBuffer(kReceiveBufferBytes);
    }
    if (err == 0) {
        sockaddr_in local{};
        socklen_t len = sizeof(local);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0) {
            itsLocalAddress = ntohl(local.sin_addr.s_addr);
            itsLocalPort = ntohs(local.sin_port);
        } else {
            err = errno;
        }
    }
    if (err != 0) {
        Close();
        XThrow(err);
    }
}

SInt32 XSocketUDP::OpenRegular(UInt16 port, int* fd) {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return errno;
    int on = 1;
    sockaddr_in sa;
    MakeAddress(&sa, INADDR_ANY, port);
    SInt32 err = 0;
    if (setsockopt(s, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof(on)) < 0 ||
        setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) < 0) {
        err = errno;
    } else {
        // Privileged ports come from the helper and never reach this bind;
        // the keeper is the guard should one ever do.
        SKSetEffectiveUID keeper(0, IsPrivilegedPort(port));
        if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) < 0) err = errno;
    }
    if (err != 0) {
        close(s);
        return err;
    }
    *fd = s;
    return 0;
}

SInt32 XSocketUDP::SetReceiveBuffer(SInt32 bytes) {
    if (itsSocketID == kNullSocketID) return 0;
    // The forced size first; failing both leaves the size as it was.
    int asked = bytes;
    if (setsockopt(itsSocketID, SOL_SOCKET, SO_RCVBUFFORCE, &asked, sizeof(asked)) < 0)
        (void)setsockopt(itsSocketID, SOL_SOCKET, SO_RCVBUF, &asked, sizeof(asked));
    int granted = 0;
    socklen_t len = sizeof(granted);
    if (getsockopt(itsSocketID, SOL_SOCKET, SO_RCVBUF, &granted, &len) < 0) return 0;
    return granted / 2;
}

void XSocketUDP::Close() {
    if (itsSocketID != kNullSocketID) close(itsSocketID);
    itsSocketID = kNullSocketID;
    // A new descriptor counts from 0, and was never waited on.
    itsDrops = itsDropsTaken = 0;
    itsReadiness = XReadiness();
    if (itsBatch) itsBatch->Reset();
}

void XSocketUDP::Send(UInt32 addr, UInt16 port, const void* data, UInt16 len) {
    if (itsSocketID == kNullSocketID) return;
    XAssert(data != NULL);
    sockaddr_in to;
    MakeAddress(&to, addr, port);
    ssize_t n;
    // One more try after a report of an earlier datagram took the place of
    // this one (the report stays in the error queue).
    for (int tries = 0; tries < 2; ++tries) {
        do {
            n = sendto(itsSocketID, data, len, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        } while (n < 0 && errno == EINTR);
        if (n >= 0 || !IsReportedError(errno)) break;
    }
    if (n < 0 && errno != EHOSTDOWN) gDebug->LogOnly("XSocketUDP_BSD: sendto errno %ld\r", errno);
}

// ---------------------------------------------------------------------------
// Receiving, a batch at a time

Boolean XSocketUDP::HasHeld() const { return itsBatch && itsBatch->next < itsBatch->count; }

Boolean XSocketUDP::ReadBatch(SInt32 maxLen) {
    if (!itsBatch || itsBatch->slotBytes != maxLen) {
        itsBatch.reset();
        std::unique_ptr<Batch> batch(new (std::nothrow) Batch(maxLen));
        XThrowIfNULL(batch.get());
        batch->data.reset(new (std::nothrow) unsigned char[size_t(maxLen) * kBatchDatagrams]);
        XThrowIfNULL(batch->data.get());
        batch->Prepare();
        itsBatch = std::move(batch);
    }
    Batch& b = *itsBatch;
    b.Reset();
    SInt32 n = XReceiveDatagrams(itsSocketID, b.msgs, kBatchDatagrams);
    // A report of an earlier datagram is no failure of this socket; its
    // error is gone once given, and the report waits in the error queue.
    if (n < 0 && IsReportedError(-n)) {
        b.Reset();
        n = XReceiveDatagrams(itsSocketID, b.msgs, kBatchDatagrams);
    }
    if (n < 0 && IsReportedError(-n)) return FALSE;
    if (n < 0) {
        if (n == -EAGAIN || n == -EWOULDBLOCK) {
            itsReadiness.Clear(POLLIN);
            return FALSE;
        }
        gDebug->Printf("XSocketUDP_BSD: recvmsg error is %d.\r", -n);
        XThrow(-n);
    }
    b.count = n;
    // Short: the call stopped at an empty socket, so another now would
    // only find nothing.
    if (n < kBatchDatagrams) itsReadiness.Clear(POLLIN);
    return n > 0;
}

SInt32 XSocketUDP::Receive(UInt32* addr, UInt16* port, void* data, SInt32 maxLen, XTimeStamp* when) {
    XAssert(data != NULL);
    XAssert(when != NULL);
    if (itsSocketID == kNullSocketID) return -1;
    if (!HasHeld() && (!itsReadiness.Shows(POLLIN) || !ReadBatch(maxLen))) {
        when->SetInvalid();
        return -1;
    }
    Batch& b = *itsBatch;
    const int i = b.next++;
    const msghdr& h = b.msgs[i].msg_hdr;
    XReadDatagramRecords(h, when, &itsDrops);
    XAssert(b.sources[i].sin_family == AF_INET);
    const SInt32 n = SInt32(b.msgs[i].msg_len);
    if ((h.msg_flags & MSG_TRUNC) || n > maxLen) {
        gDebug->Printf("XSocketUDP_BSD: UDP packet is too big. Data ignored. %ld\r", maxLen);
        when->SetInvalid();
        return -1;
    }
    if (h.msg_flags & MSG_CTRUNC) gDebug->Printf("XSocketUDP_BSD: MSG_CTRUNC seen.\r");
    std::memcpy(data, b.pieces[i].iov_base, size_t(n));
    *addr = ntohl(b.sources[i].sin_addr.s_addr);
    *port = ntohs(b.sources[i].sin_port);
    return n;
}

UInt32 XSocketUDP::TakeDropCount() {
    // The kernel's count wraps in 32 bits, as the difference does.
    UInt32 n = itsDrops - itsDropsTaken;
    itsDropsTaken = itsDrops;
    return n;
}

Boolean XSocketUDP::IsReportedError(int error) {
    switch (error) {
        case ECONNREFUSED:
        case EHOSTUNREACH:
        case ENETUNREACH:
        case EHOSTDOWN:
        case ENONET:
        case ENOPROTOOPT:
        case EPROTO:
        case EACCES:
        case EMSGSIZE:
        case EOPNOTSUPP:
            return TRUE;
        default:
            return FALSE;
    }
}

Boolean XSocketUDP::ReceiveUnreachable(UInt32* addr, UInt16* port, UInt8* code) {
    // A waiting report shows as POLLERR, never as POLLIN.
    if (itsSocketID == kNullSocketID || !itsReadiness.Shows(POLLERR)) return FALSE;
    sockaddr_in destination;
    sock_extended_err report;
    while (XReceiveErrorReport(itsSocketID, &destination, &report)) {
        // Only the network's word that the destination can't be reached;
        // local errors and time-exceeded reports are not.
        if (report.ee_origin != SO_EE_ORIGIN_ICMP || report.ee_type != 3) continue;
        if (report.ee_code == 4) continue;  // fragmentation needed: a path limit
        if (destination.sin_family != AF_INET) continue;
        *addr = ntohl(destination.sin_addr.s_addr);
        *port = ntohs(destination.sin_port);
        if (code) *code = report.ee_code;
        return TRUE;
    }
    // The queue is empty. An error the kernel set without queueing its
    // report (it had no memory for one) would keep POLLERR up, and the
    // loop awake, until a plain receive took it: it is taken here.
    if (itsReadiness.IsKnown()) {
        int error = 0;
        socklen_t len = sizeof(error);
        (void)getsockopt(itsSocketID, SOL_SOCKET, SO_ERROR, &error, &len);
    }
    itsReadiness.Clear(POLLERR);
    return FALSE;
}

void XSocketUDP::AddMulticast(UInt32 group) { Membership(IP_ADD_MEMBERSHIP, group); }

void XSocketUDP::DropMulticast(UInt32 group) { Membership(IP_DROP_MEMBERSHIP, group); }

void XSocketUDP::Membership(int option, UInt32 group) {
    if (itsSocketID == kNullSocketID) return;
    XAssertText(IN_MULTICAST(group), "IN_MULTICAST( addr)");
    ip_mreq request{};
    request.imr_multiaddr.s_addr = htonl(group);
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    if (setsockopt(itsSocketID, IPPROTO_IP, option, &request, sizeof(request)) < 0) XThrow(errno);
}

SInt32 XSocketUDP::OpenPrivileged(UInt16 port, int* fd) {
    SInt32 descriptor = kNullSocketID;
    SInt32 err = XSocketUtils::OpenPrivilegedUDP(port, &descriptor);
    if (err == 0) *fd = descriptor;
    return err;
}
