/*
 * Sends and receives UDP datagrams through an OTSocket that this object owns from IUDPSocket until
 * Dispose. IUDPSocket must come first, since the other calls assert that the socket exists.
 * Receive runs Open Transport, then fills this object's packet fields from either an error report
 * or a datagram and returns the object itself, so one result must be used before the next call.
 */
#include "CUDPSocketOT.h"

#include <cstring>
#include <new>

#include "CSocketLog.h"
#include "OTSocket.h"
#include "XDateTime.h"

void CUDPSocketOT::IUDPSocket(UInt16 port, SInt16) {
    // Cleared before anything below can throw, so that Dispose then deletes a null pointer.
    itsSocket = nullptr;
    itsRequestedPort = port;
    ISocket(kUDPPacketBufferLength, kIPUDPSocket);
    InetAddress want;
    OTInitInetAddress(&want, port, 0);
    itsSocket = new (std::nothrow) OTSocket(kUDPName, nullptr, &want, sizeof(want));
    XThrowIfNULL(itsSocket);
    // A failed open leaves the OTSocket owned; Dispose deletes it.
    XThrowIfError(itsSocket->WaitUntilBound());
}

void CUDPSocketOT::Dispose() {
    delete itsSocket;
    itsSocket = nullptr;
    CUDPSocket::Dispose();
}

void CUDPSocketOT::Send(UInt32 addr, const void* data, UInt16 len, UInt16 port) {
    XAssert(itsSocket);
    InetAddress to;
    OTInitInetAddress(&to, port, addr);
    OSStatus err = itsSocket->Send(&to, sizeof(to), data, len);
    if (err != kOTNoError && err != kHostDownError) LogSendError(err);
}

void CUDPSocketOT::LogSendError(SInt32 error) {
    // A socket that cannot send fails on every datagram: one line per tick
    // is enough to say so.
    const UInt32 now = XTickCount();
    // itsLogged covers the first error: itsLastLogTick starts at 0, which could equal the current
    // tick.
    if (itsLogged && now == itsLastLogTick) return;
    itsLogged = TRUE;
    itsLastLogTick = now;
    // This code means that an event is pending on the endpoint; OTLook tells which.
    if (error == kOTLookErr) {
        const SInt32 look = OTLook(itsSocket->GetEndpoint());
        if (itsSocketLog != nullptr)
            itsSocketLog->Printf("kOTLookErr sending udp packet. (OTLook() = 0x%lx)", look);
        else
            gDebug->Printf("kOTLookErr sending udp packet. (OTLook() = 0x%lx)\r", look);
    } else if (itsSocketLog != nullptr) {
        itsSocketLog->Printf("Error sending udp packet. (Err = %ld)", error);
    } else {
        gDebug->Printf("Error sending udp packet. (Err = %ld)\r", error);
    }
}

CSocket* CUDPSocketOT::Receive() {
    XAssert(itsSocket);
    OTIdle();
    InetAddress from = {};
    UInt32 fromLen = 0;
    SInt32 error = 0;
    // One report is taken per call, so with two queued a datagram is read on the third call at the
    // earliest.
    if (itsSocket->ReceiveError(&from, &fromLen, &error)) {
        itsUnreachable = TRUE;
        itsPktLen = 0;
        // An address shorter than an InetAddress is not used; source and port become 0.
        itsSource = fromLen >= sizeof(from) ? from.fHost : 0;
        itsPktType = fromLen >= sizeof(from) ? from.fPort : 0;
        itsTimestamp.SetCurrentTime();
        return this;
    }
    UInt32 len = 0;
    if (itsSocket->Receive(&from, &fromLen, itsPkt, UInt32(itsMaxPktLen), &len) != kOTNoError) return nullptr;
    itsUnreachable = FALSE;
    itsPktLen = SInt32(len);
    itsSource = from.fHost;
    itsPktType = from.fPort;
    itsTimestamp.SetCurrentTime();
    return this;
}

UInt16 CUDPSocketOT::GetSocketPortNum() {
    XAssert(itsSocket);
    UInt32 len = 0;
    const UInt8* assigned = itsSocket->GetAssignedAddress(&len);
    if (len < sizeof(InetAddress)) return itsRequestedPort;
    InetAddress a;
    // Copied because the bytes need not be aligned for an InetAddress.
    std::memcpy(&a, assigned, sizeof(a));
    return a.fPort;
}

void CUDPSocketOT::AddMulticastIPAddr(UInt32 group) {
    XAssertText(group != 0, "ipAddr != 0");
    XAssert(itsSocket);
    XThrowIfError(itsSocket->AddMulticast(group));
}

void CUDPSocketOT::DropMulticastIPAddr(UInt32 group) {
    XAssertText(group != 0, "ipAddr != 0");
    XAssert(itsSocket);
    XThrowIfError(itsSocket->DropMulticast(group));
}
