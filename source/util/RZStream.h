// A push-style deflate compressor producing a zlib stream (2-byte header,
// deflate data, Adler-32).
//
// The caller hands it bytes and, at the end, a finish request; compressed
// bytes come out through the caller's flush procedure as soon as zlib
// produces any, in pieces of at most 8192 bytes. All the compressor's
// memory comes from one pool reserved up front (300 KB, else 85 KB with a
// smaller window), so compressing makes no heap allocations while it runs
// and either starts with enough memory or fails at once. Each compressor
// has a pool of its own, so several may be alive at a time.
//
//     RZStream z(WriteToFile, &file);
//     z.Deflate(data, length, false);
//     z.Deflate(nullptr, 0, true);   // the rest and the trailer
//
// Errors are thrown: -108 when no pool can be had, zlib's codes otherwise.
#pragma once

#include <zlib.h>

#include "XTypes.h"

class RZStream {
public:
    typedef void (*FlushProc)(const unsigned char* bytes, SInt32 length, void* refCon);
    // Where the pools come from: NULL when the size cannot be had. Tests
    // replace it to see the smaller set-up and the failure.
    typedef Ptr (*PoolAllocator)(SInt32 size);

    enum : SInt32 { kOutBufferSize = 8192, kPoolSize = 307200, kFallbackPoolSize = 87040 };

    RZStream(FlushProc flushProc, void* refCon);
    ~RZStream();
    RZStream(const RZStream&) = delete;
    RZStream& operator=(const RZStream&) = delete;

    // Compresses length bytes; with finish the stream is completed, after
    // which no more data is accepted (until Reset).
    void Deflate(const void* data, SInt32 length, Boolean finish);
    // A new compressed stream with the same settings.
    void Reset();
    void SetFlushProc(FlushProc flushProc, void* refCon);
    static const char* GetZLibVersion();

    static void SetPoolAllocator(PoolAllocator allocator);

private:
    // The memory every allocation of one compressor comes from; nothing is
    // given back before the whole pool goes.
    struct Pool {
        Ptr block = nullptr;
        SInt32 size = 0;
        SInt32 used = 0;
    };

    void myInitMem(SInt32 size, SInt32 fallbackSize);
    void myResetMem();
    void myDisposeMem();
    void* myAllocMemLong(SInt32 n);
    static voidpf myAllocMem(voidpf opaque, uInt items, uInt size);
    static void myFreeMem(voidpf opaque, voidpf address);

    unsigned char* itsOutBuffer = nullptr;
    FlushProc itsFlushProc = nullptr;
    void* itsRefCon = nullptr;
    z_stream itsZStream = {};
    Pool itsPool;

    static PoolAllocator cPoolAllocator;
};
