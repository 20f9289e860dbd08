// libFuzzer entry point for the local control server's requests.
//
// Each input is written, as one client's bytes, to a real control server
// listening in this process (with a daemon that only records sleep and
// wake); the server is polled once and the client reads the reply.
//
// A finding is any sanitizer report, an assertion, a reply other than
// exactly one of the four reply texts with its NUL, a reply that does not
// match what the first 256 bytes ask for, a sleep or wake the reply does
// not account for, or fewer than two listeners ready after the poll.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CLocalServer.h"
#include "FuzzSupport.h"
#include "SleepRecordingDaemon.h"

namespace {

Boolean NeverLocked() { return FALSE; }

tqtest::SleepRecordingDaemon gRecorder;
CLocalServer* gServer = nullptr;
std::string gPath;

void Setup() {
    tqfuzz::Setup("CLocalServer_fuzz", true);
    if (gServer) return;
    gPath = "/tmp/tq_control_fuzz_" + std::to_string(getpid());
    gDaemon = &gRecorder;
    gServer = New<CLocalServer>(&CLocalServer::ILocalServer, gPath.c_str());
    gServer->SetLockQuestion(NeverLocked);
    gServer->SetWakeRetryTicks(0);
    gServer->SetReadTimeout(0);
    // The socket file goes with the process.
    atexit([] { unlink(gPath.c_str()); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) tqfuzz::Finding("no client socket");
    struct sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", gPath.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) tqfuzz::Finding("cannot connect");
    // Within the socket's buffer, so the write never waits for the server.
    size_t sent = std::min<size_t>(size, 4096);
    if (sent > 0 && send(fd, data, sent, 0) != ssize_t(sent)) tqfuzz::Finding("short write");
    shutdown(fd, SHUT_WR);

    int changesBefore = (gRecorder.itsSleeps + gRecorder.itsWakes);
    gServer->Poll();
    if (gServer->GetListeningCount() != 2) tqfuzz::Finding("listeners not replaced");

    std::string reply;
    char buffer[512];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) reply.append(buffer, size_t(n));
    close(fd);

    SInt32 readCount = SInt32(std::min<size_t>(sent, CLocalServer::kMaxCommand));
    CLocalServer::Request request = CLocalServer::ParseRequest(reinterpret_cast<const char*>(data), readCount);
    std::string expected;
    switch (request) {
        case CLocalServer::kSleep: expected = std::string("tq-sleeping", 12); break;
        case CLocalServer::kWake: expected = std::string("tq-awakened", 12); break;
        case CLocalServer::kUnrecognized: expected = std::string("error: unrecognized command", 28); break;
        case CLocalServer::kReadError: expected = std::string("read error", 11); break;
    }
    if (reply != expected) tqfuzz::Finding("reply does not match the request");
    int changes = (gRecorder.itsSleeps + gRecorder.itsWakes) - changesBefore;
    // The recorder counts every call; the real daemon ignores a repeated one.
    if (request == CLocalServer::kSleep && changes != 1) tqfuzz::Finding("sleep not passed on once");
    if (request == CLocalServer::kWake && changes != 1) tqfuzz::Finding("wake not passed on once");
    if (request != CLocalServer::kSleep && request != CLocalServer::kWake && changes != 0)
        tqfuzz::Finding("a state change without a command");
    return 0;
}
