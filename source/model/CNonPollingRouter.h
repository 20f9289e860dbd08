// The device kind of a device that is drawn on a map but never polled: the
// kind of the non-polling and local probe types, and of every probe type
// whose own device kind is not in this program.
//
// It sends nothing and keeps no poll timer running: from its first poll on
// its status is unknown (a device that was anything else is reset to
// unknown, with the unknown broadcasts). Every 600 ticks it still asks its
// name resolver whether a lookup is due and brings its placeholder link to
// the network of its present address, so a device whose address moves is
// drawn on its new network within ten seconds. The node list wakes it at
// those checks only. Main thread only; nothing fails.
#pragma once

#include "CRouter.h"

class CNonPollingRouter : public CRouter {
public:
    // Ticks between two name checks.
    static constexpr UInt32 kCheckTicks = 600;

    // A new, uninitialised device of this kind (the registered allocator).
    static CRouter* Alloc();
    // The first check falls due at once.
    void IRouter(CNodeList* list, RProbeTypeID type) override;
    void Poll() override;
    UInt32 GetWakeTick(UInt32 now) const override;

    UInt32 GetNextCheckTick() const { return itsNextCheck; }

protected:
    ~CNonPollingRouter() override = default;

private:
    UInt32 itsNextCheck = 0;
};
