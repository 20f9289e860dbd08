#include "XSocketUtils.h"

#include "XPlatform.h"
#include "XString.h"

XString* XSocketUtils::cDaemonPath = nullptr;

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
