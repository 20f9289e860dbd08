// A datagram socket as the server core sees it.
//
// Every datagram the program receives (ICMP echo replies, SNMP, DNS, DDP,
// the UDP probes, traps, the UDP listeners) arrives through a CSocket. The
// socket is read only when it is polled: Poll calls Receive until nothing
// is waiting, at most 76 times, and broadcasts each datagram to the
// socket's dependents with change code kSocketDataReceived (0x7000); the
// info is the CSocket that holds the datagram (for an envelope, the real
// socket behind it). Dependents handle it inside the broadcast: the packet
// fields (GetPkt, GetLength, GetSource, GetType, GetRTT, GetTimestamp)
// describe only the last datagram received and are replaced by the next
// Receive, so a dependent that wants to keep anything copies it then.
//
// The socket owns one packet buffer of the maximum packet length, made by
// ISocket (-108 when memory is short) and freed by Dispose; datagrams are
// received into it and handed on without a copy. The socket log is the
// caller's and is not owned.
//
// This class does nothing by itself: Send drops the data and Receive finds
// nothing. The real sockets are CUDPSocketX, CDDPSocketX and CICMPSocket;
// CSocketEnvelope opens one of them lazily behind a stable front.
#pragma once

#include "CCollaborator.h"
#include "CNodeAddr.h"
#include "XDateTime.h"

class CSocketLog;
class XWaitSet;

class CSocket : public CCollaborator {
public:
    enum SocketType : SInt32 { kNoSocketType = 0, kATDDPSocket = 1, kIPUDPSocket = 2, kIPICMPSocket = 3 };
    enum : SInt32 {
        kSocketDataReceived = 0x7000,
        // One poll delivers at most this many datagrams, so that one flooded
        // socket cannot hold up the rest of the server-core poll.
        kMaxDatagramsPerPoll = 76
    };

    // Asserts "maxPktLen > 0". Clears the packet fields, the log and the
    // identifier; the node address type follows the socket type (AppleTalk
    // for DDP, IP for UDP and ICMP, none otherwise).
    void ISocket(SInt32 maxPktLen, SocketType type);
    void Dispose() override;

    // `addr` is an IPv4 address or a packed AppleTalk address (network <<
    // 16 | node << 8 | socket); `selector` is the destination UDP port, the
    // DDP type or the ICMP echo identifier. Failures go to the debug output
    // only; callers learn nothing.
    virtual void Send(UInt32 addr, const void* data, UInt16 len, UInt16 selector);
    // The socket that now holds a newly received datagram, or NULL when
    // nothing (more) is waiting this turn.
    virtual CSocket* Receive();
    virtual void Poll();
    // The local UDP port or DDP socket number; 0 when there is none.
    virtual UInt16 GetSocketPortNum();
    // What the last Receive delivered was a notice that a destination was
    // unreachable rather than a datagram.
    virtual Boolean IsUnreachable();
    // Join or leave a multicast group (224.0.0.0/4) on all interfaces;
    // nothing here. A failure is raised as its error number.
    virtual void AddMulticastIPAddr(UInt32 group);
    virtual void DropMulticastIPAddr(UInt32 group);
    // Datagrams the kernel dropped for want of room since the last call, as
    // far as the datagrams read so far tell; 0 where the socket can't say.
    virtual UInt32 TakeDropCount();
    // The socket that really does the work: the socket itself here.
    virtual CSocket* GetImplementation();
    // Tells the main loop's wait what makes this socket readable: its
    // descriptor, or work at once when a datagram is already held. This
    // class cannot tell, so the loop looks again soon; sockets that can,
    // say so.
    virtual void AddWaits(XWaitSet& wait);

    void SetSocketLog(CSocketLog* log) { itsSocketLog = log; }
    CSocketLog* GetSocketLog() const { return itsSocketLog; }
    unsigned char* GetPkt() const { return itsPkt; }
    SInt32 GetLength() const { return itsPktLen; }
    // UDP: the sender's port; DDP: the DDP type; ICMP: the echo identifier.
    UInt16 GetType() const { return itsPktType; }
    UInt32 GetSource() const { return itsSource; }
    // ICMP only: milliseconds from the echo request to its reply.
    SInt32 GetRTT() const { return itsRTT; }
    // The kernel's receive time; 0/0 when the kernel gave none.
    XTimeStamp GetTimestamp() const { return itsTimestamp; }
    SInt32 GetMaxPktLen() const { return itsMaxPktLen; }
    SocketType GetSocketType() const { return itsSocketType; }
    NodeAddrType GetNodeAddrType() const { return itsNodeAddrType; }
    Boolean IsAT_DDP() const { return itsSocketType == kATDDPSocket; }
    Boolean IsIP_UDP() const { return itsSocketType == kIPUDPSocket; }
    Boolean IsIP_ICMP() const { return itsSocketType == kIPICMPSocket; }
    // Which shared socket this is (1 to 7); 0 until set.
    SInt32 GetSocketID() const { return itsSocketID; }
    void SetSocketID(SInt32 id) { itsSocketID = id; }

protected:
    ~CSocket() override = default;

    unsigned char* itsPkt = nullptr;
    SInt32 itsPktLen = 0;
    UInt32 itsSource = 0;
    SInt32 itsRTT = 0;
    XTimeStamp itsTimestamp;
    UInt16 itsPktType = 0;
    SInt32 itsMaxPktLen = 0;
    CSocketLog* itsSocketLog = nullptr;
    SocketType itsSocketType = kNoSocketType;
    NodeAddrType itsNodeAddrType = kNoTransport;
    SInt32 itsSocketID = 0;
};
