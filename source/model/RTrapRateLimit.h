// The budgets of trap event lines: whoever can send UDP to a trap port
// could otherwise write the event logs at line rate, from one address or
// from many.
//
// Two budgets, both of which a trap's line must fit:
//
// Per source. Each source (the datagram's real IPv4 source, not the agent
// address the trap claims) may log at most its per-second count of traps
// in any one-second window of the tick clock (60 ticks, starting with the
// source's first trap after the last window ended); Admit answers
// kOverSourceLimit for the rest and counts them for that source.
// TakeSuppressed hands the counts over (sorted by address) and starts
// afresh. The table holds at most kMaxSources sources: a source beyond
// them, while every one of them is still inside its window or has traps
// suppressed, shares one budget with all other such sources, reported as
// source 0 ("other sources"). Idle sources are swept out at most once a
// tick, so a flood of new addresses costs no sweep per datagram.
//
// In all. Whatever the sources, at most the total per-second count of
// lines are admitted in any 60 ticks in a row (a sliding window, so no
// second that straddles two windows holds more). A trap within its
// source's budget but over this one is answered kOverTotalLimit; it is
// not charged to its source. TakeSuppressedInAll hands over how many
// there were and from how many distinct sources (counted exactly up to
// kMaxCountedSources, beyond which only "more" is known), and starts
// afresh. Both bounds may be set smaller (Bounds), for tests.
//
// So a flood of forged source addresses is bounded too, and the memory
// never grows with what a peer sends. Tick arithmetic is wrap-safe; a
// tick before the last one seen counts as the last one. Owned by value by
// the trap dispatcher; main thread only.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "XTypes.h"

class RTrapRateLimit {
public:
    enum : UInt32 {
        kDefaultPerSecond = 100,
        kDefaultTotalPerSecond = 1000,
        kWindowTicks = 60,
        kMaxSources = 1024,
        kOtherSources = 0,
        kMaxCountedSources = 4096
    };
    enum Verdict { kAdmitted, kOverSourceLimit, kOverTotalLimit };

    struct Suppressed {
        UInt32 source;  // kOtherSources for the shared budget
        UInt32 count;
        bool operator==(const Suppressed&) const = default;
    };
    struct SuppressedInAll {
        UInt32 count = 0;
        UInt32 sources = 0;           // distinct sources among them
        Boolean moreSources = FALSE;  // more than kMaxCountedSources: `sources` is that bound
        bool operator==(const SuppressedInAll&) const = default;
    };

    // The table's and the count's bounds: the defaults, or small ones
    // where a test or a fuzz target must reach them quickly.
    struct Bounds {
        UInt32 sources = kMaxSources;
        UInt32 countedSources = kMaxCountedSources;
    };

    // 0 takes the default.
    explicit RTrapRateLimit(UInt32 perSecond = kDefaultPerSecond, UInt32 totalPerSecond = kDefaultTotalPerSecond)
        : RTrapRateLimit(perSecond, totalPerSecond, Bounds{kMaxSources, kMaxCountedSources}) {}
    RTrapRateLimit(UInt32 perSecond, UInt32 totalPerSecond, Bounds bounds) : itsBounds(bounds) {
        SetPerSecond(perSecond);
        SetTotalPerSecond(totalPerSecond);
    }
    void SetPerSecond(UInt32 perSecond) { itsPerSecond = perSecond != 0 ? perSecond : UInt32(kDefaultPerSecond); }
    UInt32 GetPerSecond() const { return itsPerSecond; }
    void SetTotalPerSecond(UInt32 perSecond) {
        itsTotalPerSecond = perSecond != 0 ? perSecond : UInt32(kDefaultTotalPerSecond);
    }
    UInt32 GetTotalPerSecond() const { return itsTotalPerSecond; }

    // Whether a trap from `source` that arrives at tick `now` may write its
    // line; any other answer counts it as suppressed.
    Verdict Admit(UInt32 source, UInt32 now);
    // The traps over their source's budget since the last call, by source,
    // ascending (the other sources, 0, first); the counts start again at 0.
    std::vector<Suppressed> TakeSuppressed();
    // The traps over the budget of all sources since the last call.
    SuppressedInAll TakeSuppressedInAll();
    SInt32 GetSourceCount() const { return SInt32(itsSources.size()); }

private:
    struct Budget {
        UInt32 windowStart = 0;
        UInt32 inWindow = 0;
        UInt32 suppressed = 0;
    };
    // Whether the budget of all sources has room at `now`.
    Boolean TotalHasRoom(UInt32 now);
    void NoteOverTotal(UInt32 source);
    // Drops the sources whose window is over and that have nothing
    // suppressed to report.
    void DropIdle(UInt32 now);

    Bounds itsBounds;
    UInt32 itsPerSecond = kDefaultPerSecond;
    UInt32 itsTotalPerSecond = kDefaultTotalPerSecond;
    std::unordered_map<UInt32, Budget> itsSources;
    Budget itsOthers;
    Boolean itsSwept = FALSE;
    UInt32 itsSweepTick = 0;

    // The lines of all sources admitted in each of the last kWindowTicks
    // ticks, itsTotalHead the slot of itsTotalTick, and their sum.
    UInt32 itsTicks[kWindowTicks] = {};
    UInt32 itsTotalHead = 0;
    UInt32 itsTotalTick = 0;
    UInt32 itsTotalInWindow = 0;
    Boolean itsTotalStarted = FALSE;

    SuppressedInAll itsOverTotal;
    std::unordered_set<UInt32> itsOverTotalSources;
};
