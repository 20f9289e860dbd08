// The TLS stream: a CNetStream over one XSocketSSL, which it owns.
//
// Connecting out takes a dotted IPv4 address only (no host-name lookup is
// made for TLS): anything else gives -50 and opens nothing. Connect returns
// the code of any exception of the socket (after logging it); Read gives 0
// bytes when nothing has been decrypted yet. Made only by the socket
// factory (CNetSocketFactory::CreateSecureStream).
#pragma once

#include "CNetStream.h"

class XSocketSSL;

class CStreamSSL : public CNetStream {
public:
    // Creates the socket; result 0.
    CNetStream* Init() override;
    // Deletes the socket, then ends the stream.
    void Dispose() override;

    Boolean Connected() override;
    Boolean Disconnected() override;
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
    // The socket's descriptor, readable; and soon all the same, because the
    // TLS layer may hold decrypted input or want to write during a
    // handshake without the descriptor showing it.
    void AddWaits(XWaitSet& wait, Boolean opening) override;

    XSocketSSL* GetSocket() const { return itsSSL; }

protected:
    ~CStreamSSL() override = default;

private:
    XSocketSSL* itsSSL = nullptr;
};
