// One end of the local control socket.
#include "CLocalConnection.h"

#include <cerrno>
#include <cstring>

#include "CLocalServer.h"
#include "XPlatform.h"

void CLocalConnection::ILocalConnection(CLocalServer* server) {
    XAssert(server);
    ICollaborator();
    itsState = kNew;
    itsServer = server;
    itsBlockSecs = 0;
    itsDeadline = 0;
    itsRequestLength = 0;
}

// Reports no kDisconnected, so a server emptying its list gets no call back.
void CLocalConnection::Dispose() {
    itsSocket.Close();
    CCollaborator::Dispose();
}

void CLocalConnection::Listen(const char* path, UInt32 mode) {
    XAssert(path);
    itsSocket.Listen(path, mode);
    itsState = kListening;
}

void CLocalConnection::Poll() {
    if (itsState != kListening) return;
    if (itsSocket.IsConnected(0)) {
        // Set before the report, because the server may refuse the client and call Close from
        // inside it, and kClosed must then remain.
        itsState = kConnected;
        NotifyAccepted();
    }
}

// Bytes gather in itsRequest over several calls: "tq-wake" arriving as 3 bytes gives kReadWaiting,
// and the next 5, NUL included, make the length 8 and give kReadDone.
CLocalConnection::ReadResult CLocalConnection::ReadRequest(SInt32* error) {
    XAssert(error);
    XAssert(itsState == kConnected);
    *error = 0;
    while (itsRequestLength < kMaxRequest) {
        SInt32 got = itsSocket.ReadNow(itsRequest + itsRequestLength, UInt32(kMaxRequest - itsRequestLength));
        if (got == -EAGAIN || got == -EWOULDBLOCK) return kReadWaiting;
        if (got < 0) {
            *error = -got;
            return kReadFailed;
        }
        // An end without a NUL, or before any byte, also counts as done; the server's ParseRequest
        // then yields kReadError.
        if (got == 0) return kReadDone;  // the client ended its sending
        bool nul = memchr(itsRequest + itsRequestLength, '\0', size_t(got)) != nullptr;
        itsRequestLength += got;
        // A request ends at its NUL; what may follow is not waited for.
        if (nul) return kReadDone;
    }
    return kReadDone;
}

SInt32 CLocalConnection::Write(const char* text) {
    XAssert(text);
    UInt32 length = UInt32(strlen(text) + 1);
    SInt32 written = itsSocket.WriteNow(text, length);
    if (written < 0) return -written;
    // A fresh connection's buffer holds far more than a reply.
    return UInt32(written) == length ? 0 : EAGAIN;
}

void CLocalConnection::Close() {
    itsSocket.Close();
    // The object stays in the server's list, marked kClosed, until RemoveDisconnected disposes it,
    // so a walk over that list can close it midway.
    itsState = kClosed;
    NotifyDisconnected();
}

void CLocalConnection::NotifyAccepted() { itsServer->ProviderChanged(this, kAccepted, nullptr); }

void CLocalConnection::NotifyDisconnected() { itsServer->ProviderChanged(this, kDisconnected, nullptr); }
