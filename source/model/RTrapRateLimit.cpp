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

RTrapRateLimit::Verdict RTrapRateLimit::Admit(UInt32 source, UInt32 now, const UInt32* device) {
    Budget& bySource = itsSources.Find(source, now, itsBounds.sources);
    bySource.Open(now);
    if (bySource.inWindow >= itsPerSecond) {
        ++bySource.suppressed;
        return kOverSourceLimit;
    }
    Window& inAll = device != nullptr ? itsDeviceLines : itsLines;
    Budget* byDevice = device != nullptr ? &itsDevices.Find(*device, now, itsBounds.sources) : nullptr;
    if (byDevice != nullptr) byDevice->Open(now);
    // Both looked at, so the window of all slides on either way.
    const Boolean roomInAll = inAll.HasRoom(now, itsTotalPerSecond);
    if (!roomInAll || (byDevice != nullptr && byDevice->inWindow >= itsPerSecond)) {
        NoteOverTotal(source, device != nullptr);
        return kOverTotalLimit;
    }
    ++bySource.inWindow;
    if (byDevice != nullptr) ++byDevice->inWindow;
    inAll.Add();
    return kAdmitted;
}

Boolean RTrapRateLimit::Window::HasRoom(UInt32 now, UInt32 cap) {
    if (!started) {
        started = TRUE;
        tick = now;
    }
    const UInt32 elapsed = TicksSince(tick, now);
    if (elapsed >= kWindowTicks) {
        std::fill(std::begin(ticks), std::end(ticks), 0u);
        inWindow = 0;
        head = 0;
    } else {
        // The slots of the ticks that passed leave the window.
        for (UInt32 i = 0; i < elapsed; ++i) {
            head = (head + 1) % kWindowTicks;
            inWindow -= ticks[head];
            ticks[head] = 0;
        }
    }
    if (elapsed != 0) tick = now;
    return inWindow < cap;
}

void RTrapRateLimit::NoteOverTotal(UInt32 source, Boolean fromDevice) {
    ++itsOverTotal.count;
    if (fromDevice) ++itsOverTotal.fromDevices;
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

RTrapRateLimit::Budget& RTrapRateLimit::Table::Find(UInt32 key, UInt32 now, UInt32 bound) {
    auto found = entries.find(key);
    if (found != entries.end()) return found->second;
    if (entries.size() >= bound) DropIdle(now);
    return entries.size() < bound ? entries[key] : others;
}

void RTrapRateLimit::Table::DropIdle(UInt32 now) {
    // Once a tick at most: with the table full of busy budgets, every new
    // address would otherwise walk the whole table again.
    if (swept && sweepTick == now) return;
    swept = TRUE;
    sweepTick = now;
    std::erase_if(entries, [now](const auto& entry) {
        const Budget& b = entry.second;
        return b.suppressed == 0 && now - b.windowStart >= kWindowTicks;
    });
}

// ---------------------------------------------------------------------------
// Reports

std::vector<RTrapRateLimit::Suppressed> RTrapRateLimit::TakeSuppressed() {
    std::vector<Suppressed> out;
    for (auto& [source, budget] : itsSources.entries) {
        if (budget.suppressed == 0) continue;
        out.push_back({source, budget.suppressed});
        budget.suppressed = 0;
    }
    std::sort(out.begin(), out.end(), [](const Suppressed& a, const Suppressed& b) { return a.source < b.source; });
    // First, also before a datagram that claimed the source 0.0.0.0.
    Budget& others = itsSources.others;
    if (others.suppressed != 0) out.insert(out.begin(), {kOtherSources, others.suppressed});
    others.suppressed = 0;
    return out;
}

RTrapRateLimit::SuppressedInAll RTrapRateLimit::TakeSuppressedInAll() {
    const SuppressedInAll out = itsOverTotal;
    itsOverTotal = SuppressedInAll();
    // The memory of a flood goes with its report.
    std::unordered_set<UInt32>().swap(itsOverTotalSources);
    return out;
}
