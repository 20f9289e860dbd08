// A TCP stream over an Open Transport endpoint, driven by the endpoint's
// notifier: the alternative to CStreamX that no factory makes (the socket
// factory creates only the plain and the TLS streams). It keeps the
// CNetStream contract, so that either stream serves a connection.
//
// Connecting out: Connect opens the endpoint, waits (at most 5 s, running
// Open Transport) for the open and the bind, reads a dotted address at
// once or starts a name look-up through the internet services, and
// connects when the look-up completes. Connected and Disconnected run
// Open Transport (OTIdle) and report what the notifier has seen; a name
// that does not resolve or a refused connection ends disconnected with a
// negative result.
//
// Listening: the first stream of a port (class-wide pool of 20 entries) is
// the listener ("tilisten,tcp", bound with a queue of pending calls); the
// others of the port wait, bound, to be handed a call. The notifier of the
// listener takes each call (T_LISTEN, OTListen) and accepts it into the
// next waiting stream of its port, or refuses it when none waits. The
// listener itself never becomes a connection.
//
// Writing: what the endpoint does not take is kept and sent before any
// new output (IsWriting is true meanwhile); a peer that lets more than
// 65534 bytes pile up is dropped (the connection is aborted, the result
// is kOTFlowErr). Reading returns what has arrived; the ends of a read
// (no data, a pending event, a state change) are not errors.
//
// The endpoint reference does not fit the 32-bit stream reference field:
// that field is 0 while an endpoint is open and -1 otherwise. Results are
// Open Transport codes, or minus the reason of a disconnect. Main thread
// only.
#pragma once

#include <vector>

#include "CNetStream.h"
#include "OpenTransport.h"
#include "XDateTime.h"

class CStreamOT : public CNetStream {
public:
    enum : SInt32 {
        kListenPoolSize = 20,
        kListenQueueLength = 5,
        kMaxWriteBuffer = 65534,
        kWaitMilliseconds = 5000
    };

    CNetStream* Init() override;
    void Dispose() override;

    Boolean Connected() override;
    Boolean Disconnected() override;
    Boolean OnceConnected() override { return itsOnceConnected; }
    UInt32 LocalAddr() override;
    UInt16 LocalPort() override;
    UInt32 RemoteAddr() override { return itsRemote.fHost; }
    UInt16 RemotePort() override { return itsRemote.fPort; }
    SInt16 Connect(const char* host, UInt16 port, Boolean active, SInt32 bufferSize) override;
    SInt16 Read(void* buffer, SInt32* len) override;
    SInt16 Write(const void* data, SInt32 len, Boolean flag) override;
    SInt16 Interrupt() override { return 0; }
    // An orderly release of a connection (an abort of one still being
    // made), then the endpoint is closed.
    SInt16 Disconnect() override;
    // Closes the endpoint and leaves the listener pool.
    SInt16 Release() override;
    Boolean IsWriting() override;
    void GetTCPState(unsigned char* text) override;
    UInt32 GetConnectMilliseconds() override { return itsConnectTimer.GetElapsedMilliseconds(); }
    UInt32 GetActiveMilliseconds() override { return itsActiveTimer.GetElapsedMilliseconds(); }

    // A host name or dotted address to its address through the internet
    // services, waiting (at most 5 s) for the answer; 0 or the error.
    virtual SInt16 Resolve(const char* host, UInt32* address);
    // An address to its name (at most 255 characters and a NUL into
    // `text`), waiting as Resolve does.
    virtual SInt16 CanonicalName(UInt32 address, char* text);
    // Connected with nothing waiting to be sent.
    virtual Boolean CanWrite();

    // The listener pool. MyAddListenStream takes a free entry and tells
    // whether this stream is the one that must listen (the first of its
    // port); with no free entry nothing is taken (IsInListenPool stays
    // false). MyNextListenStream is the next stream of the listener's port
    // that waits for a call.
    static Boolean MyAddListenStream(UInt16 port, CStreamOT* stream);
    static void MyRmvListenStream(CStreamOT* stream);
    static CStreamOT* MyNextListenStream(CStreamOT* listener);
    static Boolean MyIsNewListenStream(UInt16 port);
    Boolean IsInListenPool() const;
    Boolean IsListener() const { return itsIsListener; }

    EndpointRef GetEndpoint() const { return itsEndpoint; }

protected:
    ~CStreamOT() override = default;

private:
    struct ListenEntry {
        UInt16 port;
        Boolean listening;
        CStreamOT* stream;
    };

    static void OTEndpointEventHandler(void* context, OTEventCode code, OTResult result, void* cookie);
    static void OTInetServicesEventHandler(void* context, OTEventCode code, OTResult result, void* cookie);
    void HandleEndpointEvent(OTEventCode code, OTResult result, void* cookie);
    void TakeCalls();
    void StoreResult(OTResult result);
    // Runs Open Transport until *flag is set or the time is up.
    static Boolean WaitFor(const Boolean* flag);
    SInt16 OpenEndpoint(const char* configuration);
    SInt16 StartConnect(UInt32 address);
    void Ended(OTResult result);
    SInt16 TryWrite(const void* data, SInt32 len, SInt32* sent);
    SInt16 TryWriteBuffered();
    SInt16 BufferData(const void* data, SInt32 len);
    void ReadAddresses();
    void CloseEndpoint();

    EndpointRef itsEndpoint = nullptr;
    InetSvcRef itsServices = nullptr;
    InetAddress itsLocal = {};
    InetAddress itsRemote = {};
    InetHostInfo itsHostInfo = {};
    Boolean itsOpenComplete = FALSE;
    Boolean itsBindComplete = FALSE;
    Boolean itsUnbindComplete = FALSE;
    Boolean itsAcceptPending = FALSE;
    Boolean itsOrderlyRelease = FALSE;
    Boolean itsEstablished = FALSE;
    Boolean itsOnceConnected = FALSE;
    Boolean itsEnded = FALSE;
    Boolean itsResolving = FALSE;
    Boolean itsIsListener = FALSE;
    UInt16 itsListenPort = 0;
    UInt16 itsConnectPort = 0;
    std::vector<unsigned char> itsWriteBuffer;
    RTimer itsConnectTimer;
    RTimer itsActiveTimer;
    OTResult itsEventResult = kOTNoError;

    static ListenEntry cListenPool[kListenPoolSize];
};
