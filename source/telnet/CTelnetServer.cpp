/*
 * Runs the telnet command service: it admits clients, turns their lines into commands and writes
 * the reports back. An accepted connection is either logged in by its address or asked for a
 * password, and until it is logged in its lines go only to the login code. After that,
 * ConnectionReceivedLine strips telnet bytes, finds the first word in cCommandList and calls that
 * row's handler with the rest of the line. Handlers write to the connection's output stream and
 * may leave an automatic update on the connection, which holds back the prompt.
 * InstallInServerCore hands the server core the functions that make, poll and dispose of the
 * server.
 */
#include "CTelnetServer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "CHandleStream.h"
#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CList.h"
#include "CModemPageServer.h"
#include "CNetwork.h"
#include "CNodeAddr.h"
#include "CRouter.h"
#include "CStreamAccessList.h"
#include "CTQDaemonApp.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CTarnServer.h"
#include "CTelnetConnection.h"
#include "CTelnetResponse.h"
#include "CWebServer.h"
#include "MacRomanLiteral.h"
#include "RTQDoc.h"
#include "UServerLog.h"
#include "UString.h"
#include "UTQGlobals.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPrefsReader.h"
#include "XWaitSet.h"

namespace {

// Resource numbers of the texts passed to WriteResource. One help text, 5010, serves FULL, ERRORS,
// NODE and BUS and their short forms. Zero is not usable here, because a helpID of 0 in the
// command table means that there is no help.
enum : SInt16 {
    kTextIntro = 5000,
    kTextHelp = 5001,
    kTextShutdown = 5003,
    kTextTooMany = 5004,
    kHelpReports = 5010,
    kHelpDown = 5011,
    kHelpLinkDown = 5012,
    kHelpLog = 5013,
    kHelpTarn = 5014,
    kHelpTarnd = 5015,
    kHelpTelnet = 5016,
    kHelpWeb = 5017,
    kHelpServer = 5018,
    kHelpReload = 5019
};

// Null until InstallReload sets it. While it is null, LookupCommand passes over the RELOAD row, so
// neither the command nor its help can be found.
void (*sReload)() = nullptr;

using Connection = CTelnetConnection;

CStream* Out(Connection* c) { return c->GetOutputStream(); }

// Sends the text as it stands, with no formatting, so a percent sign in it needs no care.
void Write(Connection* c, const char* text) { Out(c)->Put(text, SInt32(strlen(text))); }

// The rest of the line's first word.
std::string Word(const char*& rest) {
    // The caller's pointer moves past the word, so repeated calls walk the arguments. For "web
    // start 8080 secure" four calls give the four words, and a fifth gives an empty string.
    std::string word;
    rest = CTelnetServer::GetFirstWord(rest, word);
    return word;
}

// The length test comes first, so an empty or shorter text does not match. With the prefix "comp",
// both "COMP" and "compress" match, but "com" does not.
Boolean BeginsCaseInsens(const std::string& text, const char* prefix) {
    size_t n = strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// A client's word said back to it, its control bytes replaced.
std::string Safe(std::string text) {
    // The casts to UInt8 matter where char is signed: without them, bytes from 0x80 up would
    // compare as negative and be replaced too. An escape sequence such as 0x1B "[2J" comes out as
    // "?[2J". The text is taken by value, so the caller's word is unchanged.
    for (char& ch : text)
        if ((UInt8(ch) < 0x20 && ch != '\r' && ch != '\n') || UInt8(ch) == 0x7F) ch = '?';
    return text;
}

void AbortLine(Connection* c) { Write(c, "To abort response, type 'stop' and press return.\r\n\r\n"); }

// --- The reports that refresh themselves

void FullUpdate(CCollaborator*, CStream* out) { CTelnetResponse::FullStatus(out, nullptr); }
// These wrappers drop the collaborator argument so that the static reports fit the callback that
// TimedAutoUpdate takes. The commands also call them directly with null, so the first report and
// its refreshes come from the same code.
void ErrorUpdate(CCollaborator*, CStream* out) { CTelnetResponse::ErrorStatus(out); }
void NodeListUpdate(CCollaborator*, CStream* out) { CTelnetResponse::NodeStatusList(out); }
void LinkListUpdate(CCollaborator*, CStream* out) { CTelnetResponse::LinkStatusList(out); }

// --- The commands

void answerHelp(Connection* c, const char* rest) {
    std::string word = Word(rest);
    if (word.empty()) {
        c->WriteResource(kTextHelp);
        return;
    }
    SInt32 row = CTelnetServer::LookupCommand(word.c_str());
    // "HELP LOG" finds its row and writes text 5013. "HELP QUIT" also finds a row, but its helpID
    // is 0, so it gets the same answer as an unknown word. The test for a negative row must come
    // first, since GetCommand does not check its index.
    if (row < 0 || CTelnetServer::GetCommand(row).helpID == 0) {
        Write(c, "No help for this topic.\r\n");
        return;
    }
    c->WriteResource(CTelnetServer::GetCommand(row).helpID);
}

void answerQuit(Connection* c, const char*) { c->OrderlyClose(); }

void answerDown(Connection* c, const char*) { CTelnetResponse::DownReport(Out(c)); }

void answerLinkDown(Connection* c, const char*) { CTelnetResponse::LinkDownReport(Out(c)); }

void answerFull(Connection* c, const char*) {
    // The hint goes out before the report. The first report is written at once, and the timed
    // update is then left on the connection, so ConnectionReceivedLine writes no prompt after this
    // command.
    AbortLine(c);
    FullUpdate(nullptr, Out(c));
    c->TimedAutoUpdate(60, FullUpdate, nullptr);
}

void answerErrors(Connection* c, const char*) {
    AbortLine(c);
    ErrorUpdate(nullptr, Out(c));
    c->TimedAutoUpdate(60, ErrorUpdate, nullptr);
}

void answerNode(Connection* c, const char* rest) {
    std::string word = Word(rest);
    // Without a name, this is the self-refreshing list of devices. With a name, it is a single
    // report on the devices whose names begin with that word.
    if (word.empty()) {
        AbortLine(c);
        NodeListUpdate(nullptr, Out(c));
        c->TimedAutoUpdate(60, NodeListUpdate, nullptr);
        return;
    }
    std::vector<CRouter*> devices = CTelnetServer::FindRouterList(word);
    if (devices.empty()) {
        Write(c, "Error: No device matches that name.\r\n");
        return;
    }
    CTelnetResponse::FullStatus(Out(c), &devices);
    // Only a single match is followed for changes, with that device as the object watched. With
    // two or more matches the report stands alone and the prompt returns.
    if (devices.size() == 1) c->AsyncAutoUpdate(devices.front());
}

void answerNet(Connection* c, const char* rest) {
    std::string word = Word(rest);
    if (word.empty()) {
        AbortLine(c);
        LinkListUpdate(nullptr, Out(c));
        c->TimedAutoUpdate(60, LinkListUpdate, nullptr);
        return;
    }
    std::vector<CNetwork*> networks = CTelnetServer::FindNetworkList(word);
    if (networks.empty()) {
        Write(c, "Error: No network matches that name.\r\n");
        return;
    }
    // Unlike NODE, a named network gets no automatic update even when just one matches, so the
    // prompt follows the report.
    CTelnetResponse::NetStatus(Out(c), networks);
}

void answerReload(Connection* c, const char*) {
    if (sReload != nullptr) sReload();
    Write(c, "Reload requested.\r\n");
}

void answerPage(Connection* c, const char*) {
    CTelnetServer::SendTestPage(CTelnetServer::kFirstPager, "This is a test.");
    Write(c, "Test page 1 sent.\r\n");
    c->ScheduleSecondPage();
}

void answerLog(Connection* c, const char* rest) {
    std::string word = Word(rest);
    Str255 count;
    // The word goes on as text, not as a number, and is empty when the user gave none.
    // GetFirstWord keeps at most 63 characters, so it fits the Str255.
    UString::CopyCStringToP(word.c_str(), count, 255);
    CTelnetResponse::EventLog(Out(c), count);
    if (gInternetDispatcher != nullptr) c->AsyncAutoUpdate(gInternetDispatcher);
}

void answerTarn(Connection* c, const char* rest) {
    if (gTarnServer == nullptr) return;
    std::string word = Word(rest);
    if (word.empty()) {
        gTarnServer->DoCmdWho(Out(c));
        return;
    }
    Str255 name;
    UString::CopyCStringToP(word.c_str(), name, 255);
    CTarnConnection* tarn = gTarnServer->FindTarnConnection(name);
    if (tarn == nullptr) return;
    // The second word picks the action: "comp..." watches the connection and leaves its
    // compression setting alone, "kill..." ends it, and anything else, including no word, turns
    // compression off before watching.
    std::string option = Word(rest);
    if (BeginsCaseInsens(option, "comp")) {
        c->AsyncAutoUpdate(tarn);
    } else if (BeginsCaseInsens(option, "kill")) {
        // A connected stream is told why and closed in order. One that is still listening is left
        // as it is, and a stream in another state is closed directly, without the goodbye.
        if (tarn->GetStreamState() == kStreamConnected) {
            tarn->KU_Goodbye("Killed by Telnet Client");
            tarn->OrderlyClose();
        } else if (tarn->GetStreamState() != kStreamListening) {
            tarn->Close();
        }
    } else {
        tarn->SetCompressionEnabled(FALSE);
        c->AsyncAutoUpdate(tarn);
    }
}

void answerTarnd(Connection* c, const char*) {
    if (gTarnDispatcher != nullptr) gTarnDispatcher->DoCmdList(Out(c));
}

void answerTelnet(Connection* c, const char*) {
    if (gTelnetServer != nullptr) gTelnetServer->DoCmdWho(Out(c));
}

void answerWeb(Connection* c, const char*) {
    if (gWebServer != nullptr) gWebServer->DoCmdWho(Out(c));
}

// Starting the telnet server again replaces the listener: it runs after
// the command that asked for it has finished.
class CTelnetServerChore : public CStreamChore {
public:
    // The port is stored now and used when Perform runs, because the command's own variables are
    // gone by then.
    void ITelnetServerChore(UInt16 port) { itsPort = port; }
    void Perform(CStreamServer* server) override {
        // The listener is set up before the settings are saved, since SavePrefSettings records the
        // port and whether the server is listening at that moment. The last argument is FALSE, so
        // a "secure" word given for telnet has no effect.
        server->SetupListener(TRUE, itsPort, nullptr, FALSE);
        server->SavePrefSettings();
    }

protected:
    // With a protected destructor, a chore cannot be a local variable or be deleted directly by
    // outside code. It is made with New and handed to the server.
    ~CTelnetServerChore() override = default;

private:
    UInt16 itsPort = 0;
};

void answerServer(Connection* c, const char* rest) {
    std::string which = Word(rest);
    CStreamServer* server = nullptr;
    Boolean telnet = FALSE;
    // "status" is handled before a server is chosen and needs no further words. The three lists
    // use the same DoCmdWho calls as the WEB, TELNET and TARN commands.
    if (UString::EqualsCaseInsensC(which.c_str(), "status")) {
        Write(c, "----- Web Server -----\r\n");
        answerWeb(c, rest);
        Write(c, "----- Telnet Server -----\r\n");
        answerTelnet(c, rest);
        Write(c, "----- Remote Server -----\r\n");
        if (gTarnServer != nullptr) gTarnServer->DoCmdWho(Out(c));
        return;
    }
    if (UString::EqualsCaseInsensC(which.c_str(), "web")) {
        server = gWebServer;
    } else if (UString::EqualsCaseInsensC(which.c_str(), "telnet")) {
        server = gTelnetServer;
        telnet = TRUE;
    } else if (UString::EqualsCaseInsensC(which.c_str(), "remote")) {
        server = gTarnServer;
    } else {
        Out(c)->Printf(
            "Unrecognized 2nd argument: '%s'; must be one of 'web', 'telnet', 'remote' or 'status'\r\n",
            Safe(which).c_str());
        return;
    }
    std::string action = Word(rest);
    Boolean start = UString::EqualsCaseInsensC(action.c_str(), "start");
    if (!start && !UString::EqualsCaseInsensC(action.c_str(), "stop")) {
        Out(c)->Printf("Unrecognized 3rd argument: '%s'; must be one of 'start' or 'stop'\r\n", Safe(action).c_str());
        return;
    }
    // The client giving this command is itself connected through the telnet server, so only
    // "start" goes further for it.
    if (telnet && !start) {
        Write(c, "You are not allowed to stop the telnet server.\r\n");
        return;
    }
    // These values serve "stop", which takes no port and passes on the server's present one.
    // "start" replaces both, so starting without the word "secure" gives a plain listener even if
    // the server was secure before.
    UInt16 port = server ? server->GetPortNumber() : 0;
    Boolean secure = server ? server->IsSecureServer() : FALSE;
    if (start) {
        std::string portText = Word(rest);
        char* end = nullptr;
        // strtol reports an out-of-range number only through errno and does not clear it on
        // success, so an old value has to be removed first.
        errno = 0;
        long value = strtol(portText.c_str(), &end, 10);
        // The whole word must be a number from 1 to 65535. "8080x" fails because end stops at the
        // x, "0" fails on its value, and "70000" is above the limit. The empty word is tested
        // separately, because strtol gives 0 for it with end at the terminator.
        if (portText.empty() || *end != 0 || errno != 0 || value <= 0 || value > 65535) {
            Out(c)->Printf("Invalid port number (4th argument): '%s'\r\n", Safe(portText).c_str());
            return;
        }
        port = UInt16(value);
        secure = UString::EqualsCaseInsensC(Word(rest).c_str(), "secure");
    }
    // The arguments are checked before this test, so a mistyped command is reported even when the
    // chosen server does not exist. A correct one then ends here with no message.
    if (server == nullptr) return;
    if (telnet) {
        // SetupListener is not called here for telnet. The chore carries the new port and does the
        // work later, while "web" and "remote" are changed at once below.
        server->AssignUrgentChore(New<CTelnetServerChore>(&CTelnetServerChore::ITelnetServerChore, port));
        return;
    }
    // Only "stop" can arrive with port 0, since "start" has already required at least 1.
    if (port == 0) return;
    server->SetupListener(start, port, nullptr, secure);
    server->SavePrefSettings();
}

// The daemon's table: RELOAD sits after B and before PAGE, and is left out
// where no reload step is installed.
const CTelnetServer::Command cCommandList[] = {
    {"?", answerHelp, 0},
    {"HELP", answerHelp, 0},
    {"QUIT", answerQuit, 0},
    {"DOWN", answerDown, kHelpDown},
    {"LDOWN", answerLinkDown, kHelpLinkDown},
    {"FULL", answerFull, kHelpReports},
    {"F", answerFull, kHelpReports},
    {"ERRORS", answerErrors, kHelpReports},
    {"ERROR", answerErrors, kHelpReports},
    {"ERR", answerErrors, kHelpReports},
    {"E", answerErrors, kHelpReports},
    {"NODE", answerNode, kHelpReports},
    {"N", answerNode, kHelpReports},
    {"BUS", answerNet, kHelpReports},
    {"B", answerNet, kHelpReports},
    {"RELOAD", answerReload, kHelpReload},
    {"PAGE", answerPage, 0},
    {"LOG", answerLog, kHelpLog},
    {"TARN", answerTarn, kHelpTarn},
    {"TARND", answerTarnd, kHelpTarnd},
    {"TELNET", answerTelnet, kHelpTelnet},
    {"WEB", answerWeb, kHelpWeb},
    {"SERVER", answerServer, kHelpServer},
};

// --- Finding devices and networks

void CollectNetwork(CObject* obj, void* data) {
    // The casts are unchecked: data must point to a vector of CNetwork pointers, and obj must be a
    // CNetwork. FindNetworkList passes such a vector through CollectMapNetworks to this function.
    static_cast<std::vector<CNetwork*>*>(data)->push_back(static_cast<CNetwork*>(obj));
}

void CollectMapNetworks(RTQDoc doc, void* data) {
    // A document without a map adds nothing.
    if (CInternet* map = doc.GetInternet()) map->DoForNetworks1(CollectNetwork, data);
}

// Works for a type whose GetNickName fills a Pascal string.
template <class T>
Boolean NameBegins(T* object, const std::string& prefix) {
    Str255 name;
    object->GetNickName(name);
    // Byte 0 of the name is its length and the text starts at byte 1. Testing the length first
    // keeps the comparison inside the name: the prefix "core" matches "Core-1", while "cor" is
    // refused by its length. An empty prefix matches every name, so NODE and BUS handle an empty
    // word before searching.
    return name[0] >= prefix.size() && strncasecmp(reinterpret_cast<const char*>(name + 1), prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CTelnetServer::ITelnetServer() {
    IStreamServer();
    // The listener count and the limits are set before LoadPrefSettings, because that call may
    // already start listening.
    SetListenerCount(kListeners);
    SetMostClients(kMostWaiting);
    SetMostClientsPerAddress(kMostWaitingPerAddress);
    LoadPrefSettings();
}

void CTelnetServer::Dispose() {
    if (IsListening()) LogStopListening("telnet");
    // Every client hears that the program is going away.
    if (itsConnections != nullptr)
        for (SInt32 i = 1; i <= GetNumConnections(); i++) {
            // The connection list counts from 1. Connections that are not connected are passed
            // over, as they have no client to tell.
            auto* c = static_cast<CTelnetConnection*>(itsConnections->NthItem(i));
            if (c->GetStreamState() != kStreamConnected) continue;
            // The try block surrounds one client's farewell, so a failure there is logged and the
            // remaining clients still get theirs. The base class's Dispose comes after the loop,
            // while the connections are still needed here.
            try {
                c->WriteResource(kTextShutdown);
                c->FlushOutput();
            } catch (...) {
                XCatchLog();
            }
        }
    CStreamServer::Dispose();
}

CStreamConnection* CTelnetServer::AllocStreamConnection() { return new (std::nothrow) CTelnetConnection; }

// ---------------------------------------------------------------------------
// Settings

void CTelnetServer::LoadPrefSettings() {
    UString::Print(itsServerKind, "telnet");
    // Without a preferences reader only the server kind is set, so nothing starts listening.
    if (gPrefsReader == nullptr) return;
    // Ports above 32767 are stored as negative 16-bit numbers and the cast restores them: 40000 is
    // saved as -25536 and read back as 40000.
    UInt16 port = UInt16(gPrefsReader->GetPrefShort(kPrefTelnetPort));
    if (port == 0) port = kDefaultPort;
    LoadAccessListPrefs(kPrefTelnetAccessList, kPrefTelnetAccessListOld);
    SInt16 most = gPrefsReader->GetPrefShort(kPrefTelnetMaxConnections);
    // Zero or a negative number leaves the present limit in force.
    if (most > 0) itsMaxConnections = most;
    Boolean on = gPrefsReader->GetPrefBoolean(kPrefTelnetOn);
    // The old listener is stopped before itsPort changes. Going from 23 to 2323 stops, stores 2323
    // and starts again. With the port unchanged and the service still on, neither step runs and
    // the listener carries on undisturbed.
    if (IsListening() && (port != itsPort || !on)) StopListening();
    itsPort = port;
    if (on && !IsListening()) StartListening(port);
}

void CTelnetServer::SavePrefSettings() {
    if (gPrefsReader == nullptr) return;
    gPrefsReader->SetPrefShort(kPrefTelnetPort, SInt16(itsPort));
    // The saved switch is whether the server is listening now, so a caller that changes the
    // listener must do that first.
    gPrefsReader->SetPrefBoolean(kPrefTelnetOn, IsListening());
    SaveAccessListPref(kPrefTelnetAccessList);
    gPrefsReader->SetPrefShort(kPrefTelnetMaxConnections, itsMaxConnections);
}

// ---------------------------------------------------------------------------
// Listening

void CTelnetServer::StartListening(UInt16 port) {
    // The log line follows the base call, so an exception thrown there leaves no line claiming a
    // start.
    CStreamServer::StartListening(port);
    LogStartListening("telnet", port);
}

void CTelnetServer::StopListening() {
    // The state is read before the base call changes it. Stopping a server that is not listening
    // therefore logs nothing.
    Boolean was = IsListening();
    CStreamServer::StopListening();
    if (was) LogStopListening("telnet");
}

// ---------------------------------------------------------------------------
// Clients

Boolean CTelnetServer::TakeSession(CTelnetConnection* connection, const unsigned char* user) {
    // The user is a Pascal string, and whether it names an administrator is passed along for the
    // room check. After FALSE the connection is already closing, so the caller must return without
    // a welcome or a prompt.
    if (HasRoomForSession(connection, user, CStreamAccessList::IsAdministrator(user))) return TRUE;
    LogLine("TELNET - %#s denied access because there are too many connections.", connection);
    connection->WriteResource(kTextTooMany);
    connection->OrderlyClose();
    return FALSE;
}

void CTelnetServer::LogLine(const char* format, CStreamConnection* connection) {
    // The format must contain exactly one %#s, which receives the client's address as a Pascal
    // string.
    Str255 address;
    CNodeAddr::IP2String(connection->GetRemoteAddress(), address);
    UServerLog::Printf("tlnt"_p, format, address);
}

void CTelnetServer::WelcomeUser(CTelnetConnection* connection) {
    connection->WriteResource(kTextIntro);
    connection->WritePrompt();
}

void CTelnetServer::ConnectionAccepted(CStreamConnection* connection) {
    auto* c = static_cast<CTelnetConnection*>(connection);
    Str255 address, guest;
    CNodeAddr::IP2String(connection->GetRemoteAddress(), address);
    // The name starts out empty, so the test below also rejects a match that supplies no name.
    guest[0] = 0;
    if (CStreamAccessList::IsGuest(connection->GetRemoteAddress(), guest) && guest[0] > 0) {
        if (CStreamAccessList::IsTelnetAdmin(guest)) {
            // The place is checked before the name is stored and the login flag is set, so a
            // refused client never counts as logged in.
            if (!TakeSession(c, guest)) return;
            c->SetSavedUserName(guest);
            c->SetLoggedIn(TRUE);
            UServerLog::Printf("tlnt"_p, "TELNET - Accepted connection from %#s. Auto-identified user as \"%#s\".",
                               address, guest);
            WelcomeUser(c);
            return;
        }
        UServerLog::Printf(
            "tlnt"_p,
            "TELNET - Accepted connection from %#s. Prompting user for password since \"%#s\" is not an Administrator.",
            address, guest);
    } else {
        LogLine("TELNET - Accepted connection from %#s. Prompting user for password.", connection);
    }
    // Reached both by an address that is not a guest's and by a guest without telnet administrator
    // rights. Both must give a password.
    c->WriteLoginPrompt();
}

void CTelnetServer::ConnectionReceivedLine(CStreamConnection* connection, char* line) {
    auto* c = static_cast<CTelnetConnection*>(connection);
    if (!c->IsLoggedIn()) {
        // The line goes to the login code as received, with no telnet commands stripped. The flag
        // is read again afterwards because that call may have logged the user in. The return below
        // keeps a login line from also being run as a command.
        c->ReceivedLoginLine(line);
        if (c->IsLoggedIn()) {
            Str255 address, user;
            CNodeAddr::IP2String(connection->GetRemoteAddress(), address);
            c->GetSavedUserName(user);
            UServerLog::Printf("tlnt"_p, "TELNET - %#s authenticated as \"%#s\".", address, user);
            WelcomeUser(c);
        }
        return;
    }
    // This string must stay alive until the handler returns, because rest points into it.
    std::string text = StripTelnetCommands(line);
    std::string word;
    const char* rest = GetFirstWord(text.c_str(), word);
    // A blank line during a timed update asks for the next report at once. In other cases a line,
    // blank or not, ends the current update.
    if (!word.empty() || !c->IsTimedUpdate()) {
        // The old update is cancelled before the handler runs, since the handler may set a new one
        // that a later cancel would remove.
        c->CancelAutoUpdate();
        if (!word.empty()) {
            SInt32 row = LookupCommand(word.c_str());
            if (row < 0)
                c->GetOutputStream()->Printf("Unrecognized command \"%s\". Type '?' for help.\r\n", Safe(word).c_str());
            else
                cCommandList[row].handler(c, rest);
        }
    } else {
        c->AutoUpdateNow();
    }
    // While an update is active the prompt is held back, so that reports do not run on from it.
    if (!c->IsAutoUpdate()) c->WritePrompt();
}

void CTelnetServer::ConnectionDisconnected(CStreamConnection* connection) {
    CStreamServer::ConnectionDisconnected(connection);
    // A connection with no remote address had no client, so its end is not logged.
    if (connection->GetRemoteAddress() != 0) LogLine("TELNET - Closed connection from %#s.", connection);
}

void CTelnetServer::ConnectionDenied(CStreamConnection* connection) {
    LogLine("TELNET - %#s denied access.", connection);
    Str255 address, text;
    CNodeAddr::IP2String(connection->GetRemoteAddress(), address);
    UString::Printf(text, "Telnet access not allowed for %#s.\r\n", address);
    connection->WriteStr(text);
    connection->OrderlyClose();
}

void CTelnetServer::DoCmdWho(CStream* stream) {
    stream->Printf("ID       USER         REMOTE ADDRESS           IN    OUT    LOGIN@\r\n");
    // The list counts from 1, so the loop includes GetNumConnections() itself.
    for (SInt32 i = 1; i <= GetNumConnections(); i++) {
        auto* c = static_cast<CTelnetConnection*>(itsConnections->NthItem(i));
        Str255 name, address, state;
        c->GetPrintableName(name, address);
        c->GetTCPState(state);
        stream->Printf("%-8lx %#-12s %#-20s %6lu %6lu    %#-20s %#s\r\n", c->GetSerial(), name, address, UInt32(0),
                       UInt32(0), "-"_p, state);
    }
}

// ---------------------------------------------------------------------------
// Commands

SInt32 CTelnetServer::LookupCommand(const char* word) {
    SInt32 rows = SInt32(sizeof cCommandList / sizeof cCommandList[0]);
    for (SInt32 row = 0; row < rows; row++) {
        // The row is skipped, not removed, so row numbers stay valid indexes into cCommandList:
        // PAGE is row 16 with or without a reload step.
        if (cCommandList[row].handler == answerReload && sReload == nullptr) continue;
        // The whole word must match, ignoring case. "ERR" and "E" work because they have rows of
        // their own, while "ERRO" gives -1.
        if (strcasecmp(cCommandList[row].name, word) == 0) return row;
    }
    return -1;
}

// The row is not checked, so it must be one that LookupCommand returned and not its -1.
const CTelnetServer::Command& CTelnetServer::GetCommand(SInt32 row) { return cCommandList[row]; }

void CTelnetServer::InstallReload(void (*reload)()) { sReload = reload; }

Boolean CTelnetServer::HasReload() { return sReload != nullptr; }

const char* CTelnetServer::GetFirstWord(const char* text, std::string& word) {
    word.clear();
    while (*text == ' ' || *text == '\t') text++;
    while (*text != 0 && *text != ' ' && *text != '\t') {
        // Characters past the limit are dropped but still stepped over. A word of 70 letters
        // yields its first 63, and the next call starts after all 70, not in the middle.
        if (SInt32(word.size()) < kMaxWordLength) word += *text;
        text++;
    }
    // Points at the blank after the word or at the terminator. At the terminator, further calls
    // give empty words and do not move.
    return text;
}

std::string CTelnetServer::StripTelnetCommands(const char* line) {
    std::string out;
    // The scan ends at the first zero byte or after 4096 bytes, whichever comes first.
    size_t len = strnlen(line, kLineBufferSize);
    const auto* p = reinterpret_cast<const unsigned char*>(line);
    for (size_t i = 0; i < len; i++) {
        // The bytes are read as unsigned, since 255 would be -1 in a signed char and never match.
        // For 255 253 1 'N', the command 253 moves i from 0 to 2, the loop steps to 3, and only
        // "N" is kept.
        if (p[i] != 255) {
            out += char(p[i]);
            continue;
        }
        // IAC as the last byte: dropped.
        if (i + 1 >= len) break;
        UInt8 command = p[i + 1];
        // A doubled 255 stands for one data byte of that value, so one is kept and the second is
        // skipped.
        if (command == 255) {
            out += char(255);
            i++;
        } else if (command >= 251 && command <= 254) {
            // The option byte may be missing at the line's end.
            i += (i + 2 < len) ? 2 : 1;
        } else {
            i++;
        }
    }
    return out;
}

std::vector<CRouter*> CTelnetServer::FindRouterList(const std::string& prefix) {
    std::vector<CRouter*> found;
    // The result holds plain pointers to the devices in CTelnetResponse's order and is empty when
    // no name matches.
    for (CRouter* device : CTelnetResponse::AllDevices())
        if (NameBegins(device, prefix)) found.push_back(device);
    return found;
}

std::vector<CNetwork*> CTelnetServer::FindNetworkList(const std::string& prefix) {
    std::vector<CNetwork*> all, found;
    // The networks of all open maps are gathered first and filtered by name afterwards. Without a
    // daemon the list stays empty, which BUS reports as no match.
    if (gDaemon != nullptr) RTQDoc::DoForDocuments1(CollectMapNetworks, &all);
    for (CNetwork* network : all)
        if (NameBegins(network, prefix)) found.push_back(network);
    return found;
}

void CTelnetServer::SendTestPage(const char* pager, const char* text) {
    if (gModemPageServer == nullptr) return;
    Str255 id;
    UString::CopyCStringToP(pager, id, 255);
    gModemPageServer->SendPage(id, text, SInt32(strlen(text)), FALSE);
}

// ---------------------------------------------------------------------------
// The server core

void CTelnetServer::InstallInServerCore() {
    UTQGlobals::Subsystem server;
    // These functions capture nothing and read the global each time they run, so they can be
    // installed before a server exists. The null tests cover the time before make and after
    // dispose.
    server.make = [] {
        gTelnetServer = New<CTelnetServer>(&CTelnetServer::ITelnetServer);
        gTelnetStreamServer = gTelnetServer;
    };
    server.poll = [] {
        if (gTelnetServer) gTelnetServer->Poll();
    };
    server.addWaits = [](XWaitSet& wait) {
        if (gTelnetServer) gTelnetServer->AddWaits(wait);
    };
    server.dispose = [] {
        // gTelnetStreamServer is a second pointer to the same object, so it is cleared before the
        // object is released through gTelnetServer.
        gTelnetStreamServer = nullptr;
        CObject::ForgetCObject(&gTelnetServer);
    };
    server.configuredPort = [] {
        // The port comes from the preferences and not from the server, so it can be asked for when
        // no server has been made. The cast undoes the signed storage as in LoadPrefSettings, and
        // a missing reader or a stored 0 gives 23.
        SInt32 port = gPrefsReader ? UInt16(gPrefsReader->GetPrefShort(kPrefTelnetPort)) : 0;
        return port == 0 ? SInt32(kDefaultPort) : port;
    };
    server.loadPrefSettings = [] {
        if (gTelnetServer) gTelnetServer->LoadPrefSettings();
    };
    UTQGlobals::InstallSubsystem(UTQGlobals::kTelnetServer, server);
}
