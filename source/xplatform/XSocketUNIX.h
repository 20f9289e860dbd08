// A UNIX-domain stream socket addressed by a file-system path.
//
// A client connects to a path (Open). The listening side is a scheme of
// one master and waiting workers: the first object to Listen on a path
// becomes its master (it owns the listening socket and the path); later
// ones become workers that borrow the master's path and wait. Each poll of
// the master (IsConnected on it) accepts one pending connection and hands
// it to the waiting worker that started listening last; with no worker
// waiting the connection is accepted and closed at once. A master must be
// closed after its workers.
//
// A new master replaces only a stale or a squatted socket file: it first
// connects to what stands at the path, and when a server that runs as
// root or as this process's effective user answers there it fails with
// EADDRINUSE and leaves the file alone (so a second server can never take
// a live server's path). A server of any other user is a squatter: its
// file is removed (a line in the system log names its user) and the
// master binds in its place. At its close it removes the path only while the
// path still names the socket file it bound (same device and inode):
// another server may have replaced it since.
//
// One class-wide list, cListeners, holds every master and every waiting
// worker, newest first; it has no lock (main thread only).
//
// A master added to the main loop's wait with GetReadiness asks the
// system whether a client waits (the look at no time-out) only when that
// wait saw the listening socket readable.
//
// A signal arriving while the master waits for a connection ends the wait
// as if no client had come, so a process that blocks there still reacts
// to its signals at once.
//
// Every system error is thrown as its error number. A path must be
// shorter than the 108-byte address field: longer paths fail the assertion
// "strlen(path) < sizeof(unaddr->sun_path)".
#pragma once

#include "XTypes.h"
#include "XWaitSet.h"

class XSocketUNIX {
public:
    enum { kNullSocketID = 0 };
    enum State : SInt32 {
        kSocketInited = 0,
        kSocketConnected = 1,
        kListenMaster = 3,
        kListenWorker = 4,
        kSocketClosed = 5
    };

    XSocketUNIX();
    ~XSocketUNIX();
    XSocketUNIX(const XSocketUNIX&) = delete;
    XSocketUNIX& operator=(const XSocketUNIX&) = delete;

    // Connects to the path as a client.
    void Open(const char* path);
    // Connects to the path as a client, waiting at most `timeoutMs` for
    // room in a busy server's queue (EAGAIN then).
    void Open(const char* path, SInt32 timeoutMs);
    // Becomes a worker of the path's master, or its master when it has none.
    // A new master's socket file is born with the permission bits `mode`
    // (less those of the file-creation mask), never changed by path
    // afterwards; 0 leaves the file as the mask makes it.
    void Listen(const char* path, UInt32 mode = 0);
    // Runs the master's accept step (waiting up to `timeoutSeconds`; a
    // negative value waits without limit, 0 only looks), then tells whether
    // this object holds a connection. A master never does.
    Boolean IsConnected(int timeoutSeconds);
    Boolean IsListening() const { return itsState == kListenMaster || itsState == kListenWorker; }
    SInt32 GetState() const { return itsState; }

    // One write; a short write with an error number set is thrown.
    void Write(const void* data, UInt32 len);
    // One read: the count, 0 at the peer's end.
    SInt32 Read(void* buffer, UInt32 size);
    // The same without waiting and without throwing, for peers whose
    // failures are ordinary: the count (0 at the peer's end), or minus the
    // error number (-EAGAIN: nothing to read, or no room to write, now).
    SInt32 ReadNow(void* buffer, UInt32 size);
    SInt32 WriteNow(const void* data, UInt32 len);
    // Waits up to `milliseconds` for data (or the peer's end) to read; false
    // when the time ran out or a signal came.
    Boolean WaitReadable(SInt32 milliseconds);
    // The user and group ids the connected peer had when it connected.
    void GetPeerIDs(UInt32* uid, UInt32* gid);
    void Close();
    // The descriptor to watch (a master's: readable when a client waits),
    // -1 when closed.
    int GetDescriptor() const { return itsSocketID != kNullSocketID ? itsSocketID : -1; }
    // What the main loop's last wait saw on that descriptor.
    XReadiness* GetReadiness() { return &itsReadiness; }

    // Something of that name exists (the entry itself, links not followed).
    static Boolean Exists(const char* path);
    // A server that runs as root or as the user `owner` accepts connections
    // at the path (a connection is made and closed at once; it may wait up
    // to a second for room in its queue). Its user is the one it listened
    // as (SO_PEERCRED), or the socket file's owner when its queue is full.
    // `pid`, when given, gets the server's process id (0 when unknown).
    static Boolean IsServedBy(const char* path, UInt32 owner, SInt32* pid = nullptr);

private:
    void OpenListenMaster(const char* path, UInt32 mode);
    void OpenListenWorker(XSocketUNIX* master);
    void CheckState(int timeoutSeconds);
    Boolean IsAcceptPending(int timeoutSeconds);
    void AcceptListenWorker();
    Boolean IsListenMaster(const char* path) const;
    Boolean IsListenWorker(const char* path) const;

    static void AddListener(XSocketUNIX* sock);
    static void RmvListener(XSocketUNIX* sock);
    static XSocketUNIX* GetListenMaster(const char* path);
    static XSocketUNIX* RmvListenWorker(const char* path);

    SInt32 itsSocketID;
    SInt32 itsState;
    XReadiness itsReadiness;
    char* itsPath;
    XSocketUNIX* itsNext;
    // A master's socket file, as it was bound.
    UInt64 itsFileDevice = 0;
    UInt64 itsFileInode = 0;

    static XSocketUNIX* cListeners;
};
