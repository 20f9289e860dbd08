// The built-in HTTP server (one instance, gWebServer, made by the server
// core after gWebFileDatabase). A stream server of six listeners whose
// connections are CWebConnections; it keeps its settings in the
// preferences and logs its start and stop as "****" event lines.
//
// Preferences: 1010 on (boolean), 1011 port (0: 80), 1403 the access list
// (binary form), 1012 the old form (read when 1403 is missing, never
// written), 6001 TLS (boolean), 2500 the server's name for GetURLWithName.
//
// The access list is checked at accept: a refused client is marked and may
// only fetch the public pages (see CWebConnection); every client gets an
// HTTP answer. The server's places (CStreamServer) hold at most 256 clients
// at once, 32 from one address, the last quarter for addresses that hold
// none; with the 10 s a request has to arrive whole (CWebConnection),
// crowds of slow clients from one address or from many cannot keep a new
// one out. No service-location registration is made on this platform.
#pragma once

#include "CStreamServer.h"

class CWebServer : public CStreamServer {
public:
    enum : SInt16 {
        kPrefWebOn = 1010,
        kPrefWebPort = 1011,
        kPrefWebAccessListOld = 1012,
        kPrefWebAccessList = 1403,
        kPrefServerName = 2500,
        kPrefWebSecure = 6001
    };

    void IWebServer();
    void Dispose() override;
    void LoadPrefSettings() override;
    void SavePrefSettings() override;
    void StartListening(UInt16 port) override;
    void StopListening() override;
    // "http(s)://address:port" while listening, else empty.
    void GetURL(unsigned char* text) override;
    // "http(s)://address:port?NAME=" and the server's name, escaped.
    void GetURLWithName(unsigned char* text);
    Boolean CheckAccessList(CStreamConnection*) override { return TRUE; }
    void ConnectionAccepted(CStreamConnection* connection) override;
    CStreamConnection* AllocStreamConnection() override;
    // The telnet listing of the web connections.
    void DoCmdWho(CStream* stream);

    // The server core's rows for gWebFileDatabase and gWebServer (and the
    // users-and-groups service they share with the other servers).
    static void InstallInServerCore();

protected:
    ~CWebServer() override = default;
};

inline CWebServer* gWebServer = nullptr;
