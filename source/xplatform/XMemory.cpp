// Pointer blocks and handles on the ordinary heap.
//
// A handle is the address of a master pointer. Master pointers live in
// blocks of 256 slots that never move (see "Master pointers" below), so a
// handle stays valid for its whole life while its bytes move on
// resize. Each handle's bytes follow a 16-byte header holding the size and
// the lock state (16 bytes keep the bytes aligned as the heap's own blocks
// are). Pointer blocks carry the same header so that their size is known.
//
// Nothing here moves a block behind a caller's back, but the lock state is
// still kept: a locked handle refuses to resize, which catches a caller
// that holds *h across a resize.
#include "XMemory.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "XByteOrder.h"
#include "XPlatform.h"

// The allocation layer reports as the Unix platform file; the helpers built
// on it further down report as the common platform file.
#undef XSOURCE_FILE
#define XSOURCE_FILE "source/xplatform/XPlatform_Unix"

namespace {

struct BlockHeader {
    SInt32 size;
    SInt8 state;
    char pad[16 - sizeof(SInt32) - sizeof(SInt8)];
};
static_assert(sizeof(BlockHeader) == 16, "header keeps 16-byte alignment");

const SInt32 kMaxBlockSize = 0x7FFFFFFF - SInt32(sizeof(BlockHeader));

BlockHeader* HeaderOf(const void* bytes) {
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(bytes)) - sizeof(BlockHeader));
}

char* BytesOf(BlockHeader* h) { return reinterpret_cast<char*>(h) + sizeof(BlockHeader); }

// What a block takes from malloc: its header and its bytes, and never
// fewer than one byte after the header. A handle's master pointer and a
// pointer block's address point just past the header; for an empty block
// that would be one past its end, which a leak checker does not count as a
// reference to it.
size_t BlockBytes(SInt32 size) { return sizeof(BlockHeader) + size_t(size > 0 ? size : 1); }

BlockHeader* AllocBlock(SInt32 size, Boolean clear) {
    if (size < 0 || size > kMaxBlockSize) return nullptr;
    size_t total = BlockBytes(size);
    void* raw = clear ? calloc(1, total) : malloc(total);
    if (!raw) return nullptr;
    BlockHeader* h = static_cast<BlockHeader*>(raw);
    h->size = size;
    h->state = 0;
    return h;
}

}  // namespace

// ---------------------------------------------------------------------------
// Master pointers
//
// Slots come in blocks of 256, taken in the order the blocks were made: a
// block's never-used slots first, in order; its freed slots (lowest first)
// only while at most 70 percent of it is in use, so a busy block is not
// picked over for one free slot; else the next block; a new block when
// every block is passed over. A block's free slots are a bitmap, and the
// blocks that can give a slot are a two-level bitmap by block number, so a
// slot is found and given back in constant time however many are in use.
//
// Each block's slots are aligned to their own size: the block holding an
// address is found from the address's high bits through a hash table, so
// an address that is no slot is refused without being read.

namespace {
const SInt32 kSlotsPerBlock = 256;
const size_t kSlotBytes = kSlotsPerBlock * sizeof(char*);
const SInt32 kWordBits = 64;

struct MasterBlock {
    char** slots;
    SInt32 handedOut;  // slots below this have been handed out at least once
    SInt32 inUse;
    UInt64 used[kSlotsPerBlock / kWordBits];
};

// Set bits by number; finds the lowest set one in two steps.
class BlockSet {
public:
    void Put(UInt32 n, Boolean on) {
        const size_t w = n / kWordBits;
        if (w >= itsWords.size()) {
            if (!on) return;
            itsWords.resize(w + 1, 0);
            itsSummary.resize(w / kWordBits + 1, 0);
        }
        const UInt64 bit = UInt64(1) << (n % kWordBits);
        itsWords[w] = on ? (itsWords[w] | bit) : (itsWords[w] & ~bit);
        const UInt64 summaryBit = UInt64(1) << (w % kWordBits);
        UInt64& summary = itsSummary[w / kWordBits];
        summary = itsWords[w] ? (summary | summaryBit) : (summary & ~summaryBit);
    }
    // The lowest set number, or -1.
    SInt64 First() const {
        for (size_t s = 0; s < itsSummary.size(); ++s) {
            if (itsSummary[s] == 0) continue;
            const size_t w = s * kWordBits + size_t(__builtin_ctzll(itsSummary[s]));
            return SInt64(w * kWordBits + size_t(__builtin_ctzll(itsWords[w])));
        }
        return -1;
    }

private:
    std::vector<UInt64> itsWords;
    std::vector<UInt64> itsSummary;  // a bit for each word that has one set
};

// The first block's slots need no allocation, so that the first handles of
// a program cannot fail.
alignas(kSlotBytes) char* sFirstSlots[kSlotsPerBlock];

struct MasterDirectory {
    std::vector<MasterBlock> blocks;                  // in the order made
    std::unordered_map<uintptr_t, UInt32> byAddress;  // slots' address / kSlotBytes to block number
    BlockSet canGive;                                 // blocks the next slot may come from

