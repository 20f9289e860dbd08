// One end of the local control socket: a waiting end that becomes a
// client's connection, or the listening end itself.
//
// Owned by its CLocalServer (required), which disposes it once it is
// closed. A connection reports to its server by calling the server's
// ProviderChanged with itself as provider: kAccepted when a client's
// connection reached it during a poll, kDisconnected after Close.
// States: kNew, kListening (Listen), kConnected (accepted), kClosed.
//
// Nothing here waits for a client: the server watches the descriptors
// and calls in when they are ready. Errors of Listen and of the accept
// step are thrown as their error numbers; a client's own failures (it
// went away, reset its end) are returned, never thrown, since they are
// ordinary. Main thread only.
#pragma once

#include "CCollaborator.h"
#include "XSocketUNIX.h"

class CLocalServer;

class CLocalConnection : public CCollaborator {
public:
    enum State : SInt32 { kNew = 0, kListening = 1, kConnected = 2, kClosed = 3 };
    enum : SInt32 { kAccepted = 1, kDisconnected = 2 };
    enum : SInt32 { kMaxRequest = 256 };
    // What reading a client's request found.
    enum ReadResult : SInt32 { kReadWaiting, kReadDone, kReadFailed };

    // State kNew, block seconds 0.
    void ILocalConnection(CLocalServer* server);
    // Closes the socket; the listening end removes the socket file.
    void Dispose() override;

    // Listens on the path; the first listener of a path binds it with
    // permission bits `mode`, later ones wait for its connections.
    void Listen(const char* path, UInt32 mode);
    // In kListening only, without waiting: the listening end accepts one
    // pending connection; a waiting end handed a connection becomes
    // kConnected and reports kAccepted.
    void Poll();
    // In kConnected: takes what the client has sent so far. kReadDone once
    // the request holds a NUL, fills kMaxRequest bytes or the client ended
    // its sending; kReadWaiting while more may come; kReadFailed with the
    // error number in *error.
    ReadResult ReadRequest(SInt32* error);
    const char* GetRequest() const { return itsRequest; }
    SInt32 GetRequestLength() const { return itsRequestLength; }
    // The text and its NUL terminator, without waiting: 0, or the error
    // number of a client that cannot take it.
    SInt32 Write(const char* text);
    // Closes the socket, state kClosed, then reports kDisconnected.
    void Close();
    // How long the server may wait for clients in one poll (it does the
    // waiting, over every connection's descriptor).
    void SetBlockSecs(SInt32 seconds) { itsBlockSecs = seconds; }
    SInt32 GetBlockSecs() const { return itsBlockSecs; }
    // The tick by which a connected client must have sent its request.
    void SetDeadline(UInt32 tick) { itsDeadline = tick; }
    UInt32 GetDeadline() const { return itsDeadline; }
    SInt32 GetState() const { return itsState; }
    int GetDescriptor() const { return itsSocket.GetDescriptor(); }
    XReadiness* GetReadiness() { return itsSocket.GetReadiness(); }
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
    UInt32 itsDeadline = 0;
    char itsRequest[kMaxRequest] = {};
    SInt32 itsRequestLength = 0;
};
