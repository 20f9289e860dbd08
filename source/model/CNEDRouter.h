// The CAMar device kind as the threshold test sees it: the load figures of
// its last reply. The CAMar probe fills them from its replies; until it
// lands they hold what was set here (all 0 at creation: nothing reached).
//
// A CAMar link's interface ID is its (negative) link type shifted left by
// 16 bits, or-ed with the link number.
#pragma once

#include "CRouter.h"

class CNEDRouter : public CRouter {
public:
    // The link label of a CAMar interface ID: the type character and the
    // link number in octal, at least two digits ("E07"). A type part that
    // is no CAMar link type prints the character '0'.
    static void LinkIDToString(SInt32 linkID, unsigned char* text);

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
