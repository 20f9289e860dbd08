// The UDP socket of the server core over an Open Transport "udp" endpoint
// (OTSocket): the alternative to CUDPSocketX that no factory makes.
//
// Unlike the BSD socket it reports destinations that were unreachable: a
// Receive first hands out a queued report (IsUnreachable true, length 0,
// source the destination that failed, packet type its port), and only
// then a datagram (IsUnreachable false), time-stamped with the time of
// day when it is read. Packet buffer 1600 bytes. IUDPSocket raises the
// endpoint's open or bind error. A failed send goes to the socket log (the
// debug output without one), at most one line per tick, except the
// host-down error -3263, which is common and says nothing new.
#pragma once

#include "CUDPSocket.h"

class OTSocket;

class CUDPSocketOT : public CUDPSocket {
public:
    enum : SInt32 { kUDPPacketBufferLength = 1600 };
    enum : SInt32 { kHostDownError = -3263 };

    void IUDPSocket(UInt16 port, SInt16 maxLen);
    void Dispose() override;

    void Send(UInt32 addr, const void* data, UInt16 len, UInt16 port) override;
    CSocket* Receive() override;
    // The port the bind gave, else the one asked for.
    UInt16 GetSocketPortNum() override;
    void AddMulticastIPAddr(UInt32 group) override;
    void DropMulticastIPAddr(UInt32 group) override;

    OTSocket* GetOTSocket() const { return itsSocket; }

protected:
    ~CUDPSocketOT() override = default;

private:
    void LogSendError(SInt32 error);

    OTSocket* itsSocket = nullptr;
    UInt16 itsRequestedPort = 0;
    UInt32 itsLastLogTick = 0;
    Boolean itsLogged = FALSE;
};
