/*
 * Interprets a line-numbered probe script against one TCP connection. Connection events enter
 * through the Notify methods, which may move the current line and then call Run. Run hands one
 * filled-in line after another to DoCmdLine until a command leaves the current line unchanged,
 * meaning it waits for input, or the line becomes 0, meaning the script has ended. Commands steer
 * through Succeed, Fail, JumpTo and Exit and share one map of variables along with the failure,
 * idle and disconnect lines. The script must be initialized before events are delivered to it.
 */
#include "CTCPProbeScript.h"

#include <cstring>

#include "CNetworkServices.h"
#include "CSocket.h"
#include "CSocketEnvelope.h"
#include "CTCPProbeConnection.h"
#include "CTCPScriptHandle.h"
#include "CTCPStringMap.h"
#include "DNRUtil.h"
#include "RBERBuf.h"
#include "RBERTemplate.h"
#include "RGrep.h"
#include "UString.h"
#include "UTCPScriptArgs.h"
#include "XApplicationFlags.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// Makes a command word usable as a case label. The array type admits just four characters plus the
// terminating zero, so a label of another length does not compile.
constexpr UInt32 Word(const char (&w)[5]) { return FourCC(w); }

// Packs the characters after the length byte, the first in the highest byte, so "DONE" becomes
// 0x444F4E45. It reads four characters regardless of the length, which the caller must have
// checked.
UInt32 WordOf(const unsigned char* w) {
    return (UInt32(w[1]) << 24) | (UInt32(w[2]) << 16) | (UInt32(w[3]) << 8) | UInt32(w[4]);
}

Boolean Debugging() { return (gDebugFlags & CTCPProbeScript::kDebugScript) != 0; }

// Clamps to a range symmetric around zero: 2147483648 becomes 2147483647, and anything below
// -2147483647 becomes -2147483647.
SInt32 Saturate(SInt64 value) {
    if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
    if (value < -SInt64(0x7FFFFFFF)) return -0x7FFFFFFF;
    return SInt32(value);
}

