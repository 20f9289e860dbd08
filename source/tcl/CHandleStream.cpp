/*
 * Implements a stream whose buffer is the whole data, so nothing is ever read from or written to
 * another place. Writing that runs out of room ends in Grow, which enlarges the handle; bufValid
 * marks how much of it is data and bufMax how large it is. Close brings the two together for a
 * writable stream.
 */
#include "CHandleStream.h"

#include <algorithm>
#include <climits>

#include "SKHandleLock.h"
#include "XMemory.h"

void CHandleStream::IHandleStream(Handle h, SInt32 aBlockSize) {
    IBufferedStream(aBlockSize);
    ownsHandle = FALSE;
    itsHandleHoldsNoData = FALSE;
    if (h == nullptr) {
        h = XNewHandle(aBlockSize);
        XThrowIfNULL(h);
        ownsHandle = TRUE;
        itsHandleHoldsNoData = TRUE;
    }
    bufHandle = h;
    bufMax = XGetHandleSize(h);
    blockSize = aBlockSize;
}

void CHandleStream::Dispose() {
    // Taken out of the base class's reach, which would otherwise free a handle that belongs to the
    // caller.
    if (!ownsHandle) bufHandle = nullptr;
    CBufferedStream::Dispose();
}

void CHandleStream::Open(TCLStreamMode mode) {
    SInt32 size = XGetHandleSize(bufHandle);
    CBufferedStream::Open(mode);
    bufStart = 0;
    // The handle's present size counts, not the one seen at initialization.
    bufMax = size;
    if (mode != WriteStream) bufValid = itsHandleHoldsNoData ? 0 : size;
}

void CHandleStream::Close() {
    if (itsMode >= WriteStream) {
        SetPhysicalSize(Size());
        // From here on the handle's size is the data's size, so a later Open for reading may take
        // all of it.
        itsHandleHoldsNoData = FALSE;
    }
    CStream::Close();
}

void CHandleStream::Drain() { Grow(SInt64(bufMax) + 1); }

// With a block size of 2048, a full buffer of 2048 bytes grows to 4096, and one of 10000 bytes
// grows by half to 15000.
void CHandleStream::Grow(SInt64 least) {
    // A block size below 1 still grows the handle, or a write would never
    // find room. A large buffer grows by half its size, so filling it
    // copies each byte a bounded number of times, not once per block.
    SInt64 grown = std::max(least, SInt64(bufMax) + std::max<SInt32>(std::max<SInt32>(blockSize, 1), bufMax / 2));
    // The sum is made in 64 bits so that it can pass the limit without wrapping and be caught
    // before the cast.
    if (grown > INT32_MAX) XThrow(kErrMemFull);
    SetBufferSize(SInt32(grown));
}

char* CHandleStream::WriteRoom(SInt32 n) {
    XAssert(itsMode >= WriteStream && n >= 0);
    if (n > bufMax - bufPos) Grow(SInt64(bufPos) + n);
    return *bufHandle + bufPos;
}

void CHandleStream::Wrote(SInt32 n) {
    XAssert(n >= 0 && n <= bufMax - bufPos);
    if (n == 0) return;
    bufPos += n;
    // Overwriting in the middle leaves the data's length alone; only writing past its end extends
    // it.
    if (bufValid < bufPos) bufValid = bufPos;
    bufDirty = TRUE;
}

void CHandleStream::Bracket(SInt32) {
    XAssertionFailed("Internal Error: Bracket called in CHandleStream", XSOURCE_FILE, __LINE__);
}

SInt32 CHandleStream::GetPhysicalSize() { return bufValid; }

void CHandleStream::SetPhysicalSize(SInt32 n) {
    bufValid = std::min(bufValid, n);
    SetBufferSize(n);
}

Handle CHandleStream::GetStreamHandle() {
    Close();
    return bufHandle;
}

void CHandleStream::PutAligned(const void* data, SInt32 n) {
    static const char kZeros[4] = {0, 0, 0, 0};
    SInt32 pos = Position();
    // Position 5 gives 3 zero bytes, position 8 gives none.
    SInt32 diff = ((pos + 3) & ~3) - pos;
    XAssert(diff >= 0 && diff < 4);
    Put(kZeros, diff);
    Put(data, n);
}

void CHandleStream::ThrowAway(SInt32 n) {
    XAssert(itsMode >= ClosedStream);
    SInt32 size = Size();
    n = std::clamp(n, SInt32(0), size);
    SInt32 newLen = size - n;
    XAssert(newLen >= 0);
    // The source comes first. The two ranges may overlap.
    XMemMove(*bufHandle + n, *bufHandle, newLen);
    SInt32 step = std::max<SInt32>(blockSize, 1);
    // With a block of 100, 250 remaining bytes give 300 and 300 give 400. If the handle is only
    // 350 bytes long, the 400 is ignored and it keeps its size.
    SInt64 trimmed = SInt64(step) * (newLen / step + 1);
    if (trimmed < bufMax) bufMax = SInt32(trimmed);
    XAssert(bufMax >= newLen);
    XThrowIfError(XResizeHandle(bufHandle, bufMax));
    bufValid = bufPos = newLen;
    bufDirty = TRUE;
}

CHandleStream* CHandleStream::OpenStream(Handle h, SInt32 aBlockSize, TCLStreamMode mode) {
    CHandleStream* stream = New<CHandleStream>(&CHandleStream::IHandleStream, h, aBlockSize);
    try {
        stream->Open(mode);
    } catch (...) {
        CObject::ForgetCObject(&stream);
        throw;
    }
    return stream;
}

CHandleStream* CHandleStream::OpenInputStream(Handle h, SInt32 aBlockSize) {
    return OpenStream(h, aBlockSize, ReadStream);
}

CHandleStream* CHandleStream::OpenOutputStream(Handle h, SInt32 aBlockSize) {
    return OpenStream(h, aBlockSize, WriteStream);
}

std::string CHandleStream::WrittenBytes(SInt32 aBlockSize, const std::function<void(CHandleStream*)>& write) {
    CHandleStream* out = OpenOutputStream(nullptr, aBlockSize);
    std::string bytes;
    try {
        write(out);
        Handle h = out->GetBufferHandle();
        SKHandleLock lock(h);
        // Size() limits the copy to what was written, as the handle may have spare room. The copy
        // must be made before Dispose, which frees the handle.
        bytes.assign(*h, size_t(out->Size()));
    } catch (...) {
        out->Dispose();
        throw;
    }
    out->Dispose();
    return bytes;
}
