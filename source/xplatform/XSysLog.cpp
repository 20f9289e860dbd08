// The system log client: one datagram per message to the local socket.
#include "XSysLog.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <errno.h>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace {

constexpr size_t kMaxText = 1024;

std::mutex sMutex;
int sSocket = -1;
char sIdent[64] = "";
bool sWithPid = false;
SInt32 sFacility = XSysLog::kFacilityUser;
std::string sPath = "/dev/log";
bool sConsoleFallback = false;

// Under sMutex.
void Disconnect() {
    if (sSocket >= 0) close(sSocket);
    sSocket = -1;
}

// Under sMutex. A connected datagram socket, so that a log that is not
// there shows as an error at send time and the next message tries again.
bool Connect() {
    if (sSocket >= 0) return true;
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (sPath.size() >= sizeof addr.sun_path) return false;
    memcpy(addr.sun_path, sPath.c_str(), sPath.size() + 1);
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return false;
    }
    sSocket = fd;
    return true;
}

void Send(SInt32 level, const char* text) {
    // The header: priority, local time as "Mmm dd hh:mm:ss", ident[pid].
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    std::lock_guard<std::mutex> lock(sMutex);
    // Before Open, as the C library's log does: the program's name, no
    // process id.
    const char* ident = sIdent[0] ? sIdent : program_invocation_short_name;
    char pid[24] = "";
    if (sWithPid) snprintf(pid, sizeof pid, "[%d]", int(getpid()));
    char header[128];
    int n = snprintf(header, sizeof header, "<%d>%s %2d %02d:%02d:%02d %s%s: ", int(sFacility | (level & 7)),
                     kMonths[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ident, pid);
    std::string message(header, size_t(n));
    message.append(text, strnlen(text, kMaxText));
    // Two tries: a socket connected to a log that was restarted fails
    // once with ECONNREFUSED and must be connected afresh.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Connect()) break;
        if (send(sSocket, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) return;
        // A full queue: drop the message rather than wait.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        Disconnect();
    }
    // No log listens there.
    if (sConsoleFallback) {
        std::string line = std::string(ident) + ": " + message.substr(size_t(n)) + "\n";
        fwrite(line.data(), 1, line.size(), stderr);
        fflush(stderr);
    }
}

}  // namespace

void XSysLog::Open(const char* ident, SInt32 facility) {
    std::lock_guard<std::mutex> lock(sMutex);
    snprintf(sIdent, sizeof sIdent, "%s", ident ? ident : "");
    sWithPid = true;
    sFacility = facility & ~7;
    Disconnect();
    Connect();
}

void XSysLog::Close() {
    std::lock_guard<std::mutex> lock(sMutex);
    sIdent[0] = '\0';
    sWithPid = false;
    sFacility = kFacilityUser;
    Disconnect();
}

void XSysLog::SetSocketPath(const char* path) {
    std::lock_guard<std::mutex> lock(sMutex);
    sPath = path ? path : "/dev/log";
    Disconnect();
}

const char* XSysLog::GetSocketPath() { return sPath.c_str(); }

void XSysLog::SetConsoleFallback(Boolean on) {
    std::lock_guard<std::mutex> lock(sMutex);
    sConsoleFallback = on;
}

Boolean XSysLog::GetConsoleFallback() {
    std::lock_guard<std::mutex> lock(sMutex);
    return sConsoleFallback;
}

void XSysLog::VLog(SInt32 level, const char* format, const UPrintf::ArgList& args) {
    std::string text;
    UPrintf::VFormat(
        [](void* out, const char* p, SInt32 len) {
            auto* s = static_cast<std::string*>(out);
            size_t room = kMaxText - s->size();
            s->append(p, std::min(size_t(len), room));
        },
        &text, format, args);
    Send(level, text.c_str());
}

void XSysLog::LogText(SInt32 level, const char* text) { Send(level, text ? text : ""); }

void XSysLog::LogErrno(SInt32 level, const char* what) {
    int saved = errno;
    std::string text = std::string(what) + ": " + strerror(saved);
    Send(level, text.c_str());
    errno = saved;
}
