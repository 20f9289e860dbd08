// The AppleTalk DDP socket: native AF_APPLETALK, or DDP over UDP on
// loopback.
#include "XSocketDDP.h"

#include <arpa/inet.h>
#include <netatalk/at.h>
#include <unistd.h>

#include <cerrno>

#include "XByteOrder.h"
#include "XPlatform.h"
#include "XSocketBSD.h"
#include "XSocketInterfaces.h"

// Shared by all sockets. Open picks the back-end from it and itsOverUDP keeps that choice for the
// socket, while the address mapping reads it on each call.
UInt16 XSocketDDP::cOverUDPBase = 0;

namespace {
constexpr UInt8 kFirstDynamicSocket = 128;
constexpr UInt8 kLastDynamicSocket = 254;
constexpr UInt32 kOverUDPLocalIP = 0x7F000001;  // 127.0.0.1: network 0, node 1
}  // namespace

// ---------------------------------------------------------------------------
// Addresses and the header

Boolean XSocketDDP::SetOverUDP(UInt16 basePort) {
    // With the largest base, 65280, socket 255 still gets port 65535, so the sum in MapToIP stays
    // within 16 bits.
    if (basePort > kMaxOverUDPBase) return FALSE;
    cOverUDPBase = basePort;
    return TRUE;
}

UInt32 XSocketDDP::MapToIP(UInt32 atAddr, UInt16* port) {
    *port = UInt16(cOverUDPBase + (atAddr & 0xFF));
    return 0x7F000000 | (atAddr >> 8);
}

Boolean XSocketDDP::MapFromIP(UInt32 ipAddr, UInt16 port, UInt32* atAddr) {
    // The port must lie within base to base + 255, or the subtraction below would not give a
    // socket number. On refusal *atAddr is left alone.
    if ((ipAddr >> 24) != 127 || port < cOverUDPBase || port > cOverUDPBase + 255) return FALSE;
    *atAddr = ((ipAddr & 0x00FFFFFF) << 8) | UInt32(port - cOverUDPBase);
    return TRUE;
}

void XSocketDDP::BuildHeader(unsigned char* header, UInt32 addr, UInt8 ddpType, UInt16 len) {
    // The length covers header and data: 586 data bytes give 599, or 0x257. The mask keeps the top
    // six bits, which include the hop count, at zero.
    PutBE16(header, UInt16((len + kDDPHeaderLength) & 0x3FF));  // hop count 0
    header[2] = 1;  // checksum field
    header[3] = 0;
    PutBE16(header + 4, UInt16(addr >> 16));
    // The source network, node and socket stay zero. Receive takes the sender from the socket
    // address, not from these fields.
    PutBE16(header + 6, 0);
    header[8] = UInt8(addr >> 8);
    header[9] = 0;
    header[10] = UInt8(addr);
    header[11] = 0;
    header[12] = ddpType;
}

UInt32 XSocketDDP::ConvertATAddress(const sockaddr_at* sa) {
    XAssert(sa->sat_family == AF_APPLETALK);
    // Only the network needs its byte order changed; node and socket are single bytes.
    return (UInt32(ntohs(sa->sat_addr.s_net)) << 16) | (UInt32(sa->sat_addr.s_node) << 8) | sa->sat_port;
}

// ---------------------------------------------------------------------------
// Opening and closing

XSocketDDP::~XSocketDDP() {
    try {
        Close();
    } catch (...) {
    }
}

UInt32 XSocketDDP::Open(UInt8 socketNumber) {
    // Opening again without Close would lose the first descriptor.
    XAssert(itsSocketID == kNullSocketID);
    return cOverUDPBase != 0 ? OpenOverUDP(socketNumber) : OpenNative(socketNumber);
}

