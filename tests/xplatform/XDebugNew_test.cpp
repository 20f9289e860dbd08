#include "XDebugNew.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

// The tests go through the global operators, so they check what every
// program gets. Builds that leave the allocator out (the sanitizer builds)
// skip them.
#ifndef TQ_CHECKING_ALLOCATOR
#define TQ_CHECKING_ALLOCATOR 0
#endif

#if defined(__SANITIZE_THREAD__)
// The out-of-memory test asks for more than ThreadSanitizer's heap will
// give; it must answer null as the C library's does, not stop the program.
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

using Release = void (*)(void*) noexcept;

// Deliberate misuse is called through volatile pointers, so the compiler
// neither warns about it nor optimises it away.
Release volatile gDelete = static_cast<Release>(&::operator delete);
Release volatile gDeleteArray = static_cast<Release>(&::operator delete[]);

UInt32 WordAt(std::uintptr_t address) {
    UInt32 word;
    std::memcpy(&word, reinterpret_cast<const void*>(address), sizeof word);
    return word;
}

std::uintptr_t Addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
UInt32 TagOf(std::uintptr_t caller) { return WordAt(caller - XDebugNew::kTagOffset); }
UInt32 DistanceOf(std::uintptr_t caller) { return WordAt(caller - XDebugNew::kDistanceOffset); }
std::size_t SizeOf(std::uintptr_t caller) {
    std::size_t size;
    std::memcpy(&size, reinterpret_cast<const void*>(caller - XDebugNew::kSizeOffset), sizeof size);
    return size;
}
// Writes outside the caller's bytes, as the faults under test do.
[[gnu::noinline]] void Poke(std::uintptr_t address, const void* bytes, std::size_t n) {
    std::memcpy(reinterpret_cast<void*>(address), bytes, n);
}
bool AllBytes(std::uintptr_t p, std::size_t n, unsigned char value) {
    for (std::size_t i = 0; i < n; ++i)
        if (reinterpret_cast<const unsigned char*>(p)[i] != value) return false;
    return true;
}

// Header, caller's bytes and trailer of a block.
std::vector<unsigned char> Snapshot(const void* caller, std::size_t size) {
    const unsigned char* start = static_cast<const unsigned char*>(caller) - XDebugNew::kHeaderSize;
    return std::vector<unsigned char>(start, start + XDebugNew::kHeaderSize + size + XDebugNew::kTrailerSize);
}

class XDebugNewTest : public testing::Test {
protected:
    void SetUp() override {
        if (!TQ_CHECKING_ALLOCATOR) GTEST_SKIP() << "the checking allocator is not linked into this build";
        itsReportsBefore = tqtest::RecordedBugReports().size();
    }
    std::vector<std::string> NewReports() const {
        const auto& all = tqtest::RecordedBugReports();
        return std::vector<std::string>(all.begin() + itsReportsBefore, all.end());
    }
    // The release is refused with `message`, and the block is left exactly
    // as it was: the heap writes its own links into a block it takes back,
    // so an unchanged header also shows the block was not given back.
    void ExpectRefused(void* p, std::size_t size, Release release, const std::string& message) {
        std::vector<unsigned char> before = Snapshot(p, size);
        std::size_t reports = tqtest::RecordedBugReports().size();
        release(p);
        ASSERT_EQ(tqtest::RecordedBugReports().size(), reports + 1) << message;
        EXPECT_EQ(tqtest::RecordedBugReports().back(), message);
        EXPECT_EQ(Snapshot(p, size), before) << message;
    }

    std::size_t itsReportsBefore = 0;
};

// Counts the reports made on any thread while it lives (the test program's
// own recorder is for one thread at a time).
class ThreadedReports {
public:
    ThreadedReports() : itsPrevious(XSetBugReportHandler(Record)) { sActive = this; }
    ~ThreadedReports() {
        XSetBugReportHandler(itsPrevious);
        sActive = nullptr;
    }
    std::map<std::string, int> Counts() {
        std::lock_guard<std::mutex> guard(itsLock);
        return itsCounts;
    }

private:
    static void Record(const unsigned char* report) {
        std::lock_guard<std::mutex> guard(sActive->itsLock);
        ++sActive->itsCounts[tqtest::P(report)];
    }
    static inline ThreadedReports* sActive = nullptr;
    XBugReportHandler itsPrevious;
    std::mutex itsLock;
    std::map<std::string, int> itsCounts;
};