    MasterDirectory() { Add(sFirstSlots); }

    void Add(char** slots) {
        const UInt32 n = UInt32(blocks.size());
        blocks.push_back(MasterBlock{slots, 0, 0, {}});
        byAddress.emplace(reinterpret_cast<uintptr_t>(slots) / kSlotBytes, n);
        canGive.Put(n, TRUE);
    }
    void Refile(UInt32 n) {
        const MasterBlock& b = blocks[n];
        canGive.Put(n, b.handedOut < kSlotsPerBlock || double(b.inUse) < kSlotsPerBlock * 0.7);
    }
    // The block holding the slot, or null.
    MasterBlock* Holding(char** slot, SInt32* index) {
        const uintptr_t address = reinterpret_cast<uintptr_t>(slot);
        if (address % sizeof(char*) != 0) return nullptr;
        auto it = byAddress.find(address / kSlotBytes);
        if (it == byAddress.end()) return nullptr;
        MasterBlock& b = blocks[it->second];
        *index = SInt32(slot - b.slots);
        return &b;
    }
};

// Never destroyed: handles are still given back by other objects' static
// destructors at exit.
MasterDirectory& Directory() {
    static MasterDirectory* directory = new MasterDirectory;
    return *directory;
}

Boolean IsUsed(const MasterBlock& b, SInt32 i) { return (b.used[i / kWordBits] >> (i % kWordBits)) & 1; }
}  // namespace

char** NewMasterPtr() {
    MasterDirectory& d = Directory();
    SInt64 first = d.canGive.First();
    if (first < 0) {
        char** slots = static_cast<char**>(aligned_alloc(kSlotBytes, kSlotBytes));
        if (!slots) return nullptr;
        memset(slots, 0, kSlotBytes);
        try {
            d.Add(slots);
        } catch (...) {
            free(slots);
            return nullptr;
        }
        first = SInt64(d.blocks.size() - 1);
    }
    MasterBlock& b = d.blocks[size_t(first)];
    SInt32 i = b.handedOut;
    if (i < kSlotsPerBlock) {
        b.handedOut++;
    } else {
        i = 0;
        while (~b.used[i / kWordBits] == 0) i += kWordBits;
        i += __builtin_ctzll(~b.used[i / kWordBits]);
    }
    b.used[i / kWordBits] |= UInt64(1) << (i % kWordBits);
    b.inUse++;
    d.Refile(UInt32(first));
    return &b.slots[i];
}

Boolean DeleteMasterPtr(char** slot) {
    MasterDirectory& d = Directory();
    SInt32 i = 0;
    MasterBlock* b = d.Holding(slot, &i);
    // A slot given back twice would count its block's use down twice.
    if (!b || !IsUsed(*b, i)) return FALSE;
    b->used[i / kWordBits] &= ~(UInt64(1) << (i % kWordBits));
    b->inUse--;
    if (i == kSlotsPerBlock - 1) b->handedOut--;
    *slot = nullptr;
    d.Refile(UInt32(b - d.blocks.data()));
    return TRUE;
}

namespace {
Boolean IsLiveSlot(char** slot) {
    SInt32 i = 0;
    MasterBlock* b = Directory().Holding(slot, &i);
    return b && IsUsed(*b, i);
}
}  // namespace

// ---------------------------------------------------------------------------
// Pointer blocks

Ptr XNewPtr(SInt32 size) {
    XAssertText(size >= 0, "byteCount >= 0");
    BlockHeader* h = AllocBlock(size, FALSE);
    return h ? BytesOf(h) : nullptr;
}

Ptr XNewPtrClear(SInt32 size) {
    XAssertText(size >= 0, "byteCount >= 0");
    BlockHeader* h = AllocBlock(size, TRUE);
    return h ? BytesOf(h) : nullptr;
}

void XDisposePtr(void* ptr) {
    XAssert(ptr);
    free(HeaderOf(ptr));
}

