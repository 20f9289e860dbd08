// Thin static wrappers over the process model: ids, user and group
// records, error texts, file modes, and running another program.
//
// None of these throw: failures print the system's error text to standard
// error and return the call's own result.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <string>

#include "XTypes.h"

class UPosix {
public:
    static SInt32 GetErrno();
    static SInt32 Getpid();
    static SInt32 Getppid();
    static UInt32 Getuid();
    static UInt32 Getgid();
    static UInt32 Geteuid();
    static UInt32 Getegid();
    static const char* Getlogin();

    // The result is the call's: 0, or negative on failure. Callers that drop
    // privileges must check it.
    [[nodiscard]] static SInt32 Setuid(UInt32 uid);
    [[nodiscard]] static SInt32 Setgid(UInt32 gid);
    [[nodiscard]] static SInt32 Seteuid(UInt32 uid);
    [[nodiscard]] static SInt32 Setegid(UInt32 gid);

    // The records live in the C library's static storage, valid until the
    // next lookup of the same kind.
    static struct passwd* Getpwnam(const char* name);
    static struct passwd* Getpwuid(UInt32 uid);
    static struct group* Getgrnam(const char* name);
    static struct group* Getgrgid(UInt32 gid);
    static Boolean IsGroupMember(UInt32 gid);

    static void Perror(const char* text);
    static void Perror(const unsigned char* text);
    // The text of `err`, or of the current error number when `err` is 0.
    static const char* Strerror(SInt32 err);

    static SInt32 Stat(const char* path, struct stat* info);
    // 0 on success, else the error number.
    static SInt32 Chmod(const char* path, UInt32 mode);
    static SInt32 Chown(const char* path, UInt32 uid, UInt32 gid);

    // The soft limit of open descriptors raised to the hard one (to the
    // kernel's most, /proc/sys/fs/nr_open, when the hard one is
    // unlimited). 0, or the error number of setrlimit; *before and *after
    // are the soft limit before and after (equal when nothing changed).
    static SInt32 RaiseOpenFileLimit(UInt64* before, UInt64* after);

    // Another process that has the file open (the same file, whatever the
    // name it opened it by), among those whose descriptors this process
    // may read: its id and its command's name. FALSE when none is found.
    static Boolean FindFileHolder(const char* path, SInt32* pid, std::string* command);

    // Starts `path` with the argument array (never through a shell) as the
    // real user, with nothing open but standard input, output and error,
    // every signal unblocked and at its default action.
    // The child's process id, or -1 when it could not be forked; the caller
    // waits for the child. A child that cannot drop to the real user or
    // cannot execute `path` ends at once with status 1.
    static SInt32 ForkAndExecv(const char* path, const char* const argv[]);
    static SInt32 ForkAndExecve(const char* path, const char* const argv[], const char* const envp[]);
    // As ForkAndExecv, with the child's standard input from /dev/null and
    // its standard output into a pipe: `*output` receives the pipe's reading
    // end (close-on-exec), which the caller closes. -1 when the pipe or the
    // child could not be made (then `*output` is -1).
    static SInt32 ForkAndExecvReading(const char* path, const char* const argv[], SInt32* output);
    // As ForkAndExecv, with the child's standard input and output both on
    // one end of a stream socket pair: `*channel` receives the other end
    // (close-on-exec), which the caller writes the child's input to, reads
    // its output from, and closes. Written with MSG_NOSIGNAL, a child that
    // has gone is an error (EPIPE), not a signal. -1 when the pair or the
    // child could not be made (then `*channel` is -1).
    static SInt32 ForkAndExecvTalking(const char* path, const char* const argv[], SInt32* channel);

    // For a forked child about to exec: marks every descriptor above 2
    // close-on-exec and gives every signal its default action, unblocked.
    // Async-signal-safe.
    static void PrepareChildForExec();
};