struct alignas(64) Aligned64 {
    char bytes[64];
};

TEST_F(XDebugNewTest, BlocksCarryHeaderFillsAndTrailer) {
    for (std::size_t size : {0, 1, 4, 5, 16, 17, 1000}) {
        for (bool isArray : {false, true}) {
            SCOPED_TRACE(testing::Message() << "size " << size << (isArray ? " array" : " single"));
            void* p = isArray ? ::operator new[](size) : ::operator new(size);
            std::uintptr_t a = Addr(p);
            EXPECT_EQ(a % 16, 0u);
            EXPECT_EQ(SizeOf(a), size);
            EXPECT_EQ(DistanceOf(a), 16u);
            EXPECT_EQ(TagOf(a), isArray ? XDebugNew::kArrayTag : XDebugNew::kSingleTag);
            EXPECT_TRUE(AllBytes(a, size, 0xF1));
            EXPECT_EQ(WordAt(a + size), XDebugNew::kTrailer);

            (isArray ? gDeleteArray : gDelete)(p);
            // Until the heap reuses it, a released block reads as released.
            EXPECT_EQ(TagOf(a), XDebugNew::kReleasedMark);
            EXPECT_TRUE(AllBytes(a, size, 0xF3));
            EXPECT_EQ(WordAt(a + size), XDebugNew::kReleasedMark);
        }
    }
    void* a = ::operator new(0);
    void* b = ::operator new(0);
    EXPECT_NE(a, b);
    ::operator delete(a);
    ::operator delete(b);
    EXPECT_TRUE(NewReports().empty());
}

TEST_F(XDebugNewTest, FillsWriteWholeWordsOnly) {
#if TQ_CHECKING_ALLOCATOR
    // Every length up to a few words, from an odd address: the pattern
    // lands in len / 4 whole words in memory order, and no byte around them
    // changes.
    const UInt32 pattern = 0x11223344;
    unsigned char word[4];
    std::memcpy(word, &pattern, 4);
    for (std::size_t len = 0; len <= 23; ++len) {
        SCOPED_TRACE(testing::Message() << "length " << len);
        unsigned char bytes[32];
        std::memset(bytes, 0xEE, sizeof bytes);
        XDebugNew::ZapBlock(reinterpret_cast<char*>(bytes) + 1, len, pattern);
        for (std::size_t i = 0; i < sizeof bytes; ++i) {
            bool written = i >= 1 && i - 1 < len / 4 * 4;
            ASSERT_EQ(bytes[i], written ? word[(i - 1) % 4] : 0xEE) << "byte " << i;
        }
    }
#endif
}

TEST_F(XDebugNewTest, EveryOperatorFormGoesThroughTheAllocator) {
    struct Form {
        const char* name;
        void* (*make)();
        void (*release)(void*);
        UInt32 tag;
        std::size_t alignment;
    };
    const Form forms[] = {
        {"new", [] { return static_cast<void*>(new int(7)); },
         [](void* p) { delete static_cast<int*>(p); }, XDebugNew::kSingleTag, 16},
        {"new[]", [] { return static_cast<void*>(new int[3]); },
         [](void* p) { delete[] static_cast<int*>(p); }, XDebugNew::kArrayTag, 16},
        {"nothrow new", [] { return static_cast<void*>(new (std::nothrow) int(7)); },
         [](void* p) { ::operator delete(p, std::nothrow); }, XDebugNew::kSingleTag, 16},
        {"nothrow new[]", [] { return static_cast<void*>(new (std::nothrow) int[3]); },
         [](void* p) { ::operator delete[](p, std::nothrow); }, XDebugNew::kArrayTag, 16},
        {"sized delete", [] { return ::operator new(24); },
         [](void* p) { ::operator delete(p, std::size_t(24)); }, XDebugNew::kSingleTag, 16},
        {"sized delete[]", [] { return ::operator new[](24); },
         [](void* p) { ::operator delete[](p, std::size_t(24)); }, XDebugNew::kArrayTag, 16},
        {"aligned new", [] { return static_cast<void*>(new Aligned64); },
         [](void* p) { delete static_cast<Aligned64*>(p); }, XDebugNew::kSingleTag, 64},
        {"aligned new[]", [] { return static_cast<void*>(new Aligned64[2]); },
         [](void* p) { delete[] static_cast<Aligned64*>(p); }, XDebugNew::kArrayTag, 64},
        {"aligned nothrow new", [] { return ::operator new(8, std::align_val_t(256), std::nothrow); },
         [](void* p) { ::operator delete(p, std::align_val_t(256), std::nothrow); }, XDebugNew::kSingleTag, 256},
        {"aligned sized delete[]", [] { return ::operator new[](8, std::align_val_t(32)); },
         [](void* p) { ::operator delete[](p, std::size_t(8), std::align_val_t(32)); }, XDebugNew::kArrayTag, 32},
        {"std::string", [] { return static_cast<void*>(new std::string(100, 'x')); },
         [](void* p) { delete static_cast<std::string*>(p); }, XDebugNew::kSingleTag, 16},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        void* p = form.make();
        ASSERT_NE(p, nullptr);
        std::uintptr_t a = Addr(p);
        EXPECT_EQ(a % form.alignment, 0u);
        EXPECT_EQ(TagOf(a), form.tag);
        EXPECT_EQ(DistanceOf(a), form.alignment);
        form.release(p);
        EXPECT_EQ(TagOf(a), XDebugNew::kReleasedMark);
    }
    // The string's own buffer came from the allocator as well.
    std::string text(200, 'y');
    EXPECT_EQ(TagOf(Addr(text.data())), XDebugNew::kSingleTag);
    EXPECT_TRUE(NewReports().empty());
}

