/*
 * Sends ICMP echo requests through a platform implementation and reports replies in the socket's
 * own fields. Requests to 127.0.0.x stay off the network: Send notes the address and id, and the
 * next Receive returns them as a reply.
 */
#include "CICMPSocket.h"

#include "CNetSocketFactory.h"
#include "ICMPSocket.h"

Boolean CICMPSocket::cICMPLoopback = TRUE;

void CICMPSocket::IICMPSocket() {
    // Cleared first, so that Dispose deletes null if set-up stops before the implementation
    // exists.
    itsImpl = nullptr;
    itsLoopbackAddr = 0;
    itsLoopbackID = 0;
    ISocket(1, kIPICMPSocket);
    itsImpl = CNetSocketFactory::CreateICMPSocketImplementation();
    XThrowIfNULL(itsImpl);
    XThrowIfError(itsImpl->GetError());
}

void CICMPSocket::Dispose() {
    delete itsImpl;
    itsImpl = nullptr;
    CSocket::Dispose();
}

void CICMPSocket::Send(UInt32 addr, const void* data, UInt16 len, UInt16 id) {
    if ((addr >> 8) == 0x7F0000) {
        if (cICMPLoopback) {
            itsLoopbackAddr = addr;
            itsLoopbackID = id;
        }
        return;
    }
    if (itsImpl->SetEchoData(data, len) != 0) {
        gDebug->Printf("CICMPSocket::Failed to set echo data!\r");
        return;
    }
    if (!itsImpl->Send(addr, id)) {
        Str255 text;
        CNodeAddr::IP2String(addr, text);
        gDebug->Printf("CICMPSocket::Failed to send ICMP echo request to %#s\r", text);
    }
}

CSocket* CICMPSocket::Receive() {
    // A non-zero address marks a waiting loopback reply; clearing it delivers that reply once,
    // with round-trip time 0.
    if (itsLoopbackAddr != 0) {
        itsSource = itsLoopbackAddr;
        itsPktType = itsLoopbackID;
        itsPktLen = 0;
        itsRTT = 0;
        itsLoopbackAddr = 0;
        itsLoopbackID = 0;
        return this;
    }
    UInt32 addr = 0;
    UInt16 id = 0;
    UInt32 rtt = 0;
    if (!itsImpl->Receive(addr, id, rtt)) return nullptr;
    itsPktLen = 0;
    itsSource = addr;
    itsPktType = id;
    itsRTT = SInt32(rtt);
    return this;
}
