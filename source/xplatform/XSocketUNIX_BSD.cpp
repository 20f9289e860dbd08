// UNIX-domain stream sockets: the client side and the listen master and
// worker scheme.
#include "XSocketUNIX.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "XPlatform.h"
#include "XSysLog.h"

XSocketUNIX* XSocketUNIX::cListeners = nullptr;

namespace {
// The path in the address field, the rest zero; the length given to the
// system is the path's own plus the family field.
socklen_t MakeAddress(struct sockaddr_un* unaddr, const char* path) {
    XAssert(strlen(path) < sizeof(unaddr->sun_path));
    memset(unaddr, 0, sizeof *unaddr);
    unaddr->sun_family = AF_UNIX;
    strcpy(unaddr->sun_path, path);
    return socklen_t(strlen(path) + offsetof(struct sockaddr_un, sun_path));
}

// A connection to the path made and closed at once: 0 when a server took
// it, else the error number (EAGAIN: a server whose queue stayed full,
// ECONNREFUSED: a socket file nobody listens on). For a server, *uid is
// the user it listened as (SO_PEERCRED); one whose queue stays full
// tells nothing that way, and the owner of the socket file, whoever
// bound it, stands in. *pid is the server's process when SO_PEERCRED
// told it, else 0.
int ProbeServer(const char* path, uid_t* uid, pid_t* pid) {
    struct sockaddr_un address;
    socklen_t len = MakeAddress(&address, path);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    struct timeval wait = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    int err = connect(fd, reinterpret_cast<struct sockaddr*>(&address), len) == 0 ? 0 : errno;
    struct ucred cred;
    socklen_t credLen = sizeof cred;
    struct stat file;
    *pid = 0;
    if (err == 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &credLen) == 0) {
        *uid = cred.uid;
        *pid = cred.pid;
    } else if (err == 0 || err == EAGAIN)
        *uid = lstat(path, &file) == 0 ? file.st_uid : 0;
    close(fd);
    return err;
}

// Who answers at a socket path. A server that runs as root or as `owner`
// is one of ours, whose path must never be taken; any other user's is a
// squatter, who could otherwise keep the daemon from starting.
enum class Server { kNone, kOwn, kOther, kUnknown };
Server WhoServes(const char* path, uid_t owner, uid_t* uid, pid_t* pid = nullptr) {
    *uid = 0;
    pid_t serverPid = 0;
    int probe = ProbeServer(path, uid, &serverPid);
    if (pid) *pid = serverPid;
    if (probe == ECONNREFUSED) return Server::kNone;
    if (probe != 0 && probe != EAGAIN) return Server::kUnknown;
    return *uid == 0 || *uid == owner ? Server::kOwn : Server::kOther;
}
}  // namespace

XSocketUNIX::XSocketUNIX() : itsSocketID(kNullSocketID), itsState(kSocketInited), itsPath(nullptr), itsNext(nullptr) {}

XSocketUNIX::~XSocketUNIX() {
    try {
        Close();
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Client side

void XSocketUNIX::Open(const char* path) { Open(path, -1); }

void XSocketUNIX::Open(const char* path, SInt32 timeoutMs) {
    XAssert(itsSocketID == kNullSocketID);
    XAssert(itsState == kSocketInited);
    struct sockaddr_un address;
    socklen_t len = MakeAddress(&address, path);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) XThrow(errno);
    if (timeoutMs >= 0) {
        // A connect to a server whose queue is full waits as long as a
        // send may; the limit stays for the writes that follow.
        struct timeval wait = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        if (wait.tv_sec == 0 && wait.tv_usec == 0) wait.tv_usec = 1;  // 0 would mean no limit
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    }
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&address), len) != 0) {
        int err = errno;
        close(fd);
        XThrow(err);
    }
    itsSocketID = fd;
    itsState = kSocketConnected;
}

// ---------------------------------------------------------------------------
// Listening

void XSocketUNIX::Listen(const char* path, UInt32 mode) {
    XSocketUNIX* master = GetListenMaster(path);
    if (master)
        OpenListenWorker(master);
    else
        OpenListenMaster(path, mode);
}

void XSocketUNIX::OpenListenWorker(XSocketUNIX* master) {
    XAssert(master);
    XAssert(master->itsPath);
    itsState = kListenWorker;
    itsPath = master->itsPath;
    AddListener(this);
}

