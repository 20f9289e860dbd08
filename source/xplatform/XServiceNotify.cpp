// The service manager's notification socket.
#include "XServiceNotify.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

Boolean XServiceNotify::MakeAddress(const char* name, sockaddr_un* address, socklen_t* length) {
    // An unset NOTIFY_SOCKET arrives here as the null that getenv returns.
    if (!name || (name[0] != '/' && name[0] != '@')) return FALSE;
    const size_t n = strlen(name);
    memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (name[0] == '@') {
        // An abstract name: a leading NUL, then the name's bytes only (no
        // terminator counts in its length).
        if (n < 2 || n > sizeof address->sun_path) return FALSE;
        // The memset already left the NUL where "@" stood: "@abc" has n = 4 and fills four bytes,
        // the NUL and "abc".
        memcpy(address->sun_path + 1, name + 1, n - 1);
        *length = socklen_t(offsetof(sockaddr_un, sun_path) + n);
        return TRUE;
    }
    // A path, with its terminator inside the field.
    if (n >= sizeof address->sun_path) return FALSE;
    // The terminator also comes from the memset, and the length counts it.
    memcpy(address->sun_path, name, n);
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + n + 1);
    return TRUE;
}

// Checks only the form of the name and opens no socket, so Notify can still fail after TRUE.
Boolean XServiceNotify::HasManager() {
    sockaddr_un address;
    socklen_t length;
    return MakeAddress(getenv("NOTIFY_SOCKET"), &address, &length);
}

SInt32 XServiceNotify::Notify(const char* message) {
    sockaddr_un address;
    socklen_t length;
    if (!MakeAddress(getenv("NOTIFY_SOCKET"), &address, &length)) return kErrNoManager;
    // With SOCK_NONBLOCK, a full receiver makes sendto fail with EAGAIN, which is returned,
    // instead of holding up the caller.
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return errno;
    SInt32 result = 0;
    const size_t size = strlen(message);
    ssize_t sent;
    do {
        sent = sendto(fd, message, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), length);
    } while (sent < 0 && errno == EINTR);
    // Saved before close, which may change errno.
    if (sent < 0) result = errno;
    close(fd);
    return result;
}
