/*
 * Sends echo requests and turns what comes back into packet fields. Send either notes a loop-back
 * request in the object or passes data and identifier to the implementation. Receive hands out one
 * result per call: first the noted loop-back answer, then a held unreachable report, then a real
 * reply.
 */
#include "CICMPSocket.h"

#include "CNetSocketFactory.h"
#include "CNetworkServices.h"
#include "CSocketEnvelope.h"
#include "ICMPSocket.h"
#include "XWaitSet.h"

Boolean CICMPSocket::cICMPLoopback = TRUE;

void CICMPSocket::IICMPSocket() {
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
    itsUnreachable = FALSE;
    if (itsLoopbackAddr != 0) {
        itsSource = itsLoopbackAddr;
        itsPktType = itsLoopbackID;
        itsPktLen = 0;
        itsRTT = 0;
        // The address doubles as the pending flag, so clearing it makes the answer come out only
        // once.
        itsLoopbackAddr = 0;
        itsLoopbackID = 0;
        return this;
    }
    UInt32 addr = 0;
    UInt16 id = 0;
    UInt32 rtt = 0;
    // Reports read on the way to a reply wait for the next turn; those of a
    // turn without replies go out at once.
    if (TakeUnreachable()) return this;
    if (!itsImpl->Receive(addr, id, rtt)) return TakeUnreachable() ? this : nullptr;
    itsPktLen = 0;
    itsSource = addr;
    itsPktType = id;
    itsRTT = SInt32(rtt);
    return this;
}

Boolean CICMPSocket::TakeUnreachable() {
    CSocketEnvelope* udp = CNetworkServices::GetUDPSocket();
    UInt32 destination = 0;
    UInt16 sourcePort = 0, destinationPort = 0;
    // Each pass consumes a report, so those that do not match are discarded; with no shared UDP
    // socket that is all of them.
    while (itsImpl->TakeUnreachable(destination, sourcePort, destinationPort)) {
        // Other programs' datagrams, and the other sockets', are not ours
        // to report.
        if (udp == nullptr || sourcePort != udp->GetSocketPortNum()) continue;
        itsUnreachable = TRUE;
        itsPktLen = 0;
        itsSource = destination;
        itsPktType = destinationPort;
        itsRTT = 0;
        return TRUE;
    }
    return FALSE;
}

void CICMPSocket::AddWaits(XWaitSet& wait) {
    // Held results already sit in memory, so waiting on the descriptor alone could sleep past
    // them.
    if (itsLoopbackAddr != 0 || itsImpl->HasHeldReports()) wait.WakeNow();
    int fd = itsImpl->GetDescriptor();
    // Without a descriptor there is nothing to poll, so the wait is asked to end soon instead.
    if (fd < 0)
        wait.WakeSoon();
    else
        wait.AddDescriptor(fd, POLLIN, itsImpl->GetReadiness());
}