TEST_F(XDebugNewTest, EachMisuseIsReportedAndTheBlockKept) {
    // Released twice: the second release finds the released mark.
    void* twice = ::operator new(8);
    gDelete(twice);
    ExpectRefused(twice, 8, gDelete, "delete called for free block");

    // Header written over: refused; once repaired, the block releases.
    char* header = static_cast<char*>(::operator new(8));
    const UInt32 zero = 0;
    Poke(Addr(header) - 4, &zero, 4);
    ExpectRefused(header, 8, gDelete, "delete called for unknown block or block with overwritten header");
    EXPECT_TRUE(AllBytes(Addr(header), 8, 0xF1));
    UInt32 tag = XDebugNew::kSingleTag;
    Poke(Addr(header) - 4, &tag, 4);
    gDelete(header);

    // A pointer the allocator never handed out.
    alignas(16) unsigned char foreign[64] = {};
    ExpectRefused(foreign + 32, 16, gDelete, "delete called for unknown block or block with overwritten header");

    // Five bytes: writing all five is fine, a sixth byte breaks the trailer.
    char* five = static_cast<char*>(::operator new[](5));
    std::memset(five, 'a', 5);
    EXPECT_EQ(WordAt(Addr(five) + 5), XDebugNew::kTrailer);
    unsigned char trailerStart;
    std::memcpy(&trailerStart, reinterpret_cast<const void*>(Addr(five) + 5), 1);
    Poke(Addr(five) + 5, "", 1);
    ExpectRefused(five, 5, gDeleteArray, "delete called for block with overwritten trailer");
    Poke(Addr(five) + 5, &trailerStart, 1);
    gDeleteArray(five);

    // The wrong form is refused in both directions; the right one then works.
    void* single = ::operator new(16);
    ExpectRefused(single, 16, gDeleteArray, "delete[] called for block allocated with regular new");
    EXPECT_EQ(TagOf(Addr(single)), XDebugNew::kSingleTag);
    gDelete(single);
    void* array = ::operator new[](16);
    ExpectRefused(array, 16, gDelete, "delete called for block allocated with new[]");
    gDeleteArray(array);

    // Releasing null does nothing.
    gDelete(nullptr);
    gDeleteArray(nullptr);

    EXPECT_EQ(NewReports(), (std::vector<std::string>{
                                "delete called for free block",
                                "delete called for unknown block or block with overwritten header",
                                "delete called for unknown block or block with overwritten header",
                                "delete called for block with overwritten trailer",
                                "delete[] called for block allocated with regular new",
                                "delete called for block allocated with new[]",
                            }));
}

// A report handler that allocates and itself releases a block twice: the
// nested misuse must neither re-enter the handler nor be lost.
std::vector<std::string>* gHandled = nullptr;
void* gNestedBlock = nullptr;
void MisbehavingHandler(const unsigned char* report) {
    gHandled->push_back(tqtest::P(report));
    std::string scratch(500, 'z');
    gDelete(gNestedBlock);
    gDelete(gNestedBlock);
}

