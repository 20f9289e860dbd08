// The privileged helper's commands: privileges, sockets, port owners.
#include "RAuthSocketServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RTQDaemonConfig.h"
#include "XPlatform.h"

namespace {
const char kSelfRepairArg[] = "--self-repair";
const char kRepairUnsupported[] = "repair unsupported";

[[noreturn]] void Fatal(const char* text) {
    syslog(LOG_ERR, "%s", text);
    exit(1);
}

const char* SkipSpace(const char* p) {
    while (*p && isspace(UInt8(*p))) ++p;
    return p;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The any-address and the port, both in network order. The port is used
// modulo 65536: the helper checks no range.
struct sockaddr_in AnyAddress(int port) {
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(UInt16(UInt32(port) & 0xFFFF));
    return address;
}

bool SwitchOn(int fd, int option) {
    int on = 1;
    return setsockopt(fd, SOL_SOCKET, option, &on, sizeof on) == 0;
}

// The socket inodes of the kind bound to the port on all addresses (IPv4
// 0.0.0.0 or IPv6 ::), from the kernel's socket tables.
bool CollectInodes(const char* kind, UInt16 port, std::vector<unsigned long>* inodes, int* err) {
    bool anyTable = false;
    for (const char* suffix : {"", "6"}) {
        std::string path = std::string("/proc/net/") + kind + suffix;
        FILE* table = fopen(path.c_str(), "r");
        if (!table) {
            // A kernel without IPv6 has no second table.
            if (errno != ENOENT || suffix[0] == 0) *err = errno;
            continue;
        }
        anyTable = true;
        char line[512];
        bool header = true;
        while (fgets(line, sizeof line, table)) {
            if (header) {
                header = false;
                continue;
            }
            char address[65];
            unsigned int localPort = 0;
            unsigned long inode = 0;
            if (sscanf(line, " %*d: %64[0-9A-Fa-f]:%X %*s %*s %*s %*s %*s %*s %*s %lu", address, &localPort,
                       &inode) != 3)
                continue;
            bool allAddresses = strspn(address, "0") == strlen(address);
            if (allAddresses && localPort == port && inode != 0) inodes->push_back(inode);
        }
        fclose(table);
    }
    return anyTable;
}

// Process ids in ascending order, as the listing tool reports them.
std::vector<long> ProcessIds() {
    std::vector<long> ids;
    DIR* proc = opendir("/proc");
    if (!proc) return ids;
    while (struct dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long id = strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == 0 && id > 0) ids.push_back(id);
    }
    closedir(proc);
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool HoldsSocket(long pid, const std::vector<unsigned long>& inodes, int* denied) {
    std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* fds = opendir(folder.c_str());
    if (!fds) {
        if (errno == EACCES) *denied = EACCES;
        return false;
    }
    bool found = false;
    while (struct dirent* entry = readdir(fds)) {
        if (entry->d_name[0] == '.') continue;
        char target[64];
        ssize_t len = readlinkat(dirfd(fds), entry->d_name, target, sizeof target - 1);
        if (len <= 0) continue;
        target[len] = 0;
        unsigned long inode = 0;
        char close = 0;
        if (sscanf(target, "socket:[%lu%c", &inode, &close) == 2 && close == ']' &&
            std::find(inodes.begin(), inodes.end(), inode) != inodes.end()) {
            found = true;
            break;
        }
    }
    closedir(fds);
    return found;
}

std::string CommandName(long pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/comm";
    FILE* file = fopen(path.c_str(), "r");
    if (!file) return std::string();
    char name[256] = {};
    if (!fgets(name, sizeof name, file)) name[0] = 0;
    fclose(file);
    size_t len = strlen(name);
    if (len > 0 && (name[len - 1] == '\n' || name[len - 1] == '\r')) name[len - 1] = 0;
    return name;
}

// Root's own entry: owned by root, and writable by nobody else, except
// for a sticky folder (like /tmp), in which nobody else can replace the
// entries that are root's.
bool RootsOwn(const struct stat& info) {
    if (info.st_uid != 0) return false;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    return S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
}

// Opens the file for reading when only root could have put its bytes
// there: every step from "/" is opened without following links and judged
// on its descriptor, so nothing can be swapped between the check and the
// read. -1 with the reason otherwise.
int OpenRootsFile(const char* path, const char** why) {
    if (path[0] != '/') {
        *why = "not an absolute path";
        return -1;
    }
    int folder = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::string rest(path + 1);
    for (;;) {
        struct stat info;
        if (folder < 0 || fstat(folder, &info) != 0) {
            *why = strerror(errno);
            if (folder >= 0) close(folder);
            return -1;
        }
        if (!RootsOwn(info)) {
            *why = "a folder on its path can be changed by others than root";
            close(folder);
            return -1;
        }
        size_t slash = rest.find('/');
        std::string name = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        if (name.empty() && !rest.empty()) continue;  // "//"
        if (rest.empty()) {
            // O_NONBLOCK: a FIFO put there must not hold the helper up.
            int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            int err = errno;
            close(folder);
            if (fd < 0) {
                *why = strerror(err);
                return -1;
            }
            if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !RootsOwn(info)) {
                *why = "not a regular file that only root can change";
                close(fd);
                return -1;
            }
            return fd;
        }
        int next = openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(folder);
        folder = next;
    }
}

// The helper's own reports do not unwind: they are written to the system
// log and end the program.
void LogAssertion(const unsigned char* report) {
    // "ASSERT#kind#version#expression#file#line#..."
    std::string text(reinterpret_cast<const char*>(report + 1), report[0]);
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t hash; (hash = text.find('#', start)) != std::string::npos; start = hash + 1)
        fields.push_back(text.substr(start, hash - start));
    fields.push_back(text.substr(start));
    if (fields.size() >= 6)
        syslog(LOG_INFO, "ASSERTION FAILED: %s@%s:%ld", fields[3].c_str(), fields[4].c_str(), atol(fields[5].c_str()));
    else
        syslog(LOG_INFO, "ASSERTION FAILED: %s", text.c_str());
    exit(1);
}
}  // namespace

