// One end of the local control socket: a waiting end that becomes a
// client's connection, or the listening end itself.
//
// Owned by its CLocalServer (required), which disposes it once it is
// closed. A connection reports to its server by calling the server's
// ProviderChanged with itself as provider: kAccepted when a client's
// connection reached it during a poll, kDisconnected after Close.
// States: kNew, kListening (Listen), kConnected (accepted), kClosed. Errors
// of the socket layer are thrown as their error numbers. Main thread only.
#pragma once

#include "CCollaborator.h"
#include "XSocketUNIX.h"

class CLocalServer;

class CLocalConnection : public CCollaborator {
public:
    enum State : SInt32 { kNew = 0, kListening = 1, kConnected = 2, kClosed = 3 };
    enum : SInt32 { kAccepted = 1, kDisconnected = 2 };

    // State kNew, block seconds 0.
    void ILocalConnection(CLocalServer* server);
    // Closes the socket; the listening end removes the socket file.
    void Dispose() override;

    // Listens on the path; the first listener of a path binds it with
    // permission bits `mode`, later ones wait for its connections.
    void Listen(const char* path, UInt32 mode);
    // In kListening only: waits up to the block seconds for a pending
    // connection (only the listening end waits); a waiting end handed a
    // connection becomes kConnected and reports kAccepted.
    void Poll();
    // One read of at most `size` bytes, after waiting up to `timeoutMs` for
    // the client to write: the byte count, 0 when nothing came in time or
    // the client had closed.
    SInt32 Read(char* buffer, SInt32 size, SInt32 timeoutMs);
    // The text and its NUL terminator.
    void Write(const char* text);
    // Closes the socket, state kClosed, then reports kDisconnected.
    void Close();
    void SetBlockSecs(SInt32 seconds) { itsBlockSecs = seconds; }
    SInt32 GetBlockSecs() const { return itsBlockSecs; }
    SInt32 GetState() const { return itsState; }
    // The ids the connected client ran as.
    void GetPeerIDs(UInt32* uid, UInt32* gid) { itsSocket.GetPeerIDs(uid, gid); }

    virtual void NotifyAccepted();
    virtual void NotifyDisconnected();

protected:
    ~CLocalConnection() override = default;

private:
    SInt32 itsState = kNew;
    CLocalServer* itsServer = nullptr;
    XSocketUNIX itsSocket;
    SInt32 itsBlockSecs = 0;
};
