// What the web server's fuzz targets share: the program's own resources (the
// built-in web folders), users-and-groups tables that start empty, a server
// that admits every address, and a web connection that counts as connected
// without a socket, fed and read in the process.
#pragma once

#include <unistd.h>

#include "CStreamAccessList.h"
#include "CStreamServer.h"
#include "CWebConnection.h"
#include "FuzzSupport.h"
#include "XPlatform.h"
#include "XPrefsReader.h"

namespace tqfuzz {

// The users-and-groups tables start empty.
class NoPrefs : public XPrefsReader {
public:
    Boolean GetPrefBoolean(SInt16) override { return FALSE; }
    void GetPrefString(SInt16, unsigned char* text) override { text[0] = 0; }
    Handle GetPrefHandle(SInt16) override { return nullptr; }
    void SetPrefHandle(SInt16, Handle) override {}
};

// A connection that counts as connected without a socket.
class FuzzWebConnection : public CWebConnection {
public:
    void MarkConnected() { itsState = kStreamConnected; }

protected:
    ~FuzzWebConnection() override = default;
};

// The built-in pages are the program's resources, found through its own
// path.
inline void UseProgramResources() {
    static char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) Finding("the program's path");
    exe[n] = '\0';
    const char* argv[] = {exe};
    XPlatformParseArguments(1, argv);
}

// A stream server whose list admits every address.
inline CStreamServer* MakeOpenServer() {
    CStreamServer* server = New<CStreamServer>(&CStreamServer::IStreamServer);
    server->GetServerAccessList()->EmptyContents();
    server->GetServerAccessList()->AddPermission(kAllow, "*.*.*.*"_p);
    return server;
}

}  // namespace tqfuzz
