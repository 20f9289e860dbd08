// libFuzzer entry point for remote-access connections in the process: the
// input is what clients at one address send, cut at LF into blocks, each
// handed to a connection in the pieces its first byte chooses; the
// connections answer into their outputs as they would to a socket. A connection that
// ends is replaced by a new one, as a guesser reconnects. The users are
// the administrator "ann" ("pw"), "nopw" without a password and "Admin"
// (the local administrator, whom this address, not 127.0.0.1, may not
// use); the shared record of failed log-ins is in place, and a client that
// logs in reaches the dispatcher of a daemon without maps.
//
// In a block, "#R" becomes ann's right response to the challenge of the
// moment, "#W" a wrong one, "#A" Admin's and "#N" nopw's with the empty
// password, so that the fuzzer can answer challenges it cannot compute.
// A block comes a tick after the one before; before each piece the target
// waits as the stream connection does: while the connection names a tick
// its input waits for, the fake clock moves there.
//
// A finding is any sanitizer report, an assertion, or:
// - a log-in (the level rising) with no "#R" sent on the connection since
//   its last log-in;
// - a credential looked at sooner after the failure before it than the
//   wait the failures so far call for (none for the first three, then 1 s
//   doubling to 60 s), the failures counted by the target from the
//   answers "Invalid Password.", "Invalid user." and the password that
//   cannot be found, a right log-in clearing none of them; while a user is
//   trusted from the address after a right log-in (as the record says), a
//   piece is not timed: that user's credentials are looked at at once;
// - output that is not ASCII text (no control byte XML refuses), or that
//   does not read back as whole messages: strictly parsed, every top-level
//   element a reply (KR with a numeric id and response) or a KU_goodbye,
//   KU_version, with nothing after a goodbye. Text from the input that
//   reached a reply unescaped breaks that reading.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "CHandleStream.h"
#include "CLoginFailures.h"
#include "CStreamAccessList.h"
#include "CStreamServer.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "FuzzLogin.h"
#include "FuzzSupport.h"
#include "FuzzTarn.h"
#include "RXMLParser.h"
#include "UString.h"
#include "XDateTime.h"
#include "XMemory.h"

