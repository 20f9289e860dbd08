// libFuzzer entry point for the budgets of trap lines, checked against a
// model.
//
// The input is a program: the first bytes choose the per-source and the
// all-sources limits and the bounds of the table and of the count of
// sources turned away (small, so all are reached), and the starting tick
// (anywhere, so the tick count wraps inside a run); then each operation
// moves the clock on, admits traps from a few sources or from a burst of
// many (past the table's bound), or takes the reports.
//
// The model keeps its own table in std containers on a 64-bit clock that
// never wraps: every trap it admits is kept with its time, and every
// answer and report of the limiter must be the model's. A finding is any
// difference, more lines of all sources in 60 ticks in a row than their
// limit, more lines of one source in its window than its limit, a table
// over its bound, or a sanitizer report.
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

    RTrapRateLimit::Verdict Admit(uint32_t source, uint64_t t) {
        auto found = itsTable.find(source);
        if (found == itsTable.end() && itsTable.size() >= itsBounds.sources && itsSweptAt != t) {
            itsSweptAt = t;
            for (auto it = itsTable.begin(); it != itsTable.end();)
                it = it->second.suppressed == 0 && t - it->second.start >= 60 ? itsTable.erase(it) : std::next(it);
        }
        Budget& b = found != itsTable.end()               ? found->second
                    : itsTable.size() < itsBounds.sources ? itsTable[source]
                                                          : itsOthers;
        // A source's window opens with a trap when it holds no line: its
        // first, or the first after the last window ended.
        if (b.admitted.empty() || t - b.start >= 60) {
            b.start = t;
            b.admitted.clear();
        }
        if (b.admitted.size() >= itsPerSecond) {
            ++b.suppressed;
            return RTrapRateLimit::kOverSourceLimit;
        }
        while (!itsAdmitted.empty() && itsAdmitted.front() + 60 <= t) itsAdmitted.pop_front();
        if (itsAdmitted.size() >= itsTotal) {
            ++itsOverTotal;
            itsOverTotalSources.insert(source);
            return RTrapRateLimit::kOverTotalLimit;
        }
        b.admitted.push_back(t);
        itsAdmitted.push_back(t);
        // The invariants themselves, whatever the limiter answered.
        if (itsAdmitted.size() > itsTotal) tqfuzz::Finding("more lines of all sources in 60 ticks than the limit");
        if (b.admitted.size() > itsPerSecond) tqfuzz::Finding("more lines of one source in its window than its limit");
        return RTrapRateLimit::kAdmitted;
    }

    std::vector<RTrapRateLimit::Suppressed> TakeSuppressed() {
        std::vector<RTrapRateLimit::Suppressed> out;
        if (itsOthers.suppressed != 0) out.push_back({RTrapRateLimit::kOtherSources, itsOthers.suppressed});
        itsOthers.suppressed = 0;
        for (auto& [source, b] : itsTable) {
            if (b.suppressed != 0) out.push_back({source, b.suppressed});
            b.suppressed = 0;
        }
        return out;
    }

    RTrapRateLimit::SuppressedInAll TakeSuppressedInAll() {
        RTrapRateLimit::SuppressedInAll out;
        out.count = itsOverTotal;
        const size_t n = itsOverTotalSources.size();
        out.moreSources = n > itsBounds.countedSources;
        out.sources = uint32_t(out.moreSources ? size_t(itsBounds.countedSources) : n);
        itsOverTotal = 0;
        itsOverTotalSources.clear();
        return out;
    }

    size_t SourceCount() const { return itsTable.size(); }

private:
    struct Budget {
        uint64_t start = 0;
        std::vector<uint64_t> admitted;  // in the current window
        uint32_t suppressed = 0;
    };

    uint32_t itsPerSecond, itsTotal;
    RTrapRateLimit::Bounds itsBounds;
    std::map<uint32_t, Budget> itsTable;
    Budget itsOthers;
    uint64_t itsSweptAt = UINT64_MAX;
    std::deque<uint64_t> itsAdmitted;
    uint32_t itsOverTotal = 0;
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
    const long kMaxAdmits = 1024;
    auto admit = [&](uint32_t source) {
        ++admits;
        const RTrapRateLimit::Verdict got = limit.Admit(source, uint32_t(start + t));
        if (got != model.Admit(source, t)) tqfuzz::Finding("Admit differs from the model");
    };
    while (in.More() && admits < kMaxAdmits) {
        const uint32_t op = in.Byte();
        switch (op % 8) {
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
        }
        if (limit.GetSourceCount() > SInt32(bounds.sources)) tqfuzz::Finding("the table passed its bound");
        if (size_t(limit.GetSourceCount()) != model.SourceCount()) tqfuzz::Finding("the table differs from the model");
    }
    return 0;
}
