// The budgets of trap event lines: per source, and of all sources, for
// traps from devices and from no device.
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

RTrapRateLimit::Verdict RTrapRateLimit::Admit(UInt32 source, UInt32 now, Boolean fromDevice) {
    Budget& bySource = (fromDevice ? itsDevices : itsSources).Find(source, now, itsBounds.sources);
    bySource.Open(now);
    if (bySource.inWindow >= itsPerSecond) {
        ++bySource.suppressed;
        return kOverSourceLimit;
    }
    Window& inAll = fromDevice ? itsDeviceLines : itsLines;
    if (!inAll.HasRoom(now, itsTotalPerSecond)) {
        NoteOverTotal(source, fromDevice);
        return kOverTotalLimit;
    }
    ++bySource.inWindow;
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
    UInt32 others = 0;
    for (Table* table : {&itsSources, &itsDevices}) {
        for (auto& [source, budget] : table->entries) {
            if (budget.suppressed == 0) continue;
            out.push_back({source, budget.suppressed});
            budget.suppressed = 0;
        }
        others += table->others.suppressed;
        table->others.suppressed = 0;
    }
    std::sort(out.begin(), out.end(), [](const Suppressed& a, const Suppressed& b) { return a.source < b.source; });
    // An address that sent as a device and as none (a device that joined
    // or left a map meanwhile) has one count.
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (kept > 0 && out[kept - 1].source == out[i].source)
            out[kept - 1].count += out[i].count;
        else
            out[kept++] = out[i];
    }
    out.resize(kept);
    // First, also before a datagram that claimed the source 0.0.0.0.
    if (others != 0) out.insert(out.begin(), {kOtherSources, others});
    return out;
}

RTrapRateLimit::SuppressedInAll RTrapRateLimit::TakeSuppressedInAll() {
    const SuppressedInAll out = itsOverTotal;
    itsOverTotal = SuppressedInAll();
    // The memory of a flood goes with its report.
    std::unordered_set<UInt32>().swap(itsOverTotalSources);
    return out;
}
