// The device kind of a device that is drawn on a map but never polled: the
// kind of the non-polling and local probe types, and of every probe type
// whose own device kind is not in this program.
//
// So far it switches its poll timer off when it joins its map, so it sends
// nothing and its status stays unknown; its periodic name checks and its
// placeholder link come with the non-polling kind's own behaviour.
#pragma once

#include "CRouter.h"

class CNonPollingRouter : public CRouter {
public:
    // A new, uninitialised device of this kind (the registered allocator).
    static CRouter* Alloc();
    void IRouter(CNodeList* list, RProbeTypeID type) override;

protected:
    ~CNonPollingRouter() override = default;
};
