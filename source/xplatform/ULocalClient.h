// The GUI application's client of the daemon's local control socket.
//
// Before the GUI application starts its own server core it puts a running
// daemon to sleep, and after it has shut its core down it wakes the daemon
// again, so that only one process monitors the maps. Each command is one
// connection to the daemon's UNIX-domain socket: the command with its NUL
// goes out, and at most 128 bytes come back.
//
// The socket is kDefaultControlSocket unless another path is set. Whoever serves the socket must be the daemon: before anything is
// sent, the server's credentials (taken by the kernel when it listened)
// must name root, the daemon's user (SetDaemonUser, or the configuration's
// User in the daemon's own process) or this process's own user; any other
// server is a squatter and is never told or believed anything. The whole
// exchange gives up after the time-out (a full queue, a server that never
// answers).
//
// Nothing here throws: a daemon that is not running, not listening, not
// trusted, silent, or answering anything but the exact NUL-terminated
// reply is simply false.
#pragma once

#include "XTypes.h"

class ULocalClient {
public:
    enum : SInt32 { kDefaultTimeoutMs = 20000, kNoUser = -1 };
    // Where the daemon's control socket lives unless its configuration
    // (ControlSocket) names another path: in a folder the daemon makes for
    // itself at start.
    static constexpr const char* kDefaultControlSocket = "/run/topowatcher/topowatcherd_ipc";

    static Boolean DaemonSleep();   // "tq-sleep" -> "tq-sleeping"
    static Boolean DaemonWakeUp();  // "tq-wake" -> "tq-awakened"
    static Boolean DaemonCmd(const char* cmd, const char* reply);

    // The configured socket path (NULL: the default). A path the socket
    // address cannot hold is refused with kErrParam.
    static void SetSocketPath(const char* path);
    static const char* GetSocketPath();
    // The user id the daemon runs as (kNoUser: none besides root and this
    // process's own user).
    static void SetDaemonUser(SInt32 uid);
    // How long one command may take; a negative value restores the default.
    static void SetTimeout(SInt32 milliseconds);
};
