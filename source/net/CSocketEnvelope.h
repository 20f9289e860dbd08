// A stable front for a real socket that is opened only when first needed.
//
// The shared sockets and the UDP listeners of CNetworkServices are
// envelopes. Until its real socket is open an envelope holds a CNullSocket
// (never nothing, from ISocketEnvelope to Dispose). Three states:
//
//     closed   null socket, not opened: CreateRealSocket or the first Send
//              tries to open the real socket;
//     open     the real socket, made by CNetSocketFactory, which gets the
//              envelope's socket log and socket identifier;
//     failed   null socket, opened: the failure was reported once (to the
//              error reporter with its kind, and as "Start-up error:  Could
//              not open %#s port %u." to the socket log) and the envelope
//              sends and receives nothing, and tries nothing, until
//              CloseRealSocket.
//
// Receiving never opens a socket. Dependents register with the envelope;
// its Poll broadcasts 0x7000 from the envelope with the real socket that
// holds the datagram as info. The envelope owns its socket; the log and
// the error reporter are the caller's.
#pragma once

#include "CSocket.h"

class CSocketEnvelope;

// The kinds of failure an envelope reports.
enum SocketError : SInt32 {
    kSocketErrorDDPOpen = 1,         // code: the error raised
    kSocketErrorNoDDP = 2,           // code 0
    kSocketErrorUDPInUse = 3,        // code -3172
    kSocketErrorUDPPermission = 4,   // code -3212
    kSocketErrorUDPOpen = 5,         // code: the error raised (also for port 0)
    kSocketErrorNoIP = 6,            // code -3221, or 0
    kSocketErrorICMPOpen = 7,        // code: the error raised
    kSocketErrorICMPPermission = 8,  // code -3200
    kSocketErrorNoICMP = 9           // code 0
};

// Told of every failure to open a real socket. The GUI application's
// reporter shows alerts; the daemon has none.
class CSocketError : public CObject {
public:
    virtual void ReportError(CSocketEnvelope* envelope, SInt32 code, SocketError kind) = 0;

protected:
    ~CSocketError() override = default;
};

class CSocketEnvelope : public CSocket {
public:
    enum SocketProto : SInt32 { kSocketProtoDDP = 1, kSocketProtoUDP = 2, kSocketProtoICMP = 3 };
    // The error numbers of the other network layer that the mapping to
    // kinds knows.
    enum : SInt32 {
        kErrAddressInUse = -3172,
        kErrAccessDenied = -3212,
        kErrInvalidArgument = -3221,
        kErrNotPermitted = -3200
    };

    // `port` is the UDP port or DDP socket number to open (0: the system
    // chooses); ICMP has none.
    void ISocketEnvelope(SocketProto proto, UInt16 port);
    void Dispose() override;

    void Send(UInt32 addr, const void* data, UInt16 len, UInt16 selector) override;
    CSocket* Receive() override;
    UInt16 GetSocketPortNum() override;
    void AddMulticastIPAddr(UInt32 group) override;
    void DropMulticastIPAddr(UInt32 group) override;
    CSocket* GetImplementation() override;
    void AddWaits(XWaitSet& wait) override;

    void CreateRealSocket();
    void CloseRealSocket();
    Boolean IsOpened() const { return itsOpened; }

    void SetSocketError(CSocketError* reporter) { itsSocketError = reporter; }
    SocketProto GetSocketProto() const { return itsProto; }
    UInt16 GetPortSocket() const { return itsPort; }
    void ReportError(SInt32 code, SocketError kind);
    void LogSocketFailure();
    // "DDP", "UDP" or "ICMP".
    static const unsigned char* GetSocketTypeStr(SocketProto proto);

protected:
    ~CSocketEnvelope() override = default;

private:
    CSocket* TryToCreateAT_DDP(UInt16 port);
    CSocket* TryToCreateIP_UDP(UInt16 port);
    CSocket* TryToCreateIP_ICMP();

    SocketProto itsProto = kSocketProtoUDP;
    UInt16 itsPort = 0;
    Boolean itsOpened = FALSE;
    CSocket* itsImpl = nullptr;
    CSocketError* itsSocketError = nullptr;
};
