// The plain TCP stream: a CNetStream over one XSocketTCP, which it owns.
//
// Connect returns the code of any exception of the socket (after logging
// it with its source position); Read and Write let the socket's
// exceptions through to the caller. Read gives 0 bytes when nothing has
// arrived or the peer has closed (Disconnected then says which).
// Made only by the socket factory (CNetSocketFactory::CreateTCPStream).
#pragma once

#include "CNetStream.h"

class XSocketTCP;

class CStreamX : public CNetStream {
public:
    // Creates the socket; result 0.
    CNetStream* Init() override;
    // Deletes the socket (which closes it), then ends the stream.
    void Dispose() override;

    // 0, or why the connect out failed (XSocketTCP::GetConnectError).
    SInt16 Result() override;
    Boolean Connected() override;
    Boolean Disconnected() override;
    // A client that sends and closes at once is still a connection whose
    // input must be delivered.
    Boolean OnceConnected() override;
    // The socket's local address; before it has one, the host's own.
    UInt32 LocalAddr() override;
    UInt16 LocalPort() override;
    UInt32 RemoteAddr() override;
    UInt16 RemotePort() override;
    SInt16 Connect(const char* host, UInt16 port, Boolean active, SInt32 bufferSize) override;
    SInt16 Read(void* buffer, SInt32* len) override;
    SInt16 Write(const void* data, SInt32 len, Boolean flag) override;
    SInt16 Interrupt() override { return 0; }
    SInt16 Disconnect() override;
    SInt16 Release() override;
    Boolean IsWriting() override;
    void GetTCPState(unsigned char* text) override;
    UInt32 GetConnectMilliseconds() override;
    UInt32 GetActiveMilliseconds() override;
    SInt32 GetAcceptError() override;
    // The socket's descriptor while it connects (writable), is connected or
    // listens (readable); a running name lookup is looked at soon; a socket
    // that has failed or closed, or connected while its owner is opening,
    // at once (the owner has to learn of it).
    void AddWaits(XWaitSet& wait, Boolean opening) override;

    XSocketTCP* GetSocket() const { return itsTCP; }

protected:
    ~CStreamX() override = default;

private:
    XSocketTCP* itsTCP = nullptr;
};