// The searches return an offset, so 0 is a match at the very start and just a negative value means
// not found.
Boolean Contains(const unsigned char* data, SInt32 length, const unsigned char* pattern, SInt32 n,
                 Boolean ignoreCase) {
    return (ignoreCase ? UString::FindSubTextCaseInsens(data, length, pattern, n, 0)
                       : UString::FindSubTextExactMatch(data, length, pattern, n, 0)) >= 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

void CTCPProbeScript::ITCPProbeScript(CTCPProbeConnection* connection, RProbeTypeID probeType, Handle params) {
    // The caller gives up params on every path: a probe type without a script disposes the handle
    // here before throwing, so the caller must not dispose it again.
    CTCPScriptHandle* script = probeType.GetTCPScriptHandle();
    if (!script) {
        XDisposeHandle(params);
        XThrowIfError(-50);
    }
    ITCPProbeScriptProgram(connection, probeType, script, params);
}

void CTCPProbeScript::ITCPProbeScriptProgram(CTCPProbeConnection* connection, RProbeTypeID probeType,
                                             CTCPScriptHandle* script, Handle params) {
    XAssertText(connection && script && params, "connection && script && params");
    ICollaborator();
    itsConn = connection;
    itsProbeType = probeType;
    itsScriptProgram = script;
    try {
        itsScriptParams = New<CTCPStringMap>(&CTCPStringMap::ITCPStringMap, params, TRUE);
    } catch (...) {
        // A list the map refused is not its yet.
        XDisposeHandle(params);
        throw;
    }
    itsScriptParams->RemoveTempItems();
    // The timing entries start out empty; Exit fills "_connect" and "_active" with the real
    // figures.
    itsScriptParams->Add("_!_"_p, ""_p);
    itsScriptParams->Add("_connect"_p, ""_p);
    itsScriptParams->Add("_active"_p, ""_p);
    itsCurrentLine = 1;
    // An invalid start mark tells TIME that no STRT has run yet.
    itsTimerStart.SetInvalid();

    // A CONN on line 1 runs now, so that its time-out and options apply to
    // the connection about to be opened.
    Str255 raw, line, word;
    itsScriptProgram->GetCommandLine(1, raw);
    FillLine(raw, line, FALSE);
    UTCPScriptArgs::CommandWord(line, word);
    if (UString::EqualsExactMatch(word, "CONN"_p)) {
        if (Debugging()) DebugLine(nullptr, raw);
        Input none;
        // The flag is up for this one call, so a CONN reached later by the running script changes
        // no connection option and merely advances.
        itsBeforeConnect = TRUE;
        DoCmdLine(raw, line, none);
        itsBeforeConnect = FALSE;
    }
}

void CTCPProbeScript::Dispose() {
    // Gives up this script's dependency on each UDP socket it recorded. The count is zeroed so
    // that a socket is not cancelled twice.
    for (SInt32 i = 0; i < itsUDPCount; ++i) CNetworkServices::CancelIP_UDP_Custom(this, itsUDPSockets[i]);
    itsUDPCount = 0;
    CObject::ForgetCObject(&itsScriptParams);
    CCollaborator::Dispose();
}

// ---------------------------------------------------------------------------
// Events

void CTCPProbeScript::NotifyConnected() {
    if (Debugging()) gDebug->Printf(" CTCPProbeScript::NotifyConnected\r");
    Run(Input());
}

void CTCPProbeScript::NotifyConnectFailure() {
    if (Debugging()) gDebug->Printf(" CTCPProbeScript::NotifyConnectFailure\r");
    // The reason is set before Fail, because Fail may end the script and report its result at
    // once. A script that has already ended keeps the reason it reported.
    if (itsCurrentLine >= 1) {
        Str255 reason;
        itsConn->GetConnectFailureReason(reason);
        if (reason[0] == 0)
            UString::Printf(reason, "Gave up connecting to port %u after %ld seconds.", itsConn->GetRemoteTCPPort(),
                            SInt32(itsConn->GetLifeTimeInSeconds()));
        itsConn->SetProbeReason(reason);
    }
    Fail();
    Run(Input());
}

void CTCPProbeScript::NotifyDisconnected() {
    if (Debugging()) gDebug->Printf(" CTCPProbeScript::NotifyDisconnected\r");
    // A disconnect line set by DISC or WAIT makes the close an expected event and the script goes
    // on there; otherwise the close is a failure. After the script has ended, both Fail and Run do
    // nothing.
    if (itsDisconnectLine >= 1 && itsCurrentLine >= 1)
        itsCurrentLine = LandOn(itsDisconnectLine);
    else
        Fail();
    Run(Input());
}

void CTCPProbeScript::NotifyMiscFailure() {
    if (Debugging()) gDebug->Printf(" CTCPProbeScript::NotifyMiscFailure\r");
    Fail();
    Run(Input());
}

void CTCPProbeScript::NotifyReceivedLine(const char* line) {
    if (Debugging()) gDebug->Printf(" CTCPProbeScript::NotifyReceivedLine(%s)\r", line);
    if (itsCurrentLine < 1) return;
    // The input merely points at the caller's text, which must stay valid until Run returns.
    Input input;
    input.kind = Input::kLine;
    input.bytes = reinterpret_cast<const unsigned char*>(line);
    input.length = SInt32(strlen(line));
    Run(input);
}

void CTCPProbeScript::NotifyReceivedData(const void* data, SInt32 length) {
    if (Debugging()) {
        gDebug->Printf(" CTCPProbeScript::NotifyReceivedData--");
        gDebug->PrintPtr(data, length);
        gDebug->Printf("\r");
    }
    if (itsCurrentLine < 1) return;
    Input input;
    input.kind = Input::kData;
    input.bytes = static_cast<const unsigned char*>(data);
    input.length = length;
    Run(input);
}

void CTCPProbeScript::NotifyIdle() {
    if (Debugging()) gDebug->Printf(" CTCPProbeScript::NotifyIdle\r");
    // Exit leaves a short idle period behind. If it runs out with the connection still there, the
    // script has nothing left to do and the connection is told to abort.
    if (itsCurrentLine < 1) {
        itsConn->ScriptNotifyAbort();
        return;
    }
    // While this flag is set, GetLastLineRead returns an empty line, so the old input is not
    // mistaken for a fresh one. Run clears it after one command, so just the first command after
    // the idle jump sees the empty line.
    itsIdleEvent = TRUE;
    // Keeps the line that was waiting when time ran out, since the jump below overwrites the
    // current line.
    itsIdleReportLine = itsCurrentLine;
    if (itsIdleLine >= 1)
        itsCurrentLine = LandOn(itsIdleLine);
    else
        Fail();
    Run(Input());
    itsIdleEvent = FALSE;
}

// Received packets are merely logged here; other notices go on to the base class.
void CTCPProbeScript::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (reason != CSocket::kSocketDataReceived) {
        CCollaborator::ProviderChanged(provider, reason, info);
        return;
    }
    if (!Debugging() || !info) return;
    CSocket* socket = static_cast<CSocket*>(info);
    Str255 from;
    DNR_AddrToString(socket->GetSource(), from);
    gDebug->Printf("TCP Probe received packet from %#s, port %u\r", from, socket->GetType());
}