SInt32 XGetPtrSize(const void* ptr) {
    XAssert(ptr);
    return HeaderOf(ptr)->size;
}

Ptr XResizePtr(void* ptr, SInt32 byteCount) {
    XAssert(ptr);
    XAssert(byteCount >= 0);
    if (byteCount > kMaxBlockSize) return nullptr;
    // realloc leaves the old block valid and unchanged when it fails.
    void* raw = realloc(HeaderOf(ptr), BlockBytes(byteCount));
    if (!raw) return nullptr;
    BlockHeader* h = static_cast<BlockHeader*>(raw);
    h->size = byteCount;
    return BytesOf(h);
}

Ptr XNewPtr(const void* data, SInt32 byteCount) {
    XAssert(data);
    XAssert(byteCount > 0);
    Ptr p = XNewPtr(byteCount);
    if (p) memcpy(p, data, size_t(byteCount));
    return p;
}

Ptr XNewPtr(Handle dataH) {
    XAssert(dataH);
    SInt32 dataSize = XGetHandleSize(dataH);
    XAssert(dataSize > 0);
    return XNewPtr(*dataH, dataSize);
}

// ---------------------------------------------------------------------------
// Handles

Handle XNewHandle(SInt32 byteCount) {
    XAssert(byteCount >= 0);
    char** slot = NewMasterPtr();
    if (!slot) return nullptr;
    BlockHeader* h = AllocBlock(byteCount, FALSE);
    if (!h) {
        DeleteMasterPtr(slot);
        return nullptr;
    }
    *slot = BytesOf(h);
    return slot;
}

Handle XNewHandleTempMem(SInt32 size) { return XNewHandle(size); }

Boolean XDisposeHandle(Handle hndl) {
    XAssert(hndl);
    // Only a live slot is read: an address that is no handle, or a handle
    // already disposed (its slot cleared), frees nothing and leaves the
    // slot counts alone.
    if (!IsLiveSlot(hndl) || *hndl == nullptr) return FALSE;
    char* bytes = *hndl;
    DeleteMasterPtr(hndl);
    free(HeaderOf(bytes));
    return TRUE;
}

void XForgetHandle(Handle* h) {
    Handle old = *h;
    *h = nullptr;
    if (old) XDisposeHandle(old);
}

SInt32 XGetHandleSize(Handle hndl) {
    XAssert(hndl);
    return HeaderOf(*hndl)->size;
}

SInt32 XResizeHandle(Handle hndl, SInt32 byteCount) {
    XAssert(hndl);
    XAssert(byteCount >= 0);
    BlockHeader* h = HeaderOf(*hndl);
    SInt8 state = h->state;
    XAssert((state & kHandleLockedMask) == 0);
    if (h->size == byteCount) return 0;
    if (byteCount > kMaxBlockSize) return kErrMemFull;
    void* raw = realloc(h, BlockBytes(byteCount));
    if (!raw) return kErrMemFull;
    h = static_cast<BlockHeader*>(raw);
    h->size = byteCount;
    *hndl = BytesOf(h);
    return 0;
}

XHandleState XLockHandle(Handle hndl) {
    XAssert(hndl);
    BlockHeader* h = HeaderOf(*hndl);
    XHandleState old = h->state;
    h->state = SInt8(h->state | kHandleLockedMask);
    return old;
}

void XRestoreHandle(Handle hndl, XHandleState state) {
    XAssert(hndl);
    HeaderOf(*hndl)->state = state;
}

// ---------------------------------------------------------------------------
// Helpers on top of the allocation layer

#undef XSOURCE_FILE
#define XSOURCE_FILE "source/xplatform/XPlatform_Common"

Handle XNewHandle(const void* data, SInt32 byteCount) {
    Handle h = XNewHandle(byteCount);
    if (h && byteCount > 0) memcpy(*h, data, size_t(byteCount));
    return h;
}

Handle XNewHandle(Handle dataH) {
    XAssert(dataH);
    return XNewHandle(*dataH, XGetHandleSize(dataH));
}

SInt32 XGetHandleContents(Handle h, void* dst, SInt32 byteCount) {
    XAssert(byteCount >= 0);
    SInt32 n = XGetHandleSize(h);
    if (byteCount < n) n = byteCount;
    if (n > 0) memcpy(dst, *h, size_t(n));
    return n;
}

