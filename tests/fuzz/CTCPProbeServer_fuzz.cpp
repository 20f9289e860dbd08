// libFuzzer entry point for the TCP probe server: the real server and its
// real connection run one of the shipped scripts against arbitrary peer
// bytes, delivered in arbitrary pieces by a scripted network stream in
// place of the socket (TLS scripts speak plain text to it), on a tick clock
// the input moves.
//
// The input is a script byte (which shipped script), a parameter byte
// (with or without a log-in), then events of three parts: a kind byte
// (bytes from the peer, the peer closes, time passes, the server polls), a
// length byte and that many bytes. When the events are used up the peer
// closes and time passes until every test must have ended.
//
// A finding is any sanitizer report, an assertion, an exception leaving
// the server's poll, more than one result of the test, or a test still
// running once its time is up.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CLineStream.h"
#include "CProbeTypeDatabase.h"
#include "CTCPProbeServer.h"
#include "CTCPProbeStreamConnection.h"
#include "CTCPStringMap.h"
#include "FuzzSupport.h"
#include "SKForgetObject.h"
#include "TCPProbeInfo.h"
#include "UString.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "support/FakeNetStream.h"

namespace {

using tqfuzz::Finding;

constexpr int kMaxEvents = 32;

const char* const kScripts[] = {"150 tcp.http", "152 tcp.http.cgi.post", "153 tcp.http.proxy",
                                "154 tcp.http.redirect", "156 tcp.https", "157 tcp.https.cgi.post",
                                "158 tcp.imap4", "159 tcp.imap4.ssl", "160 tcp.ldap",
                                "161 tcp.ldap.ssl", "162 tcp.pop3", "163 tcp.smtp", "164 tcp.smtp.tls"};
constexpr size_t kScriptCount = sizeof kScripts / sizeof kScripts[0];
SInt32 gTypes[kScriptCount];

UInt64 gNanoseconds = 1000000000000ull;
UInt64 Clock() { return gNanoseconds; }
void PassSeconds(UInt32 seconds) { gNanoseconds += UInt64(seconds) * 1000000000ull; }

FakeNetStream* gStream = nullptr;

// The connection reads and writes the scripted stream.
class FuzzConnection : public CTCPProbeStreamConnection {
public:
    void IStreamConnection(CStreamServer* server) override {
        CTCPProbeStreamConnection::IStreamConnection(server);
        itsStream->Dispose();
        itsStream = nullptr;
        auto* stream = new FakeNetStream;
        stream->Init();
        gStream = stream;
        itsStream = NewLineStream(stream);
    }
    void SetSecureConnectionDesired(Boolean) override {}

protected:
    ~FuzzConnection() override = default;
};

class FuzzServer : public CTCPProbeServer {
public:
    CStreamConnection* AllocStreamConnection() override { return new FuzzConnection; }

protected:
    ~FuzzServer() override = default;
};

class Results : public CCollaborator {
public:
    void ProviderChanged(CCollaborator*, SInt32 code, void* info) override {
        if (code != TCPProbeInfo::kTCPProbeDone) return;
        if (static_cast<TCPProbeInfo*>(info)->ipAddr != 0x7F000001) Finding("a result for another address");
        ++itsDone;
    }
    int itsDone = 0;

protected:
    ~Results() override = default;
};

void LoadShipped() {
    auto* database = New<CProbeTypeDatabase>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
    gProbeTypeDatabase = database;
    for (size_t i = 0; i < kScriptCount; i++) {
        FILE* f = fopen((std::string(TQ_PRTY_DIR) + "/" + kScripts[i]).c_str(), "rb");
        if (!f) Finding("a shipped script is missing");
        std::string text;
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        fclose(f);
        Handle h = XNewHandle(text.data(), SInt32(text.size()));
        Str255 name;
        UString::CtoPcopy(kScripts[i], name);
        {
            SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(h, 2048));
            if (!database->LoadProbe(stream.Get(), name)) Finding("a shipped script does not load");
        }
        XDisposeHandle(h);
        gTypes[i] = CProbeTypeDatabase::cNextProbeID;
    }
}

Handle Params(bool login) {
    Handle list = CTCPStringMap::NewEmptyHandle();
    const char* pairs[][2] = {{"URL Path", "/"},          {"Host Name", login ? "www.example" : ""},
                              {"User Name", login ? "ann" : ""}, {"Password", "secret"},
                              {"Post Data", "a=b"},       {"Expected Text", login ? "ok" : ""},
                              {"Redirect To", "new"},     {"Web Page", "http://www.example/"},
                              {"Bind Name", login ? "cn=ann" : ""}};
    for (auto& pair : pairs) {
        Str255 n, v;
        UString::CtoPcopy(pair[0], n);
        UString::CtoPcopy(pair[1], v);
        CTCPStringMap::AddToHandle(list, n, v);
    }
    return list;
}

void Poll(CTCPProbeServer* server) {
    try {
        server->Poll();
    } catch (...) {
        Finding("an exception left the server's poll");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        tqfuzz::Setup("CTCPProbeServer_fuzz", true);
        XSetTickClock(Clock);
        LoadShipped();
        return true;
    }();
    (void)ready;
    if (size < 2) return 0;
    const size_t script = data[0] % kScriptCount;
    const bool login = data[1] & 1;
    const uint8_t* p = data + 2;
    const uint8_t* end = data + size;

    auto* server = New<FuzzServer>(&FuzzServer::ITCPProbeServer);
    auto* results = New<Results>(&Results::ICollaborator);
    results->DependUpon(server);
    gStream = nullptr;
    Handle list = Params(login);
    if (!server->TestConnection(0x7F000001, 80, RProbeTypeID(gTypes[script]), list)) Finding("the test was refused");
    XDisposeHandle(list);
    FakeNetStream* stream = gStream;
    for (int events = 0; events < kMaxEvents && end - p >= 2; ++events) {
        const uint8_t kind = p[0] % 4;
        size_t len = p[1];
        p += 2;
        if (len > size_t(end - p)) len = size_t(end - p);
        switch (kind) {
            case 0:
                if (server->GetNumConnections() > 0) stream->Add(std::string(reinterpret_cast<const char*>(p), len));
                break;
            case 1:
                if (server->GetNumConnections() > 0) stream->itsConnected = FALSE;
                break;
            case 2:
                PassSeconds(len);
                break;
            default:
                break;
        }
        p += len;
        for (int i = 0; i <= int(len % 4); i++) Poll(server);
    }
    // The peer goes, and time passes: the script's idle time-out, the
    // close's, and at last the server's age limit end every test.
    if (server->GetNumConnections() > 0) stream->itsConnected = FALSE;
    for (int round = 0; round < 8 && server->GetNumConnections() > 0; round++) {
        for (int i = 0; i < 4; i++) Poll(server);
        PassSeconds(round < 4 ? 61 : 601);
    }
    if (server->GetNumConnections() > 0) Finding("a test was still running when its time was up");
    if (results->itsDone > 1) Finding("more than one result for one test");
    CObject::ForgetCObject(&results);
    CObject::ForgetCObject(&server);
    return 0;
}
