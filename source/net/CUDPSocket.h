// UDP sockets of the server core.
//
// CUDPSocket adds the unreachable flag (the last Receive delivered a
// notice that a destination was unreachable, not a datagram).
//
// CUDPSocketX owns one XSocketUDP and a packet buffer of 1600 bytes (the
// length asked for in IUDPSocket is not used). IUDPSocket opens the port
// at once and raises the open's error (the system error number, or the
// privileged helper's negative result for ports 1 to 1024); the envelope
// that made the socket reports it and disposes the socket. Receive sets
// the packet fields: length, source address, the sender's port as packet
// type, and the kernel's receive time. An ICMP destination-unreachable
// report of a datagram the socket sent comes first, as the Open Transport
// socket gives it: unreachable flag set, length 0, the destination that
// failed as source and its port as packet type, the time of day.
#pragma once

#include "CSocket.h"

class XSocketUDP;

class CUDPSocket : public CSocket {
public:
    Boolean IsUnreachable() override { return itsUnreachable; }

protected:
    ~CUDPSocket() override = default;

    Boolean itsUnreachable = FALSE;
};

class CUDPSocketX : public CUDPSocket {
public:
    enum : SInt32 { kUDPPacketBufferLength = 1600 };

    void IUDPSocket(UInt16 port, SInt16 maxLen);
    void Dispose() override;

    void Send(UInt32 addr, const void* data, UInt16 len, UInt16 port) override;
    CSocket* Receive() override;
    UInt16 GetSocketPortNum() override;
    void AddMulticastIPAddr(UInt32 group) override;
    UInt32 TakeDropCount() override;
    void DropMulticastIPAddr(UInt32 group) override;
    // Its descriptor: a datagram or an error report makes it ready;
    // datagrams already read and held are work at once.
    void AddWaits(XWaitSet& wait) override;

    XSocketUDP* GetXSocket() const { return itsUDP; }

protected:
    ~CUDPSocketX() override = default;

    XSocketUDP* itsUDP = nullptr;
};
