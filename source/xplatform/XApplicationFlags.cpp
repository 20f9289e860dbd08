/*
 * Defines the starting values of the flags both programs share.
 */
#include "XApplicationFlags.h"

Boolean XApplicationFlags::cCanFail = TRUE;
Boolean XApplicationFlags::cCriticalOperation = FALSE;

UInt32 gDebugFlags = 0;