// ---------------------------------------------------------------------------
// Accessors

UInt32 CTCPProbeScript::GetRemoteTCPAddress() const { return itsConn->GetRemoteTCPAddress(); }
UInt16 CTCPProbeScript::GetRemoteTCPPort() const { return itsConn->GetRemoteTCPPort(); }
UInt32 CTCPProbeScript::GetLocalTCPAddress() const { return itsConn->GetLocalTCPAddress(); }
UInt16 CTCPProbeScript::GetLocalTCPPort() const { return itsConn->GetLocalTCPPort(); }

const unsigned char* CTCPProbeScript::GetLastLineRead(SInt32* length) const {
    if (itsIdleEvent) {
        *length = 0;
        return reinterpret_cast<const unsigned char*>("");
    }
    return itsConn->GetInputLine(length);
}

// There are 60 ticks to a second and the division drops the remainder, so 119 ticks count as 1
// second.
SInt32 CTCPProbeScript::GetIdleSeconds() const { return SInt32(itsConn->GetIdleTicks() / 60); }
SInt32 CTCPProbeScript::GetSecondsConnected() const { return SInt32(itsConn->GetTicksConnected() / 60); }
Handle CTCPProbeScript::GetScriptParams() const { return itsScriptParams->GetStringMapData(); }
SInt32 CTCPProbeScript::GetCommandCount() const { return itsScriptProgram->GetCommandCount(); }

Boolean CTCPProbeScript::ScriptDataHasPrefix(Handle data, Handle prefix) {
    return CTCPStringMap::HasPrefix(data, prefix);
}

// ---------------------------------------------------------------------------
// The interpreter

void CTCPProbeScript::Run(Input input) {
    // The input is a copy owned by this run. A command that consumes it clears it for the commands
    // that follow, while the others leave it in place, so several commands in a row can examine
    // the same line.
    SInt32 performed = 0;
    while (itsCurrentLine > 0) {
        if (performed == sCommandBudget) {
            // A cycle of jumps that never waits would hold the main loop.
            Str255 reason;
            UString::Printf(reason, "Script ran %ld commands without waiting for input.", performed);
            itsConn->SetProbeReason(reason);
            // The run stops here even when Fail found a failure line; the script then resumes from
            // that line at the next event.
            Fail();
            return;
        }
        const SInt32 remembered = itsCurrentLine;
        Str255 raw, line;
        itsScriptProgram->GetCommandLine(itsCurrentLine, raw);
        try {
            FillLine(raw, line, FALSE);
            if (Debugging()) DebugLine(nullptr, raw);
            DoCmdLine(raw, line, input);
        } catch (const XPlatform_Exception&) {
            // A variable map that cannot grow any more: this command
            // fails, the run goes on from the failure line.
            XCatchLog();
            Fail();
        }
        ++performed;
        itsIdleEvent = FALSE;
        // An unchanged line means the command is waiting, and it is executed again from the start
        // at the next event. A GOTO to its own line also ends the run this way.
        if (itsCurrentLine == remembered) return;
    }
}

void CTCPProbeScript::DebugLine(const char* event, const unsigned char* raw) {
    Str255 masked;
    FillLine(raw, masked, TRUE);
    if (event)
        gDebug->Printf(event, itsCurrentLine, masked);
    else
        gDebug->Printf("Cmd line %2d: %#s\r", itsCurrentLine, masked);
}

