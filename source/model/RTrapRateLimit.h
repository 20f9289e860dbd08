// The budget of trap event lines per source: whoever can send UDP to a trap
// port could otherwise write the event logs at line rate.
//
// Each source (the datagram's real IPv4 source, not the agent address the
// trap claims) may log at most its per-second count of traps in any
// one-second window of the tick clock (60 ticks, starting with the source's
// first trap after the last window ended); Admit answers false for the
// rest and counts them for that source. TakeSuppressed hands the counts
// over (sorted by address) and starts afresh. The table holds at most
// kMaxSources sources: a source beyond them, while every one of them is
// still inside its window or has traps suppressed, shares one budget with
// all other such sources, reported as source 0 ("other sources"). So a
// flood of forged source addresses is bounded too, and the memory never
// grows with what a peer sends. Tick arithmetic is wrap-safe. Owned by
// value by the trap dispatcher; main thread only.
#pragma once

#include <unordered_map>
#include <vector>

#include "XTypes.h"

class RTrapRateLimit {
public:
    enum : UInt32 { kDefaultPerSecond = 100, kWindowTicks = 60, kMaxSources = 1024, kOtherSources = 0 };

    struct Suppressed {
        UInt32 source;  // kOtherSources for the shared budget
        UInt32 count;
        bool operator==(const Suppressed&) const = default;
    };

    // 0 takes the default.
    explicit RTrapRateLimit(UInt32 perSecond = kDefaultPerSecond) { SetPerSecond(perSecond); }
    void SetPerSecond(UInt32 perSecond) { itsPerSecond = perSecond != 0 ? perSecond : UInt32(kDefaultPerSecond); }
    UInt32 GetPerSecond() const { return itsPerSecond; }

    // Whether a trap from `source` that arrives at tick `now` may write its
    // line; false counts it as suppressed.
    Boolean Admit(UInt32 source, UInt32 now);
    // The suppressed counts since the last call, by source, ascending
    // (the other sources, 0, first); the counts start again at 0.
    std::vector<Suppressed> TakeSuppressed();
    SInt32 GetSourceCount() const { return SInt32(itsSources.size()); }

private:
    struct Budget {
        UInt32 windowStart = 0;
        UInt32 inWindow = 0;
        UInt32 suppressed = 0;
    };
    Boolean Spend(Budget& budget, UInt32 now);
    // Drops the sources whose window is over and that have nothing
    // suppressed to report.
    void DropIdle(UInt32 now);

    UInt32 itsPerSecond = kDefaultPerSecond;
    std::unordered_map<UInt32, Budget> itsSources;
    Budget itsOthers;
};
