// libFuzzer entry point for the SMTP client's reply reader and dialogue.
//
// Each input is a server's side of a dialogue: its lines (split at LF, a
// CR before the LF dropped) are handed one by one to a mail connection
// with two queued messages and credentials, as the stream delivers them.
//
// A finding is any sanitizer report, an assertion, a state outside the
// dialogue's, or output that is not whole CR LF lines: a command line
// longer than 255 bytes with its CR LF, a bare CR or LF, an empty RCPT
// TO, a command that a recipient's text started, or the password in
// clear.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CMailConnection.h"
#include "CMailServer.h"
#include "FuzzSupport.h"
#include "XMemory.h"

namespace {

const char kPassword[] = "s3cr3t-Pa55word";
CMailServer* gServer = nullptr;

void Setup() {
    tqfuzz::Setup("CMailConnection_fuzz", true);
    if (gServer) return;
    gServer = New<CMailServer>(&CMailServer::IMailServer);
    std::string text = std::string("tim:") + kPassword + "@127.0.0.1";
    Str255 p;
    p[0] = UInt8(text.size());
    memcpy(p + 1, text.data(), text.size());
    gServer->SetMailServerAddr(p);
    gServer->SetEmailAddress("Watcher <w@example.test>"_p);
}

std::string Output(CMailConnection* c) {
    Handle h = c->GetOutputStream()->GetBufferHandle();
    return std::string(*h, size_t(c->GetOutputStream()->Size()));
}

}  // namespace

// The mailer's header lines are resources of the program file, found
// through the program's name.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    XPlatformParseArguments(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    CMailConnection* c = static_cast<CMailConnection*>(gServer->AllocStreamConnection());
    c->IStreamConnection(gServer);
    c->SetServerID(1);
    c->EnqueueMessage("a@x.test, Second <b@y.test>"_p, "subject"_p, "body\r.line", 10);
    // Mac Roman letters that are CR, LF and a blank once their top bit goes.
    c->EnqueueMessage("c@z.test, d\x8D\x8AVRFY\xA0x@z.test"_p, "two"_p, "", 0);
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at <= input.size() && c->GetStreamState() != kStreamDisconnected) {
        size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(at, std::min<size_t>(end - at, CMailConnection::kMaxReplyLine - 1));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The stream never delivers a NUL inside a line.
        line = line.substr(0, line.find('\0'));
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back(0);
        c->NotifyReceivedLine(buffer.data());
        SInt32 state = c->GetSendingState();
        if (state < CMailConnection::kWaitForGreeting || state > CMailConnection::kWaitForAUTH_CRAM_MD5Reply)
            tqfuzz::Finding("a state outside the dialogue");
        at = end + 1;
    }
    // Everything written: whole CR LF lines; the message text is the only
    // long one and ends with the terminator.
    std::string out = Output(c);
    if (out.find(kPassword) != std::string::npos) tqfuzz::Finding("the password in clear");
    if (out.find("RCPT TO:<>") != std::string::npos || out.find("RCPT TO:\r") != std::string::npos)
        tqfuzz::Finding("an empty recipient");
    size_t start = 0;
    while (start < out.size()) {
        size_t crlf = out.find("\r\n", start);
        if (crlf == std::string::npos) tqfuzz::Finding("output that does not end in CR LF");
        std::string line = out.substr(start, crlf - start);
        if (line.find_first_of("\r\n") != std::string::npos) tqfuzz::Finding("a bare CR or LF");
        bool command = line.rfind("EHLO ", 0) == 0 || line.rfind("HELO ", 0) == 0 || line.rfind("MAIL ", 0) == 0 ||
                       line.rfind("RCPT ", 0) == 0 || line.rfind("AUTH ", 0) == 0;
        if (command && line.size() + 2 > 255) tqfuzz::Finding("a command line too long");
        if (line.rfind("VRFY", 0) == 0) tqfuzz::Finding("a recipient started a command");
        start = crlf + 2;
    }
    c->Dispose();
    return 0;
}
