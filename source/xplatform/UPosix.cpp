// Process ids, user and group records, error texts, file modes and
// fork-and-execute.
#include "UPosix.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "XPlatform.h"

SInt32 UPosix::GetErrno() { return errno; }
SInt32 UPosix::Getpid() { return getpid(); }
SInt32 UPosix::Getppid() { return getppid(); }
UInt32 UPosix::Getuid() { return getuid(); }
UInt32 UPosix::Getgid() { return getgid(); }
UInt32 UPosix::Geteuid() { return geteuid(); }
UInt32 UPosix::Getegid() { return getegid(); }
const char* UPosix::Getlogin() { return getlogin(); }

SInt32 UPosix::Setuid(UInt32 uid) {
    SInt32 result = setuid(uid);
    if (result != 0) perror("UPosix::Setuid");
    return result;
}

SInt32 UPosix::Setgid(UInt32 gid) {
    SInt32 result = setgid(gid);
    if (result != 0) perror("UPosix::Setgid");
    return result;
}

SInt32 UPosix::Seteuid(UInt32 uid) {
    SInt32 result = seteuid(uid);
    if (result != 0) perror("UPosix::Seteuid");
    return result;
}

SInt32 UPosix::Setegid(UInt32 gid) {
    SInt32 result = setegid(gid);
    if (result != 0) perror("UPosix::Setegid");
    return result;
}

struct passwd* UPosix::Getpwnam(const char* name) {
    XAssert(name);
    return getpwnam(name);
}

struct passwd* UPosix::Getpwuid(UInt32 uid) { return getpwuid(uid); }

struct group* UPosix::Getgrnam(const char* name) {
    XAssert(name);
    return getgrnam(name);
}

struct group* UPosix::Getgrgid(UInt32 gid) { return getgrgid(gid); }

Boolean UPosix::IsGroupMember(UInt32 gid) {
    if (gid == getegid()) return TRUE;
    int count = getgroups(0, nullptr);
    if (count <= 0) return FALSE;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    count = getgroups(count, groups.data());
    for (int i = 0; i < count; ++i)
        if (groups[size_t(i)] == gid) return TRUE;
    return FALSE;
}

void UPosix::Perror(const char* text) { perror(text); }

void UPosix::Perror(const unsigned char* text) {
    int err = errno;
    char buf[256];
    size_t len = text ? text[0] : 0;
    if (len) memcpy(buf, text + 1, len);
    buf[len] = '\0';
    errno = err;
    perror(buf);
}

const char* UPosix::Strerror(SInt32 err) { return strerror(err != 0 ? err : errno); }

SInt32 UPosix::Stat(const char* path, struct stat* info) { return stat(path, info); }

SInt32 UPosix::Chmod(const char* path, UInt32 mode) {
    return chmod(path, mode_t(mode)) == 0 ? 0 : errno;
}

SInt32 UPosix::Chown(const char* path, UInt32 uid, UInt32 gid) {
    return chown(path, uid_t(uid), gid_t(gid)) == 0 ? 0 : errno;
}

Boolean UPosix::FindFileHolder(const char* path, SInt32* pid, std::string* command) {
    XAssert(path && pid && command);
    struct stat target;
    if (stat(path, &target) != 0) return FALSE;
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return FALSE;
    const pid_t self = getpid();
    Boolean found = FALSE;
    while (!found) {
        struct dirent* entry = readdir(processes);
        if (entry == nullptr) break;
        char* end = nullptr;
        const long id = strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || id <= 0 || pid_t(id) == self) continue;
        const std::string fds = "/proc/" + std::string(entry->d_name) + "/fd";
        DIR* descriptors = opendir(fds.c_str());
        if (descriptors == nullptr) continue;
        while (struct dirent* fd = readdir(descriptors)) {
            struct stat info;
            if (fd->d_name[0] == '.' || stat((fds + "/" + fd->d_name).c_str(), &info) != 0) continue;
            if (info.st_dev == target.st_dev && info.st_ino == target.st_ino) {
                found = TRUE;
                break;
            }
        }
        closedir(descriptors);
        if (!found) continue;
        *pid = SInt32(id);
        command->clear();
        if (FILE* comm = fopen(("/proc/" + std::string(entry->d_name) + "/comm").c_str(), "r")) {
            char name[64] = "";
            if (fgets(name, sizeof name, comm)) *command = std::string(name, strcspn(name, "\n"));
            fclose(comm);
        }
    }
    closedir(processes);
    return found;
}