RAuthSocketServer::RAuthSocketServer(int output)
    : itsRunning(1), itsAllowedPorts(RTQDaemonConfig::kDefaultPrivilegedPorts) {
    itsClient.SetDescriptor(output);
}

RAuthSocketServer::~RAuthSocketServer() = default;

// ---------------------------------------------------------------------------
// The loop

void RAuthSocketServer::Run(int input) {
    char command[kCommandSize + 1];
    itsRunning = 1;
    while (itsRunning) {
        ssize_t got = read(input, command, kCommandSize);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) Fatal("Read error on stream pipe");
        if (got == 0) {
            itsRunning = 0;
            break;
        }
        HandleCommand(command, size_t(got));
    }
    itsClient.Close();
}

void RAuthSocketServer::HandleCommand(char* command, size_t len) {
    if (len == 0) return;
    if (command[len - 1] == '\n') command[len - 1] = 0;
    if (command[len - 1] != 0) {
        ReplyError("command isn't null-terminated", 0);
        return;
    }
    // Matched as prefixes, in this order; the rest is the argument.
    if (strncmp(command, "init", 4) == 0)
        DoInit(command + 4);
    else if (strncmp(command, "quit", 4) == 0)
        itsRunning = 0;
    else if (strncmp(command, "repair", 6) == 0)
        DoRepair(command + 6);
    else if (strncmp(command, "open", 4) == 0)
        DoOpen(command + 4);
    else if (strncmp(command, "who", 3) == 0)
        DoWho(command + 3);
    else
        ReplyError("unrecognized command", 0);
}

void RAuthSocketServer::Reply(const char* text) { itsClient.Write(text, UInt32(strlen(text) + 1)); }

