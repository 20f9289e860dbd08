/*
 * Forwards socket calls to an inner socket that is swapped between an inert one and a real one.
 * The first Send, or a direct call, runs CreateRealSocket, which picks a TryToCreate method by
 * protocol. That method takes a socket from the factory and opens it; on failure it reports a
 * kind, disposes of the socket and returns NULL. itsOpened records that an attempt was made, not
 * that it succeeded, and CloseRealSocket clears it to permit another.
 */
#include "CSocketEnvelope.h"

#include "CDDPSocket.h"
#include "CICMPSocket.h"
#include "CNetSocketFactory.h"
#include "CNullSocket.h"
#include "CSocketLog.h"
#include "CUDPSocket.h"

// ---------------------------------------------------------------------------
// Construction

void CSocketEnvelope::ISocketEnvelope(SocketProto proto, UInt16 port) {
    // Cleared first because ISocket can raise before the null socket exists. The one-byte buffer
    // made there stays unused: datagrams land in the inner socket's own.
    itsImpl = nullptr;
    ISocket(1, kNoSocketType);
    itsProto = proto;
    itsPort = port;
    itsOpened = FALSE;
    itsSocketError = nullptr;
    itsImpl = New<CNullSocket>(&CNullSocket::INullSocket);
}

void CSocketEnvelope::Dispose() {
    CObject::ForgetCObject(&itsImpl);
    CSocket::Dispose();
}

// ---------------------------------------------------------------------------
// The front

void CSocketEnvelope::Send(UInt32 addr, const void* data, UInt16 len, UInt16 selector) {
    XAssert(itsImpl);
    if (!itsOpened) CreateRealSocket();
    itsImpl->Send(addr, data, len, selector);
}

CSocket* CSocketEnvelope::Receive() {
    XAssert(itsImpl);
    return itsImpl->Receive();
}

UInt16 CSocketEnvelope::GetSocketPortNum() { return itsImpl ? itsImpl->GetSocketPortNum() : 0; }

void CSocketEnvelope::AddMulticastIPAddr(UInt32 group) {
    if (group == 0) return;
    XAssert(itsImpl);
    // Neither opens the socket nor remembers the group: while the null socket is in place the join
    // vanishes without an error, so open first, and join again after a close and reopen.
    itsImpl->AddMulticastIPAddr(group);
}

void CSocketEnvelope::DropMulticastIPAddr(UInt32 group) {
    if (group == 0) return;
    XAssert(itsImpl);
    itsImpl->DropMulticastIPAddr(group);
}

CSocket* CSocketEnvelope::GetImplementation() { return itsImpl ? itsImpl->GetImplementation() : nullptr; }

void CSocketEnvelope::AddWaits(XWaitSet& wait) {
    if (itsImpl) itsImpl->AddWaits(wait);
}

// ---------------------------------------------------------------------------
// Opening and closing the real socket

void CSocketEnvelope::CreateRealSocket() {
    XAssert(itsImpl);
    if (itsOpened) return;
    CSocket* real = nullptr;
    switch (itsProto) {
        case kSocketProtoDDP: real = TryToCreateAT_DDP(itsPort); break;
        case kSocketProtoUDP: real = TryToCreateIP_UDP(itsPort); break;
        case kSocketProtoICMP: real = TryToCreateIP_ICMP(); break;
        default: XImpossible();
    }
    if (real) {
        // The null socket goes only once a real one exists, so a failed attempt leaves itsImpl
        // usable.
        CObject::ForgetCObject(&itsImpl);
        itsImpl = real;
        // Copied at opening only: a log or identifier set on the envelope later does not reach
        // this socket.
        itsImpl->SetSocketLog(itsSocketLog);
        itsImpl->SetSocketID(itsSocketID);
    } else {
        LogSocketFailure();
    }
    // Also after a failure: the envelope stays quiet until it is closed.
    itsOpened = TRUE;
}

void CSocketEnvelope::CloseRealSocket() {
    XAssert(itsImpl);
    if (!itsOpened) return;
    // After a failed attempt this swaps one null socket for another; what counts then is the
    // cleared flag, which lets the next Send try again.
    CObject::ForgetCObject(&itsImpl);
    itsImpl = New<CNullSocket>(&CNullSocket::INullSocket);
    itsOpened = FALSE;
}

CSocket* CSocketEnvelope::TryToCreateAT_DDP(UInt16 port) {
    CDDPSocketX* s = CNetSocketFactory::CreateDDPSocket();
    if (s == nullptr) {
        ReportError(0, kSocketErrorNoDDP);
        return nullptr;
    }
    try {
        s->IDDPSocket(SInt16(port), 32767);
    } catch (...) {
        SInt32 code = XCaughtException();
        XCatchLog();
        // itsOpened is still FALSE while the reporter runs, so a reporter that sends through this
        // envelope would start another attempt.
        ReportError(code, kSocketErrorDDPOpen);
        s->Dispose();
        return nullptr;
    }
    return s;
}

CSocket* CSocketEnvelope::TryToCreateIP_UDP(UInt16 port) {
    CUDPSocketX* s = CNetSocketFactory::CreateUDPSocket();
    if (s == nullptr) {
        ReportError(0, kSocketErrorNoIP);
        return nullptr;
    }
    try {
        s->IUDPSocket(port, 5000);
    } catch (...) {
        SInt32 code = XCaughtException();
        XCatchLog();
        SocketError kind = kSocketErrorUDPOpen;
        // The order decides: -3221 means no IP whatever the port, and port 0 is tested before the
        // rest because no particular port was asked for. So -3212 gives kSocketErrorUDPPermission
        // for port 162 but kSocketErrorUDPOpen for port 0.
        if (code == kErrInvalidArgument)
            kind = kSocketErrorNoIP;
        else if (port == 0)
            kind = kSocketErrorUDPOpen;
        else if (code == kErrAddressInUse)
            kind = kSocketErrorUDPInUse;
        else if (code == kErrAccessDenied)
            kind = kSocketErrorUDPPermission;
        ReportError(code, kind);
        s->Dispose();
        return nullptr;
    }
    return s;
}

CSocket* CSocketEnvelope::TryToCreateIP_ICMP() {
    CICMPSocket* s = CNetSocketFactory::CreateICMPSocket();
    if (s == nullptr) {
        ReportError(0, kSocketErrorNoICMP);
        return nullptr;
    }
    try {
        s->IICMPSocket();
    } catch (...) {
        SInt32 code = XCaughtException();
        XCatchLog();
        // Refused permission is recognised by -3200 here, where the UDP mapping tests for -3212.
        ReportError(code, code == kErrNotPermitted ? kSocketErrorICMPPermission : kSocketErrorICMPOpen);
        s->Dispose();
        return nullptr;
    }
    return s;
}

// ---------------------------------------------------------------------------
// Reporting

void CSocketEnvelope::ReportError(SInt32 code, SocketError kind) {
    if (itsSocketError) itsSocketError->ReportError(this, code, kind);
}

void CSocketEnvelope::LogSocketFailure() {
    if (itsSocketLog)
        itsSocketLog->Printf("Start-up error:  Could not open %#s port %u.", GetSocketTypeStr(itsProto), itsPort);
}

const unsigned char* CSocketEnvelope::GetSocketTypeStr(SocketProto proto) {
    switch (proto) {
        case kSocketProtoDDP: return "DDP"_p;
        case kSocketProtoUDP: return "UDP"_p;
        case kSocketProtoICMP: return "ICMP"_p;
    }
    return "?"_p;
}
