// The base of every TCP service: servers (remote access, web, telnet) that
// accept clients through a pool of listening connections, and clients
// (mail, paging, TCP probes) that open connections with AddConnection.
//
// A server owns its connections, its access list (a new server's list
// refuses everyone), its listening port and a queue of urgent chores. The
// server core calls Poll once per turn of the main loop; it polls every
// connection (an exception in one is logged and the others go on), removes
// and disposes the ones that disconnected, replaces every listener used
// in that poll, restarts listeners that a subclass finds broken (checked every
// 3600 ticks) and performs the queued chores. Between two polls the main
// loop waits on what AddWaits names: every connection's descriptor and
// deadlines (see CStreamConnection::AddWaits), and the server's own work.
//
// The first listening connection of a port holds the listening descriptor
// and never becomes a session; each of the others receives one client. A
// listener count of N keeps N-1 connections ready at the start of every
// poll (with a count of 1 every client is closed at once); while the port
// has more clients for them, the poll replaces the listeners and polls
// them again, up to kMostAcceptsPerTurn clients a poll.
//
// Every connection event reaches ProviderChanged first and is turned into
// the Connection... hooks that subclasses override; a client refused by
// the access list gets "Access Denied.\r\n", an event line, and is closed
// once the text is sent. When SetupListener changes anything the server
// broadcasts 0x7701 to its own dependents. Main thread only.
//
// Places: the accepted clients that are no logged-in session share
// GetMostClients places, at most GetMostClientsPerAddress from one address
// (defaults 256 and 32), half from one network (/24), an eighth kept for
// addresses that logged in rightly before (gLoginFailures), and the last
// quarter only for a network that holds none (RStreamPlaces). A client
// beyond them is closed as it is accepted, before a byte of it is read or
// any hook hears of it, unless it takes the place of a silent or quiet
// client (its stream asked once more first): that one is closed and
// reported gone at the next poll. The server keeps the networks whose
// clients it let go so, or whose clients it removed having sent nothing
// after holding a place RStreamPlaces::kGraceTicks or more
// (RStreamPlaces::SilentNetworks). Refusals and silent
// clients let go are each an event line at most once a minute, with
// their count. Sessions (remote access and telnet) are counted apart, at
// their log-in, against the most connections (HasRoomForSession).
//
// When the listening port cannot accept for want of descriptors or memory
// (EMFILE, ENFILE, ENOBUFS, ENOMEM), the server stops accepting for a
// second (kAcceptPauseTicks) and tries again; the clients wait in the
// kernel's queue meanwhile. Each such episode is one "ERR!" line.
//
// The output blocks of disposed connections are kept (up to 16, none above
// 2 MB) for the connections made next: a server that sends large replies
// then fills memory it has used before instead of fresh pages each time.
#pragma once

#include <vector>

#include "CCollaborator.h"
#include "RStreamPlaces.h"

class XWaitSet;
class CList;
class CStream;
class CStreamAccessList;
class CStreamConnection;
class CStreamServer;

// Work queued on a server to run on its next poll, outside any broadcast.
class CStreamChore : public CObject {
public:
    virtual void Perform(CStreamServer* server) = 0;

protected:
    ~CStreamChore() override = default;
};

class CStreamServer : public CCollaborator {
public:
    enum : SInt32 { kServerSettingsChanged = 0x7701 };
    static constexpr UInt32 kListenerCheckTicks = 3600;
    // Debug switch value for the event lines of ProviderChanged.
    static constexpr UInt32 kDebugStreamEvents = 4;
    static constexpr SInt32 kDefaultMostClients = 256;
    static constexpr SInt32 kDefaultMostClientsPerAddress = 32;
    static constexpr SInt16 kDefaultMaxConnections = 10;
    static constexpr UInt32 kAcceptPauseTicks = 60;
    static constexpr UInt32 kRefusalLineTicks = 3600;
    // Clients a poll takes from its port at most, in rounds of the
    // listeners (see Poll).
    static constexpr SInt32 kMostAcceptsPerTurn = 64;
    // The places of the servers whose clients log in (remote access,
    // telnet) for the clients that have not logged in yet.
    static constexpr SInt32 kMostWaiting = 32;
    static constexpr SInt32 kMostWaitingPerAddress = 4;