void RAuthSocketServer::ReplyError(const char* reason, int err) {
    char text[kMaxReply + 1];
    if (err != 0)
        snprintf(text, sizeof text, "error %s %d", reason, err);
    else
        snprintf(text, sizeof text, "error %s", reason);
    Reply(text);
}

// ---------------------------------------------------------------------------
// The commands

void RAuthSocketServer::DoInit(const char* arg) {
    if (strcmp(SkipSpace(arg), "authsockd") != 0) {
        ReplyError("bad init arg", 0);
        itsRunning = 0;
        return;
    }
    Reply(HasPrivileges() ? "okay" : "repair");
}

// The reference is still read, so a malformed one gets the protocol's own
// reason; a well-formed one is refused all the same.
void RAuthSocketServer::DoRepair(const char* arg) {
    const char* digits = SkipSpace(arg);
    for (int i = 0; i < 64; ++i) {
        if (HexDigit(digits[i]) < 0) {
            ReplyError("bad auth ref", 0);
            return;
        }
    }
    syslog(LOG_ERR, "repair refused: this helper gets its privileges from its installation");
    ReplyError(kRepairUnsupported, 0);
}

void RAuthSocketServer::DoOpen(const char* arg) {
    char word[10];
    int port = 0;
    int fields = sscanf(arg, " %9s %d ", word, &port);
    if (fields <= 0) {
        ReplyError("wrong number of arguments to open", 0);
        return;
    }
    int fd = -1;
    if (strcmp(word, "icmp") == 0) {
        if (fields != 1) {
            ReplyError("wrong number of arguments to open icmp", 0);
            return;
        }
        fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        if (fd < 0) return ReplyError("socket", errno);
        if (!SwitchOn(fd, SO_TIMESTAMP)) {
            int err = errno;
            close(fd);
            return ReplyError("SO_TIMESTAMP", err);
        }
    } else if (strcmp(word, "udp") == 0 || strcmp(word, "tcp") == 0) {
        bool udp = word[0] == 'u';
        if (fields != 2) {
            ReplyError(udp ? "wrong number of arguments to open udp" : "wrong number of arguments to open tcp", 0);
            return;
        }
        // The port as it will be bound (modulo 65536), so that no spelling
        // of a refused port gets past the check.
        UInt16 bound = UInt16(UInt32(port) & 0xFFFF);
        if (bound != 0 && bound < 1024 &&
            std::find(itsAllowedPorts.begin(), itsAllowedPorts.end(), bound) == itsAllowedPorts.end()) {
            syslog(LOG_WARNING, "open %s %u refused: not one of the privileged ports allowed", word, unsigned(bound));
            return ReplyError("refused", EACCES);
        }
        fd = socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
        if (fd < 0) return ReplyError("socket", errno);
        const char* failed = nullptr;
        if (udp) {
            if (!SwitchOn(fd, SO_TIMESTAMP))
                failed = "SO_TIMESTAMP";
            else if (!SwitchOn(fd, SO_BROADCAST))
                failed = "SO_BROADCAST";
        } else if (!SwitchOn(fd, SO_REUSEADDR)) {
            failed = "SO_REUSEADDR";
        }
        struct sockaddr_in address = AnyAddress(port);
        if (!failed && bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) failed = "bind";
        if (failed) {
            int err = errno;
            close(fd);
            return ReplyError(failed, err);
        }
    } else {
        ReplyError("unexpected param to open", 0);
        return;
    }
    SendSocket(fd);
}

void RAuthSocketServer::SendSocket(int fd) {
    itsClient.SendFD("okay", fd);
    close(fd);
}

