// The folder of the daemon's control socket, made by the daemon at start.
//
// The daemon makes it while it may still be root (so the default folder
// under /run can exist at all), owned by the user and group it is going
// to run as, mode 0750, or 0770 with a configured group: the daemon can
// then make and remove its socket there after it gave up root, and no
// other user can put a socket of their own in its place. Only the last
// component is made; its parent must exist (links in the parent's path are
// followed, they are the administrator's).
//
// An existing folder is used as it is, never changed, when it belongs to
// root or to the daemon's user and not every user may write it. A
// symbolic link at the folder's name, anything that is no folder, a folder
// of any other owner (someone else could swap the socket there) and a
// folder every user may write, sticky or not (anyone could squat the
// socket's name there before the daemon: /tmp) are refused. A socket
// directly in "/" needs nothing.
#pragma once

#include <sys/types.h>

#include "XTypes.h"

class UControlSocketFolder {
public:
    enum : SInt32 { kErrOpenToAll = -1 };

    // 0 when the folder of `socketPath` is ready for a daemon that runs as
    // `owner`, else the error: ELOOP for a link, ENOTDIR for something
    // that is no folder, EPERM for a folder of another owner,
    // kErrOpenToAll for a folder every user may write, or what the system
    // answered while making it.
    static SInt32 Prepare(const char* socketPath, uid_t owner, gid_t group, Boolean groupShared);
};
