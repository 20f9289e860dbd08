// The remote-access server (one instance, gTarnServer, made by the server
// core after the web server): a stream server of two listeners whose
// connections are CTarnConnections. It owns gTarnDispatcher.
//
// Preferences: 1690 on (boolean), 1691 port (0: 8181), 1692 the access
// list, 2150 the most clients (0: 10), 6002 TLS, 2500 the server's name.
//
// Admission, at accept and before a byte of the client is read: 127.0.0.1
// unless a rule denies it explicitly, every other address by the access
// list; a refused client gets only "<KU_goodbye>Access not allowed for
// <address>.</KU_goodbye>". Clients not yet logged in have places apart
// from the users: kMostWaiting in all, kMostWaitingPerAddress from one
// address, shared by network as RStreamPlaces says (one beyond is closed
// as it is accepted, or takes a silent client's place, see
// CStreamServer), each with 10 s to log in.
// The maximum of n (the most clients) counts logged-in sessions only, a
// user and an address holding at most half of them and one place kept for
// an administrator (RStreamPlaces): a log-in beyond them gets the goodbye
// about too many users before its credentials are looked at. Each step is
// a "tqrm" event line; starting and stopping are "****" lines, a failed
// start an "ERR!" line.
//
// Service location: a datagram of at least 17 bytes on the UDP port of the
// same number, from a source the access list admits, is answered with a
// service reply naming "service:topowatcher://address:port?NAME=..."; a
// shorter one writes a debug line. Nothing is registered with the system.
//
// Uploads go to the settings folder's private "Remote Uploads" (rwx------),
// made at start. Outgoing connections to waiting clients are always plain,
// and each writes a "tqrm" event line saying it is not encrypted.
// Main thread only.
#pragma once

#include "CStreamServer.h"

class CSocket;
class CSocketEnvelope;
class CTarnConnection;

class CTarnServer : public CStreamServer {
public:
    enum : SInt16 {
        kPrefTarnOn = 1690,
        kPrefTarnPort = 1691,
        kPrefTarnAccessList = 1692,
        kPrefTarnMaxConnections = 2150,
        kPrefServerName = 2500,
        kPrefTarnSecure = 6002
    };
    static constexpr UInt16 kDefaultPort = 8181;
    static constexpr SInt16 kListeners = 2;
    static constexpr UInt32 kConnectTimeout = 1800;

    void ITarnServer();
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void LoadPrefSettings() override;
    void SavePrefSettings() override;
    void StartListening(UInt16 port) override;
    void StopListening() override;
    // "topowatcher://address:port" while listening, else empty.
    void GetURL(unsigned char* text) override;
    // "service:topowatcher://address:port?NAME=" and the server's name
    // (or the machine's, as UTF-8), escaped.
    void GetURLWithName(unsigned char* text);
    void ConnectionAccepted(CStreamConnection* connection) override;
    void ConnectionConnected(CStreamConnection* connection) override;
    // The connections, then the dispatcher's waiting look-ups.
    void Poll() override;
    void AddWaits(XWaitSet& wait) override;
    void ConnectionDisconnected(CStreamConnection* connection) override;
    void ConnectionDenied(CStreamConnection* connection) override;
    Boolean CheckAccessList(CStreamConnection* connection) override;
    CStreamConnection* AllocStreamConnection() override;
    // The goodbye about too many users, its event line, and the close.
    void RefuseUser(CTarnConnection* connection);
    // The access rule of connections, for datagrams too.
    Boolean IsAdmitted(UInt32 address);

    // Outgoing: to a client that waits for us (plain), or to another server
    // (the existing one, else a new one with TLS as asked); NULL on failure.
    CTarnConnection* ConnectToRemoteClient(const unsigned char* host, UInt16 port);
    CTarnConnection* ConnectToRemoteServer(const unsigned char* host, UInt16 port, Boolean secure);
    CTarnConnection* FindRemoteServerConnection(const unsigned char* host, UInt16 port);

    // The console listing of the connections.
    void DoCmdWho(CStream* stream);
    // "next" the newest, "prev" the one before, else the first whose user
    // begins with the text or whose serial (hex) does.
    CTarnConnection* FindTarnConnection(const unsigned char* text);
    // The connection of that serial number; NULL when it is gone.
    CTarnConnection* FindConnectionBySerial(UInt32 serial);

    // "user@rule" or "user:password@rule": that user as an administrator
    // (by the rule's addresses when no password), the rule allowed ahead
    // of every other. Anything else only writes a debug line. The daemon's
    // -A value goes through here on every LoadPrefSettings, after the
    // stored settings and the local administrator.
    void AddAdminAddress(const unsigned char* text);
    // "Admin", no password, a member of "Administrators", with 127.0.0.1 in
    // its guest list: the local administrator (see CUsersAndGroups), let in
    // from 127.0.0.1 only. LoadPrefSettings adds it when the daemon's
    // configuration says LocalAdmin and the settings folder is new to
    // users: its users table was never stored (the preferences themselves
    // may be older, written by scripts/run's tool before the first start).
    // The tables are stored then.
    void AddAdminUserLocalhost();
    void HandlePacket(CSocket* socket);

    // The server core's row for gTarnServer.
    static void InstallInServerCore();

protected:
    ~CTarnServer() override = default;

private:
    // The preferences hold a users table.
    static Boolean UsersStored();
    void RegisterURL();
    void UnregisterURL();
    void LogLine(const char* format, CStreamConnection* connection);

    CSocketEnvelope* itsSLPSocket = nullptr;
    UInt16 itsSLPPort = 0;
};

inline CTarnServer* gTarnServer = nullptr;
