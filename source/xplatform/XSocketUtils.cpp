// The shared privileged-helper client and the helper's location.
#include "XSocketUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "RAuthSocketClient.h"
#include "XPlatform.h"
#include "XString.h"

XString* XSocketUtils::cDaemonPath = nullptr;
XString* XSocketUtils::cBundleFolder = nullptr;

namespace {
RAuthSocketClient* sAuthClient = nullptr;
Str255 sProcessForEADDRINUSE = {0};
}  // namespace

// ---------------------------------------------------------------------------
// Where the helper is

namespace {
bool IsFile(const std::string& path) {
    // lstat looks at the entry itself, so a symbolic link is not counted as a file, even one that
    // leads to a regular file.
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace

void XSocketUtils::GetAuthDaemonPathName(XString* fullPath) {
    XAssert(fullPath);
    if (cDaemonPath) {
        *fullPath = *cDaemonPath;
        return;
    }
    if (cBundleFolder) {
        std::string helper = std::string(cBundleFolder->GetCStr()) + "/topowatcherauthd";
        if (!IsFile(helper) && IsFile(helper + ".bak")) RAuthSocketClient::RestoreBackupTool((helper + ".bak").c_str());
        // Looked at again because the restore may not have produced the file; without it the
        // installed path below is used.
        if (IsFile(helper)) {
            *fullPath = XString(helper.c_str());
            return;
        }
    }
    *fullPath = XString("/usr/local/bin/topowatcherauthd");
}

void XSocketUtils::SetBundleFolder(const char* folder) {
    // The copy is made before the old string is deleted, so a failed allocation leaves the old
    // folder in place and `folder` may point into that string.
    XString* copy = folder ? new XString(folder) : nullptr;
    delete cBundleFolder;
    cBundleFolder = copy;
}

void XSocketUtils::GetProgramFolder(XString* folder) {
    XAssert(folder);
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the text is built from the returned count; an error
    // (-1) gives an empty string.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string text = n > 0 ? std::string(path, size_t(n)) : std::string();
    size_t slash = text.rfind('/');
    // The slash is dropped except when it is the root itself: "/opt/app/prog" gives "/opt/app",
    // "/prog" gives "/".
    text = slash == std::string::npos ? std::string() : text.substr(0, slash == 0 ? 1 : slash);
    *folder = XString(text.c_str());
}

// StartAuthDaemon reads the path only when it makes the client, so a change made while one exists
// has no effect on it until StopAuthDaemon and a new start.
void XSocketUtils::SetAuthDaemonPathName(const XString* fullPath) {
    XAssert(fullPath);
    XString* copy = new XString(*fullPath);
    delete cDaemonPath;
    cDaemonPath = copy;
}

void XSocketUtils::SetAuthDaemonPathName(const char* fullPath) {
    XAssert(fullPath);
    XString* copy = new XString(fullPath);
    delete cDaemonPath;
    cDaemonPath = copy;
}

// ---------------------------------------------------------------------------
// The shared client

void XSocketUtils::StartAuthDaemon() {
    if (sAuthClient) return;
    try {
        XString path(256);
        GetAuthDaemonPathName(&path);
        sAuthClient = new RAuthSocketClient(path);
        sAuthClient->StartServer(TRUE);
    } catch (...) {
        // The pointer is still null if the path lookup or the constructor threw, and set if
        // StartServer did; clearing it lets the next call try again from the beginning.
        delete sAuthClient;
        sAuthClient = nullptr;
        XCatchLog();
    }
}

void XSocketUtils::StopAuthDaemon() {
    delete sAuthClient;
    sAuthClient = nullptr;
}

Boolean XSocketUtils::IsAuthDaemonBlessed() {
    StartAuthDaemon();
    return sAuthClient && sAuthClient->IsAuthorized();
}

SInt32 XSocketUtils::BlessAuthDaemon(XString* message) {
    XAssert(message);
    StartAuthDaemon();
    if (!sAuthClient) {
        message->Printf("Topowatcher is missing its helper tool \"%s\".", "topowatcherauthd");
        return -1;
    }
    message->SetLength(0);
    return sAuthClient->AuthorizeNow();
}

void XSocketUtils::GetProcessNameForEADDRINUSE(unsigned char* name) {
    XAssert(name);
    // The first byte is the length, so length + 1 bytes are copied: `name` needs room for up to
    // 256. Before any refusal was recorded, just the zero length byte is written.
    memcpy(name, sProcessForEADDRINUSE, size_t(sProcessForEADDRINUSE[0]) + 1);
}

RAuthSocketClient* XSocketUtils::GetAuthClient() { return sAuthClient; }

// ---------------------------------------------------------------------------
// Privileged sockets

SInt32 XSocketUtils::OpenPrivilegedICMP(SInt32* fd) { return OpenPrivileged("icmp", 0, fd); }

SInt32 XSocketUtils::OpenPrivilegedUDP(UInt16 port, SInt32* fd) { return OpenPrivileged("udp", port, fd); }

SInt32 XSocketUtils::OpenPrivilegedTCP(UInt16 port, SInt32* fd) { return OpenPrivileged("tcp", port, fd); }

// ICMP is tested first because it passes port 0, which is refused for the other kinds. Any kind
// but "icmp" and "udp" is opened as TCP. `fd` is written only on success.
SInt32 XSocketUtils::OpenPrivileged(const char* kind, UInt16 port, SInt32* fd) {
    XAssert(fd);
    StartAuthDaemon();
    if (!sAuthClient) return -1;
    SInt32 result;
    if (strcmp(kind, "icmp") == 0)
        result = sAuthClient->OpenICMP();
    else if (port == 0)
        return -1;  // the helper is for fixed ports only
    else if (strcmp(kind, "udp") == 0)
        result = sAuthClient->OpenUDP(port);
    else
        result = sAuthClient->OpenTCP(port);
    if (result < 0) {
        // The client is asked at once, and the name kept here outlives it; other failures leave
        // the previous name standing.
        if (result == -EADDRINUSE) sAuthClient->GetLastProcessName(sProcessForEADDRINUSE);
        return result;
    }
    *fd = result;
    return 0;
}
