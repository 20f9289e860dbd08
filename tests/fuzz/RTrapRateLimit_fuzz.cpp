// libFuzzer entry point for the budgets of trap lines, checked against a
// model.
//
// The input is a program: the first bytes choose the per-source and the
// all-sources limits and the bounds of the table and of the count of
// sources turned away (small, so all are reached), and the starting tick
// (anywhere, so the tick count wraps inside a run); then each operation
// moves the clock on, admits traps from a few sources or from a burst of
// many (past the table's bound), traps from a few devices' addresses (also
// in bursts from many of them, past the devices' table's bound, and from
// addresses that send as a device and as none), or takes the reports.
//
// The model keeps its own tables in std containers on a 64-bit clock that
// never wraps: every trap it admits is kept with its time, and every
// answer and report of the limiter must be the model's. A finding is any
// difference, more lines from no device, or from devices, in 60 ticks in
// a row than the limit of all sources, more lines of one source in its
// window than its limit, a table over its bound, or a sanitizer report.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "FuzzSupport.h"
#include "RTrapRateLimit.h"

namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : itsData(data), itsSize(size) {}
    bool More() const { return itsAt < itsSize; }
    uint32_t Byte() { return itsAt < itsSize ? itsData[itsAt++] : 0; }
    uint32_t Word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = (w << 8) | Byte();
        return w;
    }

private:
    const uint8_t* itsData;
    size_t itsSize;
    size_t itsAt = 0;
};

// The contract of RTrapRateLimit, written plainly.
class Model {
public:
    Model(uint32_t perSecond, uint32_t total, RTrapRateLimit::Bounds bounds)
        : itsPerSecond(perSecond), itsTotal(total), itsBounds(bounds) {}

    // fromDevice: the trap's source is a device's address.
    RTrapRateLimit::Verdict Admit(uint32_t source, uint64_t t, bool fromDevice) {
        // Sources that are devices, and the others, have a table and a
        // budget of all sources each.
        Budget& b = (fromDevice ? itsDevices : itsSources).Find(source, t, itsBounds.sources);
        b.Open(t);
        if (b.admitted.size() >= itsPerSecond) {
            ++b.suppressed;
            return RTrapRateLimit::kOverSourceLimit;
        }
        std::deque<uint64_t>& inAll = fromDevice ? itsDeviceLines : itsLines;
        while (!inAll.empty() && inAll.front() + 60 <= t) inAll.pop_front();
        if (inAll.size() >= itsTotal) {
            ++itsOverTotal;
            if (fromDevice) ++itsFromDevices;
            itsOverTotalSources.insert(source);
            return RTrapRateLimit::kOverTotalLimit;
        }
        b.admitted.push_back(t);
        inAll.push_back(t);
        // The invariants themselves, whatever the limiter answered.
        if (itsLines.size() > itsTotal) tqfuzz::Finding("more lines from no device in 60 ticks than the limit");
        if (itsDeviceLines.size() > itsTotal) tqfuzz::Finding("more lines from devices in 60 ticks than the limit");
        if (b.admitted.size() > itsPerSecond) tqfuzz::Finding("more lines of one source in its window than its limit");
        return RTrapRateLimit::kAdmitted;
    }

    std::vector<RTrapRateLimit::Suppressed> TakeSuppressed() {
        std::map<uint32_t, uint32_t> by;
        uint32_t others = 0;
        for (Table* table : {&itsSources, &itsDevices}) {
            others += table->others.suppressed;
            table->others.suppressed = 0;
            for (auto& [source, b] : table->entries) {
                if (b.suppressed != 0) by[source] += b.suppressed;
                b.suppressed = 0;
            }
        }
        std::vector<RTrapRateLimit::Suppressed> out;
        if (others != 0) out.push_back({RTrapRateLimit::kOtherSources, others});
        for (auto& [source, count] : by) out.push_back({source, count});
        return out;
    }

    RTrapRateLimit::SuppressedInAll TakeSuppressedInAll() {
        RTrapRateLimit::SuppressedInAll out;
        out.count = itsOverTotal;
        out.fromDevices = itsFromDevices;
        const size_t n = itsOverTotalSources.size();
        out.moreSources = n > itsBounds.countedSources;
        out.sources = uint32_t(out.moreSources ? size_t(itsBounds.countedSources) : n);
        itsOverTotal = itsFromDevices = 0;
        itsOverTotalSources.clear();
        return out;
    }

