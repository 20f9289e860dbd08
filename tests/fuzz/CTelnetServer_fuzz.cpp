// libFuzzer entry point for the telnet server's input: the first byte picks
// the log-in state machine (a new connection) or the command path of a
// logged-in one; the rest is cut into lines at LF and NUL and handed to the
// server as received lines (telnet commands included), with the client
// taken as connected without a socket.
//
// A finding is any sanitizer report, an assertion, or a control byte in
// what a logged-in client is answered (other than CR and LF): client words
// said back must reach its terminal only as plain text.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <string>

#include "CHandleStream.h"
#include "CTelnetConnection.h"
#include "CTelnetServer.h"
#include "FuzzSupport.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

CTelnetServer* gServer = nullptr;

// A connection that counts as connected without a socket.
class FuzzConnection : public CTelnetConnection {
public:
    void MarkConnected() { itsState = kStreamConnected; }

protected:
    ~FuzzConnection() override = default;
};

void Setup() {
    tqfuzz::Setup("CTelnetServer_fuzz", true);
    if (gServer != nullptr) return;
    gServer = New<CTelnetServer>(&CTelnetServer::ITelnetServer);
}

}  // namespace

// The program's texts are found through its own file.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    XPlatformParseArguments(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size < 1) return 0;
    bool loggedIn = (data[0] & 1) != 0;
    auto* c = New<FuzzConnection>(&FuzzConnection::IStreamConnection, static_cast<CStreamServer*>(gServer));
    c->MarkConnected();
    if (loggedIn) c->SetLoggedIn(TRUE);
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t at = 0;
    while (at <= input.size() && c->GetStreamState() == kStreamConnected) {
        size_t end = input.find_first_of(std::string("\n\0", 2), at);
        if (end == std::string::npos) end = input.size();
        // A line as the line stream delivers it: at most 4096 bytes.
        std::string line = input.substr(at, std::min<size_t>(end - at, CTelnetServer::kLineBufferSize));
        gServer->ConnectionReceivedLine(c, line.data());
        at = end + 1;
    }
    Handle h = c->GetOutputStream()->GetBufferHandle();
    std::string output(*h, size_t(c->GetOutputStream()->Size()));
    Boolean stayedLoggedIn = c->IsLoggedIn();
    c->Dispose();
    if (loggedIn && stayedLoggedIn)
        for (unsigned char ch : output)
            if ((ch < 0x20 && ch != '\r' && ch != '\n') || ch == 0x7F) tqfuzz::Finding("a control byte to the terminal");
    return 0;
}
