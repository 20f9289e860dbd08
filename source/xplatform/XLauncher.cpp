/*
 * Finds programs, forks and execs them, and keeps track of the children until their exit status is
 * collected. Opening a URL, a file or a terminal command checks its argument, builds an argument
 * list and goes through Launch, which records the child in a process-wide list that waiting,
 * polling and stopping all consult. RunForOutput shares the fork step but keeps its child off that
 * list and collects it itself. A launch hook, when set, takes the place of the fork.
 */
#include "XLauncher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <map>

#include "UString.h"
#include "XPlatform.h"

namespace {

std::map<std::string, std::string>& Overrides() {
    static std::map<std::string, std::string> overrides;
    return overrides;
}

XLauncher::LaunchHook& Hook() {
    static XLauncher::LaunchHook hook;
    return hook;
}

// Holds the pids started by Launch whose status has not been collected. An ended child keeps its
// pid until it is waited for, so an entry here cannot name a stranger's process.
std::vector<pid_t>& Children() {
    static std::vector<pid_t> children;
    return children;
}

Boolean IsExecutableFile(const std::string& path) {
    // The regular-file test matters because a folder can pass the X_OK check too.
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// In the child, between fork and exec: only async-signal-safe calls.
// output: the descriptor that becomes the standard output, -1 to keep it.
[[noreturn]] void ExecChild(const char* path, char* const* argv, int output = -1) {
    if (output >= 0) dup2(output, 1);
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, 0);
    // Whatever the parent had open (sockets, the map files) stays with it.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    // The signal mask and ignored signals survive exec, so both are reset here or the program
    // would inherit them.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    execv(path, argv);
    // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers copied
    // from the parent.
    _exit(127);
}

}  // namespace

// ---------------------------------------------------------------- programs

void XLauncher::SetProgramPath(const std::string& name, const std::string& path) {
    if (path.empty())
        Overrides().erase(name);
    else
        Overrides()[name] = path;
}

std::string XLauncher::FindProgram(const std::string& name) {
    auto it = Overrides().find(name);
    // An override decides alone: if its path is not executable the result is empty, with no fall
    // back to PATH.
    if (it != Overrides().end()) return IsExecutableFile(it->second) ? it->second : std::string();
    if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
    const char* path = getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // With "/bin:/usr/bin" (13 characters) start goes 0, 5, 14 and the loop ends after two
    // entries.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // An empty or relative entry would search the working folder.
        if (!dir.empty() && dir[0] == '/' && IsExecutableFile(dir + "/" + name)) return dir + "/" + name;
        start = end + 1;
    }
    return std::string();
}

namespace {

// Forks the program with its output on `output` (-1: ours); the child is
// not recorded.
SInt32 Start(const std::vector<std::string>& argv, pid_t* pid, int output) {
    *pid = 0;
    if (argv.empty() || argv[0].empty()) return kErrParam;
    std::string program = XLauncher::FindProgram(argv[0]);
    if (program.empty()) return kErrFileNotFound;
    // Built before the fork, since the child may not allocate. The pointers borrow argv's strings,
    // and the program sees argv[0] as given, not the path found.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) return errno;
    if (child == 0) ExecChild(program.c_str(), args.data(), output);
    *pid = child;
    // Success means only that the fork worked; a failed exec shows up later as exit status 127.
    return 0;
}

}  // namespace

