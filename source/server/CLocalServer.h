// The local control server: lets another program on this machine put the
// running daemon to sleep (it then monitors nothing, so the other program
// may use the same settings folder) and wake it again.
//
// One instance, owned by the daemon's application object, which polls it
// once per turn of its loop, awake or asleep. It listens on a UNIX-domain
// stream socket (path from the configuration key ControlSocket, by default
// "/tmp/topowatcherd_ipc"), mode 0600, or 0660 when the daemon runs with a
// configured group. Only root, the daemon's own user and members of that
// group may use it: any other client is closed without a reply.
//
// Protocol, one command per connection: the client writes the command and
// one NUL byte; one read of at most 256 bytes must end with that NUL.
//   "tq-sleep"  -> "tq-sleeping" once the daemon sleeps
//   "tq-wake"   -> "tq-awakened" at once, then up to 5 tries, a second
//                  apart, to wake it while the preferences file is locked
//   other text  -> "error: unrecognized command"
//   no NUL last, nothing within the read time-out -> "read error"
// Each reply ends with one NUL, and the connection is closed after it.
//
// Asleep, the listening end waits up to 60 seconds for a client in each
// poll (a signal ends the wait early), but never past the wake deadline,
// 45 seconds after falling asleep; from then on every poll wakes the
// daemon once the preferences file is free.
//
// The daemon is reached through gDaemon (nothing happens without one).
// Errors of the socket layer pass out of Poll to the caller; the
// connection concerned is closed and replaced first.
#pragma once

#include "CCollaborator.h"

class CList;
class CLocalConnection;

class CLocalServer : public CCollaborator {
public:
    // What one read of a command holds.
    enum Request : SInt32 { kReadError, kSleep, kWake, kUnrecognized };
    enum : SInt32 {
        kMaxCommand = 256,
        kListeners = 2,
        kAsleepBlockSecs = 60,
        kWakeDelayTicks = 2700,  // 45 seconds
        kWakeTries = 5,
        kWakeRetryTicks = 60,
        kReadTimeoutMs = 2000
    };
    static constexpr const char kDefaultSocketPath[] = "/tmp/topowatcherd_ipc";

    // `path` NULL: the configured path, or the default without a
    // configuration. Listens with two ends, and puts the daemon to sleep
    // at once when a preference store exists without its file's lock.
    void ILocalServer(const char* path = nullptr);
    // Disposes every connection; the listening end removes the socket file.
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    virtual void Poll();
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

    // Tests shorten the waits and ask their own lock question.
    typedef Boolean (*LockQuestion)();
    void SetReadTimeout(SInt32 milliseconds) { itsReadTimeoutMs = milliseconds; }
    void SetWakeRetryTicks(UInt32 ticks) { itsWakeRetryTicks = ticks; }
    void SetLockQuestion(LockQuestion question) { itsLockQuestion = question; }

protected:
    ~CLocalServer() override = default;

private:
    Boolean IsPrefFileStillLocked() const;
    void ServeConnection(CLocalConnection* conn);

    CList* itsConnections = nullptr;
    SInt32 itsAcceptedCount = 0;
    SInt32 itsDisconnectedCount = 0;
    char itsSocketPath[256] = {};
    UInt32 itsWakeDeadline = 0;
    // What every connection, also one added later, may wait in a poll.
    SInt32 itsBlockSecs = 0;
    UInt32 itsSocketMode = 0600;
    Boolean itsHasGroup = FALSE;
    UInt32 itsGroup = 0;
    SInt32 itsReadTimeoutMs = kReadTimeoutMs;
    UInt32 itsWakeRetryTicks = kWakeRetryTicks;
    LockQuestion itsLockQuestion = nullptr;
};