SInt32 XSetHandleContents(Handle h, const void* src, SInt32 byteCount) {
    XAssert(byteCount >= 0);
    SInt32 err = XResizeHandle(h, byteCount);
    if (err != 0) return err;
    if (byteCount > 0) memmove(*h, src, size_t(byteCount));
    return 0;
}

SInt32 XCopyHandle(Handle srcH, Handle destH) {
    XAssert(srcH);
    XAssert(destH);
    if (srcH == destH) return 0;
    return XSetHandleContents(destH, *srcH, XGetHandleSize(srcH));
}

SInt32 XAppendHandle(Handle hndl, const void* data, SInt32 byteCount) {
    XAssert(hndl);
    XAssert(byteCount >= 0);
    SInt32 oldSize = XGetHandleSize(hndl);
    if (byteCount > kMaxBlockSize - oldSize) return kErrMemFull;
    SInt32 err = XResizeHandle(hndl, oldSize + byteCount);
    if (err != 0) return err;
    if (byteCount > 0) memcpy(*hndl + oldSize, data, size_t(byteCount));
    return 0;
}

SInt32 XAppendHandle(Handle hndl, Handle dataH) {
    XAssert(dataH);
    XAssert(hndl != dataH);
    SInt32 n = XGetHandleSize(dataH);
    return XAppendHandle(hndl, *dataH, n);
}

SInt32 XPrependHandle(Handle hndl, const void* data, SInt32 byteCount) {
    XAssert(hndl);
    XAssert(byteCount >= 0);
    SInt32 oldSize = XGetHandleSize(hndl);
    if (byteCount > kMaxBlockSize - oldSize) return kErrMemFull;
    SInt32 err = XResizeHandle(hndl, oldSize + byteCount);
    if (err != 0) return err;
    XHandleState state = XLockHandle(hndl);
    memmove(*hndl + byteCount, *hndl, size_t(oldSize));
    if (byteCount > 0) memcpy(*hndl, data, size_t(byteCount));
    XRestoreHandle(hndl, state);
    return 0;
}

SInt32 XPrependHandle(Handle hndl, Handle dataH) {
    XAssert(dataH);
    XAssert(hndl != dataH);
    return XPrependHandle(hndl, *dataH, XGetHandleSize(dataH));
}

Boolean XEqualHandle(Handle a, Handle b) {
    SInt32 sa = a ? XGetHandleSize(a) : 0;
    SInt32 sb = b ? XGetHandleSize(b) : 0;
    if (sa == 0 && sb == 0) return TRUE;
    return sa == sb && memcmp(*a, *b, size_t(sa)) == 0;
}

// ---------------------------------------------------------------------------
// Memory operations and byte order

void XMemMove(const void* src, void* dst, SInt32 count) {
    if (count > 0) memmove(dst, src, size_t(count));
}

void XMemCopy(const void* srcPtr, void* destPtr, SInt32 byteCount) {
    XAssert(((char*)srcPtr >= (char*)destPtr + byteCount) || ((char*)srcPtr + byteCount <= (char*)destPtr));
    if (byteCount > 0) memcpy(destPtr, srcPtr, size_t(byteCount));
}

Boolean XMemEquals(const void* a, const void* b, SInt32 count) {
    return count <= 0 || memcmp(a, b, size_t(count)) == 0;
}

void XMemSet(void* dst, SInt32 count, UInt8 byte) {
    if (count > 0) memset(dst, byte, size_t(count));
}

SInt32 XStackSpace() { return 0x7FFFFFFF; }
SInt32 XFreeMemory() { return 0x7FFFFFFF; }

UInt16 XEndianSwap16(UInt16 v) { return UInt16((v >> 8) | (v << 8)); }

UInt32 XEndianSwap32(UInt32 v) {
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

UInt64 XEndianSwap64(UInt64 v) {
    return (UInt64(XEndianSwap32(UInt32(v))) << 32) | XEndianSwap32(UInt32(v >> 32));
}

// Reading the bytes high first and writing the swapped value back high
// first reverses them in place, at any alignment.
void XEndianSwapPtr16(void* p) {
    unsigned char* b = static_cast<unsigned char*>(p);
    PutBE16(b, XEndianSwap16(GetBE16(b)));
}

void XEndianSwapPtr32(void* p) {
    unsigned char* b = static_cast<unsigned char*>(p);
    PutBE32(b, XEndianSwap32(GetBE32(b)));
}

void XEndianSwapPtr64(void* p) {
    unsigned char* b = static_cast<unsigned char*>(p);
    PutBE64(b, XEndianSwap64(GetBE64(b)));
}
