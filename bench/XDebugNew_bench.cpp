// The checking allocator beside the system heap it sits on. Each round
// allocates a batch of small objects (32 to 256 bytes), touches each as a
// constructor would and releases the batch: once through the global
// operators, which this program takes from the checking allocator, and once
// straight through malloc and free, which is all the system's own operators
// do. Compare the two at the same thread count; with 4 threads every thread
// runs its own rounds at once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#ifndef TQ_CHECKING_ALLOCATOR
#define TQ_CHECKING_ALLOCATOR 0
#endif

namespace {

constexpr int kBatch = 64;

// 32 to 256 bytes, spread over the range in a fixed order.
std::size_t ObjectSize(int i) { return 32 + std::size_t(i * 57 % 225); }

void* SystemNew(std::size_t size) {
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void SystemDelete(void* p) { std::free(p); }
void* CheckingNew(std::size_t size) { return ::operator new(size); }
void CheckingDelete(void* p) { ::operator delete(p); }

template <void* (*New)(std::size_t), void (*Delete)(void*)>
void NewDelete(benchmark::State& state) {
    if (!TQ_CHECKING_ALLOCATOR) {
        state.SkipWithError("the checking allocator is not linked into this build");
        return;
    }
    void* live[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            live[i] = New(ObjectSize(i));
            *static_cast<volatile char*>(live[i]) = char(i);
        }
        benchmark::ClobberMemory();
        for (int i = 0; i < kBatch; ++i)
            Delete(live[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_SystemNewDelete(benchmark::State& state) { NewDelete<SystemNew, SystemDelete>(state); }
void BM_CheckingNewDelete(benchmark::State& state) { NewDelete<CheckingNew, CheckingDelete>(state); }

BENCHMARK(BM_SystemNewDelete)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_CheckingNewDelete)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
