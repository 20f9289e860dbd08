// The local control server: lets another program on this machine put the
// running daemon to sleep (it then monitors nothing, so the other program
// may use the same settings folder) and wake it again.
//
// One instance, owned by the daemon's application object, which polls it
// once per turn of its loop, awake or asleep. It listens on a UNIX-domain
// stream socket (path from the configuration key ControlSocket, by default
// "/run/topowatcher/topowatcherd_ipc"), mode 0600, or 0660 when the daemon
// runs with a configured group. Only root, the daemon's own user and
// members of that group may use it: any other client is closed without a
// reply as soon as it is accepted. A socket at the path where another
// server of root or of the daemon's user answers is never replaced: the
// initialiser then throws EADDRINUSE (two daemons must not share one
// socket); one where another user's server answers is a squatter's and is
// replaced (XSocketUNIX). A listening end that cannot be made for another
// reason is reported in the system log, and the daemon runs on without
// control socket.
//
// Protocol, one command per connection: the client writes the command and
// one NUL byte; the request is what it sent up to that NUL (at most 256
// bytes), and must end with it.
//   "tq-sleep"  -> "tq-sleeping" once the daemon sleeps
//   "tq-wake"   -> "tq-awakened" at once, then up to 5 tries, a second
//                  apart, to wake it while the preferences file is locked
//   other text  -> "error: unrecognized command"
//   no NUL last, nothing within the read time-out -> "read error"
// Each reply ends with one NUL, and the connection is closed after it.
//
// No client ever holds the loop: a poll reads only what has arrived, and
// a client that has not sent its request within the read time-out (2
// seconds on the tick clock from its accept) gets "read error". At most
// kMaxWaitingClients wait at once; further ones stay in the socket's queue
// until one is done. A client's own failure (it left before its reply,
// reset its end) is one line in the debug output.
//
// Asleep, a poll waits up to 60 seconds for a client or a waiting client's
// request (a signal ends the wait early), but never past the wake
// deadline, 45 seconds after falling asleep, nor past a waiting client's
// time-out; from then on every poll wakes the daemon once the preferences
// file is free. Awake, a poll never waits. A loop that waits on its own
// over all its sockets asks for the descriptors to watch and the nearest
// deadline (GetWatchedDescriptors, GetNextDeadline) and sets the block
// seconds to 0.
//
// The daemon is reached through gDaemon (nothing happens without one).
// Errors of the socket layer (not of a client) and of the daemon's sleep
// and wake pass out of Poll to the caller; the connection concerned is
// closed and replaced first.
#pragma once

#include <vector>

#include "CCollaborator.h"
#include "RTQDaemonConfig.h"

class CList;
class CLocalConnection;

class XReadiness;
class XWaitSet;
class CLocalServer : public CCollaborator {
public:
    // What one read of a command holds.
    enum Request : SInt32 { kReadError, kSleep, kWake, kUnrecognized };
    enum : SInt32 {
        kMaxCommand = 256,
        kListeners = 2,
        kMaxWaitingClients = 8,
        kAsleepBlockSecs = 60,
        kWakeDelayTicks = 2700,  // 45 seconds
        kWakeTries = 5,
        kWakeRetryTicks = 60,
        kReadTimeoutMs = 2000
    };
    static constexpr const char* kDefaultSocketPath = RTQDaemonConfig::kDefaultControlSocket;

    // `path` NULL: the configured path, or the default without a
    // configuration. Listens with two ends, and puts the daemon to sleep
    // at once when a preference store exists without its file's lock.
    // Throws EADDRINUSE when another server answers at the path.
    void ILocalServer(const char* path = nullptr);
    // Disposes every connection; the listening end removes the socket file.
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    virtual void Poll();
    // What makes an awake Poll have work, for the main loop's wait: the
    // watched descriptors and the nearest client deadline (the sleeping
    // daemon's Poll waits by itself).
    virtual void AddWaits(XWaitSet& wait);
    virtual void ConnectionAccepted(CLocalConnection* conn);
    virtual void ConnectionDisconnected(CLocalConnection* conn);
    virtual void HandleCommand(CLocalConnection* conn, Request request);

    void DoSleepDaemon();
    void DoWakeDaemon();
    void SetBlockSecs(SInt32 seconds);
    void AddListener();
    void RemoveDisconnected();

    // What the bytes of one read ask for.
    static Request ParseRequest(const char* bytes, SInt32 count);
    // Whether a client running as uid/gid may give commands.
    Boolean IsPeerAllowed(UInt32 uid, UInt32 gid) const;

    const char* GetSocketPath() const { return itsSocketPath; }
    UInt32 GetWakeDeadline() const { return itsWakeDeadline; }
    SInt32 GetListeningCount() const;
    // Clients accepted whose request is not complete yet.
    SInt32 GetWaitingCount() const;

    // For a loop that waits over all its sockets: the descriptors whose
    // readiness a poll would act on (the listening end, unless enough
    // clients wait, and every waiting client), appended to `fds`; and the
    // nearest tick at which a poll has something to do without any of
    // them (a client's time-out, the wake deadline while asleep), 0 when
    // there is none.
    // readiness, when given: beside each descriptor, where the main loop's
    // wait leaves what it saw.
    void GetWatchedDescriptors(std::vector<int>& fds, std::vector<XReadiness*>* readiness = nullptr) const;
    UInt32 GetNextDeadline() const;

    // A descriptor whose readiness also ends the blocking wait (the
    // daemon's signal counter, so a signal that comes just before the
    // wait does not sit for the block seconds); the owner drains it. -1
    // for none.
    void SetWakeDescriptor(int fd) { itsWakeFd = fd; }

    // Tests shorten the waits and ask their own lock question.
    typedef Boolean (*LockQuestion)();
    void SetReadTimeout(SInt32 milliseconds);
    void SetWakeRetryTicks(UInt32 ticks) { itsWakeRetryTicks = ticks; }
    void SetLockQuestion(LockQuestion question) { itsLockQuestion = question; }

protected:
    ~CLocalServer() override = default;

private:
    Boolean IsPrefFileStillLocked() const;
    // Waits (up to the block seconds, the wake deadline and the waiting
    // clients' time-outs) for one of the watched descriptors.
    void WaitForClients();
    // Reads each waiting client; serves those whose request is complete or
    // whose time is up.
    void ServeWaitingClients();
    void ServeConnection(CLocalConnection* conn);
    // Writes the reply; a client that cannot take it is one debug line.
    void Reply(CLocalConnection* conn, const char* text);

    CList* itsConnections = nullptr;
    SInt32 itsAcceptedCount = 0;
    SInt32 itsDisconnectedCount = 0;
    char itsSocketPath[256] = {};
    UInt32 itsWakeDeadline = 0;
    // What every connection, also one added later, may wait in a poll.
    SInt32 itsBlockSecs = 0;
    int itsWakeFd = -1;
    UInt32 itsSocketMode = 0600;
    Boolean itsHasGroup = FALSE;
    UInt32 itsGroup = 0;
    UInt32 itsReadTimeoutTicks = kReadTimeoutMs * 60 / 1000;
    SInt32 itsListenError = 0;
    UInt32 itsWakeRetryTicks = kWakeRetryTicks;
    LockQuestion itsLockQuestion = nullptr;
};
