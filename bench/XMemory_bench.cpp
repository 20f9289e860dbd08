// Handles and pointer blocks with many others alive. Each round gives back
// one block picked at random among the live ones and makes a new one in
// its place, as a daemon does with the texts of its devices: the cost of a
// round should not grow with the number alive (1,000 against 100,000),
// whichever block the slot comes from.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "XMemory.h"

namespace {

constexpr SInt32 kBytes = 24;

Handle MakeHandle() { return XNewHandle(kBytes); }
Ptr MakePointer() { return XNewPtr(kBytes); }
void Release(Handle h) { XDisposeHandle(h); }
void Release(Ptr p) { XDisposePtr(p); }

template <typename Block, Block (*Make)()>
void Replace(benchmark::State& state) {
    std::vector<Block> live(size_t(state.range(0)));
    for (Block& b : live) b = Make();
    std::mt19937 rng(92);
    for (auto _ : state) {
        Block& b = live[rng() % live.size()];
        Release(b);
        b = Make();
        benchmark::DoNotOptimize(b);
    }
    for (Block b : live) Release(b);
    state.SetItemsProcessed(state.iterations());
}

void BM_HandleReplace(benchmark::State& state) { Replace<Handle, MakeHandle>(state); }
void BM_PointerReplace(benchmark::State& state) { Replace<Ptr, MakePointer>(state); }

BENCHMARK(BM_HandleReplace)->Arg(1000)->Arg(100000);
BENCHMARK(BM_PointerReplace)->Arg(1000)->Arg(100000);

}  // namespace
