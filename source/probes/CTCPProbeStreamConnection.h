// The connection of one TCP script test: an outgoing stream connection of
// the TCP probe server that owns the test's script and is the script's
// view of the test (CTCPProbeConnection).
//
// The server hands it the test (SetTestedAddress makes the script over the
// parameter list, so a first-line CONN sets the connect time-out and TLS
// before the connect), then asks it to connect. Every stream event is
// handled by the stream connection first (which tells the server), then
// passed to the script. The script's UPDT broadcasts change 9 to the
// server (an interim result), EXIT and DONE change 8 (the result) and an
// orderly close; an abort closes at once without a result.
//
// Connect and idle time-outs start at 3600 ticks. An error that escapes
// the script ends the test with DOWN and a reason naming it; at most one
// result is reported per test. Terminate (the server's over-age close)
// drops the script first, so nothing is reported. A TLS test sends the
// device's DNS name as server name and checks the certificate against it
// (against the tested address without a name); a refused certificate
// names itself in the reason. Main thread only.
#pragma once

#include "CStreamConnection.h"
#include "CTCPProbeConnection.h"
#include "RProbeTypeID.h"

class CTCPProbeScript;

class CTCPProbeStreamConnection : public CStreamConnection, public CTCPProbeConnection {
public:
    enum : UInt32 { kProbeTimeoutTicks = 3600 };
    enum : UInt32 { kDebugConnection = 0x80 };

    void IStreamConnection(CStreamServer* server) override;
    void Dispose() override;

    // The list must be given and belongs to the new script; a previous
    // script goes. hostName: the device's DNS name, or empty.
    void SetTestedAddress(UInt32 addr, UInt16 port, RProbeTypeID probeType, Handle list,
                          const unsigned char* hostName);
    // No type and no list without a script.
    void GetTestedAddress(UInt32* addr, UInt16* port, RProbeTypeID* probeType, Handle* list);
    CTCPProbeScript* GetScript() const { return itsScript; }
    // The server's over-age close: the script goes, then the stream closes.
    void Terminate();
    // Whole seconds since initialisation, also for the listing.
    UInt32 GetLifeTimeInSeconds() override;

    // --- stream events, after the stream connection's own handling
    void NotifyConnected() override;
    void NotifyConnectFailure() override;
    void NotifyReceivedLine(char* line) override;
    void NotifyReceivedData(void* data, SInt16 length) override;
    void NotifyDisconnected() override;
    void NotifyMiscFailure() override;
    void NotifyIdle(UInt16 count) override;

    // --- what the script asks
    UInt32 GetRemoteTCPAddress() override { return itsTestedAddr; }
    UInt16 GetRemoteTCPPort() override { return itsTestedPort; }
    UInt32 GetLocalTCPAddress() override;
    UInt16 GetLocalTCPPort() override;
    SInt16 GetProbeStatus() override { return itsProbeStatus; }
    void SetProbeStatus(SInt16 status) override { itsProbeStatus = status; }
    void GetProbeReason(unsigned char* reason) override;
    void SetProbeReason(const unsigned char* reason) override;
    const unsigned char* GetInputLine(SInt32* length) override;
    void RequestChunk(SInt32 n) override { CStreamConnection::RequestChunk(n); }
    void SetLineMode(SInt16 mode) override;
    using CStreamConnection::SetLineMode;
    void WriteOutput(const void* data, SInt32 length) override { WriteBytes(data, length); }
    using CStreamConnection::WriteOutput;
    void SetConnectTicks(UInt32 ticks) override { CStreamConnection::SetConnectTicks(ticks); }
    void SetRejectTelnetOptions(Boolean reject) override { CStreamConnection::SetRejectTelnetOptions(reject); }
    void SetSecureConnectionDesired(Boolean secure) override;
    UInt32 GetIdleTicks() override { return CStreamConnection::GetIdleTicks(); }
    void SetIdleTicks(UInt32 ticks) override { CStreamConnection::SetIdleTicks(ticks); }
    UInt32 GetTCPConnectMilliseconds() override;
    UInt32 GetTCPActiveMilliseconds() override;
    UInt32 GetTicksConnected() override { return CStreamConnection::GetTicksConnected(); }
    void GetConnectFailureReason(unsigned char* reason) override;
    void ScriptNotifyDone() override;
    void ScriptNotifyUpdate() override;
    void ScriptNotifyAbort() override;

    Boolean IsResultReported() const { return itsDoneReported; }

protected:
    ~CTCPProbeStreamConnection() override = default;

private:
    // Runs one event of the script; an error out of it ends the test.
    template <class Event>
    void ToScript(Event event);
    void ApplyHostName();

    UInt32 itsTestedAddr = 0;
    UInt16 itsTestedPort = 0;
    SInt16 itsProbeStatus = 0;
    Str255 itsProbeReason = {0};
    Str255 itsHostName = {0};
    CTCPProbeScript* itsScript = nullptr;
    UInt32 itsCreated = 0;
    SInt32 itsInputLength = 0;
    Boolean itsDoneReported = FALSE;
};
