#include "XDebugNew.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "XPlatform.h"

namespace {

UInt32 ReadWord(const char* p) {
    UInt32 word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

void WriteWord(char* p, UInt32 word) { std::memcpy(p, &word, sizeof word); }

std::size_t ReadSize(const char* caller) {
    std::size_t size;
    std::memcpy(&size, caller - XDebugNew::kSizeOffset, sizeof size);
    return size;
}

// Released blocks not yet given back to the heap, oldest first. Plain
// data, so it can be constant initialised and works for allocations made
// before any constructor runs; the C library's free never comes back into
// this allocator.
struct HeldQueue {
    char* blocks[XDebugNew::kHeldBlocks];
    std::size_t sizes[XDebugNew::kHeldBlocks];
    std::size_t first;
    std::size_t count;
    std::size_t bytes;

    // Gives back the oldest blocks while `systemSize` more would not fit,
    // then queues the block.
    void Add(char* block, std::size_t systemSize) noexcept {
        while (count > 0 && (count == XDebugNew::kHeldBlocks || bytes + systemSize > XDebugNew::kHeldBytes))
            std::free(TakeOldest());
        std::size_t slot = (first + count) % XDebugNew::kHeldBlocks;
        blocks[slot] = block;
        sizes[slot] = systemSize;
        bytes += systemSize;
        ++count;
    }
    char* TakeOldest() noexcept {
        char* block = blocks[first];
        bytes -= sizes[first];
        first = (first + 1) % XDebugNew::kHeldBlocks;
        --count;
        return block;
    }
};

// Each thread holds its own releases, so threads never wait for each
// other on a release. A thread's queue is registered under a thread key on
// its first release; when the thread ends, the key's destructor moves what
// it still holds into the shared queue, where a late second release still
// finds the released mark and the blocks are given back in their turn.
enum class HolderState : unsigned char { kNew, kOwnQueue, kShared };
struct ThreadHeld {
    HeldQueue queue;
    HolderState state;
};
constinit thread_local ThreadHeld sThreadHeld{};

// For threads that have ended (their key destructors and the C++
// destructors after them still release) or that could not register.
struct SharedHeld {
    std::mutex lock;
    HeldQueue queue;
};
constinit SharedHeld sShared{};

pthread_key_t sThreadKey;
bool sThreadKeyMade = false;
constinit pthread_once_t sThreadKeyOnce = PTHREAD_ONCE_INIT;

void ThreadEnded(void* held) {
    ThreadHeld* t = static_cast<ThreadHeld*>(held);
    std::lock_guard<std::mutex> guard(sShared.lock);
    while (t->queue.count > 0) {
        std::size_t size = t->queue.sizes[t->queue.first];
        sShared.queue.Add(t->queue.TakeOldest(), size);
    }
    t->state = HolderState::kShared;
}

void MakeThreadKey() { sThreadKeyMade = pthread_key_create(&sThreadKey, ThreadEnded) == 0; }

bool RegisterThread(ThreadHeld& t) {
    pthread_once(&sThreadKeyOnce, MakeThreadKey);
    if (!sThreadKeyMade || pthread_setspecific(sThreadKey, &t) != 0) {
        t.state = HolderState::kShared;
        return false;
    }
    t.state = HolderState::kOwnQueue;
    return true;
}

// Set while this thread is inside XBugReport for a misuse.
constinit thread_local bool sReporting = false;

bool ValidDistance(UInt32 distance) {
    return distance >= XDebugNew::kHeaderSize && (distance & (distance - 1)) == 0;
}

}  // namespace

std::new_handler XDebugNew::GetNewHandler() noexcept { return std::get_new_handler(); }

void XDebugNew::ZapBlock(char* p, std::size_t len, UInt32 pattern) noexcept {
    // Two words per store: this runs twice over every block's bytes.
    const std::uint64_t pair = (std::uint64_t(pattern) << 32) | pattern;
    const std::size_t words = len / 4;
    std::size_t i = 0;
    for (; i + 2 <= words; i += 2)
        std::memcpy(p + 4 * i, &pair, sizeof pair);
    if (i < words) WriteWord(p + 4 * i, pattern);
}

void* XDebugNew::FinishAllocate(char* block, std::size_t size, bool isArray, std::size_t distance) noexcept {
    char* caller = block + distance;
    std::memcpy(caller - kSizeOffset, &size, sizeof size);
    WriteWord(caller - kDistanceOffset, UInt32(distance));
    WriteWord(caller - kTagOffset, isArray ? kArrayTag : kSingleTag);
    ZapBlock(caller, size + kTrailerSize, kNewFill);
    WriteWord(caller + size, kTrailer);
    return caller;
}

void* XDebugNew::Allocate(std::size_t size, bool isArray, std::size_t alignment) {
    std::size_t distance = alignment > kHeaderSize ? alignment : kHeaderSize;
    if (!ValidDistance(UInt32(distance)) || distance != UInt32(distance) ||
        size > SIZE_MAX - distance - kTrailerSize)
        throw std::bad_alloc();
    std::size_t systemSize = distance + size + kTrailerSize;
    for (;;) {
        void* block = nullptr;
        if (distance == kHeaderSize) {
            block = std::malloc(systemSize);
        } else if (posix_memalign(&block, distance, systemSize) != 0) {
            block = nullptr;
        }
        if (block) return FinishAllocate(static_cast<char*>(block), size, isArray, distance);
        std::new_handler handler = GetNewHandler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

char* XDebugNew::BeginFree(void* p, bool isArray) noexcept {
    char* caller = static_cast<char*>(p);
    // Every block of ours is at least word aligned; anything else was never
    // handed out here (and its tag could not be read as one word).
    if (reinterpret_cast<std::uintptr_t>(caller) % std::atomic_ref<UInt32>::required_alignment != 0) {
        ReportError(p, "delete called for unknown block or block with overwritten header"_p);
        return nullptr;
    }
    std::atomic_ref<UInt32> tagWord(*reinterpret_cast<UInt32*>(caller - kTagOffset));
    UInt32 tag = tagWord.load(std::memory_order_acquire);
    for (;;) {
        if (tag == kReleasedMark) {
            ReportError(p, "delete called for free block"_p);
            return nullptr;
        }
        // A distance that cannot be ours means the header was written over
        // too: giving the block back would hand the heap a pointer it never
        // made.
        if ((tag != kSingleTag && tag != kArrayTag) || !ValidDistance(ReadWord(caller - kDistanceOffset))) {
            ReportError(p, "delete called for unknown block or block with overwritten header"_p);
            return nullptr;
        }
        // Claim the block before anything else reads or writes it: of two
        // threads releasing the same block at once, exactly one changes the
        // live tag, and the other then finds the released mark.
        if (tagWord.compare_exchange_weak(tag, kReleasedMark, std::memory_order_acq_rel, std::memory_order_acquire))
            break;
    }
    // The remaining checks put the tag back when they fail, so a refused
    // block is left exactly as it was.
    std::size_t size = ReadSize(caller);
    if (ReadWord(caller + size) != kTrailer) {
        tagWord.store(tag, std::memory_order_release);
        ReportError(p, "delete called for block with overwritten trailer"_p);
        return nullptr;
    }
    if (isArray && tag != kArrayTag) {
        tagWord.store(tag, std::memory_order_release);
        ReportError(p, "delete[] called for block allocated with regular new"_p);
        return nullptr;
    }
    if (!isArray && tag != kSingleTag) {
        tagWord.store(tag, std::memory_order_release);
        ReportError(p, "delete called for block allocated with new[]"_p);
        return nullptr;
    }
    ZapBlock(caller, size + kTrailerSize, kFreeFill);
    WriteWord(caller + size, kReleasedMark);
    return caller - ReadWord(caller - kDistanceOffset);
}

void XDebugNew::Free(void* p, bool isArray) noexcept {
    if (!p) return;
    char* block = BeginFree(p, isArray);
    if (!block) return;
    char* caller = static_cast<char*>(p);
    Hold(block, std::size_t(caller - block) + ReadSize(caller) + kTrailerSize);
}

void XDebugNew::Hold(char* block, std::size_t systemSize) noexcept {
    ThreadHeld& t = sThreadHeld;
    if (t.state == HolderState::kOwnQueue || (t.state == HolderState::kNew && RegisterThread(t))) {
        t.queue.Add(block, systemSize);
        return;
    }
    std::lock_guard<std::mutex> guard(sShared.lock);
    sShared.queue.Add(block, systemSize);
}

void XDebugNew::ReportError(void* /*block*/, const unsigned char* message) noexcept {
    if (sReporting) {
        // Write without allocating: the handler that is running may be the
        // very code that misused memory.
        ssize_t ignored = write(STDERR_FILENO, message + 1, message[0]);
        ignored = write(STDERR_FILENO, "\n", 1);
        (void)ignored;
        return;
    }
    sReporting = true;
    try {
        XBugReport(message);
    } catch (...) {
        // A release never throws; the report has been made.
    }
    sReporting = false;
}

// ---------------------------------------------------------------------------
// The global operators

void* operator new(std::size_t size) { return XDebugNew::Allocate(size, false); }
void* operator new[](std::size_t size) { return XDebugNew::Allocate(size, true); }
void* operator new(std::size_t size, std::align_val_t align) {
    return XDebugNew::Allocate(size, false, std::size_t(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return XDebugNew::Allocate(size, true, std::size_t(align));
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return XDebugNew::Allocate(size, false);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return XDebugNew::Allocate(size, true);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return XDebugNew::Allocate(size, false, std::size_t(align));
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return XDebugNew::Allocate(size, true, std::size_t(align));
    } catch (...) {
        return nullptr;
    }
}

// The header records the alignment and the size, so the sized and aligned
// forms release exactly like the plain ones.
void operator delete(void* p) noexcept { XDebugNew::Free(p, false); }
void operator delete[](void* p) noexcept { XDebugNew::Free(p, true); }
void operator delete(void* p, std::size_t) noexcept { XDebugNew::Free(p, false); }
void operator delete[](void* p, std::size_t) noexcept { XDebugNew::Free(p, true); }
void operator delete(void* p, std::align_val_t) noexcept { XDebugNew::Free(p, false); }
void operator delete[](void* p, std::align_val_t) noexcept { XDebugNew::Free(p, true); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { XDebugNew::Free(p, false); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { XDebugNew::Free(p, true); }
void operator delete(void* p, const std::nothrow_t&) noexcept { XDebugNew::Free(p, false); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { XDebugNew::Free(p, true); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { XDebugNew::Free(p, false); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { XDebugNew::Free(p, true); }
