// One end of the local control socket.
#include "CLocalConnection.h"

#include <cstring>

#include "CLocalServer.h"
#include "XPlatform.h"

void CLocalConnection::ILocalConnection(CLocalServer* server) {
    XAssert(server);
    ICollaborator();
    itsState = kNew;
    itsServer = server;
    itsBlockSecs = 0;
}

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
    if (itsSocket.IsConnected(itsBlockSecs)) {
        itsState = kConnected;
        NotifyAccepted();
    }
}

SInt32 CLocalConnection::Read(char* buffer, SInt32 size, SInt32 timeoutMs) {
    XAssert(buffer);
    XAssert(size > 0);
    // The accepted socket reads in blocking mode: a client that connects
    // and says nothing must not hold the daemon's loop.
    if (!itsSocket.WaitReadable(timeoutMs)) return 0;
    return itsSocket.Read(buffer, UInt32(size));
}

void CLocalConnection::Write(const char* text) {
    XAssert(text);
    itsSocket.Write(text, UInt32(strlen(text) + 1));
}

void CLocalConnection::Close() {
    itsSocket.Close();
    itsState = kClosed;
    NotifyDisconnected();
}

void CLocalConnection::NotifyAccepted() { itsServer->ProviderChanged(this, kAccepted, nullptr); }

void CLocalConnection::NotifyDisconnected() { itsServer->ProviderChanged(this, kDisconnected, nullptr); }
