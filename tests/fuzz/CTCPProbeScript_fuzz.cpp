// libFuzzer entry point for the TCP script language: a probe file's script
// section, preprocessed and run on a connection without a socket against
// arbitrary peer events.
//
// The input is the script text, a zero byte, then events of three parts:
// a kind byte (connected, line, data block, idle, disconnected, connect
// failure, other failure), a length byte and that many bytes (a line ends
// at its first zero). UDPO and RTPO become PORT: their sockets are the
// network layer's, not the language's.
//
// A finding is any sanitizer report, an assertion, an exception leaving
// an event, a run that does not end (the budget, lowered here to 200
// commands, bounds every event), or a
// current line outside the program: it must be 0 (stopped) or 1 to the
// command count plus one whatever the peer sent.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "support/FakeTCPProbeConnection.h"

namespace {

using tqfuzz::Finding;

constexpr size_t kMaxProgram = 4096;
constexpr int kMaxEvents = 24;

void CheckLine(const tqtest::FakeTCPProbeConnection& conn) {
    const SInt32 line = conn.itsScript->GetCurrentLine();
    if (line == 0) return;
    if (line < 1 || line > conn.itsScript->GetCommandCount() + 1) Finding("the current line left the program");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CTCPProbeScript_fuzz", true);
    // The budget's end is the same path at 200 commands as at 10,000.
    CTCPProbeScript::SetCommandBudget(200);
    const uint8_t* end = data + size;
    const uint8_t* zero = static_cast<const uint8_t*>(memchr(data, 0, size));
    const uint8_t* programEnd = zero ? zero : end;
    if (size_t(programEnd - data) > kMaxProgram) return 0;
    std::string program(reinterpret_cast<const char*>(data), size_t(programEnd - data));
    for (const char* word : {"UDPO", "RTPO"})
        for (size_t at = 0; (at = program.find(word, at)) != std::string::npos;) program.replace(at, 4, "PORT");

    tqtest::FakeTCPProbeConnection conn;
    try {
        conn.Start(program, {{"user", "ann"}, {"Password", "secret"}, {"n", "5"}});
        CheckLine(conn);
        const uint8_t* p = zero ? zero + 1 : end;
        for (int events = 0; events < kMaxEvents && end - p >= 2; ++events) {
            const uint8_t kind = p[0] % 7;
            size_t len = p[1];
            p += 2;
            if (len > size_t(end - p)) len = size_t(end - p);
            std::string bytes(reinterpret_cast<const char*>(p), len);
            p += len;
            switch (kind) {
                case 0: conn.Connected(); break;
                case 1: conn.Line(bytes.substr(0, bytes.find('\0'))); break;
                case 2: conn.Data(bytes); break;
                case 3: conn.Idle(); break;
                case 4: conn.Disconnected(); break;
                case 5: conn.ConnectFailure(); break;
                default: conn.itsScript->NotifyMiscFailure(); break;
            }
            CheckLine(conn);
        }
    } catch (...) {
        Finding("an exception left the script");
    }
    conn.Stop();
    return 0;
}