// Limits a target to the range from 1 to one past the last command: with 10 commands, 50 lands on
// 11 and -3 on 1.
SInt32 CTCPProbeScript::LandOn(SInt64 target) const {
    const SInt64 beyond = SInt64(itsScriptProgram->GetCommandCount()) + 1;
    if (target > beyond) return SInt32(beyond);
    return target < 1 ? 1 : SInt32(target);
}

void CTCPProbeScript::JumpTo(SInt64 target) {
    // Line 0 or less would stop the script without a result; a jump there
    // is a fault of the program (or of a value filled into it) and fails.
    if (target < 1) {
        Fail();
        return;
    }
    itsCurrentLine = LandOn(target);
}

SInt32 CTCPProbeScript::LineArgument(SInt32 value, Boolean relative) const {
    return relative ? Saturate(SInt64(itsCurrentLine) + value) : value;
}

// Sets where the current command goes if it fails. Without a failure argument the line becomes 0,
// which makes a failure end the script as DOWN. Waiting commands come through here again at each
// event, with the same current line.
void CTCPProbeScript::Arm(const unsigned char* line) {
    Boolean found;
    UTCPScriptArgs::Number n = UTCPScriptArgs::FailureArgument(line, &found);
    itsFailLine = found ? LineArgument(n.value, n.relative) : 0;
}

// Goes to the armed failure line, or ends the script as DOWN when there is none. The failure line
// is used up by the jump, so a second failure before another command arms one ends the script.
void CTCPProbeScript::Fail() {
    if (itsCurrentLine < 1) return;
    if (itsFailLine < 1) {
        itsConn->SetProbeStatus(CTCPProbeConnection::kStatusDown);
        Exit();
        return;
    }
    itsCurrentLine = LandOn(itsFailLine);
    itsFailLine = 0;
    if (Debugging()) gDebug->Printf("Jumping to failure line %d\r", itsCurrentLine);
}

// Clears the failure line as well, so that a later event such as a disconnect cannot jump to the
// line of a command that is already finished.
void CTCPProbeScript::Succeed() {
    ++itsCurrentLine;
    itsFailLine = 0;
}

// Ends the script with whatever status and reason were set before. The timings are stored first
// because ScriptNotifyDone makes the connection report the result.
void CTCPProbeScript::Exit() {
    Str255 ms;
    UString::Printf(ms, "%lu", itsConn->GetTCPConnectMilliseconds());
    Store("_connect"_p, ms);
    UString::Printf(ms, "%lu", itsConn->GetTCPActiveMilliseconds());
    Store("_active"_p, ms);
    // Stopped before the connection hears of it: whatever the close makes
    // it report back finds the script stopped.
    itsCurrentLine = 0;
    itsConn->SetIdleTicks(kDoneIdleTicks);
    itsConn->ScriptNotifyDone();
}

void CTCPProbeScript::Store(const unsigned char* name, const unsigned char* value) {
    itsScriptParams->Add(name, value);
}

namespace {

// A word that is none of the four leaves the status as it was, but the reason is replaced in
// either case.
void SetStatusAndReason(CTCPProbeConnection* conn, const unsigned char* line) {
    Str255 word;
    UTCPScriptArgs::StatusWord(line, word);
    struct {
        const unsigned char* word;
        SInt16 status;
    } const kStatuses[] = {{"OKAY"_p, CTCPProbeConnection::kStatusOkay},
                           {"WARN"_p, CTCPProbeConnection::kStatusWarn},
                           {"ALRM"_p, CTCPProbeConnection::kStatusAlarm},
                           {"DOWN"_p, CTCPProbeConnection::kStatusDown}};
    for (const auto& s : kStatuses)
        if (UString::EqualsExactMatch(word, s.word)) conn->SetProbeStatus(s.status);
    UTCPScriptArgs::Reader reader(line);
    conn->SetProbeReason(reader.NextString().text);
}

}  // namespace

