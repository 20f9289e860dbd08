// One TCP connection as the server core sees it: connect out or listen,
// read, write, disconnect. The server core never touches a socket; it holds
// a CNetStream made by the socket factory (CNetSocketFactory), wraps it in
// a CLineStream and drives it from the main poll loop.
//
// Nothing here may block the main thread: Connect only starts the work,
// Connected and Disconnected advance the state one step each time they are
// asked, Read returns what has arrived (possibly nothing) and Write keeps
// what the peer has not yet taken (IsWriting is then true).
//
// Addresses and ports are host-order values, the first octet in the high
// byte; they are converted only at the system calls.
//
// Results are 16-bit codes, 0 for success. The plain stream (CStreamX)
// reports system failures of Read and Write as XPlatform_Exception with the
// errno as code; Connect returns the code instead. Dispose releases the
// connection and ends the object.
#pragma once

#include "CObject.h"

class XWaitSet;

class CNetStream : public CObject {
public:
    // The stream reference to -1; returns the stream.
    virtual CNetStream* Init();
    // Calls Release, then ends the object.
    void Dispose() override;

    virtual SInt16 Result() { return itsResult; }
    virtual Boolean Connected() = 0;
    virtual Boolean Disconnected() = 0;
    // True when the stream reached the connected state before it ended.
    virtual Boolean OnceConnected() { return FALSE; }
    virtual UInt32 LocalAddr() = 0;
    virtual UInt16 LocalPort() = 0;
    virtual UInt32 RemoteAddr() = 0;
    virtual UInt16 RemotePort() = 0;
    // active: connect to host (a name or dotted address) on port; not
    // active: listen on port (the host is not used). The buffer size is
    // ignored by the plain stream.
    virtual SInt16 Connect(const char* host, UInt16 port, Boolean active, SInt32 bufferSize) = 0;
    // At most *len bytes; *len becomes the count read (0: nothing yet).
    virtual SInt16 Read(void* buffer, SInt32* len) = 0;
    // len > 0. flag FALSE: these are the stream's last bytes and Disconnect
    // follows, so the plain stream sends them with the connection's end
    // (XSocketTCP::Write); TRUE sends them at once. Other streams ignore it.
    virtual SInt16 Write(const void* data, SInt32 len, Boolean flag) = 0;
    // Reads and drops everything that has arrived; returns the last result.
    virtual SInt16 Drain();
    virtual SInt16 Interrupt() = 0;
    virtual SInt16 Disconnect() = 0;
    virtual SInt16 Release() = 0;
    // True while written output is still waiting to be sent.
    virtual Boolean IsWriting() = 0;
    // A length-prefixed description of the protocol state.
    virtual void GetTCPState(unsigned char* text) = 0;
    virtual UInt32 GetConnectMilliseconds() = 0;
    virtual UInt32 GetActiveMilliseconds() = 0;
    // What the main loop waits on for this stream: its descriptor, readable,
    // and writable while output waits for the peer. opening: the owner
    // still waits for the stream to connect or accept, so a stream that
    // already has must be looked at now. A stream that cannot tell (this
    // base) is looked at again soon.
    virtual void AddWaits(XWaitSet& wait, Boolean opening);
    // A listening stream whose last accept failed for want of descriptors
    // or memory: the error number (it stopped accepting); else 0.
    virtual SInt32 GetAcceptError() { return 0; }

protected:
    ~CNetStream() override = default;

    SInt32 itsStreamRef = 0;
    SInt16 itsResult = 0;
};
