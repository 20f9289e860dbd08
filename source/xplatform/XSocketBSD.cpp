/*
 * Wraps the socket calls that the datagram sockets share. The receives call the kernel again while
 * a signal interrupts them, then turn the result into a length, a count or an error. Control
 * records arrive beside the data, and XReadDatagramRecords picks the time stamp and drop count out
 * of them for XReceiveDatagram. No state is kept between calls; descriptors and buffers belong to
 * the caller.
 */
#include "XSocketBSD.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

void MakeAddress(sockaddr_in* sa, UInt32 addr, UInt16 port) {
    std::memset(sa, 0, sizeof(*sa));
    sa->sin_family = AF_INET;
    sa->sin_port = htons(port);
    sa->sin_addr.s_addr = htonl(addr);
}

SInt32 XReceiveDatagram(int fd, void* from, socklen_t fromLen, iovec* pieces, int count, XTimeStamp* when,
                        int* flags, UInt32* drops) {
    alignas(cmsghdr) unsigned char control[kDatagramRecordBytes];
    msghdr msg{};
    msg.msg_name = from;
    msg.msg_namelen = fromLen;
    msg.msg_iov = pieces;
    msg.msg_iovlen = count;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    ssize_t n;
    do {
        n = recvmsg(fd, &msg, 0);
    } while (n < 0 && errno == EINTR);
    // Time stamp and flags are cleared before the error test, so a failed receive leaves no old
    // values behind.
    when->SetInvalid();
    *flags = 0;
    if (n < 0) return -errno;
    *flags = msg.msg_flags;
    XReadDatagramRecords(msg, when, drops);
    return SInt32(n);
}

void XReadDatagramRecords(const msghdr& msg, XTimeStamp* when, UInt32* drops) {
    when->SetInvalid();
    // CMSG_NXTHDR takes a non-const header; it only reads it.
    msghdr* m = const_cast<msghdr*>(&msg);
    for (cmsghdr* c = CMSG_FIRSTHDR(m); c != nullptr; c = CMSG_NXTHDR(m, c)) {
        // The exact length test makes sure a whole timeval is there before it is copied out.
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMP && c->cmsg_len == CMSG_LEN(sizeof(timeval))) {
            timeval tv;
            std::memcpy(&tv, CMSG_DATA(c), sizeof(tv));
            when->seconds = UInt32(tv.tv_sec);
            when->microseconds = UInt32(tv.tv_usec);
        } else if (drops && c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL &&
                   c->cmsg_len == CMSG_LEN(sizeof(UInt32))) {
            std::memcpy(drops, CMSG_DATA(c), sizeof(*drops));
        }
    }
}

SInt32 XReceiveDatagrams(int fd, mmsghdr* msgs, unsigned count) {
    int n;
    do {
        n = recvmmsg(fd, msgs, count, 0, nullptr);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : SInt32(n);
}

SInt32 XMakeNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    // F_SETFL replaces the flags as a whole, so the old ones are read first. The error comes back
    // positive here, while the receives return it negated.
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return errno;
    return 0;
}

Boolean XReceiveErrorReport(int fd, sockaddr_in* destination, sock_extended_err* report) {
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(sock_extended_err) + sizeof(sockaddr_in)) + 64];
    // One byte takes the start of the returned datagram's data; the rest is cut off, since only
    // the address and the record matter.
    unsigned char byte;
    iovec piece{&byte, sizeof(byte)};
    msghdr msg{};
    *destination = sockaddr_in{};
    msg.msg_name = destination;
    msg.msg_namelen = sizeof(*destination);
    msg.msg_iov = &piece;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    ssize_t n;
    do {
        n = recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return FALSE;
    *report = sock_extended_err{};
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        // Longer records are accepted because the kernel puts the offender's address behind the
        // sock_extended_err; only the fixed part is copied.
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR &&
            c->cmsg_len >= CMSG_LEN(sizeof(sock_extended_err))) {
            std::memcpy(report, CMSG_DATA(c), sizeof(*report));
            break;
        }
    }
    // A destination the kernel did not give stays all zero.
    if (msg.msg_namelen < sizeof(*destination)) *destination = sockaddr_in{};
    return TRUE;
}
