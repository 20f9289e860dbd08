// The telnet command server (one instance, gTelnetServer, made by the
// server core after the remote-access server): a stream server of two
// listeners whose connections are CTelnetConnections. Administrators log
// in by name and password, or are identified by address as a guest of
// "Administrators" or "FullTelnetAccess", and run the commands below.
//
// Preferences: 1007 on (boolean), 1008 port (0: 23), 1402 the access list
// (binary form), 1009 its old form (read when 1402 is missing), 2151 the
// most clients (used when above 0; else 10).
//
// Admission, at accept and before a byte is read: the access list; a
// refused client gets "Telnet access not allowed for <address>.\r\n" and is
// closed. Clients not yet logged in have places of their own:
// kMostWaiting in all, kMostWaitingPerAddress from one address, shared by
// network as RStreamPlaces says (one beyond is closed as it is accepted,
// or takes a silent client's place, see CStreamServer), each with 10 s to
// log in (see CTelnetConnection). The limit (the most clients) counts logged-in
// sessions only, a user and an address holding at most half of them and
// one place kept for an administrator (RStreamPlaces): a log-in beyond
// them, checked before the password is looked at (or as a guest is
// identified), gets text 5004 and is closed. Each step is a "tlnt" event
// line; starting and stopping are "****" lines, a failed start an "ERR!"
// line.
//
// Passwords cross telnet in clear: keep the server on loopback or a
// trusted network. They are never echoed or logged.
//
// Commands (case-insensitive, searched in this order): ? HELP QUIT DOWN
// LDOWN FULL F ERRORS ERROR ERR E NODE N BUS B [RELOAD] PAGE LOG TARN
// TARND TELNET WEB SERVER. RELOAD is there only when the program installs
// a reload step (the daemon). PAGE sends its two test pages to the modem
// paging subscribers "Telnet Page 1" and "Telnet Page 2", the second a
// second later from the connection's own poll. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "CStreamServer.h"

class CNetwork;
class CRouter;
class CTelnetConnection;

class CTelnetServer : public CStreamServer {
public:
    enum : SInt16 {
        kPrefTelnetOn = 1007,
        kPrefTelnetPort = 1008,
        kPrefTelnetAccessListOld = 1009,
        kPrefTelnetAccessList = 1402,
        kPrefTelnetMaxConnections = 2151
    };
    static constexpr UInt16 kDefaultPort = 23;
    static constexpr SInt16 kListeners = 2;
    static constexpr SInt32 kLineBufferSize = 4096;
    static constexpr SInt32 kMaxWordLength = 63;

    typedef void (*CommandHandler)(CTelnetConnection* connection, const char* rest);
    struct Command {
        const char* name;
        CommandHandler handler;
        SInt16 helpID;
    };

    void ITelnetServer();
    void Dispose() override;
    void LoadPrefSettings() override;
    void SavePrefSettings() override;
    void StartListening(UInt16 port) override;
    void StopListening() override;
    void ConnectionAccepted(CStreamConnection* connection) override;
    void ConnectionReceivedLine(CStreamConnection* connection, char* line) override;
    void ConnectionDisconnected(CStreamConnection* connection) override;
    void ConnectionDenied(CStreamConnection* connection) override;
    CStreamConnection* AllocStreamConnection() override;

    void DoCmdWho(CStream* stream);
    // Whether the client may log in as the user now (see the class
    // comment); when not, the too-many line, text 5004 and the close.
    Boolean TakeSession(CTelnetConnection* connection, const unsigned char* user);

    // The row of the command, or -1.
    static SInt32 LookupCommand(const char* word);
    static const Command& GetCommand(SInt32 row);
    // The first word of text (after white space, up to a blank, at most 63
    // characters) into word; the rest of the text behind it.
    static const char* GetFirstWord(const char* text, std::string& word);
    // The line without telnet commands: IAC WILL/WONT/DO/DONT and their
    // option byte dropped, IAC IAC one 255 byte, IAC and any other byte
    // dropped; nothing is read past the line's end.
    static std::string StripTelnetCommands(const char* line);

    // Devices whose names begin with the prefix (any case); networks
    // likewise.
    static std::vector<CRouter*> FindRouterList(const std::string& prefix);
    static std::vector<CNetwork*> FindNetworkList(const std::string& prefix);

    // The program's reload of every map (the daemon's RELOAD command); NULL
    // leaves RELOAD out of the table.
    static void InstallReload(void (*reload)());
    static Boolean HasReload();

    // The two fixed subscribers of PAGE, and one test page through
    // gModemPageServer (nothing while there is none).
    static constexpr const char* kFirstPager = "Telnet Page 1";
    static constexpr const char* kSecondPager = "Telnet Page 2";
    static void SendTestPage(const char* pager, const char* text);

    // The server core's row for gTelnetServer.
    static void InstallInServerCore();

protected:
    ~CTelnetServer() override = default;

private:
    void LogLine(const char* format, CStreamConnection* connection);
    void WelcomeUser(CTelnetConnection* connection);
};

inline CTelnetServer* gTelnetServer = nullptr;