void CTCPProbeScript::DoCmdLine(const unsigned char* raw, const unsigned char* line, Input& input) {
    Str255 word;
    UTCPScriptArgs::CommandWord(line, word);
    // A word that is not four characters long becomes 0, which matches no case and falls through
    // to the skipped-line branch.
    const UInt32 command = word[0] == 4 ? WordOf(word) : 0;
    UTCPScriptArgs::Reader args(line);
    const Boolean hasInput = input.kind != Input::kNone;
    Boolean consumes = FALSE;

    switch (command) {
        // Waits for binary data and decodes it with the command line itself as the template. Text
        // input cannot be decoded and fails at once.
        case Word("BRCV"): {
            Arm(line);
            if (!hasInput) break;
            if (input.kind == Input::kLine) {
                Fail();
                break;
            }
            // Stays FALSE when the decoder throws, so a malformed reply takes the same failure
            // path as one that does not fit the template.
            Boolean decoded = FALSE;
            try {
                decoded = RBERTemplate::Decode(line + 1, line[0], input.bytes, input.length, itsScriptParams);
            } catch (const RBERError& e) {
                gDebug->Printf("CTCPProbeScript: BRCV could not decode the reply (error %ld)\r", e.code);
            }
            decoded ? Succeed() : Fail();
            break;
        }
        case Word("BSND"): {
            RBERBuf message(RBERTemplate::kMessageSize);
            Boolean encoded = TRUE;
            try {
                RBERTemplate::Encode(line + 1, line[0], message);
            } catch (const RBERError& e) {
                encoded = FALSE;
                gDebug->Printf("CTCPProbeScript: BSND message does not fit (error %ld)\r", e.code);
            }
            // Earlier input is dropped whether or not the message could be built, so no later
            // command takes it for the reply.
            consumes = TRUE;
            if (!encoded) {
                Str255 reason;
                UString::Printf(reason, "BER message longer than %ld bytes.", SInt32(RBERTemplate::kMessageSize));
                itsConn->SetProbeReason(reason);
                Fail();
                break;
            }
            itsConn->WriteOutput(message.GetStart(), message.GetWritten());
            Advance();
            break;
        }
        // Tests whether its argument is empty after variables were filled in; it needs no input
        // and never waits.
        case Word("CHCK"):
            Arm(line);
            args.NextString().text[0] == 0 ? Fail() : Succeed();
            break;
        case Word("CONN"):
            if (itsBeforeConnect) {
                UTCPScriptArgs::Number seconds = args.NextNumber();
                // Zero or a negative number leaves the connection's own time-out in force; 30
                // becomes 1800 ticks.
                if (seconds.value > 0) itsConn->SetConnectTicks(UInt32(seconds.value) * 60);
                // Two options are read so that TELNET and SECURE can be given together and in
                // either order.
                for (SInt32 i = 0; i < 2; ++i) {
                    UTCPScriptArgs::String option = args.NextString();
                    if (UString::EqualsCaseInsens(option.text, "TELNET"_p)) itsConn->SetRejectTelnetOptions(TRUE);
                    if (UString::EqualsCaseInsens(option.text, "SECURE"_p))
                        itsConn->SetSecureConnectionDesired(TRUE);
                }
            }
            Advance();
            break;
        // An absolute 0 switches the disconnect line off again, since NotifyDisconnected accepts
        // only lines from 1 up.
        case Word("DISC"): {
            UTCPScriptArgs::Number n = args.NextNumber();
            itsDisconnectLine = LineArgument(n.value, n.relative);
            Advance();
            break;
        }
        case Word("DONE"):
            SetStatusAndReason(itsConn, line);
            Exit();
            break;
        case Word("EXIT"):
            Exit();
            break;
        // Keeps waiting until some input matches: without a match the current line stays put, so
        // Run returns and the next input is tried. The failure line armed here serves events such
        // as idle time or a disconnect during the wait.
        case Word("EXPT"): {
            Arm(line);
            UTCPScriptArgs::String pattern = args.NextString();
            if (pattern.text[0] == 0) {
                Succeed();
            } else if (hasInput && Match(pattern.text, pattern.regex, pattern.ignoreCase, input)) {
                Succeed();
            }
            break;
        }
        case Word("GOTO"): {
            UTCPScriptArgs::Number n = args.NextNumber();
            // The sum is made in 64 bits, so a large offset reaches JumpTo with its true sign
            // instead of wrapping.
            JumpTo(n.relative ? SInt64(itsCurrentLine) + n.value : n.value);
            break;
        }
        case Word("LINE"): {
            UTCPScriptArgs::Number n = args.NextNumber();
            // A positive number asks for a chunk of that many bytes, cut to the connection's
            // maximum; otherwise the argument is a mode word.
            if (n.value > 0) {
                itsConn->RequestChunk(n.value > CTCPProbeConnection::kMaxChunk ? CTCPProbeConnection::kMaxChunk : n.value);
            } else {
                Str255 mode;
                UTCPScriptArgs::WordArgument(line, mode);
                if (UString::EqualsExactMatch(mode, "OFF"_p))
                    itsConn->SetLineMode(CTCPProbeConnection::kRawData);
                else if (UString::EqualsExactMatch(mode, "ON"_p))
                    itsConn->SetLineMode(CTCPProbeConnection::kLines);
                else if (UString::EqualsExactMatch(mode, "BER"_p))
                    itsConn->SetLineMode(CTCPProbeConnection::kBERElements);
                else if (UString::EqualsExactMatch(mode, "HTML"_p))
                    itsConn->SetLineMode(CTCPProbeConnection::kHTMLLines);
                else
                    gDebug->Printf("CTCPProbeScript::DoCmdLine -- Unknown line mode: %#s\r", mode);
            }
            // The input at hand was split under the former mode, so it is dropped and the next
            // command waits for input in the new one.
            consumes = TRUE;
            Advance();
            break;
        }
        // Judges the first input it gets: unlike EXPT, a mismatch fails at once instead of waiting
        // for more. With no input yet it waits.
        case Word("MTCH"): {
            Arm(line);
            UTCPScriptArgs::String pattern = args.NextString();
            if (pattern.text[0] == 0) {
                Succeed();
            } else if (hasInput) {
                if (Match(pattern.text, pattern.regex, pattern.ignoreCase, input)) {
                    Succeed();
                } else {
                    if (Debugging()) {
                        Str255 masked;
                        FillLine(raw, masked, TRUE);
                        UTCPScriptArgs::Reader shown(masked);
                        gDebug->Printf("MTCH failed: %#s doesn't match %s\r", shown.NextString().text,
                                       input.kind == Input::kLine ? reinterpret_cast<const char*>(input.bytes)
                                                                  : "(data)");
                    }
                    Fail();
                }
            }
            break;
        }
        case Word("NADD"): {
            UTCPScriptArgs::String name = args.NextString();
            UTCPScriptArgs::Number n = args.NextNumber();
            Str255 value;
            // A variable that does not exist counts as 0, so adding 7 to it stores 7. The sum is
            // 64 bits wide and clamped before it is stored.
            SInt64 sum = n.value;
            if (itsScriptParams->Find(name.text, value)) sum += UString::ParseNumber(value);
            UString::Printf(value, "%ld", Saturate(sum));
            Store(name.text, value);
            Advance();
            break;
        }
        // The names state the condition that fails: NBGT with 5 and 3 takes the failure line,
        // while 3 and 3 passes. NBNE passes only for equal numbers.
        case Word("NBGT"):
        case Word("NBNE"): {
            Arm(line);
            // Two separate statements keep the reading order fixed, because each call moves the
            // reader to the next argument.
            SInt32 a = args.NextNumber().value;
            SInt32 b = args.NextNumber().value;
            Boolean fails = command == Word("NBGT") ? a > b : a != b;
            fails ? Fail() : Succeed();
            break;
        }
        // Drops the current input, so the next command that needs one waits for fresh input
        // instead of testing the same line again.
        case Word("NEXT"):
            consumes = TRUE;
            Advance();
            break;
        case Word("PORT"):
            Advance();
            break;
        case Word("RTPO"):
        case Word("UDPO"): {
            UTCPScriptArgs::String name = args.NextString();
            OpenUDP(name.text, args.NextNumber().value, command == Word("RTPO"));
            Advance();
            break;
        }
        // Passes when the text matches the pattern and fails otherwise. A regular expression also
        // stores its groups, so this command can pick parts out of a variable.
        case Word("SBNE"): {
            Arm(line);
            UTCPScriptArgs::String text = args.NextString();
            UTCPScriptArgs::String pattern = args.NextString();
            Input subject;
            // Posing as a line keeps the text out of the partial-match search, which is meant for
            // data received from the connection.
            subject.kind = Input::kLine;
            subject.bytes = text.text + 1;
            subject.length = text.text[0];
            Match(pattern.text, pattern.regex, pattern.ignoreCase, subject) ? Succeed() : Fail();
            break;
        }
        case Word("SCAT"): {
            Arm(line);
            UTCPScriptArgs::String name = args.NextString();
            UTCPScriptArgs::String text = args.NextString();
            Str255 value = {0};
            const Boolean exists = itsScriptParams->Find(name.text, value);
            // The joined text may have at most 230 characters: 200 plus 30 is stored, 200 plus 31
            // is not. A refused append leaves the variable unchanged and goes to the failure line
            // if one was given, else to the next command.
            if (exists && SInt32(value[0]) + text.text[0] > 230) {
                if (itsFailLine >= 1)
                    Fail();
                else
                    Advance();
                break;
            }
            UString::ConcatPStrings(value, text.text);
            Store(name.text, value);
            Advance();
            break;
        }
        case Word("SEND"): {
            UTCPScriptArgs::String text = args.NextString();
            itsConn->WriteOutput(text.text + 1, text.text[0]);
            // What arrived before the text was sent cannot be its answer, so it is dropped and the
            // next EXPT or MTCH waits.
            consumes = TRUE;
            Advance();
            break;
        }
        case Word("SKIP"): {
            Arm(line);
            UTCPScriptArgs::String pattern = args.NextString();
            if (pattern.text[0] == 0) {
                Succeed();
            } else if (hasInput) {
                // A matching line is swallowed and the next one waited for;
                // the first other line goes on to the next command.
                if (input.kind == Input::kData || !Match(pattern.text, pattern.regex, pattern.ignoreCase, input))
                    Succeed();
            }
            break;
        }
        // Sets status and reason like DONE, but the script goes on; a later STAT or DONE can
        // replace both.
        case Word("STAT"):
            SetStatusAndReason(itsConn, line);
            Advance();
            break;
        case Word("STOR"): {
            UTCPScriptArgs::String name = args.NextString();
            UTCPScriptArgs::String value = args.NextString();
            Store(name.text, value.text);
            Advance();
            break;
        }
        case Word("STRT"):
            itsTimerValue = 0;
            itsTimerStart.SetCurrentTime();
            Advance();
            break;
        case Word("TIME"): {
            UTCPScriptArgs::String name = args.NextString();
            if (name.text[0] > 0) {
                // Without a valid start mark the stored timer value is reported instead of a
                // measured time.
                UInt32 ms = itsTimerValue;
                if (itsTimerStart.IsValid()) {
                    XTimeStamp now;
                    now.SetCurrentTime();
                    ms = now.MillisecondsSince(itsTimerStart);
                }
                Str255 value;
                UString::Printf(value, "%lu", ms);
                Store(name.text, value);
            }
            Advance();
            break;
        }
        // Has the connection report an interim result while the script keeps running.
        case Word("UPDT"):
            itsConn->ScriptNotifyUpdate();
            Advance();
            break;
        case Word("WAIT"): {
            SInt32 seconds = args.NextNumber().value;
            UTCPScriptArgs::Number idle = args.NextNumber();
            UTCPScriptArgs::Number disconnect = args.NextNumber();
            // The largest number of seconds whose ticks still fit in 31 bits: 35791394 times 60 is
            // 2147483640.
            const SInt32 kMaxSeconds = 0x7FFFFFFF / 60;
            if (seconds < 0) seconds = 0;
            if (seconds > kMaxSeconds) seconds = kMaxSeconds;
            itsConn->SetIdleTicks(UInt32(seconds) * 60);
            // The idle line is replaced by each WAIT, even with 0, which makes idle time a
            // failure. The disconnect line changes only for a non-zero number, so one set by DISC
            // survives a WAIT that gives 0.
            itsIdleLine = LineArgument(idle.value, idle.relative);
            if (disconnect.value != 0) itsDisconnectLine = LineArgument(disconnect.value, disconnect.relative);
            Advance();
            break;
        }
        default:
            // Unknown words (IDLE appears in some probe files) are skipped.
            DebugLine("Skipped TCP script line (%d) = \"%#s\"\r", raw);
            Advance();
            break;
    }
    // Clearing happens after the command has finished with the bytes; the reference makes it take
    // effect in Run's copy.
    if (consumes) input = Input();
}

