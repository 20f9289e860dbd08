// One Open Transport endpoint for unit data ("udp", "ddp" or "rawip"):
// the common part of the alternative datagram back-ends CUDPSocketOT,
// CDDPSocketOT and ICMPSocketOT. No factory makes these back-ends; the
// system runs on the BSD sockets, and these exist so that a second
// back-end stays a working, tested alternative.
//
// The constructor opens the endpoint asynchronously; its notifier binds
// it when the open completes, and WaitUntilBound runs Open Transport (see
// OpenTransport.h: notifiers run inside OTIdle) until the bind is done or
// has failed. The last error of the open, the bind or a send is kept
// (GetError). In the notifier, unreachable reports (T_UDERR) are queued
// for ReceiveError, at most kMaxErrorQueueCount (later ones are dropped),
// and incoming data (T_DATA) goes to the data handler when there is one;
// without one the owner reads datagrams with Receive. "rawip" endpoints
// get their raw socket from the privileged helper.
//
// The socket owns its endpoint and closes it when it goes; the data
// handler is the caller's. Main thread only.
#pragma once

#include "OpenTransport.h"

class OTSocket;

class OTSocketDataHandler {
public:
    virtual ~OTSocketDataHandler() = default;
    // Called in the notifier when data has arrived; reads it with
    // OTSocket::Receive until that finds nothing.
    virtual void HandleData(OTSocket* socket) = 0;
};

class OTSocket {
public:
    enum : UInt32 { kMaxAddrSize = 32, kMaxErrorQueueCount = 16 };

    // `address`: what to bind (an InetAddress or DDPAddress, at most
    // kMaxAddrSize bytes; NULL or 0 bytes for any).
    OTSocket(const char* configuration, OTSocketDataHandler* handler, const void* address, UInt32 addressLen);
    ~OTSocket();
    OTSocket(const OTSocket&) = delete;
    OTSocket& operator=(const OTSocket&) = delete;

    // Runs Open Transport until the endpoint is bound or failed, at most
    // `milliseconds`; the error (kOTNoError when bound).
    OSStatus WaitUntilBound(UInt32 milliseconds = 5000);
    Boolean IsBound() const { return itsBound; }
    OSStatus GetError() const { return itsError; }

    // One datagram to `address`; the send's error, also kept.
    OSStatus Send(const void* address, UInt32 addressLen, const void* data, UInt32 len);
    // One datagram into `data`: kOTNoError with its length and sender,
    // kOTNoDataErr when nothing is waiting. A datagram longer than `max` is
    // cut (its rest is lost).
    OSStatus Receive(void* address, UInt32* addressLen, void* data, UInt32 max, UInt32* len);
    // The oldest queued unreachable report: the destination that failed
    // and the error; false when none is queued.
    Boolean ReceiveError(void* address, UInt32* addressLen, SInt32* error);
    SInt32 GetErrorQueueCount() const { return itsErrorCount; }

    // Joins or leaves an IPv4 multicast group ("udp" only).
    OSStatus AddMulticast(UInt32 group);
    OSStatus DropMulticast(UInt32 group);

    // The address asked for and the one the bind gave (empty until bound).
    const UInt8* GetRequestedAddress(UInt32* len) const;
    const UInt8* GetAssignedAddress(UInt32* len) const;

    EndpointRef GetEndpoint() const { return itsEndpoint; }
    // The last event the notifier saw (for tests and debugging).
    OTEventCode GetLastEvent() const { return itsLastEvent; }

private:
    static void OTEndpointHandler(void* context, OTEventCode code, OTResult result, void* cookie);
    void HandleEvent(OTEventCode code, OTResult result, void* cookie);
    void TakeErrorReports();
    OSStatus Membership(UInt32 name, UInt32 group);

    struct ErrorReport {
        UInt8 address[kMaxAddrSize];
        UInt32 addressLen;
        SInt32 error;
    };

    EndpointRef itsEndpoint = nullptr;
    OTSocketDataHandler* itsHandler = nullptr;
    OSStatus itsError = kOTNoError;
    Boolean itsBound = FALSE;
    Boolean itsOpenDone = FALSE;
    OTEventCode itsLastEvent = 0;
    UInt8 itsRequested[kMaxAddrSize] = {};
    UInt32 itsRequestedLen = 0;
    UInt8 itsAssigned[kMaxAddrSize] = {};
    UInt32 itsAssignedLen = 0;
    TBind itsBindReq = {};
    TBind itsBindRet = {};
    ErrorReport itsErrors[kMaxErrorQueueCount] = {};
    SInt32 itsErrorCount = 0;
};
