/*
 * Presents one socket through the CNetStream interface, turning its state, byte counts and
 * exceptions into what stream callers expect. Init has to run first: most methods assert that the
 * socket exists, while Result, Release, GetAcceptError and AddWaits also cope without one. Connect
 * opens the socket either way, Read and Write move the data, and AddWaits maps the socket's state
 * to what the main loop waits for.
 */
#include "CStreamX.h"

#include <new>

#include "UString.h"
#include "XSocketInterfaces.h"
#include "XSocketTCP.h"
#include "XWaitSet.h"

CNetStream* CStreamX::Init() {
    itsTCP = new (std::nothrow) XSocketTCP;
    XThrowIfNULL(itsTCP);
    itsResult = 0;
    return CNetStream::Init();
}

void CStreamX::Dispose() {
    // Deleting a null pointer does nothing, so this also works after an Init that failed to
    // allocate. The pointer is cleared so that a later Result or Release finds no socket instead
    // of a deleted one.
    delete itsTCP;
    itsTCP = nullptr;
    CNetStream::Dispose();
}

SInt16 CStreamX::Result() {
    // A stored result wins over the socket's own error.
    if (itsResult != 0 || itsTCP == nullptr) return itsResult;
    return SInt16(itsTCP->GetConnectError());
}

Boolean CStreamX::Connected() {
    XAssert(itsTCP);
    return itsTCP->IsConnected();
}

Boolean CStreamX::Disconnected() {
    XAssert(itsTCP);
    return itsTCP->IsDisconnected();
}

Boolean CStreamX::OnceConnected() {
    XAssert(itsTCP);
    return itsTCP->WasConnected();
}

UInt32 CStreamX::LocalAddr() {
    XAssert(itsTCP);
    UInt32 address = itsTCP->GetLocalAddress();
    if (address == 0) {
        UInt32 netmask;
        XSocketInterfaces::GetIPAddress(&address, &netmask);
    }
    return address;
}

UInt16 CStreamX::LocalPort() {
    XAssert(itsTCP);
    return itsTCP->GetLocalPort();
}

UInt32 CStreamX::RemoteAddr() {
    XAssert(itsTCP);
    return itsTCP->GetRemoteAddress();
}

UInt16 CStreamX::RemotePort() {
    XAssert(itsTCP);
    return itsTCP->GetRemotePort();
}

SInt16 CStreamX::Connect(const char* host, UInt16 port, Boolean active, SInt32) {
    XAssert(itsTCP);
    try {
        if (active) {
            Str255 name;
            // The socket takes a length-prefixed string, which holds at most 255 characters. A
            // passive open needs only the port and ignores host.
            UString::CopyCStringToP(host, name, 255);
            itsTCP->Open(name, port);
        } else {
            itsTCP->Open(port);
        }
    } catch (...) {
        XCatchLog();
        return SInt16(XCaughtException());
    }
    return 0;
}

SInt16 CStreamX::Read(void* buffer, SInt32* len) {
    XAssert(itsTCP);
    // On entry *len is the room in the buffer, on return the bytes read; a negative count is given
    // as 0.
    SInt32 n = itsTCP->Read(buffer, *len);
    *len = n < 0 ? 0 : n;
    return 0;
}

SInt16 CStreamX::Write(const void* data, SInt32 len, Boolean flag) {
    XAssert(itsTCP);
    // The socket's last argument has the opposite sense of flag, so the negation has to stay.
    itsTCP->Write(data, len, !flag);
    return 0;
}

SInt16 CStreamX::Disconnect() {
    XAssert(itsTCP);
    itsTCP->Close();
    return 0;
}

SInt16 CStreamX::Release() {
    // The socket is closed but stays allocated; only Dispose deletes it.
    if (itsTCP != nullptr) itsTCP->Close();
    return 0;
}

Boolean CStreamX::IsWriting() {
    XAssert(itsTCP);
    return !itsTCP->CanWrite();
}

void CStreamX::GetTCPState(unsigned char* text) {
    XAssert(itsTCP);
    UString::Print(text, "GetTCPState()");
}

UInt32 CStreamX::GetConnectMilliseconds() {
    XAssert(itsTCP);
    return itsTCP->GetMillisecsConnecting();
}

UInt32 CStreamX::GetActiveMilliseconds() {
    XAssert(itsTCP);
    return itsTCP->GetMillisecsConnected();
}

SInt32 CStreamX::GetAcceptError() { return itsTCP != nullptr ? itsTCP->GetAcceptError() : 0; }

void CStreamX::AddWaits(XWaitSet& wait, Boolean opening) {
    if (itsTCP == nullptr) return;
    int fd = itsTCP->GetSocketID();
    XReadiness* readiness = itsTCP->GetReadiness();
    switch (itsTCP->GetState()) {
        case XSocketTCP::kLookupIssued:
            // The answer comes on a worker thread, which has no descriptor.
            wait.WakeSoon();
            break;
        case XSocketTCP::kConnectIssued:
            // A connect in progress reports its end by making the descriptor writable.
            wait.AddDescriptor(fd, POLLOUT, readiness);
            break;
        case XSocketTCP::kSocketConnected:
            // A listening worker is handed its connection by the master.
            if (opening) wait.WakeNow();
            // Writability is asked for only while output is buffered. An idle connection is nearly
            // always writable, so asking regardless would keep the loop from sleeping.
            wait.AddDescriptor(fd, itsTCP->GetWriteBufferLength() > 0 ? POLLIN | POLLOUT : POLLIN, readiness);
            break;
        case XSocketTCP::kListenMaster:
            // A client queued for a worker not yet opened waits for the
            // server's refill, which names its own wake.
            if (itsTCP->WaitsForClients()) wait.AddDescriptor(fd, POLLIN, readiness);
            break;
        case XSocketTCP::kSocketDisconnected:
            // A peer that only ended its sending side may still take the
            // rest of a reply.
            if (itsTCP->GetWriteBufferLength() > 0) {
                // POLLIN is left out because a peer that ended its sending side leaves the
                // descriptor readable for good.
                wait.AddDescriptor(fd, POLLOUT, readiness);
                break;
            }
            wait.WakeNow();
            break;
        case XSocketTCP::kConnectFailed:
        case XSocketTCP::kSocketClosed:
            wait.WakeNow();
            break;
        case XSocketTCP::kSocketInited:
        case XSocketTCP::kListenWorker:
            break;
    }
}
