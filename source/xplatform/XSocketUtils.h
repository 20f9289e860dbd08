// The privileged helper's client services: where the helper lives, one
// shared client of it, and the privileged sockets it opens.
//
// Neither program runs with privileges; raw ICMP sockets and UDP and TCP
// sockets on ports 1 to 1024 come from the helper topowatcherauthd, which
// opens them and passes the descriptors back (see RAuthSocketClient). The
// shared client is made at the first need and lives until StopAuthDaemon.
//
// The OpenPrivileged entries are what the platform sockets' own
// OpenPrivileged operations (XSocketICMP, XSocketUDP, XSocketTCP) call: 0
// with a descriptor the caller then owns, -1 when there is no helper or
// its reply was unusable, or minus the system error number of the
// helper's failure (minus EADDRINUSE also records the port's owner for
// GetProcessNameForEADDRINUSE). Nothing here throws.
#pragma once

#include "XTypes.h"

class RAuthSocketClient;
class XString;

class XSocketUtils {
public:
    // The first of: the path set by SetAuthDaemonPathName; in a program
    // that has a bundle folder, "topowatcherauthd" there, restored first
    // from a lone "topowatcherauthd.bak" beside it; the installed helper
    // "/usr/local/bin/topowatcherauthd".
    static void GetAuthDaemonPathName(XString* fullPath);
    // Replaces the path with a copy (the daemon's configuration names it).
    static void SetAuthDaemonPathName(const XString* fullPath);
    static void SetAuthDaemonPathName(const char* fullPath);
    // The folder that stands in for the application's bundle (the GUI's:
    // the folder of its own program file); NULL for none, as in the
    // daemon, which finds its helper through its configuration.
    static void SetBundleFolder(const char* folder);
    // The folder of the running program file (/proc/self/exe); empty when
    // it cannot be read.
    static void GetProgramFolder(XString* folder);

    // Makes the shared client and starts the helper (allowing it to run
    // without its privileges); nothing when the client exists. A failure
    // leaves no client and is logged.
    static void StartAuthDaemon();
    // Ends the shared client: the helper sees end of input and ends, and
    // the client waits for it.
    static void StopAuthDaemon();
    // Starts the client when needed; true when the helper holds its
    // privileges.
    static Boolean IsAuthDaemonBlessed();
    // Starts the client when needed. Without one: the missing-helper text
    // in `message` and -1. Else an empty message and the client's
    // AuthorizeNow (0 success, -2 helper not running, else the failure).
    static SInt32 BlessAuthDaemon(XString* message);
    // The owner of the port of the last request refused as in use.
    static void GetProcessNameForEADDRINUSE(unsigned char* name);

    static SInt32 OpenPrivilegedICMP(SInt32* fd);
    static SInt32 OpenPrivilegedUDP(UInt16 port, SInt32* fd);
    static SInt32 OpenPrivilegedTCP(UInt16 port, SInt32* fd);

    // The shared client, or NULL (for tests).
    static RAuthSocketClient* GetAuthClient();

private:
    static SInt32 OpenPrivileged(const char* kind, UInt16 port, SInt32* fd);

    static XString* cDaemonPath;
    static XString* cBundleFolder;
};
