// The privileged helper topowatcherauthd: its command loop.
//
// The helper's standard input and output are its end of a socket pair
// whose other end the client (RAuthSocketClient) holds. Each read of up to
// 2000 bytes is one NUL-terminated command; each command gets at most one
// NUL-terminated reply in one write:
//   "init authsockd" -> "okay" when the helper holds the effective
//                       capabilities to open a raw ICMP socket and bind a
//                       port below 1024 (cap_net_raw and
//                       cap_net_bind_service, which root has), else
//                       "repair"; any other argument: "error bad init
//                       arg", then the loop ends
//   "open icmp", "open udp N", "open tcp N"
//                    -> the socket passed as a descriptor with "okay", or
//                       "error <failed call> <errno>"; a port below 1024
//                       that is not among the allowed privileged ports
//                       gets "error refused 13" (EACCES) without any
//                       socket being made
//   "who udp N", "who tcp N"
//                    -> "name[pid]" of the process holding the port on
//                       all addresses, or "error lsof" (with a number only
//                       when a system call failed)
//   "repair <64 hex digits>"
//                    -> "error bad auth ref" for a malformed reference, else
//                       "error repair unsupported": on this platform the
//                       privileges come from installation (file
//                       capabilities cap_net_raw,cap_net_bind_service, or
//                       set-user-id root), never from the helper itself
//   "quit"           -> no reply; the loop ends
// Anything else gets an error reply and the loop goes on. Replies never
// exceed 254 characters. The owner of a port is read from /proc; nothing
// is ever executed.
//
// Who may use it: whoever may execute its file. It is installed 0750,
// owned by root and the daemon's group, so that only root and that group
// reach its capabilities. A member of the group can run it directly with
// any arguments, so the privileged ports it serves are never taken from
// its caller: they are the daemon's defaults
// (RTQDaemonConfig::kDefaultPrivilegedPorts), or the key PrivilegedPorts of
// the configuration file named by "-f <file>" when that file and every
// folder above it belong to root and nobody else can change them.
//
// The object owns its output descriptor. HandleCommand never ends the
// process; Run ends it on a read error (status 1), Main on every fatal
// error, after writing it to the system log.
#pragma once

#include <cstddef>
#include <vector>

#include "XCoprocess.h"
#include "XTypes.h"

class RAuthSocketServer {
public:
    enum { kCommandSize = 2000, kMaxReply = 254, kMaxWho = 255 };

    explicit RAuthSocketServer(int output);
    ~RAuthSocketServer();
    RAuthSocketServer(const RAuthSocketServer&) = delete;
    RAuthSocketServer& operator=(const RAuthSocketServer&) = delete;

    // The bytes of one read; replies on the output.
    void HandleCommand(char* command, size_t len);
    // Reads commands from `input` until end of input or a command that ends
    // the loop. A read error ends the process with status 1.
    void Run(int input);
    Boolean IsRunning() const { return itsRunning != 0; }

    // The ports below 1024 that "open udp|tcp" serves (the defaults until
    // set).
    void SetAllowedPorts(const std::vector<UInt16>& ports) { itsAllowedPorts = ports; }
    // The helper holds the effective capabilities to open a raw ICMP socket
    // and bind a port below 1024.
    static Boolean HasPrivileges();
    // The PrivilegedPorts list of the configuration file at `path`, read
    // only when the file is a regular file owned by root, writable by
    // nobody else, and reached from "/" through folders that are root's and
    // not writable by others (sticky ones excepted). FALSE, with the reason
    // in the system log, otherwise; `*ports` is then untouched, as it is
    // when the file does not set the key.
    static Boolean ReadAllowedPorts(const char* path, std::vector<UInt16>* ports);
    // "name[pid]" of the first process (lowest id) holding a socket of the
    // kind ("udp" or "tcp") bound to the port on all addresses, from
    // /proc/net and /proc/<pid>/fd. False with `*err` set to the failing
    // call's error number (0 when nothing failed) when there is none.
    static Boolean FindPortOwner(const char* kind, UInt16 port, char* result, size_t size, int* err);

    // The program: argument checks, then command mode or self-repair mode.
    static int Main(int argc, char** argv);

private:
    void Reply(const char* text);
    void ReplyError(const char* reason, int err);
    void DoInit(const char* arg);
    void DoRepair(const char* arg);
    void DoOpen(const char* arg);
    void DoWho(const char* arg);
    void SendSocket(int fd);

    SInt32 itsRunning;
    XCoprocess itsClient;
    std::vector<UInt16> itsAllowedPorts;
};