void RAuthSocketServer::DoWho(const char* arg) {
    char word[10];
    int port = 0;
    int fields = sscanf(arg, " %9s %d ", word, &port);
    if (fields <= 0) {
        ReplyError("wrong number of arguments to who", 0);
        return;
    }
    bool udp = strcmp(word, "udp") == 0;
    if (!udp && strcmp(word, "tcp") != 0) {
        ReplyError("unexpected param to who", 0);
        return;
    }
    if (fields != 2) {
        ReplyError(udp ? "wrong number of arguments to who udp" : "wrong number of arguments to who tcp", 0);
        return;
    }
    char owner[kMaxWho + 1];
    int err = 0;
    if (FindPortOwner(word, UInt16(UInt32(port) & 0xFFFF), owner, sizeof owner, &err))
        Reply(owner);
    else
        ReplyError("lsof", err);
}

// ---------------------------------------------------------------------------
// What the helper can do

// Read from the process's effective capabilities, not tried by binding:
// a trial bind would briefly take a port another program may be starting
// on, and fails when every low port is in use. Root holds both unless a
// container took them away; only a kernel without capget falls back to
// the effective user id.
Boolean RAuthSocketServer::HasPrivileges() {
    struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    struct __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return geteuid() == 0;
    auto effective = [&](int cap) { return (data[CAP_TO_INDEX(cap)].effective & CAP_TO_MASK(cap)) != 0; };
    return effective(CAP_NET_RAW) && effective(CAP_NET_BIND_SERVICE);
}

Boolean RAuthSocketServer::ReadAllowedPorts(const char* path, std::vector<UInt16>* ports) {
    const char* why = "";
    int fd = OpenRootsFile(path, &why);
    if (fd < 0) {
        syslog(LOG_WARNING, "%s not read (%s): the default privileged ports apply", path, why);
        return FALSE;
    }
    FILE* file = fdopen(fd, "r");
    if (!file) {
        close(fd);
        return FALSE;
    }
    Boolean found = RTQDaemonConfig::ReadPrivilegedPorts(file, ports);
    fclose(file);
    return found;
}

Boolean RAuthSocketServer::FindPortOwner(const char* kind, UInt16 port, char* result, size_t size, int* err) {
    *err = 0;
    std::vector<unsigned long> inodes;
    if (!CollectInodes(kind, port, &inodes, err) || inodes.empty()) return FALSE;
    int denied = 0;
    for (long pid : ProcessIds()) {
        if (!HoldsSocket(pid, inodes, &denied)) continue;
        snprintf(result, size, "%s[%ld]", CommandName(pid).c_str(), pid);
        return TRUE;
    }
    // Unreadable descriptor tables are the likely reason nothing was found.
    *err = denied;
    return FALSE;
}

// ---------------------------------------------------------------------------
// The program

int RAuthSocketServer::Main(int argc, char** argv) {
    openlog("topowatcherauthd", LOG_PID, LOG_USER);
    if (argc < 1 || !argv || !argv[0]) Fatal("No arguments.");
    XSetBugReportHandler(LogAssertion);
    if (argc == 2 && strcmp(argv[1], kSelfRepairArg) == 0) {
        // No file is ever made set-user-id here: the answer is the
        // protocol's error reply, and the run fails.
        syslog(LOG_ERR, "self-repair refused: this helper gets its privileges from its installation");
        XCoprocess out;
        out.SetDescriptor(1);
        char text[kMaxReply + 1];
        snprintf(text, sizeof text, "error %s", kRepairUnsupported);
        out.Write(text, UInt32(strlen(text) + 1));
        out.SetDescriptor(XCoprocess::kInvalidDesc);
        return 1;
    }
    try {
        RAuthSocketServer server(1);
        // Other arguments are passed over, as they always were.
        if (argc == 3 && strcmp(argv[1], "-f") == 0) {
            std::vector<UInt16> ports;
            if (ReadAllowedPorts(argv[2], &ports)) server.SetAllowedPorts(ports);
        }
        server.Run(0);
    } catch (...) {
        const char* file = nullptr;
        SInt32 line = 0;
        SInt32 code = XCaughtException(&file, &line);
        syslog(LOG_INFO, "EXCEPTION: %ld@%s:%d", long(code), file ? file : "NULL", int(line));
        return 1;
    }
    return 0;
}
