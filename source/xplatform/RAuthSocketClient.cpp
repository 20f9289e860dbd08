// The privileged helper's protocol, client side.
#include "RAuthSocketClient.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "XConfigReader.h"
#include "XPlatform.h"
#include "XSysLog.h"

namespace {
template <typename... Args>
void Debug(const char* format, const Args&... args) {
    if (gDebug) gDebug->Printf(format, args...);
}

// The external form of an authorisation.
constexpr SInt32 kAuthExternalFormSize = 32;
}  // namespace

RAuthSocketClient::RAuthSocketClient(const XString& path) : itsPath(path), itsAuthorized(FALSE) {
    itsBuffer[0] = 0;
    itsLastProcessName[0] = 0;
}

// The helper ends when its input does; one that does not is not waited for
// beyond the reply deadline.
RAuthSocketClient::~RAuthSocketClient() { itsCoprocess.CloseWithin(kReplyDeadline); }

// ---------------------------------------------------------------------------
// Starting and stopping the helper

void RAuthSocketClient::StartServer(Boolean allowRepair) {
    const char* path = itsPath.GetCStr();
    if (!FixUpPermissions(path)) {
        Debug("StartServer failed: unable to fix up %s\r", path);
        return;
    }
    // The daemon's configuration names the ports the helper may open; the
    // helper itself decides whether it believes the file.
    const char* config = gConfigReader ? gConfigReader->GetConfigFile() : "";
    const char* argv[] = {path, config[0] ? "-f" : nullptr, config, nullptr};
    itsCoprocess.Open(path, argv, FALSE, TRUE);
    WriteCommand("init authsockd");
    // No valid reply leaves the co-process open: a later request shows
    // whether the helper answers at all.
    if (!ReadResponse(itsBuffer, kBufferSize)) return;
    if (strcmp(itsBuffer, "okay") == 0) {
        itsAuthorized = TRUE;
    } else if (!(strcmp(itsBuffer, "repair") == 0 && allowRepair)) {
        Debug("StartServer failed: reply=%s\r", itsBuffer);
        StopServer();
    }
}

void RAuthSocketClient::StopServer() {
    WriteCommand("quit");
    itsCoprocess.CloseWithin(kReplyDeadline);
}

SInt32 RAuthSocketClient::AuthorizeNow() {
    if (!itsCoprocess.IsOpen()) return kErrNotRunning;
    if (itsAuthorized) return 0;
    SInt32 result = AuthorizeServerRepair();
    if (result == 0) {
        StopServer();
        StartServer(FALSE);
    }
    return result;
}

// This platform has no authorisation service that an administrator could
// grant through a dialog, and the helper never repairs itself here: its
// privileges come from how it is installed. The request still goes out in
// the protocol's form (with a reference that grants nothing) so that the
// helper's error reply reaches the caller as the failure.
SInt32 RAuthSocketClient::AuthorizeServerRepair() {
    UInt8 externalForm[kAuthExternalFormSize] = {};
    char command[8 + 2 * kAuthExternalFormSize] = "repair ";
    Hexify(externalForm, kAuthExternalFormSize, command + 7);
    WriteCommand(command);
    if (!ReadResponse(itsBuffer, kBufferSize)) return 0;
    if (strcmp(itsBuffer, "again") == 0) return 0;
    Debug("repair response: %s\r", itsBuffer);
    return -1;
}

// ---------------------------------------------------------------------------
// Sockets

SInt32 RAuthSocketClient::OpenICMP() { return ValidateSocketType(OpenSocket("icmp", 0), SOCK_RAW); }

SInt32 RAuthSocketClient::OpenUDP(UInt16 port) {
    XAssert(port != 0);
    return ValidateSocketType(OpenSocket("udp", port), SOCK_DGRAM);
}

SInt32 RAuthSocketClient::OpenTCP(UInt16 port) {
    XAssert(port != 0);
    return ValidateSocketType(OpenSocket("tcp", port), SOCK_STREAM);
}

SInt32 RAuthSocketClient::OpenSocket(const char* kind, UInt16 port) {
    char command[64];
    if (port != 0)
        snprintf(command, sizeof command, "open %s %u", kind, unsigned(port));
    else
        snprintf(command, sizeof command, "open %s", kind);
    WriteCommand(command);
    int fd = -1;
    if (!ReadFD(itsBuffer, kBufferSize, &fd)) return -1;
    if (fd >= 0) {
        if (strcmp(itsBuffer, "okay") == 0) {
            if (gDebug) gDebug->LogOnly("recv fd: %s %d\r", itsBuffer, fd);
            return fd;
        }
        Debug("recv fd not okay: %s %d; closing fd.\r", itsBuffer, fd);
        close(fd);
    } else {
        Debug("recv fd error: %s\r", itsBuffer);
    }
    return ParseSocketError(itsBuffer, kind, port);
}

// Only a positive error number becomes a (negative) result: anything else
// would read as a descriptor.
SInt32 RAuthSocketClient::ParseSocketError(const char* reply, const char* kind, UInt16 port) {
    char word[10];
    char call[10];
    int number = 0;
    if (sscanf(reply, "%9s %9s %d", word, call, &number) != 3 || strcmp(word, "error") != 0 || number <= 0)
        return -1;
    if (strcmp(call, "bind") == 0 && number == EADDRINUSE) RunLsof(kind, port);
    return -number;
}

