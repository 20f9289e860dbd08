/*
 * Decides when a device is due for another name or address lookup, comparing the time since the
 * last check with the answer's TTL and a floor.
 */
#include "CNameResolutionTimer.h"

#include "CNameResolutionTaskList.h"
#include "XDateTime.h"

void CNameResolutionTimer::INameResolutionTimer() {
    itsTTL = 0;
    itsLastCheck = 0;
    itsQueryHint = kNameQueryName;
}

void CNameResolutionTimer::CopyTimer(const CNameResolutionTimer* timer) {
    XAssert(timer);
    itsTTL = timer->itsTTL;
    itsLastCheck = timer->itsLastCheck;
    itsQueryHint = timer->itsQueryHint;
}

Boolean CNameResolutionTimer::IsTimeToCheck() {
    SInt32 ticks = gNameResolverTasks ? gNameResolverTasks->GetMinDNSCheckTicks()
                                      : CNameResolutionTaskList::kDefaultMinDNSCheckTicks;
    UInt32 floor = UInt32(ticks / 60);
    // Ticks are sixtieths of a second: the default 1800 gives 30, which becomes 120 here.
    if (floor < 120) floor = 120;
    UInt32 interval = itsTTL > floor ? itsTTL : floor;
    XDateTime now(XDateTime::kNow);
    if (now.DifferenceInSeconds(XDateTime(itsLastCheck)) <= interval) return FALSE;
    // Restarting the period here makes an immediate second call return FALSE.
    itsLastCheck = now.GetSeconds();
    return TRUE;
}

void CNameResolutionTimer::UpdateTimeToCheck() { itsLastCheck = XDateTime(XDateTime::kNow).GetSeconds(); }
