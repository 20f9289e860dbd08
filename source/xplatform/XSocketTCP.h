// A non-blocking BSD TCP socket whose state advances only when its owner
// asks (IsConnected, IsDisconnected, CanWrite, Read, Write): the main
// thread never waits on a peer.
//
// Connecting out: Open(name, port) reads a dotted address at once, or
// starts a host-name lookup on a worker thread (XGetAddrInfoIP) and
// connects when a later poll finds it done; Open(address, port) issues a
// non-blocking connect. A name that does not resolve and a refused connect
// end in kConnectFailed.
//
// Listening: one listening descriptor per port (the master) accepts
// connections into waiting socket objects of the same port (the workers,
// which have no descriptor until then; the one added last is served
// first), as many in one call as workers wait. The master itself never
// becomes a connection. Once a worker has been opened on its port, a
// client arriving while none waits stays in the kernel's queue (backlog
// kListenBacklog) for the next worker; a master that never had one (a
// lone listener) accepts every client and closes it at once. Ports 1 to
// 1024 are opened by the privileged helper (XSocketUtils). An accept that
// fails for want of descriptors or memory (EMFILE, ENFILE, ENOBUFS,
// ENOMEM) is not thrown: the master stops there and keeps the error
// (GetAcceptError) for its owner, who decides when to try again; the
// client stays in the kernel's queue.
//
// Writing: what the kernel does not take at once is kept in a write buffer
// of at most 65534 bytes and sent by later calls (CanWrite is false until
// then); new output always goes behind it. A peer that lets the buffer
// overflow is dropped: the socket is shut down and reads as disconnected.
// Bytes written as the last before Close wait in the kernel for the close
// and leave with the connection's end in one segment (should no close
// come, the kernel sends them after a short while all the same).
//
// The main loop's wait: a socket added to it with GetReadiness is looked
// at only when that wait saw something on it. A master with no client
// waiting does not accept, a connected socket with nothing to read is not
// read (nor peeked at for its peer: it is still there), a connect not yet
// answered is not asked. A read or accept that found nothing (EAGAIN)
// holds for the rest of the turn. A socket the last wait did not watch
// (one accepted in this turn among them) is looked at every time.
//
// Addresses and ports are host-order values. Unexpected system failures
// throw XPlatform_Exception with the errno as code (positive); a reset or
// broken pipe only marks the socket disconnected. Opening a listening port
// throws the error of OpenRegular (errno) or OpenPrivileged (the helper's
// negative result, -1 when there is none). The destructor closes the
// socket and abandons a running lookup. Main thread only; the list of
// listening sockets is a class member touched from the main thread only.
#pragma once

#include "XDateTime.h"
#include "XString.h"
#include "XTypes.h"
#include "XWaitSet.h"

class XGetAddrInfoIP;

class XSocketTCP {
public:
    enum State : SInt32 {
        kSocketInited = 0,
        kLookupIssued = 1,
        kConnectIssued = 2,
        kSocketConnected = 3,
        kConnectFailed = 4,
        kSocketDisconnected = 5,
        kListenMaster = 6,
        kListenWorker = 7,
        kSocketClosed = 8
    };
    // Not 0: a daemon whose standard input is closed gets descriptor 0 for
    // its first socket.
    static constexpr int kNullSocketID = -1;
    static constexpr UInt32 kMaxWriteBuffer = XString::kMaxCapacity - 1;
    // Room for a burst of clients while the workers are busy.
    static constexpr int kListenBacklog = 511;

    XSocketTCP();
    ~XSocketTCP();
    XSocketTCP(const XSocketTCP&) = delete;
    XSocketTCP& operator=(const XSocketTCP&) = delete;

    // name: a length-prefixed host name or dotted address.
    void Open(const unsigned char* name, UInt16 port);
    void Open(UInt32 address, UInt16 port);
    // Listen on listeningPort (> 0): the master when the port has none yet,
    // else a worker.
    void Open(UInt16 listeningPort);
    // Safe in any state and more than once.
    void Close();

    Boolean IsListening() const { return itsState == kListenMaster || itsState == kListenWorker; }
    // A master that would take a client now: a worker of its port waits,
    // or it is a lone master (which closes clients). Its descriptor is
    // worth waiting on only then: a queued client with no worker for it
    // would wake the loop for nothing.
    Boolean WaitsForClients() const;
    Boolean IsConnected();
    Boolean IsDisconnected();
    // Sends what it can of the write buffer; true when it is empty.
    Boolean CanWrite();
    // last: the owner closes the socket next (see the class comment).
    void Write(const void* data, SInt32 len, Boolean last = FALSE);
    // Bytes read (> 0), or -1 when there are none now or the socket is not
    // connected (the peer closing marks it disconnected).
    SInt32 Read(void* data, SInt32 len);

