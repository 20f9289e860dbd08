// A stream working through one memory buffer: a window on the data that
// starts at offset bufStart and holds bufValid bytes, with the position at
// bufPos inside it. Every byte operation of the stream is done here on the
// buffer; subclasses only say how the window is filled (Fill), written out
// (Drain) and moved (Bracket), and how long the storage is.
//
// Invariants: 0 <= bufPos <= bufValid <= bufMax while reading; every write
// keeps bufValid = max(bufValid, bufPos) and marks the buffer dirty.
#pragma once

#include "CStream.h"

class CBufferedStream : public CStream {
public:
    void IBufferedStream(SInt32 bufferSize);
    // Frees the buffer. Does not close the stream.
    void Dispose() override;

    void Open(TCLStreamMode mode) override;
    // Drains a writable stream first.
    void Close() override;
    SInt32 Position() override;
    // Bytes written but not yet drained count.
    SInt32 Size() override;
    // 2051 for a negative position or one beyond Size().
    void MoveTo(SInt32 pos) override;
    void Truncate(SInt32 len) override;
    using CStream::Put;
    void Put(const void* data, SInt32 n) override;
    void PutThru(const void* data, char term) override;
    void PutChar(char c) override;
    void Get(void* buf, SInt32 n) override;
    // A line that ends with the data gets term (GetLine: a CR) appended;
    // at the end of the data the result is 0. A line longer than max comes
    // back cut, without terminator, and the rest follows on the next call.
    SInt32 GetThruN(void* buf, char term, SInt32 max) override;
    SInt32 GetLine(void* buf, SInt32 max) override;
    char GetChar() override;

    virtual void SetBufferSize(SInt32 bufSize);
    // Here: 2049 when the buffer is used up; subclasses read more first.
    virtual void Fill();
    // Here: the position returns to the start of the buffer.
    virtual void Drain();
    // Moves the window so that pos can be reached.
    virtual void Bracket(SInt32 pos) = 0;
    virtual SInt32 GetPhysicalSize() = 0;
    virtual void SetPhysicalSize(SInt32 n) = 0;

protected:
    ~CBufferedStream() override = default;

    // Shared by GetThruN and GetLine: a line ends after term, or after a CR
    // or an LF when lineEnds is set.
    SInt32 GetUntil(void* buf, char term, Boolean lineEnds, SInt32 max);

    SInt32 bufStart = 0;
    SInt32 bufPos = 0;
    SInt32 bufMax = 0;
    SInt32 bufValid = 0;
    Handle bufHandle = nullptr;
    Boolean bufDirty = FALSE;
};
