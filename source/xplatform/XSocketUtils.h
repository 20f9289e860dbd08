// The privileged helper's client services. Only where the helper lives,
// so far.
#pragma once

#include "XTypes.h"

class XString;

class XSocketUtils {
public:
    // The path set by SetAuthDaemonPathName, else the installed helper
    // "/usr/local/bin/topowatcherauthd".
    static void GetAuthDaemonPathName(XString* fullPath);
    // Replaces the path with a copy (the daemon's configuration names it).
    static void SetAuthDaemonPathName(const XString* fullPath);
    static void SetAuthDaemonPathName(const char* fullPath);

private:
    static XString* cDaemonPath;
};