SInt32 UPosix::RaiseOpenFileLimit(UInt64* before, UInt64* after) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return errno;
    *before = *after = UInt64(limit.rlim_cur);
    rlim_t wanted = limit.rlim_max;
    if (wanted == RLIM_INFINITY) {
        // The kernel refuses an unlimited count of descriptors.
        wanted = 1 << 20;
        if (FILE* f = fopen("/proc/sys/fs/nr_open", "re")) {
            unsigned long long most = 0;
            if (fscanf(f, "%llu", &most) == 1 && most > 0) wanted = rlim_t(most);
            fclose(f);
        }
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return 0;
    limit.rlim_cur = wanted;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return errno;
    *after = UInt64(wanted);
    return 0;
}

void UPosix::PrepareChildForExec() {
    // Everything the parent opened stays with the parent, whoever opened it
    // and however: a descriptor held by a child keeps its peer from ever
    // seeing end of file.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        long maxFiles = sysconf(_SC_OPEN_MAX);
        if (maxFiles < 0 || maxFiles > 65536) maxFiles = 65536;
        for (int fd = 3; fd < maxFiles; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    // Ignored signals and the blocked set survive exec: a program started
    // from a thread that blocks SIGTERM, or from a daemon that ignores
    // SIGPIPE or SIGCHLD, would not stop or would read and wait wrongly.
    // Dispositions first, so a pending signal freed by the new mask meets
    // the default action, not a handler of the parent's.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &byDefault, nullptr);  // fails harmlessly on KILL, STOP
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

namespace {
// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void ExecAsRealUser(const char* path, const char* const argv[], const char* const envp[]) {
    // All three user ids at once, so no id of the parent's survives
    // whatever the parent's effective id is at the moment.
    uid_t uid = getuid();
    if (setresuid(uid, uid, uid) != 0) {
        static const char text[] = "UPosix: cannot drop to the real user\n";
        (void)!write(2, text, sizeof text - 1);
        _exit(1);
    }
    UPosix::PrepareChildForExec();
    if (envp)
        execve(path, const_cast<char* const*>(argv), const_cast<char* const*>(envp));
    else
        execv(path, const_cast<char* const*>(argv));
    _exit(1);
}

// Puts `fd` at `target` for the program to keep. dup2 onto itself changes
// nothing, close-on-exec included, so a descriptor already in place (the
// parent ran with that standard descriptor closed) is opened up by hand.
bool KeepAs(int fd, int target) {
    if (fd == target) return fcntl(fd, F_SETFD, 0) == 0;
    return dup2(fd, target) >= 0;
}

SInt32 ForkAndExec(const char* name, const char* path, const char* const argv[], const char* const envp[]) {
    XAssert(path);
    XAssert(argv);
    pid_t pid = fork();
    if (pid == 0) ExecAsRealUser(path, argv, envp);
    if (pid < 0) perror(name);
    return pid;
}
}  // namespace

SInt32 UPosix::ForkAndExecvReading(const char* path, const char* const argv[], SInt32* output) {
    XAssert(path);
    XAssert(argv);
    XAssert(output);
    *output = -1;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        perror("UPosix::ForkAndExecvReading");
        return -1;
    }
    int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t pid = input < 0 ? -1 : fork();
    if (pid == 0) {
        if (!KeepAs(input, 0) || !KeepAs(fds[1], 1)) _exit(1);
        ExecAsRealUser(path, argv, nullptr);
    }
    if (pid < 0) perror("UPosix::ForkAndExecvReading");
    if (input >= 0) close(input);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    *output = fds[0];
    return pid;
}

SInt32 UPosix::ForkAndExecvTalking(const char* path, const char* const argv[], SInt32* channel) {
    XAssert(path);
    XAssert(argv);
    XAssert(channel);
    *channel = -1;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        perror("UPosix::ForkAndExecvTalking");
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (!KeepAs(ends[1], 0) || !KeepAs(ends[1], 1)) _exit(1);
        ExecAsRealUser(path, argv, nullptr);
    }
    if (pid < 0) perror("UPosix::ForkAndExecvTalking");
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return -1;
    }
    *channel = ends[0];
    return pid;
}

SInt32 UPosix::ForkAndExecv(const char* path, const char* const argv[]) {
    return ForkAndExec("UPosix::ForkAndExecv", path, argv, nullptr);
}

SInt32 UPosix::ForkAndExecve(const char* path, const char* const argv[], const char* const envp[]) {
    XAssert(envp);
    return ForkAndExec("UPosix::ForkAndExecve", path, argv, envp);
}
