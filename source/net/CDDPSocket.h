// AppleTalk DDP sockets of the server core.
//
// CDDPSocket adds the DDP socket number the socket is bound to (its
// GetSocketPortNum). CDDPSocketX owns one XSocketDDP and a packet buffer
// of 586 bytes, the most a DDP datagram carries (the length asked for in
// IDDPSocket is not used). IDDPSocket opens at once and raises the open's
// error: on kernels without AppleTalk that is EAFNOSUPPORT unless DDP over
// UDP is switched on (XSocketDDP::SetOverUDP). Receive sets the packet
// fields: the data without the DDP header, the sender's packed AppleTalk
// address, the DDP type as packet type, and the kernel's receive time.
#pragma once

#include "CSocket.h"

class XSocketDDP;

class CDDPSocket : public CSocket {
public:
    UInt16 GetSocketPortNum() override { return itsSocket; }

protected:
    ~CDDPSocket() override = default;

    SInt16 itsSocket = 0;
};

class CDDPSocketX : public CDDPSocket {
public:
    enum : SInt32 { kDDPPacketBufferLength = 586 };

    void IDDPSocket(SInt16 socketNumber, SInt16 maxLen);
    void Dispose() override;

    void Send(UInt32 addr, const void* data, UInt16 len, UInt16 ddpType) override;
    CSocket* Receive() override;
    void AddWaits(XWaitSet& wait) override;

protected:
    ~CDDPSocketX() override = default;

    XSocketDDP* itsDDP = nullptr;
};
