// What the main loop waits for between two turns: descriptors that may
// become readable and the nearest tick at which some part has work.
//
// The loop makes one set per turn. Each part that can have work adds what
// it waits for: a descriptor (AddDescriptor: readable, or writable when
// asked, or an error or hang-up reported on it), a tick (WakeAt: work once the tick count has
// reached it; WakePast: once RTickCount::IsPast would say so), work at
// once (WakeNow), or, for a part that cannot tell, a short bound
// (WakeSoon). Wait then sleeps in poll() until a descriptor is ready, the
// nearest tick comes or a signal arrives, and never longer than the
// longest wait the set was made with. Work due now gives a wait of 0: it
// is never delayed by the set.
//
// A loop that waits by other means (the GUI's, in the window system's
// wait) looks at the set without waiting (Look) and hands its descriptors
// to that wait; the set's ticks tell it when a part has work next.
//
// The tick is turned into milliseconds against the tick clock itself, so
// the wait ends when the tick count has reached the tick, not a rounding
// before it. The poll call can be replaced for tests (SetPollFunction);
// the replacement is handed the time-out in milliseconds. Main thread only.
//
// What a wait found is kept for the turn that follows it: a descriptor
// added with an XReadiness has its ready events written there when the
// wait ends, and its reader asks before each system call, so a socket
// that nothing was sent to is not read, and a listener with no client
// waiting is not asked to accept. That answer holds until the next wait
// ends; a reader that found nothing (EAGAIN) clears it, so the socket is
// not read again in the same turn. A reader whose descriptor was not in
// the last wait reads as it always did.
#pragma once

#include <poll.h>

#include <vector>

#include "XTypes.h"

// The events the last wait saw on one descriptor, kept by the object
// that reads the descriptor. Only the main loop's wait writes it.
class XReadiness {
public:
    // Whether any of `events` may be there: true unless the last wait
    // watched the descriptor and saw none of them, or a read since found
    // them gone. POLLERR and POLLHUP are reported whether asked or not.
    Boolean Shows(short events) const;
    // A read found nothing for `events` (EAGAIN): they stay off until the
    // next wait sees them. Nothing when the last wait did not watch the
    // descriptor.
    void Clear(short events);
    // The last wait watched the descriptor.
    Boolean IsKnown() const;

private:
    friend class XWaitSet;
    UInt32 itsWait = 0;
    short itsEvents = 0;
};

class XWaitSet {
public:
    // A part that cannot tell whether it has work is looked at again
    // within this many ticks.
    static constexpr UInt32 kSoonTicks = 1;

    XWaitSet(UInt32 now, UInt32 longestTicks);
    // Empty again, for a wait made anew on every turn without allocating
    // its lists each time.
    void Reset(UInt32 now, UInt32 longestTicks);

    // Negative descriptors are ignored. events: POLLIN, POLLOUT or both.
    // readiness: where Wait leaves what it saw on the descriptor; it must
    // live until Wait returns.
    void AddDescriptor(int fd, short events = POLLIN, XReadiness* readiness = nullptr);
    void WakeAt(UInt32 tick);
    void WakePast(UInt32 tick);
    void WakeNow() { itsTicks = 0; }
    void WakeSoon() { WakeAt(itsNow + kSoonTicks); }

    UInt32 GetNow() const { return itsNow; }
    // The ticks the wait may last: 0 for work now.
    UInt32 GetWaitTicks() const { return itsTicks; }
    SInt32 GetDescriptorCount() const { return SInt32(itsFds.size()); }
    // The time-out Wait gives poll(), in milliseconds.
    int GetTimeoutMilliseconds() const;

    // The number of ready descriptors, 0 when the time ran out or a signal
    // ended the wait. Other failures of poll() are thrown as their error
    // number. Every XReadiness added is written, also when nothing was
    // ready; after a signal or a failure none is known.
    int Wait();
    // The same look without waiting, whatever the set's ticks: which
    // descriptors are ready now.
    int Look();
    // The descriptors added, with what is watched on each.
    const std::vector<pollfd>& GetDescriptors() const { return itsFds; }
    // Counts the waits that ended; an XReadiness holds the count of the
    // wait that wrote it. Never 0.
    static UInt32 GetWaitNumber() { return cWaitNumber; }
    // What the last wait saw is stale from now on: for a loop that waits
    // by other means and then reads sockets this set watched.
    static void ForgetReadiness();

    typedef int (*PollFunction)(pollfd* fds, nfds_t count, int timeoutMilliseconds);
    // NULL: poll() again. Returns the previous function.
    static PollFunction SetPollFunction(PollFunction function);

private:
    int PollFor(int timeoutMilliseconds);

    UInt32 itsNow;
    UInt32 itsTicks;
    std::vector<pollfd> itsFds;
    // Beside itsFds, one for one.
    std::vector<XReadiness*> itsReadiness;

    static UInt32 cWaitNumber;
};
