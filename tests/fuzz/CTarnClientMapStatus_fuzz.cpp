// libFuzzer entry point for the watching side of a map status: an outgoing
// connection in the process with its log-in and map-status requests, fed
// what a server sends (the input, in the pieces its first byte chooses),
// then told the connection went. The reply reader writes the status
// record, the request reads it back, a watcher hears every change.
//
// A finding is any sanitizer report, an assertion, a map status outside 0
// to 6, a received status whose level is not one a status text gives, a
// change heard after the request said it goes, or output that is not
// ASCII text reading back as whole KC_ elements (with the KR reply the
// connection gives a command the server sends it, and the goodbye it gives
// a server that breaks the protocol).
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "CHandleStream.h"
#include "CStreamServer.h"
#include "CTarnClientList.h"
#include "CTarnClientLogin.h"
#include "CTarnClientMapStatus.h"
#include "CTarnConnection.h"
#include "FuzzSupport.h"
#include "FuzzTarn.h"
#include "RXMLParser.h"
#include "UString.h"
#include "XMemory.h"

namespace {

CStreamServer* gServer = nullptr;

// What a map-status device hears.
class Watcher : public CCollaborator {
public:
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void*) override {
        if (itsGone) tqfuzz::Finding("a change after the request went");
        if (reason == CTarnClientMapStatus::kMapStatusDisposing) {
            itsGone = true;
            return;
        }
        if (reason != CTarnClientMapStatus::kMapStatusChanged) return;
        auto* request = static_cast<CTarnClientMapStatus*>(provider);
        SInt16 status = request->GetMapStatus();
        if (status < 0 || status > 6) tqfuzz::Finding("a map status outside 0 to 6");
        SInt16 level = request->GetMapStatusLevel();
        if (status == CTarnClientMapStatus::kMapStatusReceived && level != 1 && level != 2 && level != 4 &&
            level != 6 && level != 8)
            tqfuzz::Finding("a level no status text gives");
    }
    bool itsGone = false;

protected:
    ~Watcher() override = default;
};

class CommandChecker : public RXMLParser::ContentHandler {
public:
    explicit CommandChecker(RXMLParser** parser) : itsParser(parser) {}
    void StartElement(const unsigned char* name, RXMLAttrList*) override {
        if ((*itsParser)->GetElementDepth() != 1 || UString::EqualsExactMatch(name, "KU_goodbye"_p) ||
            UString::EqualsExactMatch(name, "KR"_p))
            return;
        if (name[0] < 3 || memcmp(name + 1, "KC_", 3) != 0) tqfuzz::Finding("an element that is no command");
    }
    void EndElement(const unsigned char*) override {}
    void Characters(char*, SInt32) override {}
    void Error(const char*) override { tqfuzz::Finding("commands that do not parse"); }

private:
    RXMLParser** itsParser;
};

void Setup() {
    tqfuzz::Setup("CTarnClientMapStatus_fuzz", true);
    if (gServer == nullptr) gServer = New<CStreamServer>(&CStreamServer::IStreamServer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size < 1) return 0;
    size_t piece = size_t(data[0]) % 64 + 1;
    auto* c = New<tqfuzz::FuzzConnection>(&tqfuzz::FuzzConnection::IStreamConnection, gServer);
    c->MarkConnected();
    auto* login = New<CTarnClientLogin>(&CTarnClientLogin::ITarnClientLogin, "ann"_p, "pw"_p);
    auto* request = New<CTarnClientMapStatus>(&CTarnClientMapStatus::ITarnClientMapStatus, "M"_p);
    auto* watcher = New<Watcher>(&Watcher::ICollaborator);
    watcher->DependUpon(request);
    c->AddTarnClient(login, nullptr);
    c->AddTarnClient(request, login);
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (size_t at = 0; at < input.size(); at += piece) {
        std::string part = input.substr(at, piece);
        c->NotifyReceivedData(part.data(), SInt16(part.size()));
    }
    c->GetClientList()->NotifyDisconnected(c);
    Handle h = c->GetOutputStream()->GetBufferHandle();
    std::string output(*h, size_t(c->GetOutputStream()->Size()));
    // The request may have gone already (done, or refused).
    c->Dispose();
    watcher->Dispose();
    for (unsigned char ch : output)
        if (ch > 0x7F || (ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r'))
            tqfuzz::Finding("commands that are not ASCII text");
    RXMLParser* parser = nullptr;
    CommandChecker checker(&parser);
    RXMLParser reader(&checker, kXMLParseDocStrictInit);
    parser = &reader;
    if (!output.empty()) reader.Parse(output.data(), SInt32(output.size()));
    if (reader.GetElementDepth() != 0) tqfuzz::Finding("a command left open");
    return 0;
}
