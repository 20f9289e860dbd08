// Sleep and wake commands to a running daemon.
#include "ULocalClient.h"

#include <sys/un.h>

#include <cstring>
#include <string>

#include "XPlatform.h"
#include "XSocketUNIX.h"

namespace {
const char kDefaultSocketPath[] = "/tmp/topowatcherd_ipc";
constexpr UInt32 kReplySize = 128;
std::string sSocketPath = kDefaultSocketPath;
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
        XSocketUNIX sock;
        sock.Open(path);
        sock.Write(cmd, UInt32(strlen(cmd) + 1));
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
        sSocketPath = kDefaultSocketPath;
        return;
    }
    if (strlen(path) >= sizeof(sockaddr_un::sun_path)) XThrow(kErrParam);
    sSocketPath = path;
}

const char* ULocalClient::GetSocketPath() { return sSocketPath.c_str(); }
