// The watchdog timer and its glue to the service manager.
#include "CWatchDogTimer.h"

#include "XDateTime.h"
#include "XServiceNotify.h"

namespace {

// Whether a service manager was found when the timer was made.
Boolean sHasWatchdog = FALSE;

}  // namespace

// ---------------------------------------------------------------------------
// The glue

SInt32 CWatchDogTimer::InitializeWatchdog() {
    // No watchdog is no error: the timer runs and sends nothing.
    sHasWatchdog = XServiceNotify::HasManager();
    return 0;
}

SInt32 CWatchDogTimer::SetWatchdog(SInt32 seconds) {
    if (!sHasWatchdog) return kErrNoWatchdog;
    const SInt32 err = XServiceNotify::Notify(seconds > 0 ? "WATCHDOG=1" : "STOPPING=1");
    return err == XServiceNotify::kErrNoManager ? SInt32(kErrNoWatchdog) : err;
}

// ---------------------------------------------------------------------------
// The timer

void CWatchDogTimer::IWatchDogTimer() {
    itsActive = InitializeWatchdog() == 0;
    // The first poll re-arms at once.
    itsNextRearm = RTickCount::GetCurrentTickCount();
}

void CWatchDogTimer::Poll() {
    if (!RTickCount::IsPast(itsNextRearm)) return;
    if (itsActive) (void)SetWatchdog(kTimeOutSeconds);
    itsNextRearm = RTickCount::GetCurrentTickCount() + kRearmTicks;
}

void CWatchDogTimer::Dispose() {
    if (itsActive) (void)SetWatchdog(0);
    CObject::Dispose();
}
