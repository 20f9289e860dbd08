// The CAMar device kind as the threshold test sees it: the load figures of
// its last reply. The CAMar probe fills them from its replies; until it
// lands they hold what was set here (all 0 at creation: nothing reached).
#pragma once

#include "CRouter.h"

class CNEDRouter : public CRouter {
public:
    // Bytes of free memory.
    UInt16 GetMemLeft() const { return itsMemLeft; }
    // Percent of time in interrupts.
    SInt16 GetIntPct() const { return itsIntPct; }
    SInt16 GetSTR() const { return itsSTR; }
    // Percent busy.
    SInt16 GetBusyPct() const { return itsBusyPct; }
    UInt16 GetSwitches() const { return itsSwitches; }
    void SetLoad(UInt16 memLeft, SInt16 intPct, SInt16 str, SInt16 busyPct, UInt16 switches) {
        itsMemLeft = memLeft;
        itsIntPct = intPct;
        itsSTR = str;
        itsBusyPct = busyPct;
        itsSwitches = switches;
    }

protected:
    ~CNEDRouter() override = default;

private:
    UInt16 itsMemLeft = 0;
    SInt16 itsIntPct = 0;
    SInt16 itsSTR = 0;
    SInt16 itsBusyPct = 0;
    UInt16 itsSwitches = 0;
};