void XSocketUNIX::OpenListenMaster(const char* path, UInt32 mode) {
    XAssert(itsSocketID == kNullSocketID);
    XAssert(itsState == kSocketInited);
    XAssert(itsPath == NULL);
    struct sockaddr_un address;
    socklen_t len = MakeAddress(&address, path);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) XThrow(errno);
    // A socket file left by an earlier run would make the bind fail; it is
    // removed when nothing answers there, or when what answers runs as
    // another user than root and this program's (a squatter in a folder
    // others may write), so a live server of ours keeps its path.
    // Whatever else stands at the path (a file, a device) is not ours, and
    // the bind then fails with EADDRINUSE.
    struct stat existing;
    if (lstat(path, &existing) == 0 && S_ISSOCK(existing.st_mode)) {
        uid_t uid;
        Server server = WhoServes(path, geteuid(), &uid);
        if (server == Server::kOwn) {
            close(fd);
            XThrow(EADDRINUSE);
        }
        if (server == Server::kOther)
            XSysLog::Log(XSysLog::kError, "The socket %s was served by user %u, not by this program's: replaced.",
                         path, unsigned(uid));
        if (server == Server::kOther || server == Server::kNone) unlink(path);
    }
    // The bind gives the file the unbound socket's mode (less the mask):
    // set here, it is in place before any client can connect, and nothing
    // is ever changed through the path, which another may swap.
    if (mode != 0 && fchmod(fd, mode_t(mode & 07777)) != 0) {
        int err = errno;
        close(fd);
        XThrow(err);
    }
    char* copy = nullptr;
    bool bound = bind(fd, reinterpret_cast<struct sockaddr*>(&address), len) == 0;
    struct stat mine;
    if (!bound || lstat(path, &mine) != 0 || listen(fd, 5) != 0 || (copy = strdup(path)) == nullptr) {
        int err = errno;
        close(fd);
        if (bound) unlink(path);
        XThrow(err);
    }
    itsSocketID = fd;
    itsPath = copy;
    itsFileDevice = UInt64(mine.st_dev);
    itsFileInode = UInt64(mine.st_ino);
    itsState = kListenMaster;
    AddListener(this);
}

Boolean XSocketUNIX::IsConnected(int timeoutSeconds) {
    CheckState(timeoutSeconds);
    return itsState == kSocketConnected;
}

void XSocketUNIX::CheckState(int timeoutSeconds) {
    if (itsState != kListenMaster) return;
    if (IsAcceptPending(timeoutSeconds)) AcceptListenWorker();
}

Boolean XSocketUNIX::IsAcceptPending(int timeoutSeconds) {
    XAssert(itsState == kListenMaster);
    XAssert(itsSocketID != kNullSocketID);
    if (timeoutSeconds == 0 && !itsReadiness.Shows(POLLIN | POLLERR)) return FALSE;
    struct pollfd wait = {itsSocketID, POLLIN, 0};
    int timeout = timeoutSeconds < 0 ? -1 : timeoutSeconds * 1000;
    // A signal ends the wait as "no client": the caller looks at its
    // signal flags before it waits again.
    int ready = poll(&wait, 1, timeout);
    if (ready < 0 && errno == EINTR) return FALSE;
    if (ready < 0) XThrow(errno);
    if (ready > 0 && (wait.revents & POLLIN) != 0) return TRUE;
    itsReadiness.Clear(POLLIN | POLLERR);
    return FALSE;
}