namespace {

CStreamServer* gServer = nullptr;

// A connection that counts as accepted without a socket.
class FuzzConnection : public CTarnConnection {
public:
    void MarkConnected() {
        itsState = kStreamConnected;
        NotifyAccepted();
    }

protected:
    ~FuzzConnection() override = default;
};

void Setup() {
    tqfuzz::Setup("CTarnConnection_fuzz", true);
    if (gServer != nullptr) return;
    gServer = New<CStreamServer>(&CStreamServer::IStreamServer);
    gServer->GetServerAccessList()->EmptyContents();
    gServer->GetServerAccessList()->AddPermission(kAllow, "*.*.*.*"_p);
    gTarnDispatcher = New<CTarnDispatcher>(&CTarnDispatcher::ITarnDispatcher);
    // A client that logs in reaches the dispatcher: a daemon without maps.
    gDaemon = new tqfuzz::DocApp;
    CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
    for (const unsigned char* name : {"ann"_p, "nopw"_p, "Admin"_p}) {
        users->AddUser(name, name == "ann"_p ? "pw"_p : ""_p);
        users->AddUserToGroup(name, "Administrators"_p);
    }
    // Challenges the same for the same input.
    CTarnConnection::SetRandomSource([]() -> UInt32 { return 0x0A0B0C0D; });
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

std::string Output(CTarnConnection* c) {
    Handle h = c->GetOutputStream()->GetBufferHandle();
    return std::string(*h, size_t(c->GetOutputStream()->Size()));
}

void CheckOutput(const std::string& output) {
    for (unsigned char ch : output)
        if (ch > 0x7F || (ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r'))
            tqfuzz::Finding("output that is not ASCII text");
    RXMLParser* parser = nullptr;
    ReplyChecker checker(&parser);
    RXMLParser reader(&checker, kXMLParseDocStrictInit);
    parser = &reader;
    if (!output.empty()) reader.Parse(const_cast<char*>(output.data()), SInt32(output.size()));
    if (reader.GetElementDepth() != 0) tqfuzz::Finding("a message left open");
}

FuzzConnection* NewClient() {
    auto* c = New<FuzzConnection>(&FuzzConnection::IStreamConnection, gServer);
    c->MarkConnected();
    return c;
}

void EndClient(FuzzConnection* c) {
    std::string output = Output(c);
    c->Dispose();
    CheckOutput(output);
}

// The hexadecimal response of the user with the password to the challenge.
std::string Response(const std::string& user, const std::string& password, const unsigned char* challenge) {
    Str255 u, p, hex;
    UString::CtoPcopy(user.c_str(), u);
    UString::CtoPcopy(password.c_str(), p);
    CTarnConnection::ChallengeResponse(u, p, challenge, hex);
    return std::string(reinterpret_cast<const char*>(hex + 1), hex[0]);
}

void Substitute(std::string* block, const char* token, const std::string& with) {
    for (size_t at = block->find(token); at != std::string::npos; at = block->find(token, at + with.size()))
        block->replace(at, 2, with);
}

size_t Count(const std::string& text, const char* part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size < 1) return 0;
    // Every input starts with a fresh record at tick 0.
    tqfuzz::LoginClock::Restart();
    CTarnConnection::SetUniqueIndex(0);
    size_t piece = size_t(data[0]) % 64 + 1;
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    FuzzConnection* c = NewClient();
    // Whether ann's right response has been sent on this connection since
    // its last log-in: a block may end inside the element that carries it,
    // and the log-in then comes with the next block.
    Boolean right = FALSE;
    SInt32 failures = 0;
    UInt32 lastFailure = 0;
    for (size_t at = 0; at < input.size();) {
        size_t stop = input.find('\n', at);
        if (stop == std::string::npos) stop = input.size();
        std::string block = input.substr(at, stop - at);
        at = stop + 1;
        if (c->GetStreamState() != kStreamConnected) {
            EndClient(c);
            c = NewClient();
            right = FALSE;
        }
        // A block is a later moment.
        tqfuzz::LoginClock::MoveTo(XTickCount() + 1);
        Str255 challenge;
        c->GetChallenge(challenge);
        if (block.find("#R") != std::string::npos) right = TRUE;
        Substitute(&block, "#R", Response("ann", "pw", challenge));
        Substitute(&block, "#W", Response("ann", "pW", challenge));
        Substitute(&block, "#A", Response("Admin", "", challenge));
        Substitute(&block, "#N", Response("nopw", "", challenge));
        // The pieces of a block come as the socket hands them over, each
        // read only once the connection's input may be.
        for (size_t from = 0; from < block.size() && c->GetStreamState() == kStreamConnected; from += piece) {
            std::string part = block.substr(from, piece);
            UInt32 ready = c->GetInputReadyTick();
            if (ready != 0 && static_cast<SInt32>(XTickCount() - ready) < 0) tqfuzz::LoginClock::MoveTo(ready);
            TarnAuthLevel level = c->GetAuthLevel();
            size_t before = Output(c).size();
            // The pass of a right log-in: that user's credentials go at once.
            const Boolean passed = gLoginFailures->HasTrustedUser(c->GetRemoteAddress());
            c->NotifyReceivedData(part.data(), SInt16(part.size()));
            if (c->GetAuthLevel() > level) {
                if (!right) tqfuzz::Finding("a log-in without the right secret");
                right = FALSE;
            }
            std::string output = Output(c);
            std::string answers = output.substr(std::min(before, output.size()));
            // The whole text of an answer: an echo of the input is quoted
            // or escaped, never followed by "<".
            SInt32 failed = SInt32(Count(answers, ">Invalid Password.<") + Count(answers, ">Invalid user.<") +
                                   Count(answers, ">The server is unable to locate the user"));
            if (c->GetAuthLevel() > level) {
                // A success among failures: their order is not known here,
                // only that the first credential of the piece came at its
                // time; the success clears none of them.
                if (!passed && tqfuzz::LoginClock::TooSoon(failures, lastFailure))
                    tqfuzz::Finding("a credential looked at before the wait was over");
                failures += failed;
                lastFailure = XTickCount();
                continue;
            }
            // Within a piece no time passes: a credential after the first
            // is looked at only while the failures before it call for no
            // wait.
            for (SInt32 i = 0; i < failed; i++) {
                if (!passed && failures >= 3 && (i > 0 || tqfuzz::LoginClock::TooSoon(failures, lastFailure)))
                    tqfuzz::Finding("a credential looked at before the wait was over");
                failures++;
                lastFailure = XTickCount();
            }
        }
    }
    EndClient(c);
    return 0;
}
