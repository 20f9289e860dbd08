// The peer fixture: namespaces and peer programs for tests (see TestPeers.h).
#include "TestPeers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "TestSupport.h"
#include "XDateTime.h"
#include "XSocketUDP.h"

namespace tqtest {

namespace {

// Shared by namespace and interface names; atomic, so threads creating them at once get different
// numbers.
std::atomic<int> gNamespaceCount{0};

// `ip netns add` keeps a named namespace as a file here, and setns takes a descriptor of it. The
// caller closes it; -1 means there is no such name.
int NamespaceFd(const std::string& name) {
    std::string path = "/var/run/netns/" + name;
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// mkstemp creates the file as well as its name, so the name is taken from then on. The caller
// unlinks it; an empty string means failure.
std::string TempOutputPath() {
    const char* dir = getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/tq-peer-XXXXXX";
    // mkstemp writes the final name over the X characters, so it needs a writable, terminated
    // copy.
    std::vector<char> buf(path.begin(), path.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0)
        return "";
    close(fd);
    return buf.data();
}

// What the child does between fork and exec. Only async-signal-safe calls
// from here on: the test program may have other threads.
[[noreturn]] void ExecChild(char* const* args, char* const* envp, int nsFd, int outFd,
                            uid_t uid, gid_t gid, bool switchUser, const char* workDir) {
    // The peer leads its own process group, so PeerProcess::Stop can signal its children along
    // with it.
    setpgid(0, 0);
    // A peer must not inherit the test's blocked signals or it ignores the
    // SIGTERM that stops it.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Exec resets caught signals by itself but keeps ignored ones ignored, so a test that ignores
    // SIGPIPE would pass that on.
    signal(SIGTERM, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    // Entering a namespace needs privileges, so it comes before the change of user.
    if (nsFd >= 0 && setns(nsFd, CLONE_NEWNET) != 0)
        _exit(126);
    if (outFd >= 0) {
        // The copies made by dup2 lack the close-on-exec flag, so output stays open across the
        // exec while outFd itself closes.
        dup2(outFd, 1);
        dup2(outFd, 2);
    }
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0)
        dup2(devnull, 0);
    if (workDir && chdir(workDir) != 0)
        _exit(126);
    // The order is fixed: once setuid has given up root, the process may no longer change its
    // groups.
    if (switchUser) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(126);
    }
    // execve returns only on failure. 127 then stands for a program that could not be run, 126 for
    // a failed step before it, as in a shell.
    execve(args[0], args, envp);
    _exit(127);
}

// Starts argv (argv[0] already a full path) and returns the child's id, or
// 0 when it could not be started.
pid_t Spawn(std::vector<std::string> argv, const std::string& netns, const std::string& user,
            const std::string& workDir, const std::vector<std::string>& env, int outFd) {
    if (argv.empty())
        return 0;
    // execve does not search PATH, so the full path is found here, where a missing program can
    // still be reported as a test failure.
    std::string path = FindTool(argv[0]);
    if (path.empty()) {
        ADD_FAILURE() << "no program " << argv[0];
        return 0;
    }
    argv[0] = path;
    int nsFd = -1;
    if (!netns.empty()) {
        nsFd = NamespaceFd(netns);
        if (nsFd < 0) {
            ADD_FAILURE() << "no namespace " << netns;
            return 0;
        }
    }
    uid_t uid = 0;
    gid_t gid = 0;
    if (!user.empty()) {
        struct passwd* pw = getpwnam(user.c_str());
        if (!pw) {
            ADD_FAILURE() << "no user " << user;
            if (nsFd >= 0)
                close(nsFd);
            return 0;
        }
        uid = pw->pw_uid;
        gid = pw->pw_gid;
    }
    // Everything the child needs is built before the fork: allocating in
    // the child of a threaded program can deadlock.
    std::vector<char*> args;
    // These pointers lead into argv's strings, so argv must stay unchanged until the fork.
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    // The caller's settings come first: the first of two equal names wins.
    std::vector<std::string> envText(env.begin(), env.end());
    for (char** e = environ; *e; ++e)
        envText.emplace_back(*e);
    // The pointers are taken after envText is complete, because growing the vector would move its
    // strings.
    std::vector<char*> envp;
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // The child holds the write end of this pipe until its exec closes it:
    // once the read sees the end, the child is in its namespace, so a look
    // at /proc/<pid>/net finds the peer's sockets, never the test's own.
    int execSeen[2] = {-1, -1};
    if (pipe2(execSeen, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << strerror(errno);
        if (nsFd >= 0)
            close(nsFd);
        return 0;
    }
    pid_t pid = fork();
    if (pid == 0)
        ExecChild(args.data(), envp.data(), nsFd, outFd, uid, gid, !user.empty(),
                  workDir.empty() ? nullptr : workDir.c_str());
    // The parent's own write end must go first, or the read below would never see the end of the
    // pipe.
    close(execSeen[1]);
    if (pid > 0) {
        char byte;
        // Nothing is ever written: read returns 0 once the exec succeeds or the child exits. A
        // failed exec therefore still yields a process id, and shows up later as exit status 126
        // or 127.
        while (read(execSeen[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    close(execSeen[0]);
    if (nsFd >= 0)
        close(nsFd);
    return pid > 0 ? pid : 0;
}

// The steady clock keeps time-outs right when the wall clock is set during a test.
bool Elapsed(std::chrono::steady_clock::time_point start, int timeoutMs) {
    return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs);
}

// True when a socket of the type can bind the port of 127.0.0.1 now.
bool CanBind(int type, UInt16 port) {
    // This is a probe: the socket closes again at once, and it is the shared counter in FreePort
    // that keeps the port from being handed out again soon.
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = htons(port);
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0;
    close(fd);
    return ok;
}

// A port the kernel picks for a bind to port 0.
UInt16 KernelPickedPort(int type) {
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sin;
    UInt16 port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len) == 0)
        port = ntohs(sin.sin_port);
    close(fd);
    return port;
}

// The first port of the kernel's ephemeral range, which every outgoing
// connection and every bind to port 0 draws from.
UInt16 EphemeralLow() {
    std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
    unsigned low = 0;
    // Any value accepted here leaves at least 2001 ports above FreePort's first one, 10000, so its
    // count cannot be zero or wrap around. Otherwise the usual Linux default is taken.
    if (!(in >> low) || low <= 12000 || low > 65535)
        return 32768;
    return UInt16(low);
}

// A port that a test binds some time after asking must not be given to
// anything else meanwhile. A port the kernel picked for a bind to port 0
// can be picked again at once for another test's outgoing connection, so
// ports come from below the ephemeral range instead, handed out in turn
// by a counter that every test process of the machine shares (a locked
// file): a port comes round again only after all the others.
UInt16 FreePort(int type) {
    // With the range starting at 32768, count is 22768 and the ports run from 10000 to 32767.
    const unsigned first = 10000, count = EphemeralLow() - first;
    int fd = open("/tmp/topowatcher-test-ports", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Without the shared file the kernel's choice has to do.
    if (fd < 0)
        return KernelPickedPort(type);
    fchmod(fd, 0666);  // tests that run as another user share it too
    UInt16 port = 0;
    // The lock covers reading, probing and writing back, so two processes cannot take the same
    // number.
    if (flock(fd, LOCK_EX) == 0) {
        char text[16] = {};
        ssize_t got = pread(fd, text, sizeof text - 1, 0);
        // An empty file starts the count at the process id. The zeroed buffer is one byte longer
        // than the read, so the text is terminated.
        unsigned next = got > 0 ? unsigned(strtoul(text, nullptr, 10)) : unsigned(getpid());
        for (unsigned tries = 0; tries < count && port == 0; ++tries) {
            // With count 22768 and next 22770 the remainder is 2, so port 10002 is tried; if it is
            // free, 3 is stored for the next caller. A busy port just moves the count on.
            UInt16 candidate = UInt16(first + next++ % count);
            if (CanBind(type, candidate))
                port = candidate;
        }
        int len = snprintf(text, sizeof text, "%u", next % count);
        // Truncating first keeps digits of a longer old number from trailing a shorter new one. If
        // the count cannot be recorded, the port is given up, since the next caller could get it
        // too.
        if (ftruncate(fd, 0) != 0 || pwrite(fd, text, size_t(len), 0) != len)
            port = 0;
        flock(fd, LOCK_UN);
    }
    close(fd);
    return port;
}

}  // namespace

// A name with a slash is checked as it stands; others are looked up in PATH and then in the
// standard folders. Empty when nothing executable is found.
std::string FindTool(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : "";
    std::string dirs;
    if (const char* path = getenv("PATH"))
        dirs = path;
    // The sbin folders are often absent from an ordinary user's PATH, though tools such as ip or
    // dnsmasq may live there.
    dirs += ":/usr/local/sbin:/usr/sbin:/sbin:/usr/bin:/bin";
    std::stringstream in(dirs);
    std::string dir;
    while (std::getline(in, dir, ':')) {
        // An empty PATH entry, which a shell reads as the current folder, is passed over.
        if (dir.empty())
            continue;
        std::string candidate = dir + "/" + name;
        struct stat st;
        // A directory can pass the X_OK test as well, hence the check for a regular file.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// Runs the program to its end, with no time limit, and returns its exit code, or -1 when it did
// not start or a signal ended it. Output goes through a file, so a program that writes a lot
// cannot block on a full pipe.
int RunProgram(const std::vector<std::string>& argv, std::string* output, const std::string& netns) {
    std::string outPath = TempOutputPath();
    // With no file the child keeps the test's own standard output and error.
    int outFd = outPath.empty() ? -1 : open(outPath.c_str(), O_WRONLY | O_CLOEXEC);
    pid_t pid = Spawn(argv, netns, "", "", {}, outFd);
    if (outFd >= 0)
        close(outFd);
    int status = -1;
    if (pid > 0) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (output) {
        std::ifstream in(outPath, std::ios::binary);
        *output = std::string(std::istreambuf_iterator<char>(in), {});
    }
    if (!outPath.empty())
        unlink(outPath.c_str());
    if (pid <= 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool UnderCI() {
    const char* ci = getenv("CI");
    return ci && std::string(ci) == "true";
}

// ---------------------------------------------------------------- namespaces

NetNamespace::NetNamespace(const std::string& tag) {
    // The process id separates test programs running side by side, the count separates namespaces
    // within one: tag "dns" in process 4242 gives tq-dns-4242-0 at first.
    int n = gNamespaceCount++;
    itsName = "tq-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(n);
    std::string out;
    if (RunProgram({"ip", "netns", "add", itsName}, &out) != 0) {
        ADD_FAILURE() << "ip netns add " << itsName << ": " << out;
        return;
    }
    itsOk = Run({"ip", "link", "set", "lo", "up"}, &out) == 0;
    if (!itsOk)
        ADD_FAILURE() << "loopback of " << itsName << ": " << out;
}

NetNamespace::~NetNamespace() {
    // Deleting the host end takes its partner along. Deleting the name alone would leave the pair
    // in place while some process still holds the namespace.
    if (!itsHostIf.empty())
        RunProgram({"ip", "link", "del", itsHostIf});
    if (!itsName.empty())
        RunProgram({"ip", "netns", "del", itsName});
}

bool NetNamespace::AddVeth(const std::string& hostCidr, const std::string& insideCidr) {
    // Interface names hold at most 15 characters: the process id and a
    // count keep them apart between test programs running side by side.
    std::string stem = "tq" + std::to_string(getpid() % 100000) + "v" + std::to_string(gNamespaceCount++);
    // Process 123456 with count 7 gives tq23456v7h and tq23456v7n. Even with five digits of
    // process id, six remain for the count.
    std::string host = stem + "h", inside = stem + "n";
    auto bare = [](const std::string& cidr) { return cidr.substr(0, cidr.find('/')); };
    itsHostAddr = bare(hostCidr);
    itsInsideAddr = bare(insideCidr);
    std::string out;
    // Runs one ip command on either side and reports its failure. The message quotes three words,
    // so argv needs at least that many.
    auto step = [&](const std::vector<std::string>& argv, bool insideNs) {
        int rc = insideNs ? Run(argv, &out) : RunProgram(argv, &out);
        if (rc != 0)
            ADD_FAILURE() << argv[0] << " " << argv[1] << " " << argv[2] << "...: " << out;
        return rc == 0;
    };
    if (!step({"ip", "link", "add", host, "type", "veth", "peer", "name", inside}, false))
        return false;
    // Recorded as soon as the pair exists, so the destructor removes it even when a later step
    // fails.
    itsHostIf = host;
    if (!step({"ip", "link", "set", inside, "netns", itsName}, false))
        return false;
    itsInsideIf = inside;
    // An empty hostCidr leaves the host end without an address.
    if (!hostCidr.empty() && !step({"ip", "addr", "add", hostCidr, "dev", host}, false))
        return false;
    return step({"ip", "link", "set", host, "up"}, false) &&
           step({"ip", "addr", "add", insideCidr, "dev", inside}, true) &&
           step({"ip", "link", "set", inside, "up"}, true);
}

bool NetNamespace::AddVeth() {
    // 10.A.B.C/30: A.B from the process id, C from the count (64 blocks).
    static std::atomic<int> block{0};
    unsigned pid = static_cast<unsigned>(getpid());
    int n = block++ % 64;
    std::string stem = "10." + std::to_string(16 + (pid >> 8) % 224) + "." + std::to_string(pid % 256) + ".";
    return AddVeth(stem + std::to_string(n * 4 + 1) + "/30", stem + std::to_string(n * 4 + 2) + "/30");
}

// Makes the addresses reachable from the host: each becomes a /32 on the inside interface, and the
// host routes cidr to the veth's inner address. AddVeth must have succeeded before.
bool NetNamespace::RouteInside(const std::string& cidr, const std::vector<std::string>& insideAddrs) {
    std::string out;
    if (itsHostIf.empty() || itsInsideAddr.empty()) {
        ADD_FAILURE() << "RouteInside needs a veth pair";
        return false;
    }
    for (const std::string& a : insideAddrs) {
        if (Run({"ip", "addr", "add", a + "/32", "dev", itsInsideIf}, &out) != 0) {
            ADD_FAILURE() << "ip addr add " << a << ": " << out;
            return false;
        }
    }
    if (RunProgram({"ip", "route", "add", cidr, "via", itsInsideAddr, "dev", itsHostIf}, &out) != 0) {
        ADD_FAILURE() << "ip route add " << cidr << ": " << out;
        return false;
    }
    return true;
}

// The second number lies between 240 and 255, which AddVeth() does not use. Process 4242 gives
// "10.240.146."; the caller adds the last number.
std::string ProcessSubnetPrefix() {
    unsigned pid = static_cast<unsigned>(getpid());
    return "10." + std::to_string(240 + (pid >> 8) % 16) + "." + std::to_string(pid % 256) + ".";
}

// The child alone enters the namespace; the calling thread stays where it is.
int NetNamespace::Run(const std::vector<std::string>& argv, std::string* output) const {
    return RunProgram(argv, output, itsName);
}

EnterNetns::EnterNetns(const NetNamespace& ns) {
    // setns moves just the calling thread, so the way home is read from thread-self, and the
    // object must be destroyed on the thread that made it.
    itsHome = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    int fd = NamespaceFd(ns.Name());
    itsOk = itsHome >= 0 && fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
    if (!itsOk)
        ADD_FAILURE() << "cannot enter " << ns.Name() << ": " << strerror(errno);
    // The thread itself holds the namespace now, so the descriptor is no longer needed.
    if (fd >= 0)
        close(fd);
}

EnterNetns::~EnterNetns() {
    if (itsHome >= 0) {
        // A failed entry left the thread at home, so there is nothing to undo.
        if (itsOk && setns(itsHome, CLONE_NEWNET) != 0)
            ADD_FAILURE() << "cannot return from the namespace: " << strerror(errno);
        close(itsHome);
    }
}

// ---------------------------------------------------------------- peers

PeerProcess::PeerProcess(const std::vector<std::string>& argv) : PeerProcess(argv, Options{}) {}

PeerProcess::PeerProcess(const std::vector<std::string>& argv, const Options& options) {
    itsOutputPath = TempOutputPath();
    int outFd = itsOutputPath.empty() ? -1 : open(itsOutputPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (outFd >= 0 && !options.user.empty())
        fchmod(outFd, 0666);  // a peer running as another user still writes its output
    // Spawn returns after the exec, but the peer may still be starting up: callers use the WaitFor
    // methods before talking to it. A failed start gives process id 0, which Running reports as
    // false.
    itsPid = Spawn(argv, options.netns, options.user, options.workDir, options.env, outFd);
    if (outFd >= 0)
        close(outFd);
}

PeerProcess::~PeerProcess() {
    // The peer has to end before its output file is removed.
    Stop();
    if (!itsOutputPath.empty())
        unlink(itsOutputPath.c_str());
}

bool PeerProcess::Running() {
    if (itsPid <= 0)
        return false;
    int status;
    // WNOHANG makes this a check, not a wait. A peer that has ended is reaped here, its raw wait
    // status kept and the id cleared, so a later Stop cannot signal a process that has been given
    // the same number.
    pid_t r = waitpid(itsPid, &status, WNOHANG);
    if (r == itsPid) {
        itsStatus = status;
        itsPid = 0;
        return false;
    }
    return true;
}

// May be called repeatedly: once the peer is reaped, it just returns the stored status. That is
// the raw value from waitpid, to be read with WIFEXITED and its kin.
int PeerProcess::Stop() {
    if (itsPid <= 0)
        return itsStatus;
    // The negative id reaches the whole group; the second call still reaches a peer that has moved
    // to another group.
    kill(-itsPid, SIGTERM);
    kill(itsPid, SIGTERM);
    auto start = std::chrono::steady_clock::now();
    while (Running()) {
        // After three seconds SIGKILL ends the peer, and the wait may then block, since that
        // signal cannot be ignored.
        if (Elapsed(start, 3000)) {
            kill(-itsPid, SIGKILL);
            kill(itsPid, SIGKILL);
            int status;
            while (waitpid(itsPid, &status, 0) < 0 && errno == EINTR) {
            }
            itsStatus = status;
            itsPid = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return itsStatus;
}

std::string PeerProcess::Output() const {
    // The file is read afresh from its start, so this works while the peer is still writing.
    std::ifstream in(itsOutputPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The search covers the output since the peer started, so text written before the call counts at
// once.
bool PeerProcess::WaitForOutput(const std::string& text, int timeoutMs) {
    auto start = std::chrono::steady_clock::now();
    while (Output().find(text) == std::string::npos) {
        // A peer that ended writes nothing more: its output is read once
        // again, for what it wrote last.
        if (!Running()) return Output().find(text) != std::string::npos;
        if (Elapsed(start, timeoutMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The socket tables of the peer's own namespace list the local port as
// the hex field after the colon of the second column.
bool PeerProcess::WaitForPort(const char* table, UInt16 port, int timeoutMs) {
    auto start = std::chrono::steady_clock::now();
    char want[8];
    // The kernel prints the port as four upper-case hex digits: port 25 is looked for as ":0019".
    snprintf(want, sizeof want, ":%04X", port);
    while (Running()) {
        // A server bound to the IPv6 wildcard is listed in the "6" table alone, even when it takes
        // IPv4 traffic too.
        for (const char* suffix : {"", "6"}) {
            std::ifstream in("/proc/" + std::to_string(itsPid) + "/net/" + table + suffix);
            std::string line;
            std::getline(in, line);  // the heading
            while (std::getline(in, line)) {
                std::istringstream fields(line);
                std::string slot, local;
                fields >> slot >> local;
                auto colon = local.rfind(':');
                if (colon != std::string::npos && local.compare(colon, std::string::npos, want) == 0)
                    return true;
            }
        }
        if (Elapsed(start, timeoutMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The peer ended before the port appeared, so the rest of the time-out is not waited out.
    return false;
}

bool PeerProcess::WaitForUdpPort(UInt16 port, int timeoutMs) { return WaitForPort("udp", port, timeoutMs); }
bool PeerProcess::WaitForTcpPort(UInt16 port, int timeoutMs) { return WaitForPort("tcp", port, timeoutMs); }

UInt16 FreeUdpPort() { return FreePort(SOCK_DGRAM); }

std::string ReceiveText(XSocketUDP& socket) {
    char buffer[64];
    UInt32 addr = 0;
    UInt16 port = 0;
    XTimeStamp when;
    SInt32 n = socket.Receive(&addr, &port, buffer, sizeof buffer, &when);
    // A count of 0 gives an empty string, so a test can tell it from a negative result.
    return n < 0 ? std::string("(none)") : std::string(buffer, size_t(n));
}

bool WaitForUdpPortFree(UInt16 port, int timeoutMs) {
    auto start = std::chrono::steady_clock::now();
    char want[8];
    snprintf(want, sizeof want, ":%04X", port);
    for (;;) {
        bool bound = false;
        for (const char* table : {"udp", "udp6"}) {
            // This is the calling thread's own namespace, so under EnterNetns the wait concerns
            // the ports in there.
            std::ifstream in(std::string("/proc/thread-self/net/") + table);
            std::string line;
            std::getline(in, line);  // the heading
            while (!bound && std::getline(in, line)) {
                std::istringstream fields(line);
                std::string slot, local;
                fields >> slot >> local;
                auto colon = local.rfind(':');
                bound = colon != std::string::npos && local.compare(colon, std::string::npos, want) == 0;
            }
        }
        if (!bound) return true;
        if (Elapsed(start, timeoutMs)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
UInt16 FreeTcpPort() { return FreePort(SOCK_STREAM); }

int EstablishedTo(UInt16 port) {
    std::string out;
    // -H drops the heading, so a line is a connection. Matching the destination port counts the
    // client ends; on loopback the server's ends are listed too and would double the number.
    RunProgram({"ss", "-tnH", "state", "established", "( dport = :" + std::to_string(port) + " )"}, &out);
    int lines = 0;
    for (char c : out) lines += c == '\n';
    return lines;
}

// Returns a connected socket that the caller closes, or -1 when the connection is refused or
// fails.
int ConnectLoopbackTcp(UInt16 port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int ListenLoopbackTcp(UInt16* port, int rcvbuf) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set before listen, because accepted sockets take their buffer size from the listener. Zero
    // or less keeps the system's default.
    if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(sa);
    // Binding to port 0 lets the kernel choose, and getsockname reads the choice back. *port is
    // written on success only.
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) < 0 || listen(fd, 5) < 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) < 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(sa.sin_port);
    return fd;
}

std::unique_ptr<PeerProcess> StartLoopbackNameServer(const std::string& folder, const std::string& hosts,
                                                     const std::vector<std::string>& extra) {
    WriteFileBytes(folder + "/hosts", hosts);
    WriteFileBytes(folder + "/empty.conf", "");
    // The empty file replaces the system's configuration, --no-hosts leaves out /etc/hosts, and
    // --no-resolv leaves no upstream servers from resolv.conf. --local answers unknown names under
    // test here instead of forwarding them.
    std::vector<std::string> argv = {"dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts",
                                      "--conf-file=" + folder + "/empty.conf", "--log-facility=-",
                                      "--listen-address=127.0.0.1", "--bind-interfaces", "--port=53",
                                      "--addn-hosts=" + folder + "/hosts", "--local=/test/", "--user=root",
                                      "--group=root", "--pid-file="};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return std::make_unique<PeerProcess>(argv);
}

}  // namespace tqtest
