// The AppleTalk DDP socket of the server core over an Open Transport "ddp"
// endpoint (OTSocket): the alternative to CDDPSocketX that no factory
// makes. Packet buffer 586 bytes.
//
// On the Mac an endpoint bound with a DDP type sends and receives that
// type only, so a socket opened one more endpoint on its socket number for
// each new type it sent (at most four). The stand-in's endpoints carry the
// type in each datagram's address and receive every type, so one endpoint
// serves all of them. IDDPSocket raises the endpoint's error (native DDP
// is refused on this platform unless DDP over UDP is switched on; see
// XSocketDDP); a send error goes to the debug output.
#pragma once

#include "CDDPSocket.h"

class OTSocket;

class CDDPSocketOT : public CDDPSocket {
public:
    enum : SInt32 { kDDPPacketBufferLength = 586 };

    void IDDPSocket(SInt16 socketNumber, SInt16 maxLen);
    void Dispose() override;

    void Send(UInt32 addr, const void* data, UInt16 len, UInt16 ddpType) override;
    CSocket* Receive() override;

protected:
    ~CDDPSocketOT() override = default;

private:
    OTSocket* itsEndpoint = nullptr;
};
