#include "CNonPollingRouter.h"

#include <new>

#include "XDateTime.h"
#include "XPlatform.h"

CRouter* CNonPollingRouter::Alloc() {
    CRouter* router = new (std::nothrow) CNonPollingRouter;
    XThrowIfNULL(router);
    return router;
}

void CNonPollingRouter::IRouter(CNodeList* list, RProbeTypeID type) {
    CRouter::IRouter(list, type);
    // The timer never runs; it stays off so that nothing reads this
    // device as one being polled.
    SetPollingEnabled(FALSE);
    itsNextCheck = XTickCount();
}

void CNonPollingRouter::Poll() {
    if (GetStatus() != kNodeUnknown) ResetStatusUnknown();
    if (RTickCount::IsPast(itsNextCheck)) {
        CheckNameResolver();
        UpdateFakeLink();
        itsNextCheck = XTickCount() + kCheckTicks;
    }
}

UInt32 CNonPollingRouter::GetWakeTick(UInt32) const {
    // The tick after the check's deadline: the deadline itself is not yet
    // past.
    return itsNextCheck + 1;
}