// ---------------------------------------------------------------------------
// Patterns

Boolean CTCPProbeScript::Match(const unsigned char* pattern, Boolean regex, Boolean ignoreCase, const Input& input) {
    if (regex) {
        RGrep grep(pattern, !ignoreCase);
        if (!grep.FindMatch(input.bytes, input.length, 0)) return FALSE;
        StoreGroups(grep);
        return TRUE;
    }
    if (input.kind == Input::kData) return MatchPlainData(pattern, ignoreCase, input.bytes, input.length);
    return Contains(input.bytes, input.length, pattern + 1, pattern[0], ignoreCase);
}

// Stores the groups as variables named "1", "2" and so on. A group without a string is skipped, so
// a variable of that name keeps its earlier value.
void CTCPProbeScript::StoreGroups(RGrep& grep) {
    for (SInt32 n = 1; n <= grep.GetMemoryCount(); ++n) {
        Str255 value, name;
        if (!grep.GetMemoryString(n, value)) continue;
        UString::Printf(name, "%ld", n);
        Store(name, value);
    }
}

Boolean CTCPProbeScript::MatchPlainData(const unsigned char* pattern, Boolean ignoreCase, const unsigned char* data,
                                        SInt32 length) {
    return itsPartialMatches.Search(pattern + 1, pattern[0], ignoreCase, data, length);
}