// The connection is accepted before a worker is taken, so a failed accept
// leaves every worker waiting.
void XSocketUNIX::AcceptListenWorker() {
    int fd;
    do {
        fd = accept4(itsSocketID, nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) XThrow(errno);
    XSocketUNIX* worker = RmvListenWorker(itsPath);
    if (!worker) {
        close(fd);
        return;
    }
    worker->itsSocketID = fd;
    worker->itsState = kSocketConnected;
}

Boolean XSocketUNIX::IsListenMaster(const char* path) const {
    return itsState == kListenMaster && itsPath && strcmp(itsPath, path) == 0;
}

Boolean XSocketUNIX::IsListenWorker(const char* path) const {
    return itsState == kListenWorker && itsPath && strcmp(itsPath, path) == 0;
}

// ---------------------------------------------------------------------------
// Data

// The peer having gone is an error to throw, not a signal to die of.
void XSocketUNIX::Write(const void* data, UInt32 len) {
    XAssert(itsSocketID != kNullSocketID);
    ssize_t written = send(itsSocketID, data, len, MSG_NOSIGNAL);
    if (written < 0) XThrow(errno);
}

SInt32 XSocketUNIX::Read(void* buffer, UInt32 size) {
    XAssert(itsSocketID != kNullSocketID);
    ssize_t got;
    do {
        got = read(itsSocketID, buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) XThrow(errno);
    return SInt32(got);
}

SInt32 XSocketUNIX::ReadNow(void* buffer, UInt32 size) {
    XAssert(itsSocketID != kNullSocketID);
    ssize_t got;
    do {
        got = recv(itsSocketID, buffer, size, MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? -errno : SInt32(got);
}

SInt32 XSocketUNIX::WriteNow(const void* data, UInt32 len) {
    XAssert(itsSocketID != kNullSocketID);
    ssize_t written;
    do {
        written = send(itsSocketID, data, len, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (written < 0 && errno == EINTR);
    return written < 0 ? -errno : SInt32(written);
}

Boolean XSocketUNIX::WaitReadable(SInt32 milliseconds) {
    XAssert(itsSocketID != kNullSocketID);
    struct pollfd wait = {itsSocketID, POLLIN, 0};
    int ready = poll(&wait, 1, milliseconds < 0 ? 0 : milliseconds);
    if (ready < 0 && errno == EINTR) return FALSE;
    if (ready < 0) XThrow(errno);
    return ready > 0;
}

void XSocketUNIX::GetPeerIDs(UInt32* uid, UInt32* gid) {
    XAssert(itsSocketID != kNullSocketID);
    struct ucred cred;
    socklen_t len = sizeof cred;
    if (getsockopt(itsSocketID, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) XThrow(errno);
    if (uid) *uid = UInt32(cred.uid);
    if (gid) *gid = UInt32(cred.gid);
}

void XSocketUNIX::Close() {
    if (itsSocketID != kNullSocketID) {
        close(itsSocketID);
        itsSocketID = kNullSocketID;
    }
    if (itsState == kListenMaster || itsState == kListenWorker) RmvListener(this);
    if (itsState == kListenMaster) {
        struct stat now;
        if (lstat(itsPath, &now) == 0 && UInt64(now.st_dev) == itsFileDevice && UInt64(now.st_ino) == itsFileInode)
            unlink(itsPath);
        free(itsPath);
    }
    // A worker's path was its master's.
    itsPath = nullptr;
    itsState = kSocketClosed;
    itsReadiness = XReadiness();
}

Boolean XSocketUNIX::Exists(const char* path) {
    XAssert(path);
    struct stat info;
    return lstat(path, &info) == 0;
}

Boolean XSocketUNIX::IsServedBy(const char* path, UInt32 owner, SInt32* pid) {
    XAssert(path);
    uid_t uid;
    pid_t serverPid = 0;
    const Boolean own = WhoServes(path, uid_t(owner), &uid, &serverPid) == Server::kOwn;
    if (pid) *pid = own ? SInt32(serverPid) : 0;
    return own;
}

// ---------------------------------------------------------------------------
// The list of listeners

void XSocketUNIX::AddListener(XSocketUNIX* sock) {
    XAssert(sock);
    XAssert(sock->itsNext == NULL);
    sock->itsNext = cListeners;
    cListeners = sock;
}

void XSocketUNIX::RmvListener(XSocketUNIX* sock) {
    XAssert(sock);
    XAssert(cListeners);
    for (XSocketUNIX** link = &cListeners; *link; link = &(*link)->itsNext) {
        if (*link == sock) {
            *link = sock->itsNext;
            break;
        }
    }
    sock->itsNext = nullptr;
}

XSocketUNIX* XSocketUNIX::GetListenMaster(const char* path) {
    for (XSocketUNIX* sock = cListeners; sock; sock = sock->itsNext)
        if (sock->IsListenMaster(path)) return sock;
    return nullptr;
}

XSocketUNIX* XSocketUNIX::RmvListenWorker(const char* path) {
    for (XSocketUNIX** link = &cListeners; *link; link = &(*link)->itsNext) {
        XSocketUNIX* sock = *link;
        if (sock->IsListenWorker(path)) {
            *link = sock->itsNext;
            sock->itsNext = nullptr;
            return sock;
        }
    }
    return nullptr;
}