TEST_F(XDebugNewTest, MisuseInsideTheReportHandlerDoesNotRecurse) {
    std::vector<std::string> handled;
    gHandled = &handled;
    gNestedBlock = ::operator new(32);
    void* array = ::operator new[](8);

    testing::internal::CaptureStderr();
    XBugReportHandler previous = XSetBugReportHandler(MisbehavingHandler);
    gDelete(array);
    XSetBugReportHandler(previous);
    std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(handled, std::vector<std::string>{"delete called for block allocated with new[]"});
    EXPECT_NE(err.find("delete called for free block"), std::string::npos) << err;
    // The handler's scratch string was allocated and released cleanly, and
    // reporting works again afterwards.
    gDelete(array);
    EXPECT_EQ(NewReports(), std::vector<std::string>{"delete called for block allocated with new[]"});
    gDeleteArray(array);
}

int gHandlerCalls = 0;
void CountingNewHandler() {
    if (++gHandlerCalls == 2) std::set_new_handler(nullptr);
}

TEST_F(XDebugNewTest, OutOfMemoryCallsTheHandlerThenThrows) {
    // Too large for any heap: the handler runs until it removes itself.
    volatile std::size_t huge = SIZE_MAX / 2;
    std::new_handler previous = std::set_new_handler(CountingNewHandler);
    gHandlerCalls = 0;
    EXPECT_THROW((void)::operator new(huge), std::bad_alloc);
    EXPECT_EQ(gHandlerCalls, 2);
    std::set_new_handler(previous);

    // A size whose header and trailer would wrap around fails at once, and
    // the nothrow forms answer null.
    volatile std::size_t wrapping = SIZE_MAX - 8;
    EXPECT_THROW((void)::operator new[](wrapping), std::bad_alloc);
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](huge, std::align_val_t(64), std::nothrow), nullptr);
    EXPECT_TRUE(NewReports().empty());
}

TEST_F(XDebugNewTest, WorkerThreadsShareTheAllocator) {
    // Enough releases to cycle the queue of held blocks many times over.
    std::atomic<int> badBlocks{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&badBlocks, t] {
            std::vector<char*> live;
            for (int i = 0; i < 20000; ++i) {
                std::size_t size = std::size_t((i * 37 + t * 11) % 300);
                char* p = new char[size];
                if (!AllBytes(Addr(p), size, 0xF1) || WordAt(Addr(p) + size) != XDebugNew::kTrailer) ++badBlocks;
                std::memset(p, t, size);
                live.push_back(p);
                if (live.size() > 50) {
                    delete[] live.front();
                    live.erase(live.begin());
                }
            }
            for (char* p : live)
                delete[] p;
        });
    }
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(badBlocks.load(), 0);
    EXPECT_TRUE(NewReports().empty());
}

