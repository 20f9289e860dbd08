// libFuzzer entry point for the SNPP client's reply reader and dialogue.
//
// Each input is a server's side of a dialogue: its lines (split at LF, a
// CR before the LF dropped) are handed one by one to a paging connection
// with three queued pages, as the stream delivers them.
//
// A finding is any sanitizer report, an assertion, a state outside the
// dialogue's, or output that is not whole CR LF lines: a bare CR or LF, a
// MESS line longer than its 255 bytes of text, or a command line that a
// page's text started.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CSNPPPageConnection.h"
#include "CSNPPPageServer.h"
#include "FuzzSupport.h"
#include "XMemory.h"

namespace {

CSNPPPageServer* gServer = nullptr;

void Setup() {
    tqfuzz::Setup("CSNPPPageConnection_fuzz", true);
    if (!gServer) gServer = New<CSNPPPageServer>(&CSNPPPageServer::ISNPPPageServer);
}

std::string Output(CSNPPPageConnection* c) {
    Handle h = c->GetOutputStream()->GetBufferHandle();
    return std::string(*h, size_t(c->GetOutputStream()->Size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    auto* c = static_cast<CSNPPPageConnection*>(gServer->AllocStreamConnection());
    c->IStreamConnection(gServer);
    const std::string evil = "x\r\nPAGE 999\r\n." + std::string(300, 'y');
    c->EnqueueMessage("1234"_p, evil.data(), SInt32(evil.size()));
    c->EnqueueMessage("John Smith"_p, "two\rlines", 9);
    c->EnqueueMessage("a\r\nQUIT"_p, "", 0);
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at <= input.size() && c->GetStreamState() != kStreamDisconnected) {
        size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(at, std::min<size_t>(end - at, 4095));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = line.substr(0, line.find('\0'));
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back(0);
        c->NotifyReceivedLine(buffer.data());
        SInt32 state = c->GetSendingState();
        if (state != 1 && (state < 4 || state > 9)) tqfuzz::Finding("a state outside the dialogue");
        at = end + 1;
    }
    std::string out = Output(c);
    size_t start = 0;
    bool inData = false;
    while (start < out.size()) {
        size_t crlf = out.find("\r\n", start);
        if (crlf == std::string::npos) tqfuzz::Finding("output that does not end in CR LF");
        std::string line = out.substr(start, crlf - start);
        if (line.find_first_of("\r\n") != std::string::npos) tqfuzz::Finding("a bare CR or LF");
        if (inData) {
            if (line == ".") inData = false;
        } else {
            if (line == "DATA") inData = true;
            if (line.rfind("MESS ", 0) == 0 && line.size() > 5 + 255) tqfuzz::Finding("a MESS line too long");
            // "PAGE 999" is only ever in a page's text.
            if (line == "PAGE 999") tqfuzz::Finding("the text started a command");
            if (line.rfind("PAGE ", 0) == 0 && line.find("QUIT") != std::string::npos && line != "PAGE aQUIT")
                tqfuzz::Finding("a pager id split");
        }
        start = crlf + 2;
    }
    c->Dispose();
    return 0;
}
