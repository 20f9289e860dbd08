// Runs a piece of a test in a forked child, so that process-wide changes
// (user ids, resource limits, mounts) never reach the test program itself.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace tqtest {

struct ChildResult {
    int exitCode = -1;  // -1 when the child did not exit normally
    int signal = 0;
    std::string output;  // standard output and error together
};

// `body` returns the child's exit status; an exception gives 99.
inline ChildResult RunInChild(const std::function<int()>& body) {
    ChildResult result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return result;
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        fflush(stdout);
        fflush(stderr);
        _exit(code);
    }
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) result.output.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    }
    return result;
}

// Waits for a child and returns its exit status (-1 when it did not exit).
inline int WaitForExit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tqtest

#include <sched.h>
#include <sys/mount.h>

namespace tqtest {

// For a forked child: a private mount namespace with a tmpfs of the given
// options (for example "size=64k") on `mountPoint`, an existing folder.
// Returns 0, or kNotPermitted when the system does not allow it.
constexpr int kNotPermitted = 77;
inline int MountPrivateTmpfs(const std::string& mountPoint, const char* options) {
    if (unshare(CLONE_NEWNS) != 0) return kNotPermitted;
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kNotPermitted;
    if (mount("tqtest", mountPoint.c_str(), "tmpfs", 0, options) != 0) return kNotPermitted;
    return 0;
}

}  // namespace tqtest
