// Child processes on a socket pair or a pseudo-terminal, and descriptor
// passing over the socket pair.
#include "XCoprocess.h"

#include "UPosix.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <cstring>

#include "XPlatform.h"

namespace {
// The data part of one received message.
constexpr size_t kReceiveBufferSize = 1024;

// Runs in a forked child: logs the failed step and ends the child. The
// parent sees a child that exits with status 1.
[[noreturn]] void ChildFailed(const char* step) {
    syslog(LOG_ERR, "%s: %m", step);
    _exit(1);
}

// Puts `fd` at `target` for the program to keep. dup2 onto itself would
// leave the close-on-exec flag set, so a descriptor already in place is
// opened up by hand.
bool KeepAs(int fd, int target) {
    if (fd == target) return fcntl(fd, F_SETFD, 0) == 0;
    return dup2(fd, target) >= 0;
}

SInt64 MonotonicMilliseconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return SInt64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void WaitForChild(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}
}  // namespace

XCoprocess::XCoprocess() : itsCoprocessID(0), itsDescriptor(kInvalidDesc), itsStream(nullptr) {}

XCoprocess::~XCoprocess() { Close(); }

// ---------------------------------------------------------------------------
// Starting

void XCoprocess::Open(const char* path, const char* const* argv, Boolean usePty, Boolean messages) {
    XAssert(itsCoprocessID == 0);
    XAssert(itsDescriptor == kInvalidDesc);
    // The entry itself, not what a link points at: a link is refused.
    struct stat info;
    if (lstat(path, &info) != 0) XThrow(errno);
    if (!S_ISREG(info.st_mode) || (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) XThrow(kErrParam);
    if (usePty)
        OpenPty(path, argv);
    else
        OpenSocketPair(path, argv, messages);
}

// A failure to make the pair or to fork is thrown to the caller rather than
// ending the calling program: a daemon short of descriptors or processes
// for a moment goes on without its co-process.
void XCoprocess::OpenSocketPair(const char* path, const char* const* argv, Boolean messages) {
    int ends[2];
    if (socketpair(AF_UNIX, (messages ? SOCK_SEQPACKET : SOCK_STREAM) | SOCK_CLOEXEC, 0, ends) != 0) {
        int err = errno;
        syslog(LOG_ERR, "socketpair failed: %m");
        XThrow(err);
    }
    const int parentEnd = ends[0];
    const int childEnd = ends[1];
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on, and syslog.
        close(parentEnd);
        if (!KeepAs(childEnd, 0)) ChildFailed("dup2 to stdin");
        if (!KeepAs(childEnd, 1)) ChildFailed("dup2 to stdout");
        if (childEnd > 1) close(childEnd);
        // A process group of its own: what a terminal sends its foreground
        // job (Ctrl-C, Ctrl-\, Ctrl-Z) is for the program, which may need
        // its co-process until it has stopped, and which ends the child by
        // closing its end. (It fails only for a session leader, which a
        // forked child is not.)
        (void)setpgid(0, 0);
        UPosix::PrepareChildForExec();
        execv(path, const_cast<char* const*>(argv));
        ChildFailed("execv");
    }
    int err = errno;
    close(childEnd);
    if (pid < 0) {
        syslog(LOG_ERR, "fork: %m");
        close(parentEnd);
        XThrow(err);
    }
    itsDescriptor = parentEnd;
    itsCoprocessID = pid;
}

// Linux has no fixed "/dev/ptyXY" names: the master comes from the
// multiplexer, and its slave is named by the system.
void XCoprocess::OpenPty(const char* path, const char* const* argv) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return;
    char slaveName[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, slaveName, sizeof slaveName) != 0) {
        close(master);
        return;
    }
    // Looked up before the fork: the group database is no business of a
    // forked child.
    struct group* tty = getgrnam("tty");
    gid_t ttyGroup = tty ? tty->gr_gid : gid_t(-1);
    pid_t pid = fork();
    if (pid == 0) {
        if (setsid() < 0) ChildFailed("setsid error");
        (void)!chown(slaveName, getuid(), ttyGroup);
        (void)!chmod(slaveName, S_IRUSR | S_IWUSR | S_IWGRP);
        int slave = open(slaveName, O_RDWR);
        if (slave < 0) ChildFailed("can't open slave pty");
        close(master);
        if (ioctl(slave, TIOCSCTTY, 0) < 0) ChildFailed("TIOCSCTTY error");
        if (!KeepAs(slave, 0)) ChildFailed("dup2 error to stdin");
        if (!KeepAs(slave, 1)) ChildFailed("dup2 error to stdout");
        if (!KeepAs(slave, 2)) ChildFailed("dup2 error to stderr");
        if (slave > 2) close(slave);
        struct termios modes;
        if (tcgetattr(0, &modes) < 0) ChildFailed("tcgetattr error");
        modes.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL);
        modes.c_oflag &= ~tcflag_t(ONLCR);
        if (tcsetattr(0, TCSANOW, &modes) < 0) ChildFailed("tcsetattr error");
        UPosix::PrepareChildForExec();
        execv(path, const_cast<char* const*>(argv));
        ChildFailed("execv");
    }
    if (pid < 0) {
        close(master);
        return;
    }
    itsDescriptor = master;
    itsCoprocessID = pid;
}

