/*
 * Feeds the caller's bytes through zlib and hands on the compressed output from one fixed buffer.
 * The constructor reserves a pool, from which zlib's state and the output buffer are carved by a
 * rising used count. Deflate empties the buffer through the flush procedure as zlib fills it. A
 * finish closes the stream until Reset, which keeps pool and settings.
 */
#include "RZStream.h"

#include <cstdint>

#include "XMemory.h"
#include "XPlatform.h"

namespace {
Ptr NewPoolBlock(SInt32 size) { return XNewPtr(size); }

// zlib keeps pointers and integers in what it is given: every piece of the
// pool starts on this boundary.
constexpr uintptr_t kPoolAlignment = alignof(std::max_align_t);
}  // namespace

RZStream::PoolAllocator RZStream::cPoolAllocator = NewPoolBlock;

// Affects compressors built afterwards; null brings back XNewPtr. Pools are released with
// XDisposePtr whoever supplied them, so a replacement must return blocks that call can free.
void RZStream::SetPoolAllocator(PoolAllocator allocator) {
    cPoolAllocator = allocator ? allocator : NewPoolBlock;
}

RZStream::RZStream(FlushProc flushProc, void* refCon) {
    XAssertText(flushProc != nullptr, "func");
    itsFlushProc = flushProc;
    itsRefCon = refCon;
    myInitMem(kPoolSize, kFallbackPoolSize);

    itsZStream = z_stream{};
    itsZStream.zalloc = myAllocMem;
    itsZStream.zfree = myFreeMem;
    itsZStream.opaque = this;
    int err = deflateInit(&itsZStream, Z_DEFAULT_COMPRESSION);
    // A failed deflateInit leaves zlib holding nothing, so the pool can be rewound and reused. The
    // fallback pool ends up here too, being too small for the default settings.
    if (err == Z_MEM_ERROR) {
        // The smaller pool: a smaller window and less memory for matches.
        myResetMem();
        err = deflateInit2(&itsZStream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 13, 6, Z_DEFAULT_STRATEGY);
    }
    if (err != Z_OK) {
        // The destructor does not run when a constructor throws, so each failure path frees the
        // pool itself.
        myDisposeMem();
        XThrow(err);
    }
    // Taken only after zlib is set up: the rewind above would otherwise hand the same memory out
    // twice.
    itsOutBuffer = static_cast<unsigned char*>(myAllocMemLong(kOutBufferSize));
    if (!itsOutBuffer) {
        deflateEnd(&itsZStream);
        myDisposeMem();
        XThrow(kErrMemFull);
    }
    itsZStream.next_out = itsOutBuffer;
    itsZStream.avail_out = kOutBufferSize;
}

RZStream::~RZStream() {
    deflateEnd(&itsZStream);
    myDisposeMem();
}

void RZStream::Deflate(const void* data, SInt32 length, Boolean finish) {
    XAssert(itsZStream.avail_out > 0);
    XAssert(itsFlushProc != NULL);
    // Nothing to hand on: zlib would otherwise start its header here.
    if (length <= 0 && !finish) return;
    itsZStream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    itsZStream.avail_in = length > 0 ? uInt(length) : 0;
    int flush = finish ? Z_FINISH : Z_NO_FLUSH;
    int err = deflate(&itsZStream, flush);
    // Z_OK with bytes in the buffer may mean that zlib has more to write, so it is emptied and
    // zlib asked again. An untouched buffer means the input is being held for later.
    while (err == Z_OK) {
        SInt32 filled = kOutBufferSize - SInt32(itsZStream.avail_out);
        if (filled == 0) break;
        itsFlushProc(itsOutBuffer, filled, itsRefCon);
        itsZStream.next_out = itsOutBuffer;
        itsZStream.avail_out = kOutBufferSize;
        err = deflate(&itsZStream, flush);
    }
    // Z_BUF_ERROR only says that no progress was possible, as when zlib is asked again with all
    // input used; the stream stays usable.
    if (err < 0 && err != Z_BUF_ERROR) XThrow(err);
    if (err == Z_STREAM_END) {
        XAssertText(finish, "inFinish");
        SInt32 filled = kOutBufferSize - SInt32(itsZStream.avail_out);
        if (filled > 0) itsFlushProc(itsOutBuffer, filled, itsRefCon);
        // The stream is complete: no room for anything more.
        itsZStream.next_out = itsOutBuffer;
        // Zero here fails the assertion that opens Deflate, until Reset makes the buffer available
        // again.
        itsZStream.avail_out = 0;
    }
    XAssert(itsZStream.avail_in == 0);
}

void RZStream::Reset() {
    int err = deflateReset(&itsZStream);
    if (err != Z_OK) XThrow(err);
    itsZStream.next_out = itsOutBuffer;
    itsZStream.avail_out = kOutBufferSize;
}

void RZStream::SetFlushProc(FlushProc flushProc, void* refCon) {
    itsFlushProc = flushProc;
    itsRefCon = refCon;
}

const char* RZStream::GetZLibVersion() { return zlibVersion(); }

// ---------------------------------------------------------------------------
// The pool

void RZStream::myInitMem(SInt32 size, SInt32 fallbackSize) {
    XAssert(itsPool.block == NULL);
    Ptr block = cPoolAllocator(size);
    if (!block) {
        size = fallbackSize;
        block = cPoolAllocator(size);
    }
    if (!block) XThrow(kErrMemFull);
    itsPool.block = block;
    itsPool.size = size;
    itsPool.used = 0;
}

void RZStream::myResetMem() { itsPool.used = 0; }

void RZStream::myDisposeMem() {
    if (itsPool.block) XDisposePtr(itsPool.block);
    itsPool = Pool{};
}

void* RZStream::myAllocMemLong(SInt32 n) {
    if (!itsPool.block || n < 0) return nullptr;
    uintptr_t at = reinterpret_cast<uintptr_t>(itsPool.block) + uintptr_t(itsPool.used);
    // The outer remainder turns a full step into none: with a boundary of 16, an address 8 past it
    // gets 8 bytes of padding, one already on it gets 0, not 16.
    SInt64 pad = SInt64((kPoolAlignment - at % kPoolAlignment) % kPoolAlignment);
    if (SInt64(itsPool.size) - itsPool.used < pad + n) return nullptr;
    void* p = itsPool.block + itsPool.used + pad;
    itsPool.used += SInt32(pad + n);
    return p;
}

voidpf RZStream::myAllocMem(voidpf opaque, uInt items, uInt size) {
    UInt64 n = UInt64(items) * size;
    if (n > 0x7FFFFFFF) return Z_NULL;
    return static_cast<RZStream*>(opaque)->myAllocMemLong(SInt32(n));
}

// Memory goes back only with the whole pool.
void RZStream::myFreeMem(voidpf, voidpf) {}
