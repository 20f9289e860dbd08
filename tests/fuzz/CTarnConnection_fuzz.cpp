// libFuzzer entry point for a whole remote-access connection in the
// process: the input is what a client sends, in the pieces its first byte
// chooses; the connection answers into its output as it would to a socket.
//
// A finding is any sanitizer report, an assertion, output that is not
// ASCII text (no control byte XML refuses), or output that does not read back as whole messages: strictly
// parsed, every top-level element a reply (KR with a numeric id and
// response) or a KU_goodbye, KU_version, with nothing after a goodbye.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "CHandleStream.h"
#include "CStreamServer.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "FuzzSupport.h"
#include "RXMLParser.h"
#include "UString.h"
#include "XMemory.h"

namespace {

CStreamServer* gServer = nullptr;

// A connection that counts as connected without a socket.
class FuzzConnection : public CTarnConnection {
public:
    void MarkConnected() { itsState = kStreamConnected; }

protected:
    ~FuzzConnection() override = default;
};

void Setup() {
    tqfuzz::Setup("CTarnConnection_fuzz", true);
    if (gServer != nullptr) return;
    gServer = New<CStreamServer>(&CStreamServer::IStreamServer);
    gTarnDispatcher = New<CTarnDispatcher>(&CTarnDispatcher::ITarnDispatcher);
}

class ReplyChecker : public RXMLParser::ContentHandler {
public:
    explicit ReplyChecker(RXMLParser** parser) : itsParser(parser) {}
    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        if ((*itsParser)->GetElementDepth() != 1) return;
        if (itsGoodbye) tqfuzz::Finding("output after the goodbye");
        if (UString::EqualsExactMatch(name, "KR"_p)) {
            const unsigned char* id = attrs->GetAttrValue("id"_p);
            const unsigned char* response = attrs->GetAttrValue("response"_p);
            UInt32 value;
            if (id == nullptr || response == nullptr || UString::Scanf(id, "%lu", &value) != 1 ||
                UString::Scanf(response, "%lu", &value) != 1)
                tqfuzz::Finding("a reply without its id or response");
        } else if (UString::EqualsExactMatch(name, "KU_goodbye"_p)) {
            itsGoodbye = true;
        } else if (!UString::EqualsExactMatch(name, "KU_version"_p)) {
            tqfuzz::Finding("an unknown element in the output");
        }
    }
    void EndElement(const unsigned char*) override {}
    void Characters(char*, SInt32) override {}
    void Error(const char*) override { tqfuzz::Finding("output that does not parse"); }

private:
    RXMLParser** itsParser;
    bool itsGoodbye = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size < 1) return 0;
    size_t piece = size_t(data[0]) % 64 + 1;
    auto* c = New<FuzzConnection>(&FuzzConnection::IStreamConnection, gServer);
    c->MarkConnected();
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (size_t at = 0; at < input.size(); at += piece) {
        std::string part = input.substr(at, piece);
        c->NotifyReceivedData(part.data(), SInt16(part.size()));
    }
    Handle h = c->GetOutputStream()->GetBufferHandle();
    std::string output(*h, size_t(c->GetOutputStream()->Size()));
    c->Dispose();
    for (unsigned char ch : output)
        if (ch > 0x7F || (ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r'))
            tqfuzz::Finding("output that is not ASCII text");
    RXMLParser* parser = nullptr;
    ReplyChecker checker(&parser);
    RXMLParser reader(&checker, kXMLParseDocStrictInit);
    parser = &reader;
    if (!output.empty()) reader.Parse(output.data(), SInt32(output.size()));
    if (reader.GetElementDepth() != 0) tqfuzz::Finding("a message left open");
    return 0;
}
