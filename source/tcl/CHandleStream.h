// A stream whose whole data lives in one growable handle: the system's
// in-memory builder of messages, pages and clipboard data, and the reader
// of what was received.
//
// The buffer is the data: bufStart is always 0 and bufMax is the handle's
// size. Writing past the end grows the handle by one block, or by half
// its size when that is more; closing a writable stream cuts the handle to
// exactly the data written.
//
//     CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2048);
//     out->SafePutLong(258);
//     Handle data = out->GetStreamHandle();  // closed; 5 bytes
//     ... read or copy data ...
//     CObject::ForgetCObject(&out);          // frees data too
//
// A handle the stream made belongs to the stream and goes with it; a handle
// the caller passed in stays the caller's.
#pragma once

#include <functional>
#include <string>

#include "CBufferedStream.h"

class CHandleStream : public CBufferedStream {
public:
    // With h NULL the stream makes (and owns) a handle of blockSize bytes
    // that holds no data yet; otherwise the contents of h are the data.
    void IHandleStream(Handle h, SInt32 blockSize);
    // Frees the handle only when the stream made it. Does not close.
    void Dispose() override;

    // WriteStream starts empty; the other modes start with the handle's
    // contents as the data.
    void Open(TCLStreamMode mode) override;
    // A writable stream's handle is cut to the data's size.
    void Close() override;
    // Grows the handle by one block.
    void Drain() override;
    // Never needed: the whole data is in the buffer.
    void Bracket(SInt32 pos) override;
    SInt32 GetPhysicalSize() override;
    void SetPhysicalSize(SInt32 n) override;

    virtual void SetBlockSize(SInt32 n) { blockSize = n; }
    // Closes the stream and returns the handle (see above for its owner).
    virtual Handle GetStreamHandle();
    // The handle as it is, without closing: its size may exceed the data.
    Handle GetBufferHandle() const { return bufHandle; }
    // Zero bytes up to the next multiple of 4, then the data.
    void PutAligned(const void* data, SInt32 n);
    // Drops the first n bytes of the data (at most all of it); the rest
    // moves to the front and the position goes to its end. The handle is
    // trimmed to whole blocks, never beyond its old size.
    void ThrowAway(SInt32 n);
    // Writing in place: room for at least n bytes at the position (the
    // handle grows as Put would grow it), to be filled by the caller and
    // then counted with Wrote. The pointer holds only until the next call
    // on the stream.
    char* WriteRoom(SInt32 n);
    // n bytes were written at the pointer WriteRoom gave (at most its n).
    void Wrote(SInt32 n);

    // A new stream over h, open for reading or for writing. With h NULL the
    // stream makes and owns its handle.
    static CHandleStream* OpenInputStream(Handle h, SInt32 blockSize);
    static CHandleStream* OpenOutputStream(Handle h, SInt32 blockSize);
    // The bytes that `write` puts on a new output stream of its own (of
    // blockSize bytes a block); the stream goes however the writing ends.
    static std::string WrittenBytes(SInt32 blockSize, const std::function<void(CHandleStream*)>& write);

protected:
    ~CHandleStream() override = default;

    SInt32 blockSize = 0;
    Boolean ownsHandle = FALSE;

private:
    // To at least least bytes, and by at least one growth step.
    void Grow(SInt64 least);
    static CHandleStream* OpenStream(Handle h, SInt32 blockSize, TCLStreamMode mode);

    // A handle the stream made holds only spare room until the stream is
    // first closed: its bytes are not data to read.
    Boolean itsHandleHoldsNoData = FALSE;
};
