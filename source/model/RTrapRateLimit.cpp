// The per-source budget of trap event lines.
#include "RTrapRateLimit.h"

#include <algorithm>

Boolean RTrapRateLimit::Spend(Budget& budget, UInt32 now) {
    // A budget never used has inWindow 0 and starts its window now; the
    // difference is unsigned, so a window that began before the wrap of
    // the tick count ends on time.
    if (budget.inWindow == 0 || now - budget.windowStart >= kWindowTicks) {
        budget.windowStart = now;
        budget.inWindow = 0;
    }
    if (budget.inWindow < itsPerSecond) {
        ++budget.inWindow;
        return TRUE;
    }
    ++budget.suppressed;
    return FALSE;
}

Boolean RTrapRateLimit::Admit(UInt32 source, UInt32 now) {
    auto found = itsSources.find(source);
    if (found != itsSources.end()) return Spend(found->second, now);
    if (itsSources.size() >= kMaxSources) DropIdle(now);
    if (itsSources.size() >= kMaxSources) return Spend(itsOthers, now);
    return Spend(itsSources[source], now);
}

void RTrapRateLimit::DropIdle(UInt32 now) {
    std::erase_if(itsSources, [now](const auto& entry) {
        const Budget& b = entry.second;
        return b.suppressed == 0 && now - b.windowStart >= kWindowTicks;
    });
}

std::vector<RTrapRateLimit::Suppressed> RTrapRateLimit::TakeSuppressed() {
    std::vector<Suppressed> out;
    if (itsOthers.suppressed != 0) out.push_back({kOtherSources, itsOthers.suppressed});
    itsOthers.suppressed = 0;
    for (auto& [source, budget] : itsSources) {
        if (budget.suppressed == 0) continue;
        out.push_back({source, budget.suppressed});
        budget.suppressed = 0;
    }
    std::sort(out.begin(), out.end(), [](const Suppressed& a, const Suppressed& b) { return a.source < b.source; });
    return out;
}
