// The one way the GUI runs outside programs: fork and execv with an
// argument vector, never through a shell, so no text handed over (a device
// name, a URL) can become a command. The child gets /dev/null as its input
// and only descriptors 0-2; it is not waited for: Reap collects finished
// children without waiting, Wait waits for one.
//
// A program named without a "/" is looked up in PATH (only regular files
// with an execute bit), unless SetProgramPath names it a path of its own
// (the program's settings, tests). Results are 0 or an error code: the
// errno of a failed fork, kErrFileNotFound when the program is not found,
// kErrParam for a refused argument.
//
// OpenURL hands a URL to xdg-open as one argument, only for the schemes
// http, https, mailto and ftp (any case), and refuses a URL that begins
// with "-" (an option to the opener) or holds a control character or a
// space. OpenFile hands an absolute path to xdg-open. RunInTerminal runs an
// argument vector in x-terminal-emulator; the vector goes after "-e"
// through env, so the terminal always gets more than one word there (a
// single word it could hand to a shell).
//
// A launch hook (tests) takes every Launch in place of the system: it gets
// the argument vector as it would run, the program as named, and its
// answer is Launch's; no process starts and no pid is given.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "XTypes.h"

class XLauncher {
public:
    static SInt32 Launch(const std::vector<std::string>& argv, pid_t* pid = nullptr);
    static SInt32 OpenURL(const std::string& url, pid_t* pid = nullptr);
    // The same for a length-prefixed URL in the system's Mac Roman, handed
    // over as UTF-8.
    static SInt32 OpenMacRomanURL(const unsigned char* url, pid_t* pid = nullptr);
    static SInt32 OpenFile(const std::string& absolutePath, pid_t* pid = nullptr);
    static SInt32 RunInTerminal(const std::vector<std::string>& command, pid_t* pid = nullptr);
    // Runs the program to its end and keeps at most maxBytes of what it
    // writes to its standard output (the rest is read and dropped). 0 when
    // it exits with status 0 within the time; else the error of Launch,
    // the exit status, or kErrTimedOut when it had to be killed.
    enum : SInt32 { kErrTimedOut = -1 };
    static SInt32 RunForOutput(const std::vector<std::string>& argv, std::string* output, size_t maxBytes,
                               int milliseconds);

    using LaunchHook = std::function<SInt32(const std::vector<std::string>& argv)>;
    // Installs the hook (empty: none) and returns the one it replaces.
    static LaunchHook SetLaunchHook(LaunchHook hook);

    // Whether OpenURL takes the URL.
    static Boolean IsAllowedURL(const std::string& url);
    // "" puts back the PATH lookup for that name.
    static void SetProgramPath(const std::string& name, const std::string& path);
    // The program's path, "" when not found.
    static std::string FindProgram(const std::string& name);

    // The exit status (as waitpid's) of a child; -1 when it is not ours.
    static int Wait(pid_t pid);
    // Waits at most that long for a child of ours to end: TRUE with its
    // status (as waitpid's) when it ended, FALSE when it still runs (it is
    // left running) or is not ours.
    static Boolean WaitFor(pid_t pid, int milliseconds, int* status);
    // Collects every finished child of ours without waiting.
    static void Reap();
    // Whether the child is ours and still running (collecting it when it
    // has ended).
    static Boolean IsRunning(pid_t pid);
    // Asks a child of ours to end (SIGTERM); Reap collects it. Nothing for
    // a process that is not ours.
    static void Stop(pid_t pid);
};