void XCoprocess::Close() { CloseWithin(-1); }

// A child that neither answers nor reads would keep the wait going for
// ever: past its time it is killed. Its process id is still ours to signal
// (it is not reaped before the wait below), so no other process can be hit.
void XCoprocess::CloseWithin(SInt32 milliseconds) {
    if (itsDescriptor == kInvalidDesc) return;
    if (itsStream)
        fclose(itsStream);
    else
        close(itsDescriptor);
    itsStream = nullptr;
    itsDescriptor = kInvalidDesc;
    if (itsCoprocessID == 0) return;
    const SInt64 deadline = MonotonicMilliseconds() + milliseconds;
    while (milliseconds >= 0) {
        pid_t done = waitpid(itsCoprocessID, nullptr, WNOHANG);
        if (done == itsCoprocessID || (done < 0 && errno != EINTR)) {
            itsCoprocessID = 0;
            return;
        }
        if (MonotonicMilliseconds() >= deadline) {
            kill(itsCoprocessID, SIGKILL);
            break;
        }
        usleep(10000);
    }
    WaitForChild(itsCoprocessID);
    itsCoprocessID = 0;
}

// ---------------------------------------------------------------------------
// Talking

Boolean XCoprocess::WaitForInput(SInt32 milliseconds) {
    if (itsDescriptor == kInvalidDesc) return FALSE;
    const SInt64 deadline = MonotonicMilliseconds() + milliseconds;
    for (;;) {
        struct pollfd ready = {itsDescriptor, POLLIN, 0};
        SInt64 left = deadline - MonotonicMilliseconds();
        if (left < 0) left = 0;
        int result = poll(&ready, 1, int(left));
        if (result > 0) return TRUE;
        if (result == 0) return FALSE;
        if (errno != EINTR) {
            syslog(LOG_ERR, "XCoprocess::WaitForInput: %m");
            return FALSE;
        }
    }
}

SInt32 XCoprocess::Read(char* data, UInt32 len) {
    ssize_t result = read(itsDescriptor, data, len);
    if (result < 0) syslog(LOG_ERR, "XCoprocess::Read: %m");
    return SInt32(result);
}

// A child that has gone must not take the caller with it: a socket write
// asks for no SIGPIPE. The pseudo-terminal is no socket and takes a plain
// write.
void XCoprocess::Write(const char* data, UInt32 len) {
    ssize_t result = send(itsDescriptor, data, len, MSG_NOSIGNAL);
    if (result < 0 && errno == ENOTSOCK) result = write(itsDescriptor, data, len);
    if (result < 0) syslog(LOG_ERR, "XCoprocess::Write: %m");
}

void XCoprocess::Write(const char* cstr) { Write(cstr, UInt32(strlen(cstr))); }

FILE* XCoprocess::GetStream() {
    if (!itsStream) {
        itsStream = fdopen(itsDescriptor, "r+");
        XAssert(itsStream);
        if (setvbuf(itsStream, nullptr, _IOLBF, BUFSIZ) != 0) syslog(LOG_ERR, "setvbuf: %m");
    }
    return itsStream;
}

// ---------------------------------------------------------------------------
// Passing descriptors

void XCoprocess::SendFD(const char* str, int fd) {
    size_t len = strlen(str) + 1;
    struct iovec data = {const_cast<char*>(str), len};
    // Sized for this machine's alignment, not a fixed 16 bytes.
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    memset(control, 0, sizeof control);
    struct msghdr message = {};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    struct cmsghdr* record = CMSG_FIRSTHDR(&message);
    record->cmsg_level = SOL_SOCKET;
    record->cmsg_type = SCM_RIGHTS;
    record->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(record), &fd, sizeof fd);
    ssize_t sent = sendmsg(itsDescriptor, &message, MSG_NOSIGNAL);
    if (sent < 0 || size_t(sent) != len) syslog(LOG_ERR, "sendmsg failed: %m");
}

int XCoprocess::ReceiveFD(char* str, int maxlen) {
    char buffer[kReceiveBufferSize];
    struct iovec data = {buffer, sizeof buffer};
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    struct msghdr message = {};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = recvmsg(itsDescriptor, &message, 0);
    if (got <= 0) {
        syslog(LOG_ERR, "recvmsg failed: %m");
        return -1;
    }
    if (maxlen > 0) {
        size_t copied = size_t(got) < size_t(maxlen) ? size_t(got) : size_t(maxlen);
        memcpy(str, buffer, copied);
        str[copied - 1] = 0;
    }
    int fd = -1;
    for (struct cmsghdr* record = CMSG_FIRSTHDR(&message); record; record = CMSG_NXTHDR(&message, record)) {
        if (record->cmsg_level != SOL_SOCKET || record->cmsg_type != SCM_RIGHTS) continue;
        size_t count = (record->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int passed;
            memcpy(&passed, CMSG_DATA(record) + i * sizeof(int), sizeof passed);
            // One descriptor per message; any more would only leak.
            if (fd < 0)
                fd = passed;
            else
                close(passed);
        }
    }
    return fd;
}
