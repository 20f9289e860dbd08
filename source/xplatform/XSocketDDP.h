// An AppleTalk DDP socket that writes and reads the 13-byte DDP header
// itself, non-blocking, with kernel receive time stamps.
//
// Two back-ends:
// - native: an AF_APPLETALK raw socket. Kernels without AppleTalk (this
//   platform's) refuse it with EAFNOSUPPORT, which Open raises like any
//   other open failure; the envelope above reports it once.
// - DDP over UDP, off unless SetOverUDP names a base port: the unchanged
//   DDP datagram (header and data) is the payload of a UDP datagram on
//   loopback. AppleTalk network N and node n stand for the IPv4 address
//   127.(N >> 8).(N & 255).n, DDP socket s for UDP port base + s. Our own
//   socket is bound to 127.0.0.1, so it is network 0, node 1. This lets the
//   AppleTalk echo, RTMP and NBP code run against test responders.
//
// Addresses are packed as network << 16 | node << 8 | socket. Open raises
// the system error number and leaves the socket closed; Send writes its
// failures to the debug output; Receive drops truncated, headerless and
// foreign datagrams (returns -1) and raises other receive errors.
#pragma once

#include "XTypes.h"

struct XTimeStamp;
struct sockaddr_at;

class XSocketDDP {
public:
    // Not 0: a daemon whose standard input is closed gets descriptor 0 for
    // its first socket.
    static constexpr int kNullSocketID = -1;
    enum : SInt32 { kDDPHeaderLength = 13, kMaxDDPDataLength = 586 };

    XSocketDDP() = default;
    ~XSocketDDP();
    XSocketDDP(const XSocketDDP&) = delete;
    XSocketDDP& operator=(const XSocketDDP&) = delete;

    // Binds the socket number asked for (0: a free dynamic one, 128 to
    // 254) and returns the local address.
    UInt32 Open(UInt8 socketNumber);
    void Close();
    void Send(UInt32 addr, UInt8 ddpType, const void* data, UInt16 len);
    // The data length (the datagram less its header) or -1; the sender,
    // the DDP type from the header and the kernel's receive time.
    SInt32 Receive(UInt32* addr, UInt8* ddpType, void* data, SInt32 maxLen, XTimeStamp* when);
    UInt32 GetLocalAddress() const { return itsLocalAddress; }
    int GetSocketID() const { return itsSocketID; }

    // The DDP header in front of `len` data bytes to `addr`.
    static void BuildHeader(unsigned char* header, UInt32 addr, UInt8 ddpType, UInt16 len);
    static UInt32 ConvertATAddress(const sockaddr_at* sa);

    // 0 (the default) selects the native back-end for sockets opened
    // afterwards; any other value DDP over UDP with that base port. A base
    // above 65280 leaves no port for every socket number: refused (false)
    // and nothing changes.
    static constexpr UInt16 kMaxOverUDPBase = 65535 - 255;
    static Boolean SetOverUDP(UInt16 basePort);
    static UInt16 GetOverUDP() { return cOverUDPBase; }
    // The loop-back IPv4 address and UDP port of a packed address under
    // DDP over UDP, and back (false for a sender outside the mapping).
    static UInt32 MapToIP(UInt32 atAddr, UInt16* port);
    static Boolean MapFromIP(UInt32 ipAddr, UInt16 port, UInt32* atAddr);

private:
    UInt32 OpenNative(UInt8 socketNumber);
    UInt32 OpenOverUDP(UInt8 socketNumber);

    int itsSocketID = kNullSocketID;
    UInt32 itsLocalAddress = 0;
    Boolean itsOverUDP = FALSE;

    static UInt16 cOverUDPBase;
};
