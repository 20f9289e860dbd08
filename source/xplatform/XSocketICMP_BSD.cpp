// The raw ICMP socket over BSD sockets.
#include "XSocketICMP.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>

#include "XPlatform.h"
#include "XSocketBSD.h"
#include "XSocketUtils.h"

XSocketICMP::~XSocketICMP() {
    try {
        Close();
    } catch (...) {
    }
}

void XSocketICMP::Open() {
    XAssert(itsSocketID == kNullSocketID);
    int fd = kNullSocketID;
    XThrowIfError(OpenPrivileged(&fd));
    itsSocketID = fd;
    XAssert(itsSocketID != kNullSocketID);
    // The helper turns the time stamps on; asking again costs nothing and
    // round-trip times depend on them.
    int on = 1;
    SInt32 err = XMakeNonBlocking(fd);
    if (err == 0 && setsockopt(fd, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof(on)) < 0) err = errno;
    if (err != 0) {
        Close();
        XThrow(err);
    }
    // The socket sees every ICMP message of the host, and the replies to a
    // map's worth of requests can come faster than one turn of the loop
    // reads them: room for some thousands of them, as far as the system
    // allows (the forced size needs CAP_NET_ADMIN; without it the
    // ordinary request is capped at net.core.rmem_max). Failing both
    // leaves the default, as before.
    int bytes = kReceiveBufferBytes;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof(bytes)) < 0)
        (void)setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
}

void XSocketICMP::Close() {
    if (itsSocketID != kNullSocketID) close(itsSocketID);
    itsSocketID = kNullSocketID;
    itsReadiness = XReadiness();
}

void XSocketICMP::Send(UInt32 addr, const void* data, UInt16 len) {
    XAssert(itsSocketID != kNullSocketID);
    XAssert(data != NULL);
    sockaddr_in to;
    MakeAddress(&to, addr);
    ssize_t n;
    do {
        n = sendto(itsSocketID, data, len, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    } while (n < 0 && errno == EINTR);
    if (n < 0) gDebug->LogOnly("XSocketICMP_BSD: sendto errno %ld\r", errno);
}

SInt32 XSocketICMP::Receive(UInt32* addr, void* data, SInt32 maxLen, XTimeStamp* when) {
    XAssert(data != NULL);
    XAssert(when);
    if (itsSocketID == kNullSocketID) {
        gDebug->Printf("XSocketICMP_BSD: socket is null.\r");
        return kNothingWaiting;
    }
    if (!itsReadiness.Shows(POLLIN | POLLERR)) return kNothingWaiting;
    sockaddr_in source{};
    iovec piece{data, size_t(maxLen)};
    int flags = 0;
    SInt32 n = XReceiveDatagram(itsSocketID, &source, sizeof(source), &piece, 1, when, &flags);
    if (n < 0) {
        if (n == -EAGAIN || n == -EWOULDBLOCK) {
            itsReadiness.Clear(POLLIN | POLLERR);
            return kNothingWaiting;
        }
        gDebug->Printf("XSocketICMP_BSD: recvmsg error is %d.\r", -n);
        XThrow(-n);
    }
    if (flags & MSG_TRUNC) {
        gDebug->Printf("XSocketICMP_BSD: ICMP packet is too big. Data ignored. %ld\r", maxLen);
        return kDropped;
    }
    if (flags & MSG_CTRUNC) gDebug->Printf("XSocketICMP_BSD: MSG_CTRUNC seen.\r");
    *addr = ntohl(source.sin_addr.s_addr);
    return n;
}

UInt32 XSocketICMP::GetLocalAddress() {
    sockaddr_in local{};
    socklen_t addrLen = sizeof(local);
    if (getsockname(itsSocketID, reinterpret_cast<sockaddr*>(&local), &addrLen) < 0) XThrow(errno);
    XAssert(addrLen == sizeof(local));
    XAssertText(local.sin_family == AF_INET, "addr.sin_family == AF_INET");
    return ntohl(local.sin_addr.s_addr);
}

SInt32 XSocketICMP::OpenPrivileged(int* fd) {
    SInt32 descriptor = kNullSocketID;
    SInt32 err = XSocketUtils::OpenPrivilegedICMP(&descriptor);
    if (err == 0) *fd = descriptor;
    return err;
}
