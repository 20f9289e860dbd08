// The poll timer of one device: decides, on every turn of the main loop,
// whether the device sends a request now, keeps waiting for a reply, gives
// up on the cycle or only notes that polling is off.
//
// The device owns its timer. All times are ticks (60 a second) of the one
// tick counter; every comparison of two tick counts is made on their
// signed difference, so the 32-bit count may wrap while a device is being
// polled (it does after about 828 days).
//
// PollTimer results:
//     0  nothing to do
//     1  send a request now; GetRetryCount is 0 for the first of a cycle,
//        1, 2 ... for re-sends
//     2  a request is outstanding and its time-out has not run out
//     3  the last request of the cycle timed out and none is left
//     4  polling is off and one more poll interval has passed
//
// The interval runs from the start of one cycle to the start of the next.
// When more than 90 ticks pass between two calls (the loop stalled), the
// next cycle moves later by the whole gap, so the devices of a map keep
// their relative poll times; precise timing turns that off. A tick count
// that went back counts as no time at all.
//
// A timer of a device on a node list does not measure stalls itself: it
// shares the list's count of stalled ticks (ShareLoopStalls) and, when it
// runs, takes the part of it that came since it last ran, so it need not
// run on every turn. Its change hook tells the owner whenever a setting or
// a reply may have brought the next due tick earlier (GetWakeTick).
//
// Bad arguments (a non-positive request count, negative ticks,
// GetRetryCount outside a cycle) are programming errors: assertions.
#pragma once

#include "CObject.h"
#include "XDateTime.h"

struct RLoopStalls;

class CPktTimer : public CObject {
public:
    enum : SInt16 {
        WAIT_STATE = 0,      // no request outstanding; next cycle at itsNextPollTime
        POLL_STATE = 1,      // request number itsRetryCount is outstanding
        POLL_NOW_STATE = 2,  // the next PollTimer starts a cycle
        DISABLED_STATE = 3   // polling off; only each passing interval is told
    };
    enum : SInt16 {
        kTimerIdle = 0,
        kTimerSend = 1,
        kTimerWaiting = 2,
        kTimerFailed = 3,
        kTimerDisabledInterval = 4
    };
    // A loop stall longer than this moves the next cycle.
    static constexpr UInt32 kStallTicks = 90;

    // Interval of `seconds` (at least one), 3 requests of 3 seconds each,
    // due on the first PollTimer.
    void IPktTimer(SInt16 seconds);

    SInt16 PollTimer();
    // A reply was accepted: a running cycle ends; otherwise nothing.
    void ResetTimer();

    SInt16 GetCurrentState() const { return state; }
    // The number of re-sends before the outstanding request: 0 for the
    // first of a cycle. Only while a cycle runs.
    SInt16 GetRetryCount() const;

    SInt16 GetPollInterval() const { return SInt16(itsPollInterval / 60); }
    // Below one second becomes one second.
    void SetPollInterval(SInt16 seconds);
    SInt16 GetMaxReqs() const { return itsMaxReqs; }
    void SetMaxReqs(SInt16 reqs);
    SInt16 GetTimeout() const { return SInt16(itsTimeout / 60); }
    // Never below the minimum time-out.
    void SetTimeout(SInt16 seconds);
    SInt16 GetMinTimeout() const { return SInt16(itsMinTimeout / 60); }
    // At least one second; the time-out becomes the new minimum.
    void SetMinTimeout(SInt16 seconds);

    // 0: a cycle starts on the next PollTimer; otherwise the next cycle is
    // due `ticks` modulo the interval from now. Either way a running cycle
    // is dropped without result 3, and a disabled timer is enabled.
    void SetNextPollTime(SInt32 ticks);
    void SetPreciseTiming(Boolean on);
    // Off drops a running cycle without result 3; on makes the timer due.
    void SetPollingEnabled(Boolean on);
    Boolean IsPollingEnabled() const { return state != DISABLED_STATE; }
    // When the current (or last) cycle started; invalid before the first.
    XDateTime GetPollStart() const { return itsPollStart; }

    // For tests and the device's printouts.
    UInt32 GetNextPollTime() const { return itsNextPollTime; }

    // The earliest tick at which PollTimer can give a result other than 0
    // or 2 (now when that is at once). A stall not yet taken can only make
    // the true tick later.
    UInt32 GetWakeTick(UInt32 now) const;
    // Stalls are measured by the owner of `stalls` from now on (NULL: by
    // the timer itself again).
    void ShareLoopStalls(const RLoopStalls* stalls);
    typedef void (*ChangeHook)(void* data);
    void SetChangeHook(ChangeHook hook, void* data) {
        itsChangeHook = hook;
        itsChangeData = data;
    }

protected:
    ~CPktTimer() override = default;

private:
    // True once the next cycle is due; 0 means due at once.
    Boolean IsDue(UInt32 now) const;
    // A deadline of 0 would read as "due at once": one tick later instead.
    static UInt32 Deadline(UInt32 tick) { return tick == 0 ? 1 : tick; }
    SInt16 StartCycle(UInt32 now);
    // The stalled ticks to move the next cycle by, taken once.
    UInt32 TakeStall(UInt32 now);
    void MarkStalls(UInt32 now);
    void Changed() {
        if (itsChangeHook) itsChangeHook(itsChangeData);
    }

    UInt32 itsPollInterval = 60;
    UInt32 itsLastSendTime = 0;
    UInt32 itsNextPollTime = 0;
    UInt32 itsTimeout = 180;
    UInt32 itsMinTimeout = 180;
    UInt32 lastTickCount = 0;
    XDateTime itsPollStart;
    SInt16 itsMaxReqs = 3;
    SInt16 state = POLL_NOW_STATE;
    SInt16 itsRetryCount = 0;
    Boolean itsPreciseTiming = FALSE;
    const RLoopStalls* itsSharedStalls = nullptr;
    UInt32 itsStallMark = 0;
    ChangeHook itsChangeHook = nullptr;
    void* itsChangeData = nullptr;
};
