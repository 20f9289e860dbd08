// The TCP connection of one TCP script test, as its script sees it: the
// tested address and the stream's own, its input forms and time-outs, the
// output the script writes to, and the result (status and reason) the
// script leaves for the server to report.
//
// The stream connection that implements it owns the script (made when the
// test is handed to it, before it connects) and passes each of its events
// on to the script after its own handling. Everything runs on the main
// thread. Times are ticks (sixtieths of a second).
#pragma once

#include "XTypes.h"

class CTCPProbeConnection {
public:
    // Input forms of SetLineMode.
    enum : SInt16 { kRawData = 0, kLines = 1, kBERElements = 2, kHTMLLines = 3 };
    enum : SInt32 { kMaxChunk = 16384 };
    // Results.
    enum : SInt16 { kStatusOkay = 0, kStatusWarn = 1, kStatusAlarm = 2, kStatusDown = 3 };

    // The tested address and port, as the server recorded them.
    virtual UInt32 GetRemoteTCPAddress() = 0;
    virtual UInt16 GetRemoteTCPPort() = 0;
    // The local end of the stream (0 before it connects).
    virtual UInt32 GetLocalTCPAddress() = 0;
    virtual UInt16 GetLocalTCPPort() = 0;

    virtual SInt16 GetProbeStatus() = 0;
    virtual void SetProbeStatus(SInt16 status) = 0;
    virtual void GetProbeReason(unsigned char* reason) = 0;
    virtual void SetProbeReason(const unsigned char* reason) = 0;

    // The input buffer: the last line or data block read (empty before).
    virtual const unsigned char* GetInputLine(SInt32* length) = 0;
    // The next read is one block of exactly n bytes (1 to kMaxChunk), then
    // the form in force resumes.
    virtual void RequestChunk(SInt32 n) = 0;
    virtual void SetLineMode(SInt16 mode) = 0;
    // Queues bytes on the output; the connection's poll writes them.
    virtual void WriteOutput(const void* data, SInt32 length) = 0;

    // Effective only before the connection is opened.
    virtual void SetConnectTicks(UInt32 ticks) = 0;
    virtual void SetRejectTelnetOptions(Boolean reject) = 0;
    virtual void SetSecureConnectionDesired(Boolean secure) = 0;
    virtual UInt32 GetIdleTicks() = 0;
    virtual void SetIdleTicks(UInt32 ticks) = 0;

    virtual UInt32 GetTCPConnectMilliseconds() = 0;
    virtual UInt32 GetTCPActiveMilliseconds() = 0;
    // Ticks since the stream was established; 0 before.
    virtual UInt32 GetTicksConnected() = 0;
    // Whole seconds since the connection object was made.
    virtual UInt32 GetLifeTimeInSeconds() = 0;

    // Why the connect failed when the connection knows better than the
    // script's own words (a TLS server certificate it refused, a secure
    // handshake that failed and why); empty otherwise.
    virtual void GetConnectFailureReason(unsigned char* reason) { reason[0] = 0; }

    // The script ended: report the result as done, then close in an
    // orderly way.
    virtual void ScriptNotifyDone() = 0;
    // Report the current result without ending.
    virtual void ScriptNotifyUpdate() = 0;
    // Close at once; nothing is reported.
    virtual void ScriptNotifyAbort() = 0;

protected:
    ~CTCPProbeConnection() = default;
};
