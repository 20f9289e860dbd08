// Messages to the service manager that started the program, over the
// notification socket of systemd's protocol: the environment variable
// NOTIFY_SOCKET names an AF_UNIX datagram socket, by an absolute path
// ("/run/systemd/notify") or, beginning with "@", by a name in the
// abstract namespace; each message is one datagram of newline-separated
// assignments such as "WATCHDOG=1". No library of the service manager is
// used.
//
// A name that is empty, relative, or too long for the address field names
// no manager: nothing is sent. A send never blocks and never raises
// SIGPIPE; its failure is answered, not thrown.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include "XTypes.h"

class XServiceNotify {
public:
    enum : SInt32 { kErrNoManager = -1716 };

    // Whether NOTIFY_SOCKET names a socket messages can be sent to.
    static Boolean HasManager();
    // Sends the message: 0 when the datagram went out, kErrNoManager
    // without a manager, else the system's error number.
    static SInt32 Notify(const char* message);
    // The address of a socket name as NOTIFY_SOCKET gives it; FALSE for a
    // name that cannot be one (NULL, empty, relative, too long).
    static Boolean MakeAddress(const char* name, sockaddr_un* address, socklen_t* length);
};
