/*
 * Makes a device that joins its map like other routers and then has polling switched off.
 */
#include "CNonPollingRouter.h"

#include <new>

CRouter* CNonPollingRouter::Alloc() {
    CRouter* router = new (std::nothrow) CNonPollingRouter;
    XThrowIfNULL(router);
    return router;
}

void CNonPollingRouter::IRouter(CNodeList* list, RProbeTypeID type) {
    CRouter::IRouter(list, type);
    SetPollingEnabled(FALSE);
}
