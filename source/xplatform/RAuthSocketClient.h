// The client of the privileged helper topowatcherauthd.
//
// The helper runs as a co-process on a socket pair that keeps message
// boundaries, so that two commands can never run together into one read.
// Every command and every reply is one NUL-terminated text in a message of
// its own; one command is written at a time and its reply read before the
// next:
//   "init authsockd"     -> "okay" (the helper holds its privileges) or
//                           "repair" (it does not)
//   "repair " + 64 hex   -> "again" (repaired; the helper then ends)
//   "open icmp"          -> "okay" carrying a raw ICMP socket, or
//   "open udp|tcp N"        "error <call> <errno>" and no descriptor
//   "who udp|tcp N"      -> "name[pid]" of the port's owner, or an error
//   "quit"               -> no reply; the helper ends
//
// In the daemon the helper is started with "-f" and the daemon's
// configuration file, from which it takes the privileged ports it may open
// (key PrivilegedPorts, read only when the file is root's own).
//
// A reply is waited for at most the reply deadline (5 s): a helper that
// does not answer in time is killed and the client goes on without it
// (IsReady false, every request fails at once), so a stuck helper costs
// its caller no more than that once. The object owns the co-process:
// destroying it (or StopServer) closes the client's end, which ends the
// helper, and waits for the helper to go, at most the same deadline before
// it kills the helper. Socket requests
// return the descriptor, which the caller then owns, or a negative result:
// minus the helper's error number, or -1 when no usable reply came.
// Diagnostics go to the debug output.
#pragma once

#include "XCoprocess.h"
#include "XString.h"
#include "XTypes.h"

class RAuthSocketClient {
public:
    enum { kBufferSize = 500 };
    // How long a reply is waited for, in milliseconds: a helper that has
    // ended answers at once; one just started on a busy machine may take
    // seconds.
    enum { kReplyDeadline = 15000 };
    // What AuthorizeNow returns when the helper is not running.
    enum { kErrNotRunning = -2 };

    explicit RAuthSocketClient(const XString& path);
    ~RAuthSocketClient();
    RAuthSocketClient(const RAuthSocketClient&) = delete;
    RAuthSocketClient& operator=(const RAuthSocketClient&) = delete;

    // Starts the helper and asks whether it holds its privileges. A helper
    // that answers "repair" keeps running only when `allowRepair`.
    void StartServer(Boolean allowRepair);
    void StopServer();
    Boolean IsReady() const { return itsCoprocess.IsOpen(); }
    Boolean IsAuthorized() const { return itsAuthorized; }
    // -2 when the helper is not running, 0 when it holds its privileges
    // already, else the result of the repair (after which the helper is
    // started again, without repair).
    SInt32 AuthorizeNow();

    SInt32 OpenICMP();
    SInt32 OpenUDP(UInt16 port);
    SInt32 OpenTCP(UInt16 port);
    // The helper's answer to the last "who" (empty before, or when it had
    // none).
    void GetLastProcessName(unsigned char* str) const;

    // The protocol steps, open for tests.
    SInt32 OpenSocket(const char* kind, UInt16 port);
    SInt32 ParseSocketError(const char* reply, const char* kind, UInt16 port);
    void RunLsof(const char* kind, UInt16 port);
    SInt32 AuthorizeServerRepair();
    static void Hexify(const UInt8* bytes, SInt32 count, char* text);
    void WriteCommand(const char* cmd);
    Boolean ReadResponse(char* buf, SInt32 bufLen);
    Boolean ReadFD(char* buf, SInt32 bufLen, int* fd);
    static Boolean FixUpPermissions(const char* path);
    // Copies the helper's backup ("<helper>.bak") to a new file "<helper>"
    // without execute permission (FixUpPermissions adds it when the helper
    // starts). A failed read or short write removes the incomplete copy;
    // the backup stays. An existing file or link at the target is left
    // alone. False when nothing was restored.
    static Boolean RestoreBackupTool(const char* backupPath);
    static SInt32 ValidateSocketType(SInt32 fd, int type);
    // The helper's process id (0 when none runs).
    SInt32 GetHelperID() const { return itsCoprocess.GetCoprocessID(); }

private:
    Boolean AwaitReply();

    XCoprocess itsCoprocess;
    XString itsPath;
    char itsBuffer[kBufferSize];
    Str255 itsLastProcessName;
    Boolean itsAuthorized;
};
