/*
 * Runs the web server's listeners from the preferences and registers its life cycle with the
 * server core. The core's make callback leads through IWebServer to LoadPrefSettings, which alone
 * decides whether to start, restart or stop listening. Accepted clients become CWebConnection
 * objects, and the access list marks a client instead of turning it away. The file database is a
 * separate subsystem whose make also brings up the users and groups.
 */
#include "CWebServer.h"

#include "CList.h"
#include "CNodeAddr.h"
#include "CStream.h"
#include "CStreamAccessList.h"
#include "CUsersAndGroupsFactory.h"
#include "CWebConnection.h"
#include "CWebFileDatabase.h"
#include "UServerLog.h"
#include "UString.h"
#include "UTQGlobals.h"
#include "UWebURL.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPrefsReader.h"
#include "XWaitSet.h"

// ---------------------------------------------------------------------------
// Life

void CWebServer::IWebServer() {
    IStreamServer();
    // Set before the settings are loaded, because LoadPrefSettings may already start listening.
    SetListenerCount(6);
    LoadPrefSettings();
}

void CWebServer::Dispose() {
    // Asked before the base Dispose, which ends the server and its listening state.
    if (IsListening()) LogStopListening("web");
    CStreamServer::Dispose();
}

// With the heap exhausted this returns null instead of throwing.
CStreamConnection* CWebServer::AllocStreamConnection() { return new (std::nothrow) CWebConnection; }

// The cast holds because AllocStreamConnection makes nothing but CWebConnections. Without an
// access list no client is marked.
void CWebServer::ConnectionAccepted(CStreamConnection* connection) {
    // Every client is answered; one the list refuses only sees the public
    // pages.
    if (itsAccessList != nullptr && !itsAccessList->IsPermitted(connection->GetRemoteAddress()))
        static_cast<CWebConnection*>(connection)->SetRefusedSource();
}

// ---------------------------------------------------------------------------
// Settings

void CWebServer::LoadPrefSettings() {
    // Set ahead of the early return, so the kind is known even without preferences.
    UString::Print(itsServerKind, "web");
    if (gPrefsReader == nullptr) return;
    // Ports above 32767 are stored as negative shorts: 40000 is saved as -25536, and the UInt16
    // cast brings back 40000.
    UInt16 port = UInt16(gPrefsReader->GetPrefShort(kPrefWebPort));
    if (port == 0) port = 80;
    // Loaded before listening can start, so the first client already meets the current list.
    LoadAccessListPrefs(kPrefWebAccessList, kPrefWebAccessListOld);
    Boolean secure = gPrefsReader->GetPrefBoolean(kPrefWebSecure);
    Boolean on = gPrefsReader->GetPrefBoolean(kPrefWebOn);
    // Compares with the old port and TLS setting, so it must precede the two assignments below.
    // Unchanged settings leave a running server alone; a changed port stops it here and the last
    // line starts it again.
    if (IsListening() && (port != itsPort || secure != itsSecure || !on)) StopListening();
    itsSecure = secure;
    itsPort = port;
    if (on && !IsListening()) StartListening(port);
}

void CWebServer::SavePrefSettings() {
    if (gPrefsReader == nullptr) return;
    gPrefsReader->SetPrefShort(kPrefWebPort, SInt16(itsPort));
    // Stores whether the server is listening now, not the value last read.
    gPrefsReader->SetPrefBoolean(kPrefWebOn, IsListening());
    gPrefsReader->SetPrefBoolean(kPrefWebSecure, itsSecure);
    SaveAccessListPref(kPrefWebAccessList);
}

// ---------------------------------------------------------------------------
// Listening

void CWebServer::StartListening(UInt16 port) {
    CStreamServer::StartListening(port);
    LogStartListening("web", port);
}

void CWebServer::StopListening() {
    // Remembered first, since the base call clears the state; stopping an idle server logs
    // nothing.
    Boolean was = IsListening();
    CStreamServer::StopListening();
    if (was) LogStopListening("web");
}

void CWebServer::GetURL(unsigned char* text) {
    text[0] = 0;
    if (!IsListening()) return;
    Str255 address;
    GetReachableAddress(address);
    UString::Printf(text, "%s://%#s:%ld", itsSecure ? "https" : "http", address, SInt32(itsPort));
}

void CWebServer::GetURLWithName(unsigned char* text) {
    Str255 address, name, escaped;
    GetIPAddress(address);
    name[0] = 0;
    if (gPrefsReader != nullptr) gPrefsReader->GetPrefString(kPrefServerName, name);
    Str255 trimmed;
    // The trimmed copy only tests for a blank name; a name with text in it goes out untrimmed. The
    // machine name replaces a blank one and is converted to UTF-8 before escaping.
    UString::CopyPString(name, trimmed);
    UString::RemoveWhiteSpace(trimmed);
    if (trimmed[0] == 0) {
        XGetMachineName(name);
        UString::MacRomanToUTF8(name);
    }
    UWebURL::EscapeAsciiStr(name, escaped);
    UString::Printf(text, "%s://%#s:%ld?NAME=%#s", itsSecure ? "https" : "http", address, SInt32(itsPort), escaped);
}

void CWebServer::DoCmdWho(CStream* stream) {
    stream->Printf("ID       USER         REMOTE ADDRESS           IN    OUT    LOGIN@\r\n");
    // The list counts from 1, and the position serves as the ID, printed in hex: the tenth
    // connection shows as "a".
    for (SInt32 i = 1; i <= GetNumConnections(); i++) {
        auto* c = static_cast<CWebConnection*>(itsConnections->NthItem(i));
        Str255 name, address, state;
        c->GetPrintableName(name, address);
        c->GetTCPState(state);
        stream->Printf("%-8lx %#-12s %#-20s %6lu %6lu    %#-20s %#s\r\n", UInt32(i), name, address, UInt32(0), UInt32(0),
                       "-"_p, state);
    }
}

// ---------------------------------------------------------------------------
// The server core

void CWebServer::InstallInServerCore() {
    UTQGlobals::Subsystem files;
    files.make = [] {
        // The servers' users and groups come from the preferences now.
        CUsersAndGroupsFactory::GetUsersAndGroups();
        gWebFileDatabase = New<CWebFileDatabase>(&CWebFileDatabase::IWebFileDatabase);
    };
    // Undoes make in reverse: the database goes before the users and groups.
    files.dispose = [] {
        CObject::ForgetCObject(&gWebFileDatabase);
        CUsersAndGroupsFactory::Dispose();
    };
    UTQGlobals::InstallSubsystem(UTQGlobals::kWebFileDatabase, files);

    UTQGlobals::Subsystem server;
    server.make = [] { gWebServer = New<CWebServer>(&CWebServer::IWebServer); };
    server.poll = [] {
        if (gWebServer) gWebServer->Poll();
    };
    // A client's connect or request wakes the loop at once.
    server.addWaits = [](XWaitSet& wait) {
        if (gWebServer) gWebServer->AddWaits(wait);
    };
    server.dispose = [] { CObject::ForgetCObject(&gWebServer); };
    server.configuredPort = [] {
        // Follows LoadPrefSettings, with 80 for a port of 0, but needs no server object.
        SInt32 port = gPrefsReader ? UInt16(gPrefsReader->GetPrefShort(kPrefWebPort)) : 0;
        return port == 0 ? SInt32(80) : port;
    };
    server.loadPrefSettings = [] {
        if (gWebServer) gWebServer->LoadPrefSettings();
    };
    UTQGlobals::InstallSubsystem(UTQGlobals::kWebServer, server);
}
