// Keeps an outside watchdog from taking the program for hung: made at
// start-up, polled at the end of every application poll, disposed first
// at exit. A watchdog is looked for once, when the timer is made; one
// started later is never found.
//
// Schedule: the first poll after the timer is made re-arms the watchdog
// with a time-out of 300 seconds, then every 3600 ticks (a minute); a
// normal exit disarms it (time-out 0), so only a crash or a hang leaves
// it armed. A failed re-arm is not reported: the next comes a minute
// later.
//
// The watchdog here is the service manager that started the program with
// a watchdog (systemd's NOTIFY_SOCKET; none by default): re-arming sends
// "WATCHDOG=1", whose time-out is the one the service is configured with
// (WatchdogSec=300 keeps this schedule), and disarming sends
// "STOPPING=1", which tells the manager the program is ending on purpose.
// Without a manager the timer counts as active and every re-arm answers
// kErrNoWatchdog without sending.
#pragma once

#include "CObject.h"

class CWatchDogTimer : public CObject {
public:
    enum : SInt32 { kTimeOutSeconds = 300, kRearmTicks = 3600, kErrNoWatchdog = -1716 };

    void IWatchDogTimer();
    void Poll();
    void Dispose() override;

    Boolean IsActive() const { return itsActive; }

    // The glue to the watchdog: found (0) or not at all; a time-out sent
    // (0 disarms), or why not.
    static SInt32 InitializeWatchdog();
    static SInt32 SetWatchdog(SInt32 seconds);

protected:
    ~CWatchDogTimer() override = default;

    UInt32 itsNextRearm = 0;
    Boolean itsActive = FALSE;
};
