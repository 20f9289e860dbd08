// How often a long operation's steps do something costly: draw its
// progress bar, or pump the events to look for the user's cancel. A map
// file steps once a record, tens of thousands of times in a few hundred
// milliseconds; doing either at every step cost a fifth of the open.
//
// Due is TRUE at the first call and then once `ticks` ticks have passed
// since the last TRUE; Restart makes the next call due again.
#pragma once

#include "XDateTime.h"
#include "XTypes.h"

struct RStepPace {
    // A bar is drawn at most 30 times a second, and the cancel looked for
    // 15 times a second: the user sees neither wait.
    enum : UInt32 { kDrawTicks = 2, kCancelLookTicks = 4 };

    UInt32 last = 0;
    Boolean started = FALSE;

    Boolean Due(UInt32 ticks) {
        const UInt32 now = XTickCount();
        if (started && now - last < ticks) return FALSE;
        started = TRUE;
        last = now;
        return TRUE;
    }
    void Restart() { started = FALSE; }
};
