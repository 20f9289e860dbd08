// The TCP script language's share of a TCP probe's cost, on a connection
// without a socket:
// - ExpectOverData: an EXPT for a string that comes only at the end of a
//   10 MB reply delivered in 1 KB blocks, beside MemmemOverData, glibc's
//   memmem over the same bytes (the goal: within ten times memmem);
// - SmtpLikeRun: one whole run of a 20-line SMTP-like script (the script
//   made over a fresh copy of the device's parameters, seven server lines,
//   the result, the script disposed; the goal: under 50 microseconds).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "support/FakeTCPProbeConnection.h"

namespace {

constexpr size_t kReplySize = 10 * 1024 * 1024;
constexpr size_t kBlock = 1024;
const char kNeedle[] = "QUIT-MARKER-7f3a";

const std::string& Reply() {
    static std::string reply = [] {
        std::string r(kReplySize, '\0');
        UInt32 x = 12345;
        for (char& c : r) {
            x = x * 1103515245 + 12345;
            c = char(' ' + (x >> 16) % 95);  // printable text, as a reply is
        }
        std::memcpy(&r[kReplySize - 100], kNeedle, sizeof kNeedle - 1);
        return r;
    }();
    return reply;
}

void ExpectOverData(benchmark::State& state) {
    const std::string& reply = Reply();
    for (auto _ : state) {
        tqtest::FakeTCPProbeConnection conn;
        conn.Start(std::string("LINE OFF\rEXPT \"") + kNeedle + "\"\rDONE OKAY \"found\"");
        conn.Connected();
        for (size_t at = 0; at < reply.size(); at += kBlock)
            conn.itsScript->NotifyReceivedData(reply.data() + at, SInt32(kBlock));
        if (conn.itsDone != 1) state.SkipWithError("the pattern was not found");
        conn.Stop();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kReplySize));
}
BENCHMARK(ExpectOverData)->Unit(benchmark::kMillisecond);

void MemmemOverData(benchmark::State& state) {
    const std::string& reply = Reply();
    for (auto _ : state) {
        const void* found = memmem(reply.data(), reply.size(), kNeedle, sizeof kNeedle - 1);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kReplySize));
}
BENCHMARK(MemmemOverData)->Unit(benchmark::kMillisecond);

const char kSmtp[] =
    "CONN #10\r"
    "EXPT \"220\" @bad\r"
    "SEND \"HELO ${_LOCALADDRESS}\\r\\n\"\r"
    "EXPT \"250\" @bad\r"
    "SEND \"MAIL FROM:<probe@${_REMOTEADDRESS}>\\r\\n\"\r"
    "EXPT \"250\" @bad\r"
    "SEND \"RCPT TO:<${user}@example.org>\\r\\n\"\r"
    "MTCH m\"^25([0-9])\" @bad\r"
    "SEND \"DATA\\r\\n\"\r"
    "EXPT \"354\" @bad\r"
    "SEND \"Subject: probe\\r\\n\\r\\ntest\\r\\n.\\r\\n\"\r"
    "EXPT \"250\" @bad\r"
    "SEND \"QUIT\\r\\n\"\r"
    "EXPT \"221\" @bad\r"
    "STOR \"last\" \"${1}\"\r"
    "NADD \"count\" #1\r"
    "STAT OKAY \"Mail server answered\"\r"
    "DONE OKAY \"Mail server answered\"\r"
    "@bad\r"
    "DONE DOWN \"Mail server: ${_LINE:60}\"\r";

void SmtpLikeRun(benchmark::State& state) {
    const char* lines[] = {"220 mail.example.org ESMTP", "250 mail.example.org", "250 2.1.0 Ok", "250 2.1.5 Ok",
                           "354 End data with <CR><LF>.<CR><LF>", "250 2.0.0 Ok: queued", "221 2.0.0 Bye"};
    tqtest::FakeTCPProbeConnection conn;
    conn.Start(kSmtp);  // the program, preprocessed once per probe type
    CTCPScriptHandle* program = conn.itsProgram;
    CObject::ForgetCObject(&conn.itsScript);
    Handle params = CTCPStringMap::NewEmptyHandle();
    CTCPStringMap::AddToHandle(params, reinterpret_cast<const unsigned char*>("\x04user"),
                               reinterpret_cast<const unsigned char*>("\x05probe"));
    for (auto _ : state) {
        Handle copy = XNewHandle(params);
        CTCPProbeScript* script = New<CTCPProbeScript>(
            &CTCPProbeScript::ITCPProbeScriptProgram,
            static_cast<CTCPProbeConnection*>(&conn), RProbeTypeID(7), program, copy);
        script->NotifyConnected();
        for (const char* line : lines) {
            conn.itsInput = line;
            script->NotifyReceivedLine(line);
        }
        if (script->GetCurrentLine() != 0 || conn.itsStatus != 0) state.SkipWithError("the script did not end OKAY");
        CObject::ForgetCObject(&script);
        conn.itsOutput.clear();
    }
    XDisposeHandle(params);
    conn.Stop();
}
BENCHMARK(SmtpLikeRun)->Unit(benchmark::kMicrosecond);

}  // namespace
