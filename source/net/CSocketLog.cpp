/*
 * Passes each formatted socket line on as a debug event line.
 */
#include "CSocketLog.h"

#include "UServerLog.h"

void CSocketLogDispatcher::VPrintf(const char* format, const UPrintf::ArgList& args) {
    UServerLog::VPrintf("dbug"_p, format, args);
}