TEST_F(XDebugNewTest, ReleasesOnOtherThreadsAreCheckedLikeAnyOther) {
    // Each round every thread makes a batch and releases the batch its
    // neighbour made; the first block of each batch carries a fault that
    // depends on the round. The barriers keep the faults deterministic: a
    // block released twice is released again while the thread that
    // released it first still holds it.
    enum Fault { kNone, kTrailer, kHeader, kWrongForm, kTwice, kFaults };
    constexpr int kThreads = 4;
    constexpr int kRounds = 150;
    constexpr int kBatch = 40;
    std::vector<char*> made[kThreads];
    std::vector<char*> released[kThreads];
    std::barrier sync(kThreads);
    std::atomic<int> badBlocks{0};
    std::atomic<int> refusedButChanged{0};
    ThreadedReports reports;

    auto sizeOf = [](int t, int i) { return std::size_t(1 + (t * 131 + i * 37) % 300); };
    auto worker = [&](int t) {
        const int from = (t + 1) % kThreads;
        for (int round = 0; round < kRounds; ++round) {
            const Fault fault = Fault(round % kFaults);
            made[t].clear();
            for (int i = 0; i < kBatch; ++i) {
                std::size_t size = sizeOf(t, i);
                char* p = new char[size];
                if (!AllBytes(Addr(p), size, 0xF1) || WordAt(Addr(p) + size) != XDebugNew::kTrailer) ++badBlocks;
                std::memset(p, 'A' + t, size);
                made[t].push_back(p);
            }
            if (fault == kTrailer) Poke(Addr(made[t][0]) + sizeOf(t, 0), "x", 1);
            if (fault == kHeader) Poke(Addr(made[t][0]) - XDebugNew::kTagOffset, "x", 1);
            sync.arrive_and_wait();

            released[t].clear();
            for (int i = 0; i < kBatch; ++i) {
                char* p = made[from][i];
                std::size_t size = sizeOf(from, i);
                // Another thread's bytes, untouched: no block was handed
                // out twice.
                if (!AllBytes(Addr(p), size, 'A' + from)) ++badBlocks;
                if (i == 0 && fault != kNone && fault != kTwice) {
                    std::vector<unsigned char> before = Snapshot(p, size);
                    (fault == kWrongForm ? gDelete : gDeleteArray)(p);
                    if (Snapshot(p, size) != before) ++refusedButChanged;
                    UInt32 tag = XDebugNew::kArrayTag;
                    UInt32 trailer = XDebugNew::kTrailer;
                    if (fault == kHeader) Poke(Addr(p) - XDebugNew::kTagOffset, &tag, 4);
                    if (fault == kTrailer) Poke(Addr(p) + size, &trailer, 4);
                }
                gDeleteArray(p);
                released[t].push_back(p);
            }
            sync.arrive_and_wait();

            if (fault == kTwice) gDeleteArray(released[(t + 2) % kThreads][0]);
            sync.arrive_and_wait();
        }
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back(worker, t);
    for (std::thread& w : workers)
        w.join();

    const int each = kThreads * kRounds / kFaults;
    EXPECT_EQ(reports.Counts(), (std::map<std::string, int>{
                                    {"delete called for block with overwritten trailer", each},
                                    {"delete called for unknown block or block with overwritten header", each},
                                    {"delete called for block allocated with new[]", each},
                                    {"delete called for free block", each},
                                }));
    EXPECT_EQ(badBlocks.load(), 0);
    EXPECT_EQ(refusedButChanged.load(), 0);
}

TEST_F(XDebugNewTest, ABlockReleasedOnTwoThreadsAtOnceIsReleasedOnce) {
    // Two threads release the same batch in the same order, starting each
    // round together (spinning, so neither waits to be woken), so they
    // often meet on one block. Each block must go back to the heap once and
    // be reported once. A batch fits in one thread's held blocks and a
    // round starts only when both are done with the last, so neither thread
    // ever meets a block the heap has had back.
    constexpr int kRounds = 300;
    constexpr int kBlocks = 40;
    std::vector<std::vector<void*>> batches(kRounds);
    for (std::vector<void*>& batch : batches)
        for (int i = 0; i < kBlocks; ++i)
            batch.push_back(::operator new(200));
    std::atomic<int> arrived{0};
    ThreadedReports reports;
    auto release = [&] {
        for (int round = 0; round < kRounds; ++round) {
            ++arrived;
            while (arrived.load() < 2 * (round + 1)) {
            }
            for (void* p : batches[round])
                gDelete(p);
        }
    };
    std::thread a(release);
    std::thread b(release);
    a.join();
    b.join();
    EXPECT_EQ(reports.Counts(), (std::map<std::string, int>{{"delete called for free block", kRounds * kBlocks}}));
}

TEST_F(XDebugNewTest, AThreadThatEndsHandsItsHeldBlocksOn) {
    // What a thread released just before it ended is still held: a second
    // release afterwards is found.
    std::vector<char*> blocks;
    for (int i = 0; i < 10; ++i)
        blocks.push_back(new char[100]);
    std::thread([&blocks] {
        for (char* p : blocks)
            delete[] p;
    }).join();
    for (char* p : blocks)
        gDeleteArray(p);
    EXPECT_EQ(NewReports(), std::vector<std::string>(10, "delete called for free block"));

#if defined(__SANITIZE_THREAD__)
    // The heap counts below are the C library's; ThreadSanitizer replaces
    // its heap.
#else
    // And the held blocks of ended threads are given back in their turn:
    // forty threads that each end holding nearly their limit leave the heap
    // no fuller than one shared queue's worth.
    auto inUse = [] { return mallinfo2().uordblks; };
    std::size_t before = inUse();
    for (int batch = 0; batch < 10; ++batch) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([] {
                for (int i = 0; i < 1000; ++i)
                    gDeleteArray(::operator new[](1000));
            });
        }
        for (std::thread& t : threads)
            t.join();
    }
    EXPECT_LT(inUse(), before + 4 * XDebugNew::kHeldBytes);
#endif
}

}  // namespace