    size_t SourceCount() const { return itsSources.entries.size(); }
    size_t DeviceSourceCount() const { return itsDevices.entries.size(); }

private:
    struct Budget {
        uint64_t start = 0;
        std::vector<uint64_t> admitted;  // in the current window
        uint32_t suppressed = 0;
        // A window opens with a trap when it holds no line: its first, or
        // the first after the last window ended.
        void Open(uint64_t t) {
            if (admitted.empty() || t - start >= 60) {
                start = t;
                admitted.clear();
            }
        }
    };
    // Sources by address: at most `bound`; beyond, while none can be swept
    // (once a tick), one shared budget.
    struct Table {
        std::map<uint32_t, Budget> entries;
        Budget others;
        uint64_t sweptAt = UINT64_MAX;
        Budget& Find(uint32_t key, uint64_t t, uint32_t bound) {
            auto found = entries.find(key);
            if (found != entries.end()) return found->second;
            if (entries.size() >= bound && sweptAt != t) {
                sweptAt = t;
                for (auto it = entries.begin(); it != entries.end();)
                    it = it->second.suppressed == 0 && t - it->second.start >= 60 ? entries.erase(it) : std::next(it);
            }
            return entries.size() < bound ? entries[key] : others;
        }
    };

    uint32_t itsPerSecond, itsTotal;
    RTrapRateLimit::Bounds itsBounds;
    Table itsSources, itsDevices;
    std::deque<uint64_t> itsLines, itsDeviceLines;
    uint32_t itsOverTotal = 0, itsFromDevices = 0;
    std::set<uint32_t> itsOverTotalSources;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("RTrapRateLimit_fuzz", true);
    Reader in(data, size);
    const uint32_t perSecond = 1 + in.Byte() % 8;
    const uint32_t total = 1 + in.Byte() % 32;
    RTrapRateLimit::Bounds bounds;
    bounds.sources = 1 + in.Byte() % 64;
    bounds.countedSources = 1 + in.Byte() % 64;
    const uint32_t start = in.Word();
    RTrapRateLimit limit(perSecond, total, bounds);
    Model model(perSecond, total, bounds);
    uint64_t t = 0;  // the model's clock; the limiter's is start + t, wrapping
    // Enough to fill the table and the count several times over; more
    // would only make each input slower.
    long admits = 0;
    const long kMaxAdmits = 384;
    auto admit = [&](uint32_t source) {
        ++admits;
        const RTrapRateLimit::Verdict got = limit.Admit(source, uint32_t(start + t));
        if (got != model.Admit(source, t, false)) tqfuzz::Finding("Admit differs from the model");
    };
    auto admitFromDevice = [&](uint32_t source) {
        ++admits;
        const RTrapRateLimit::Verdict got = limit.AdmitFromDevice(source, uint32_t(start + t));
        if (got != model.Admit(source, t, true)) tqfuzz::Finding("AdmitFromDevice differs from the model");
    };
    while (in.More() && admits < kMaxAdmits) {
        const uint32_t op = in.Byte();
        switch (op % 10) {
            case 0:  // the clock moves on a little
                t += in.Byte();
                break;
            case 1:  // or much (below half the tick count's range)
                t += (in.Byte() << 12) | in.Byte();
                break;
            case 2:
            case 3:
            case 4:  // one of a few sources
                admit(0x7F000000u + in.Byte() % 16);
                break;
            case 5: {  // a burst of many sources at one tick
                const uint32_t base = in.Word();
                const uint32_t count = 1 + in.Byte() % 128;
                for (uint32_t i = 0; i < count; ++i) admit(base + i);
                break;
            }
            case 6: {
                if (limit.TakeSuppressed() != model.TakeSuppressed()) tqfuzz::Finding("TakeSuppressed differs");
                break;
            }
            case 7: {
                if (!(limit.TakeSuppressedInAll() == model.TakeSuppressedInAll()))
                    tqfuzz::Finding("TakeSuppressedInAll differs");
                break;
            }
            case 8: {  // a trap from one of a few devices' addresses, or from
                       // one of the few other sources sending as a device
                const uint32_t which = in.Byte();
                admitFromDevice(which & 0x80 ? 0x0A000000u + which % 8 : 0x7F000000u + which % 16);
                break;
            }
            case 9: {  // a burst from many devices' addresses
                const uint32_t base = in.Word();
                const uint32_t count = 1 + in.Byte() % 128;
                for (uint32_t i = 0; i < count; ++i) admitFromDevice(base + i);
                break;
            }
        }
        if (limit.GetSourceCount() > SInt32(bounds.sources) || limit.GetDeviceSourceCount() > SInt32(bounds.sources))
            tqfuzz::Finding("a table passed its bound");
        if (size_t(limit.GetSourceCount()) != model.SourceCount() ||
            size_t(limit.GetDeviceSourceCount()) != model.DeviceSourceCount())
            tqfuzz::Finding("a table differs from the model");
    }
    return 0;
}
