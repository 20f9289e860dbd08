// A year of 30-second points (1,051,200) in one chart data set: the time
// per AddDataPoint while the series grows to a year, and per FindTimeIndex
// over the full year for random times (page searches), for the newest
// point (the ending-time answer) and for a time asked before (a remembered
// answer). The baseline beside each is the same work on a std::vector held
// in memory, which is what the set avoids holding: the counters give the
// heap each keeps for the year.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "CStripChartData.h"
#include "XMemory.h"

namespace {

using Point = CStripChartData::DataPoint;
constexpr UInt32 kYear = 365 * 86400 / 30;
constexpr UInt32 kStart = 1767225600;  // 2026-01-01 UTC

std::string TempFile(const char* name) {
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/tq_chartbench_XXXXXX";
        if (!mkdtemp(tmpl)) abort();
        dir = tmpl;
    }
    const std::string path = dir + "/" + name;
    unlink(path.c_str());
    return path;
}

// Small blocks and the large ones malloc maps on their own.
size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

CStripChartData* Open(const std::string& path) {
    const XFile file(path.c_str());
    return New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("BiRt"), &file);
}

// The year's file, written once.
const std::string& YearFile() {
    static std::string path;
    if (path.empty()) {
        path = TempFile("year");
        FILE* f = fopen(path.c_str(), "wb");
        for (UInt32 i = 0; i < kYear; ++i) {
            UInt8 b[8];
            CStripChartData::EncodePoint({kStart + 30 * i, SInt32(i % 1000)}, b);
            fwrite(b, 1, 8, f);
        }
        fclose(f);
    }
    return path;
}

void BM_AddDataPoint(benchmark::State& state) {
    const std::string path = TempFile("grow");
    const size_t before = HeapInUse();
    CStripChartData* set = Open(path);
    UInt32 i = 0;
    for (auto _ : state) {
        set->AddDataPoint(XDateTime(kStart + 30 * i), SInt32(i % 1000));
        ++i;
    }
    state.counters["points"] = double(set->GetDataCount());
    state.counters["heap_bytes"] = double(HeapInUse() - before);
    set->Dispose();
}
BENCHMARK(BM_AddDataPoint)->Iterations(kYear);

void BM_AddDataPoint_VectorBaseline(benchmark::State& state) {
    const size_t before = HeapInUse();
    std::vector<Point> points;
    UInt32 i = 0;
    for (auto _ : state) {
        points.push_back({kStart + 30 * i, SInt32(i % 1000)});
        ++i;
    }
    state.counters["points"] = double(points.size());
    state.counters["heap_bytes"] = double(HeapInUse() - before);
}
BENCHMARK(BM_AddDataPoint_VectorBaseline)->Iterations(kYear);

std::vector<UInt32> RandomTimes() {
    std::mt19937 rng(42);
    std::vector<UInt32> times(4096);
    for (UInt32& t : times) t = kStart + rng() % (30 * kYear);
    return times;
}

void BM_FindTimeIndex_Random(benchmark::State& state) {
    const size_t before = HeapInUse();
    CStripChartData* set = Open(YearFile());
    const size_t held = HeapInUse() - before;
    const std::vector<UInt32> times = RandomTimes();
    size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(set->FindTimeIndex(XDateTime(times[k++ % times.size()])));
    state.counters["points"] = double(set->GetDataCount());
    state.counters["heap_bytes"] = double(held);
    set->Dispose();
}
BENCHMARK(BM_FindTimeIndex_Random)->Unit(benchmark::kMicrosecond);

void BM_FindTimeIndex_Random_VectorBaseline(benchmark::State& state) {
    const size_t before = HeapInUse();
    std::vector<UInt32> series(kYear);
    for (UInt32 i = 0; i < kYear; ++i) series[i] = kStart + 30 * i;
    const size_t held = HeapInUse() - before;
    const std::vector<UInt32> times = RandomTimes();
    size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::lower_bound(series.begin(), series.end(), times[k++ % times.size()]));
    state.counters["heap_bytes"] = double(held);
}
BENCHMARK(BM_FindTimeIndex_Random_VectorBaseline)->Unit(benchmark::kMicrosecond);

void BM_FindTimeIndex_Newest(benchmark::State& state) {
    CStripChartData* set = Open(YearFile());
    const XDateTime last = set->GetEndingTime();
    for (auto _ : state) benchmark::DoNotOptimize(set->FindTimeIndex(last));
    set->Dispose();
}
BENCHMARK(BM_FindTimeIndex_Newest);

void BM_FindTimeIndex_Remembered(benchmark::State& state) {
    CStripChartData* set = Open(YearFile());
    const XDateTime a(kStart + 30 * 1000 + 7), b(kStart + 30 * 500000 + 7);
    set->FindTimeIndex(a);
    set->FindTimeIndex(b);
    bool flip = false;
    for (auto _ : state) benchmark::DoNotOptimize(set->FindTimeIndex((flip = !flip) ? a : b));
    set->Dispose();
}
BENCHMARK(BM_FindTimeIndex_Remembered);

}  // namespace
