// A TCP probe connection without a socket: it records what its script
// asks of it (output, input forms, time-outs, results) and feeds the
// script the events a test scripts, keeping the last line or block as its
// input buffer the way the stream does. Free of GoogleTest, so the fuzz
// targets use it too.
#pragma once

#include <string>
#include <vector>

#include "CTCPProbeConnection.h"
#include "CTCPProbeScript.h"
#include "CTCPScriptHandle.h"
#include "CTCPStringMap.h"
#include "UString.h"
#include "XMemory.h"

namespace tqtest {

// Stands in for a live TCP connection under a probe script. Start builds the program and the
// script over it; the event methods then push lines, blocks and state changes into the script,
// which calls back through the overrides. Those overrides answer from plain public fields or write
// to them, so a test sets conditions before an event and reads the results after it. Start has to
// come before any event, and Stop ends the run.
class FakeTCPProbeConnection : public CTCPProbeConnection {
public:
    UInt32 GetRemoteTCPAddress() override { return itsRemoteAddress; }
    UInt16 GetRemoteTCPPort() override { return itsRemotePort; }
    UInt32 GetLocalTCPAddress() override { return itsLocalAddress; }
    UInt16 GetLocalTCPPort() override { return itsLocalPort; }
    SInt16 GetProbeStatus() override { return itsStatus; }
    void SetProbeStatus(SInt16 status) override { itsStatus = status; }
    void GetProbeReason(unsigned char* reason) override { UString::CopyFromVoidPtr(itsReason.data(), SInt32(itsReason.size()), reason); }
    void SetProbeReason(const unsigned char* reason) override { itsReason = Text(reason); }
    // The pointer is borrowed from itsInput, so it holds only until the next Line or Data replaces
    // that string.
    const unsigned char* GetInputLine(SInt32* length) override {
        *length = SInt32(itsInput.size());
        return reinterpret_cast<const unsigned char*>(itsInput.data());
    }
    void RequestChunk(SInt32 n) override { itsChunks.push_back(n); }
    void SetLineMode(SInt16 mode) override { itsLineMode = mode; }
    // Output accumulates over the whole run, so after two writes of 3 and 5 bytes itsOutput holds
    // all 8.
    void WriteOutput(const void* data, SInt32 length) override {
        itsOutput.append(static_cast<const char*>(data), size_t(length));
    }
    void SetConnectTicks(UInt32 ticks) override { itsConnectTicks = ticks; }
    void SetRejectTelnetOptions(Boolean reject) override { itsRejectTelnet = reject; }
    void SetSecureConnectionDesired(Boolean secure) override { itsSecure = secure; }
    UInt32 GetIdleTicks() override { return itsIdleTicks; }
    void SetIdleTicks(UInt32 ticks) override { itsIdleTicks = ticks; }
    UInt32 GetTCPConnectMilliseconds() override { return itsConnectMs; }
    UInt32 GetTCPActiveMilliseconds() override { return itsActiveMs; }
    UInt32 GetTicksConnected() override { return itsTicksConnected; }
    UInt32 GetLifeTimeInSeconds() override { return itsLifeSeconds; }
    // A count rather than a flag, so a test can tell a script that finished twice from one that
    // finished once.
    void ScriptNotifyDone() override { ++itsDone; }
    void ScriptNotifyUpdate() override {
        // Status and reason are copied at this moment; later changes to either leave the recorded
        // update as it was.
        itsUpdates.push_back({itsStatus, itsReason});
    }
    void ScriptNotifyAbort() override { ++itsAborts; }

    // --- the test's side
    // Makes the script over a program text and parameter pairs.
    void Start(const std::string& program, const std::vector<std::pair<std::string, std::string>>& params = {}) {
        itsProgram = New<CTCPScriptHandle>(&CTCPScriptHandle::ITCPScriptHandle);
        Handle text = XNewHandle(program.data(), SInt32(program.size()));
        itsProgram->PreprocessScriptHandle(text);
        XDisposeHandle(text);
        Handle list = CTCPStringMap::NewEmptyHandle();
        for (auto& [name, value] : params) {
            // A Str255 has room for 255 bytes after its length byte, so keep names and values
            // within that.
            Str255 n, v;
            UString::CopyFromVoidPtr(name.data(), SInt32(name.size()), n);
            UString::CopyFromVoidPtr(value.data(), SInt32(value.size()), v);
            CTCPStringMap::AddToHandle(list, n, v);
        }
        // The script is handed this object as its connection, so the object must outlive the
        // script.
        itsScript = New<CTCPProbeScript>(
            &CTCPProbeScript::ITCPProbeScriptProgram,
            this, RProbeTypeID(7), itsProgram, list);
    }
    void Stop() {
        // The script goes first because it was built over the program. The recorded fields are not
        // reset, so a fresh object is the simple way to begin another run.
        CObject::ForgetCObject(&itsScript);
        CObject::ForgetCObject(&itsProgram);
    }
    void Connected() { itsScript->NotifyConnected(); }
    void Line(const std::string& line) {
        // Stored before the notification, since the script may ask for it through GetInputLine
        // while handling the event.
        itsInput = line;
        itsScript->NotifyReceivedLine(line.c_str());
    }
    void Data(const std::string& block) {
        itsInput = block;
        // The length travels with the block, so binary data with zero bytes arrives whole, unlike
        // Line, which passes a bare C string.
        itsScript->NotifyReceivedData(block.data(), SInt32(block.size()));
    }
    void Idle() { itsScript->NotifyIdle(); }
    void Disconnected() { itsScript->NotifyDisconnected(); }
    void ConnectFailure() { itsScript->NotifyConnectFailure(); }
    std::string Var(const std::string& name) {
        Str255 n, value;
        UString::CopyFromVoidPtr(name.data(), SInt32(name.size()), n);
        // An absent variable gives "(none)", which keeps it distinct from one that is set but
        // empty.
        if (!itsScript->GetVariables()->Find(n, value)) return "(none)";
        return Text(value);
    }
    // The first byte is the length: the bytes 2, '4', '9' give "49".
    static std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
    bool Stopped() const { return itsScript->GetCurrentLine() <= 0; }

    struct Result {
        SInt16 status;
        std::string reason;
        bool operator==(const Result&) const = default;
    };

    UInt32 itsRemoteAddress = 0x7F000001;
    UInt16 itsRemotePort = 25;
    UInt32 itsLocalAddress = 0x7F000001;
    UInt16 itsLocalPort = 40000;
    // Already okay before the script runs, so a test expecting success should check itsDone as
    // well.
    SInt16 itsStatus = kStatusOkay;
    std::string itsReason;
    std::string itsInput;
    std::string itsOutput;
    std::vector<SInt32> itsChunks;
    // Only recorded: the test itself chooses between Line and Data, whatever mode the script asked
    // for.
    SInt16 itsLineMode = kLines;
    UInt32 itsConnectTicks = 3600;
    Boolean itsRejectTelnet = FALSE;
    Boolean itsSecure = FALSE;
    UInt32 itsIdleTicks = 3600;
    // These times stand still unless a test changes them.
    UInt32 itsConnectMs = 12;
    UInt32 itsActiveMs = 340;
    UInt32 itsTicksConnected = 0;
    UInt32 itsLifeSeconds = 0;
    SInt32 itsDone = 0;
    SInt32 itsAborts = 0;
    std::vector<Result> itsUpdates;
    CTCPScriptHandle* itsProgram = nullptr;
    CTCPProbeScript* itsScript = nullptr;
};

}  // namespace tqtest
