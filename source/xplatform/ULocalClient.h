// The GUI application's client of the daemon's local control socket.
//
// Before the GUI application starts its own server core it puts a running
// daemon to sleep, and after it has shut its core down it wakes the daemon
// again, so that only one process monitors the maps. Each command is one
// connection to the daemon's UNIX-domain socket: the command with its NUL
// goes out, and at most 128 bytes come back.
//
// The socket is "/tmp/topowatcherd_ipc" unless the configuration names
// another. Nothing here throws: a daemon that is not running, not
// listening, or answering anything but the exact NUL-terminated reply is
// simply false.
#pragma once

#include "XTypes.h"

class ULocalClient {
public:
    static Boolean DaemonSleep();   // "tq-sleep" -> "tq-sleeping"
    static Boolean DaemonWakeUp();  // "tq-wake" -> "tq-awakened"
    static Boolean DaemonCmd(const char* cmd, const char* reply);

    // The configured socket path (NULL: the default). A path the socket
    // address cannot hold is refused with kErrParam.
    static void SetSocketPath(const char* path);
    static const char* GetSocketPath();
};
