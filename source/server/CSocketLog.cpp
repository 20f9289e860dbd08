/*
 * Forwards debug output to the dispatcher's log as "dbug", dropping it without a dispatcher.
 */
#include "CSocketLog.h"

#include "CInternetDispatcher.h"

void CSocketLogDispatcher::VPrintf(const char* format, const UPrintf::ArgList& args) {
    if (gInternetDispatcher) gInternetDispatcher->CustomLogVPrintf("dbug"_p, format, args);
}
