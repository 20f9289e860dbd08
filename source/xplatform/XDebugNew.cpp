#include "XDebugNew.h"

#include <unistd.h>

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

// The queue of released blocks not yet given back to the heap. Constant
// initialised, so it works for allocations made before any constructor
// runs; the C library's free is called under the lock, and it never comes
// back into this allocator.
struct HeldBlocks {
    std::mutex lock;
    char* blocks[XDebugNew::kHeldBlocks];
    std::size_t sizes[XDebugNew::kHeldBlocks];
    std::size_t first;  // oldest entry
    std::size_t count;
    std::size_t bytes;
};
constinit HeldBlocks sHeld{};

// Set while this thread is inside XBugReport for a misuse.
constinit thread_local bool sReporting = false;

bool ValidDistance(UInt32 distance) {
    return distance >= XDebugNew::kHeaderSize && (distance & (distance - 1)) == 0;
}

}  // namespace

std::new_handler XDebugNew::GetNewHandler() noexcept { return std::get_new_handler(); }

void XDebugNew::ZapBlock(char* p, std::size_t len, UInt32 pattern) noexcept {
    for (std::size_t i = 0; i < len / 4; ++i)
        WriteWord(p + 4 * i, pattern);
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
    UInt32 tag = ReadWord(caller - kTagOffset);
    if (tag == kReleasedMark) {
        ReportError(p, "delete called for free block"_p);
        return nullptr;
    }
    // A distance that cannot be ours means the header was written over too:
    // giving the block back would hand the heap a pointer it never made.
    if ((tag != kSingleTag && tag != kArrayTag) || !ValidDistance(ReadWord(caller - kDistanceOffset))) {
        ReportError(p, "delete called for unknown block or block with overwritten header"_p);
        return nullptr;
    }
    std::size_t size = ReadSize(caller);
    if (ReadWord(caller + size) != kTrailer) {
        ReportError(p, "delete called for block with overwritten trailer"_p);
        return nullptr;
    }
    if (isArray && tag != kArrayTag) {
        ReportError(p, "delete[] called for block allocated with regular new"_p);
        return nullptr;
    }
    if (!isArray && tag != kSingleTag) {
        ReportError(p, "delete called for block allocated with new[]"_p);
        return nullptr;
    }
    ZapBlock(caller, size + kTrailerSize, kFreeFill);
    WriteWord(caller - kTagOffset, kReleasedMark);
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
    std::lock_guard<std::mutex> guard(sHeld.lock);
    while (sHeld.count > 0 && (sHeld.count == kHeldBlocks || sHeld.bytes + systemSize > kHeldBytes)) {
        std::free(sHeld.blocks[sHeld.first]);
        sHeld.bytes -= sHeld.sizes[sHeld.first];
        sHeld.first = (sHeld.first + 1) % kHeldBlocks;
        --sHeld.count;
    }
    std::size_t slot = (sHeld.first + sHeld.count) % kHeldBlocks;
    sHeld.blocks[slot] = block;
    sHeld.sizes[slot] = systemSize;
    sHeld.bytes += systemSize;
    ++sHeld.count;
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