// ---------------------------------------------------------------------------
// UDP sockets

UInt16 CTCPProbeScript::OpenOneUDP(SInt32 port) {
    // Returns the bound port, or 0 when the number is out of range, the socket table is full or
    // the port could not be opened. A negative port is treated as 0.
    if (port > 0xFFFF || itsUDPCount >= kMaxUDPSockets) return 0;
    if (port < 0) port = 0;
    if (port != 0) {
        // A port this script already holds is returned again without using up another table slot.
        for (SInt32 i = 0; i < itsUDPCount; ++i)
            if (itsUDPSockets[i]->GetSocketPortNum() == port) return UInt16(port);
    }
    CSocketEnvelope* socket = nullptr;
    if (port != 0) {
        // Another test's listener on that port: shared, unless this script
        // already depends on it.
        socket = CNetworkServices::FindIP_UDP_Custom(0, UInt16(port));
        if (socket && socket->IsDependent(this)) return UInt16(port);
    }
    // Ports below 1024 come from the privileged helper, which opens only
    // those it is configured to allow.
    socket = CNetworkServices::DependsOnIP_UDP_Custom(this, 0, UInt16(port), CNetworkServices::kUDPCustomSocketID);
    // The number is read back from the socket, since a request for port 0 names no port itself. If
    // it is still 0, the bind failed and the dependency is cancelled at once, because Dispose
    // cancels only the sockets in the table.
    const UInt16 bound = socket->GetSocketPortNum();
    if (bound == 0) {
        CNetworkServices::CancelIP_UDP_Custom(this, socket);
        return 0;
    }
    itsUDPSockets[itsUDPCount++] = socket;
    return bound;
}

// Stores the outcome as text: "5000" for one port, "5000-5001" for a pair and an empty value on
// failure, which a script can test with CHCK. A pair needs the next higher port too, so 65535
// cannot start one. If the second port fails, the first is not closed here.
void CTCPProbeScript::OpenUDP(const unsigned char* name, SInt32 port, Boolean pair) {
    Str255 value = {0};
    const UInt16 first = OpenOneUDP(port);
    if (first != 0 && !pair) {
        UString::Printf(value, "%u", first);
    } else if (first != 0) {
        const UInt16 second = first < 0xFFFF ? OpenOneUDP(SInt32(first) + 1) : 0;
        if (second != 0) UString::Printf(value, "%u-%u", first, second);
    }
    Store(name, value);
}
