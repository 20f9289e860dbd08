/*
 * Passes stream calls on to one XSocketSSL, which Init makes and Dispose deletes; Disconnect and
 * Release only close it. Init has to come first: most calls assert that the socket exists, while
 * Release, IsWriting, GetAcceptError and AddWaits also cope without one. Connect opens the socket
 * outward or as a listener, and Read and Write then move the data.
 */
#include "CStreamSSL.h"

#include <new>

#include "CNodeAddr.h"
#include "UString.h"
#include "XSocketInterfaces.h"
#include "XSocketSSL.h"
#include "XWaitSet.h"

CNetStream* CStreamSSL::Init() {
    itsSSL = new (std::nothrow) XSocketSSL;
    // The nothrow new gives null when memory is short; thrown here, that keeps the base Init from
    // running without a socket.
    XThrowIfNULL(itsSSL);
    itsResult = 0;
    return CNetStream::Init();
}

void CStreamSSL::Dispose() {
    delete itsSSL;
    itsSSL = nullptr;
    CNetStream::Dispose();
}

Boolean CStreamSSL::Connected() {
    XAssertText(itsSSL, "itsSSL");
    return itsSSL->IsConnected();
}

Boolean CStreamSSL::Disconnected() {
    XAssertText(itsSSL, "itsSSL");
    return itsSSL->IsDisconnected();
}

UInt32 CStreamSSL::LocalAddr() {
    XAssertText(itsSSL, "itsSSL");
    UInt32 address = itsSSL->GetLocalAddress();
    // With 0 the socket has no definite local address to report, so an interface address stands in
    // for it. The netmask is not used.
    if (address == 0) {
        UInt32 netmask;
        XSocketInterfaces::GetIPAddress(&address, &netmask);
    }
    return address;
}

UInt16 CStreamSSL::LocalPort() {
    XAssertText(itsSSL, "itsSSL");
    return itsSSL->GetLocalPort();
}

UInt32 CStreamSSL::RemoteAddr() {
    XAssertText(itsSSL, "itsSSL");
    return itsSSL->GetRemoteAddress();
}

UInt16 CStreamSSL::RemotePort() {
    XAssertText(itsSSL, "itsSSL");
    return itsSSL->GetRemotePort();
}

SInt16 CStreamSSL::Connect(const char* host, UInt16 port, Boolean active, SInt32) {
    XAssertText(itsSSL, "itsSSL");
    try {
        if (active) {
            UInt32 address = 0;
            if (host == nullptr || !CNodeAddr::IsIPAddress(host, &address)) return kErrParam;
            itsSSL->Open(address, port);
        } else {
            itsSSL->Open(port);
        }
    } catch (...) {
        XCatchLog();
        return SInt16(XCaughtException());
    }
    return 0;
}

SInt16 CStreamSSL::Read(void* buffer, SInt32* len) {
    XAssertText(itsSSL, "itsSSL");
    // *len goes in as the size of the buffer and comes out as the bytes read. A negative count
    // becomes 0 and the result stays 0, so the end of a connection shows in Disconnected, not
    // here.
    SInt32 n = itsSSL->Read(buffer, *len);
    *len = n < 0 ? 0 : n;
    return 0;
}

SInt16 CStreamSSL::Write(const void* data, SInt32 len, Boolean) {
    XAssertText(itsSSL, "itsSSL");
    itsSSL->Write(data, len);
    return 0;
}

SInt16 CStreamSSL::Disconnect() {
    XAssertText(itsSSL, "itsSSL");
    itsSSL->Close();
    return 0;
}

SInt16 CStreamSSL::Release() {
    if (itsSSL != nullptr) itsSSL->Close();
    return 0;
}

Boolean CStreamSSL::IsWriting() { return itsSSL != nullptr && !itsSSL->CanWrite(); }

void CStreamSSL::GetTCPState(unsigned char* text) {
    XAssertText(itsSSL, "itsSSL");
    UString::Print(text, "GetTCPState() - SSL");
}

UInt32 CStreamSSL::GetConnectMilliseconds() {
    XAssertText(itsSSL, "itsSSL");
    return itsSSL->GetMillisecsConnecting();
}

UInt32 CStreamSSL::GetActiveMilliseconds() {
    XAssertText(itsSSL, "itsSSL");
    return itsSSL->GetMillisecsConnected();
}

SInt32 CStreamSSL::GetAcceptError() { return itsSSL != nullptr ? itsSSL->GetAcceptError() : 0; }

void CStreamSSL::AddWaits(XWaitSet& wait, Boolean) {
    if (itsSSL != nullptr) wait.AddDescriptor(itsSSL->GetSocketID());
    wait.WakeSoon();
}