XLauncher::LaunchHook XLauncher::SetLaunchHook(LaunchHook hook) {
    LaunchHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

SInt32 XLauncher::Launch(const std::vector<std::string>& argv, pid_t* pid) {
    if (pid) *pid = 0;
    // The hook's result is returned as it is, no child is recorded and the pid stays 0.
    if (Hook()) return Hook()(argv);
    Reap();
    pid_t child = 0;
    if (SInt32 err = Start(argv, &child, -1)) return err;
    Children().push_back(child);
    if (pid) *pid = child;
    return 0;
}

SInt32 XLauncher::RunForOutput(const std::vector<std::string>& argv, std::string* output, size_t maxBytes,
                               int milliseconds) {
    output->clear();
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return errno;
    pid_t child = 0;
    SInt32 err = Start(argv, &child, pipeEnds[1]);
    // The parent's copy of the write end must go, or read would never report the end of the
    // output.
    close(pipeEnds[1]);
    if (err != 0) {
        close(pipeEnds[0]);
        return err;
    }
    // Read to the end of the output or of the time, whichever comes first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    Boolean timedOut = FALSE;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = TRUE;
            break;
        }
        pollfd wait = {pipeEnds[0], POLLIN, 0};
        int ready = poll(&wait, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buffer[4096];
        ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Output past maxBytes is read but dropped, so the program does not block on a full pipe.
        // With a limit of 5000 and 4096 bytes held, the next 4096 add only 904.
        output->append(buffer, std::min(size_t(n), maxBytes - std::min(maxBytes, output->size())));
    }
    close(pipeEnds[0]);
    // A program that closed its output may still run: it too has only
    // until the end of the time.
    int status = 0;
    while (!timedOut) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) break;
        if (std::chrono::steady_clock::now() >= deadline)
            timedOut = TRUE;
        else
            usleep(5000);
    }
    if (timedOut) {
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return kErrTimedOut;
    }
    // An exit gives its own status, a death by signal 128 plus its number: signal 9 gives 137.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : kErrTimedOut;
}

// ---------------------------------------------------------------- opening

Boolean XLauncher::IsAllowedURL(const std::string& url) {
    if (url.empty() || url[0] == '-') return FALSE;
    // Unsigned, so that bytes from 0x80 up do not compare as negative and get refused as control
    // characters.
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7F) return FALSE;
    size_t colon = url.find(':');
    if (colon == std::string::npos) return FALSE;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(tolower(c)); });
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "ftp";
}

SInt32 XLauncher::OpenURL(const std::string& url, pid_t* pid) {
    if (pid) *pid = 0;
    if (!IsAllowedURL(url)) return kErrParam;
    return Launch({"xdg-open", url}, pid);
}

SInt32 XLauncher::OpenMacRomanURL(const unsigned char* url, pid_t* pid) {
    char utf8[UString::kMaxUTF8OfPString];
    SInt32 n = UString::MacRomanToUTF8(url, utf8);
    return OpenURL(std::string(utf8, size_t(n)), pid);
}

SInt32 XLauncher::OpenFile(const std::string& absolutePath, pid_t* pid) {
    if (pid) *pid = 0;
    if (absolutePath.empty() || absolutePath[0] != '/') return kErrParam;
    return Launch({"xdg-open", absolutePath}, pid);
}

SInt32 XLauncher::RunInTerminal(const std::vector<std::string>& command, pid_t* pid) {
    if (pid) *pid = 0;
    if (command.empty() || command[0].empty()) return kErrParam;
    // The "--" ends env's options, so a command starting with a dash is not taken for one.
    std::vector<std::string> argv = {"x-terminal-emulator", "-e", "/usr/bin/env", "--"};
    argv.insert(argv.end(), command.begin(), command.end());
    return Launch(argv, pid);
}

// ---------------------------------------------------------------- children

int XLauncher::Wait(pid_t pid) {
    auto& children = Children();
    if (std::find(children.begin(), children.end(), pid) == children.end()) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::erase(children, pid);
    return status;
}

// TRUE only when this call collected the status. On a time-out the child stays recorded and can be
// waited for again; 0 milliseconds checks once.
Boolean XLauncher::WaitFor(pid_t pid, int milliseconds, int* status) {
    auto& children = Children();
    if (pid <= 0 || std::find(children.begin(), children.end(), pid) == children.end()) return FALSE;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            std::erase(children, pid);
            return done == pid;
        }
        if (std::chrono::steady_clock::now() >= deadline) return FALSE;
        usleep(5000);
    }
}

// Drops children that have ended or can no longer be waited for, and discards their status. Launch
// and IsRunning both call this, so a later Wait for such a child returns -1.
void XLauncher::Reap() {
    std::erase_if(Children(), [](pid_t child) {
        int status;
        return waitpid(child, &status, WNOHANG) != 0;
    });
}

Boolean XLauncher::IsRunning(pid_t pid) {
    Reap();
    auto& children = Children();
    return pid > 0 && std::find(children.begin(), children.end(), pid) != children.end();
}

// Only asks the program to end; it stays recorded until a later call collects it.
void XLauncher::Stop(pid_t pid) {
    if (IsRunning(pid)) kill(pid, SIGTERM);
}
