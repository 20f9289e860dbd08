// The shared privileged-helper client and the helper's location.
#include "XSocketUtils.h"

#include <cerrno>
#include <cstring>

#include "RAuthSocketClient.h"
#include "XPlatform.h"
#include "XString.h"

XString* XSocketUtils::cDaemonPath = nullptr;

namespace {
RAuthSocketClient* sAuthClient = nullptr;
Str255 sProcessForEADDRINUSE = {0};
}  // namespace

// ---------------------------------------------------------------------------
// Where the helper is

void XSocketUtils::GetAuthDaemonPathName(XString* fullPath) {
    XAssert(fullPath);
    if (cDaemonPath)
        *fullPath = *cDaemonPath;
    else
        *fullPath = XString("/usr/local/bin/topowatcherauthd");
}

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
    memcpy(name, sProcessForEADDRINUSE, size_t(sProcessForEADDRINUSE[0]) + 1);
}

RAuthSocketClient* XSocketUtils::GetAuthClient() { return sAuthClient; }

// ---------------------------------------------------------------------------
// Privileged sockets

SInt32 XSocketUtils::OpenPrivilegedICMP(SInt32* fd) { return OpenPrivileged("icmp", 0, fd); }

SInt32 XSocketUtils::OpenPrivilegedUDP(UInt16 port, SInt32* fd) { return OpenPrivileged("udp", port, fd); }

SInt32 XSocketUtils::OpenPrivilegedTCP(UInt16 port, SInt32* fd) { return OpenPrivileged("tcp", port, fd); }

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
        if (result == -EADDRINUSE) sAuthClient->GetLastProcessName(sProcessForEADDRINUSE);
        return result;
    }
    *fd = result;
    return 0;
}
