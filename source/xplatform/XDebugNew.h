// The checking allocator behind every global operator new and delete.
//
// Each block carries a 16-byte header in front of the caller's bytes and a
// 4-byte trailer right after them; new bytes are filled with 0xF1 and
// released bytes with 0xF3. A release checks the block first and hands any
// misuse (double release, overwritten header or trailer, single/array form
// mismatch) to XBugReport; a block that fails a check is never given back
// to the heap.
//
// Layout of one block, for a request of n bytes (native byte order):
//
//   caller - 16   8 bytes   n
//   caller - 8    4 bytes   distance from the system block to the caller's
//                           bytes (16, or the alignment of an aligned form)
//   caller - 4    4 bytes   tag: single, array, or the released mark
//   caller        n bytes   the caller's memory, aligned to 16 at least
//   caller + n    4 bytes   trailer, unaligned; the released mark once freed
//
// Released blocks are held back from the heap for a while (a bounded queue
// of the most recent releases) so that a second release still finds the
// released mark: the C library's heap writes its own links into the first
// bytes of a freed block at once, which would otherwise erase it.
//
// Threads: each thread holds its own releases, so threads do not wait for
// each other; a block may be released on any thread. A release claims the
// block by changing its tag atomically, so two threads releasing one block
// at once give one release and one report. When a thread ends, the blocks
// it still holds move to a shared queue (used from then on for whatever
// that thread still releases), so a late second release is still found and
// the blocks are still given back.
//
// The allocator is compiled only into the programs and its own test (the
// tq_debugnew object library); AddressSanitizer builds keep the system's
// operators.
#pragma once

#include <cstddef>
#include <new>

#include "XTypes.h"

class XDebugNew {
public:
    static constexpr UInt32 kSingleTag = 0xD1F3D1F3;
    static constexpr UInt32 kArrayTag = 0xD1F5D1F5;  // the single tag plus 0x20002
    static constexpr UInt32 kReleasedMark = 0xF7B9F7B9;
    static constexpr UInt32 kTrailer = 0xB7D5B7D5;
    static constexpr UInt32 kNewFill = 0xF1F1F1F1;
    static constexpr UInt32 kFreeFill = 0xF3F3F3F3;

    static constexpr std::size_t kHeaderSize = 16;
    static constexpr std::size_t kTrailerSize = 4;
    // Offsets of the header fields, counted back from the caller's pointer.
    static constexpr std::size_t kSizeOffset = 16;
    static constexpr std::size_t kDistanceOffset = 8;
    static constexpr std::size_t kTagOffset = 4;

    // Released blocks held back from the heap, by each thread and once more
    // in the shared queue: at most this many, and at most this many system
    // bytes (a single larger block is held alone).
    static constexpr std::size_t kHeldBlocks = 1024;
    static constexpr std::size_t kHeldBytes = 1024 * 1024;

    // A block for `size` bytes aligned to `alignment` (16 when smaller).
    // Never returns null: when the heap refuses, the current out-of-memory
    // handler is called and the request retried; without a handler it
    // throws std::bad_alloc.
    static void* Allocate(std::size_t size, bool isArray, std::size_t alignment = kHeaderSize);
    // Checks and releases a block; nothing happens for null. Never throws.
    static void Free(void* p, bool isArray) noexcept;

    static std::new_handler GetNewHandler() noexcept;
    // Writes header, new fill and trailer into a system block; returns the
    // caller's pointer, `distance` bytes into the block.
    static void* FinishAllocate(char* block, std::size_t size, bool isArray,
                                std::size_t distance = kHeaderSize) noexcept;
    // Checks a block against the release form and marks it released;
    // returns the start of the system block, or null after a report.
    static char* BeginFree(void* p, bool isArray) noexcept;
    // Writes `pattern` into len / 4 whole words from p.
    static void ZapBlock(char* p, std::size_t len, UInt32 pattern) noexcept;
    // Hands a misuse message to XBugReport. A misuse found while this
    // thread is already reporting one goes straight to standard error, so
    // a report handler that allocates or releases cannot recurse.
    static void ReportError(void* block, const unsigned char* message) noexcept;

private:
    static void Hold(char* block, std::size_t systemSize) noexcept;
};