    // A worker still waiting answers with its master's values (0 without
    // one).
    UInt32 GetLocalAddress() const;
    UInt16 GetLocalPort() const;
    UInt32 GetRemoteAddress() const { return itsRemoteAddress; }
    UInt16 GetRemotePort() const { return itsRemotePort; }
    UInt32 GetMillisecsConnecting() const { return itsConnectMillisecs; }
    UInt32 GetMillisecsConnected() const;
    State GetState() const { return itsState; }
    // The descriptor the main loop waits on: kNullSocketID while a name is
    // looked up, for a listening worker (its master holds the port's) and
    // once closed.
    int GetSocketID() const { return itsSocketID; }
    // What the main loop's last wait saw on the descriptor.
    XReadiness* GetReadiness() { return &itsReadiness; }
    // True once the socket reached kSocketConnected, whatever came after.
    Boolean WasConnected() const { return itsWasConnected; }
    // Why the last connect out failed: the system's error number, or
    // kErrHostNotFound when the name did not resolve; 0 otherwise.
    SInt32 GetConnectError() const { return itsConnectError; }
    // A master: the error number of the last accept when it failed for
    // want of resources (see the class comment), 0 once a look at the
    // queue ends without that failure.
    SInt32 GetAcceptError() const { return itsAcceptError; }
    // EMFILE, ENFILE, ENOBUFS and ENOMEM: failures that another try at
    // once would only repeat.
    static Boolean IsResourceError(int error);
    enum : SInt32 { kErrHostNotFound = -23045 };
    UInt32 GetWriteBufferLength() const { return itsWriteBuffer.GetLength(); }

    static Boolean IsPrivilegedPort(UInt16 port) { return port >= 1 && port <= 1024; }
    // EAGAIN and ENOBUFS: the kernel takes no more for now.
    static Boolean IsFlowControlError(int error);
    static void SetNonBlocking(int fd);
    // 0 and a bound descriptor, or the error number.
    static SInt32 OpenRegular(UInt16 port, int* fd);
    // 0 and the helper's bound descriptor, or its negative result.
    static SInt32 OpenPrivileged(UInt16 port, int* fd);

private:
    void CheckState();
    void CheckLookup();
    void CheckConnect();
    void CheckAlive();
    void OpenListenMaster(UInt16 port);
    void OpenListenWorker(UInt16 port);
    void AcceptListenWorkers();
    void TryWriteBuffer();
    // Keeps bytes the kernel did not take; drops the peer on overflow.
    void KeepUnsent(const unsigned char* data, UInt32 len);
    // A send failure other than flow control: disconnected, and thrown
    // unless it was a reset or a broken pipe.
    void SendFailed(int error);
    void AddListener();
    void RemoveListener();
    static XSocketTCP* GetListenMaster(UInt16 port);
    static XSocketTCP* FindListenWorker(UInt16 port);
    static XSocketTCP* RmvListenWorker(UInt16 port);
    void ReadLocalAddress(int fd);
    // An accepted socket's own address, read on first use.
    void LearnLocalAddress() const;
    // getsockname into the local address; false (errno set) on failure.
    Boolean AskLocalAddress(int fd) const;

    int itsSocketID = kNullSocketID;
    State itsState = kSocketInited;
    UInt32 itsRemoteAddress = 0;
    mutable UInt32 itsLocalAddress = 0;
    UInt16 itsRemotePort = 0;
    mutable UInt16 itsLocalPort = 0;
    mutable Boolean itsLocalKnown = FALSE;
    XSocketTCP* itsNext = nullptr;
    UInt16 itsListenPort = 0;
    UInt32 itsConnectMillisecs = 0;
    UInt32 itsConnectedMillisecs = 0;
    XTimeStamp itsTimeStamp;
    XString itsWriteBuffer;
    XGetAddrInfoIP* itsGetAddrInfo = nullptr;
    Boolean itsWasConnected = FALSE;
    // The last read found the peer still there; CheckAlive takes it once.
    Boolean itsAliveSeen = FALSE;
    // A master: a worker has been opened on its port.
    Boolean itsHasPool = FALSE;
    SInt32 itsConnectError = 0;
    SInt32 itsAcceptError = 0;
    XReadiness itsReadiness;

    static XSocketTCP* cListeners;
};
