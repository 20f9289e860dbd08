/*
 * Sends and receives DDP datagrams through a single OTSocket, which IDDPSocket must create and
 * bind before Send or Receive is called; Receive fills the packet fields of this object itself.
 */
#include "CDDPSocketOT.h"

#include <cstring>
#include <new>

#include "OTSocket.h"

void CDDPSocketOT::IDDPSocket(SInt16 socketNumber, SInt16) {
    itsSocket = 0;
    itsEndpoint = nullptr;
    ISocket(kDDPPacketBufferLength, kATDDPSocket);
    DDPAddress want;
    OTInitDDPAddress(&want, 0, 0, UInt8(socketNumber & 0xFF), 0);
    itsEndpoint = new (std::nothrow) OTSocket(kDDPName, nullptr, &want, sizeof(want));
    XThrowIfNULL(itsEndpoint);
    XThrowIfError(itsEndpoint->WaitUntilBound());
    UInt32 len = 0;
    const UInt8* assigned = itsEndpoint->GetAssignedAddress(&len);
    DDPAddress bound = {};
    // An address too short to hold a DDP one leaves the number at 0, which the assertion below
    // reports.
    if (len >= sizeof(bound)) std::memcpy(&bound, assigned, sizeof(bound));
    itsSocket = bound.fSocket;
    XAssertText(itsSocket != 0, "itsSocket != 0");
}

void CDDPSocketOT::Dispose() {
    delete itsEndpoint;
    itsEndpoint = nullptr;
    CDDPSocket::Dispose();
}

void CDDPSocketOT::Send(UInt32 addr, const void* data, UInt16 len, UInt16 ddpType) {
    XAssert(itsEndpoint);
    DDPAddress to;
    // addr packs network, node and socket: 0x00010203 is network 1, node 2, socket 3.
    OTInitDDPAddress(&to, UInt16(addr >> 16), UInt8(addr >> 8), UInt8(addr), UInt8(ddpType));
    OSStatus err = itsEndpoint->Send(&to, sizeof(to), data, len);
    if (err != kOTNoError) gDebug->Printf("CDDPSocketOT::Send - error = %ld\r", err);
}

CSocket* CDDPSocketOT::Receive() {
    XAssert(itsEndpoint);
    OTIdle();
    DDPAddress from = {};
    UInt32 fromLen = 0;
    UInt32 len = 0;
    if (itsEndpoint->Receive(&from, &fromLen, itsPkt, UInt32(itsMaxPktLen), &len) != kOTNoError) return nullptr;
    itsPktLen = SInt32(len);
    itsSource = UInt32(from.fNetwork) << 16 | UInt32(from.fNodeID) << 8 | from.fSocket;
    itsPktType = from.fDDPType;
    itsTimestamp.SetCurrentTime();
    // The packet lies in this object's own buffer, so the caller has to be done with it before the
    // next Receive.
    return this;
}
