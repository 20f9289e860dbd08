/*
 * Passes the map to both dispatchers' dependency calls, packets first, then traps.
 */
#include "CInternet.h"
#include "CPktDispatcher.h"
#include "CTrapDispatcher.h"

void CInternet::DependOnDispatchers() {
    CPktDispatcher::DependsOnPktInfo(this);
    CTrapDispatcher::DependsOnTrapInfo(this);
}
