// The budgets of trap event lines: per source, and of all sources.
#include "RTrapRateLimit.h"

#include <algorithm>

namespace {

// A tick that lies before `since` on the wrapping clock (more than half
// its range on) counts as `since` itself.
UInt32 TicksSince(UInt32 since, UInt32 now) {
    const UInt32 elapsed = now - since;
    return elapsed >= 0x80000000u ? 0 : elapsed;
}

}  // namespace

// ---------------------------------------------------------------------------
// Admitting a line

RTrapRateLimit::Verdict RTrapRateLimit::Admit(UInt32 source, UInt32 now) {
    auto found = itsSources.find(source);
    if (found == itsSources.end() && itsSources.size() >= itsBounds.sources) DropIdle(now);
    Budget& budget = found != itsSources.end()              ? found->second
                     : itsSources.size() < itsBounds.sources ? itsSources[source]
                                                             : itsOthers;
    // A budget never used has inWindow 0 and starts its window now; the
    // difference is unsigned, so a window that began before the wrap of
    // the tick count ends on time.
    if (budget.inWindow == 0 || now - budget.windowStart >= kWindowTicks) {
        budget.windowStart = now;
        budget.inWindow = 0;
    }
    if (budget.inWindow >= itsPerSecond) {
        ++budget.suppressed;
        return kOverSourceLimit;
    }
    if (!TotalHasRoom(now)) {
        NoteOverTotal(source);
        return kOverTotalLimit;
    }
    ++budget.inWindow;
    ++itsTicks[itsTotalHead];
    ++itsTotalInWindow;
    return kAdmitted;
}

Boolean RTrapRateLimit::TotalHasRoom(UInt32 now) {
    if (!itsTotalStarted) {
        itsTotalStarted = TRUE;
        itsTotalTick = now;
    }
    const UInt32 elapsed = TicksSince(itsTotalTick, now);
    if (elapsed >= kWindowTicks) {
        std::fill(std::begin(itsTicks), std::end(itsTicks), 0u);
        itsTotalInWindow = 0;
        itsTotalHead = 0;
    } else {
        // The slots of the ticks that passed leave the window.
        for (UInt32 i = 0; i < elapsed; ++i) {
            itsTotalHead = (itsTotalHead + 1) % kWindowTicks;
            itsTotalInWindow -= itsTicks[itsTotalHead];
            itsTicks[itsTotalHead] = 0;
        }
    }
    if (elapsed != 0) itsTotalTick = now;
    return itsTotalInWindow < itsTotalPerSecond;
}

void RTrapRateLimit::NoteOverTotal(UInt32 source) {
    ++itsOverTotal.count;
    if (itsOverTotal.moreSources || itsOverTotalSources.count(source) != 0) return;
    // Forged addresses could be endless: beyond the bound only "more" is
    // known, and the set stops growing.
    if (itsOverTotalSources.size() >= itsBounds.countedSources) {
        itsOverTotal.moreSources = TRUE;
        return;
    }
    itsOverTotalSources.insert(source);
    itsOverTotal.sources = UInt32(itsOverTotalSources.size());
}

void RTrapRateLimit::DropIdle(UInt32 now) {
    // Once a tick at most: with the table full of busy sources, every new
    // address would otherwise walk the whole table again.
    if (itsSwept && itsSweepTick == now) return;
    itsSwept = TRUE;
    itsSweepTick = now;
    std::erase_if(itsSources, [now](const auto& entry) {
        const Budget& b = entry.second;
        return b.suppressed == 0 && now - b.windowStart >= kWindowTicks;
    });
}

// ---------------------------------------------------------------------------
// Reports

std::vector<RTrapRateLimit::Suppressed> RTrapRateLimit::TakeSuppressed() {
    std::vector<Suppressed> out;
    for (auto& [source, budget] : itsSources) {
        if (budget.suppressed == 0) continue;
        out.push_back({source, budget.suppressed});
        budget.suppressed = 0;
    }
    std::sort(out.begin(), out.end(), [](const Suppressed& a, const Suppressed& b) { return a.source < b.source; });
    // First, also before a datagram that claimed the source 0.0.0.0.
    if (itsOthers.suppressed != 0) out.insert(out.begin(), {kOtherSources, itsOthers.suppressed});
    itsOthers.suppressed = 0;
    return out;
}

RTrapRateLimit::SuppressedInAll RTrapRateLimit::TakeSuppressedInAll() {
    const SuppressedInAll out = itsOverTotal;
    itsOverTotal = SuppressedInAll();
    // The memory of a flood goes with its report.
    std::unordered_set<UInt32>().swap(itsOverTotalSources);
    return out;
}
