#include "CUDPSocket.h"

#include "XSocketUDP.h"
#include "XWaitSet.h"

void CUDPSocketX::IUDPSocket(UInt16 port, SInt16) {
    itsUDP = nullptr;
    ISocket(kUDPPacketBufferLength, kIPUDPSocket);
    itsUDP = new (std::nothrow) XSocketUDP;
    XThrowIfNULL(itsUDP);
    // A failed open leaves itsUDP closed but owned; Dispose deletes it.
    itsUDP->Open(port);
}

void CUDPSocketX::Dispose() {
    delete itsUDP;
    itsUDP = nullptr;
    CUDPSocket::Dispose();
}

void CUDPSocketX::Send(UInt32 addr, const void* data, UInt16 len, UInt16 port) {
    XAssert(itsUDP);
    itsUDP->Send(addr, port, data, len);
}

CSocket* CUDPSocketX::Receive() {
    XAssert(itsUDP);
    UInt32 addr = 0;
    UInt16 port = 0;
    if (itsUDP->ReceiveUnreachable(&addr, &port)) {
        // As the Open Transport socket gives it: no data, the destination
        // that failed as the source, its port as the packet type.
        itsUnreachable = TRUE;
        itsPktLen = 0;
        itsSource = addr;
        itsPktType = port;
        itsTimestamp.SetCurrentTime();
        return this;
    }
    XTimeStamp when;
    SInt32 n = itsUDP->Receive(&addr, &port, itsPkt, itsMaxPktLen, &when);
    if (n < 0) return nullptr;
    itsUnreachable = FALSE;
    itsPktLen = n;
    itsPktType = port;
    itsSource = addr;
    itsTimestamp = when;
    return this;
}

UInt16 CUDPSocketX::GetSocketPortNum() {
    XAssert(itsUDP);
    return itsUDP->GetLocalPort();
}

void CUDPSocketX::AddMulticastIPAddr(UInt32 group) {
    XAssertText(group != 0, "ipAddr != 0");
    itsUDP->AddMulticast(group);
}

UInt32 CUDPSocketX::TakeDropCount() { return itsUDP ? itsUDP->TakeDropCount() : 0; }

void CUDPSocketX::DropMulticastIPAddr(UInt32 group) {
    XAssertText(group != 0, "ipAddr != 0");
    itsUDP->DropMulticast(group);
}

void CUDPSocketX::AddWaits(XWaitSet& wait) {
    if (itsUDP == nullptr) return;
    // Held datagrams are work now, whatever the descriptor says.
    if (itsUDP->HasHeld()) wait.WakeNow();
    wait.AddDescriptor(itsUDP->GetSocketID(), POLLIN, itsUDP->GetReadiness());
}
