/*
 * Gives sockets their shared packet fields and buffer, and a poll loop that broadcasts whatever
 * the virtual Receive returns; the other virtuals are plain defaults, so a subclass overrides just
 * what it supports.
 */
#include "CSocket.h"

#include "XMemory.h"
#include "XWaitSet.h"

void CSocket::ISocket(SInt32 maxPktLen, SocketType type) {
    XAssert(maxPktLen > 0);
    itsPktLen = 0;
    itsSource = 0;
    itsRTT = 0;
    itsTimestamp.SetInvalid();
    itsPktType = 0;
    itsMaxPktLen = maxPktLen;
    // The log and identifier are wiped here, so set them after ISocket, not before.
    itsSocketLog = nullptr;
    itsSocketID = 0;
    itsSocketType = type;
    switch (type) {
        case kATDDPSocket: itsNodeAddrType = kAppleTalkTransport; break;
        case kIPUDPSocket:
        case kIPICMPSocket: itsNodeAddrType = kIPTransport; break;
        default: itsNodeAddrType = kNoTransport; break;
    }
    ICollaborator();
    itsPkt = reinterpret_cast<unsigned char*>(XNewPtrClear(maxPktLen));
    XThrowIfNULL(itsPkt);
}

void CSocket::Dispose() {
    XForgetPtr(&itsPkt);
    CCollaborator::Dispose();
}

void CSocket::Send(UInt32, const void*, UInt16, UInt16) {}

CSocket* CSocket::Receive() { return nullptr; }

UInt32 CSocket::TakeDropCount() { return 0; }

void CSocket::Poll() {
    // With 100 datagrams waiting, 76 are broadcast and the other 24 are not read before the next
    // Poll.
    for (SInt32 delivered = 0; delivered < kMaxDatagramsPerPoll; ++delivered) {
        CSocket* holder = Receive();
        if (holder == nullptr) break;
        BroadcastChange(kSocketDataReceived, holder);
    }
}

UInt16 CSocket::GetSocketPortNum() { return 0; }

Boolean CSocket::IsUnreachable() { return FALSE; }

void CSocket::AddMulticastIPAddr(UInt32) {}
void CSocket::DropMulticastIPAddr(UInt32) {}

CSocket* CSocket::GetImplementation() { return this; }

void CSocket::AddWaits(XWaitSet& wait) { wait.WakeSoon(); }
