// The poll timer: one step per turn of the main loop, constant work, no
// allocation, one read of the tick clock.
#include "CPktTimer.h"

#include "CNodeList.h"

namespace {

// Seconds as ticks, never below `floor` (negative settings included).
UInt32 SecondsToTicks(SInt16 seconds, UInt32 floor) {
    SInt32 ticks = SInt32(seconds) * 60;
    return ticks < SInt32(floor) ? floor : UInt32(ticks);
}

}  // namespace

void CPktTimer::IPktTimer(SInt16 seconds) {
    SetPollInterval(seconds);
    itsMaxReqs = 3;
    itsMinTimeout = 180;
    itsTimeout = 180;
    itsPollStart = XDateTime();
    state = POLL_NOW_STATE;
    itsRetryCount = 0;
    itsLastSendTime = 0;
    itsNextPollTime = 0;
    itsPreciseTiming = FALSE;
    MarkStalls(XTickCount());
}

void CPktTimer::MarkStalls(UInt32 now) {
    lastTickCount = now;
    if (itsSharedStalls) itsStallMark = itsSharedStalls->itsTotal;
}

UInt32 CPktTimer::TakeStall(UInt32 now) {
    UInt32 stall = 0;
    if (itsSharedStalls) {
        // Only gaps of more than 90 ticks between the list's turns were
        // counted; what came before this timer joined or last ran is not
        // its own.
        stall = itsSharedStalls->itsTotal - itsStallMark;
        itsStallMark = itsSharedStalls->itsTotal;
    } else {
        // A plain "now >= lastTickCount" would fail for good once the count
        // wraps; a step back (never expected) is taken as no time passing.
        SInt32 gap = SInt32(now - lastTickCount);
        if (gap > SInt32(kStallTicks)) stall = UInt32(gap);
    }
    lastTickCount = now;
    return itsPreciseTiming ? 0 : stall;
}

void CPktTimer::ShareLoopStalls(const RLoopStalls* stalls) {
    itsSharedStalls = stalls;
    MarkStalls(XTickCount());
}

UInt32 CPktTimer::GetWakeTick(UInt32 now) const {
    switch (state) {
        case POLL_STATE:
            return itsLastSendTime + itsTimeout;
        case WAIT_STATE:
        case DISABLED_STATE: {
            if (itsNextPollTime == 0) return now;
            // A shared stall not yet taken moves the next cycle when the
            // timer next runs.
            UInt32 pending = itsSharedStalls && !itsPreciseTiming ? itsSharedStalls->itsTotal - itsStallMark : 0;
            return Deadline(itsNextPollTime + pending);
        }
        default:
            return now;
    }
}

Boolean CPktTimer::IsDue(UInt32 now) const {
    return itsNextPollTime == 0 || SInt32(now - itsNextPollTime) >= 0;
}

SInt16 CPktTimer::StartCycle(UInt32 now) {
    itsRetryCount = 1;
    state = POLL_STATE;
    itsNextPollTime = Deadline(now + itsPollInterval);
    itsLastSendTime = now;
    itsPollStart = XDateTime(XDateTime::kNow);
    return kTimerSend;
}

SInt16 CPktTimer::PollTimer() {
    UInt32 now = XTickCount();
    UInt32 stall = TakeStall(now);
    // A cycle that is due at once stays due at once; any other deadline
    // moves with the stall, so the devices keep their spacing.
    if (stall != 0 && itsNextPollTime != 0) itsNextPollTime = Deadline(itsNextPollTime + stall);

    switch (state) {
        case POLL_STATE:
            // The send time is not moved by a stall: a request whose time
            // ran out meanwhile has timed out.
            if (SInt32(now - itsLastSendTime) < SInt32(itsTimeout)) return kTimerWaiting;
            if (itsRetryCount < itsMaxReqs) {
                itsLastSendTime = now;
                itsRetryCount += 1;
                return kTimerSend;
            }
            state = WAIT_STATE;
            return kTimerFailed;
        case POLL_NOW_STATE:
            itsNextPollTime = 0;
            return StartCycle(now);
        case WAIT_STATE:
            if (!IsDue(now)) return kTimerIdle;
            return StartCycle(now);
        case DISABLED_STATE:
            if (!IsDue(now)) return kTimerIdle;
            itsNextPollTime = Deadline(now + itsPollInterval);
            return kTimerDisabledInterval;
        default:
            XImpossible();
    }
}

void CPktTimer::ResetTimer() {
    if (state != POLL_STATE) return;
    state = WAIT_STATE;
    Changed();
}

SInt16 CPktTimer::GetRetryCount() const {
    XAssert(state == POLL_STATE);
    return SInt16(itsRetryCount - 1);
}

void CPktTimer::SetPollInterval(SInt16 seconds) { itsPollInterval = SecondsToTicks(seconds, 60); }

void CPktTimer::SetMaxReqs(SInt16 reqs) {
    XAssert(reqs > 0);
    itsMaxReqs = reqs;
}

void CPktTimer::SetTimeout(SInt16 seconds) {
    itsTimeout = SecondsToTicks(seconds, itsMinTimeout);
    Changed();
}

void CPktTimer::SetMinTimeout(SInt16 seconds) {
    itsMinTimeout = SecondsToTicks(seconds, 60);
    itsTimeout = itsMinTimeout;
    Changed();
}

void CPktTimer::SetNextPollTime(SInt32 ticks) {
    XAssert(ticks >= 0);
    UInt32 now = XTickCount();
    if (ticks == 0) {
        state = POLL_NOW_STATE;
    } else {
        state = WAIT_STATE;
        // A whole number of intervals leaves the device due at once.
        UInt32 rest = UInt32(ticks) % itsPollInterval;
        itsNextPollTime = rest == 0 ? 0 : Deadline(now + rest);
    }
    MarkStalls(now);
    Changed();
}

void CPktTimer::SetPreciseTiming(Boolean on) {
    itsPreciseTiming = on;
    MarkStalls(XTickCount());
}

void CPktTimer::SetPollingEnabled(Boolean on) {
    if (on && state == DISABLED_STATE)
        state = POLL_NOW_STATE;
    else if (!on && state != DISABLED_STATE)
        state = DISABLED_STATE;
    else
        return;
    Changed();
}
