// libFuzzer entry point for the telnet server's input: the first byte picks
// the log-in state machine (new connections) or the command path of a
// logged-in one; the rest is cut into lines at LF and NUL and handed to the
// server as received lines (telnet commands included), with the clients
// taken as connected without a socket, all at one address, and the shared
// record of failed log-ins in place.
//
// In the log-in path the end of a line picks the client of the next one:
// LF the same connection, NUL the other of two, as a guesser who moves
// between connections (one the server closed is replaced by a new one).
// Before each line the target waits as the stream connection does: while
// the connection names a tick its input waits for, the fake clock moves
// there; else one tick passes.
//
// A finding is any sanitizer report, an assertion, or:
// - a log-in without the right secret (the administrator "ann", "pw");
// - a password looked at sooner after the failure before it than the wait
//   the failures so far call for (none for the first three, then 1 s
//   doubling to 60 s), the failures counted by the target itself from the
//   "Login incorrect." answers, a right log-in clearing none of them; only
//   ann's own password, once ann logged in and until ann's next failure,
//   is looked at at once;
// - a control byte in what a logged-in client is answered (other than CR
//   and LF): client words said back must reach its terminal only as plain
//   text.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "CHandleStream.h"
#include "CLoginFailures.h"
#include "CTelnetConnection.h"
#include "CTelnetServer.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "FuzzLogin.h"
#include "FuzzSupport.h"
#include "UString.h"
#include "XDateTime.h"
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
    CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
    users->AddUser("ann"_p, "pw"_p);
    users->AddUserToGroup("ann"_p, "Administrators"_p);
}

FuzzConnection* NewClient() {
    auto* c = New<FuzzConnection>(&FuzzConnection::IStreamConnection, static_cast<CStreamServer*>(gServer));
    c->MarkConnected();
    return c;
}

std::string Output(CTelnetConnection* c) {
    Handle h = c->GetOutputStream()->GetBufferHandle();
    return std::string(*h, size_t(c->GetOutputStream()->Size()));
}

// A line as the line stream delivers it: at most 4096 bytes.
std::string NextLine(const std::string& input, size_t* at, char* end) {
    size_t stop = input.find_first_of(std::string("\n\0", 2), *at);
    if (stop == std::string::npos) stop = input.size();
    std::string line = input.substr(*at, std::min<size_t>(stop - *at, CTelnetServer::kLineBufferSize));
    *end = stop < input.size() ? input[stop] : '\n';
    *at = stop + 1;
    return line;
}

void LoggedInCommands(const std::string& input) {
    FuzzConnection* c = NewClient();
    c->SetLoggedIn(TRUE);
    size_t at = 0;
    char end = '\n';
    while (at <= input.size() && c->GetStreamState() == kStreamConnected) {
        std::string line = NextLine(input, &at, &end);
        gServer->ConnectionReceivedLine(c, line.data());
    }
    std::string output = Output(c);
    Boolean stayedLoggedIn = c->IsLoggedIn();
    c->Dispose();
    if (stayedLoggedIn)
        for (unsigned char ch : output)
            if ((ch < 0x20 && ch != '\r' && ch != '\n') || ch == 0x7F) tqfuzz::Finding("a control byte to the terminal");
}

void GuessingClients(const std::string& input) {
    FuzzConnection* clients[2] = {NewClient(), NewClient()};
    SInt32 which = 0, failures = 0;
    UInt32 lastFailure = 0;
    // ann logged in rightly, and no failure for the name since.
    Boolean annPassed = FALSE;
    size_t at = 0;
    char end = '\n';
    while (at <= input.size()) {
        if (clients[which]->GetStreamState() != kStreamConnected) {
            clients[which]->Dispose();
            clients[which] = NewClient();
        }
        FuzzConnection* c = clients[which];
        std::string line = NextLine(input, &at, &end);
        tqfuzz::LoginClock::WaitFor(c->GetInputReadyTick());
        Str255 name;
        c->GetSavedUserName(name);
        Boolean wasIn = c->IsLoggedIn();
        Boolean password = !wasIn && name[0] != 0;
        size_t before = size_t(c->GetOutputStream()->Size());
        gServer->ConnectionReceivedLine(c, line.data());
        if (!wasIn && c->IsLoggedIn() &&
            (!password || !UString::EqualsCaseInsens(name, "ann"_p) ||
             CTelnetServer::StripTelnetCommands(line.c_str()).substr(0, 255) != "pw"))
            tqfuzz::Finding("a log-in without the right secret");
        Boolean failed = password && Output(c).find("Login incorrect.", before) != std::string::npos;
        const Boolean ann = UString::EqualsCaseInsens(name, "ann"_p);
        if ((failed || c->IsLoggedIn() != wasIn) && !(ann && annPassed) &&
            tqfuzz::LoginClock::TooSoon(failures, lastFailure))
            tqfuzz::Finding("a password looked at before the wait was over");
        if (failed) {
            failures++;
            lastFailure = XTickCount();
            if (ann) annPassed = FALSE;
        } else if (c->IsLoggedIn() != wasIn) {
            annPassed = TRUE;
        }
        if (end == '\0') which = 1 - which;
    }
    clients[0]->Dispose();
    clients[1]->Dispose();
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
    // Every input starts with a fresh record at tick 0.
    tqfuzz::LoginClock::Restart();
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) != 0)
        LoggedInCommands(input);
    else
        GuessingClients(input);
    return 0;
}