UInt32 XSocketDDP::OpenNative(UInt8 socketNumber) {
    itsSocketID = socket(AF_APPLETALK, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (itsSocketID < 0) {
        itsSocketID = kNullSocketID;
        XThrow(errno);
    }
    XAssert(itsSocketID != kNullSocketID);
    itsOverUDP = FALSE;
    int on = 1;
    sockaddr_at local;
    // Network and node 0 leave the local address to the kernel, so getsockname must follow bind to
    // learn what was given.
    MakeATAddress(&local, 0, 0, socketNumber);
    socklen_t len = sizeof(local);
    // Options 2 and 1 at the DDP level: the header travels in the data, and
    // checksums are on.
    SInt32 err = XMakeNonBlocking(itsSocketID);
    // The chain stops at the first failure, so errno still belongs to the call that failed.
    if (err == 0 && (setsockopt(itsSocketID, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof(on)) < 0 ||
                     setsockopt(itsSocketID, 0, 2, &on, sizeof(on)) < 0 ||
                     setsockopt(itsSocketID, 0, 1, &on, sizeof(on)) < 0 ||
                     bind(itsSocketID, reinterpret_cast<sockaddr*>(&local), sizeof(local)) < 0 ||
                     getsockname(itsSocketID, reinterpret_cast<sockaddr*>(&local), &len) < 0))
        err = errno;
    if (err != 0) {
        // The cause is already in err, so the close call cannot overwrite it before it is thrown.
        Close();
        XThrow(err);
    }
    itsLocalAddress = ConvertATAddress(&local);
    return itsLocalAddress;
}

UInt32 XSocketDDP::OpenOverUDP(UInt8 socketNumber) {
    itsSocketID = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (itsSocketID < 0) {
        itsSocketID = kNullSocketID;
        XThrow(errno);
    }
    itsOverUDP = TRUE;
    int on = 1;
    SInt32 err = XMakeNonBlocking(itsSocketID);
    if (err == 0 && setsockopt(itsSocketID, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof(on)) < 0) err = errno;
    // A fixed socket number becomes a range of one, so the same loop serves both cases.
    UInt8 first = socketNumber ? socketNumber : kFirstDynamicSocket;
    UInt8 last = socketNumber ? socketNumber : kLastDynamicSocket;
    UInt8 bound = 0;
    // Does not run when an earlier step set err. With base 10000 and socket 128 taken, port 10128
    // fails with EADDRINUSE, 10129 is tried next, and bound becomes 129.
    for (UInt32 s = first; err == 0 && s <= last; ++s) {
        sockaddr_in sa;
        MakeAddress(&sa, kOverUDPLocalIP, UInt16(cOverUDPBase + s));
        if (bind(itsSocketID, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0) {
            bound = UInt8(s);
            break;
        }
        // A taken dynamic number is no failure while others are left.
        if (errno != EADDRINUSE || s == last) err = errno;
    }
    if (err != 0) {
        Close();
        XThrow(err);
    }
    itsLocalAddress = (kOverUDPLocalIP & 0x00FFFFFF) << 8 | bound;
    return itsLocalAddress;
}

void XSocketDDP::Close() {
    if (itsSocketID != kNullSocketID) close(itsSocketID);
    // Makes a second Close do nothing; the old number may by then belong to another open file.
    itsSocketID = kNullSocketID;
}

// ---------------------------------------------------------------------------
// Sending and receiving

void XSocketDDP::Send(UInt32 addr, UInt8 ddpType, const void* data, UInt16 len) {
    XAssert(itsSocketID != kNullSocketID);
    XAssert(data != NULL);
    unsigned char header[kDDPHeaderLength];
    BuildHeader(header, addr, ddpType, len);
    // Header and data leave as one datagram without being copied together. The cast is needed
    // because iovec has no const pointer; sendmsg only reads the data.
    iovec pieces[2] = {{header, sizeof(header)}, {const_cast<void*>(data), len}};
    sockaddr_at at{};
    sockaddr_in in;
    msghdr msg{};
    if (itsOverUDP) {
        UInt16 port = 0;
        UInt32 ip = MapToIP(addr, &port);
        MakeAddress(&in, ip, port);
        msg.msg_name = &in;
        msg.msg_namelen = sizeof(in);
    } else {
        MakeATAddress(&at, addr);
        msg.msg_name = &at;
        msg.msg_namelen = sizeof(at);
    }
    msg.msg_iov = pieces;
    msg.msg_iovlen = 2;
    // Starts as a failure so that an oversized datagram, which skips sendmsg, still reaches the
    // debug line.
    ssize_t n = -1;
    // The length field holds 10 bits: a longer datagram is no DDP datagram,
    // and the native kernel refuses it the same way.
    if (len > kMaxDDPDataLength) {
        errno = EMSGSIZE;
    } else {
        do {
            n = sendmsg(itsSocketID, &msg, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
    }
    if (n < 0) gDebug->LogOnly("XSocketDDP_BSD: sendto errno %ld\n", errno);
}

SInt32 XSocketDDP::Receive(UInt32* addr, UInt8* ddpType, void* data, SInt32 maxLen, XTimeStamp* when) {
    XAssert(data != NULL);
    if (itsSocketID == kNullSocketID) return -1;
    unsigned char header[kDDPHeaderLength];
    // The first 13 bytes land in the header and the rest in data, so a datagram longer than 13 +
    // maxLen sets MSG_TRUNC.
    iovec pieces[2] = {{header, sizeof(header)}, {data, size_t(maxLen)}};
    sockaddr_at at{};
    sockaddr_in in{};
    int flags = 0;
    SInt32 n = itsOverUDP ? XReceiveDatagram(itsSocketID, &in, sizeof(in), pieces, 2, when, &flags)
                          : XReceiveDatagram(itsSocketID, &at, sizeof(at), pieces, 2, when, &flags);
    if (n < 0) {
        // On a non-blocking socket these errors mean that nothing is waiting.
        if (n == -EAGAIN || n == -EWOULDBLOCK) return -1;
        XThrow(-n);
    }
    if (flags & MSG_TRUNC) {
        gDebug->Printf("XSocketDDP_BSD: DDP packet is too big. Data ignored. %ld\r", maxLen);
        return -1;
    }
    // Only control records were cut here, so the datagram itself is still used.
    if (flags & MSG_CTRUNC) gDebug->Printf("XSocketDDP_BSD: MSG_CTRUNC seen.\r");
    // Whatever the sender wrote: too short to hold a header, or from outside
    // the mapping, it is no datagram of ours.
    if (n < kDDPHeaderLength) return -1;
    if (itsOverUDP) {
        if (!MapFromIP(ntohl(in.sin_addr.s_addr), ntohs(in.sin_port), addr)) return -1;
    } else {
        *addr = ConvertATAddress(&at);
    }
    *ddpType = header[12];
    // A datagram that is all header returns 0, which is a valid result and differs from -1.
    return n - kDDPHeaderLength;
}
