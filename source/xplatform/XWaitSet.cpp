#include "XWaitSet.h"

#include <cerrno>

#include "XDateTime.h"
#include "XPlatform.h"

namespace {

XWaitSet::PollFunction sPoll = nullptr;

}  // namespace

UInt32 XWaitSet::cWaitNumber = 1;

// ---------------------------------------------------------------------------
// What the last wait saw

Boolean XReadiness::IsKnown() const { return itsWait == XWaitSet::GetWaitNumber(); }

Boolean XReadiness::Shows(short events) const { return !IsKnown() || (itsEvents & events) != 0; }

void XReadiness::Clear(short events) {
    if (IsKnown()) itsEvents = short(itsEvents & ~events);
}

// ---------------------------------------------------------------------------
// The wait

XWaitSet::XWaitSet(UInt32 now, UInt32 longestTicks) : itsNow(now), itsTicks(longestTicks) {}

void XWaitSet::Reset(UInt32 now, UInt32 longestTicks) {
    itsNow = now;
    itsTicks = longestTicks;
    itsFds.clear();
    itsReadiness.clear();
}

void XWaitSet::AddDescriptor(int fd, short events, XReadiness* readiness) {
    if (fd < 0) return;
    itsFds.push_back({fd, events, 0});
    itsReadiness.push_back(readiness);
}

void XWaitSet::WakeAt(UInt32 tick) {
    SInt32 ahead = SInt32(tick - itsNow);
    if (ahead <= 0) {
        itsTicks = 0;
        return;
    }
    if (UInt32(ahead) < itsTicks) itsTicks = UInt32(ahead);
}

void XWaitSet::WakePast(UInt32 tick) {
    // 0 is "due at once" to RTickCount::IsPast, except at tick 0 itself.
    if (tick == 0 && itsNow != 0)
        WakeNow();
    else
        WakeAt(tick + 1);
}

int XWaitSet::GetTimeoutMilliseconds() const {
    if (itsTicks == 0) return 0;
    UInt64 ns = XNanosecondsUntilTick(itsNow + itsTicks);
    // Rounded up: a wait that ends before the tick only turns the loop
    // once more for nothing.
    return int((ns + 999999) / 1000000);
}

int XWaitSet::Wait() { return PollFor(GetTimeoutMilliseconds()); }

int XWaitSet::Look() { return PollFor(0); }

int XWaitSet::PollFor(int timeout) {
    PollFunction function = sPoll ? sPoll : [](pollfd* fds, nfds_t count, int ms) { return poll(fds, count, ms); };
    int ready = function(itsFds.data(), nfds_t(itsFds.size()), timeout);
    int error = errno;
    // What earlier waits saw is stale from now on, also when this one
    // fails and records nothing.
    ForgetReadiness();
    if (ready < 0) {
        if (error == EINTR) return 0;
        XThrow(error);
    }
    for (size_t i = 0; i < itsFds.size(); ++i) {
        if (XReadiness* r = itsReadiness[i]) {
            r->itsWait = cWaitNumber;
            r->itsEvents = itsFds[i].revents;
        }
    }
    return ready;
}

void XWaitSet::ForgetReadiness() {
    if (++cWaitNumber == 0) cWaitNumber = 1;
}

XWaitSet::PollFunction XWaitSet::SetPollFunction(PollFunction function) {
    PollFunction previous = sPoll;
    sPoll = function;
    return previous;
}
