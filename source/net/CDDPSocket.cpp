/*
 * Carries packets between the CSocket interface and one owned XSocketDDP: IDDPSocket opens it,
 * Receive copies a datagram's details into the packet fields, and Dispose deletes it.
 */
#include "CDDPSocket.h"

#include "XSocketDDP.h"
#include "XWaitSet.h"

void CDDPSocketX::IDDPSocket(SInt16 socketNumber, SInt16) {
    itsSocket = 0;
    itsDDP = nullptr;
    ISocket(kDDPPacketBufferLength, kATDDPSocket);
    itsDDP = new (std::nothrow) XSocketDDP;
    XThrowIfNULL(itsDDP);
    // Only the low byte takes part: a request for 0x0180 opens 0x80.
    UInt32 local = itsDDP->Open(UInt8(socketNumber & 0xFF));
    itsSocket = SInt16(local & 0xFF);
    XAssertText(itsSocket != 0, "itsSocket");
}

void CDDPSocketX::Dispose() {
    delete itsDDP;
    itsDDP = nullptr;
    CDDPSocket::Dispose();
}

void CDDPSocketX::Send(UInt32 addr, const void* data, UInt16 len, UInt16 ddpType) {
    XAssert(itsDDP);
    itsDDP->Send(addr, UInt8(ddpType), data, len);
}

CSocket* CDDPSocketX::Receive() {
    XAssert(itsDDP);
    UInt32 addr = 0;
    UInt8 type = 0;
    XTimeStamp when;
    SInt32 n = itsDDP->Receive(&addr, &type, itsPkt, itsMaxPktLen, &when);
    // Leaving before the assignments keeps the previous packet's length, source and type in the
    // fields.
    if (n < 0) return nullptr;
    itsPktLen = n;
    itsSource = addr;
    itsPktType = type;
    itsTimestamp = when;
    return this;
}

void CDDPSocketX::AddWaits(XWaitSet& wait) {
    if (itsDDP) wait.AddDescriptor(itsDDP->GetSocketID());
}
