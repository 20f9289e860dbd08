// For the fuzz targets of the log-in paths: a tick clock that only the
// target moves, started afresh with a new record of failed log-ins for
// every input, and the wait that the failures so far call for, reckoned
// here on its own (none for the first three, then 1 s doubling to 60 s)
// so that the servers' record is checked against it.
#pragma once

#include "CLoginFailures.h"
#include "XDateTime.h"

namespace tqfuzz {

class LoginClock {
public:
    // Tick 0 and a new, empty record.
    static void Restart() {
        CLoginFailures::DisposeGlobal();
        cTick = 0;
        XSetTickClock(Clock);
        XTickCount();
        CLoginFailures::MakeGlobal();
    }
    static void MoveTo(UInt32 tick) {
        cTick += UInt32(tick - XTickCount());
        XTickCount();
    }
    // As a stream connection does: while the connection's input waits for
    // a tick, the clock moves there; else one tick passes.
    static void WaitFor(UInt32 ready) {
        if (ready != 0 && static_cast<SInt32>(XTickCount() - ready) < 0)
            MoveTo(ready);
        else
            MoveTo(XTickCount() + 1);
    }
    // A credential looked at now, after so many failures, the last at the
    // tick, comes sooner than the wait allows.
    static Boolean TooSoon(SInt32 failures, UInt32 lastFailure) {
        return XTickCount() - lastFailure < ExpectedWait(failures);
    }
    static UInt32 ExpectedWait(SInt32 failures) {
        if (failures < 3) return 0;
        UInt32 wait = 60;
        for (SInt32 n = 3; n < failures && wait < 3600; n++) wait *= 2;
        return wait < 3600 ? wait : 3600;
    }

private:
    static UInt64 Clock() {
        return 1000000000000ull + cTick / 60 * 1000000000ull + (cTick % 60 * 1000000000ull + 59) / 60;
    }
    static inline UInt64 cTick = 0;
};

}  // namespace tqfuzz
