// The interpreter of one TCP script test. The connection (its owner) makes
// it when it is handed a test and passes it every stream event; the
// script runs its probe type's program (CTCPScriptHandle) against what the
// peer sends, keeps the test's variables, and leaves a status (OKAY, WARN,
// ALRM, DOWN) and a reason in the connection, which reports them.
//
// State: the current line (1 at start; 0 or less: stopped), the armed
// failure line, the idle and disconnect lines. Each event runs commands
// from the current line until one waits (leaves the line unchanged) or
// the script stops. A failure takes the armed failure line, or, with none
// armed, ends the script DOWN with the reason as it stands.
//
// The variable map is made over the parameter list the connection was
// given (the script owns it): its temporary part is dropped, then "_!_",
// "_connect" and "_active" are appended; the script's own values follow.
//
// Bounds the program text cannot pass: at most kMaxCommandsPerEvent
// commands run per event (a cycle of jumps that never waits would hold the
// main loop), after which the failure jump is taken with a reason saying
// so; every jump lands on a line from 1 to the command count plus one (the
// line beyond the end reads "DONE OKAY"), whatever a filled line holds; a
// jump below line 1 fails. BER errors end their command with a failure and
// never leave the run. At most kMaxUDPSockets UDP sockets are opened per
// test; they close with the script. Values of secret parameters (a name
// holding "password" or "secret", CTCPStringMap::IsSecretName) show as
// asterisks in the debug lines.
#pragma once

#include "CCollaborator.h"
#include "RStreamSearch.h"
#include "RProbeTypeID.h"
#include "XDateTime.h"

class CSocketEnvelope;
class CTCPProbeConnection;
class CTCPScriptHandle;
class CTCPStringMap;

class CTCPProbeScript : public CCollaborator {
public:
    enum : SInt32 { kMaxCommandsPerEvent = 10000, kMaxUDPSockets = 16, kMaxPlainPattern = RStreamSearch::kMaxPattern };
    enum : UInt32 { kDoneIdleTicks = 600 };
    enum : UInt32 { kDebugScript = 0x80 };

    // script: the program (not owned; the probe type keeps it). params:
    // the test's parameter list, owned from here on (checked; 2052 when
    // malformed). A first line whose command is CONN runs here, before the
    // connection opens.
    void ITCPProbeScriptProgram(CTCPProbeConnection* connection, RProbeTypeID probeType, CTCPScriptHandle* script,
                                Handle params);
    // The program taken from the probe type; -50 when it has none.
    void ITCPProbeScript(CTCPProbeConnection* connection, RProbeTypeID probeType, Handle params);
    void Dispose() override;

    // Events of the connection, after its own handling.
    void NotifyConnected();
    void NotifyConnectFailure();
    void NotifyDisconnected();
    void NotifyMiscFailure();
    // line: the text up to its terminating zero.
    void NotifyReceivedLine(const char* line);
    void NotifyReceivedData(const void* data, SInt32 length);
    void NotifyIdle();

    // Datagrams of the script's UDP sockets (0x7000): a debug line.
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    // --- what the variables and the server read
    UInt32 GetRemoteTCPAddress() const;
    UInt16 GetRemoteTCPPort() const;
    UInt32 GetLocalTCPAddress() const;
    UInt16 GetLocalTCPPort() const;
    // The connection's input buffer; empty while the first command after
    // an idle time-out runs.
    const unsigned char* GetLastLineRead(SInt32* length) const;
    SInt32 GetIdleSeconds() const;
    SInt32 GetIdleLine() const { return itsIdleReportLine; }
    // The text of _STRINGTOMATCH.
    void GetIdleStringToMatch(unsigned char* out);
    SInt32 GetSecondsConnected() const;
    Handle GetScriptParams() const;
    CTCPStringMap* GetVariables() const { return itsScriptParams; }
    RProbeTypeID GetScriptID() const { return itsProbeType; }
    void SetFailLine(SInt32 line) { itsFailLine = line; }
    static Boolean ScriptDataHasPrefix(Handle data, Handle prefix);

    SInt32 GetCurrentLine() const { return itsCurrentLine; }
    // The commands one event may run (kMaxCommandsPerEvent); the fuzz
    // target lowers it so that a looping program costs it less time.
    static void SetCommandBudget(SInt32 budget) { sCommandBudget = budget; }
    SInt32 GetFailLine() const { return itsFailLine; }
    SInt32 GetCommandCount() const;

    // Fills a command line's variables (line is replaced). masked: the
    // values of password parameters as asterisks, for debug lines.
    void FillLine(const unsigned char* line, unsigned char* filled, Boolean masked);

protected:
    ~CTCPProbeScript() override = default;

private:
    struct Input {
        enum Kind { kNone, kLine, kData } kind = kNone;
        const unsigned char* bytes = nullptr;
        SInt32 length = 0;
    };
    struct Command;
    friend struct FillContext;

    void Run(Input input);
    // Performs one filled line with the input; sets consumed when the
    // command takes the input.
    void DoCmdLine(const unsigned char* raw, const unsigned char* line, Input& input);
    void Fail();
    void Succeed();
    void Advance() { ++itsCurrentLine; }
    // The line a jump to target lands on (1 to count + 1).
    SInt32 LandOn(SInt64 target) const;
    void JumpTo(SInt64 target);
    SInt32 LineArgument(SInt32 value, Boolean relative) const;
    void Arm(const unsigned char* line);
    void Exit();
    void DebugLine(const char* event, const unsigned char* raw);

    // Patterns.
    Boolean Match(const unsigned char* pattern, Boolean regex, Boolean ignoreCase, const Input& input);
    Boolean MatchPlainData(const unsigned char* pattern, Boolean ignoreCase, const unsigned char* data,
                           SInt32 length);
    void StoreGroups(class RGrep& grep);

    // Variables.
    void Store(const unsigned char* name, const unsigned char* value);
    void OpenUDP(const unsigned char* name, SInt32 port, Boolean pair);
    // The local port of a socket on port (any for 0); 0 when none.
    UInt16 OpenOneUDP(SInt32 port);

    CTCPProbeConnection* itsConn = nullptr;
    RProbeTypeID itsProbeType;
    CTCPScriptHandle* itsScriptProgram = nullptr;
    CTCPStringMap* itsScriptParams = nullptr;
    SInt32 itsCurrentLine = 0;
    SInt32 itsFailLine = 0;
    SInt32 itsIdleLine = 0;
    SInt32 itsDisconnectLine = 0;
    SInt32 itsIdleReportLine = 0;
    // Heads of a plain pattern left by earlier data blocks.
    RStreamSearch itsPartialMatches;
    Boolean itsIdleEvent = FALSE;
    // Only while line 1 runs from the initialiser: CONN acts then alone.
    Boolean itsBeforeConnect = FALSE;
    // Guards _STRINGTOMATCH, which fills another line, against itself.
    Boolean itsFillingIdleLine = FALSE;
    XTimeStamp itsTimerStart;
    UInt32 itsTimerValue = 0;
    static inline SInt32 sCommandBudget = kMaxCommandsPerEvent;
    CSocketEnvelope* itsUDPSockets[kMaxUDPSockets] = {nullptr};
    SInt32 itsUDPCount = 0;
};
