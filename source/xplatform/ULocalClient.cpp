// Sleep and wake commands to a running daemon.
#include "ULocalClient.h"

#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "XConfigReader.h"
#include "XPlatform.h"
#include "XSocketUNIX.h"

namespace {
constexpr UInt32 kReplySize = 128;
std::string sSocketPath = ULocalClient::kDefaultControlSocket;
SInt32 sDaemonUser = ULocalClient::kNoUser;
SInt32 sTimeoutMs = ULocalClient::kDefaultTimeoutMs;

// A server of this process's own user can do nothing the process could
// not do itself; anyone else but root and the daemon's user may have
// planted the socket to answer in the daemon's place.
Boolean IsTrustedServer(UInt32 uid) {
    if (uid == 0 || uid == UInt32(geteuid())) return TRUE;
    if (sDaemonUser != ULocalClient::kNoUser && uid == UInt32(sDaemonUser)) return TRUE;
    return gConfigReader && gConfigReader->HasRunAsUser() && uid == UInt32(gConfigReader->GetRunAsUser());
}
}  // namespace

Boolean ULocalClient::DaemonSleep() { return DaemonCmd("tq-sleep", "tq-sleeping"); }

Boolean ULocalClient::DaemonWakeUp() { return DaemonCmd("tq-wake", "tq-awakened"); }

Boolean ULocalClient::DaemonCmd(const char* cmd, const char* reply) {
    XAssert(cmd);
    XAssert(reply);
    const char* path = sSocketPath.c_str();
    // No socket file: no daemon runs, and nothing is tried.
    if (!XSocketUNIX::Exists(path)) return FALSE;
    try {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(sTimeoutMs);
        XSocketUNIX sock;
        sock.Open(path, sTimeoutMs);
        UInt32 uid = 0;
        sock.GetPeerIDs(&uid, nullptr);
        if (!IsTrustedServer(uid)) {
            if (gDebug) gDebug->Printf("The control socket %s is served by uid %ld, not by the daemon.\r", path, SInt32(uid));
            return FALSE;
        }
        sock.Write(cmd, UInt32(strlen(cmd) + 1));
        // Rounded up: a wait cut to whole milliseconds would give up before
        // the time-out is over.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !sock.WaitReadable(SInt32(left.count()))) {
            if (gDebug) gDebug->Printf("No reply to \"%s\" on the control socket %s in time.\r", cmd, path);
            return FALSE;
        }
        char answer[kReplySize];
        SInt32 got = sock.Read(answer, kReplySize);
        sock.Close();
        // The reply and its NUL, nothing before or after.
        size_t len = strlen(reply) + 1;
        return got > 0 && size_t(got) == len && memcmp(answer, reply, len) == 0;
    } catch (...) {
        XCatchLog();
        return FALSE;
    }
}

void ULocalClient::SetSocketPath(const char* path) {
    if (!path) {
        sSocketPath = kDefaultControlSocket;
        return;
    }
    if (strlen(path) >= sizeof(sockaddr_un::sun_path)) XThrow(kErrParam);
    sSocketPath = path;
}

const char* ULocalClient::GetSocketPath() { return sSocketPath.c_str(); }

void ULocalClient::SetDaemonUser(SInt32 uid) { sDaemonUser = uid < 0 ? kNoUser : uid; }

void ULocalClient::SetTimeout(SInt32 milliseconds) {
    sTimeoutMs = milliseconds < 0 ? kDefaultTimeoutMs : milliseconds;
}