    virtual void IStreamServer();
    // Disposes the chores, every connection and the access list.
    void Dispose() override;
    // The events of the server's connections; see the class comment.
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    virtual void LoadPrefSettings() {}
    virtual void SavePrefSettings() {}
    virtual void StartListening(UInt16 port);
    // Disposes every connection, listening and active.
    virtual void StopListening();
    virtual Boolean IsListening();
    virtual void SetupListener(Boolean enable, UInt16 port, CStreamAccessList* accessList, Boolean secure);
    virtual void Poll();
    // Chores at once; a listener to replace soon (a port that cannot be
    // had is tried again each tick, not in a spin); the listener check's
    // tick; and each connection's waits.
    virtual void AddWaits(XWaitSet& wait);
    // Dotted address of the first listener's local address; empty if none.
    virtual void GetIPAddress(unsigned char* text);
    // Where a user opens the server. It listens on every address of the
    // machine (its listeners' local address is the machine's own, 0 on a
    // machine with no other than 127.0.0.1): the first of them the access
    // list lets in, the machine's own (which clients elsewhere open too)
    // before 127.0.0.1 (this machine only); the machine's own when the list
    // lets in neither (the clients it names reach the server there), and
    // 127.0.0.1 on a machine with no other.
    static UInt32 ReachableAddress(UInt32 machine, const CStreamAccessList* list);
    // That address, dotted; empty when the server does not listen.
    void GetReachableAddress(unsigned char* text);
    // "telnet://address:port" (the reachable address) while listening,
    // else empty.
    virtual void GetURL(unsigned char* text);
    // GetURL for a client at the address: empty unless the access list
    // admits it.
    void GetURLForClient(UInt32 address, unsigned char* text);
    virtual CStreamConnection* AddConnection(const unsigned char* host, UInt16 port);
    // A new listening connection, or NULL (the error is GetListenError).
    virtual CStreamConnection* AddListener(UInt16 port);
    virtual void RemoveDisconnected();
    virtual void ConnectionAccepted(CStreamConnection*) {}
    virtual void ConnectionConnected(CStreamConnection*) {}
    virtual void ConnectionFailure(CStreamConnection*) {}
    virtual void ConnectionReceivedLine(CStreamConnection*, char*) {}
    virtual void ConnectionDisconnected(CStreamConnection*) {}
    virtual void ConnectionIdle(CStreamConnection*) {}
    virtual void ConnectionDenied(CStreamConnection* connection);
    virtual Boolean CheckAccessList(CStreamConnection* connection);
    // False has the listeners restarted.
    virtual Boolean CheckListener(UInt16) { return TRUE; }
    // A new, uninitialised connection of the server's own class.
    virtual CStreamConnection* AllocStreamConnection();

    // A listening connection was just handed a client: true keeps it (and
    // closes the silent client whose place it takes, if any); false closes
    // it at once (it is removed in this poll, no hook hears of it).
    Boolean TakeClient(CStreamConnection* client);
    // The places for a client just accepted (the others' count, not its
    // own): see the class comment. *replaced: the client whose place it
    // takes, else NULL.
    Boolean HasRoomFor(CStreamConnection* client, CStreamConnection** replaced);
    // Before a client's credentials are looked at: whether it may log in
    // as `user` (an administrator or not) beside the sessions the server
    // holds, by RStreamPlaces::AdmitsSession over the most connections.
    Boolean HasRoomForSession(CStreamConnection* client, const unsigned char* user, Boolean administrator);
    // The accepted clients not yet gone; with an address, those from it.
    SInt32 CountClients(UInt32 address = 0);
    SInt32 GetMostClients() const { return itsMostClients; }
    void SetMostClients(SInt32 n) { itsMostClients = n; }
    SInt32 GetMostClientsPerAddress() const { return itsMostClientsPerAddress; }
    void SetMostClientsPerAddress(SInt32 n) { itsMostClientsPerAddress = n; }
    // Accepting stopped for want of resources: until this tick passes.
    Boolean IsAcceptPaused();

