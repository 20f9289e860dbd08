/*
 * Runs the remote-access server on top of the stream server: it loads the settings, listens,
 * decides who is admitted, and logs each connection's course. LoadPrefSettings is the hub, since
 * it prepares users, access list and upload folder before it starts or stops the listeners.
 * Listening also opens a UDP socket whose datagrams come in through ProviderChanged and are
 * answered with the server's URL. The dispatcher is made before the settings load, polled after
 * the connections, and closed or disposed ahead of them.
 */
#include "CTarnServer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "CList.h"
#include "CNetworkServices.h"
#include "CNodeAddr.h"
#include "CSocket.h"
#include "CSocketEnvelope.h"
#include "CStream.h"
#include "CStreamAccessList.h"
#include "CTQPrefs.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "RTQDaemonConfig.h"
#include "RTarnXmlHandler.h"
#include "SLPMessage.h"
#include "UServerLog.h"
#include "UString.h"
#include "UTQGlobals.h"
#include "UWebURL.h"
#include "XDateTime.h"
#include "XFile.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPrefsReader.h"
#include "XString.h"

namespace {

constexpr UInt32 kLocalhost = 0x7F000001;

const char* SecureWord(Boolean secure) { return secure ? "secure " : ""; }

// The settings folder's folder for uploads, made private.
void MakeUploadFolder() {
    if (gPrefs == nullptr) return;
    XFile folder;
    gPrefs->GetPrefFolderItem("Remote Uploads"_p, &folder);
    XString path("");
    folder.GetFullPath(&path);
    std::string text(path.GetCStr(), path.GetLength());
    // A folder that already exists is no failure here; it goes on to the ownership test below like
    // a new one.
    if (mkdir(text.c_str(), 0700) != 0 && errno != EEXIST) {
        gDebug->Printf("Remote uploads: cannot make the folder (errno %d).\r", errno);
        return;
    }
    struct stat st;
    // A link or another's folder planted there takes no uploads.
    if (lstat(text.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        gDebug->Printf("Remote uploads: the folder is not ours; uploads are refused.\r");
        return;
    }
    // An existing folder may carry a wider mode, which mkdir leaves as it is. The handler learns
    // the path only after this, so a folder that failed a test above is never set.
    chmod(text.c_str(), 0700);
    RTarnXmlHandler::SetUploadFolder(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CTarnServer::ITarnServer() {
    // The limits and the dispatcher come before LoadPrefSettings, because that call may already
    // start listening.
    IStreamServer();
    SetListenerCount(kListeners);
    SetMostClients(kMostWaiting);
    SetMostClientsPerAddress(kMostWaitingPerAddress);
    gTarnDispatcher = New<CTarnDispatcher>(&CTarnDispatcher::ITarnDispatcher);
    LoadPrefSettings();
}

void CTarnServer::Dispose() {
    // The stop line and the unregistering need the listening state, so they come before the base
    // class tears it down.
    if (IsListening()) {
        UnregisterURL();
        UServerLog::Printf("****"_p, "Stopping %sTopowatcher-Remote server on port %u", SecureWord(itsSecure),
                           UInt32(itsPort));
    }
    CObject::ForgetCObject(&gTarnDispatcher);
    CStreamServer::Dispose();
}

// When memory is short this gives NULL rather than throwing.
CStreamConnection* CTarnServer::AllocStreamConnection() { return new (std::nothrow) CTarnConnection; }

// ---------------------------------------------------------------------------
// Settings

void CTarnServer::LoadPrefSettings() {
    UString::Print(itsServerKind, "remote");
    if (gPrefsReader == nullptr) return;
    // The preference is a signed short, so ports above 32767 are stored negative: 40000 is kept as
    // -25536, and the cast brings back 40000.
    UInt16 port = UInt16(gPrefsReader->GetPrefShort(kPrefTarnPort));
    if (port == 0) port = kDefaultPort;
    Handle list = gPrefsReader->GetPrefHandle(kPrefTarnAccessList);
    if (list != nullptr) {
        // An access list that fails to load is logged and the rest of the settings still load.
        // Since the exception ends here, the handle is disposed on both paths.
        try {
            itsAccessList->SetAccessListDataNEW(list);
        } catch (...) {
            SInt32 err = XCaughtException();
            gDebug->Printf("Error loading access list. (err = %ld)\r", err);
        }
        XDisposeHandle(list);
    }
    // Zero or a negative value leaves the maximum as it was.
    SInt16 most = gPrefsReader->GetPrefShort(kPrefTarnMaxConnections);
    if (most > 0) itsMaxConnections = most;
    Boolean secure = gPrefsReader->GetPrefBoolean(kPrefTarnSecure);
    if (gDaemonConfig != nullptr && gDaemonConfig->IsLocalAdmin() && !UsersStored()) {
        // Stored at once (the file follows with the other preferences), so
        // this is decided once: an administrator removed later stays
        // removed. Before the -A user, who is for this run only, joins the
        // tables.
        AddAdminUserLocalhost();
        CUsersAndGroupsFactory::SavePrefSettings();
    }
    // The daemon's -A administrator, on every load: the stored access list
    // just replaced the one it was added to.
    const char* admin = gDaemonConfig != nullptr ? gDaemonConfig->GetAdminAddress() : "";
    if (admin != nullptr && admin[0] != 0) {
        Str255 text;
        UString::CopyCStringToP(admin, text, 255);
        AddAdminAddress(text);
        memset(text, 0, sizeof text);
    }
    // Before the listeners start, so the upload folder is settled when the first client comes in.
    MakeUploadFolder();
    Boolean on = gPrefsReader->GetPrefBoolean(kPrefTarnOn);
    // Stops while itsPort and itsSecure still hold the old values, so the stop line names what was
    // really running. Going from 8181 to 9000 logs a stop on 8181, then the fields change and the
    // start below uses 9000. With nothing changed, neither branch touches the listeners and the
    // connections stay.
    if (IsListening() && (port != itsPort || secure != itsSecure || !on)) StopListening();
    itsSecure = secure;
    itsPort = port;
    if (on && !IsListening())
        StartListening(port);
    else if (!on)
        gDebug->Printf("Preferences indicate that TQ Remote Server is disabled. Port number = %u.\r", UInt32(port));
}

void CTarnServer::SavePrefSettings() {
    if (gPrefsReader == nullptr) return;
    gPrefsReader->SetPrefShort(kPrefTarnPort, SInt16(itsPort));
    // The on preference is taken from the listening state at this moment; the class keeps no
    // separate flag for it.
    gPrefsReader->SetPrefBoolean(kPrefTarnOn, IsListening());
    gPrefsReader->SetPrefShort(kPrefTarnMaxConnections, itsMaxConnections);
    gPrefsReader->SetPrefBoolean(kPrefTarnSecure, itsSecure);
    SaveAccessListPref(kPrefTarnAccessList);
}

// ---------------------------------------------------------------------------
// Listening

void CTarnServer::StartListening(UInt16 port) {
    CStreamServer::StartListening(port);
    // The base call reports failure through the listening state, not a result. RegisterURL uses
    // itsPort, which LoadPrefSettings has set before it calls here.
    if (IsListening()) {
        UServerLog::Printf("****"_p, "Starting %sTopowatcher-Remote server on port %u", SecureWord(itsSecure),
                           UInt32(port));
        RegisterURL();
    } else {
        Str255 message;
        GetListenErrorMessage(message);
        UServerLog::Printf("ERR!"_p, "Failed to start %sTopowatcher-Remote server on port %u: %#s",
                           SecureWord(itsSecure), UInt32(port), message);
    }
}

void CTarnServer::StopListening() {
    // Kept from before the base call, which ends the listening; the log line after it still needs
    // to know. A call while not listening closes the dispatcher's connections all the same but
    // logs nothing.
    Boolean was = IsListening();
    if (was) UnregisterURL();
    // The open objects go before the connections that hold them.
    if (gTarnDispatcher != nullptr) gTarnDispatcher->CloseAllTarnConnections();
    CStreamServer::StopListening();
    if (was)
        UServerLog::Printf("****"_p, "Stopping %sTopowatcher-Remote server on port %u", SecureWord(itsSecure),
                           UInt32(itsPort));
}

void CTarnServer::GetURL(unsigned char* text) {
    text[0] = 0;
    if (!IsListening()) return;
    Str255 address;
    GetReachableAddress(address);
    UString::Printf(text, "topowatcher://%#s:%ld", address, SInt32(itsPort));
}

void CTarnServer::GetURLWithName(unsigned char* text) {
    Str255 address, name, trimmed, escaped;
    GetIPAddress(address);
    name[0] = 0;
    if (gPrefsReader != nullptr) gPrefsReader->GetPrefString(kPrefServerName, name);
    // The trimmed copy only decides whether the name is blank. A name such as "My Server" goes
    // into the URL with its space, escaped; one of spaces alone gives way to the machine's name,
    // which is converted from MacRoman first.
    UString::CopyPString(name, trimmed);
    UString::RemoveWhiteSpace(trimmed);
    if (trimmed[0] == 0) {
        XGetMachineName(name);
        UString::MacRomanToUTF8(name);
    }
    UWebURL::EscapeAsciiStr(name, escaped);
    UString::Printf(text, "service:topowatcher://%#s:%ld?NAME=%#s", address, SInt32(itsPort), escaped);
}

void CTarnServer::RegisterURL() {
    // Cancels an earlier socket first, so registering twice does not leave one behind with its
    // pointer lost.
    UnregisterURL();
    itsSLPSocket = CNetworkServices::DependsOnIP_UDP_Custom(this, 0, itsPort, CNetworkServices::kUDPCustomSocketID);
    // Remembered for HandlePacket, which passes this port when it sends a reply.
    itsSLPPort = itsPort;
}

void CTarnServer::UnregisterURL() {
    if (itsSLPSocket == nullptr) return;
    CNetworkServices::CancelIP_UDP_Custom(this, itsSLPSocket);
    // Cleared so that a second call returns at the top instead of cancelling the same socket
    // again.
    itsSLPSocket = nullptr;
    itsSLPPort = 0;
}

void CTarnServer::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // Datagrams reach the server as a broadcast with the socket in info. They end here; every
    // other reason belongs to the base class.
    if (reason == CSocket::kSocketDataReceived) {
        if (info != nullptr) HandlePacket(static_cast<CSocket*>(info));
        return;
    }
    CStreamServer::ProviderChanged(provider, reason, info);
}

void CTarnServer::HandlePacket(CSocket* socket) {
    UInt32 source = socket->GetSource();
    // Only sources the server would admit learn of it: the reply is larger
    // than the request.
    if (!IsAdmitted(source)) return;
    // The length is tested before the parser sees the packet. A short one is dumped to the debug
    // log and gets no answer.
    if (socket->GetLength() < SLPMessage::kMinValidSize) {
        gDebug->Printf("Invalid Tarn request:\r");
        gDebug->PrintHex(socket->GetPkt(), socket->GetLength());
        return;
    }
    SLPMessage request(socket->GetPkt(), socket->GetLength());
    if (!request.IsValid()) return;
    Str255 url;
    GetURLWithName(url);
    SLPMessage reply;
    // The reply repeats the request's XID, by which the asker matches it to its question.
    reply.MakeServiceReply(request.GetXID(), url);
    CNetworkServices::SendIP_UDP_Custom(itsSLPPort, source, reply.GetBuffer(), UInt16(reply.GetLength()),
                                        socket->GetType());
}

// ---------------------------------------------------------------------------
// Admission and the event lines

Boolean CTarnServer::IsAdmitted(UInt32 address) {
    if (address == kLocalhost) return !itsAccessList->IsDeniedExplicitly(address);
    return itsAccessList->IsPermitted(address);
}

Boolean CTarnServer::CheckAccessList(CStreamConnection* connection) {
    return IsAdmitted(connection->GetRemoteAddress());
}

void CTarnServer::RefuseUser(CTarnConnection* connection) {
    LogLine("Remote - %#s denied; too many connections.", connection);
    // The goodbye has to go out before the orderly close, or the client would see the connection
    // end without a reason.
    connection->KU_Goodbye(
        "Connection failed.\nThe server cannot accept any more connections because there are too many users.");
    connection->OrderlyClose();
}

void CTarnServer::Poll() {
    CStreamServer::Poll();
    if (gTarnDispatcher != nullptr) gTarnDispatcher->Poll();
}

void CTarnServer::AddWaits(XWaitSet& wait) {
    CStreamServer::AddWaits(wait);
    if (gTarnDispatcher != nullptr) gTarnDispatcher->AddWaits(wait);
}

// The format must hold exactly one %#s, which takes the address as a Pascal string.
void CTarnServer::LogLine(const char* format, CStreamConnection* connection) {
    Str255 address;
    CNodeAddr::IP2String(connection->GetRemoteAddress(), address);
    UServerLog::Printf("tqrm"_p, format, address);
}

void CTarnServer::ConnectionAccepted(CStreamConnection* connection) {
    // A connection already disconnected by now gets no accepted line.
    if (connection->GetStreamState() == kStreamDisconnected) return;
    LogLine("Remote - Accepted user connection from %#s.", connection);
}

void CTarnServer::ConnectionConnected(CStreamConnection* connection) {
    CStreamServer::ConnectionConnected(connection);
    if (connection->GetStreamState() == kStreamDisconnected) return;
    LogLine("Remote - Connection established to %#s.", connection);
}

void CTarnServer::ConnectionDisconnected(CStreamConnection* connection) {
    CStreamServer::ConnectionDisconnected(connection);
    // Without a remote address there is no peer to name, so no line is written.
    if (connection->GetRemoteAddress() == 0) return;
    if (static_cast<CTarnConnection*>(connection)->IsIncomingConnection())
        LogLine("Remote - Closed connection from %#s.", connection);
    else
        LogLine("Remote - Closed connection to %#s.", connection);
}

void CTarnServer::ConnectionDenied(CStreamConnection* connection) {
    LogLine("Remote - %#s denied access.", connection);
    Str255 address;
    CNodeAddr::IP2String(connection->GetRemoteAddress(), address);
    // Large enough for any address string: 23 characters before it, at most 255 in it, the full
    // stop and the closing zero make 280.
    char reason[300];
    UString::PrintfC(reason, "Access not allowed for %#s.", address);
    auto* tarn = static_cast<CTarnConnection*>(connection);
    tarn->KU_Goodbye(reason);
    tarn->OrderlyClose();
}

// ---------------------------------------------------------------------------
// Outgoing connections

CTarnConnection* CTarnServer::ConnectToRemoteClient(const unsigned char* host, UInt16 port) {
    // AddConnection has no argument for TLS, so the choice is passed through itsSecure for the
    // length of the call. The catch swallows every exception, so the line that puts the server's
    // own setting back is always reached.
    Boolean secure = itsSecure;
    itsSecure = FALSE;
    CTarnConnection* connection = nullptr;
    try {
        connection = static_cast<CTarnConnection*>(AddConnection(host, port));
        // The client waiting there speaks plain TCP only: say so, as the
        // server's own clients may expect TLS.
        UServerLog::Printf("tqrm"_p, "Remote - Connecting to %#s port %ld without encryption (plain TCP).", host,
                           SInt32(port));
    } catch (...) {
        XCatchLog();
    }
    itsSecure = secure;
    return connection;
}

CTarnConnection* CTarnServer::ConnectToRemoteServer(const unsigned char* host, UInt16 port, Boolean secure) {
    CTarnConnection* found = FindRemoteServerConnection(host, port);
    // An existing connection is returned as it is; the TLS setting asked for is not compared with
    // its own.
    if (found != nullptr) return found;
    Boolean was = itsSecure;
    itsSecure = secure;
    CTarnConnection* connection = nullptr;
    try {
        connection = static_cast<CTarnConnection*>(AddConnection(host, port));
        // The host is stored as the client ID because FindRemoteServerConnection compares that
        // text. Without it the next call for the same host would open a second connection.
        connection->SetClientID(host);
        connection->SetConnectTicks(kConnectTimeout);
    } catch (...) {
        XCatchLog();
    }
    itsSecure = was;
    return connection;
}

CTarnConnection* CTarnServer::FindRemoteServerConnection(const unsigned char* host, UInt16 port) {
    for (SInt32 i = 1; i <= GetNumConnections(); i++) {
        auto* c = static_cast<CTarnConnection*>(itsConnections->NthItem(i));
        StreamConnState state = c->GetStreamState();
        // A connection that is closing or closed does not count, so the caller opens a new one.
        if (state != kStreamConnecting && state != kStreamConnected) continue;
        if (c->IsIncomingConnection() || c->GetRemotePort() != port) continue;
        Str255 id;
        // Compares the text the caller gave, not a resolved address: a host name and its numeric
        // address count as two different servers.
        c->GetClientID(id);
        // The whole host: "127.0.0.1" is not "127.0.0.10".
        if (id[0] != 0 && UString::EqualsCaseInsens(id, host)) return c;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Console

void CTarnServer::DoCmdWho(CStream* stream) {
    stream->Printf("ID       USER         REMOTE ADDRESS           IN    OUT    LOGIN@\r\n");
    for (SInt32 i = 1; i <= GetNumConnections(); i++) {
        auto* c = static_cast<CTarnConnection*>(itsConnections->NthItem(i));
        Str255 name, address, state, login;
        c->GetPrintableName(name, address);
        c->GetTCPState(state);
        // Zero means no accept time was recorded; a dash is shown instead of a date made from
        // zero.
        if (c->GetAcceptTime() == 0) {
            UString::Print(login, "-");
        } else {
            Str255 date, time;
            XDateTime when(c->GetAcceptTime());
            when.GetString_MD(date);
            when.GetString_HMM(time);
            UString::Printf(login, "%#s %#s", date, time);
        }
        stream->Printf("%-8lx %#-12s %#-20s %6lu %6lu    %#-20s %#s\r\n", c->GetSerial(), name, address,
                       c->GetBytesReceived(), c->GetBytesSent(), login, state);
    }
}

CTarnConnection* CTarnServer::FindConnectionBySerial(UInt32 serial) {
    // The serial travels as a pointer to the parameter, which holds only while this call runs. The
    // casts turn an object of another class, or no match, into NULL.
    return dynamic_cast<CTarnConnection*>(FindConnection1(
        [](CObject* object, void* data) -> Boolean {
            auto* connection = dynamic_cast<CTarnConnection*>(object);
            return connection != nullptr && connection->GetSerial() == *static_cast<UInt32*>(data);
        },
        &serial));
}

CTarnConnection* CTarnServer::FindTarnConnection(const unsigned char* text) {
    // The list counts from 1 with the newest last. With 5 connections "next" gives item 5 and
    // "prev" item 4; with a single one "prev" gives NULL.
    SInt32 count = GetNumConnections();
    if (UString::EqualsCaseInsens(text, "next"_p))
        return count > 0 ? static_cast<CTarnConnection*>(itsConnections->NthItem(count)) : nullptr;
    if (UString::EqualsCaseInsens(text, "prev"_p))
        return count > 1 ? static_cast<CTarnConnection*>(itsConnections->NthItem(count - 1)) : nullptr;
    for (SInt32 i = 1; i <= count; i++) {
        auto* c = static_cast<CTarnConnection*>(itsConnections->NthItem(i));
        // Connections still waiting for a client are passed over.
        if (c->GetStreamState() == kStreamListening) continue;
        Str255 user, serial;
        c->GetBaseUserName(user);
        UString::Printf(serial, "%lx", c->GetSerial());
        // User name and serial are tried together on each connection, so list order decides: "a1"
        // may stop at serial a1f before it reaches a user called a1bert.
        if ((user[0] != 0 && UString::HasPrefixCaseInsens(user, text)) || UString::HasPrefixCaseInsens(serial, text))
            return c;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Administrators

void CTarnServer::AddAdminAddress(const unsigned char* text) {
    Str255 userPart, rule;
    if (!UString::SplitAtLastChar(text, '@', userPart, rule)) {
        gDebug->Printf(
            "Error in admin address: specify address in format 'user@example.com' or 'user:user@example.com'.\r");
        return;
    }
    UInt8 low[4], high[4];
    // The bounds themselves are not used; parsing only proves the rule is valid before the users
    // or the access list are changed.
    if (!CStreamAccessList::ParseAddress(rule, low, high)) {
        gDebug->Printf("Error in admin address: can't parse '%#s' as an IP address rule.\r", rule);
        return;
    }
    Str255 name, password;
    if (!UString::SplitAtFirstChar(userPart, ':', name, password)) {
        UString::CopyPString(userPart, name);
        password[0] = 0;
    }
    if (name[0] == 0) {
        gDebug->Printf("Error in admin address: you must specify a user name.\r");
        return;
    }
    CUsersAndGroupsDatabase* db = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
    UInt32 id = db->FindUserID(name);
    // This runs on each load of the settings, so a user who is already there is changed, not added
    // a second time.
    if (id != 0)
        db->ChangeUser(id, name, password);
    else
        db->AddUser(name, password);
    // Without a password the rule becomes the user's guest list, so the address stands in for it.
    // With a password the guest list is emptied.
    db->SetUserGuestList(name, password[0] == 0 ? rule : ""_p);
    if (db->FindGroupID("Administrators"_p) == 0) db->AddGroup("Administrators"_p);
    db->AddUserToGroup(name, "Administrators"_p);
    // First, once: behind the list's closing "deny everyone" it would
    // never be reached.
    itsAccessList->PutPermissionFirst(kAllow, rule);
    memset(password, 0, sizeof password);
}

Boolean CTarnServer::UsersStored() {
    Handle users = gPrefsReader != nullptr ? gPrefsReader->GetPrefHandle(CUsersAndGroupsDatabase::kPrefUsers) : nullptr;
    // Only the presence of the table counts, not its content: a stored table without an
    // administrator still answers TRUE. The handle belongs to the caller and is disposed here.
    if (users == nullptr) return FALSE;
    XDisposeHandle(users);
    return TRUE;
}

void CTarnServer::AddAdminUserLocalhost() {
    CUsersAndGroupsDatabase* db = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
    // A user or group that already exists is kept as it is; only what is lacking gets added.
    if (db->FindUserID("Admin"_p) == 0) db->AddUser("Admin"_p, ""_p);
    if (db->FindGroupID("Administrators"_p) == 0) db->AddGroup("Administrators"_p);
    db->AddUserToGroup("Admin"_p, "Administrators"_p);
    Str255 list;
    db->GetUserGuestList("Admin"_p, list);
    if (list[0] == 0) {
        UString::Print(list, "127.0.0.1");
    } else {
        // Already there (any case, any place in the list): left alone.
        Str255 item;
        SInt32 index = 1;
        while (UString::GetToken(list, ',', item, &index)) {
            UString::RemoveWhiteSpace(item);
            if (UString::EqualsCaseInsens(item, "127.0.0.1"_p)) return;
        }
        UString::ConcatPStrings(list, ",127.0.0.1"_p);
    }
    db->SetUserGuestList("Admin"_p, list);
}

// ---------------------------------------------------------------------------
// The server core

void CTarnServer::InstallInServerCore() {
    // Fills in the callbacks through which the core drives the server. They read gTarnServer when
    // called, and those that use the server do nothing while it is NULL, before make or after
    // dispose.
    UTQGlobals::Subsystem server;
    server.make = [] {
        // The global is assigned only after ITarnServer returns. Code reached from that first load
        // of the settings, which may already start listening, still finds gTarnServer NULL.
        gTarnServer = New<CTarnServer>(&CTarnServer::ITarnServer);
    };
    server.poll = [] {
        if (gTarnServer) gTarnServer->Poll();
    };
    server.addWaits = [](XWaitSet& wait) {
        if (gTarnServer) gTarnServer->AddWaits(wait);
    };
    server.dispose = [] { CObject::ForgetCObject(&gTarnServer); };
    server.configuredPort = [] {
        // Read straight from the preferences, so it answers before the server exists. The cast and
        // the default follow LoadPrefSettings: 0 or no preferences gives 8181.
        SInt32 port = gPrefsReader ? UInt16(gPrefsReader->GetPrefShort(kPrefTarnPort)) : 0;
        return port == 0 ? SInt32(kDefaultPort) : port;
    };
    server.loadPrefSettings = [] {
        if (gTarnServer) gTarnServer->LoadPrefSettings();
    };
    UTQGlobals::InstallSubsystem(UTQGlobals::kTarnServer, server);
}