SInt32 RAuthSocketClient::ValidateSocketType(SInt32 fd, int type) {
    if (fd < 0) return fd;
    int actual = 0;
    socklen_t len = sizeof actual;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &actual, &len) != 0 || actual != type) {
        Debug("ValidateSocketType: fd is not of type %d.\r", type);
        close(fd);
        return -1;
    }
    return fd;
}

// An error reply names no process: the name stays empty then.
void RAuthSocketClient::RunLsof(const char* kind, UInt16 port) {
    itsLastProcessName[0] = 0;
    if (port == 0) return;
    char command[64];
    snprintf(command, sizeof command, "who %s %u", kind, unsigned(port));
    WriteCommand(command);
    if (!ReadResponse(itsBuffer, kBufferSize)) return;
    if (strncmp(itsBuffer, "error", 5) == 0 && (itsBuffer[5] == ' ' || itsBuffer[5] == 0)) return;
    size_t len = strlen(itsBuffer);
    if (len > 255) len = 255;
    itsLastProcessName[0] = UInt8(len);
    memcpy(itsLastProcessName + 1, itsBuffer, len);
}

void RAuthSocketClient::GetLastProcessName(unsigned char* str) const {
    XAssert(str);
    memcpy(str, itsLastProcessName, size_t(itsLastProcessName[0]) + 1);
}

// ---------------------------------------------------------------------------
// The wire

void RAuthSocketClient::Hexify(const UInt8* bytes, SInt32 count, char* text) {
    static const char kDigits[] = "0123456789abcdef";
    for (SInt32 i = 0; i < count; ++i) {
        *text++ = kDigits[bytes[i] >> 4];
        *text++ = kDigits[bytes[i] & 0x0F];
    }
    *text = 0;
}

void RAuthSocketClient::WriteCommand(const char* cmd) {
    XAssert(cmd);
    if (itsCoprocess.IsOpen()) itsCoprocess.Write(cmd, UInt32(strlen(cmd) + 1));
}

// A late reply would be taken for the answer to the next command: a helper
// that missed its deadline is ended, not merely waited for again.
Boolean RAuthSocketClient::AwaitReply() {
    if (!itsCoprocess.IsOpen()) return FALSE;
    if (itsCoprocess.WaitForInput(kReplyDeadline)) return TRUE;
    XSysLog::Log(XSysLog::kError, "%s gave no answer within %d ms: stopped, privileged sockets are unavailable",
                 itsPath.GetCStr(), SInt32(kReplyDeadline));
    Debug("helper gave no answer within %d ms: stopped\r", SInt32(kReplyDeadline));
    itsCoprocess.CloseWithin(0);
    itsAuthorized = FALSE;
    return FALSE;
}

Boolean RAuthSocketClient::ReadResponse(char* buf, SInt32 bufLen) {
    XAssert(buf);
    XAssert(bufLen > 0);
    buf[0] = 0;
    if (!AwaitReply()) return FALSE;
    SInt32 got = itsCoprocess.Read(buf, UInt32(bufLen));
    if (got <= 0 || buf[got - 1] != 0) {
        // Whatever came is no text: the buffer must still hold one.
        buf[0] = 0;
        return FALSE;
    }
    for (SInt32 i = 0; i < got - 1; ++i)
        if (buf[i] == 0) buf[i] = '?';
    return TRUE;
}

Boolean RAuthSocketClient::ReadFD(char* buf, SInt32 bufLen, int* fd) {
    XAssert(buf);
    XAssert(bufLen > 0);
    XAssert(strlen(buf) < size_t(bufLen));
    buf[0] = 0;
    *fd = -1;
    if (!AwaitReply()) return FALSE;
    *fd = itsCoprocess.ReceiveFD(buf, bufLen);
    return *fd >= 0 || buf[0] != 0;
}

Boolean RAuthSocketClient::RestoreBackupTool(const char* backupPath) {
    XAssert(backupPath);
    size_t length = strlen(backupPath);
    XAssert(length > 4);
    std::string target(backupPath, length - 4);
    int from = open(backupPath, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (from < 0) return FALSE;
    // O_EXCL: a file or link someone planted at the target is never
    // written through.
    int to = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (to < 0) {
        close(from);
        return FALSE;
    }
    Boolean copied = TRUE;
    char chunk[512];
    for (;;) {
        ssize_t n = read(from, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0 || write(to, chunk, size_t(n)) != n) {
            copied = FALSE;
            break;
        }
    }
    if (close(to) != 0) copied = FALSE;
    close(from);
    if (!copied) {
        int failure = errno;
        Debug("RestoreBackupTool: copy to %s failed: %s\r", target.c_str(), strerror(failure));
        unlink(target.c_str());
    }
    return copied;
}

// The helper may be installed for one group only (group execute, no
// execute for others): whoever may execute it, by the real ids, starts it.
Boolean RAuthSocketClient::FixUpPermissions(const char* path) {
    XAssert(path);
    struct stat info;
    if (stat(path, &info) != 0) return FALSE;
    if ((info.st_mode & S_IXOTH) != 0) return TRUE;
    if (S_ISREG(info.st_mode) && access(path, X_OK) == 0) return TRUE;
    if (info.st_uid != getuid()) return FALSE;
    if ((info.st_mode & S_IXUSR) != 0) return TRUE;
    if (chmod(path, 0555) == 0) return TRUE;
    Debug("FixUpPermissions: chmod failed: %s\r", strerror(errno));
    return FALSE;
}