    SInt32 GetNumConnections();
    void DoForConnections1(CObjectFunc1 fn, void* data);
    CStreamConnection* FindConnection1(CObjectTest1 test, void* data);
    CStreamConnection* FindListener();
    void AssignUrgentChore(CStreamChore* chore);
    // The listen error as a sentence for the settings dialogs.
    void GetListenErrorMessage(unsigned char* mesg);
    void SaveSettingsXML(CStream* stream);
    // The access list in its binary form as the preference `number`.
    void SaveAccessListPref(SInt16 number);
    // The access list from the preference `current` (binary form), else
    // from `old` (the old form, read only when current is missing).
    void LoadAccessListPrefs(SInt16 current, SInt16 old);
    // The "****" line "Starting [secure ]<name> server on port N" once
    // listening, else the "ERR!" line of the failure; and the stop line.
    void LogStartListening(const char* name, UInt16 port);
    void LogStopListening(const char* name);

    CStreamAccessList* GetServerAccessList() const { return itsAccessList; }
    UInt16 GetPortNumber() const { return itsPort; }
    SInt16 GetMaxConnections() const { return itsMaxConnections; }
    void SetMaxConnections(SInt16 n) { itsMaxConnections = n; }
    Boolean IsSecureServer() const { return itsSecure; }
    SInt16 GetListenError() const { return itsListenError; }
    SInt16 GetListenerCount() const { return itsListenerCount; }
    void SetListenerCount(SInt16 n) { itsListenerCount = n; }

    static constexpr size_t kMostSpareOutputs = 16;
    static constexpr SInt32 kLargestSpareOutput = 2 << 20;
    // A kept output block for a new connection, the one kept last; NULL
    // when none is kept.
    Handle TakeSpareOutput();
    // The output block of a connection being disposed: kept while there
    // is room for it, else freed.
    void KeepSpareOutput(Handle block);

protected:
    ~CStreamServer() override = default;

    // A connection of this server's class, initialised; disposed again
    // when its initialiser throws.
    CStreamConnection* NewConnection();
    // After polling a listening connection: its accept failure starts or
    // goes on with a pause, a look without one ends the episode.
    void CheckAcceptFailure(CStreamConnection* listener);
    // One connection's poll (an exception is logged; a paused listener
    // waits for its tick).
    void PollConnection(CStreamConnection* connection);
    // After a round of polls: the disconnected removed, the listeners used
    // replaced.
    void EndRound();
    // Clients turned away since their last line: refused, or let go for
    // another.
    struct TurnedAway {
        SInt32 count = 0;
        UInt32 last = 0;
        // 0, never set, is past: the first is told at once.
        UInt32 nextLine = 0;
    };
    // One more from the address (0: none, the line of those counted).
    void LogTurnedAway(TurnedAway& tally, UInt32 address);
    void ForgetPausedListener();

    Str255 itsServerKind = {0};
    CList* itsConnections = nullptr;
    CList* itsUrgentChores = nullptr;
    CStreamAccessList* itsAccessList = nullptr;
    UInt16 itsPort = 0;
    SInt16 itsListenerCount = 1;
    SInt16 itsDisconnectsThisPoll = 0;
    SInt16 itsAcceptsThisPoll = 0;
    SInt16 itsListenersToRearm = 0;
    SInt16 itsMaxConnections = kDefaultMaxConnections;
    Boolean itsSecure = FALSE;
    SInt16 itsListenError = 0;
    UInt32 itsNextListenerCheck = 0;
    std::vector<Handle> itsSpareOutputs;
    SInt32 itsMostClients = kDefaultMostClients;
    SInt32 itsMostClientsPerAddress = kDefaultMostClientsPerAddress;
    // The listener that stopped accepting, not polled until the tick.
    CStreamConnection* itsPausedListener = nullptr;
    UInt32 itsAcceptPauseEnd = 0;
    // An episode of failed accepts was logged and has not ended.
    Boolean itsAcceptFailing = FALSE;
    TurnedAway itsRefused;
    TurnedAway itsLetGo;
    // The networks whose clients were let go, or closed, silent.
    RStreamPlaces::SilentNetworks itsSilentNetworks;
};

// The telnet server as the layers below it see it (the web pages' and the
// remote clients' telnet URL): set by the telnet server's owner while the
// server exists, else NULL.
inline CStreamServer* gTelnetStreamServer = nullptr;
